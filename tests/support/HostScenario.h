// A host double scenario for one test: its own folder named in HOSTSIM_DIR,
// scenario keys, files behind the fixed host paths, and the journal.
#ifndef TESTS_SUPPORT_HOSTSCENARIO_H
#define TESTS_SUPPORT_HOSTSCENARIO_H

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "TempDir.h"

class HostScenario {
public:
    HostScenario() { setenv("HOSTSIM_DIR", m_dir.path().c_str(), 1); }
    ~HostScenario() { unsetenv("HOSTSIM_DIR"); }
    HostScenario(const HostScenario&) = delete;
    HostScenario& operator=(const HostScenario&) = delete;

    const std::string& path() const { return m_dir.path(); }

    void set(const std::string& key, const std::string& value) const
    {
        std::ofstream(m_dir.file("host.scenario"), std::ios::app) << key << "=" << value << "\n";
    }
    // Text of a fixed host path such as /etc/vmware-release.
    void place(const std::string& hostPath, const std::string& text) const
    {
        m_dir.write("root" + hostPath, text);
    }
    std::string hostFile(const std::string& hostPath) const { return m_dir.file("root" + hostPath); }

    std::vector<std::string> journal() const
    {
        std::vector<std::string> out;
        std::ifstream in(m_dir.file("host.journal"));
        for (std::string line; std::getline(in, line);) {
            out.push_back(line);
        }
        return out;
    }
    // The journal lines that begin with prefix, without the prefix.
    std::vector<std::string> journal(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& line : journal()) {
            if (line.compare(0, prefix.size(), prefix) == 0) {
                out.push_back(line.substr(prefix.size()));
            }
        }
        return out;
    }
    std::vector<std::string> commands() const { return journal("system: "); }

private:
    TempDir m_dir;
};

#endif
