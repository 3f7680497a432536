// Exit status of ctrlpkg for each kind of run, with what it prints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Documents.h"
#include "PackageFolder.h"

namespace {

// Runs ctrlpkg on small plans and checks exit status, standard output and the module journal
// together, so that a right status from the wrong stages still fails. One table varies the command
// line and the planned statuses, one test names an update library that cannot be loaded, and a
// second table makes a single allocation of the run return null. Every run gets its own
// PackageFolder, which must be filled before run is called. The usage text is compared exactly,
// blank lines included.
const std::string kUsage =
    "\nUsage: -h\n\tProvides detailed help information\n\n"
    "Usage: -i [-o <output filename>] [-debug]\n"
    "\tProvides inventory information of all identified devices.\n"
    "\t-o Specifies the output filename.\n"
    "\t-d Specifies to create a debug log file.\n\n"
    "Usage: -u [-s <image folder>] [-f] [-o <output filename>] [-debug [filename]]\n"
    "===========================================================================\n";

// vArgs and vPlan are the input of a run, the other fields what it must give. The number that ends
// a journal line matches the records in the list when the stage starts: after two "inv add" lines
// the update stage logs "A upd 2", with an empty plan "A upd 0".
struct ExitCase {
    const char* pszName;
    std::vector<std::string> vArgs;
    std::vector<std::string> vPlan;
    int nExitStatus;
    std::string strStdout;
    std::vector<std::string> vJournal;
};

TEST(EngineExitStatus, FollowsTheCommandLineAndTheUpdateStatus)
{
    const std::string strOne = inventoryRecord(0, "one", "FRMW");
    // Only update statuses turn a run that reaches the stages into a failure: "inv add 1" under -i
    // still exits with 0, while under -u one "upd set 1 2" among good records gives 1. Runs that
    // stop at the usage text exit with 1 and leave the journal empty.
    const ExitCase cases[] = {
        {"no arguments: usage only", {}, {"A inv add 0 one"}, 1, kUsage, {}},
        {"a rejected argument: usage only, no controller", {"-debug"}, {"A inv add 0 one"}, 1, kUsage, {}},
        {"-o without a value is rejected", {"-o"}, {"A inv add 0 one"}, 1, kUsage, {}},
        {"-h alone: usage, then a full inventory run", {"-h"}, {"A inv add 0 one"}, 0,
         kUsage + inventoryDocument({strOne}), {"A inv 0"}},
        {"-u then -h: usage, then both stages", {"-u", "-h"}, {"A inv add 0 one", "A upd set 0 1 failed"}, 1,
         kUsage + updateDocument({updateRecord(false, "one", "FRMW", "failed")}), {"A inv 0", "A upd 1"}},
        {"inventory only returns 0 whatever the records say", {"-i"}, {"A inv add 1 one"}, 0,
         inventoryDocument({inventoryRecord(1, "one", "FRMW")}), {"A inv 0"}},
        {"-u with one failed update among good ones", {"-u"},
         {"A inv add 0 one", "A inv add 0 two", "A upd set 0 0 done", "A upd set 1 2 The operation Failed"}, 1,
         updateDocument({updateRecord(true, "one", "FRMW", "done"),
                         updateRecord(false, "two", "FRMW", "The operation Failed")}),
         {"A inv 0", "A upd 2"}},
        {"-u with every update done", {"-u"}, {"A inv add 0 one", "A upd set 0 0 done"}, 0,
         updateDocument({updateRecord(true, "one", "FRMW", "done")}), {"A inv 0", "A upd 1"}},
        {"-u with an empty list", {"-u"}, {}, 0, updateDocument({}), {"A inv 0", "A upd 0"}},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Built inside the loop so that no journal or plan of one case reaches the next.
        PackageFolder pkg;
        pkg.package("FRMW");
        pkg.config({moduleContext("1", "A")});
        pkg.plan(c.vPlan);
        RunResult result = pkg.run(c.vArgs);
        EXPECT_EQ(result.nExitStatus, c.nExitStatus);
        EXPECT_EQ(result.strStdout, c.strStdout);
        EXPECT_EQ(pkg.journal(), c.vJournal);
        // The document follows the usage text, if any.
        const std::string::size_type nDoc = result.strStdout.find(kXmlDeclaration);
        // Usage-only runs print no XML declaration, so there is nothing to parse.
        if (nDoc != std::string::npos) {
            EXPECT_TRUE(wellFormed(result.strStdout.substr(nDoc)));
        }
    }
}

// An update stage whose module could not run updated nothing: a failed run.
TEST(EngineExitStatus, UpdateWithoutALoadableModuleFailsEveryRecord)
{
    PackageFolder pkg;
    pkg.package("FRMW");
    // Inventory runs normally from the test module, so both records have inventory status 0 and
    // their false result can only come from the update stage. The plan sets no message; "The
    // operation Failed" is the engine's own.
    pkg.config({Context{"1", "./libTestModA.so", "GetSelectiveInventory", "./libCtrlFlashMissing.so",
                        "UpdateDevice"}});
    pkg.plan({"A inv add 0 one", "A inv add 0 two"});
    RunResult result = pkg.run({"-u"});
    EXPECT_EQ(result.nExitStatus, 1);
    EXPECT_EQ(result.strStdout, updateDocument({updateRecord(false, "one", "FRMW", "The operation Failed"),
                                                updateRecord(false, "two", "FRMW", "The operation Failed")}));
    EXPECT_TRUE(wellFormed(result.strStdout));
}

// pszFailing is the 1-based number of the allocation that returns null, passed as text in
// FAIL_NOTHROW_NEW. An empty vEntries means that the log is not compared, not that it must be
// empty.
struct AllocationCase {
    const char* pszName;
    const char* pszFailing;
    int nExitStatus;
    std::string strStdout;
    std::vector<std::string> vJournal;
    std::vector<std::string> vEntries;
};

// The run's non-throwing allocations in order: the controller, its spare
// record, its record manager, the manager's package catalogue.
TEST(EngineExitStatus, FailedAllocationsOfTheControllerAndItsParts)
{
    const std::string kLogOn =
        logEntry("QAVCoreMain.cpp", 59, "CIEController::Execute Debug Logger -> initialized");
    // The numbers depend on the order of allocations in the engine: another non-throwing new ahead
    // of these shifts every row. With "3" the first two calls succeed, the third gives null and
    // later ones succeed again, so the record is still written, but with an empty component type
    // although package.xml says FRMW.
    const AllocationCase cases[] = {
        {"the controller: status 1, nothing runs", "1", 1, "", {},
         {kLogOn, logEntry("QAVCoreMain.cpp", 67, "Controller Init Failure")}},
        {"the spare record: the run goes on", "2", 0,
         inventoryDocument({inventoryRecord(0, "one", "FRMW")}), {"A inv 0"}, {}},
        {"the record manager: no component type", "3", 0,
         inventoryDocument({inventoryRecord(0, "one", "")}), {"A inv 0"}, {}},
        {"the package catalogue: no component type", "4", 0,
         inventoryDocument({inventoryRecord(0, "one", "")}), {"A inv 0"}, {}},
    };
    for (const AllocationCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        PackageFolder pkg;
        pkg.package("FRMW");
        pkg.config({moduleContext("1", "A")});
        pkg.plan({"A inv add 0 one"});
        pkg.environment("LD_PRELOAD", FAIL_NOTHROW_NEW_LIB);
        pkg.environment("FAIL_NOTHROW_NEW", c.pszFailing);
        // A sanitizer build's runtime then comes after the preload; its own
        // allocation functions stay the next definition. The preloaded
        // operator new stands between the allocator and the caller, so the
        // leak check keeps one frame more.
        pkg.environment("ASAN_OPTIONS", "verify_asan_link_order=0:malloc_context_size=3");
        // The log name after -d is relative, and the log is read back from the package folder
        // below.
        RunResult result = pkg.run({"-i", "-d", "run.log"});
        EXPECT_EQ(result.nExitStatus, c.nExitStatus);
        EXPECT_EQ(result.strStdout, c.strStdout);
        EXPECT_EQ(pkg.journal(), c.vJournal);
        if (!c.vEntries.empty()) {
            EXPECT_EQ(pkg.log("run.log"), c.vEntries);
        }
    }
}

}  // namespace
