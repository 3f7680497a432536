// The records of the mpt control device's adapter-information and hard-reset
// requests, with their offsets and request numbers. Written and read through
// the little-endian accessors only.
#ifndef UPDATE_MPTCTLRECORDS_H
#define UPDATE_MPTCTLRECORDS_H

#include <cstddef>
#include <cstdint>

#include "LittleEndian.h"

namespace MptCtl {

const char* const kMpt2Device = "/dev/mpt2ctl";
const char* const kMpt3Device = "/dev/mpt3ctl";

// The header that both requests begin with.
constexpr std::size_t kAdapterNumber = 0;  // u32, the driver's IOC number
constexpr std::size_t kPortNumber = 4;     // u32
constexpr std::size_t kMaxDataSize = 8;    // u32
constexpr std::size_t kHeaderSize = 12;

// Adapter-information record; the driver fills everything after the header.
constexpr std::size_t kIocInfoSize = 92;
constexpr std::size_t kIocInfoPciLocation = 84;  // u32 answer
constexpr std::size_t kIocInfoPciSegment = 88;   // u32, not read
// Adapter numbers the driver may know.
constexpr std::uint32_t kMaxAdapters = 32;

// Hard-reset record: the header alone.
constexpr std::size_t kHardResetSize = kHeaderSize;

static_assert(kIocInfoPciLocation + 4 == kIocInfoPciSegment, "segment follows the location");
static_assert(kIocInfoPciSegment + 4 == kIocInfoSize, "segment ends the record");
static_assert(kIocInfoSize == 92 && kHardResetSize == 12, "record sizes the driver expects");

// ioctl numbers: read and write, type 'L', with the record's size.
constexpr unsigned long requestNumber(unsigned long number, unsigned long size)
{
    return (3UL << 30) | (size << 16) | (static_cast<unsigned long>('L') << 8) | number;
}
constexpr unsigned long kIocInfoRequest = requestNumber(17, kIocInfoSize);
constexpr unsigned long kHardResetRequest = requestNumber(24, kHardResetSize);
static_assert(kIocInfoRequest == 0xC05C4C11UL, "adapter-information request");
static_assert(kHardResetRequest == 0xC00C4C18UL, "hard-reset request");

// The PCI location word of the adapter-information answer.
struct SPciLocation {
    std::uint32_t bus;
    std::uint32_t device;
    std::uint32_t function;
};

inline SPciLocation splitPciLocation(std::uint32_t word)
{
    return SPciLocation{word >> 8, word & 0x1Fu, (word >> 5) & 0x07u};
}

inline void putHeader(void* record, std::uint32_t adapter, std::uint32_t maxDataSize)
{
    le::put32(record, kAdapterNumber, adapter);
    le::put32(record, kPortNumber, 0);
    le::put32(record, kMaxDataSize, maxDataSize);
}

}  // namespace MptCtl

#endif
