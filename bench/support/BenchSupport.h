// Small helpers that the whole-run benchmarks share: timing, files, counting
// and the package's do-nothing utilities script.
#ifndef BENCH_SUPPORT_BENCHSUPPORT_H
#define BENCH_SUPPORT_BENCHSUPPORT_H

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string hex(unsigned int value, int width)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%0*x", width, value);
    return text;
}

inline int countOf(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// A doRPM.sh that does nothing and leaves no marker, so what is left of its
// runs is the product's cost of starting it through the shell.
inline void writeIdleUtilitiesScript(const std::filesystem::path& pkg)
{
    namespace fs = std::filesystem;
    writeFile(pkg / "doRPM.sh", "#!/bin/sh\nexit 0\n");
    fs::permissions(pkg / "doRPM.sh", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
}

}  // namespace bench

#endif
