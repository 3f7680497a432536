// A package folder for one end-to-end test: ctrlpkg and the test modules in
// a temporary folder, config.xml, package.xml and the modules' plan written
// by the test, and runs of the real ctrlpkg in it.
#ifndef TESTS_ENGINE_PACKAGEFOLDER_H
#define TESTS_ENGINE_PACKAGEFOLDER_H

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Launcher.h"
#include "TempDir.h"

// One CONTEXT_TYPE of config.xml; an empty field writes no child.
struct Context {
    std::string strPriority;
    std::string strInvModule;
    std::string strInvEntry;
    std::string strUpdModule;
    std::string strUpdEntry;
};

// A context whose inventory and update entries are those of one test module.
inline Context moduleContext(const std::string& strPriority, const std::string& strTag)
{
    const std::string strModule = "./libTestMod" + strTag + ".so";
    return Context{strPriority, strModule, "GetSelectiveInventory", strModule, "UpdateDevice"};
}

struct RunResult {
    int nExitStatus = -1;
    std::string strStdout;
};

// "<source name>:<line>: <text>" as the debug log writes it after the time stamp.
inline std::string logEntry(const std::string& strSource, unsigned int nLine, const std::string& strText)
{
    std::ostringstream oss;
    oss << ": " << std::setw(25) << strSource << ":" << std::setw(5) << nLine << ": " << strText;
    return oss.str();
}

class PackageFolder {
public:
    PackageFolder()
    {
        link(CTRLPKG_EXE, "ctrlpkg");
        for (const char* tag : {"A", "B", "C"}) {
            const std::string strName = std::string("libTestMod") + tag + ".so";
            link(std::string(TEST_MODULE_DIR) + "/" + strName, strName);
        }
    }

    const std::string& path() const { return m_dir.path(); }
    // Puts a link to strTarget into the folder under strName.
    void link(const std::string& strTarget, const std::string& strName) const
    {
        if (symlink(strTarget.c_str(), file(strName).c_str()) != 0) {
            ADD_FAILURE() << "cannot link " << strName;
        }
    }
    // A variable set for the runs of ctrlpkg only (LD_PRELOAD, say).
    void environment(const std::string& strName, const std::string& strValue)
    {
        m_vEnvironment.emplace_back(strName, strValue);
    }
    // Runs ctrlpkg with its standard output and error closed, as a caller may.
    void closeStandardStreams() { m_bCloseStandardStreams = true; }
    // A run still going after this many seconds is killed and fails the test.
    void timeLimit(unsigned int nSeconds) { m_nTimeLimitSeconds = nSeconds; }
    std::string file(const std::string& strName) const { return m_dir.file(strName); }
    bool exists(const std::string& strName) const { return access(file(strName).c_str(), F_OK) == 0; }
    void write(const std::string& strName, const std::string& strText) const { m_dir.write(strName, strText); }
    std::string read(const std::string& strName) const { return m_dir.read(strName); }

    void config(const std::vector<Context>& vContexts) const
    {
        std::ostringstream oss;
        oss << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CONFIG>\n  <CONTEXT>\n";
        for (const Context& c : vContexts) {
            oss << "    <CONTEXT_TYPE name=\"ctx" << c.strPriority << "\">\n";
            child(oss, "Priority", c.strPriority);
            child(oss, "INV_MODULE", c.strInvModule);
            child(oss, "INV_INTERFACE", c.strInvEntry);
            child(oss, "UPDATE_MODULE", c.strUpdModule);
            child(oss, "UPDATE_INTERFACE", c.strUpdEntry);
            oss << "    </CONTEXT_TYPE>\n";
        }
        oss << "  </CONTEXT>\n</CONFIG>\n";
        write("config.xml", oss.str());
    }

    void package(const std::string& strComponentType) const
    {
        write("package.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<SoftwareComponent vendorVersion=\"2.0\">\n"
              "  <ComponentType value=\"" + strComponentType + "\"><Display>Firmware</Display></ComponentType>\n"
              "  <SupportedDevices>\n"
              "    <Device componentID=\"1001\"><Display>HBA</Display>\n"
              "      <PCIInfo deviceID=\"0097\" subDeviceID=\"3090\" vendorID=\"1000\" subVendorID=\"1000\"/>\n"
              "    </Device>\n"
              "  </SupportedDevices>\n"
              "</SoftwareComponent>\n");
    }

    void plan(const std::vector<std::string>& vLines) const
    {
        std::string strText;
        for (const std::string& strLine : vLines) {
            strText += strLine + "\n";
        }
        write("testmodule.plan", strText);
    }

    // The modules' calls, in order: "<tag> <inv|upd> <records on entry>".
    std::vector<std::string> journal() const { return lines(file("testmodule.journal")); }

    // The debug log with each line's time stamp cut off; lines without one
    // (the rest of a text with line breaks) are kept whole.
    std::vector<std::string> log(const std::string& strName) const
    {
        static const std::regex stamp(R"(^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\] )");
        std::vector<std::string> out;
        for (const std::string& strLine : lines(file(strName))) {
            out.push_back(std::regex_replace(strLine, stamp, "", std::regex_constants::format_first_only));
        }
        return out;
    }

    // In a sanitizer build the leak check covers every run; a run that ends
    // through an exception leaves the controller behind on purpose, so it
    // is run with the leak check off.
    enum class Leaks { Checked, LeftOnPurpose };

    // The status a sanitizer finding gives a run in place of ctrlpkg's own.
    static constexpr int kSanitizerFinding = 86;

    RunResult run(const std::vector<std::string>& vArgs, Leaks eLeaks = Leaks::Checked) const
    {
        RunResult result;
        const std::string strOut = file(".stdout");
        std::fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            int fd = ::open(strOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || chdir(path().c_str()) != 0) {
                _exit(127);
            }
            dup2(fd, 1);
            if (m_bCloseStandardStreams) {
                close(1);
                close(2);
            }
            const std::string strLsan = eLeaks == Leaks::Checked
                ? "suppressions=" LSAN_SUPPRESSIONS ":print_suppressions=0"
                : "detect_leaks=0";
            setenv("LSAN_OPTIONS", strLsan.c_str(), 1);
            // A preloaded double comes before the sanitizer's runtime, and
            // the plug-ins carry base utilities that bind to ctrlpkg's (the
            // same definitions: only a size that differs is reported).
            std::string strAsan = "verify_asan_link_order=0:detect_odr_violation=1:exitcode=" +
                                  std::to_string(kSanitizerFinding);
#if defined(__SANITIZE_ADDRESS__)
            if (eLeaks == Leaks::Checked) {
                // The plug-ins stay mapped to the end, so the leak report
                // names their frames; each block keeps the allocator's frame
                // and its caller's only, so a suppression matches the
                // function that makes a kept block, not all it calls.
                setenv("HOSTSIM_KEEP_MODULES", "1", 1);
                strAsan += ":malloc_context_size=2";
            }
#endif
            setenv("ASAN_OPTIONS", strAsan.c_str(), 1);
            const std::string strUbsan = "halt_on_error=1:print_stacktrace=1:exitcode=" +
                                         std::to_string(kSanitizerFinding);
            setenv("UBSAN_OPTIONS", strUbsan.c_str(), 1);
            // Under an emulator a preloaded library goes to the program, not
            // to the emulator itself.
            std::vector<std::string> vWords = testLauncher();
            const bool bEmulated = !vWords.empty();
            for (const auto& var : m_vEnvironment) {
                if (bEmulated && var.first == "LD_PRELOAD") {
                    vWords.push_back("-E");
                    vWords.push_back(var.first + "=" + var.second);
                } else if (var.first == "ASAN_OPTIONS" || var.first == "LSAN_OPTIONS" ||
                           var.first == "UBSAN_OPTIONS") {
                    // A test's sanitizer options come after the ones above.
                    const std::string strJoined = std::string(std::getenv(var.first.c_str())) + ":" +
                                                  var.second;
                    setenv(var.first.c_str(), strJoined.c_str(), 1);
                } else {
                    setenv(var.first.c_str(), var.second.c_str(), 1);
                }
            }
            vWords.push_back("./ctrlpkg");
            vWords.insert(vWords.end(), vArgs.begin(), vArgs.end());
            std::vector<char*> argv;
            for (std::string& s : vWords) {
                argv.push_back(&s[0]);
            }
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        if (pid > 0 && waitFor(pid, status) && WIFEXITED(status)) {
            result.nExitStatus = WEXITSTATUS(status);
        }
        // Also a run that is expected to fail must not hide a finding.
        EXPECT_NE(result.nExitStatus, kSanitizerFinding)
            << "sanitizer finding in ctrlpkg (see its standard error)";
        result.strStdout = read(".stdout");
        return result;
    }

private:
    bool m_bCloseStandardStreams = false;
    unsigned int m_nTimeLimitSeconds = 0;  // 0: no limit

    // Waits for the run; past the time limit it kills it, so that a run that
    // hangs fails the test instead of holding it.
    bool waitFor(pid_t pid, int& status) const
    {
        if (m_nTimeLimitSeconds == 0) {
            return waitpid(pid, &status, 0) == pid;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(m_nTimeLimitSeconds);
        for (;;) {
            const pid_t ended = waitpid(pid, &status, WNOHANG);
            if (ended != 0) {
                return ended == pid;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                ADD_FAILURE() << "ctrlpkg was still running after " << m_nTimeLimitSeconds << " s and was killed";
                return false;
            }
            usleep(5000);
        }
    }

    static void child(std::ostringstream& oss, const char* pszName, const std::string& strValue)
    {
        if (!strValue.empty()) {
            oss << "      <" << pszName << " value=\"" << strValue << "\"/>\n";
        }
    }

    static std::vector<std::string> lines(const std::string& strPath)
    {
        std::vector<std::string> out;
        std::ifstream in(strPath);
        for (std::string strLine; std::getline(in, strLine);) {
            out.push_back(strLine);
        }
        return out;
    }

    TempDir m_dir;
    std::vector<std::pair<std::string, std::string>> m_vEnvironment;
};

#endif
