// The double's file system view: the fixed host paths of HostSim's path map
// open inside the test folder; the mpt control devices are played by
// MptCtl.cpp; the link /proc/self/exe reads as the scenario's executable path;
// "stat.swap=<file name>" turns a regular file of that name into a FIFO right
// after a stat of it has answered, as if swapped between a check and an open.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "HostSim.h"

namespace {

mode_t modeArgument(int flags, va_list args)
{
    // O_TMPFILE shares bits with O_DIRECTORY, so the whole mask is compared. Testing for any
    // common bit would make a plain O_DIRECTORY open read a mode argument that its caller never
    // passed.
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        return static_cast<mode_t>(va_arg(args, int));
    }
    return 0;
}

// A descriptor the C library just handed out is no device descriptor, even
// when a device descriptor of that number was closed without the double.
int fresh(int fd)
{
    // A failed open passes through untouched; there is no number to forget.
    if (fd >= 0) {
        hostsim::mptForget(fd);
    }
    return fd;
}

// After a stat that found a regular file named as the "stat.swap" key says
// (without folder): the file gives way to a FIFO, journaled as
// "stat.swap <path>". The caller still gets the regular file's answer.
void swapAfterCheck(const std::string& path, int result, mode_t mode)
{
    if (result != 0 || !S_ISREG(mode) || !hostsim::active()) {
        return;
    }
    const std::string name = hostsim::setting("stat.swap");
    const size_t slash = path.rfind('/');
    if (name.empty() || path.substr(slash == std::string::npos ? 0 : slash + 1) != name) {
        return;
    }
    if (unlink(path.c_str()) == 0 && mkfifo(path.c_str(), 0644) == 0) {
        hostsim::journal("stat.swap " + path);
    }
}

}  // namespace

extern "C" int open(const char* path, int flags, ...)
{
    using OpenFn = int (*)(const char*, int, ...);
    static OpenFn realOpen = hostsim::real<OpenFn>("open");
    // The device test comes before the path map and does not ask whether a scenario is active, so
    // a control device path never reaches the real open.
    if (hostsim::mptDevice(path)) {
        return hostsim::mptOpen(path, flags);
    }
    va_list args;
    va_start(args, flags);
    mode_t mode = modeArgument(flags, args);
    va_end(args);
    // The mapped string is a temporary that lives until the end of this statement, which keeps the
    // c_str() pointer valid during the call.
    return fresh(realOpen(hostsim::mapPath(path).c_str(), flags, mode));
}

extern "C" int open64(const char* path, int flags, ...)
{
    using OpenFn = int (*)(const char*, int, ...);
    static OpenFn realOpen = hostsim::real<OpenFn>("open64");
    if (hostsim::mptDevice(path)) {
        return hostsim::mptOpen(path, flags);
    }
    va_list args;
    va_start(args, flags);
    mode_t mode = modeArgument(flags, args);
    va_end(args);
    return fresh(realOpen(hostsim::mapPath(path).c_str(), flags, mode));
}

extern "C" FILE* fopen(const char* path, const char* modes)
{
    using FopenFn = FILE* (*)(const char*, const char*);
    static FopenFn realFopen = hostsim::real<FopenFn>("fopen");
    // The devices are played for descriptor opens only; as a stream they look like missing files.
    if (hostsim::mptDevice(path)) {
        errno = ENOENT;
        return nullptr;
    }
    return realFopen(hostsim::mapPath(path).c_str(), modes);
}

extern "C" FILE* fopen64(const char* path, const char* modes)
{
    using FopenFn = FILE* (*)(const char*, const char*);
    static FopenFn realFopen = hostsim::real<FopenFn>("fopen64");
    if (hostsim::mptDevice(path)) {
        errno = ENOENT;
        return nullptr;
    }
    return realFopen(hostsim::mapPath(path).c_str(), modes);
}

extern "C" int stat(const char* path, struct stat* buf) __THROW
{
    using StatFn = int (*)(const char*, struct stat*);
    static StatFn realStat = hostsim::real<StatFn>("stat");
    const std::string mapped = hostsim::mapPath(path);
    int result = realStat(mapped.c_str(), buf);
    swapAfterCheck(mapped, result, result == 0 ? buf->st_mode : 0);
    return result;
}

extern "C" int lstat(const char* path, struct stat* buf) __THROW
{
    using StatFn = int (*)(const char*, struct stat*);
    static StatFn realLstat = hostsim::real<StatFn>("lstat");
    // Only the path text is changed, so a link inside the test folder is still reported as the
    // link itself.
    return realLstat(hostsim::mapPath(path).c_str(), buf);
}

extern "C" int stat64(const char* path, struct stat64* buf) __THROW
{
    using StatFn = int (*)(const char*, struct stat64*);
    static StatFn realStat = hostsim::real<StatFn>("stat64");
    const std::string mapped = hostsim::mapPath(path);
    int result = realStat(mapped.c_str(), buf);
    swapAfterCheck(mapped, result, result == 0 ? buf->st_mode : 0);
    return result;
}

extern "C" int lstat64(const char* path, struct stat64* buf) __THROW
{
    using StatFn = int (*)(const char*, struct stat64*);
    static StatFn realLstat = hostsim::real<StatFn>("lstat64");
    return realLstat(hostsim::mapPath(path).c_str(), buf);
}

extern "C" int access(const char* path, int type) __THROW
{
    using AccessFn = int (*)(const char*, int);
    static AccessFn realAccess = hostsim::real<AccessFn>("access");
    return realAccess(hostsim::mapPath(path).c_str(), type);
}

// "exe=<path>" answers the link of the running executable; an empty value
// makes the read fail.
extern "C" ssize_t readlink(const char* path, char* buf, size_t len) __THROW
{
    using ReadlinkFn = ssize_t (*)(const char*, char*, size_t);
    static ReadlinkFn realReadlink = hostsim::real<ReadlinkFn>("readlink");
    if (hostsim::active() && std::strcmp(path, "/proc/self/exe") == 0) {
        // The whole list is fetched because setting() would return an empty string both for a
        // missing key and for an empty value. Here the first reads the real link and the second
        // fails. With repeated keys the last line wins.
        std::vector<std::string> exe = hostsim::settings("exe");
        if (!exe.empty()) {
            const std::string& target = exe.back();
            if (target.empty()) {
                errno = ENOENT;
                return -1;
            }
            // As with the real readlink, a long target is cut to the buffer and no zero byte is
            // added: a target of 20 bytes with len 8 copies 8 bytes and returns 8.
            size_t n = target.size() < len ? target.size() : len;
            std::memcpy(buf, target.data(), n);
            return static_cast<ssize_t>(n);
        }
    }
    return realReadlink(hostsim::mapPath(path).c_str(), buf, len);
}
