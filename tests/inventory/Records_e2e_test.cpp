// The records that libCtrlScan.so returns to the engine: every field it sets,
// its fallbacks for a controller that storelib cannot read, and the texts it
// takes from the answers, seen in the document and by an update-stage probe.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CtrlScanAPI.h"
#include "DeviceInventoryExecutor.h"
#include "InventoryPackage.h"

namespace {

// A function found by name at run time gets no check of its parameters, so a mismatch has to be
// caught while compiling. The operand of decltype is not evaluated, so this needs the declaration
// only.
static_assert(std::is_same<decltype(&GetSelectiveInventory), InventoryEntryPoint>::value,
              "the inventory entry has the engine's form");


// In contexts() the first module of a pair supplies the inventory entry and the second the update
// entry. Pairing the scan plug-in with the probe lets the probe write down the records that the
// scan returned.
const char kProbeModule[] = "./libRecordProbe.so";
const char kScanModule[] = "./libCtrlScan.so";

// Covers one controller that answers fully, one without a PCI location and one without
// information, to show that each failure clears its own fields and no others.
TEST(InventoryRecords, EveryFieldOfTheRecordsInListOrder)
{
    InventoryPackage pkg;
    pkg.enumerate("libstorelibit.so");
    pkg.contexts({{kScanModule, kProbeModule}});
    // The status keys below name the library, cmdType, cmd and controller id: 1.0 is the
    // information command and 1.11 the PCI location.
    pkg.scenario("storelibit.controllers", "0,3,9");
    // The last three values are bus, device and function in hex, which the probe prints in
    // decimal: 0x82 as 130, 0x1f as 31 and 0x07 as 7.
    pkg.controller({0x05000000, "0x1F3A", "0x00E2", "0x1F3A", "0x0C01", "SAS HBA 8-port", "07.00.00.00",
                    "0x82", "0x1f", "0x07"});
    pkg.controller({0x05000003, "0x1000", "0x0097", "0x1028", "0x1F45", "B", "1.0", "3", "0", "0"});
    pkg.controller({0x05000009, "0x1000", "0x0097", "0x1028", "0x1F45", "C", "2.0", "4", "1", "2"});
    // The third controller's information command fails, its PCI location not.
    pkg.scenario("status.storelibit.1.0.0x05000009", "0x8000");
    // The second one's PCI location fails.
    pkg.scenario("status.storelibit.1.11.0x05000003", "0x8002");

    RunResult result = pkg.run({"-u", "-o", "update.xml"});
    EXPECT_EQ(result.nExitStatus, 0);
    // The second record has bus 0 although its controller is given 3, because the location failed.
    // The third keeps its location 4, 1, 2 but loses IDs, version and the whole name, with no
    // "Controller 2" left. All three still report status 0 and the success message.
    const std::vector<std::string> expected = {
        "type=1 status=0 upd=0x05000000 spec=0xfffe bus=130 dev=31 fn=7 pci=1f3a,e2,1f3a,c01 "
        "ver=07.00.00.00 cur=07.00.00.00 msgid=0 msg=Adapter Inventory : Success name=SAS HBA 8-port Controller 0",
        "type=1 status=0 upd=0x05000003 spec=0xfffe bus=0 dev=0 fn=0 pci=1000,97,1028,1f45 "
        "ver=1.0 cur=1.0 msgid=0 msg=Adapter Inventory : Success name=B Controller 1",
        "type=1 status=0 upd=0x05000009 spec=0xfffe bus=4 dev=1 fn=2 pci=0,0,0,0 "
        "ver=Not Defined cur=Not Defined msgid=0 msg=Adapter Inventory : Success name=",
    };
    EXPECT_EQ(pkg.probed(), expected);
}

TEST(InventoryRecords, ControllersOfLibstorelibCarryTheStorelibirSelector)
{
    InventoryPackage pkg;
    pkg.enumerate("libstorelib.so.4");
    pkg.contexts({{kScanModule, kProbeModule}});
    // The low 24 bits of the id come from this list and the top byte from the selector, so 0x20
    // gives 0x01000020 and 0x00FFFFFF gives 0x01ffffff.
    pkg.scenario("storelib.controllers", "0x20,0x00FFFFFF");
    RunResult result = pkg.run({"-u"});
    EXPECT_EQ(result.nExitStatus, 0);
    // No controller is described, yet the information command succeeds, so the name is an empty
    // product text plus " Controller 0". A failed command would leave the name empty.
    const std::vector<std::string> expected = {
        "type=1 status=0 upd=0x01000020 spec=0xfffe bus=0 dev=0 fn=0 pci=0,0,0,0 "
        "ver=Not Defined cur=Not Defined msgid=0 msg=Adapter Inventory : Success name= Controller 0",
        "type=1 status=0 upd=0x01ffffff spec=0xfffe bus=0 dev=0 fn=0 pci=0,0,0,0 "
        "ver=Not Defined cur=Not Defined msgid=0 msg=Adapter Inventory : Success name= Controller 1",
    };
    EXPECT_EQ(pkg.probed(), expected);
}

TEST(InventoryRecords, RecordsAlreadyInTheListStayInFront)
{
    InventoryPackage pkg;
    pkg.enumerate("libstorelibit.so");
    // The first context's inventory entry is the probe's, which appends a record with status 1.
    // The engine then goes on to the scan plug-in with that record already in the list.
    pkg.contexts({{kProbeModule, kProbeModule}, {kScanModule, kProbeModule}});
    pkg.scenario("storelibit.controllers", "1");
    pkg.controller({0x05000001, "0x1F3A", "0x00E2", "0x1F3A", "0x0C01", "HBA", "7.0", "", "", ""});
    RunResult result = pkg.run({"-i", "-o", "inventory.xml"});
    EXPECT_EQ(result.nExitStatus, 0);
    const std::string doc = pkg.read("inventory.xml");
    // The number in "HBA Controller 0" counts the plug-in's own controllers from 0. It is neither
    // the id, which is 1 here, nor the place in the list, where the probe's record stands first.
    EXPECT_EQ(doc, inventoryDocument({"<SPStatus result = \"false\" ><Message id=\"7\" >probe record</Message></SPStatus>",
                                      pciRecord("1f3a", "e2", "1f3a", "c01", "7.0", "HBA Controller 0")}));
    EXPECT_TRUE(parsedInventory(doc));
}

TEST(InventoryRecords, ASecondCallInTheRunReadsTheControllersAgain)
{
    InventoryPackage pkg;
    pkg.enumerate("libstorelibit.so");
    // The probe's failed record keeps the engine going to the next context.
    pkg.contexts({{kProbeModule, kProbeModule}, {kScanModule, kProbeModule}, {kScanModule, kProbeModule}});
    pkg.scenario("storelibit.controllers", "1");
    pkg.controller({0x05000001, "0x1F3A", "0x00E2", "0x1F3A", "0x0C01", "HBA", "7.0", "", "", ""});
    RunResult result = pkg.run({"-i", "-o", "inventory.xml"});
    EXPECT_EQ(result.nExitStatus, 0);
    // Both calls must give the same text: the controller number starts at 0 again in the second
    // call, although the list already holds two records.
    const std::string record = pciRecord("1f3a", "e2", "1f3a", "c01", "7.0", "HBA Controller 0");
    const std::string doc = pkg.read("inventory.xml");
    EXPECT_EQ(doc, inventoryDocument({"<SPStatus result = \"false\" ><Message id=\"7\" >probe record</Message></SPStatus>",
                                      record, record}));
    EXPECT_TRUE(parsedInventory(doc));
    // One call sends the init, the information command and the PCI location. Six commands in the
    // run show that the second call reuses no answer from the first, and the two pauses below show
    // that the module load is repeated too.
    const std::vector<std::string> once = {
        "lib=storelibit cmdType=0 cmd=0 ctrlId=0x05000000",
        "lib=storelibit cmdType=1 cmd=0 ctrlId=0x05000001",
        "lib=storelibit cmdType=1 cmd=11 ctrlId=0x05000001",
    };
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(pkg.commands({"lib", "cmdType", "cmd", "ctrlId"}), twice);
    EXPECT_EQ(pkg.host().journal("sleep: "), (std::vector<std::string>{"1", "1"}));
}

TEST(InventoryRecords, FirmwareAndNameTextsFromTheAnswers)
{
    struct Case {
        const char* title;
        std::vector<std::pair<std::string, std::string>> keys;
        std::string product;
        std::string version;
        bool infoFails = false;
    };
    const std::string full96(96, '7');
    const std::string full256(256, 'N');
    const std::vector<Case> cases = {
        {"field between blanks", {{"firmware", "   16.00.01.00  "}}, "A", "16.00.01.00"},
        {"field filling its 96 bytes", {{"firmware", full96}}, "A", full96},
        {"APP component after BIOS",
         {{"component.0.name", "BIOS"}, {"component.0.version", "8.1"}, {"component.1.name", "APP"},
          {"component.1.version", "  2.5.0 "}},
         "A", "2.5.0"},
        {"field kept over APP", {{"firmware", "1.1"}, {"component.0.name", "APP"}, {"component.0.version", "9.9"}},
         "A", "1.1"},
        {"count 0", {{"components", "0"}, {"component.0.name", "APP"}, {"component.0.version", "5.0"}}, "A",
         "Not Defined"},
        {"count 70", {{"components", "70"}, {"component.29.name", "FWAPP"}, {"component.29.version", "6.0"}},
         "A", "6.0"},
        {"blacklist name", {{"firmware", "1.0"}}, "HBA7207-8e", "1.0"},
        {"blacklist name with a blank", {{"firmware", "1.0"}}, "HBA7207-8e ", "1.0"},
        {"blacklist name in upper case", {{"firmware", "1.0"}}, "HBA7207-8E", "1.0"},
        {"product name filling its 256 bytes", {{"firmware", "1.0"}}, full256, "1.0"},
        {"product name to escape", {{"firmware", "1.0"}}, "R&D \"8<e>\"", "1.0"},
        {"firmware field with a carriage return", {{"firmware", "2.0\r1"}}, "A", "2.0\r1"},
        {"product name with carriage returns", {{"firmware", "1.0"}}, "\rSAS\rHBA", "1.0"},
        {"information command fails", {{"firmware", "1.0"}, {"vendor", "0x1000"}}, "X", "Not Defined", true},
    };
    InventoryPackage pkg;
    pkg.enumerate("libstorelibit.so");
    pkg.scenario("storelibit.controllers", "0.." + std::to_string(cases.size() - 1));
    std::vector<std::string> records;
    std::vector<std::string> names;
    for (size_t i = 0; i < cases.size(); ++i) {
        char id[32];
        std::snprintf(id, sizeof(id), "0x%08x", 0x05000000u + static_cast<unsigned int>(i));
        const std::string prefix = std::string("ctrl.") + id + ".";
        pkg.scenario(prefix + "product", cases[i].product);
        for (const auto& k : cases[i].keys) {
            pkg.scenario(prefix + k.first, k.second);
        }
        if (cases[i].infoFails) {
            pkg.scenario(std::string("status.storelibit.1.0.") + id, "0x8002");
        }
        const std::string name = cases[i].infoFails ? "" : cases[i].product + " Controller " + std::to_string(i);
        records.push_back(pciRecord("0", "0", "0", "0", escapedAttribute(cases[i].version), escapedAttribute(name)));
        names.push_back(name);
    }
    RunResult result = pkg.run({"-i", "-o", "inventory.xml"});
    EXPECT_EQ(result.nExitStatus, 0);
    const std::string doc = pkg.read("inventory.xml");
    EXPECT_EQ(doc, inventoryDocument(records));
    EXPECT_EQ(doc.find_first_of("\r\n"), std::string::npos);
    std::vector<std::string> displays;
    EXPECT_TRUE(parsedInventory(doc, &displays));
    EXPECT_EQ(displays, names);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].title);
        EXPECT_NE(doc.find(records[i]), std::string::npos);
    }
}

}  // namespace
