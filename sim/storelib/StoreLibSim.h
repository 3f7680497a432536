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

// Digest of a byte range as eight lower-case hexadecimal digits: 64-bit
// FNV-1a over little-endian 8-byte words (the last bytes one by one), folded
// to 32 bits. Word-wise, so a 64 MiB image costs the double little time.
inline std::string digest(const void* data, size_t size)
{
    uint64_t hash = 14695981039346656037ull;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word = 0;
        for (size_t b = 0; b < 8; ++b) {
            word |= static_cast<uint64_t>(p[i + b]) << (8 * b);
        }
        hash ^= word;
        hash *= 1099511628211ull;
    }
    for (; i < size; ++i) {
        hash ^= p[i];
        hash *= 1099511628211ull;
    }
    char text[9];
    std::snprintf(text, sizeof(text), "%08x", static_cast<unsigned int>(hash ^ (hash >> 32)));
    return text;
}

}  // namespace storelibsim

#endif
