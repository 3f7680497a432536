// Shared names of the storelib double: its files in the working directory
// and the digest its journal gives of command data. Test code only.
#ifndef SIM_STORELIB_STORELIBSIM_H
#define SIM_STORELIB_STORELIBSIM_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace storelibsim {

const char* const kScenarioFile = "storelib.scenario";
const char* const kJournalFile = "storelib.journal";

// 32-bit FNV-1a of a byte range, as eight lower-case hexadecimal digits.
inline std::string digest(const void* data, size_t size)
{
    uint32_t hash = 2166136261u;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash ^= p[i];
        hash *= 16777619u;
    }
    char text[9];
    std::snprintf(text, sizeof(text), "%08x", hash);
    return text;
}

}  // namespace storelibsim

#endif
