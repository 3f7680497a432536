// Stand-in for fread: makes reads of one named file come up short, as if the
// file had shrunk under the reader. Scenario key:
//   fread.short=<file name>:<bytes>
// A read from a stream on a file of that name (without folder) delivers at
// most <bytes> bytes and leaves the stream at end of file; the journal gets
// "fread.short <file name> <delivered> of <asked>". Every other read passes
// through unchanged.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "HostSim.h"

namespace {

using FreadFn = size_t (*)(void*, size_t, size_t, FILE*);
using ReadlinkFn = ssize_t (*)(const char*, char*, size_t);

size_t realFread(void* ptr, size_t size, size_t nmemb, FILE* stream)
{
    static FreadFn fn = hostsim::real<FreadFn>("fread");
    return fn(ptr, size, nmemb, stream);
}

// The base name of the file behind the stream, or "" when unknown.
std::string streamFileName(FILE* stream)
{
    static ReadlinkFn fn = hostsim::real<ReadlinkFn>("readlink");
    std::string link = "/proc/self/fd/" + std::to_string(fileno(stream));
    char target[PATH_MAX];
    ssize_t n = fn(link.c_str(), target, sizeof(target) - 1);
    if (n <= 0) {
        return std::string();
    }
    std::string path(target, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

extern "C" size_t fread(void* ptr, size_t size, size_t nmemb, FILE* stream)
{
    if (size == 0 || nmemb == 0 || stream == nullptr || !hostsim::active()) {
        return realFread(ptr, size, nmemb, stream);
    }
    std::string rule = hostsim::setting("fread.short");
    size_t colon = rule.rfind(':');
    if (colon == std::string::npos || streamFileName(stream) != rule.substr(0, colon)) {
        return realFread(ptr, size, nmemb, stream);
    }
    size_t limit = std::strtoul(rule.c_str() + colon + 1, nullptr, 10);
    size_t items = limit / size < nmemb ? limit / size : nmemb;
    size_t got = realFread(ptr, size, items, stream);
    if (got < nmemb) {
        // Past the last byte, so the stream reports end of file like a real short read.
        std::fseek(stream, 0, SEEK_END);
        std::fgetc(stream);
    }
    hostsim::journal("fread.short " + rule.substr(0, colon) + " " + std::to_string(got * size) + " of " +
                     std::to_string(nmemb * size));
    return got;
}
