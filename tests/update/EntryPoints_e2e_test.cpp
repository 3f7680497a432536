// Entry points come only from the module that config.xml names: an entry
// named after a libc function (getpid, sync, free, abort), which the loader
// would find in a library that the plug-in depends on, is an entry that the
// module lacks, and so is one named after data that the module defines. An empty module name loads nothing, not the program itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LogLines.h"
#include "UpdatePackage.h"

namespace {

const char kScan[] = "./libCtrlScan.so";
const char kFlash[] = "./libCtrlFlash.so";
const char kInvEntry[] = "GetSelectiveInventory";
const char kUpdEntry[] = "UpdateDevice";

// A run that is still going after this long hangs: it is killed and fails.
const unsigned int kRunTimeLimitSeconds = 10;

// config.xml with one context whose four names are written as given, empty
// ones included.
std::string configText(const std::string& invModule, const std::string& invEntry, const std::string& updModule,
                       const std::string& updEntry)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CONFIG>\n  <CONTEXT>\n"
           "    <CONTEXT_TYPE name=\"SASController\">\n"
           "      <Priority value=\"1\"/>\n"
           "      <INV_MODULE value=\"" + invModule + "\"/>\n"
           "      <INV_INTERFACE value=\"" + invEntry + "\"/>\n"
           "      <UPDATE_MODULE value=\"" + updModule + "\"/>\n"
           "      <UPDATE_INTERFACE value=\"" + updEntry + "\"/>\n"
           "    </CONTEXT_TYPE>\n  </CONTEXT>\n</CONFIG>\n";
}

// What one run of a one-controller package leaves; the debug log with the
// package folder's path written as PKG.
struct Seen {
    int exitStatus = -1;
    std::string doc;
    std::vector<std::string> log;
    std::vector<std::string> commands;
    std::vector<std::string> flashes;
    std::vector<std::string> mpt;
    std::vector<std::string> loads;
};

Seen runOnce(const std::string& config, const std::string& stage)
{
    UpdatePackage pkg;
    pkg.timeLimit(kRunTimeLimitSeconds);
    pkg.oneController();
    pkg.catalogue({kPort16Image});
    pkg.image("HBA16P.rom");
    pkg.write("config.xml", config);

    Seen seen;
    seen.exitStatus = pkg.run({stage, "-o", "out.xml", "-d", "run.log"}).nExitStatus;
    seen.doc = pkg.read("out.xml");
    for (std::string line : logLines(pkg.file("run.log"))) {
        for (size_t at = line.find(pkg.path()); at != std::string::npos; at = line.find(pkg.path(), at)) {
            line.replace(at, pkg.path().size(), "PKG");
        }
        seen.log.push_back(line);
    }
    seen.commands = pkg.commands(kCommandFields);
    seen.flashes = pkg.flashes({"ctrlId", "status"});
    seen.mpt = pkg.mpt();
    seen.loads = pkg.host().journal("dlopen: ");
    return seen;
}

bool wellFormed(const std::string& doc, const std::string& stage)
{
    return stage == "-u" ? parsedUpdate(doc) : parsedInventory(doc);
}

struct EntryCase {
    const char* title;
    bool inventory;  // the inventory entry is named so; else the update entry
    std::string stage;
};

// Each libc name, and each name of the plug-in's own data, ends the run
// exactly as an entry that no library defines: the same document, exit
// status, debug log and journals.
TEST(EntryPoints, AnEntryNamedAfterALibcFunctionOrDataIsAMissingEntry)
{
    const EntryCase cases[] = {
        {"inventory entry, -i", true, "-i"},
        {"inventory entry, -u", true, "-u"},
        {"update entry, -u", false, "-u"},
    };
    for (const EntryCase& c : cases) {
        auto config = [&](const std::string& entry) {
            return c.inventory ? configText(kScan, entry, kFlash, kUpdEntry)
                               : configText(kScan, kInvEntry, kFlash, entry);
        };
        const Seen missing = runOnce(config("NoSuchEntryAnywhere"), c.stage);
        EXPECT_TRUE(wellFormed(missing.doc, c.stage));
        EXPECT_EQ(missing.flashes, std::vector<std::string>{});
        for (const char* entry : {"getpid", "sync", "free", "abort", "ESXiKernelString", "strEnableLogFileName"}) {
            SCOPED_TRACE(std::string(c.title) + " " + entry);
            const Seen seen = runOnce(config(entry), c.stage);
            EXPECT_EQ(seen.exitStatus, missing.exitStatus);
            EXPECT_EQ(seen.doc, missing.doc);
            EXPECT_TRUE(wellFormed(seen.doc, c.stage));
            EXPECT_EQ(seen.log, missing.log);
            EXPECT_EQ(seen.commands, missing.commands);
            EXPECT_EQ(seen.flashes, missing.flashes);
            EXPECT_EQ(seen.mpt, missing.mpt);
        }
    }
}

const std::string kEntering = "LinuxImpl.cpp: CLinuxImpl::LoadLibrary - Entering";
const std::string kLeaving = "LinuxImpl.cpp: CLinuxImpl::LoadLibrary - Leaving";

// Whether the log holds these lines one after the other.
bool holdsInOrder(const std::vector<std::string>& log, const std::vector<std::string>& lines)
{
    return std::search(log.begin(), log.end(), lines.begin(), lines.end()) != log.end();
}

struct EmptyNameCase {
    const char* title;
    std::string config;
    std::string reference;  // the same context with a module that is not there
    std::string stage;
    std::string engineLine;
};

// An empty module name, with "main" as its entry: nothing is loaded and the
// loader is not called; the executor's line follows the loader's entering
// and leaving lines, and the run ends as with a module that does not load.
TEST(EntryPoints, AnEmptyModuleNameLoadsNothing)
{
    const EmptyNameCase cases[] = {
        {"inventory module", configText("", "main", kFlash, kUpdEntry),
         configText("./libNothing.so", "main", kFlash, kUpdEntry), "-i",
         "DeviceInventoryExecutor.cpp: Failed to load library "},
        {"inventory module, -u", configText("", "main", kFlash, kUpdEntry),
         configText("./libNothing.so", "main", kFlash, kUpdEntry), "-u",
         "DeviceInventoryExecutor.cpp: Failed to load library "},
        {"update module", configText(kScan, kInvEntry, "", "main"),
         configText(kScan, kInvEntry, "./libNothing.so", "main"), "-u",
         "DeviceUpdateExecutor.cpp: Failed to load library "},
    };
    for (const EmptyNameCase& c : cases) {
        SCOPED_TRACE(c.title);
        const Seen reference = runOnce(c.reference, c.stage);
        // Once crashed or ran the program's own main only some of the time.
        for (int run = 0; run < 3; ++run) {
            const Seen seen = runOnce(c.config, c.stage);
            EXPECT_EQ(seen.exitStatus, reference.exitStatus);
            EXPECT_EQ(seen.doc, reference.doc);
            EXPECT_TRUE(wellFormed(seen.doc, c.stage));
            EXPECT_EQ(seen.commands, reference.commands);
            EXPECT_EQ(seen.flashes, std::vector<std::string>{});
            EXPECT_EQ(seen.mpt, reference.mpt);
            EXPECT_TRUE(holdsInOrder(seen.log, {kEntering, kLeaving, c.engineLine}));
            EXPECT_EQ(std::count_if(seen.log.begin(), seen.log.end(),
                                    [](const std::string& line) { return line.find("dlopen failed") != std::string::npos; }),
                      0);
            EXPECT_EQ(std::count(seen.loads.begin(), seen.loads.end(), ""), 0);
        }
    }
}

}  // namespace
