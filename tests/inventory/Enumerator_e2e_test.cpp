// ctrlpkg -i with libCtrlScan.so: which names of the enumerator folder make
// which library list its controllers, the document and what storelib got.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "InventoryPackage.h"

namespace {

const SimController kIR0{0x01000000, "0x1000", "0x0097", "0x1028", "0x1F45", "HBA IR 8-port", "16.00.01.00", "2", "0", "0"};
const SimController kIR1{0x01000001, "0x1000", "0x00AF", "0x1000", "0x3090", "HBA IR 8-port", "16.00.02.00", "3", "0", "1"};
const SimController kIT0{0x05000000, "0x1F3A", "0x00E2", "0x1F3A", "0x0C01", "SAS HBA 8-port", "07.00.00.00", "130", "31", "7"};
const SimController kIT3{0x05000003, "0x1F3A", "0x00E3", "0x1F3A", "0x0C02", "SAS HBA 16-port", "07.01.00.00", "65", "0", "0"};

// What one name of each library adds to the document, in the library's order.
const std::vector<std::string> kIRRecords = {
    pciRecord("1000", "97", "1028", "1f45", "16.00.01.00", "HBA IR 8-port Controller 0"),
    pciRecord("1000", "af", "1000", "3090", "16.00.02.00", "HBA IR 8-port Controller 1"),
};
const std::vector<std::string> kITRecords = {
    pciRecord("1f3a", "e2", "1f3a", "c01", "07.00.00.00", "SAS HBA 8-port Controller 0"),
    pciRecord("1f3a", "e3", "1f3a", "c02", "07.01.00.00", "SAS HBA 16-port Controller 1"),
};
// And to the storelib journal: the library-init command, then both commands
// of each controller through the library that its selector names.
const std::vector<std::string> kIRCommands = {
    "lib=storelib cmdType=0 cmd=0 initOption=1 ctrlId=0x00000000 dataSize=260",
    "lib=storelibir cmdType=1 cmd=0 initOption=0 ctrlId=0x01000000 dataSize=2384",
    "lib=storelibir cmdType=1 cmd=11 initOption=0 ctrlId=0x01000000 dataSize=112",
    "lib=storelibir cmdType=1 cmd=0 initOption=0 ctrlId=0x01000001 dataSize=2384",
    "lib=storelibir cmdType=1 cmd=11 initOption=0 ctrlId=0x01000001 dataSize=112",
};
const std::vector<std::string> kITCommands = {
    "lib=storelibit cmdType=0 cmd=0 initOption=1 ctrlId=0x05000000 dataSize=260",
    "lib=storelibit cmdType=1 cmd=0 initOption=0 ctrlId=0x05000000 dataSize=2384",
    "lib=storelibit cmdType=1 cmd=11 initOption=0 ctrlId=0x05000000 dataSize=112",
    "lib=storelibit cmdType=1 cmd=0 initOption=0 ctrlId=0x05000003 dataSize=2384",
    "lib=storelibit cmdType=1 cmd=11 initOption=0 ctrlId=0x05000003 dataSize=112",
};

void describeBoth(const InventoryPackage& pkg)
{
    pkg.scenario("storelib.controllers", "0,1");
    pkg.scenario("storelibit.controllers", "0,3");
    for (const SimController& c : {kIR0, kIR1, kIT0, kIT3}) {
        pkg.controller(c);
    }
}

TEST(InventoryEnumerator, NamesOfTheFolderSelectTheLibrariesInFolderOrder)
{
    enum Lib { IR, IT, Skip };
    // Every name the cases use, and what it stands for.
    const std::map<std::string, Lib> meaning = {
        {"libstorelibit.so", IT},   {"libstorelibit.so.07", IT}, {"storelibit.dll", IT},
        {"libstorelib.so.4", IR},   {".\\storelib.dll", IR},     {"libstorelibir.so.5", Skip},
        {"libstorelib.so", Skip},   {"ESX/", Skip},              {"LIBSTORELIB.SO.4", Skip},
        {"readme.txt", Skip},       {"libstorelibir-2.so.15", Skip},
    };
    const std::vector<std::vector<std::string>> cases = {
        {"libstorelibit.so"},
        {"libstorelib.so.4"},
        {"libstorelibit.so", "libstorelib.so.4"},
        {"libstorelibit.so", "libstorelibit.so.07"},
        {"libstorelibit.so", ".\\storelib.dll", "storelibit.dll"},
        {"libstorelibit.so", "libstorelibir.so.5", "libstorelib.so", "ESX/", "LIBSTORELIB.SO.4",
         "readme.txt", "libstorelibir-2.so.15"},
        {"libstorelibir.so.5", "readme.txt"},
        {},
    };
    for (const std::vector<std::string>& names : cases) {
        std::string title;
        for (const std::string& n : names) {
            title += n + " ";
        }
        SCOPED_TRACE(title);
        InventoryPackage pkg;
        describeBoth(pkg);
        for (const std::string& n : names) {
            pkg.enumerate(n);
        }

        std::vector<std::string> records;
        std::vector<std::string> commands;
        for (std::string n : pkg.enumeratorOrder()) {
            Lib lib = meaning.count(n) != 0 ? meaning.at(n) : meaning.at(n + "/");
            const std::vector<std::string>& r = lib == IR ? kIRRecords : kITRecords;
            const std::vector<std::string>& c = lib == IR ? kIRCommands : kITCommands;
            if (lib != Skip) {
                records.insert(records.end(), r.begin(), r.end());
                commands.insert(commands.end(), c.begin(), c.end());
            }
        }

        RunResult result = pkg.run({"-i", "-o", "inventory.xml"});
        EXPECT_EQ(result.nExitStatus, 0);
        std::string doc = pkg.read("inventory.xml");
        EXPECT_EQ(doc, inventoryDocument(records));
        EXPECT_TRUE(parsedInventory(doc));
        EXPECT_EQ(pkg.commands({"lib", "cmdType", "cmd", "initOption", "ctrlId", "dataSize"}), commands);
    }
}

TEST(InventoryEnumerator, MissingFolderGivesAnEmptyDocumentOnStandardOutput)
{
    InventoryPackage pkg;
    describeBoth(pkg);
    std::filesystem::remove_all(pkg.file("enumerator"));
    RunResult result = pkg.run({"-i"});
    EXPECT_EQ(result.nExitStatus, 0);
    EXPECT_EQ(result.strStdout, inventoryDocument({}));
    EXPECT_TRUE(parsedInventory(result.strStdout));
    EXPECT_TRUE(pkg.commands({"lib"}).empty());
}

TEST(InventoryEnumerator, ListCountsDecideHowManyControllersAreRead)
{
    struct Case {
        const char* title;
        std::string ids;
        std::string count;
        size_t records;
    };
    const Case cases[] = {
        {"count 0 lists nothing", "0,1", "0", 0},
        {"count above the ids written reads zero ids", "0", "3", 3},
        {"count 70 reads the first 64", "0..69", "", 64},
        {"count 64", "0..63", "", 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        InventoryPackage pkg;
        pkg.enumerate("libstorelibit.so");
        pkg.scenario("storelibit.controllers", c.ids);
        if (!c.count.empty()) {
            pkg.scenario("storelibit.controllers.count", c.count);
        }
        pkg.scenario("ctrl.*.product", "P");
        pkg.scenario("ctrl.*.firmware", "1.0");
        RunResult result = pkg.run({"-i", "-o", "inventory.xml"});
        EXPECT_EQ(result.nExitStatus, 0);

        std::vector<std::string> records;
        std::vector<std::string> commands = {"lib=storelibit cmdType=0 cmd=0 ctrlId=0x05000000"};
        for (size_t i = 0; i < c.records; ++i) {
            records.push_back(pciRecord("0", "0", "0", "0", "1.0", "P Controller " + std::to_string(i)));
            char id[16];
            // Ids past those written read as 0 from the zeroed list.
            std::snprintf(id, sizeof(id), "0x%08x", 0x05000000u | (c.ids == "0" ? 0u : static_cast<unsigned int>(i)));
            commands.push_back(std::string("lib=storelibit cmdType=1 cmd=0 ctrlId=") + id);
            commands.push_back(std::string("lib=storelibit cmdType=1 cmd=11 ctrlId=") + id);
        }
        const std::string doc = pkg.read("inventory.xml");
        EXPECT_EQ(doc, inventoryDocument(records));
        EXPECT_TRUE(parsedInventory(doc));
        EXPECT_EQ(pkg.commands({"lib", "cmdType", "cmd", "ctrlId"}), commands);
    }
}

}  // namespace
