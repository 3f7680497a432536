// CStringUtils: hexadecimal reading, trimming and case folding of texts.
#include "stringutils.h"

#include <cctype>
#include <climits>
#include <sstream>

int CStringUtils::Hex2Dec(std::string strText)
{
    std::istringstream iss(strText);
    unsigned long long ullValue = 0;
    iss >> std::hex >> ullValue;
    // An overflowing number also sets the fail state but leaves ULLONG_MAX, so the second test
    // lets it pass on to the cap below. Text such as "xyz" fails with 0 and returns here.
    if (iss.fail() && ullValue != ULLONG_MAX) {
        return 0;
    }
    // Values beyond 32 bits read as all ones, the same on every build.
    if (ullValue > 0xFFFFFFFFULL) {
        ullValue = 0xFFFFFFFFULL;
    }
    // The cap 0xFFFFFFFF comes out as -1 in the signed result.
    return static_cast<int>(static_cast<unsigned int>(ullValue));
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
