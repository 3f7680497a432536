// The engine's debug log entries at their source positions, the order of
// the clean-up, one logger for the engine and its modules, and exceptions
// that leave a module.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "PackageFolder.h"

namespace {

// The entries written by the engine's own units, in log order.
std::vector<std::string> engineEntries(const std::vector<std::string>& vLog)
{
    // Compared with the bare file name, so an engine source that starts to log must be added here,
    // or its entries are dropped without a failure.
    static const std::set<std::string> units = {
        "QAVCoreMain.cpp", "QAVController.cpp", "ContextEvaluator.cpp",
        "DeviceInventoryExecutor.cpp", "DeviceUpdateExecutor.cpp", "IEException.h"};
    std::vector<std::string> out;
    for (const std::string& strLine : vLog) {
        // Starts behind the leading ": " and so finds the colon that ends the source name.
        const std::string::size_type nColon = strLine.find(':', 2);
        // Skips lines that continue an entry, such as "Function: TestModule::entry", as they do
        // not begin with ": ".
        if (strLine.compare(0, 2, ": ") != 0 || nColon == std::string::npos) {
            continue;
        }
        std::string strUnit = strLine.substr(2, nColon - 2);
        // Removes the padding of short names: QAVController.cpp has 17 characters and 8 spaces
        // before it. DeviceInventoryExecutor.cpp has 27 and none, which is why the name is cut at
        // its colon and not at a fixed column.
        strUnit.erase(0, strUnit.find_first_not_of(' '));
        if (units.count(strUnit) != 0) {
            out.push_back(strLine);
        }
    }
    return out;
}

// The text of a log line after its source name and line.
std::string entryText(const std::string& strLine)
{
    // The sum is the prefix ": ", the name, a colon, the line number and ": ", 35 characters
    // together. It fits names of up to 25 characters; behind a longer one the text would begin too
    // early.
    const std::string::size_type nStart = 2 + 25 + 1 + 5 + 2;
    return strLine.size() > nStart ? strLine.substr(nStart) : std::string();
}

// The number in each of these entries is the line of the log call in the named source. When a call
// moves there, its number has to be changed here.
const std::string kDebugLoggerOn =
    logEntry("QAVCoreMain.cpp", 59, "CIEController::Execute Debug Logger -> initialized");
const std::string kExecuteBegin = logEntry("QAVController.cpp", 95, "CIEController::Execute() - Begin");
const std::string kExecuteEnd = logEntry("QAVController.cpp", 129, "CIEController::Execute() - End");
const std::string kStatusBegin = logEntry("QAVController.cpp", 135, "CIEController::setExecutionStatus() - Begin");
const std::string kStatusEnd = logEntry("QAVController.cpp", 148, "CIEController::setExecutionStatus() - End");
const std::string kFinalizeBegin = logEntry("QAVController.cpp", 62, "CIEController::finalize() - Begin");
const std::string kCleanUp = logEntry("QAVController.cpp", 78, "Composition Clean Up Complete");
const std::string kFinalizeEnd = logEntry("QAVController.cpp", 89, "CIEController::finalize() - End");
// Logged before the document is written, and so also before the warning about an empty list.
const std::string kInvWriting =
    logEntry("DeviceInventoryExecutor.cpp", 125, "Creating XML file for inventory information");
const std::string kInvEmpty = logEntry("DeviceInventoryExecutor.cpp", 147,
    "WARNING: vDeviceInfo is empty, No Velmar Controller devices found. Possibility for an ERROR.");
const std::string kUpdDestructor =
    logEntry("DeviceUpdateExecutor.cpp", 46, "Entering CDeviceUpdateExecutor::~CDeviceUpdateExecutor()");
const std::string kUpdBegin =
    logEntry("DeviceUpdateExecutor.cpp", 57, "Done. Received inventory information in a vector");
// Logged for each context before its module is loaded, so two contexts that fail give it twice,
// each time ahead of the failure entry.
const std::string kUpdModule = logEntry("DeviceUpdateExecutor.cpp", 84, "Entering CStageUpdate::Update()");
const std::string kUpdWriting =
    logEntry("DeviceUpdateExecutor.cpp", 121, "Creating XML file instance for update");
const std::string kUpdWritten =
    logEntry("DeviceUpdateExecutor.cpp", 147, "INFO: Successfully created XML file for update.");
// Follows the success entry: an empty list still gives a document, and the warning comes on top.
const std::string kUpdEmpty = logEntry("DeviceUpdateExecutor.cpp", 151,
    "WARNING: m_vDevicesInfo is empty. There seems to be no Velmar Controllers");

// One run: contexts, plan and arguments go in, and vEntries is the complete list of engine entries
// in their order.
struct LogCase {
    const char* pszName;
    std::vector<Context> vContexts;
    std::vector<std::string> vPlan;
    std::vector<std::string> vArgs;
    const char* pszLogName;
    std::vector<std::string> vEntries;
};

TEST(EngineDebugLog, EntriesNameTheirSourceFileAndLine)
{
    // The inventory part of the context is left as it is, so the failure belongs to the update
    // stage alone. The same goes for the entry name changed below.
    Context updMissing = moduleContext("1", "A");
    updMissing.strUpdModule = "./libMissing.so";
    Context updNoEntry = moduleContext("2", "B");
    updNoEntry.strUpdEntry = "NoSuchUpdate";
    // Two patterns hold throughout: the status entries appear in update runs only, and modules
    // that cannot be loaded or lack their entry do not stop the run, which still writes its
    // document and finalizes.
    const LogCase cases[] = {
        {"inventory run with one record", {moduleContext("1", "A")}, {"A inv add 0 one"}, {"-i", "-d"},
         "debug_inv.log",
         {kDebugLoggerOn, kExecuteBegin, kInvWriting, kExecuteEnd, kFinalizeBegin, kCleanUp, kFinalizeEnd}},
        {"inventory run without contexts", {}, {}, {"-i", "-d"}, "debug_inv.log",
         {kDebugLoggerOn, kExecuteBegin, kInvWriting, kInvEmpty, kExecuteEnd, kFinalizeBegin, kCleanUp,
          kFinalizeEnd}},
        {"inventory modules that do not load or lack the entry",
         {moduleContext("1", "A"), Context{"2", "./libMissing.so", "GetSelectiveInventory", "", ""},
          Context{"3", "./libTestModB.so", "NoSuchInventory", "", ""}},
         {"A inv add 1 one"}, {"-i", "-d", "inv.log"}, "inv.log",
         {kDebugLoggerOn, kExecuteBegin,
          logEntry("DeviceInventoryExecutor.cpp", 87, "Failed to load library ./libMissing.so"),
          logEntry("DeviceInventoryExecutor.cpp", 96, "Failed to locate InventoryInterface() function"),
          kInvWriting, kExecuteEnd, kFinalizeBegin, kCleanUp, kFinalizeEnd}},
        {"update run with one record", {moduleContext("1", "A")}, {"A inv add 0 one", "A upd set 0 0 ok"},
         {"-u", "-d"}, "debug_update.log",
         {kDebugLoggerOn, kExecuteBegin, kUpdBegin, kUpdModule, kStatusBegin, kStatusEnd, kUpdWriting,
          kUpdWritten, kExecuteEnd, kFinalizeBegin, kUpdDestructor, kCleanUp, kFinalizeEnd}},
        {"update run with an empty list", {moduleContext("1", "A")}, {}, {"-u", "-d"}, "debug_update.log",
         {kDebugLoggerOn, kExecuteBegin, kUpdBegin, kUpdModule, kStatusBegin, kStatusEnd, kUpdWriting,
          kUpdWritten, kUpdEmpty, kExecuteEnd, kFinalizeBegin, kUpdDestructor, kCleanUp, kFinalizeEnd}},
        {"update modules that do not load or lack the entry", {updMissing, updNoEntry},
         {"A inv add 0 one", "A inv set 0 1 before"}, {"-u", "-d"}, "debug_update.log",
         {kDebugLoggerOn, kExecuteBegin, kUpdBegin, kUpdModule,
          logEntry("DeviceUpdateExecutor.cpp", 92, "Failed to load library ./libMissing.so"), kUpdModule,
          logEntry("DeviceUpdateExecutor.cpp", 101, "Failed to locate UpdateInterface() function"),
          kStatusBegin, kStatusEnd, kUpdWriting, kUpdWritten, kExecuteEnd, kFinalizeBegin, kUpdDestructor,
          kCleanUp, kFinalizeEnd}},
    };
    for (const LogCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        PackageFolder pkg;
        pkg.package("FRMW");
        pkg.config(c.vContexts);
        pkg.plan(c.vPlan);
        pkg.run(c.vArgs);
        // The whole lists are compared, so an additional engine entry fails as well as a missing
        // or misplaced one.
        EXPECT_EQ(engineEntries(pkg.log(c.pszLogName)), c.vEntries);
    }
}

TEST(EngineDebugLog, FinalizeUnloadsTheExecutorsBeforeTheRecordsGo)
{
    PackageFolder pkg;
    pkg.package("FRMW");
    pkg.config({moduleContext("1", "A")});
    pkg.plan({"A inv add 0 one", "A upd set 0 0 ok"});
    ASSERT_EQ(pkg.run({"-u", "-d"}).nExitStatus, 0);
    const std::vector<std::string> vLog = pkg.log("debug_update.log");
    // Protects the iterator arithmetic below, which needs at least four lines.
    ASSERT_GE(vLog.size(), 4u);
    // Nothing else is logged from the start of finalize to the end of the run.
    EXPECT_EQ(std::vector<std::string>(vLog.end() - 4, vLog.end()),
              (std::vector<std::string>{kFinalizeBegin, kUpdDestructor, kCleanUp, kFinalizeEnd}));
}

// Splits the unload lines of a run by whether they fall inside finalize or after its end.
struct UnloadCase {
    const char* pszName;
    std::vector<Context> vContexts;
    std::vector<std::string> vPlan;
    std::vector<std::string> vArgs;
    // From the start of finalize to its end, engine and module lines.
    std::vector<std::string> vFinalize;
    // Modules still loaded after finalize, unloaded at the end of the process.
    std::vector<std::string> vAtExit;
};

TEST(EngineDebugLog, FinalizeUnloadsOnlyTheModuleEachExecutorLoadedLast)
{
    // Added to the plan of every case, so that each module leaves a line in the log when it is
    // unloaded.
    const std::vector<std::string> vNotes = {"A lib unload", "B lib unload", "C lib unload"};
    auto with = [&vNotes](std::vector<std::string> vPlan) {
        vPlan.insert(vPlan.end(), vNotes.begin(), vNotes.end());
        return vPlan;
    };
    // Builds a context whose two stages use different modules. Only the module is taken from the
    // second one; the update entry name stays that of the first.
    auto split = [](const std::string& strPriority, const std::string& strInv, const std::string& strUpd) {
        Context c = moduleContext(strPriority, strInv);
        c.strUpdModule = moduleContext(strPriority, strUpd).strUpdModule;
        return c;
    };
    // An executor releases just the module it loaded last. With A, B and C in turn, C goes in
    // finalize and the other two at exit. In the last case both executors hold A: the first
    // release merely lowers the loader's reference count, so "A unloaded" comes after the update
    // destructor's entry.
    const UnloadCase cases[] = {
        {"inventory: three failing contexts leave the first two loaded",
         {moduleContext("1", "A"), moduleContext("2", "B"), moduleContext("3", "C")},
         with({"A inv add 1 a", "B inv add 1 b", "C inv add 1 c"}), {"-i", "-d", "run.log"},
         {kFinalizeBegin, "C unloaded", kCleanUp, kFinalizeEnd}, {"A unloaded", "B unloaded"}},
        {"both stages: each executor unloads its last module, the update one after its entry",
         {split("1", "A", "B"), split("2", "A", "C")},
         with({"A inv add 0 one", "B upd set 0 1 failed", "C upd set 0 1 failed again"}),
         {"-u", "-d", "run.log"},
         {kFinalizeBegin, "A unloaded", kUpdDestructor, "C unloaded", kCleanUp, kFinalizeEnd}, {"B unloaded"}},
        {"a module that both stages loaded goes with the second reference",
         {moduleContext("1", "A")}, with({"A inv add 0 one", "A upd set 0 0 ok"}), {"-u", "-d", "run.log"},
         {kFinalizeBegin, kUpdDestructor, "A unloaded", kCleanUp, kFinalizeEnd}, {}},
    };
    for (const UnloadCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        PackageFolder pkg;
        pkg.package("FRMW");
        pkg.config(c.vContexts);
        pkg.plan(c.vPlan);
        pkg.run(c.vArgs);
        // Engine lines and the modules' unload lines, texts only for the latter.
        std::vector<std::string> vFinalize;
        std::vector<std::string> vAtExit;
        bool bInFinalize = false;
        bool bAfterFinalize = false;
        for (const std::string& strLine : pkg.log("run.log")) {
            // Compares the prefix, the padded name and its colon, 28 characters in all, and leaves
            // the line number out.
            const bool bModule = strLine.compare(0, 28, ":            TestModule.cpp:") == 0;
            // A module line is cut down to its text, so its position in the module's source does
            // not matter here; engine lines keep theirs.
            const std::string strEntry = bModule ? entryText(strLine) : strLine;
            // Set before the line is sorted in, so that the opening entry of finalize is itself
            // part of vFinalize.
            bInFinalize = bInFinalize || strLine == kFinalizeBegin;
            if (bAfterFinalize && bModule) {
                vAtExit.push_back(strEntry);
            } else if (bInFinalize && !bAfterFinalize && (bModule || !engineEntries({strLine}).empty())) {
                vFinalize.push_back(strEntry);
            }
            // Set after the line has been sorted in, for the same reason at the other end: the
            // closing entry still belongs to finalize, and just the lines behind it count as exit.
            bAfterFinalize = bAfterFinalize || strLine == kFinalizeEnd;
        }
        EXPECT_EQ(vFinalize, c.vFinalize);
        // The order of unloading at the end of the process is not part of the expectation, so
        // vAtExit has to be listed in sorted order in the cases.
        std::sort(vAtExit.begin(), vAtExit.end());
        EXPECT_EQ(vAtExit, c.vAtExit);
    }
}

// vEntries starts with the entry that announces the document and stops short of the end of
// Execute.
struct FailedWriteCase {
    const char* pszName;
    std::vector<std::string> vPlan;
    std::vector<std::string> vArgs;
    int nExitStatus;
    std::vector<std::string> vEntries;
};

// A document that cannot be written (a full disk) is the writer's failure
// and the update stage's failure line, and a failed run: the result is lost.
TEST(EngineDebugLog, AFailedWriteOfTheDocumentIsLoggedAndFailsTheRun)
{
    const std::string kWriteFailed = "CUpdateXMLWriter::GetXML() writing the xml document failed";
    const std::string kUpdFailed =
        logEntry("DeviceUpdateExecutor.cpp", 143, "ERROR: Failed to create XML file for update.");
    // /dev/full can be opened, but writes to it fail for lack of space, so the failure comes while
    // writing and not while opening.
    const FailedWriteCase cases[] = {
        {"update with every record done", {"A inv add 0 one", "A upd set 0 0 done"},
         {"-u", "-o", "/dev/full", "-d", "run.log"}, 1, {kUpdWriting, kWriteFailed, kUpdFailed}},
        {"update with a failed record", {"A inv add 0 one", "A upd set 0 1 failed"},
         {"-u", "-o", "/dev/full", "-d", "run.log"}, 1, {kUpdWriting, kWriteFailed, kUpdFailed}},
        {"update with an empty list: no warning after the failure", {},
         {"-u", "-o", "/dev/full", "-d", "run.log"}, 1, {kUpdWriting, kWriteFailed, kUpdFailed}},
        {"inventory: no entry of its own, the writer's line", {"A inv add 1 one"},
         {"-i", "-o", "/dev/full", "-d", "run.log"}, 1,
         {kInvWriting, "CInventoryXMLWriter::GetXML() writing the xml document failed"}},
    };
    for (const FailedWriteCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        PackageFolder pkg;
        pkg.package("FRMW");
        pkg.config({moduleContext("1", "A")});
        pkg.plan(c.vPlan);
        RunResult result = pkg.run(c.vArgs);
        // Status 1 is expected even where all records were done, because the result did not reach
        // the caller.
        EXPECT_EQ(result.nExitStatus, c.nExitStatus);
        // The document must not turn up on standard output in place of the file.
        EXPECT_EQ(result.strStdout, "");
        // From the entry before the document to the end of Execute: the
        // executors' entries whole, and the writers' failure lines' texts.
        const std::vector<std::string> vLog = pkg.log("run.log");
        // If neither entry is found, both iterators are the end of the log, the collected list
        // stays empty and the comparison fails.
        const auto itBegin = std::find_if(vLog.begin(), vLog.end(), [&](const std::string& s) {
            return s == kUpdWriting || s == kInvWriting;
        });
        const auto itEnd = std::find(itBegin, vLog.end(), kExecuteEnd);
        std::vector<std::string> vEntries;
        for (auto it = itBegin; it != itEnd; ++it) {
            const std::string strText = entryText(*it);
            // The writers are not among the units that engineEntries knows, so their line is
            // recognized by its text and compared without name and number.
            if (strText.find("XMLWriter::GetXML() writing") != std::string::npos) {
                vEntries.push_back(strText);
            } else if (!engineEntries({*it}).empty()) {
                vEntries.push_back(*it);
            }
        }
        EXPECT_EQ(vEntries, c.vEntries);
    }
}

TEST(EngineDebugLog, AModuleLogsIntoTheEnginesLogFile)
{
    PackageFolder pkg;
    pkg.package("FRMW");
    pkg.config({moduleContext("1", "A")});
    pkg.plan({"A inv log hello from the module", "A upd log and from its update"});
    pkg.run({"-u", "-d", "run.log"});
    const std::vector<std::string> vLog = pkg.log("run.log");
    auto fromModule = [&vLog](const std::string& strText) {
        return std::count_if(vLog.begin(), vLog.end(), [&strText](const std::string& s) {
            // The size check comes before the subtraction, which would wrap around for a line
            // shorter than the text. The line must come from the module's source and end with the
            // text.
            return s.compare(0, 28, ":            TestModule.cpp:") == 0 &&
                   s.size() > strText.size() && s.compare(s.size() - strText.size(), strText.size(), strText) == 0;
        });
    };
    // Exactly one: zero would mean that the message went elsewhere, two that it was logged twice.
    EXPECT_EQ(fromModule("hello from the module"), 1);
    EXPECT_EQ(fromModule("and from its update"), 1);
}

// The last entries are those of the handler in main; no end of Execute is expected before them.
struct ThrowCase {
    const char* pszName;
    const char* pszPlan;
    std::vector<std::string> vEntries;
};

TEST(EngineDebugLog, AnExceptionFromAModuleEndsTheRunInMainWithStatusOne)
{
    // Also expected for a standard exception: main has an entry of its own for IEException, and
    // the others are logged as unknown.
    const std::string kUnknown = logEntry("QAVCoreMain.cpp", 87, "Caught Exception of type - Unknown");
    const ThrowCase cases[] = {
        {"not an exception object", "A inv throw other", {kDebugLoggerOn, kExecuteBegin, kUnknown}},
        {"a standard exception from the update entry", "A upd throw std",
         {kDebugLoggerOn, kExecuteBegin, kUpdBegin, kUpdModule, kUnknown}},
        {"the engine's own exception", "A inv throw ie",
         {kDebugLoggerOn, kExecuteBegin,
          logEntry("QAVCoreMain.cpp", 81, "Caught Exception of type - IEException"),
          logEntry("IEException.h", 62, "IE Exception Caught :module failed (test detail)")}},
    };
    for (const ThrowCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        PackageFolder pkg;
        pkg.package("FRMW");
        pkg.config({moduleContext("1", "A")});
        // The inventory line stays in front in all cases, so that the throw planned for the update
        // entry finds a record and is reached.
        pkg.plan({"A inv add 0 one", c.pszPlan});
        // The run ends without the controller being destroyed, so what it holds is not released
        // and the folder is told to expect that.
        RunResult result = pkg.run({"-u", "-d", "run.log"}, PackageFolder::Leaks::LeftOnPurpose);
        EXPECT_EQ(result.nExitStatus, 1);
        // An exception in either stage means that no document is written.
        EXPECT_EQ(result.strStdout, "");
        // The controller is not destroyed: no finalize entries follow.
        const std::vector<std::string> vLog = pkg.log("run.log");
        EXPECT_EQ(engineEntries(vLog), c.vEntries);
    }
}

TEST(EngineDebugLog, TheEnginesExceptionEntryCarriesDetailAndFunction)
{
    PackageFolder pkg;
    pkg.package("FRMW");
    pkg.config({moduleContext("1", "A")});
    // Throws in an inventory run, whereas the cases above use update runs.
    pkg.plan({"A inv throw ie"});
    pkg.run({"-i", "-d", "run.log"}, PackageFolder::Leaks::LeftOnPurpose);
    const std::vector<std::string> vLog = pkg.log("run.log");
    ASSERT_GE(vLog.size(), 3u);
    // The raw log is compared, because the lines after the first lack the ": " prefix and
    // engineEntries would drop them. The entry ends with an empty line.
    EXPECT_EQ(std::vector<std::string>(vLog.end() - 3, vLog.end()),
              (std::vector<std::string>{logEntry("IEException.h", 62, "IE Exception Caught :module failed (test detail)"),
                                        "Function: TestModule::entry", ""}));
}

TEST(EngineDebugLog, ARejectedCommandLineOpensNoLog)
{
    PackageFolder pkg;
    pkg.package("FRMW");
    pkg.config({moduleContext("1", "A")});
    // The name after -d is accepted, and then -s makes the parser refuse the list.
    RunResult result = pkg.run({"-d", "run.log", "-s"});
    EXPECT_EQ(result.nExitStatus, 1);
    // The -d before the rejected argument has made the switch file all the same.
    EXPECT_TRUE(pkg.exists("zebdebuglog"));
    // The log is not opened although its name was already known when the list was refused.
    EXPECT_FALSE(pkg.exists("run.log"));
    EXPECT_TRUE(pkg.journal().empty());
}

}  // namespace
