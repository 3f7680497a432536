// What the 32-bit x86 build sends and looks for, written out: the 36-byte
// command record, the hardware-API folder and library, the package removed.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "FreshProcess.h"
#include "GatewayPackage.h"
#include "LogLines.h"
#include "PlatformLayer.h"
#include "StoreLibRecords.h"
#include "ZEBStoreLibTalker.h"

namespace {

// These tests pin down what differs in the 32-bit build: the layout of the command record, its
// bytes as the library receives them, the package removed at release, and the paths searched for
// the hardware API. The layout is checked at compile-time sizes here, and the other tests drive
// the real classes in a process of their own against the host and storelib doubles, then read back
// the journals and logs.
TEST(Values32, CommandRecordIs36BytesWithTheDataPointerAt0x20)
{
    EXPECT_EQ(sizeof(void*), 4u);
    EXPECT_EQ(sizeof(_SL_LIB_CMD_PARAM_T), 36u);
    // The pointer takes the last four bytes: 0x20 + 4 = 36.
    EXPECT_EQ(offsetof(_SL_LIB_CMD_PARAM_T, pData), 0x20u);
    EXPECT_EQ(sizeof(_SL_CTRL_LIST_T), 260u);
}

// The flash record reaches the 32-bit library whole: 36 bytes, the same
// values as the x86-64 build's at every offset but the pointer's width.
TEST(Values32, FlashRecordReachesTheLibraryWith36Bytes)
{
    inFreshProcess([] {
        GatewayPackage pkg;
        pkg.placeAll();
        unsigned char image[5] = {1, 2, 3, 4, 5};
        {
            // The inner block ends the talker's life before the journal is read.
            ZEBStoreLibTalker talker;
            EXPECT_EQ(talker.doProcessLibCommand(1, 3, 0x01000002, 0xFFFE, image, sizeof(image), 0), 0u);
        }
        std::vector<std::string> flashes;
        for (const std::string& line : pkg.journal()) {
            if (line.find(" cmdType=1 cmd=3 ") != std::string::npos) {
                flashes.push_back(GatewayPackage::pick(line, {"bytes", "record"}));
            }
        }
        ASSERT_EQ(flashes.size(), 1u);
        // type 1, command 3, the id, device 0xFFFE, option and downgrade 0, 5 bytes
        const std::string head = std::string("0103000002000001") + "feff000000000000" +
                                 "000000000000000000000000" + "05000000";
        // The head is 32 bytes, 64 hex digits, after the six characters of "bytes=". Numbers are
        // little-endian, so id 0x01000002 reads 02000001 and device 0xFFFE reads feff.
        ASSERT_EQ(flashes[0].substr(0, 6 + 64), "bytes=" + head);
        const std::string record = flashes[0].substr(flashes[0].find("record=") + 7);
        // 36 bytes give 72 digits; the last eight are the pointer, which can differ between runs
        // and is therefore only checked for not being null.
        EXPECT_EQ(record.size(), 72u);
        EXPECT_EQ(record.substr(0, 64), head);
        EXPECT_NE(record.substr(64), "00000000");  // the image's address
    });
}

TEST(Values32, ReleaseRemovesTheI386UtilitiesPackage)
{
    inFreshProcess([] {
        GatewayPackage pkg;
        pkg.placeAll();
        pkg.host().set("doRPM.rpm_rc", "1");
        {
            // The removal is expected when the talker goes out of scope, so the commands are read
            // after this block. Command 0x13 is the driver-version query, cmd=19 with 112 bytes in
            // the journals.
            ZEBStoreLibTalker talker;
            unsigned char answer[112] = {0};
            EXPECT_EQ(talker.doProcessLibCommand(1, 0x13, 0, 0, answer, sizeof(answer), 0), 0u);
        }
        // The full list is compared, so a second script run or a further command would fail.
        EXPECT_EQ(pkg.host().commands(), (std::vector<std::string>{"./doRPM.sh > /dev/null 2>&1",
                                                                   "rpm -e calvorin-storelib-sysfs.i386 > /dev/null 2>&1"}));
    });
}

TEST(Values32, HardwareApiIsLookedForInTheZebFolderAsLibwexfrm32)
{
    inFreshProcess([] {
        HostScenario host;
        DebugLog log;
        EXPECT_FALSE(CPlatformLayer::isZIRKInstalled());
        const std::vector<std::string> lines = log.lines();
        // Matches a part of a line. "libwexfrm.so" does not occur inside "libwexfrm32.so", so the
        // two lookups below are proved separately.
        auto logged = [&](const std::string& text) {
            for (const std::string& line : lines) {
                if (line.find(text) != std::string::npos) {
                    return true;
                }
            }
            return false;
        };
        EXPECT_TRUE(logged("/opt/vantor/zeb/lib/libwexfrm.so")) << ::testing::PrintToString(lines);
        EXPECT_TRUE(logged("/opt/vantor/zeb/lib/libwexfrm32.so")) << ::testing::PrintToString(lines);
        EXPECT_FALSE(logged("zeb64")) << ::testing::PrintToString(lines);
        EXPECT_FALSE(logged("libwexfrm64.so")) << ::testing::PrintToString(lines);
    });
}

}  // namespace
