// The two storelib answers a controller object reads: controller information
// (command 1/0) and PCI information (command 1/0x0B), read by named offsets.
#ifndef ENUMSTORLIBDEVICES_SLCTRLANSWERS_H
#define ENUMSTORLIBDEVICES_SLCTRLANSWERS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "LittleEndian.h"

namespace SLCtrlInfoAnswer {

constexpr std::size_t kSize = 2384;

constexpr std::size_t kVendorId = 0;
constexpr std::size_t kDeviceId = 2;
constexpr std::size_t kSubVendorId = 4;
constexpr std::size_t kSubDeviceId = 6;

constexpr std::size_t kComponentCount = 180;
constexpr std::size_t kComponents = 184;
constexpr std::size_t kComponentSize = 72;
// The name runs up to the version field of its entry.
constexpr std::size_t kComponentName = 0;
constexpr std::size_t kComponentNameSize = 8;
constexpr std::size_t kComponentVersion = 8;
constexpr std::size_t kComponentVersionSize = 32;
// The entries that lie whole within the answer.
constexpr std::uint32_t kMaxComponents = 30;

// The product name runs up to the firmware field.
constexpr std::size_t kProductName = 1344;
constexpr std::size_t kProductNameSize = 256;
constexpr std::size_t kFirmware = 1600;
constexpr std::size_t kFirmwareSize = 96;

static_assert(kSize == 0x950, "controller information answer is 2384 bytes");
static_assert(kComponentCount + 4 == kComponents, "count sits right before the entries");
static_assert(kComponentName + kComponentNameSize == kComponentVersion, "name ends at the version");
static_assert(kComponentVersion + kComponentVersionSize <= kComponentSize, "version within its entry");
static_assert(kComponents + kMaxComponents * kComponentSize <= kSize, "30 entries fit");
static_assert(kComponents + (kMaxComponents + 1) * kComponentSize > kSize, "a 31st does not");
static_assert(kProductName + kProductNameSize == kFirmware, "name field ends at the firmware");
static_assert(kFirmware + kFirmwareSize <= kSize, "firmware field within the answer");

}  // namespace SLCtrlInfoAnswer

namespace SLPciInfoAnswer {

constexpr std::size_t kSize = 112;
constexpr std::size_t kBus = 0;
constexpr std::size_t kDevice = 4;
constexpr std::size_t kFunction = 5;

static_assert(kSize == 0x70, "PCI information answer is 112 bytes");
static_assert(kFunction < kSize, "location within the answer");

}  // namespace SLPciInfoAnswer

// Readers over an answer buffer; every read stays inside the buffer.
class CSLAnswerReader {
public:
    explicit CSLAnswerReader(const std::vector<unsigned char>& buffer) : m_buffer(buffer) {}

    // A number that does not lie whole within the buffer reads as 0.
    std::uint8_t u8(std::size_t offset) const
    {
        return fits(offset, 1) ? le::get8(m_buffer.data(), offset) : 0;
    }
    std::uint16_t u16(std::size_t offset) const
    {
        return fits(offset, 2) ? le::get16(m_buffer.data(), offset) : 0;
    }
    std::uint32_t u32(std::size_t offset) const
    {
        return fits(offset, 4) ? le::get32(m_buffer.data(), offset) : 0;
    }
    // The text of a field: up to its first zero byte or the end of the field.
    std::string text(std::size_t offset, std::size_t width) const
    {
        std::string value = field(offset, width);
        std::string::size_type zero = value.find('\0');
        if (zero != std::string::npos) {
            value.erase(zero);
        }
        return value;
    }
    // The whole field, zero bytes included, for callers that trim it.
    std::string field(std::size_t offset, std::size_t width) const
    {
        if (offset >= m_buffer.size()) {
            return std::string();
        }
        std::size_t room = m_buffer.size() - offset;
        return std::string(reinterpret_cast<const char*>(m_buffer.data() + offset),
                           width < room ? width : room);
    }

private:
    bool fits(std::size_t offset, std::size_t width) const
    {
        return offset <= m_buffer.size() && width <= m_buffer.size() - offset;
    }

    const std::vector<unsigned char>& m_buffer;
};

#endif
