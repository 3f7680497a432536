// An update context whose module does not load or lacks its entry updated
// nothing: every record fails, so the next context runs, and a run that
// updated nothing ends with status 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "UpdatePackage.h"

namespace {

// Runs one -u update per table row and compares what it left behind: exit status, update.xml, the
// probe's records, the flash and reset journals and the log. Each row pairs a first context that
// cannot run with a second that can, and the row's updated flag selects most expectations. All
// package setup has to precede pkg.run, because the checks read the results of that one run.
const char kFlash[] = "./libCtrlFlash.so";
const char kProbe[] = "./libUpdateProbe.so";

struct ModuleCase {
    const char* title;
    std::vector<std::pair<std::string, std::string>> contexts;
    bool flashRemoved;
    std::string engineLine;
    // True where the second context is the real plug-in; it selects exit status 0 over 1, the
    // record's status, and one flash and one reset over none.
    bool updated;
    std::vector<std::string> probe;
};

TEST(UpdateModules, AModuleThatCannotRunFailsEveryRecordAndTheNextContextRuns)
{
    const std::string failed = "0x05000000 update=1 msg=The operation Failed";
    const std::vector<ModuleCase> cases = {
        {"libCtrlFlash.so missing, then the probe", {{kFlash, "UpdateDevice"}, {kProbe, "UpdateDevice"}}, true,
         "DeviceUpdateExecutor.cpp: Failed to load library ./libCtrlFlash.so", false, {failed}},
        {"a wrong entry, then the probe", {{kFlash, "UpdateDevices"}, {kProbe, "UpdateDevice"}}, false,
         "DeviceUpdateExecutor.cpp: Failed to locate UpdateInterface() function", false, {failed}},
        {"a wrong entry, then the real plug-in", {{kFlash, "UpdateDevices"}, {kFlash, "UpdateDevice"}}, false,
         "DeviceUpdateExecutor.cpp: Failed to locate UpdateInterface() function", true, {}},
    };
    for (const ModuleCase& c : cases) {
        SCOPED_TRACE(c.title);
        UpdatePackage pkg;
        pkg.updateContexts(c.contexts);
        if (c.flashRemoved) {
            // Comes after updateContexts, so the context still names the library and the failure
            // arises from loading it.
            std::filesystem::remove(pkg.file("libCtrlFlash.so"));
        }
        pkg.enumerate("libstorelibit.so");
        pkg.scenario("storelibit.controllers", "0");
        pkg.controller(kPort16);
        pkg.adapters({"0x8200"});
        pkg.catalogue({kPort16Image});
        pkg.image("HBA16P.rom");

        RunResult result = pkg.run({"-u", "-o", "update.xml", "-d"});
        EXPECT_EQ(result.nExitStatus, c.updated ? 0 : 1);
        const std::string doc = pkg.read("update.xml");
        EXPECT_EQ(doc, updateDocument({updateRecord(kPort16, 0, c.updated)}));
        std::vector<std::string> statuses;
        EXPECT_TRUE(parsedUpdate(doc, &statuses));
        EXPECT_EQ(statuses, std::vector<std::string>{parsedStatus(c.updated)});
        EXPECT_EQ(pkg.probed(), c.probe);

        const std::vector<std::string> flashed = pkg.flashes({"ctrlId", "status"});
        EXPECT_EQ(flashed, c.updated ? std::vector<std::string>{"ctrlId=0x05000000 status=0x00000000"}
                                     : std::vector<std::string>{});
        std::vector<std::string> resets;
        for (const std::string& line : pkg.mpt()) {
            // The ten characters include the blank, so a longer word that starts with hardreset is
            // not counted.
            if (line.compare(0, 10, "hardreset ") == 0) {
                resets.push_back(line);
            }
        }
        EXPECT_EQ(resets.size(), c.updated ? 1u : 0u);

        // The engine's line comes before anything the plug-in logs.
        const std::vector<std::string> log = pkg.log();
        const auto engine = std::find(log.begin(), log.end(), c.engineLine);
        const auto plugin = std::find(log.begin(), log.end(), "CtrlFlash.cpp: CTRLFLASH_API : UpdateDevice Begin");
        EXPECT_TRUE(engine != log.end());
        // With no plug-in line, plugin is log.end(), so in the two probe rows this holds for any
        // engine line found; the last row really compares two positions.
        EXPECT_LT(engine, plugin);
        EXPECT_EQ(plugin != log.end(), c.updated);
    }
}

}  // namespace
