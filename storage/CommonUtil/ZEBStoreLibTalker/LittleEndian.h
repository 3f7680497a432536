// Little-endian readers and writers for records that cross into storelib.
// Byte by byte, so they work at any alignment and on any host order.
#ifndef ZEBSTORELIBTALKER_LITTLEENDIAN_H
#define ZEBSTORELIBTALKER_LITTLEENDIAN_H

#include <cstddef>
#include <cstdint>

namespace le {

// Reads and writes unsigned values of one, two or four bytes at a byte offset from a record's
// base, lowest byte first. No function checks bounds, so the caller must ensure that offset plus
// width stays inside the record. put32 of 0x01020304 at offset 4 stores 04 03 02 01 in bytes 4 to
// 7, and get32 at 4 joins them again.
inline uint8_t get8(const void* base, size_t offset)
{
    return static_cast<const uint8_t*>(base)[offset];
}

inline uint16_t get16(const void* base, size_t offset)
{
    const uint8_t* p = static_cast<const uint8_t*>(base) + offset;
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t get32(const void* base, size_t offset)
{
    const uint8_t* p = static_cast<const uint8_t*>(base) + offset;
    // Widened before shifting, because a top byte of 0x80 or more shifted by 24 would not fit a
    // signed int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline void put8(void* base, size_t offset, uint8_t value)
{
    static_cast<uint8_t*>(base)[offset] = value;
}

inline void put16(void* base, size_t offset, uint16_t value)
{
    uint8_t* p = static_cast<uint8_t*>(base) + offset;
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

inline void put32(void* base, size_t offset, uint32_t value)
{
    uint8_t* p = static_cast<uint8_t*>(base) + offset;
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
    p[3] = static_cast<uint8_t>(value >> 24);
}

}  // namespace le

#endif
