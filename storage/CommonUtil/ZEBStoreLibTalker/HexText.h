// Reading of a PCI id written as hexadecimal text, shared by both plug-ins.
#ifndef ZEBSTORELIBTALKER_HEXTEXT_H
#define ZEBSTORELIBTALKER_HEXTEXT_H

#include <string>

namespace hextext {

// The digit's value, or -1 for a character that is not a hexadecimal digit.
inline int digit(char c)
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

// Leading white space and a 0x prefix are taken, a sign is not; reading stops
// at the first character that is not a digit, and no digit reads as 0. The
// value is read in 64 bits on every build; one beyond reads as all ones.
inline unsigned long long read(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        i += 2;
    }
    unsigned long long value = 0;
    for (int d; i < text.size() && (d = digit(text[i])) >= 0; ++i) {
        value = value > (~0ULL >> 4) ? ~0ULL : value * 16 + static_cast<unsigned int>(d);
    }
    return value;
}

}  // namespace hextext

#endif
