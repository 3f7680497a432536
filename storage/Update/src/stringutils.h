// CStringUtils: the update plug-in's static text helpers.
// Hex2Dec compares PCI ids that the catalogue and the inventory write differently.
#ifndef UPDATE_STRINGUTILS_H
#define UPDATE_STRINGUTILS_H

#include <string>

class CStringUtils {
public:
    // The text read as an unsigned hexadecimal number; 0 when no digit is read.
    static int Hex2Dec(std::string strText);
    // The text without leading and trailing white space.
    static std::string trim_string(const std::string& strText);
    // A copy with every byte passed through tolower.
    static std::string toLowerCase(std::string strText);
};

#endif
