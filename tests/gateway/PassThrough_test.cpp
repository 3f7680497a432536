// SCSI pass-through and the diagnostic commands, through the storelib double.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "FreshProcess.h"
#include "GatewayPackage.h"
#include "ZEBStoreLibTalker.h"

namespace {

// Checks what a SCSI pass-through hands to the library and what the caller gets back. A test
// scripts the double through scenario lines, calls SCSIPassThrough or one of the two diagnostic
// commands built on it, then compares the returned value, the caller's buffers, the record in the
// double's journal and the debug log. ptHead() builds the expected record head, and scsiLog() cuts
// the log down to the lines of these methods. Scenario lines are written before the first command,
// and the log grows over a whole test, while the journal can be emptied in between.
const std::string T = "ZEBStoreLibTalker.cpp: ";

// The 64-byte head of a pass-through record as the library should receive it.
std::string ptHead(unsigned short deviceId, unsigned char direction, const std::vector<unsigned char>& cdb,
                   uint32_t length)
{
    std::vector<unsigned char> head(64, 0);
    head[0] = static_cast<unsigned char>(deviceId);
    head[1] = static_cast<unsigned char>(deviceId >> 8);
    head[2] = 1;
    head[4] = direction;
    head[8] = 30;
    head[0x0B] = static_cast<unsigned char>(cdb.size());
    std::memcpy(&head[0x0C], cdb.data(), cdb.size());
    for (int i = 0; i < 4; ++i) {
        head[0x3C + i] = static_cast<unsigned char>(length >> (8 * i));
    }
    return GatewayPackage::hex(head.data(), head.size());
}

// The pass-through's and the diagnostic commands' lines of the debug log: the
// lines of the gateway's file but for the router's, loader's and release's.
std::vector<std::string> scsiLog(const GatewayPackage& pkg)
{
    const std::string others[] = {"ZEBStoreLibTalker::ProcessLibCommand", "ZEBStoreLibTalker::installStorelibLibUtils",
                                  "ZEBStoreLibTalker::ExitLibrary", "m_handleSLIT is not NULL",
                                  "GetProcAddressbyOS is called"};
    std::vector<std::string> out;
    for (const std::string& line : pkg.log()) {
        // Lines from other source files are dropped, and so are those that log() marks as BAD,
        // since neither start with T.
        if (line.compare(0, T.size(), T) != 0) {
            continue;
        }
        std::string text = line.substr(T.size());
        bool other = false;
        // Matches by prefix, so the varying text after a method name does not matter. A new kind
        // of line from the router, loader or release has to be added to the list above, or it
        // turns up in the expectations of these tests.
        for (const std::string& prefix : others) {
            other = other || text.compare(0, prefix.size(), prefix) == 0;
        }
        if (!other) {
            out.push_back(text);
        }
    }
    return out;
}

TEST(GatewayPassThrough, DirectionDecidesWhatIsSentAndTheDataAreaAlwaysComesBack)
{
    struct Case {
        unsigned char direction;
        const char* answer;  // scsi.data, or null for none
        bool sent;           // the caller's data went into the record
        // The caller's buffer after the call. The record's data area is copied back whatever the
        // direction: with direction 2 and no answer it is still zero and wipes the buffer, while
        // with direction 1 and the answer "ff ee" two bytes change and the other six return as
        // sent.
        std::vector<unsigned char> after;
    };
    const Case cases[] = {
        {2, nullptr, false, {0, 0, 0, 0, 0, 0, 0, 0}},
        {2, "01 02 03", false, {1, 2, 3, 0, 0, 0, 0, 0}},
        {1, nullptr, true, {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8}},
        {1, "ff ee", true, {0xFF, 0xEE, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8}},
        {3, nullptr, true, {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8}},
        {0, nullptr, false, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.direction) + (c.answer != nullptr ? c.answer : ""));
        inFreshProcess([&] {
            GatewayPackage pkg;
            pkg.placeAll();
            if (c.answer != nullptr) {
                pkg.scenario("scsi.data", c.answer);
            }
            ZEBStoreLibTalker talker;
            std::vector<unsigned char> cdb = {0x12, 0, 0, 0, 8, 0};
            // Kept apart from the buffer, which the call overwrites, so that the sent data can
            // still be compared afterwards.
            const std::vector<unsigned char> original = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8};
            std::vector<unsigned char> buffer = original;
            EXPECT_EQ(talker.SCSIPassThrough(0x01000003, 0x0102, cdb.data(), 6, buffer.data(), 8, c.direction), 0);
            EXPECT_EQ(buffer, c.after);
            std::vector<unsigned char> zeros(8, 0);
            const std::vector<unsigned char>& sentData = c.sent ? original : zeros;
            // The first pass-through of a library goes without an init command.
            EXPECT_EQ(pkg.commands({"lib", "cmdType", "cmd", "initOption", "ctrlId", "deviceRef", "cmdParam",
                                    "dataSize", "pt", "ptdata"}),
                      (std::vector<std::string>{
                          "lib=storelibir cmdType=6 cmd=0 initOption=0 ctrlId=0x01000003 deviceRef=0201000000000000 "
                          "cmdParam=" + std::string(24, '0') + " dataSize=73 pt=" + ptHead(0x0102, c.direction, cdb, 8) +
                          " ptdata=" + storelibsim::digest(sentData.data(), 8)}));
            EXPECT_EQ(scsiLog(pkg), (std::vector<std::string>{
                                        "ZEBStoreLibTalker::SCSIPassThrough: GOOD calling ProcessLibCommand"}));
        });
    }
}

TEST(GatewayPassThrough, ScsiStatusTwoIsTheResultOfBothFormsWithItsSense)
{
    inFreshProcess([] {
        GatewayPackage pkg;
        pkg.placeAll();
        pkg.scenario("scsi.status", "2");
        // Nineteen bytes for a sense area of 32, so the rest has to come out as zeros. The final
        // ff shows that bytes beyond the eighteenth are carried over as well.
        pkg.scenario("scsi.sense", "70 00 05 00 00 00 00 0a 00 00 00 00 24 00 00 00 00 00 ff");
        ZEBStoreLibTalker talker;
        unsigned char cdb[6] = {0x12, 0, 0, 0, 8, 0};
        unsigned char buffer[8] = {0};
        EXPECT_EQ(talker.SCSIPassThrough(0x01000003, 258, cdb, 6, buffer, 8, 2), 2);
        // The log prints the sense bytes in decimal with a colon after each, so 0x0a reads 10 and
        // 0x24 reads 36. The loop adds the 13 bytes that the scenario leaves unset.
        std::string senseLine = "112:0:5:0:0:0:0:10:0:0:0:0:36:0:0:0:0:0:255:";
        for (int i = 19; i < 32; ++i) {
            senseLine += "0:";
        }
        EXPECT_EQ(scsiLog(pkg), (std::vector<std::string>{
                                    "ZEBStoreLibTalker::SCSIPassThrough: GOOD calling ProcessLibCommand",
                                    "ZEBStoreLibTalker::SCSIPassThrough: GOOD RC: but non-zero SCSIStatus=2",
                                    "ZEBStoreLibTalker::SCSIPassThrough: SenseData=",
                                    senseLine,
                                }));
        // Empties the double's journal but not the debug log, which is why the second call is
        // checked through the last log line alone.
        pkg.clearJournal();
        unsigned char sense[32];
        // A fill that is neither zero nor part of the answer proves that all 32 bytes are written:
        // 19 from the scenario and 13 zeros, the latter being the 26 hex digits.
        std::memset(sense, 0xCC, sizeof(sense));
        EXPECT_EQ(talker.SCSIPassThrough(0x01000003, 258, cdb, 6, buffer, 8, sense, 2), 2);
        EXPECT_EQ(GatewayPackage::hex(sense, sizeof(sense)),
                  "70000500000000" "0a000000002400000000" "00ff" + std::string(26, '0'));
        std::vector<std::string> log = scsiLog(pkg);
        // The ids are logged in decimal: 16777219 is 0x01000003.
        EXPECT_EQ(log.back(), "ZEBStoreLibTalker::SCSIPassThrough: ctrlid: 16777219 deviceID: 258");
        EXPECT_EQ(pkg.commands({"cmdType", "dataSize"}), (std::vector<std::string>{"cmdType=6 dataSize=73"}));
    });
}

// The seven-argument form passes the storelib status on, so its caller can tell 0x8002 from
// 0x8010. The form with a sense buffer answers 3 for both and clears that buffer.
TEST(GatewayPassThrough, StorelibFailureIsReturnedBySevenArgumentsAndBecomesThreeWithEight)
{
    struct Case {
        const char* name;
        bool libraryPresent;
        unsigned int status;
        const char* hexStatus;
    };
    const Case cases[] = {
        {"library missing", false, 0x8002, "8002"},
        {"library failure", true, 0x8010, "8010"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inFreshProcess([&] {
            GatewayPackage pkg;
            if (c.libraryPresent) {
                pkg.placeAll();
                // The key names library, command type and command. The star covers any library,
                // and 6 and 0 are the cmdType and cmd that a pass-through shows in the journal.
                pkg.scenario("status.*.6.0", "0x8010");
                pkg.scenario("scsi.sense", "70 00 05");  // not written: the command failed
            }
            ZEBStoreLibTalker talker;
            unsigned char cdb[6] = {0x12, 0, 0, 0, 8, 0};
            unsigned char buffer[8] = {0};
            EXPECT_EQ(talker.SCSIPassThrough(0x00000001, 1, cdb, 6, buffer, 8, 2), static_cast<int>(c.status));
            EXPECT_EQ(scsiLog(pkg), (std::vector<std::string>{
                                        std::string("ZEBStoreLibTalker::SCSIPassThrough: non-zero retval = ") +
                                        c.hexStatus}));
            unsigned char sense[32];
            std::memset(sense, 0xFF, sizeof(sense));
            EXPECT_EQ(talker.SCSIPassThrough(0x00000001, 1, cdb, 6, buffer, 8, sense, 2), 3);
            // The buffer was filled with 0xFF, so the zeros are written by the call; stale sense
            // data cannot be taken for an answer.
            EXPECT_EQ(GatewayPackage::hex(sense, sizeof(sense)), std::string(64, '0'));
            // One line from each of the two calls, as the log is not reset between them.
            EXPECT_EQ(scsiLog(pkg).size(), 2u);
        });
    }
}

TEST(GatewayPassThrough, SendDiagnosticSendsTheParameterListWithItsLengthHighByteFirst)
{
    inFreshProcess([] {
        GatewayPackage pkg;
        pkg.placeAll();
        ZEBStoreLibTalker talker;
        std::vector<unsigned char> list(300);
        for (size_t i = 0; i < list.size(); ++i) {
            // The cast keeps the low eight bits, so the pattern wraps: index 37 gives 259 and is
            // stored as 3. Neighbouring bytes differ, so a shifted or truncated list changes the
            // digest.
            list[i] = static_cast<unsigned char>(i * 7);
        }
        unsigned char* data = list.data();
        unsigned short length = 300;
        EXPECT_EQ(talker.SendDiagnosticCommand(0x05000009, 0x0007, data, length), 0);
        // The data pointer and the length must come out as they went in; the receiving command, in
        // contrast, replaces both.
        EXPECT_EQ(data, list.data());
        EXPECT_EQ(length, 300);
        // The length 300 appears in two byte orders: 01 2C inside the CDB, high byte first, and 2c
        // 01 00 00 in the record head. The dataSize is 64 + 300 + 1 = 365, and direction 1 puts
        // the list into the record.
        EXPECT_EQ(pkg.commands({"lib", "ctrlId", "dataSize", "pt", "ptdata"}),
                  (std::vector<std::string>{
                      "lib=storelibit ctrlId=0x05000009 dataSize=365 pt=" +
                      ptHead(7, 1, {0x1D, 0x10, 0x00, 0x01, 0x2C, 0x00}, 300) +
                      " ptdata=" + storelibsim::digest(list.data(), list.size())}));
        EXPECT_EQ(scsiLog(pkg), (std::vector<std::string>{
                                    "ZEBStoreLibTalker::SendDiagnosticCommand: Starting SendDiagnostic",
                                    "ZEBStoreLibTalker::SCSIPassThrough: GOOD calling ProcessLibCommand",
                                    "ZEBStoreLibTalker::SendDiagnosticCommand: SCSIPassThrough retval = 0",
                                    "ZEBStoreLibTalker::SendDiagnosticCommand: Good return code from ScsiCommand",
                                }));
    });
}

TEST(GatewayPassThrough, SendDiagnosticReportsABadScsiStatus)
{
    inFreshProcess([] {
        GatewayPackage pkg;
        pkg.placeAll();
        pkg.scenario("scsi.status", "2");
        ZEBStoreLibTalker talker;
        unsigned char list[4] = {1, 2, 3, 4};
        unsigned char* data = list;
        unsigned short length = 4;
        // A SCSI status of 2 comes back unchanged, although the library command itself succeeded.
        EXPECT_EQ(talker.SendDiagnosticCommand(0, 1, data, length), 2);
        std::vector<std::string> log = scsiLog(pkg);
        // Takes just the tail, because the pass-through logs its own status and sense lines before
        // these two. The log must hold at least two lines for this.
        std::vector<std::string> last(log.end() - 2, log.end());
        EXPECT_EQ(last, (std::vector<std::string>{
                            "ZEBStoreLibTalker::SendDiagnosticCommand: SCSIPassThrough retval = 2",
                            "ZEBStoreLibTalker::SendDiagnosticCommand: BAD return code from ScsiCommand",
                        }));
    });
}

TEST(GatewayPassThrough, ReceiveDiagnosticReadsThePageIntoANewBuffer)
{
    inFreshProcess([] {
        GatewayPackage pkg;
        pkg.placeAll();
        // Eight bytes of page for a 256-byte buffer, so the remaining 248 must read as zeros.
        pkg.scenario("scsi.data", "02 00 00 04 de ad be ef");
        ZEBStoreLibTalker talker;
        unsigned char* data = nullptr;
        unsigned short length = 0;
        EXPECT_EQ(talker.ReceiveDiagnosticResult(0x01000000, 5, 0x02, data, length), 0);
        // An assertion that ends the body here, since the lines below read through the pointer.
        ASSERT_NE(data, nullptr);
        // The length reported is the size of the buffer, not the size of the page that came back.
        EXPECT_EQ(length, 256);
        std::vector<unsigned char> expected(256, 0);
        const unsigned char page[8] = {0x02, 0, 0, 0x04, 0xDE, 0xAD, 0xBE, 0xEF};
        std::memcpy(expected.data(), page, sizeof(page));
        EXPECT_EQ(std::vector<unsigned char>(data, data + 256), expected);
        // The caller owns the new buffer and releases it with free, not delete.
        std::free(data);
        std::vector<unsigned char> zeros(256, 0);
        // The page code 0x02 is the third CDB byte, followed by the allocation length 01 00, which
        // is 256 with the high byte first. Direction 2 sends no caller data, hence the digest of
        // zeros, and dataSize is 64 + 256 + 1 = 321.
        EXPECT_EQ(pkg.commands({"dataSize", "pt", "ptdata"}),
                  (std::vector<std::string>{"dataSize=321 pt=" +
                                            ptHead(5, 2, {0x1C, 0x01, 0x02, 0x01, 0x00, 0x00}, 256) +
                                            " ptdata=" + storelibsim::digest(zeros.data(), zeros.size())}));
        EXPECT_EQ(scsiLog(pkg), (std::vector<std::string>{
                                    "ZEBStoreLibTalker::ReceiveDiagnosticResult: Starting ReceiveDiagnostic",
                                    "ZEBStoreLibTalker::ReceiveDiagnosticResult: RECEIVE_DIAGNOSTIC new size=256",
                                    "ZEBStoreLibTalker::SCSIPassThrough: GOOD calling ProcessLibCommand",
                                    "ZEBStoreLibTalker::ReceiveDiagnosticResult: SCSIPassThrough return val = 0",
                                    "ZEBStoreLibTalker::ReceiveDiagnosticResult: Good return code from ScsiCommand",
                                }));
    });
}

TEST(GatewayPassThrough, ReceiveDiagnosticLeavesNoBufferWhenItFails)
{
    inFreshProcess([] {
        GatewayPackage pkg;
        pkg.placeAll();
        pkg.scenario("status.storelibir.6.0", "0x8010");
        ZEBStoreLibTalker talker;
        // The pointer and the length start with values a failed call must replace, so null and 0
        // afterwards are shown to be set by the method and not left over. A caller therefore has
        // nothing to free after a failure.
        unsigned char sentinel = 0;
        unsigned char* data = &sentinel;
        unsigned short length = 99;
        EXPECT_EQ(talker.ReceiveDiagnosticResult(0x01000000, 5, 0x02, data, length), 0x8010);
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(length, 0);
        std::vector<std::string> log = scsiLog(pkg);
        std::vector<std::string> last(log.end() - 2, log.end());
        // The same status in decimal: 0x8010 is 32784.
        EXPECT_EQ(last, (std::vector<std::string>{
                            "ZEBStoreLibTalker::ReceiveDiagnosticResult: SCSIPassThrough return val = 32784",
                            "ZEBStoreLibTalker::ReceiveDiagnosticResult: BAD return code from ScsiCommand",
                        }));
    });
}

TEST(GatewayPassThrough, CdbLongerThanItsFieldIsNotSent)
{
    inFreshProcess([] {
        GatewayPackage pkg;
        pkg.placeAll();
        ZEBStoreLibTalker talker;
        std::vector<unsigned char> cdb(20);
        for (size_t i = 0; i < cdb.size(); ++i) {
            cdb[i] = static_cast<unsigned char>(0xC0 + i);
        }
        unsigned char buffer[4] = {0xA1, 0xA2, 0xA3, 0xA4};
        unsigned char sense[32];
        std::memset(sense, 0xCC, sizeof(sense));
        // A 17-byte CDB would already overrun the field; it is refused like a
        // record that cannot be allocated, and nothing reaches the device.
        EXPECT_EQ(talker.SCSIPassThrough(0, 1, cdb.data(), 17, buffer, 4, 2), 3);
        EXPECT_EQ(talker.SCSIPassThrough(0, 1, cdb.data(), 20, buffer, 4, sense, 2), 3);
        // The journal records loads as well as commands, so the refusal comes before a library is
        // even opened.
        EXPECT_TRUE(pkg.journal().empty());
        EXPECT_EQ(GatewayPackage::hex(buffer, sizeof(buffer)), "a1a2a3a4");
        EXPECT_EQ(GatewayPackage::hex(sense, sizeof(sense)), std::string(64, 'c'));
        // The single line comes from the eight-argument call, which logs the ids before it
        // refuses; the seven-argument form logs nothing of its own.
        EXPECT_EQ(scsiLog(pkg), (std::vector<std::string>{
                                    "ZEBStoreLibTalker::SCSIPassThrough: ctrlid: 0 deviceID: 1"}));
        // Sixteen bytes fill the field exactly.
        EXPECT_EQ(talker.SCSIPassThrough(0, 1, cdb.data(), 16, buffer, 4, 2), 0);
        EXPECT_EQ(pkg.commands({"pt"}),
                  (std::vector<std::string>{
                      "pt=" + ptHead(1, 2, std::vector<unsigned char>(cdb.begin(), cdb.begin() + 16), 4)}));
    });
}

TEST(GatewayPassThrough, NegativeLengthSendsNothing)
{
    inFreshProcess([] {
        GatewayPackage pkg;
        pkg.placeAll();
        ZEBStoreLibTalker talker;
        unsigned char cdb[6] = {0x12, 0, 0, 0, 0, 0};
        unsigned char buffer[4] = {0};
        unsigned char sense[32] = {0};
        // The record adds 65 bytes to the data, so -1 would still give a positive size of 64,
        // while -70 would give -5. The check thus has to look at the length itself and not at the
        // sum.
        EXPECT_EQ(talker.SCSIPassThrough(0, 1, cdb, 6, buffer, -1, 2), 3);
        EXPECT_EQ(talker.SCSIPassThrough(0, 1, cdb, 6, buffer, -70, sense, 2), 3);
        EXPECT_TRUE(pkg.journal().empty());
    });
}

}  // namespace
