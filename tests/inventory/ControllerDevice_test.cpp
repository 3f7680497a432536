// The controller object read through the gateway from the storelib double:
// what it takes from each answer, its fallbacks, and what it sent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FreshProcess.h"
#include "GatewayPackage.h"
#include "ZEBControllerDevice.h"
#include "ZEBStoreLibTalker.h"

namespace {

// Scenario lines of one controller; the key prefix "ctrl.0x05000002." is added.
struct Line {
    const char* key;
    std::string value;
};

// The top byte 0x05 is the selector of libstorelibit, so the commands below appear in the journal
// under lib=storelibit. The same id is spelled out as text in describe() and in the expected
// command lines, so they have to change together.
const unsigned int kId = 0x05000002;

void describe(const GatewayPackage& pkg, const std::vector<Line>& lines)
{
    for (const Line& line : lines) {
        pkg.scenario(std::string("ctrl.0x05000002.") + line.key, line.value);
    }
}

TEST(ControllerDevice, ReadsIdsNameLocationAndSendsBothCommandsWithItsId)
{
    inFreshProcess([] {
        GatewayPackage pkg;
        pkg.placeAll();
        // Hexadecimal and decimal texts are both accepted: bus 0x1A2 comes back as 1*256 + 10*16 +
        // 2 = 418, and function 7 as 7.
        describe(pkg, {{"vendor", "0x1000"}, {"device", "0x00af"}, {"subvendor", "0x1028"},
                       {"subdevice", "0x1f45"}, {"product", "HBA16E-4x4"},
                       {"firmware", "  16.00.01.00  "}, {"bus", "0x1A2"}, {"pcidevice", "0x1f"},
                       {"function", "7"}});
        ZEBStoreLibTalker talker;
        // The 3 returns as the number at the end of the device name, and the final true is what
        // getHBAState() reports.
        ZEBControllerDevice device(static_cast<int>(kId), 3, &talker, true);

        EXPECT_EQ(device.getVendorPciId(), 0x1000u);
        EXPECT_EQ(device.getDevicePciId(), 0x00afu);
        EXPECT_EQ(device.getSubVendorPciId(), 0x1028u);
        EXPECT_EQ(device.getSubDevicePciId(), 0x1f45u);
        EXPECT_EQ(device.getDeviceName(), "HBA16E-4x4 Controller 3");
        EXPECT_EQ(device.getFirmwareLevel(), "16.00.01.00");
        EXPECT_EQ(device.getSCSIBus(), 418u);
        EXPECT_EQ(device.getSCSIDevice(), 0x1fu);
        EXPECT_EQ(device.getSCSIFunction(), 7u);
        EXPECT_EQ(device.getCtrlId(), kId);
        EXPECT_EQ(device.getDeviceId(), 0xFFFE);
        EXPECT_EQ(device.getUpdateStatus(), 0u);
        EXPECT_EQ(device.GetInventoryStatus(), 0u);
        EXPECT_TRUE(device.getHBAState());
        EXPECT_FALSE(device.getBlacklistState());

        // The whole list is compared, so an extra command, a missing one or a changed order fails
        // the test.
        const std::vector<std::string> expected = {
            "lib=storelibit cmdType=1 cmd=0 initOption=0 ctrlId=0x05000002 dataSize=2384 data=set",
            "lib=storelibit cmdType=1 cmd=11 initOption=0 ctrlId=0x05000002 dataSize=112 data=set",
        };
        EXPECT_EQ(pkg.commands({"lib", "cmdType", "cmd", "initOption", "ctrlId", "dataSize", "data"}),
                  expected);
        std::vector<std::string> log = pkg.log();
        // The ids are logged in decimal, with no blank between a number and the next label: 0x00af
        // is 175, 0x1f45 is 8005, 0x1000 is 4096 and 0x1028 is 4136.
        const std::string line =
            "ZEBControllerDevice.cpp: EnumStoreLibDevices::PopulateCtrlDevices() "
            "CtrlDev->getDevicePciId() : 175subDevID : 8005venID : 4096subVenID4136";
        bool found = false;
        // Stopping one entry early keeps log[i + 1] in range, and the form i + 1 avoids the wrap
        // of size() - 1 on an empty log. A match in the very last entry goes unseen, so the test
        // fails then.
        for (size_t i = 0; i + 1 < log.size(); ++i) {
            if (log[i] == line) {
                found = true;
                EXPECT_EQ(log[i + 1], "BAD ") << "the text ends in a line end of its own";
            }
        }
        EXPECT_TRUE(found);
    });
}

TEST(ControllerDevice, FirmwareTextFromTheFieldOrFromAnAppComponent)
{
    struct Case {
        const char* name;
        std::vector<Line> lines;
        const char* firmware;
    };
    // With 96 characters the text leaves no room for a terminator, so the reader has to stop at
    // the field's size. The case table keeps a pointer into this string, which must therefore
    // outlive it.
    const std::string full96(96, '9');
    // The field wins whenever it holds text; else the components are searched in order for a name
    // containing APP, in capitals, whose version is not blank. So XAPPX matches and app does not.
    // The name ABCDEFGH fills its field, and a search that ran on into the version APP1.0 would
    // wrongly match. At most 30 components are read, so entry 29 is the last in reach even when
    // the count says 70.
    const Case cases[] = {
        {"field between blanks", {{"firmware", "  07.00.00.00 "}}, "07.00.00.00"},
        {"field filling all 96 bytes", {{"firmware", full96}}, full96.c_str()},
        {"empty field, BIOS then APP",
         {{"component.0.name", "BIOS"}, {"component.0.version", "8.1"},
          {"component.1.name", "APP"}, {"component.1.version", "  2.5.0  "}},
         "2.5.0"},
        {"field kept over APP",
         {{"firmware", "1.1"}, {"component.0.name", "APP"}, {"component.0.version", "9.9"}},
         "1.1"},
        {"first APP version all blanks",
         {{"component.0.name", "APP"}, {"component.0.version", "    "},
          {"component.1.name", "XAPPX"}, {"component.1.version", "3.0"}},
         "3.0"},
        {"name without APP", {{"component.0.name", "app"}, {"component.0.version", "4.0"}},
         "Not Defined"},
        {"name filling its field ends there",
         {{"component.0.name", "ABCDEFGH"}, {"component.0.version", "APP1.0"}}, "Not Defined"},
        {"count 0 hides the components",
         {{"components", "0"}, {"component.0.name", "APP"}, {"component.0.version", "5.0"}},
         "Not Defined"},
        {"count 70 reads 30 entries",
         {{"components", "70"}, {"component.29.name", "APP"}, {"component.29.version", "6.0"}},
         "6.0"},
        {"nothing at all", {}, "Not Defined"},
        {"tabs are not blanks", {{"firmware", "\t1.0\t"}}, "\t1.0\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inFreshProcess([&] {
            GatewayPackage pkg;
            pkg.placeAll();
            describe(pkg, c.lines);
            ZEBStoreLibTalker talker;
            ZEBControllerDevice device(static_cast<int>(kId), 0, &talker, true);
            EXPECT_EQ(device.getFirmwareLevel(), c.firmware);
        });
    }
}

TEST(ControllerDevice, ProductNameEndsAtItsFieldAndOnlyTheExactNameIsBlacklisted)
{
    struct Case {
        std::string product;
        std::string name;
        bool blacklisted;
    };
    const std::string full256(256, 'P');
    // The product text is taken as it stands, unlike the firmware text: a trailing blank stays and
    // gives two blanks before Controller, and an empty product leaves a name that begins with a
    // blank. A trailing blank, another letter case or one more character is enough to miss the
    // blacklist.
    const Case cases[] = {
        {"HBA7207-8e", "HBA7207-8e Controller 0", true},
        {"HBA7207-8e ", "HBA7207-8e  Controller 0", false},
        {"HBA7207-8E", "HBA7207-8E Controller 0", false},
        {"hba7207-8e", "hba7207-8e Controller 0", false},
        {"HBA7207-8e2", "HBA7207-8e2 Controller 0", false},
        {"", " Controller 0", false},
        {full256, full256 + " Controller 0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        inFreshProcess([&] {
            GatewayPackage pkg;
            pkg.placeAll();
            describe(pkg, {{"product", c.product}, {"firmware", "1.0"}});
            ZEBStoreLibTalker talker;
            ZEBControllerDevice device(static_cast<int>(kId), 0, &talker, true);
            EXPECT_EQ(device.getDeviceName(), c.name);
            EXPECT_EQ(device.getBlacklistState(), c.blacklisted);
        });
    }
}

TEST(ControllerDevice, FailedCommandsLeaveTheFallbacks)
{
    inFreshProcess([] {
        GatewayPackage pkg;
        pkg.placeAll();
        // Ids, name, firmware and location have real values here, so the zeros and fallback texts
        // expected below come from the failed commands and not from a controller without data.
        describe(pkg, {{"vendor", "0x1000"}, {"device", "0x97"}, {"product", "X"},
                       {"firmware", "1.0"}, {"bus", "5"}, {"pcidevice", "6"}, {"function", "1"}});
        // The last two numbers of the key are the command type and the command, so these two lines
        // fail both commands that the constructor sends.
        pkg.scenario("status.storelibit.1.0", "0x8000");
        pkg.scenario("status.storelibit.1.11", "4");
        ZEBStoreLibTalker talker;
        ZEBControllerDevice device(static_cast<int>(kId), 1, &talker, true);
        EXPECT_EQ(device.getFirmwareLevel(), "Not Defined");
        EXPECT_EQ(device.getDeviceName(), "");
        EXPECT_EQ(device.getVendorPciId(), 0u);
        EXPECT_EQ(device.getDevicePciId(), 0u);
        EXPECT_EQ(device.getSCSIBus(), 0u);
        EXPECT_EQ(device.getSCSIDevice(), 0u);
        EXPECT_EQ(device.getSCSIFunction(), 0u);
        EXPECT_EQ(device.getUpdateStatus(), 1u);
        EXPECT_EQ(device.getDeviceId(), 0xFFFE);
        for (const std::string& line : pkg.log()) {
            EXPECT_EQ(line.find("ZEBControllerDevice.cpp"), std::string::npos) << line;
        }
    });
}

TEST(ControllerDevice, ListedByLibstorelibItIsReadThroughStorelibir)
{
    inFreshProcess([] {
        GatewayPackage pkg;
        pkg.placeAll();
        pkg.scenario("ctrl.0x01000000.product", "IR");
        ZEBStoreLibTalker talker;
        // Selector byte 0x01 with false as the last argument: both commands go to storelibir, and
        // getHBAState() reports the false.
        ZEBControllerDevice device(0x01000000, 0, &talker, false);
        EXPECT_EQ(device.getDeviceName(), "IR Controller 0");
        EXPECT_FALSE(device.getHBAState());
        const std::vector<std::string> expected = {
            "lib=storelibir cmdType=1 cmd=0 ctrlId=0x01000000",
            "lib=storelibir cmdType=1 cmd=11 ctrlId=0x01000000",
        };
        EXPECT_EQ(pkg.commands({"lib", "cmdType", "cmd", "ctrlId"}), expected);
    });
}

TEST(ControllerDevice, ComparesAnotherControllersIdsWithThePackage)
{
    inFreshProcess([] {
        GatewayPackage pkg;
        pkg.placeAll();
        pkg.write("package.xml",
                  "<?xml version=\"1.0\"?><SoftwareComponent><SupportedDevices>"
                  "<Device componentID=\"1\"><PCIInfo deviceID=\"97\" subDeviceID=\"1f45\" "
                  "vendorID=\"1000\" subVendorID=\"1028\"/></Device></SupportedDevices>"
                  "</SoftwareComponent>");
        describe(pkg, {{"vendor", "0x1000"}, {"device", "0x97"}, {"subvendor", "0x1028"},
                       {"subdevice", "0x1f45"}});
        pkg.scenario("ctrl.0x05000003.vendor", "0x1000");
        pkg.scenario("ctrl.0x05000003.device", "0x97");
        // The two sub-ids change places: all four numbers occur in the package entry, but two
        // under the wrong attribute, so the comparison has to go field by field.
        pkg.scenario("ctrl.0x05000003.subvendor", "0x1f45");
        pkg.scenario("ctrl.0x05000003.subdevice", "0x1028");
        ZEBStoreLibTalker talker;
        ZEBControllerDevice match(static_cast<int>(kId), 0, &talker, true);
        ZEBControllerDevice swapped(0x05000003, 1, &talker, true);
        // A device without ids of its own. It still yields true for match, while match yields
        // false for swapped: the ids compared are those of the argument, not those of the object
        // called.
        ZEBControllerDevice none;
        EXPECT_TRUE(none.compareWithPackagePCIInfo(&match));
        EXPECT_FALSE(match.compareWithPackagePCIInfo(&swapped));
    });
}

}  // namespace
