// The host double's shared core. Reads and writes its own files through the
// C library's real functions so that its stand-ins never call themselves.
#include "HostSim.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace hostsim {

namespace {

using OpenFn = int (*)(const char*, int, ...);

// The lookup skips the double's own open, which would send the path through the device test and
// the map. The mode matters only to calls that create a file.
int realOpen(const char* path, int flags, mode_t mode = 0)
{
    static OpenFn fn = real<OpenFn>("open");
    return fn(path, flags, mode);
}

// A file that cannot be opened reads as empty text, so a missing scenario simply has no settings
// and a missing journal no lines.
std::string readWhole(const std::string& path)
{
    std::string text;
    int fd = realOpen(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return text;
    }
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof(buf))) > 0) {
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

// A last line without a line feed still counts, and a closing line feed adds no empty line:
// "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Fixed host paths that the double keeps inside the test folder.
const char* const kMappedPrefixes[] = {
    "/etc/vmware-release",
    "/opt/vantor/",
    "/scratch/opt/vantor/",
    "/lib/modules/",
};

}  // namespace

bool active()
{
    // The environment is read on every call, so a change takes effect at once. An empty value
    // counts as unset.
    const char* d = std::getenv("HOSTSIM_DIR");
    return d != nullptr && *d != '\0';
}

std::string dir()
{
    const char* d = std::getenv("HOSTSIM_DIR");
    return d != nullptr ? std::string(d) : std::string();
}

std::vector<std::string> settings(const std::string& key)
{
    std::vector<std::string> values;
    if (!active()) {
        return values;
    }
    for (const std::string& line : lines(readWhole(dir() + "/host.scenario"))) {
        size_t eq = line.find('=');
        // The line splits at its first '=', so a value may hold more of them: "exe=/a=b" gives
        // "/a=b" for exe. The key must match whole, and blanks are not trimmed.
        if (eq != std::string::npos && line.compare(0, eq, key) == 0 && eq == key.size()) {
            values.push_back(line.substr(eq + 1));
        }
    }
    return values;
}

std::string setting(const std::string& key, const std::string& fallback)
{
    std::vector<std::string> values = settings(key);
    // The last line for a key wins. A key that is present with an empty value returns that empty
    // value, not the fallback.
    return values.empty() ? fallback : values.back();
}

void journal(const std::string& line)
{
    if (!active()) {
        return;
    }
    std::string path = dir() + "/host.journal";
    // Appending keeps what the journal already holds, so a run that reuses the folder continues
    // the old one, and counts over the journal include its lines.
    int fd = realOpen(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    // The line and its line feed go out in one write, so that lines appended by several processes
    // stay whole.
    std::string text = line + "\n";
    ssize_t ignored = ::write(fd, text.data(), text.size());
    (void)ignored;
    ::close(fd);
}

std::vector<std::string> journalLines()
{
    if (!active()) {
        return std::vector<std::string>();
    }
    return lines(readWhole(dir() + "/host.journal"));
}

int journalCount(const std::string& prefix)
{
    int count = 0;
    for (const std::string& line : journalLines()) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            ++count;
        }
    }
    return count;
}

std::string mapPath(const char* path)
{
    if (path == nullptr) {
        // A std::string must not be built from null, so null becomes an empty path.
        return std::string();
    }
    if (!active()) {
        return path;
    }
    for (const char* prefix : kMappedPrefixes) {
        // This compares text from the start of the path. With the folder /tmp/t,
        // "/lib/modules/5/x" becomes "/tmp/t/root/lib/modules/5/x", while "/lib/modules" without
        // the closing slash stays unchanged.
        if (std::strncmp(path, prefix, std::strlen(prefix)) == 0) {
            return dir() + "/root" + path;
        }
    }
    return path;
}

}  // namespace hostsim
