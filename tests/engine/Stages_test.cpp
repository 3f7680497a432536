// The inventory and update stages over the contexts of config.xml: order by
// priority, the stop rules, modules that do not load or lack the entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Documents.h"
#include "PackageFolder.h"

namespace {

// One row of the table test: vContexts goes into config.xml, vPlan tells the test modules what to
// do, vArgs picks the stage, and vJournal with nExitStatus is what must come out. A journal entry
// such as "B inv 1" gives the module tag, the stage and the number of records already on the list
// at the call, so it pins the call order and shows that a later module gets the same list.
struct StageCase {
    const char* pszName;
    std::vector<Context> vContexts;
    // A line reads tag, stage, action: "A inv add 1 first" lets A's inventory append a record with
    // status 1, and "A upd set 0 22 failed again" lets A's update give record 0 the status 22.
    // Records count from 0.
    std::vector<std::string> vPlan;
    std::vector<std::string> vArgs;
    std::vector<std::string> vJournal;
    // Failed inventory records do not show here: three contexts that each add a status 1 record
    // still expect 0. Under -u a record left with a nonzero update status gives 1.
    int nExitStatus;
};

// Both stages name the same absent file with ordinary entry names, so the load is the step that
// fails and not the entry lookup.
Context missingModule(const std::string& strPriority)
{
    return Context{strPriority, "./libMissing.so", "GetSelectiveInventory", "./libMissing.so", "UpdateDevice"};
}

// The counterpart of missingModule: the module files stay those of moduleContext and just the
// entry names are replaced, so the failure comes from the lookup.
Context wrongEntries(const std::string& strPriority, const std::string& strTag)
{
    Context c = moduleContext(strPriority, strTag);
    c.strInvEntry = "NoSuchInventory";
    c.strUpdEntry = "NoSuchUpdate";
    return c;
}

// As the rows show it, a stage ends after a context when the list holds no failed record. An empty
// list meets that rule too, which is why an unloadable first module ends the stage, while the same
// module after a failed record passes control on to the next context.
TEST(EngineStages, ContextsRunByPriorityUntilTheStopRuleHolds)
{
    // Traced for the priority row: the file holds 5, 1, 3 with tags C, A, B, and they run as 1, 3,
    // 5. Each adds a failed record, so A sees 0 records, B 1 and C 2. In the -u rows the inventory
    // fills the list first and the update then starts again at the lowest priority, so after "A
    // inv 0" and "B inv 1" the entry "A upd 2" means A got both records.
    const StageCase cases[] = {
        {"first context with status 0 stops the stage",
         {moduleContext("1", "A"), moduleContext("2", "B")},
         {"A inv add 0 first", "B inv add 0 second"}, {"-i"}, {"A inv 0"}, 0},
        {"status -1 lets the next context run on the same list",
         {moduleContext("1", "A"), moduleContext("2", "B")},
         {"A inv add -1 first", "B inv add 0 second"}, {"-i"}, {"A inv 0", "B inv 1"}, 0},
        {"status 1 lets the next context run on the same list",
         {moduleContext("1", "A"), moduleContext("2", "B")},
         {"A inv add 1 first", "B inv add 0 second"}, {"-i"}, {"A inv 0", "B inv 1"}, 0},
        {"an empty list stops after the first context",
         {moduleContext("1", "A"), moduleContext("2", "B"), moduleContext("3", "C")},
         {}, {"-i"}, {"A inv 0"}, 0},
        {"a module that does not load, with an empty list, stops the stage",
         {missingModule("1"), moduleContext("2", "B")},
         {}, {"-i"}, {}, 1},
        {"a module that does not load leaves failed records running the next context",
         {moduleContext("1", "A"), missingModule("2"), moduleContext("3", "C")},
         {"A inv add 1 first"}, {"-i"}, {"A inv 0", "C inv 1"}, 0},
        {"a missing entry calls nothing and stops on the empty list",
         {wrongEntries("1", "A"), moduleContext("2", "B")},
         {}, {"-i"}, {}, 1},
        {"three failing contexts all run",
         {moduleContext("1", "A"), moduleContext("2", "B"), moduleContext("3", "C")},
         {"A inv add 1 a", "B inv add 1 b", "C inv add 1 c"}, {"-i"},
         {"A inv 0", "B inv 1", "C inv 2"}, 0},
        {"priorities run in ascending order, not in document order",
         {moduleContext("5", "C"), moduleContext("1", "A"), moduleContext("3", "B")},
         {"A inv add 1 a", "B inv add 1 b", "C inv add 1 c"}, {"-i"},
         {"A inv 0", "B inv 1", "C inv 2"}, 0},
        {"of two equal priorities only the first in the file runs",
         {moduleContext("1", "B"), moduleContext("1", "A")},
         {"A inv add 1 a", "B inv add 1 b"}, {"-i"}, {"B inv 0"}, 0},
        {"update: the first context leaving every update status 0 stops the stage",
         {moduleContext("1", "A"), moduleContext("2", "B")},
         {"A inv add 0 first", "A upd set 0 0 done"}, {"-u"}, {"A inv 0", "A upd 1"}, 0},
        {"update: a failed record lets the next update module run on the whole list",
         {moduleContext("1", "A"), moduleContext("2", "B")},
         {"A inv add 1 first", "B inv add 0 second", "A upd set 1 1 failed"}, {"-u"},
         {"A inv 0", "B inv 1", "A upd 2", "B upd 2"}, 1},
        {"update: a later module may clear the failure",
         {moduleContext("1", "A"), moduleContext("2", "B")},
         {"A inv add 0 first", "A upd set 0 1 failed", "B upd set 0 0 done"}, {"-u"},
         {"A inv 0", "A upd 1", "B upd 1"}, 0},
        {"update: the last context still failing ends the stage with status 1",
         {moduleContext("1", "A"), moduleContext("2", "B")},
         {"A inv add 0 first", "A upd set 0 1 failed", "B upd set 0 22 failed again"}, {"-u"},
         {"A inv 0", "A upd 1", "B upd 1"}, 1},
        {"update: an empty list still calls the first update module, then stops",
         {moduleContext("1", "A"), moduleContext("2", "B")},
         {}, {"-u"}, {"A inv 0", "A upd 0"}, 0},
        {"a context that names no module or entry runs nothing",
         {Context{"1", "", "", "", ""}, moduleContext("2", "A")},
         {"A inv add 0 never"}, {"-u"}, {}, 1},
        {"update: a module that does not load fails every record, so the next context runs",
         {Context{"1", "./libTestModA.so", "GetSelectiveInventory", "./libMissing.so", "UpdateDevice"},
          moduleContext("2", "B")},
         {"A inv add 0 first", "B upd set 0 0 done"}, {"-u"}, {"A inv 0", "B upd 1"}, 0},
        {"update: an update module that lacks the entry calls nothing and fails every record",
         {Context{"1", "./libTestModA.so", "GetSelectiveInventory", "./libTestModA.so", "NoSuchUpdate"}},
         {"A inv add 0 first", "A upd set 0 0 done"}, {"-u"}, {"A inv 0"}, 1},
    };
    for (const StageCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        // A new folder for each row keeps the plan and journal of one row from reaching the next.
        PackageFolder pkg;
        pkg.package("FRMW");
        pkg.config(c.vContexts);
        pkg.plan(c.vPlan);
        RunResult result = pkg.run(c.vArgs);
        EXPECT_EQ(result.nExitStatus, c.nExitStatus);
        // Whole vectors are compared, so an extra call, a missing call or a changed order fails
        // the row.
        EXPECT_EQ(pkg.journal(), c.vJournal);
    }
}

// Without a readable config.xml no module runs and the empty document is
// written, but the run fails: the package could not read its configuration.
// A well-formed one without contexts is a run that found nothing.
TEST(EngineStages, WithoutConfigurationNoModuleRunsAndTheDocumentIsEmpty)
{
    struct ConfigCase {
        const char* pszName;
        const char* pszText;  // null: no file; "/": a folder in its place
        int nExitStatus;
    };
    const ConfigCase cases[] = {
        {"missing", nullptr, 1},
        {"a folder in its place", "/", 1},
        {"empty", "", 1},
        {"not well-formed", "<CONFIG><CONTEXT></CONFIG>", 1},
        {"well-formed without contexts", "<?xml version=\"1.0\"?><CONFIG><CONTEXT/></CONFIG>", 0},
    };
    for (const ConfigCase& c : cases) {
        for (const char* pszStage : {"-i", "-u"}) {
            SCOPED_TRACE(std::string(c.pszName) + " " + pszStage);
            PackageFolder pkg;
            pkg.package("FRMW");
            pkg.plan({"A inv add 1 never"});
            // The null test must come first, since building a std::string from a null pointer is
            // undefined. A null pointer takes neither branch and config.xml stays absent, while
            // the empty string reaches write and leaves an empty file.
            if (c.pszText != nullptr && std::string(c.pszText) == "/") {
                std::filesystem::create_directory(pkg.file("config.xml"));
            } else if (c.pszText != nullptr) {
                pkg.write("config.xml", c.pszText);
            }
            RunResult result = pkg.run({pszStage, "-d", "run.log"});
            EXPECT_EQ(result.nExitStatus, c.nExitStatus);
            EXPECT_TRUE(pkg.journal().empty());
            const bool bUpdate = std::string(pszStage) == "-u";
            // The document for no records is expected in the form of the stage that ran, even in
            // the rows whose exit status is 1.
            EXPECT_EQ(result.strStdout, bUpdate ? updateDocument({}) : inventoryDocument({}));
            EXPECT_TRUE(wellFormed(result.strStdout));
            // The run logs to its end as before.
            const std::vector<std::string> vLog = pkg.log("run.log");
            // The entry may stand anywhere in the log; std::find gives end() when no line equals
            // it in full.
            EXPECT_NE(std::find(vLog.begin(), vLog.end(),
                                logEntry("QAVController.cpp", 129, "CIEController::Execute() - End")),
                      vLog.end());
        }
    }
}

}  // namespace
