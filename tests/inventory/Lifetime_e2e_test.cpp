// What an inventory run leaves behind and what it tells: the host commands,
// no library exit, the utilities marker left in place, and the plug-in's
// lines in the engine's debug log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "InventoryPackage.h"
#include "LogLines.h"

namespace {

// The IDs are hex text here and come back in decimal in the debug-log test below: 0x00E2 as 226,
// 0x0C01 as 3073 and 0x1F3A as 7994. Changing one here means changing the matching text there.
const SimController kIT0{0x05000000, "0x1F3A", "0x00E2", "0x1F3A", "0x0C01", "IT", "7.0", "1", "0", "0"};
const SimController kIT3{0x05000003, "0x1000", "0x0097", "0x1028", "0x1F45", "IT", "7.1", "2", "0", "0"};
const SimController kIR0{0x01000000, "0x1000", "0x00AF", "0x1000", "0x3090", "IR", "16.0", "3", "0", "0"};

// Call this before run(), as it fills the scenario that the run is played from. The lists hold
// short numbers, while the other keys use full ids: 3 of storelibit is 0x05000003, and 5 of
// storelib is 0x01000005.
void describe(const InventoryPackage& pkg)
{
    pkg.scenario("storelibit.controllers", "0,3");
    pkg.scenario("storelib.controllers", "0,5");
    pkg.controller(kIT0);
    pkg.controller(kIT3);
    pkg.controller(kIR0);
    // The second controller of libstorelib cannot be read.
    pkg.scenario("status.storelibir.1.0.0x01000005", "0x8000");
}

// Matches the text of a storelib journal line. The init that goes with this exit has the same
// cmdType=0 but cmd=0.
bool isExit(const std::string& command) { return command.find("cmdType=0 cmd=9") != std::string::npos; }

// Compares the whole host journal, so an extra command or a changed order fails as surely as a
// missing one.
TEST(InventoryLifetime, HostCommandsOfARunThatInstalledTheUtilities)
{
    InventoryPackage pkg;
    describe(pkg);
    pkg.enumerate("libstorelibit.so");
    // The value 1 lets the script leave the rpm_rc marker; with 0 no marker appears, as the next
    // test shows.
    pkg.host().set("doRPM.rpm_rc", "1");
    RunResult result = pkg.run({"-i", "-o", "inventory.xml"});
    EXPECT_EQ(result.nExitStatus, 0);

    // The script has to come before the dlopen of the storelib library. The doubled slash in the
    // last path is part of the compared text.
    const std::vector<std::string> expected = {
        "dlopen: ./libCtrlScan.so",
        "setuid: 0",
        "system: modprobe mptctl > /dev/null 2>&1",
        "sleep: 1",
        "system: ./doRPM.sh > /dev/null 2>&1",
        "doRPM.sh: run 1",
        "dlopen: enumerator//./libstorelibit.so",
    };
    EXPECT_EQ(pkg.host().journal(), expected);
    EXPECT_TRUE(pkg.exists("rpm_rc"));

    std::vector<std::string> journal = pkg.storelibJournal();
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(), isExit), 0);
    // The storelib journal is separate from the host's, so unloading is checked here. The prefix
    // test is also sound for lines shorter than 7 characters, because compare() clips the range
    // and they come out unequal.
    for (const std::string& line : journal) {
        EXPECT_NE(line.compare(0, 7, "unload "), 0) << line;
    }
}

TEST(InventoryLifetime, OneInitPerLibraryAndNoExitOrCleanUpAtTheEnd)
{
    // The 3 script runs stand for the three library names put in the folder below; the entry
    // "notes" causes none.
    struct Case {
        const char* rpmRc;
        size_t scriptRuns;
        bool marker;
    };
    // Without the marker every library load runs the script again.
    const Case cases[] = {{"1", 1, true}, {"0", 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rpmRc);
        InventoryPackage pkg;
        describe(pkg);
        for (const char* name : {"libstorelibit.so", "libstorelib.so.4", "libstorelibit.so.07", "notes"}) {
            pkg.enumerate(name);
        }
        pkg.host().set("doRPM.rpm_rc", c.rpmRc);
        RunResult result = pkg.run({"-i", "-o", "inventory.xml"});
        EXPECT_EQ(result.nExitStatus, 0);

        // The two names of libstorelibit ask it once, where the first stands.
        std::vector<std::string> inits;
        bool itAsked = false;
        // The expected inits are built from the order reported for the folder, not from the order
        // of the enumerate() calls above, so the test holds whichever name comes first.
        for (const std::string& name : pkg.enumeratorOrder()) {
            if (name == "libstorelib.so.4") {
                // The init of libstorelib carries id 0, while that of libstorelibit carries its
                // selector 0x05000000.
                inits.push_back("lib=storelib cmdType=0 cmd=0 initOption=1 ctrlId=0x00000000");
            } else if (name != "notes" && !itAsked) {
                inits.push_back("lib=storelibit cmdType=0 cmd=0 initOption=1 ctrlId=0x05000000");
                itAsked = true;
            }
        }
        std::vector<std::string> seen;
        // Commands to a single controller have cmdType=1 and drop out here. An exit would have
        // cmdType=0 as well, so it would stay in the list and break the comparison.
        for (const std::string& command : pkg.commands({"lib", "cmdType", "cmd", "initOption", "ctrlId"})) {
            if (command.find("cmdType=0 ") != std::string::npos) {
                seen.push_back(command);
            }
        }
        EXPECT_EQ(seen, inits) << "library commands: one init per library, no exit";

        // For the case "0" this gives four commands: one modprobe, then the script three times.
        // The module load and its pause happen once per run, however many libraries follow.
        std::vector<std::string> expected = {"modprobe mptctl > /dev/null 2>&1"};
        expected.insert(expected.end(), c.scriptRuns, "./doRPM.sh > /dev/null 2>&1");
        EXPECT_EQ(pkg.host().commands(), expected);
        EXPECT_EQ(pkg.host().journal("sleep: "), std::vector<std::string>{"1"});
        EXPECT_EQ(pkg.exists("rpm_rc"), c.marker);
    }
}

// Runs once with a library and once with an empty folder, to show that the module load and the
// pause do not depend on finding a library.
TEST(InventoryLifetime, CatalogueReadThenModuleLoadAndPauseOnEveryCall)
{
    const std::vector<std::vector<std::string>> cases = {{"libstorelibit.so"}, {}};
    for (const std::vector<std::string>& names : cases) {
        SCOPED_TRACE(names.empty() ? "empty folder" : names.front());
        InventoryPackage pkg;
        describe(pkg);
        for (const std::string& name : names) {
            pkg.enumerate(name);
        }
        RunResult result = pkg.run({"-i", "-o", "inventory.xml", "-d"});
        EXPECT_EQ(result.nExitStatus, 0);

        const std::vector<std::string> journal = pkg.host().journal();
        // Gives the position of the first match, or the journal's size when the text is absent. A
        // missing modprobe therefore fails the "+ 1" check, since no position lies beyond the
        // size; a missing sleep is caught by the count after it.
        auto at = [&](const std::string& text) {
            return static_cast<size_t>(std::find(journal.begin(), journal.end(), text) - journal.begin());
        };
        EXPECT_LT(at("setuid: 0"), at("system: modprobe mptctl > /dev/null 2>&1"));
        EXPECT_EQ(at("system: modprobe mptctl > /dev/null 2>&1") + 1, at("sleep: 1"));
        EXPECT_EQ(pkg.host().journal("sleep: "), std::vector<std::string>{"1"});

        // The plug-in reads the catalogue before anything else it logs.
        const std::vector<std::string> log = logLines(pkg.file("debug_inv.log"));
        const auto loaded = std::find(log.begin(), log.end(), "LinuxImpl.cpp: CLinuxImpl::LoadLibrary - Leaving");
        const auto written =
            std::find(log.begin(), log.end(), "DeviceInventoryExecutor.cpp: Creating XML file for inventory information");
        // Must stop the test here: if the load line were missing, loaded would be the end of the
        // log and loaded + 1 below would be invalid.
        ASSERT_LT(loaded, written);
        std::vector<std::string> between(loaded + 1, written);
        // Tells the plug-in's lines from the engine's by the source file name that starts each log
        // line.
        const auto own = [](const std::string& line) {
            for (const char* file : {"EnumStoreLibDevices.cpp: ", "ZEBStoreLibTalker.cpp: ", "ZEBControllerDevice.cpp: ",
                                     "CtrlScanAPI.cpp: "}) {
                if (line.compare(0, std::strlen(file), file) == 0) {
                    return true;
                }
            }
            return false;
        };
        const auto firstOwn = std::find_if(between.begin(), between.end(), own);
        const std::vector<std::string> catalogue = {
            "SoftwareComponentInfo.cpp: CSoftwareComponentInfo::CSoftwareComponentInfo() Entering Constructor Method",
            "SoftwareComponentInfo.cpp: CSoftwareComponentInfo::GetSupportedDevices() Exiting",
        };
        // The search resumes from the last match and ends at the plug-in's first own line, so the
        // two catalogue lines must appear in this order and before it. Once one is missing, from
        // equals firstOwn and the next search fails too.
        auto from = between.begin();
        for (const std::string& line : catalogue) {
            from = std::find(from, firstOwn, line);
            EXPECT_TRUE(from != firstOwn) << "missing before the plug-in's own lines: " << line;
        }
        // With an empty folder the plug-in logs nothing of its own in this stretch; with a library
        // it logs at least one line.
        EXPECT_EQ(firstOwn == between.end(), names.empty());
    }
}

TEST(InventoryLifetime, ThePluginsLinesGoToTheEnginesDebugLog)
{
    InventoryPackage pkg;
    describe(pkg);
    pkg.enumerate("libstorelibit.so");
    pkg.enumerate("libstorelib.so.4");
    pkg.enumerate("libstorelibir.so.5");
    RunResult result = pkg.run({"-i", "-o", "inventory.xml", "-d"});
    EXPECT_EQ(result.nExitStatus, 0);

    const std::string E = "EnumStoreLibDevices.cpp: ";
    const std::string Z = "ZEBControllerDevice.cpp: ";
    const std::string A = "CtrlScanAPI.cpp: ";
    const std::string ids = "EnumStoreLibDevices::PopulateCtrlDevices() CtrlDev->getDevicePciId() : ";
    const std::string api = "CTRLSCAN_API::GetSelectiveInventory CtrlDev->getDevicePciId() : ";
    // Decimal forms of the IDs above, for example 0x0097 as 151 and 0x1F45 as 8005 in it3. The
    // all-zero text belongs to controller 0x01000005, whose information command fails.
    const std::string it0 = "226subDevID : 3073venID : 7994subVenID7994";
    const std::string it3 = "151subDevID : 8005venID : 4096subVenID4136";
    const std::string ir0 = "175subDevID : 12432venID : 4096subVenID4096";
    const std::string none = "0subDevID : 0venID : 0subVenID0";
    // Each ids text ends in a line end of its own, so an empty line follows it.
    const std::vector<std::string> itLines = {
        E + "EnumStoreLibDevices::PopulateCtrlDevices() ctrlId : 83886080",
        E + "Device count is > Zero",
        E + "ctrlID 0x05000000", Z + ids + it0, "", E + ids + it0, "",
        E + "ctrlID 0x05000000", Z + ids + it3, "", E + ids + it3, "",
    };
    // Unlike the list above, this one has no ctrlID lines, and its unreadable controller gives a
    // line from EnumStoreLibDevices.cpp but none from ZEBControllerDevice.cpp.
    const std::vector<std::string> irLines = {
        E + "EnumStoreLibDevices::PopulateCtrlDevices() ctrlId : 0",
        E + "Device count is > Zero",
        Z + ids + ir0, "", E + ids + ir0, "",
        E + ids + none, "",
    };
    std::vector<std::string> expected;
    std::vector<std::string> apiLines;
    for (const std::string& name : pkg.enumeratorOrder()) {
        const bool it = name == "libstorelibit.so";
        // This entry is in the folder but is expected to add no lines at all.
        if (name == "libstorelibir.so.5") {
            continue;
        }
        const std::vector<std::string>& lines = it ? itLines : irLines;
        expected.insert(expected.end(), lines.begin(), lines.end());
        // The CtrlScanAPI.cpp lines are gathered apart because they follow the lines of all
        // libraries, though in the same library order.
        for (const std::string& one : it ? std::vector<std::string>{it0, it3} : std::vector<std::string>{ir0, none}) {
            apiLines.insert(apiLines.end(), {A + "Adapter Inventory : Success", A + api + one, ""});
        }
    }
    expected.insert(expected.end(), apiLines.begin(), apiLines.end());

    const std::vector<std::string> log = logLines(pkg.file("debug_inv.log"));
    std::vector<std::string> plugin;
    size_t first = log.size();
    size_t last = 0;
    for (size_t i = 0; i < log.size(); ++i) {
        const std::string& line = log[i];
        bool own = line.compare(0, E.size(), E) == 0 || line.compare(0, Z.size(), Z) == 0 ||
                   line.compare(0, A.size(), A) == 0;
        // An empty line names no source file, so it counts as the plug-in's only when the line
        // before it equals the last one collected. Empty lines after engine output stay out.
        if (own || (line.empty() && !plugin.empty() && i > 0 && log[i - 1] == plugin.back())) {
            plugin.push_back(line);
            first = std::min(first, i);
            last = i;
        }
    }
    EXPECT_EQ(plugin, expected);

    // Between the engine's load of the plug-in and its document.
    auto at = [&](const std::string& text) {
        return static_cast<size_t>(std::find(log.begin(), log.end(), text) - log.begin());
    };
    // A missing load line gives log.size(), which cannot be less than first, so it fails rather
    // than passing unnoticed.
    EXPECT_LT(at("LinuxImpl.cpp: CLinuxImpl::LoadLibrary - Leaving"), first);
    EXPECT_GT(at("DeviceInventoryExecutor.cpp: Creating XML file for inventory information"), last);
}

}  // namespace
