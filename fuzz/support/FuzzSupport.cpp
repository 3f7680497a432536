// The private folder, file helpers, the quiet libxml2 and the shell stand-in.
#include "FuzzSupport.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <ftw.h>
#include <libxml/parser.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Moves the process into a private folder while the command line keeps its original meaning, and
// supplies file helpers, a fatal check and a replacement for system(). EnterPrivateFolder records
// the start folder first, because the path functions build on it, then rewrites the arguments and
// only then changes folder. The file helpers resolve relative names against the current folder, so
// targets call them after that step. The shield depth links CHostShield with system(): above zero,
// no command runs.
std::string g_folder;
std::string g_startFolder;
// A count instead of a flag, so the end of an inner shield leaves an outer one in force.
int g_shieldDepth = 0;

// libFuzzer flags whose value is a path; the value of -seed_inputs is a list.
const char* const kPathFlags[] = {
    "-artifact_prefix=", "-exact_artifact_path=", "-dict=", "-merge_control_file=",
    "-features_dir=",    "-data_flow_trace=",     "-mutation_graph_file=",
};
const char* const kArtifactFlag = "-artifact_prefix=";
const char* const kSeedInputsFlag = "-seed_inputs=";

bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

std::string absolute(const std::string& path)
{
    if (!path.empty() && path[0] == '/') {
        return path;
    }
    return g_startFolder + "/" + path;
}

// Each item is made absolute by itself: started in /w, "a,/b" becomes "/w/a,/b". A leading '@'
// names a file that holds the list, so only the path behind it changes and the file's content is
// left alone.
std::string absoluteList(const std::string& list)
{
    if (!list.empty() && list[0] == '@') {
        return "@" + absolute(list.substr(1));
    }
    std::string out;
    std::string::size_type start = 0;
    while (start <= list.size()) {
        std::string::size_type comma = list.find(',', start);
        if (comma == std::string::npos) {
            comma = list.size();
        }
        if (!out.empty()) {
            out += ",";
        }
        out += absolute(list.substr(start, comma - start));
        start = comma + 1;
    }
    return out;
}

std::string rewriteArgument(const std::string& arg, bool& hasArtifactPrefix)
{
    if (arg.empty()) {
        return arg;
    }
    // Whatever does not start with '-' is taken as a corpus folder or input file.
    if (arg[0] != '-') {
        return absolute(arg);
    }
    if (startsWith(arg, kSeedInputsFlag)) {
        return kSeedInputsFlag + absoluteList(arg.substr(std::strlen(kSeedInputsFlag)));
    }
    for (const char* flag : kPathFlags) {
        if (!startsWith(arg, flag)) {
            continue;
        }
        std::string value = arg.substr(std::strlen(flag));
        if (std::strcmp(flag, kArtifactFlag) == 0) {
            hasArtifactPrefix = true;
            // A prefix, not a folder: an empty one means the start folder.
            return flag + (value.empty() ? g_startFolder + "/" : absolute(value));
        }
        return flag + absolute(value);
    }
    return arg;
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return std::remove(path);
}

void removePrivateFolder()
{
    if (!g_folder.empty()) {
        // FTW_DEPTH visits a folder after its content, so remove() finds it empty. FTW_PHYS keeps
        // the walk from following symbolic links: the link goes, its target stays.
        nftw(g_folder.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
}

void quietError(void*, const char*, ...) {}

}  // namespace

namespace fuzz {

void EnterPrivateFolder(int* argc, char*** argv)
{
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof(cwd)) == nullptr) {
        Fail("getcwd", __FILE__, __LINE__);
    }
    g_startFolder = cwd;

    // Kept for the whole process: libFuzzer holds on to the pointers.
    static std::vector<std::string> args;
    static std::vector<char*> pointers;
    bool hasArtifactPrefix = false;
    for (int i = 1; i < *argc; ++i) {
        args.push_back(rewriteArgument((*argv)[i], hasArtifactPrefix));
    }
    // Without a prefix, findings would land in the current folder, which is the private one and is
    // removed at exit.
    if (!hasArtifactPrefix) {
        args.push_back(std::string(kArtifactFlag) + g_startFolder + "/");
    }
    pointers.push_back((*argv)[0]);
    // Pointers are taken only once args is complete; a later push_back could move the strings and
    // leave them dangling.
    for (std::string& arg : args) {
        pointers.push_back(&arg[0]);
    }
    // The terminating null belongs to argv but not to argc, hence the size minus one below.
    pointers.push_back(nullptr);
    *argc = static_cast<int>(pointers.size() - 1);
    *argv = pointers.data();

    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/ctrlpkg-fuzz-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern holds the real folder name from here on.
    if (mkdtemp(&pattern[0]) == nullptr || chdir(pattern.c_str()) != 0) {
        Fail("private folder", __FILE__, __LINE__);
    }
    g_folder = pattern;
    std::atexit(removePrivateFolder);
}

const std::string& PrivateFolder()
{
    return g_folder;
}

void WriteFile(const std::string& name, const void* data, std::size_t size)
{
    RemoveFile(name);
    // O_EXCL makes the open fail if the name still exists, so an old file is never reused.
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        Fail(name.c_str(), __FILE__, __LINE__);
    }
    const char* p = static_cast<const char*>(data);
    // One write may take only part of the bytes; the loop goes on with the rest. Empty input skips
    // it and leaves an empty file.
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n <= 0) {
            Fail(name.c_str(), __FILE__, __LINE__);
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    ::close(fd);
}

void WriteFile(const std::string& name, const std::string& text)
{
    WriteFile(name, text.data(), text.size());
}

void RemoveFile(const std::string& name)
{
    if (::unlink(name.c_str()) != 0 && errno != ENOENT) {
        Fail(name.c_str(), __FILE__, __LINE__);
    }
}

std::string ReadFile(const std::string& name)
{
    std::string text;
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return text;
    }
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof(buffer))) > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

void QuietXml()
{
    xmlSetGenericErrorFunc(nullptr, quietError);
}

CHostShield::CHostShield()
{
    ++g_shieldDepth;
}

CHostShield::~CHostShield()
{
    --g_shieldDepth;
}

void Fail(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "==fuzz check failed== %s at %s:%d\n", what, file, line);
    std::fflush(stderr);
    // The trap bypasses normal exit, so the private folder stays behind after a failed check.
    __builtin_trap();
}

}  // namespace fuzz

// Binds before the C library's for the product linked into the target.
extern "C" int system(const char* command)
{
    if (g_shieldDepth > 0) {
        // Callers see 0, the status of a command that succeeded.
        return 0;
    }
    using SystemFn = int (*)(const char*);
    // RTLD_NEXT skips this definition and finds the C library's; a plain lookup could return this
    // function and recurse. The result is kept after the first unshielded call.
    static SystemFn real = reinterpret_cast<SystemFn>(dlsym(RTLD_NEXT, "system"));
    return real != nullptr ? real(command) : -1;
}
