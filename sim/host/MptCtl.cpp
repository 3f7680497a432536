// The double's mpt control devices, /dev/mpt2ctl and /dev/mpt3ctl: opens,
// the adapter-information and hard-reset requests and closes are played from
// the scenario. The real devices are never opened, with or without a scenario.
//
// Scenario keys:
//   mpt2ctl, mpt3ctl     present | absent (default) | n: the first n-1 opens
//                        fail, the n-th and later succeed; counted from the
//                        journal, so across processes that share the folder
//   mpt.adapter.<n>      PCI location word answered for adapter n
//   mpt.reset.<n>        "refuse" makes the hard reset of adapter n fail
// A device descriptor is a real descriptor on /dev/null, remembered here;
// ioctl on any other descriptor goes to the C library unchanged.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "HostSim.h"

namespace {

const char* const kDevices[] = {"/dev/mpt2ctl", "/dev/mpt3ctl"};

// Request numbers and record layouts of the control interface.
constexpr uint32_t kIocInfoRequest = 0xC05C4C11u;
constexpr uint32_t kHardResetRequest = 0xC00C4C18u;
constexpr size_t kAdapterOffset = 0;
constexpr size_t kPortOffset = 4;
constexpr size_t kMaxSizeOffset = 8;
constexpr size_t kPciLocationOffset = 84;
constexpr size_t kIocInfoSize = 92;
constexpr size_t kHardResetSize = 12;
static_assert(((kIocInfoRequest >> 16) & 0x3FFFu) == kIocInfoSize, "adapter-information record size");
static_assert(((kHardResetRequest >> 16) & 0x3FFFu) == kHardResetSize, "hard-reset record size");
static_assert(kPciLocationOffset + 4 <= kIocInfoSize, "PCI location inside the record");

uint32_t getLe32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void putLe32(unsigned char* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

// Open device descriptors. A plain array, so it lives through static
// destruction, when closes still arrive.
struct Slot {
    int fd;
    const char* device;  // null: free
};
Slot g_slots[64];
std::mutex g_slotsLock;

const char* deviceOf(int fd)
{
    std::lock_guard<std::mutex> lock(g_slotsLock);
    for (const Slot& slot : g_slots) {
        if (slot.device != nullptr && slot.fd == fd) {
            return slot.device;
        }
    }
    return nullptr;
}

bool remember(int fd, const char* device)
{
    std::lock_guard<std::mutex> lock(g_slotsLock);
    for (Slot& slot : g_slots) {
        if (slot.device == nullptr) {
            slot.fd = fd;
            slot.device = device;
            return true;
        }
    }
    return false;
}

const char* forget(int fd)
{
    std::lock_guard<std::mutex> lock(g_slotsLock);
    for (Slot& slot : g_slots) {
        if (slot.device != nullptr && slot.fd == fd) {
            const char* device = slot.device;
            slot.device = nullptr;
            return device;
        }
    }
    return nullptr;
}

const char* knownDevice(const char* path)
{
    if (path == nullptr) {
        return nullptr;
    }
    for (const char* device : kDevices) {
        if (std::strcmp(path, device) == 0) {
            return device;
        }
    }
    return nullptr;
}

const char* accessMode(int flags)
{
    switch (flags & O_ACCMODE) {
    case O_RDONLY:
        return "rdonly";
    case O_WRONLY:
        return "wronly";
    case O_RDWR:
        return "rdwr";
    default:
        return "ioctl";
    }
}

// Whether this open of the device, counting the ones journaled before, succeeds.
bool opens(const char* device)
{
    std::string name = std::strrchr(device, '/') + 1;
    std::string value = hostsim::setting(name, "absent");
    if (value == "present") {
        return true;
    }
    char* end = nullptr;
    unsigned long first = std::strtoul(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || first < 1) {
        return false;
    }
    unsigned long earlier = static_cast<unsigned long>(hostsim::journalCount(std::string("mpt: open ") + device + " "));
    return earlier + 1 >= first;
}

std::string adapterKey(uint32_t adapter) { return "mpt.adapter." + std::to_string(adapter); }

// The record fields that both requests journal.
std::string header(const char* what, const char* device, uint32_t request, const unsigned char* rec)
{
    return std::string("mpt: ") + what + " " + device + " adapter=" + std::to_string(getLe32(rec + kAdapterOffset)) +
           " port=" + std::to_string(getLe32(rec + kPortOffset)) +
           " size=" + std::to_string((request >> 16) & 0x3FFFu) +
           " maxsize=" + std::to_string(getLe32(rec + kMaxSizeOffset));
}

int answer(const std::string& line, int result, int error)
{
    hostsim::journal(line + " -> " + std::to_string(result));
    if (result != 0) {
        errno = error;
    }
    return result;
}

int iocInfo(const char* device, uint32_t request, unsigned char* rec)
{
    std::string line = header("iocinfo", device, request, rec);
    std::vector<std::string> word = hostsim::settings(adapterKey(getLe32(rec + kAdapterOffset)));
    if (word.empty()) {
        return answer(line, -1, ENODEV);
    }
    putLe32(rec + kPciLocationOffset, static_cast<uint32_t>(std::strtoul(word.back().c_str(), nullptr, 0)));
    return answer(line, 0, 0);
}

int hardReset(const char* device, uint32_t request, const unsigned char* rec)
{
    std::string line = header("hardreset", device, request, rec);
    uint32_t adapter = getLe32(rec + kAdapterOffset);
    if (hostsim::setting("mpt.reset." + std::to_string(adapter)) == "refuse") {
        return answer(line, -1, EIO);
    }
    if (hostsim::settings(adapterKey(adapter)).empty()) {
        return answer(line, -1, ENODEV);
    }
    return answer(line, 0, 0);
}

}  // namespace

namespace hostsim {

bool mptDevice(const char* path) { return knownDevice(path) != nullptr; }

int mptOpen(const char* path, int flags)
{
    using OpenFn = int (*)(const char*, int, ...);
    static OpenFn realOpen = real<OpenFn>("open");
    const char* device = knownDevice(path);
    if (!active()) {
        errno = ENOENT;
        return -1;
    }
    std::string line = std::string("mpt: open ") + device + " " + accessMode(flags);
    if (!opens(device)) {
        journal(line + " fail");
        errno = ENOENT;
        return -1;
    }
    int fd = realOpen("/dev/null", O_RDWR | O_CLOEXEC);
    if (fd >= 0 && !remember(fd, device)) {
        ::close(fd);
        fd = -1;
        errno = EMFILE;
    }
    int error = errno;
    journal(line + (fd >= 0 ? " ok" : " fail"));
    errno = error;
    return fd;
}

void mptForget(int fd) { forget(fd); }

}  // namespace hostsim

// glibc's prototype; the record comes as the third argument.
extern "C" int ioctl(int fd, unsigned long request, ...) __THROW
{
    using IoctlFn = int (*)(int, unsigned long, ...);
    static IoctlFn realIoctl = hostsim::real<IoctlFn>("ioctl");
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    const char* device = deviceOf(fd);
    if (device == nullptr) {
        return realIoctl(fd, request, arg);
    }
    // The kernel takes the request number as 32 bits.
    uint32_t number = static_cast<uint32_t>(request);
    auto* rec = static_cast<unsigned char*>(arg);
    if (rec != nullptr && number == kIocInfoRequest) {
        return iocInfo(device, number, rec);
    }
    if (rec != nullptr && number == kHardResetRequest) {
        return hardReset(device, number, rec);
    }
    char hex[16];
    std::snprintf(hex, sizeof(hex), "0x%08x", static_cast<unsigned>(number));
    return answer(std::string("mpt: ioctl ") + device + " request=" + hex, -1, rec == nullptr ? EFAULT : EINVAL);
}

extern "C" int close(int fd)
{
    using CloseFn = int (*)(int);
    static CloseFn realClose = hostsim::real<CloseFn>("close");
    const char* device = forget(fd);
    if (device != nullptr) {
        hostsim::journal(std::string("mpt: close ") + device);
    }
    return realClose(fd);
}
