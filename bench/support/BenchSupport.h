// Small helpers that the whole-run benchmarks share: timing, files, counting,
// starting programs on the host double, the shell commands of a host journal
// and the package's do-nothing utilities script.
#ifndef BENCH_SUPPORT_BENCHSUPPORT_H
#define BENCH_SUPPORT_BENCHSUPPORT_H

#include <libxml/parser.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// The parse options of the catalogue reader: dictionary, compact text nodes,
// blank nodes dropped.
const int kPlainParseOptions = XML_PARSE_NOBLANKS | XML_PARSE_COMPACT | XML_PARSE_NONET;

inline double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double msOf(const timeval& t)
{
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0;
}

// A fresh folder under /tmp for one run of a benchmark; empty when none
// could be made.
inline std::filesystem::path makeWorkFolder(const std::string& prefix)
{
    std::string templ = "/tmp/" + prefix + ".XXXXXX";
    if (mkdtemp(templ.data()) == nullptr) {
        std::perror("mkdtemp");
        return std::filesystem::path();
    }
    return templ;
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

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

inline double fastest(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

// A descriptor, closed when it goes.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = fd;
    }

private:
    int m_fd;
};

struct Run {
    double ms = 0;
    // User and system time of the process and of the commands it started.
    double cpuMs = 0;
    long maxRssKiB = 0;
    int status = -1;
    // Standard output, when spawn was asked to keep it.
    std::string out;
    // The process's id, once started.
    pid_t pid = -1;
};

// Starts a program in a folder, standard error on /dev/null and standard
// output there too or, with keepOutput, in Run::out. With a host folder the
// host double is preloaded (HOSTSIM_LIB, which each benchmark's CMake
// defines), as the runs and the commands they start see it. Timed from fork
// to reaped exit.
inline Run spawn(const std::filesystem::path& dir, std::vector<std::string> args,
                 const std::filesystem::path& host, bool keepOutput = false)
{
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    Run run;
    int ends[2] = {-1, -1};
    if (keepOutput && pipe2(ends, O_CLOEXEC) != 0) {
        return run;
    }
    Fd readEnd(ends[0]);
    Fd writeEnd(ends[1]);
    auto start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) {
            _exit(127);
        }
        int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        dup2(keepOutput ? writeEnd.get() : null, 1);
        dup2(null, 2);
        if (!host.empty()) {
            setenv("HOSTSIM_DIR", host.c_str(), 1);
            setenv("LD_PRELOAD", HOSTSIM_LIB, 1);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    writeEnd.reset();
    if (pid < 0) {
        return run;
    }
    run.pid = pid;
    char buf[256];
    for (ssize_t n; keepOutput && (n = read(readEnd.get(), buf, sizeof(buf))) > 0;) {
        run.out.append(buf, static_cast<size_t>(n));
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    run.ms = msSince(start);
    run.cpuMs = msOf(usage.ru_utime) + msOf(usage.ru_stime);
    run.maxRssKiB = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The runs of one kind, in the order they were made.
struct Series {
    std::vector<double> ms;
    std::vector<double> cpuMs;
    long maxRssKiB = 0;
    bool ok = true;

    void add(const Run& run)
    {
        ms.push_back(run.ms);
        cpuMs.push_back(run.cpuMs);
        maxRssKiB = std::max(maxRssKiB, run.maxRssKiB);
        ok = ok && run.status == 0;
    }
    // Runs in step with another series, added up run by run.
    void add(const Series& other)
    {
        for (size_t i = 0; i < other.ms.size(); ++i) {
            if (i < ms.size()) {
                ms[i] += other.ms[i];
                cpuMs[i] += other.cpuMs[i];
            } else {
                ms.push_back(other.ms[i]);
                cpuMs.push_back(other.cpuMs[i]);
            }
        }
        ok = ok && other.ok;
    }
};

// First words of the shell commands that the host double answers itself
// (sim/host/README.md); they never reach a shell.
const char* const kAnsweredCommands[] = {"lsmod", "modprobe", "/sbin/modprobe", "rmmod", "insmod",
                                         "mknod", "/bin/mknod", "rpm"};

inline bool answeredByTheDouble(const std::string& command)
{
    const std::string first = command.substr(0, command.find(' '));
    for (const char* word : kAnsweredCommands) {
        if (first == word) {
            return true;
        }
    }
    return first == "grep" && command.find("modules.builtin") != std::string::npos;
}

// The "system: " lines of a host journal, in order.
struct Commands {
    std::vector<std::string> toShell;
    std::vector<std::string> answered;
};

inline Commands commandsOf(const std::string& journal)
{
    Commands commands;
    const std::string tag = "system: ";
    size_t at = 0;
    while (at < journal.size()) {
        size_t end = journal.find('\n', at);
        if (end == std::string::npos) {
            end = journal.size();
        }
        const std::string line = journal.substr(at, end - at);
        if (line.compare(0, tag.size(), tag) == 0) {
            const std::string command = line.substr(tag.size());
            (answeredByTheDouble(command) ? commands.answered : commands.toShell).push_back(command);
        }
        at = end + 1;
    }
    return commands;
}

// "2 x "a", 1 x "b"" for a, a, b.
inline std::string summary(const std::vector<std::string>& commands)
{
    std::string text;
    for (size_t i = 0; i < commands.size();) {
        size_t j = i;
        while (j < commands.size() && commands[j] == commands[i]) {
            ++j;
        }
        text += (text.empty() ? "" : ", ") + std::to_string(j - i) + " x \"" + commands[i] + "\"";
        i = j;
    }
    return text.empty() ? "none" : text;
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
