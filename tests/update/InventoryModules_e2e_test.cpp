// An inventory stage none of whose contexts' entries ran: the stop test ends
// it on the empty list, the empty document is written, and the run fails,
// with -i and -u alike. An inventory entry that ran, also one that found no
// controller, leaves the run's result to the stages. The package holds the
// update plug-in and an image for the controller, so a run that took the
// inventory would also flash it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "UpdatePackage.h"

namespace {

const char kScan[] = "./libCtrlScan.so";
const char kFlash[] = "./libCtrlFlash.so";
const char kOther[] = "./libOther.so";
const char kInvEntry[] = "GetSelectiveInventory";
const char kUpdEntry[] = "UpdateDevice";

const Context kOtherContext{"1", kOther, kInvEntry, kOther, kUpdEntry};
const Context kScanContext{"2", kScan, kInvEntry, kFlash, kUpdEntry};

struct InventoryCase {
    const char* title;
    std::vector<Context> contexts;
    bool controller;          // the storelib double lists kPort16
    std::string engineEntry;  // what the inventory executor logs before the document, if anything
    bool listed;              // the inventory entry ran and listed kPort16
    int exitStatus;
};

TEST(InventoryModules, ARunWithoutAnyInventoryEntryFails)
{
    const std::string missing = logEntry("DeviceInventoryExecutor.cpp", 87, "Failed to load library ./libOther.so");
    const std::string noEntry =
        logEntry("DeviceInventoryExecutor.cpp", 96, "Failed to locate InventoryInterface() function");
    const InventoryCase cases[] = {
        {"a missing module, then the real plug-in: the stage stops after the first",
         {kOtherContext, kScanContext}, true, missing, false, 1},
        {"the only module is missing", {kOtherContext}, true, missing, false, 1},
        {"the only module lacks its entry",
         {Context{"1", kScan, "GetInventory", kFlash, kUpdEntry}}, true, noEntry, false, 1},
        {"the real plug-in runs and finds no controller",
         {Context{"1", kScan, kInvEntry, kFlash, kUpdEntry}}, false, "", false, 0},
        {"the real plug-in runs and lists the controller",
         {Context{"1", kScan, kInvEntry, kFlash, kUpdEntry}}, true, "", true, 0},
    };
    const std::string record =
        pciRecord("1f3a", "e4", "1f3a", "c02", "16.00.02.00", "SAS HBA 16-port Controller 0");
    for (const InventoryCase& c : cases) {
        for (const std::string stage : {"-i", "-u"}) {
            SCOPED_TRACE(std::string(c.title) + " " + stage);
            UpdatePackage pkg;
            pkg.config(c.contexts);
            if (c.controller) {
                pkg.oneController();
            }
            pkg.catalogue({kPort16Image});
            pkg.image("HBA16P.rom");

            const RunResult result = pkg.run({stage, "-d", "run.log"});
            EXPECT_EQ(result.nExitStatus, c.exitStatus);
            const bool update = stage == "-u";
            if (update) {
                EXPECT_EQ(result.strStdout,
                          updateDocument(c.listed ? std::vector<std::string>{updateRecord(kPort16, 0, true)}
                                                  : std::vector<std::string>{}));
                std::vector<std::string> statuses;
                EXPECT_TRUE(parsedUpdate(result.strStdout, &statuses));
                EXPECT_EQ(statuses, c.listed ? std::vector<std::string>{parsedStatus(true)}
                                             : std::vector<std::string>{});
            } else {
                EXPECT_EQ(result.strStdout, inventoryDocument(c.listed ? std::vector<std::string>{record}
                                                                       : std::vector<std::string>{}));
                std::vector<std::string> displays;
                EXPECT_TRUE(parsedInventory(result.strStdout, &displays));
                EXPECT_EQ(displays, c.listed ? std::vector<std::string>{"SAS HBA 16-port Controller 0"}
                                             : std::vector<std::string>{});
            }
            // Storelib is asked only when the real plug-in's entry ran on a
            // package with a controller; only a listed controller is flashed.
            EXPECT_EQ(pkg.commands({"lib"}).empty(), !c.listed);
            EXPECT_EQ(pkg.flashes({"ctrlId"}).size(), update && c.listed ? 1u : 0u);

            // The inventory executor's entries, each on its own line, and the
            // run logs to its end.
            const std::vector<std::string> log = pkg.logEntries("run.log");
            std::vector<std::string> expected;
            if (!c.engineEntry.empty()) {
                expected.push_back(c.engineEntry);
            }
            if (!update) {
                expected.push_back(
                    logEntry("DeviceInventoryExecutor.cpp", 125, "Creating XML file for inventory information"));
                if (!c.listed) {
                    expected.push_back(logEntry(
                        "DeviceInventoryExecutor.cpp", 147,
                        "WARNING: vDeviceInfo is empty, No Velmar Controller devices found. Possibility for an ERROR."));
                }
            }
            std::vector<std::string> executor;
            std::copy_if(log.begin(), log.end(), std::back_inserter(executor), [](const std::string& entry) {
                return entry.find(" DeviceInventoryExecutor.cpp:") != std::string::npos;
            });
            EXPECT_EQ(executor, expected);
            EXPECT_NE(std::find(log.begin(), log.end(),
                                logEntry("QAVController.cpp", 129, "CIEController::Execute() - End")),
                      log.end());
        }
    }
}

}  // namespace
