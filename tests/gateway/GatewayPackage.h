// A package folder for one gateway test: the working directory, the storelib
// double's builds placed under the names the test asks for, the host double's
// scenario, the debug log and both journals. Use it inside inFreshProcess, so
// that the logger and the loaded libraries start fresh.
#ifndef TESTS_GATEWAY_GATEWAYPACKAGE_H
#define TESTS_GATEWAY_GATEWAYPACKAGE_H

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "HostScenario.h"
#include "Logger.h"
#include "StoreLibSim.h"
#include "TempDir.h"

// The test executable's run path holds this relative folder, which the loader
// searches from the working directory: the package's stand-in for the system
// library folders where the versioned storelib names are found.
const char* const kLoaderSearchDir = "loader-search";

class GatewayPackage {
public:
    GatewayPackage() : m_cwd(m_dir.path())
    {
        CLogger::GetInstance()->Initialize(m_dir.file("debug.log"));
        std::filesystem::copy_file(std::string(CTRL_SOURCE_DIR) + "/tests/fixtures/storelib/doRPM.sh",
                                   m_dir.file("doRPM.sh"));
    }

    const std::string& path() const { return m_dir.path(); }
    const HostScenario& host() const { return m_host; }
    bool exists(const std::string& name) const { return access(m_dir.file(name).c_str(), F_OK) == 0; }
    void write(const std::string& name, const std::string& text) const { m_dir.write(name, text); }

    // Places a build of the double (a file name of sim/storelib/package or
    // sim/storelib/search) at a path of the package folder.
    void place(const std::string& build, const std::string& at) const
    {
        std::string from = std::string(STORELIBSIM_PACKAGE_DIR) + "/" + build;
        if (access(from.c_str(), F_OK) != 0) {
            from = std::string(STORELIBSIM_SEARCH_DIR) + "/" + build;
        }
        std::filesystem::path to = m_dir.file(at);
        std::filesystem::create_directories(to.parent_path());
        std::filesystem::create_symlink(from, to);
    }
    // Every variant under its package file name (libstorelibit in enumerator/).
    void placeAll() const
    {
        for (const char* name : {"libstorelib.so", "libstorelibir.so", "libstorelibir-2.so",
                                 "libstorelibir-3.so"}) {
            place(name, name);
        }
        place("libstorelibit.so", "enumerator/libstorelibit.so");
    }
    // A versioned name where the loader's search finds it.
    void placeSearched(const std::string& versioned) const
    {
        place(versioned, std::string(kLoaderSearchDir) + "/" + versioned);
    }

    // One line of the storelib double's scenario.
    void scenario(const std::string& key, const std::string& value) const
    {
        std::ofstream(m_dir.file(storelibsim::kScenarioFile), std::ios::app) << key << "=" << value << "\n";
    }

    void clearJournal() const { m_dir.write(storelibsim::kJournalFile, ""); }
    std::vector<std::string> journal() const { return lines(m_dir.file(storelibsim::kJournalFile)); }
    // The journal's command lines, each cut to the fields named, in this order.
    std::vector<std::string> commands(const std::vector<std::string>& fields = {"lib", "cmdType", "cmd",
                                                                                 "initOption", "ctrlId"}) const
    {
        std::vector<std::string> out;
        for (const std::string& line : journal()) {
            if (line.compare(0, 4, "cmd ") == 0) {
                out.push_back(pick(line, fields));
            }
        }
        return out;
    }
    // Load and unload lines of the journal.
    std::vector<std::string> loads() const
    {
        std::vector<std::string> out;
        for (const std::string& line : journal()) {
            if (line.compare(0, 4, "cmd ") != 0) {
                out.push_back(line);
            }
        }
        return out;
    }

    // The debug log as "<source file>: <text>" lines (time stamp and line number dropped).
    std::vector<std::string> log() const
    {
        static const std::regex layout(R"(^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\] : *([^ ]*): *\d+: (.*)$)");
        std::vector<std::string> out;
        for (const std::string& line : lines(m_dir.file("debug.log"))) {
            std::smatch m;
            out.push_back(std::regex_match(line, m, layout) ? m[1].str() + ": " + m[2].str() : "BAD " + line);
        }
        return out;
    }

    static std::string field(const std::string& line, const std::string& name)
    {
        std::string key = " " + name + "=";
        size_t at = (" " + line).find(key);
        if (at == std::string::npos) {
            return "-";
        }
        size_t start = at + key.size() - 1;
        size_t end = line.find(' ', start);
        return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    static std::string pick(const std::string& line, const std::vector<std::string>& fields)
    {
        std::string out;
        for (const std::string& name : fields) {
            out += (out.empty() ? "" : " ") + name + "=" + field(line, name);
        }
        return out;
    }

    static std::string hex(const void* data, size_t size)
    {
        static const char digits[] = "0123456789abcdef";
        const unsigned char* p = static_cast<const unsigned char*>(data);
        std::string out;
        for (size_t i = 0; i < size; ++i) {
            out += digits[p[i] >> 4];
            out += digits[p[i] & 0x0F];
        }
        return out;
    }

private:
    static std::vector<std::string> lines(const std::string& path)
    {
        std::vector<std::string> out;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            out.push_back(line);
        }
        return out;
    }

    HostScenario m_host;
    TempDir m_dir;
    ScopedCwd m_cwd;
};

#endif
