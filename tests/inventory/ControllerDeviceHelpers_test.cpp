// The controller object's text and number helpers, and the answer reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SLCtrlAnswers.h"
#include "VersionCompare.h"
#include "ZEBControllerDevice.h"

namespace {

TEST(ControllerDeviceTrim, CutsAtZeroThenStripsBlanksOnly)
{
    // The text ends at the zero byte and loses its outer blanks: "  07.00", a zero and " junk"
    // become "07.00". Tabs are kept. The explicit lengths, 13 and 4, carry the zero byte into the
    // string.
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"  1.2.3  ", "1.2.3"},
        {std::string("  07.00\0 junk", 13), "07.00"},
        {"    ", ""},
        {"", ""},
        {"\t1.0\t", "\t1.0\t"},
        {" a b ", "a b"},
        {std::string("\0abc", 4), ""},
    };
    ZEBControllerDevice device;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        std::string text = c.in;
        device.trim(text);
        EXPECT_EQ(text, c.out);
    }
}

TEST(ControllerDeviceCheckSum, SumsWholeLittleEndianWords)
{
    ZEBControllerDevice device;
    unsigned char two[] = {1, 0, 0, 0, 2, 0, 0, 0};
    EXPECT_EQ(device.setCheckSum(two, 8), 3u);
    // 0xFFFFFFFF + 2 wraps round in 32 bits to 1.
    unsigned char wrap[] = {0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0};
    EXPECT_EQ(device.setCheckSum(wrap, 8), 1u);
    unsigned char bytes[] = {0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(device.setCheckSum(bytes, 4), 0x12345678u);
    // A length that is zero or no multiple of 4 is not summed in part; the result is 0xFFFFFFFF
    // instead.
    EXPECT_EQ(device.setCheckSum(two, 6), 0xFFFFFFFFu);
    EXPECT_EQ(device.setCheckSum(two, 0), 0xFFFFFFFFu);
    EXPECT_EQ(device.setCheckSum(two, 2), 0xFFFFFFFFu);
}

TEST(ControllerDeviceHex2Dec, ReadsLeadingHexNumber)
{
    // The result has 16 bits, so "12345" keeps only the low four digits, 0x2345.
    struct Case {
        std::string in;
        unsigned short out;
    } cases[] = {
        {"1000", 0x1000}, {"0x1f", 0x1f}, {"  00ab", 0xab}, {"1fzz", 0x1f},
        {"FFFF", 0xFFFF}, {"", 0},        {"zz", 0},        {"12345", 0x2345},
    };
    ZEBControllerDevice device;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(device.Hex2Dec(c.in), c.out);
    }
}

// The same on every build: a sign reads as 0, and a number is read in 64
// bits before it is cut to 16 (all ones beyond 64 bits).
TEST(ControllerDeviceHex2Dec, TakesNoSignAndReadsIn64BitsOnEveryBuild)
{
    struct Case {
        std::string in;
        unsigned short out;
    } cases[] = {
        {"+00AA", 0},     {"+0x00AA", 0},           {"-FFFFFFFFFFFFFF56", 0}, {"-1", 0},
        {" +1", 0},       {"0x-5", 0},              {"-0x5", 0},              {"0x", 0},
        {" 00AA", 0xAA},  {"0x00AA", 0xAA},         {"\t0X00aa", 0xAA},       {"100000000", 0},
        {"1000000AA", 0xAA}, {"FFFFFFFFFFFFFF56", 0xFF56}, {"10000000000000000", 0xFFFF},
    };
    ZEBControllerDevice device;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(device.Hex2Dec(c.in), c.out);
    }
}

TEST(ControllerDeviceStash, ParsesTheTwoNumbersOfALocation)
{
    // The dash separates the two numbers. Letters are skipped in "a1b2", giving 12, whereas "5z6"
    // after the dash ends at the z and gives 5. A side without digits gives 0.
    struct Case {
        const char* in;
        unsigned int first;
        unsigned int second;
    } cases[] = {
        {"12-34", 12, 34}, {"a1b2-x", 12, 0}, {"7", 7, 0},      {"", 0, 0},
        {"1-2-3", 1, 2},   {"-9", 0, 9},      {"4-5z6", 4, 5},
    };
    ZEBControllerDevice device;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        std::string text = c.in;
        Data_Location location{&text[0]};
        // Starts at 99, so a 0 in the result was really written.
        ControllerInfo info{99, 99};
        device.setStashInstanceChassis(&info, &location);
        EXPECT_EQ(info.nFirst, c.first);
        EXPECT_EQ(info.nSecond, c.second);
    }
    ControllerInfo untouched{5, 6};
    Data_Location none{nullptr};
    device.setStashInstanceChassis(&untouched, &none);
    device.setStashInstanceChassis(&untouched, nullptr);
    EXPECT_EQ(untouched.nFirst, 5u);
    EXPECT_EQ(untouched.nSecond, 6u);
}

TEST(ControllerDeviceVersion, NumberListsOfAVersionText)
{
    std::vector<unsigned int> numbers = versionNumbers("v1.20-3");
    // The list has a fixed 50 entries. The v before the first digit leaves a 0 in front: 0, 1, 20,
    // 3.
    ASSERT_EQ(numbers.size(), 50u);
    EXPECT_EQ(numbers[0], 0u);
    EXPECT_EQ(numbers[1], 1u);
    EXPECT_EQ(numbers[2], 20u);
    EXPECT_EQ(numbers[3], 3u);
    EXPECT_EQ(numbers[4], 0u);
    // Larger than 4294967295, so it stops at the highest value instead of wrapping.
    EXPECT_EQ(versionNumbers("99999999999.1")[0], 0xFFFFFFFFu);
}

TEST(ControllerDeviceVersion, OlderFirmwareIsOutOfDate)
{
    // With dots the parts compare as numbers, so 1.9 is older than 1.10, and missing parts count
    // as 0, so 1.2 equals 1.2.0. Two texts without a separator compare as text: "10" comes before
    // "9", as '1' is below '9'.
    struct Case {
        const char* firmware;
        const char* image;
        bool older;
    } cases[] = {
        {"1.2.3", "1.2.4", true},     {"1.2.4", "1.2.3", false}, {"1.2", "1.2.0", false},
        {"1.9", "1.10", true},        {"2.0", "10.0", true},     {"07.00-01", "07.00-02", true},
        {"1.2.3", "1.2.3", false},    {"abc", "abd", true},      {"10", "9", true},
        {"1.0", "2", true},           {"", "", false},           {"2", "10", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.firmware) + " vs " + c.image);
        EXPECT_EQ(isVersionOlder(c.firmware, c.image), c.older);
    }
    ZEBControllerDevice device;
    EXPECT_FALSE(device.isOutOfDate());
}

TEST(AnswerReader, NeverReadsPastTheBuffer)
{
    std::vector<unsigned char> buffer = {0x34, 0x12, 'A', 'B', 'C'};
    CSLAnswerReader reader(buffer);
    EXPECT_EQ(reader.u16(0), 0x1234);
    // One byte is left at offset 4 and three at offset 2, so the two-byte and four-byte reads give
    // 0 rather than part of a value.
    EXPECT_EQ(reader.u16(4), 0);
    EXPECT_EQ(reader.u32(2), 0u);
    EXPECT_EQ(reader.u8(5), 0);
    EXPECT_EQ(reader.text(2, 10), "ABC");
    EXPECT_EQ(reader.text(2, 2), "AB");
    EXPECT_EQ(reader.text(9, 2), "");
    // The reader sees this change, so it works on the vector itself and not on a copy. text()
    // stops at the zero, while field() keeps all three bytes.
    buffer[3] = 0;
    EXPECT_EQ(reader.text(2, 3), "A");
    EXPECT_EQ(reader.field(2, 3), std::string("A\0C", 3));
}

}  // namespace
