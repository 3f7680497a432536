// The command records as the library receives them, byte for byte, from the
// two builders.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "FreshProcess.h"
#include "GatewayPackage.h"
#include "ZEBStoreLibTalker.h"

namespace {

// Prefix shared by the expected log lines. builderLog matches whole lines against T + text and
// returns the text without T.
const std::string T = "ZEBStoreLibTalker.cpp: ";
// P ends in a space and two of the texts in builderLog begin with one, so those log lines hold two
// spaces after the colon. The comparison is exact, so neither space can be dropped.
const std::string P = "ZEBStoreLibTalker::ProcessLibCommand: ";
// Twelve zero bytes as hex digits, the full width of cmdParam in the received record.
const std::string kZeroParam(24, '0');

// A gateway whose libstorelib is loaded already, and an empty journal.
void primeStorelib(ZEBStoreLibTalker& talker, const GatewayPackage& pkg)
{
    // The memset leaves cmd at 0, and a first command with cmd 0 loads the library without an init
    // command ahead of it. Tests that prime first therefore see one journal line per command, and
    // the router's init text stays out of their log. A failed ASSERT_EQ leaves only this helper,
    // so the calling test goes on.
    unsigned char answer[2384] = {0};
    _SL_LIB_CMD_PARAM_T record;
    std::memset(&record, 0, sizeof(record));
    record.cmdType = 1;
    record.dataSize = sizeof(answer);
    record.pData = answer;
    ASSERT_EQ(talker.ProcessLibCommand(&record), 0u);
    pkg.clearJournal();
}

// The builders' own lines of the debug log (the router's init command logs
// the init text too, but no test here loads a library for a non-zero cmd).
std::vector<std::string> builderLog(const GatewayPackage& pkg)
{
    const std::string texts[] = {P + " ST_FLASH_CTRL_FIRMWARE command", P + " HBA Downgrade bit is set",
                                 P + "SL_INIT_LIB Enabling AppsSupportEXTConfig"};
    std::vector<std::string> out;
    // With the log in the outer loop the result keeps the log's own order and its repeats, so
    // callers can check sequence as well as presence.
    for (const std::string& line : pkg.log()) {
        for (const std::string& text : texts) {
            if (line == T + text) {
                out.push_back(text);
            }
        }
    }
    return out;
}

// The 32 received bytes are type, code, init option and a zero byte, then the controller id (4
// bytes), device reference (8), cmdParam (12) and data size (4). Numbers are little-endian:
// 0x01000002 arrives as 02000001, and device id 0xFFFE as feff with six zero bytes after it. The
// data pointer is not among these bytes; data=set and the digest cover it.
TEST(GatewayRecords, FlashRecordByteForByte)
{
    inFreshProcess([] {
        GatewayPackage pkg;
        pkg.placeAll();
        ZEBStoreLibTalker talker;
        unsigned char image[5] = {0x10, 0x20, 0x30, 0x40, 0x50};
        EXPECT_EQ(talker.doProcessLibCommand(1, 3, 0x01000002, 0xFFFE, image, sizeof(image), 7), 0u);
        std::vector<std::string> lines = pkg.commands({"lib", "cmdType", "cmd", "bytes", "data", "digest"});
        // This gateway is not primed, so cmd 3 as the first command for storelibir brings an init
        // command with it. The flash record is therefore the second line.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1], "lib=storelibir cmdType=1 cmd=3 "
                            "bytes=01030000" "02000001" "feff000000000000" "070000000000000000000000" "05000000 "
                            "data=set digest=" + storelibsim::digest(image, sizeof(image)));
    });
}

// The option travels as the first byte of cmdParam, and only with cmdType 1 and cmd 3. 255 is sent
// as 0, so the library cannot tell it from option 0, while 254 passes through as fe.
TEST(GatewayRecords, OptionGoesOnlyIntoTheFlashAnd255BecomesZero)
{
    struct Case {
        unsigned int cmdType;
        unsigned int cmd;
        unsigned char option;
        const char* sent;  // cmdType and cmd as received
        std::string cmdParam;
    };
    // Type and code are cut to one byte: 0x101 arrives as 1 and 0x103 as 3. The flash check agrees
    // with the cut value, since 0x103 still takes option 7. Code 0x16 carries 14 hex in that byte
    // although the option passed is 7.
    const Case cases[] = {
        {1, 3, 255, "cmdType=1 cmd=3", kZeroParam},
        {1, 3, 0, "cmdType=1 cmd=3", kZeroParam},
        {1, 3, 7, "cmdType=1 cmd=3", "07" + std::string(22, '0')},
        {1, 3, 254, "cmdType=1 cmd=3", "fe" + std::string(22, '0')},
        {1, 0x13, 7, "cmdType=1 cmd=19", kZeroParam},
        {1, 0x0B, 255, "cmdType=1 cmd=11", kZeroParam},
        {0x101, 0x13, 7, "cmdType=1 cmd=19", kZeroParam},
        {0x101, 0x103, 7, "cmdType=1 cmd=3", "07" + std::string(22, '0')},
        {1, 0x16, 7, "cmdType=1 cmd=22", "14" + std::string(22, '0')},
    };
    inFreshProcess([&] {
        GatewayPackage pkg;
        pkg.placeAll();
        ZEBStoreLibTalker talker;
        // Controller id 0 goes to storelib, so that is the library to load beforehand. Otherwise
        // the first case, a cmd 3, would journal an init line too and fail the check for a single
        // line.
        primeStorelib(talker, pkg);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.sent) + " option " + std::to_string(c.option));
            unsigned char data[112] = {0};
            EXPECT_EQ(talker.doProcessLibCommand(c.cmdType, c.cmd, 0, 0, data, sizeof(data), c.option), 0u);
            std::vector<std::string> lines = pkg.commands({"cmdType", "cmd", "initOption", "cmdParam"});
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0], std::string(c.sent) + " initOption=0 cmdParam=" + c.cmdParam);
            pkg.clearJournal();
        }
    });
}

// The switch sets the second byte of cmdParam. cmdParam starts at offset 16 of the record (4 + 4 +
// 8 bytes before it), so this is offset 17, or 0x11. The first byte still belongs to the option,
// here 0.
TEST(GatewayRecords, DowngradeSwitchSetsByte11AndLogsAfterTheFlashLine)
{
    for (bool downgrade : {false, true}) {
        SCOPED_TRACE(downgrade);
        inFreshProcess([&] {
            GatewayPackage pkg;
            pkg.placeAll();
            ZEBStoreLibTalker talker;
            EXPECT_FALSE(talker.getDowngrade());
            talker.setDowngrade(downgrade);
            EXPECT_EQ(talker.getDowngrade(), downgrade);
            primeStorelib(talker, pkg);
            unsigned char image[8] = {0};
            EXPECT_EQ(talker.doProcessLibCommand(1, 3, 0, 0xFFFE, image, sizeof(image), 0), 0u);
            EXPECT_EQ(pkg.commands({"cmdParam"}),
                      (std::vector<std::string>{"cmdParam=00" + std::string(downgrade ? "01" : "00") +
                                                std::string(20, '0')}));
            // The flash line is expected with the switch on or off. Comparing the whole vector
            // checks the order and would also catch a repeated line.
            std::vector<std::string> expected = {P + " ST_FLASH_CTRL_FIRMWARE command"};
            if (downgrade) {
                expected.push_back(P + " HBA Downgrade bit is set");
            }
            EXPECT_EQ(builderLog(pkg), expected);
            // The downgrade switch belongs to the flash alone.
            pkg.clearJournal();
            unsigned char answer[112] = {0};
            // In the second round the switch is still on, so an all-zero cmdParam here shows that
            // the code decides whether it is used.
            EXPECT_EQ(talker.doProcessLibCommand(1, 0x13, 0, 0, answer, sizeof(answer), 0), 0u);
            EXPECT_EQ(pkg.commands({"cmdParam"}), (std::vector<std::string>{"cmdParam=" + kZeroParam}));
        });
    }
}

// Both builders, the one taking a device id and the one taking a reference pointer, set initOption
// to 1 by themselves for type 0 with cmd 0. The last argument, 255 in one call and 0 in the other,
// does not show up in the record.
TEST(GatewayRecords, InitCommandFromEitherBuilderCarriesInitOptionOne)
{
    inFreshProcess([] {
        GatewayPackage pkg;
        pkg.placeAll();
        pkg.scenario("storelib.controllers", "3,7");
        // Both ends of the range count: 0x145 - 0x100 + 1 = 70 controllers, the count expected
        // below.
        pkg.scenario("storelibit.controllers", "0x100..0x145");
        ZEBStoreLibTalker talker;
        _SL_CTRL_LIST_T list;
        // The fill makes sure that the count and ids come from the answer, since an untouched list
        // would not read 2, 3 and 7.
        std::memset(&list, 0xEE, sizeof(list));
        EXPECT_EQ(talker.doProcessLibCommand(0, 0, 0, 0, &list, sizeof(list), 255), 0u);
        EXPECT_EQ(list.count, 2);
        EXPECT_EQ(list.ctrlIds[0], 3u);
        EXPECT_EQ(list.ctrlIds[1], 7u);

        _SL_CTRL_LIST_T itList;
        std::memset(&itList, 0, sizeof(itList));
        EXPECT_EQ(talker.ProcessLibCommand(0, 0, 0x05000000, nullptr, &itList, sizeof(itList), 0), 0u);
        EXPECT_EQ(itList.count, 70);
        EXPECT_EQ(itList.ctrlIds[0], 0x100u);
        // Entry 63 is 0x100 + 63 = 0x13F, the highest index read here, although the count reports
        // the full 70.
        EXPECT_EQ(itList.ctrlIds[63], 0x13Fu);

        // The first command of a library with cmd 0 goes alone: one init per library here.
        EXPECT_EQ(pkg.commands({"lib", "cmdType", "cmd", "initOption", "ctrlId", "deviceRef", "cmdParam", "dataSize"}),
                  (std::vector<std::string>{
                      "lib=storelib cmdType=0 cmd=0 initOption=1 ctrlId=0x00000000 deviceRef=0000000000000000 "
                      "cmdParam=" + kZeroParam + " dataSize=260",
                      "lib=storelibit cmdType=0 cmd=0 initOption=1 ctrlId=0x05000000 deviceRef=0000000000000000 "
                      "cmdParam=" + kZeroParam + " dataSize=260",
                  }));
        EXPECT_EQ(builderLog(pkg), (std::vector<std::string>{P + "SL_INIT_LIB Enabling AppsSupportEXTConfig",
                                                             P + "SL_INIT_LIB Enabling AppsSupportEXTConfig"}));
        pkg.clearJournal();
        unsigned char answer[112] = {0};
        // Type 0 alone is not enough for the init option: with cmd 1 it stays 0.
        EXPECT_EQ(talker.doProcessLibCommand(0, 1, 0, 0, answer, sizeof(answer), 255), 0u);
        EXPECT_EQ(pkg.commands({"cmdType", "cmd", "initOption"}),
                  (std::vector<std::string>{"cmdType=0 cmd=1 initOption=0"}));
        // clearJournal leaves the debug log alone, so the two init texts from above are still in
        // it. A third would mean that cmd 1 was taken for an init.
        EXPECT_EQ(builderLog(pkg).size(), 2u);
    });
}

// Without a device reference, cmd 8 and 9 fill that field from the data: bytes 2 and 3 keep their
// place and the first two are zero, so AA BB CC DD gives 0000ccdd. Cmd 7 leaves the field zero,
// and so does cmd 8 without data. A given reference wins over the data, and so does a device id,
// with 0x1234 arriving as 3412.
TEST(GatewayRecords, TypeTwoCommandsCarryTheDataValueUnlessADeviceReferenceIsGiven)
{
    inFreshProcess([] {
        GatewayPackage pkg;
        pkg.placeAll();
        ZEBStoreLibTalker talker;
        primeStorelib(talker, pkg);
        unsigned char data[4] = {0xAA, 0xBB, 0xCC, 0xDD};
        unsigned char ref[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
        struct Case {
            const char* name;
            // The two builders take different arguments, so each case wraps its own call. Nothing
            // is sent until the loop calls send(), which keeps each record in a journal of its
            // own.
            std::function<unsigned int()> send;
            const char* deviceRef;
        };
        const Case cases[] = {
            {"cmd 8, device id form", [&] { return talker.doProcessLibCommand(2, 8, 0, 0x1234, data, 4, 0); },
             "3412000000000000"},
            {"cmd 8, no reference", [&] { return talker.ProcessLibCommand(2, 8, 0, nullptr, data, 4, 0); },
             "0000ccdd00000000"},
            {"cmd 9, no reference", [&] { return talker.ProcessLibCommand(2, 9, 0, nullptr, data, 4, 0); },
             "0000ccdd00000000"},
            {"cmd 7, no reference", [&] { return talker.ProcessLibCommand(2, 7, 0, nullptr, data, 4, 0); },
             "0000000000000000"},
            {"cmd 8, reference given", [&] { return talker.ProcessLibCommand(2, 8, 0, ref, data, 4, 0); },
             "1122334455667788"},
            {"cmd 8, no data", [&] { return talker.ProcessLibCommand(2, 8, 0, nullptr, nullptr, 0, 0); },
             "0000000000000000"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(c.send(), 0u);
            EXPECT_EQ(pkg.commands({"cmdType", "deviceRef", "cmdParam"}),
                      (std::vector<std::string>{std::string("cmdType=2 deviceRef=") + c.deviceRef +
                                                " cmdParam=" + kZeroParam}));
            pkg.clearJournal();
        }
    });
}

TEST(GatewayRecords, LibraryStatusComesBackUnchanged)
{
    inFreshProcess([] {
        GatewayPackage pkg;
        pkg.placeAll();
        // The key names library, type, code and controller id, so the init command that precedes
        // the first flash does not match it. A failing init would end the call before the flash
        // was sent.
        pkg.scenario("status.storelibir.1.3.0x01000004", "0x810B");
        ZEBStoreLibTalker talker;
        unsigned char image[4] = {0};
        EXPECT_EQ(talker.doProcessLibCommand(1, 3, 0x01000004, 0xFFFE, image, 4, 0), 0x810Bu);
        // Another controller of the same library succeeds right afterwards, so the gateway does
        // not hold on to the earlier status.
        EXPECT_EQ(talker.doProcessLibCommand(1, 3, 0x01000005, 0xFFFE, image, 4, 0), 0u);
    });
}

}  // namespace
