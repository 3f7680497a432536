#include "stringutils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(StringUtils, Hex2DecReadsLikeHexStreamExtraction)
{
    // Reading stops at the first character that is no hex digit, so "12zz" gives 0x12 = 18 and
    // "zz" gives 0. "100000000" needs 33 bits and, like the longer value, gives all bits set,
    // which is -1 as an int.
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"1000", 4096},   {"0x1000", 4096}, {"0X1000", 4096}, {" 1000", 4096}, {"\t1000 ", 4096},
        {"12zz", 18},     {"zz", 0},        {"", 0},          {"   ", 0},      {"0097", 0x97},
        {"97", 0x97},     {"1D6B", 0x1d6b}, {"1d6b", 0x1d6b}, {"0", 0},        {"ffffffff", -1},
        {"100000000", -1}, {"fffffffffffffffffffff", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("text '") + c.text + "'");
        EXPECT_EQ(CStringUtils::Hex2Dec(c.text), c.value);
    }
}

// A sign, or any other character that is not a hexadecimal digit, after the
// white space and an optional 0x reads as 0: no such text matches an id.
TEST(StringUtils, Hex2DecTakesNoSign)
{
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"+00AA", 0},   {"+0x00AA", 0},  {"-FFFFFFFFFFFFFF56", 0}, {"-00AA", 0},     {" +1", 0},
        {"\t-1", 0},    {"-0x5", 0},     {"0x+5", 0},              {"0x-5", 0},      {"0X-FF", 0},
        {"- 1", 0},     {"0x 1", 0},     {"x1", 0},                {"0x", 0},        {"0xzz", 0},
        {"00x1", 0},    {"0x0x1", 0},    {" 00AA", 0xAA},          {"0x00AA", 0xAA}, {"  0X00aa", 0xAA},
        {"\v\f\r\n1", 1}, {"00AA+1", 0xAA}, {"0xFFFFFFFFFFFFFF56", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("text '") + c.text + "'");
        EXPECT_EQ(CStringUtils::Hex2Dec(c.text), c.value);
    }
}

// Stream extraction into 64 bits, all ones beyond 32 bits: the reading of
// every text that holds no sign.
int streamReading(const std::string& text)
{
    std::istringstream in(text);
    unsigned long long value = 0;
    in >> std::hex >> value;
    if (in.fail() && value != ULLONG_MAX) {
        return 0;
    }
    return static_cast<int>(static_cast<unsigned int>(std::min(value, 0xFFFFFFFFULL)));
}

TEST(StringUtils, Hex2DecReadsEveryShortUnsignedTextAsStreamExtraction)
{
    const std::string alphabet = " \t01xXaFg";
    std::vector<std::string> texts = {""};
    for (size_t begin = 0, length = 1; length <= 5; ++length) {
        const size_t end = texts.size();
        for (size_t i = begin; i < end; ++i) {
            for (char c : alphabet) {
                texts.push_back(texts[i] + c);
            }
        }
        begin = end;
    }
    ASSERT_EQ(texts.size(), 66430u);
    for (const std::string& text : texts) {
        ASSERT_EQ(CStringUtils::Hex2Dec(text), streamReading(text)) << "text '" << text << "'";
    }
}

TEST(StringUtils, TrimStringRemovesOuterWhiteSpaceOnly)
{
    const struct {
        const char* text;
        const char* trimmed;
    } cases[] = {
        {"  ab c \t", "ab c"}, {"   ", ""}, {"", ""}, {"\t\n x\ty \r\n", "x\ty"}, {"a", "a"}, {"a ", "a"}, {" a", "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("text '") + c.text + "'");
        EXPECT_EQ(CStringUtils::trim_string(c.text), c.trimmed);
    }
}

TEST(StringUtils, ToLowerCaseChangesOnlyAsciiLetters)
{
    EXPECT_EQ(CStringUtils::toLowerCase("FW_Image-01.ROM"), "fw_image-01.rom");
    // The characters @, [, ` and { are the neighbours of A, Z, a and z, and the two high bytes lie
    // outside ASCII: all stay as they are.
    EXPECT_EQ(CStringUtils::toLowerCase("\xC4\xD6@[`{"), "\xC4\xD6@[`{");
    EXPECT_EQ(CStringUtils::toLowerCase(""), "");
}

}  // namespace
