/*
 * Checks the string helpers for hex reading, trimming and lower-casing against fixed texts and
 * results.
 */
#include "stringutils.h"

#include <gtest/gtest.h>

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
