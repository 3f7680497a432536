// Routing: which library receives a command, with which controller id, and
// when the library-init command goes first.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "FreshProcess.h"
#include "GatewayCommands.h"
#include "GatewayPackage.h"
#include "ZEBStoreLibTalker.h"

namespace {

const std::string T = "ZEBStoreLibTalker.cpp: ";

TEST(GatewayRouting, SelectorByteChoosesTheLibraryAndOnlyTheTopFourBitsAreCleared)
{
    struct Case {
        unsigned int ctrlId;
        const char* lib;
        unsigned int index;
        const char* received;
    };
    const Case cases[] = {
        {0x00000007, "storelib", 0, "0x00000007"},
        {0x01000007, "storelibir", 1, "0x01000007"},
        {0x02000007, "storelibir-2", 2, "0x02000007"},
        {0x03000007, "storelib", 0, "0x03000007"},
        {0x04000007, "storelibir-3", 3, "0x04000007"},
        {0x05000007, "storelibit", 4, "0x05000007"},
        {0x15000007, "storelib", 0, "0x05000007"},
        {0xF1ABCDEF, "storelib", 0, "0x01abcdef"},
        {0x11000000, "storelib", 0, "0x01000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ctrlId);
        inFreshProcess([&] {
            GatewayPackage pkg;
            pkg.placeAll();
            {
                ZEBStoreLibTalker talker;
                unsigned int seen = 0;
                EXPECT_EQ(sendCtrlInfo(talker, c.ctrlId, &seen), 0u);
                EXPECT_EQ(seen, c.ctrlId & 0x0FFFFFFFu);
                // The route that the enumerator compares is the one the router took.
                const ZEBStoreLibTalker::SRoute route = ZEBStoreLibTalker::RouteOf(c.ctrlId);
                EXPECT_EQ(route.index, c.index);
                EXPECT_EQ(route.ctrlId, seen);
                EXPECT_EQ(pkg.commands(), (std::vector<std::string>{
                              std::string("lib=") + c.lib + " cmdType=1 cmd=0 initOption=0 ctrlId=" + c.received}));
            }
        });
    }
}

// The line depends on the id as the caller passed it. The third id reaches its library as
// 0x05000003, but its top byte is 0x15, so it is routed to storelib and adds no line.
TEST(GatewayRouting, StorelibITLineOnEveryITCommandOnly)
{
    inFreshProcess([] {
        GatewayPackage pkg;
        pkg.placeAll();
        ZEBStoreLibTalker talker;
        sendCtrlInfo(talker, 0x05000001);
        sendCtrlInfo(talker, 0x05000002);
        sendCtrlInfo(talker, 0x15000003);
        int itLines = 0;
        for (const std::string& line : pkg.log()) {
            // The comparison adds 1 for a matching line and 0 for any other.
            itLines += line == T + "ZEBStoreLibTalker::ProcessLibCommand: Ctrl ID : Storelib IT";
        }
        EXPECT_EQ(itLines, 2);
    });
}

// An init needs two things at once: the first load of the library and a cmd other than 0.
// Storelibir is loaded by a cmd 3 and gets one. Storelibit is loaded by a cmd 0, and from then on
// even a cmd 3 goes without, so that library receives no init command here at all.
TEST(GatewayRouting, InitGoesBeforeTheFirstNonZeroCommandOfEachLibraryOnly)
{
    inFreshProcess([] {
        GatewayPackage pkg;
        pkg.placeAll();
        ZEBStoreLibTalker talker;
        unsigned char image[16] = {1, 2, 3};
        EXPECT_EQ(talker.doProcessLibCommand(1, 3, 0x01000000, 0xFFFE, image, sizeof(image), 0), 0u);
        EXPECT_EQ(talker.doProcessLibCommand(1, 3, 0x01000001, 0xFFFE, image, sizeof(image), 0), 0u);
        EXPECT_EQ(sendCtrlInfo(talker, 0x05000000), 0u);  // first command cmd 0: alone
        EXPECT_EQ(talker.doProcessLibCommand(1, 3, 0x05000000, 0xFFFE, image, sizeof(image), 0), 0u);
        // The init carries controller id 0 although the flash behind it is meant for 0x01000000.
        // Its 260 bytes of data are the router's own list and not the caller's 16-byte image.
        EXPECT_EQ(pkg.commands({"lib", "cmdType", "cmd", "initOption", "ctrlId", "dataSize", "data"}),
                  (std::vector<std::string>{
                      "lib=storelibir cmdType=0 cmd=0 initOption=1 ctrlId=0x00000000 dataSize=260 data=set",
                      "lib=storelibir cmdType=1 cmd=3 initOption=0 ctrlId=0x01000000 dataSize=16 data=set",
                      "lib=storelibir cmdType=1 cmd=3 initOption=0 ctrlId=0x01000001 dataSize=16 data=set",
                      "lib=storelibit cmdType=1 cmd=0 initOption=0 ctrlId=0x05000000 dataSize=2384 data=set",
                      "lib=storelibit cmdType=1 cmd=3 initOption=0 ctrlId=0x05000000 dataSize=16 data=set",
                  }));
        // The router's init record is all zero but for type, code, option and its list.
        std::vector<std::string> bytes = pkg.commands({"bytes"});
        // Byte 2 is the init option, 1. The last four bytes are the data size, 04010000, which is
        // 260 in little-endian order.
        EXPECT_EQ(bytes[0], "bytes=0000010000000000000000000000000000000000000000000000000004010000");
    });
}

// A failed init ends the call: its status is returned and the flash is not sent. The library stays
// loaded, so the next call is no longer a first load and sends its flash without trying the init
// again.
TEST(GatewayRouting, FailedInitIsReturnedAndTheNextCommandGoesWithoutInit)
{
    inFreshProcess([] {
        GatewayPackage pkg;
        pkg.placeAll();
        // These keys stop at the code, so they hold for any controller id. The two different
        // statuses show which command each result came from.
        pkg.scenario("status.storelibir.0.0", "0x8015");
        pkg.scenario("status.storelibir.1.3", "0x810B");
        ZEBStoreLibTalker talker;
        unsigned char image[4] = {0};
        EXPECT_EQ(talker.doProcessLibCommand(1, 3, 0x01000000, 0xFFFE, image, sizeof(image), 0), 0x8015u);
        EXPECT_EQ(talker.doProcessLibCommand(1, 3, 0x01000000, 0xFFFE, image, sizeof(image), 0), 0x810Bu);
        EXPECT_EQ(pkg.commands({"lib", "cmdType", "cmd", "status"}),
                  (std::vector<std::string>{
                      "lib=storelibir cmdType=0 cmd=0 status=0x00008015",
                      "lib=storelibir cmdType=1 cmd=3 status=0x0000810b",
                  }));
        // The flash line comes first because the builder logs before the router starts loading.
        // The first call has no "RC will be called" line, since it ends at the init, and the
        // second has no loading lines. The "Init Library failed" text also reports the flash
        // status 810b, so that line alone does not tell which command failed.
        EXPECT_EQ(pkg.log(), (std::vector<std::string>{
                                 T + "ZEBStoreLibTalker::ProcessLibCommand:  ST_FLASH_CTRL_FIRMWARE command",
                                 T + "ZEBStoreLibTalker::ProcessLibCommand: Loading a StoreLib",
                                 T + "ZEBStoreLibTalker::ProcessLibCommand: m_NeedRemoveUtilsRpm is false",
                                 T + "ZEBStoreLibTalker::installStorelibLibUtils: begin",
                                 T + "ZEBStoreLibTalker::installStorelibLibUtils: After doRPM",
                                 T + "ZEBStoreLibTalker::installStorelibLibUtils: RPM already installed, Returning false",
                                 T + "ZEBStoreLibTalker::ProcessLibCommand: m_NeedRemoveUtilsRpm is false",
                                 T + "ZEBStoreLibTalker::ProcessLibCommand: SL_INIT_LIB Enabling AppsSupportEXTConfig",
                                 T + "ZEBStoreLibTalker::ProcessLibCommand: Init Library failed XX rc= 8015",
                                 T + "ZEBStoreLibTalker::ProcessLibCommand:  ST_FLASH_CTRL_FIRMWARE command",
                                 T + "ZEBStoreLibTalker::ProcessLibCommand:RC will be called",
                                 T + "ZEBStoreLibTalker::ProcessLibCommand: Init Library failed XX rc= 810b",
                             }));
    });
}

// The status of a command that never reached its library can be any value,
// so the gateway says whether the last command was handed to its library.
TEST(GatewayRouting, CommandSentTellsWhetherTheLastCommandReachedItsLibrary)
{
    inFreshProcess([] {
        GatewayPackage pkg;
        pkg.place("libstorelib.so", "libstorelib.so");
        pkg.place("libstorelibit.so", "enumerator/libstorelibit.so");
        pkg.place("libstorelib_noentry.so", "libstorelibir.so");
        pkg.scenario("status.storelibit.0.0", "0x8114");
        pkg.scenario("status.storelib.1.3", "0x8114");
        ZEBStoreLibTalker talker;
        EXPECT_FALSE(talker.CommandSent()) << "nothing routed yet";
        unsigned char image[4] = {0};
        struct Step {
            const char* title;
            unsigned int ctrlId;
            unsigned int status;
            bool sent;
        };
        const Step steps[] = {
            {"sent, its own status", 0x00000000, 0x8114, true},
            {"the init before it failed", 0x05000000, 0x8114, false},
            {"the next one goes without init", 0x05000000, 0, true},
            {"the entry is missing", 0x01000000, 0x8002, false},
            {"no file of the library", 0x02000000, 0x8002, false},
            {"sent again after a failure", 0x00000001, 0x8114, true},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.title);
            EXPECT_EQ(talker.doProcessLibCommand(1, 3, step.ctrlId, 0xFFFE, image, sizeof(image), 0), step.status);
            EXPECT_EQ(talker.CommandSent(), step.sent);
        }
        EXPECT_EQ(pkg.commands({"lib", "cmdType", "cmd", "ctrlId"}),
                  (std::vector<std::string>{
                      "lib=storelib cmdType=0 cmd=0 ctrlId=0x00000000",
                      "lib=storelib cmdType=1 cmd=3 ctrlId=0x00000000",
                      "lib=storelibit cmdType=0 cmd=0 ctrlId=0x00000000",
                      "lib=storelibit cmdType=1 cmd=3 ctrlId=0x05000000",
                      "lib=storelib cmdType=1 cmd=3 ctrlId=0x00000001",
                  }));
    });
}

// The wording of the status line is fixed: "Init Library failed" with rc= 0 is a success. The
// status is printed in hex without a prefix, as the 8015 in the test above shows.
TEST(GatewayRouting, EveryCallIsFollowedByItsStatusLine)
{
    inFreshProcess([] {
        GatewayPackage pkg;
        pkg.placeAll();
        ZEBStoreLibTalker talker;
        EXPECT_EQ(sendCtrlInfo(talker, 0x00000000), 0u);
        // The m_NeedRemoveUtilsRpm line appears on both sides of the utilities step. The first
        // false lets the script run, and the second shows that no marker was found. There is no
        // SL_INIT_LIB line because cmd 0 brings no init.
        EXPECT_EQ(pkg.log(), (std::vector<std::string>{
                                 T + "ZEBStoreLibTalker::ProcessLibCommand: Loading a StoreLib",
                                 T + "ZEBStoreLibTalker::ProcessLibCommand: m_NeedRemoveUtilsRpm is false",
                                 T + "ZEBStoreLibTalker::installStorelibLibUtils: begin",
                                 T + "ZEBStoreLibTalker::installStorelibLibUtils: After doRPM",
                                 T + "ZEBStoreLibTalker::installStorelibLibUtils: RPM already installed, Returning false",
                                 T + "ZEBStoreLibTalker::ProcessLibCommand: m_NeedRemoveUtilsRpm is false",
                                 T + "ZEBStoreLibTalker::ProcessLibCommand: loading library: .\\storelib.dll",
                                 T + "ZEBStoreLibTalker::ProcessLibCommand:RC will be called",
                                 T + "ZEBStoreLibTalker::ProcessLibCommand: Init Library failed XX rc= 0",
                             }));
    });
}

}  // namespace
