// CStringUtils: hexadecimal reading, trimming and case folding of texts.
#include "stringutils.h"

#include <cctype>

#include "HexText.h"

// Leading white space and a 0x prefix are taken; a sign is not, so "+00AA"
// reads as 0 and matches no id but 0. Values beyond 32 bits read as all
// ones, the same on every build.
int CStringUtils::Hex2Dec(std::string strText)
{
    const unsigned long long ullValue = hextext::read(strText);
    return static_cast<int>(static_cast<unsigned int>(ullValue > 0xFFFFFFFFULL ? 0xFFFFFFFFULL : ullValue));
}

std::string CStringUtils::trim_string(const std::string& strText)
{
    size_t first = 0;
    // The cast matters because isspace is undefined for negative char values, which bytes above
    // 0x7F can be.
    while (first < strText.size() && std::isspace(static_cast<unsigned char>(strText[first]))) {
        ++first;
    }
    size_t last = strText.size();
    // For all-blank text first already equals size(), so this loop does not run and the result is
    // empty.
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
