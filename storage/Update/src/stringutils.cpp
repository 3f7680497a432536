// CStringUtils: hexadecimal reading, trimming and case folding of texts.
#include "stringutils.h"

#include <cctype>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The digit's value, or -1 for a character that is not a hexadecimal digit.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

// Leading white space and a 0x prefix are taken; a sign is not, so "+00AA"
// reads as 0 and matches no id but 0.
int CStringUtils::Hex2Dec(std::string strText)
{
    size_t i = 0;
    while (i < strText.size() && isBlank(strText[i])) {
        ++i;
    }
    if (i + 1 < strText.size() && strText[i] == '0' && (strText[i + 1] == 'x' || strText[i + 1] == 'X')) {
        i += 2;
    }
    // Values beyond 32 bits read as all ones, the same on every build.
    unsigned long long ullValue = 0;
    for (int nDigit; i < strText.size() && (nDigit = hexDigit(strText[i])) >= 0; ++i) {
        ullValue = ullValue * 16 + static_cast<unsigned int>(nDigit);
        if (ullValue > 0xFFFFFFFFULL) {
            ullValue = 0xFFFFFFFFULL;
        }
    }
    return static_cast<int>(static_cast<unsigned int>(ullValue));
}

std::string CStringUtils::trim_string(const std::string& strText)
{
    size_t first = 0;
    while (first < strText.size() && std::isspace(static_cast<unsigned char>(strText[first]))) {
        ++first;
    }
    size_t last = strText.size();
    while (last > first && std::isspace(static_cast<unsigned char>(strText[last - 1]))) {
        --last;
    }
    return strText.substr(first, last - first);
}

std::string CStringUtils::toLowerCase(std::string strText)
{
    for (char& c : strText) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return strText;
}
