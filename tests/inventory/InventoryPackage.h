// A package folder for one end-to-end inventory test: the real ctrlpkg and
// libCtrlScan.so, the storelib double's builds, the enumerator folder, the
// host double's scenario, and runs of ctrlpkg with the host double preloaded.
#ifndef TESTS_INVENTORY_INVENTORYPACKAGE_H
#define TESTS_INVENTORY_INVENTORYPACKAGE_H

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GatewayPackage.h"
#include "HostScenario.h"
#include "StoreLibSim.h"
#include "TempDir.h"

struct RunResult {
    int nExitStatus = -1;
    std::string strStdout;
};

// One controller as the storelib double answers it. `id` is the id that the
// library receives (selector byte included).
struct SimController {
    unsigned int id;
    std::string vendor;
    std::string device;
    std::string subvendor;
    std::string subdevice;
    std::string product;
    std::string firmware;
    std::string bus;
    std::string pcidevice;
    std::string function;
};

class InventoryPackage {
public:
    InventoryPackage()
    {
        link(CTRLPKG_EXE, "ctrlpkg");
        link(CTRLSCAN_LIB, "libCtrlScan.so");
        link(std::string(STORELIBSIM_PACKAGE_DIR) + "/libstorelib.so", "libstorelib.so");
        link(std::string(STORELIBSIM_PACKAGE_DIR) + "/libstorelibir.so", "libstorelibir.so");
        std::filesystem::copy_file(std::string(CTRL_SOURCE_DIR) + "/tests/fixtures/storelib/doRPM.sh",
                                   m_dir.file("doRPM.sh"));
        std::filesystem::copy_file(std::string(CTRL_SOURCE_DIR) + "/DerarirOVAzed/config.xml",
                                   m_dir.file("config.xml"));
        package("FRMW");
        std::filesystem::create_directories(m_dir.file("enumerator"));
    }

    const std::string& path() const { return m_dir.path(); }
    std::string file(const std::string& name) const { return m_dir.file(name); }
    bool exists(const std::string& name) const { return access(file(name).c_str(), F_OK) == 0; }
    void write(const std::string& name, const std::string& text) const { m_dir.write(name, text); }
    std::string read(const std::string& name) const { return m_dir.read(name); }
    const HostScenario& host() const { return m_host; }

    void package(const std::string& componentType) const
    {
        write("package.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<SoftwareComponent vendorVersion=\"16.00.10.00\">\n"
              "  <ComponentType value=\"" + componentType + "\"><Display>Firmware</Display></ComponentType>\n"
              "  <SupportedDevices>\n"
              "    <Device componentID=\"20741\"><Display>SAS HBA</Display>\n"
              "      <PCIInfo deviceID=\"00e2\" subDeviceID=\"0c01\" vendorID=\"1f3a\" subVendorID=\"1f3a\"/>\n"
              "    </Device>\n"
              "  </SupportedDevices>\n"
              "</SoftwareComponent>\n");
    }

    // An entry of the enumerator folder. "libstorelibit.so" is the library
    // itself, since the gateway loads libstorelibit from there; any other
    // name is an empty file, or a folder when it ends in '/'.
    void enumerate(const std::string& name) const
    {
        if (name == "libstorelibit.so") {
            link(std::string(STORELIBSIM_PACKAGE_DIR) + "/libstorelibit.so", "enumerator/" + name);
        } else if (!name.empty() && name.back() == '/') {
            std::filesystem::create_directories(file("enumerator/" + name));
        } else {
            write("enumerator/" + name, "");
        }
    }
    // The folder's names in the order in which a listing returns them.
    std::vector<std::string> enumeratorOrder() const
    {
        std::vector<std::string> out;
        DIR* dir = opendir(file("enumerator").c_str());
        if (dir == nullptr) {
            return out;
        }
        for (dirent* entry = readdir(dir); entry != nullptr; entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") {
                out.push_back(name);
            }
        }
        closedir(dir);
        return out;
    }

    // config.xml with one context per line of (inventory module, update module),
    // priorities 1, 2, ... in this order; the probe module is linked in.
    void contexts(const std::vector<std::pair<std::string, std::string>>& modules) const
    {
        if (!exists("libRecordProbe.so")) {
            link(RECORD_PROBE_LIB, "libRecordProbe.so");
        }
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CONFIG><CONTEXT>\n";
        int priority = 1;
        for (const auto& m : modules) {
            text += "<CONTEXT_TYPE name=\"c" + std::to_string(priority) + "\"><Priority value=\"" +
                    std::to_string(priority) + "\"/><INV_MODULE value=\"" + m.first +
                    "\"/><INV_INTERFACE value=\"GetSelectiveInventory\"/><UPDATE_MODULE value=\"" +
                    m.second + "\"/><UPDATE_INTERFACE value=\"UpdateDevice\"/></CONTEXT_TYPE>\n";
            ++priority;
        }
        write("config.xml", text + "</CONTEXT></CONFIG>\n");
    }
    // The probe module's lines: one per record the update stage handed it.
    std::vector<std::string> probed() const { return lines(file("records.probe")); }

    void scenario(const std::string& key, const std::string& value) const
    {
        std::ofstream(file(storelibsim::kScenarioFile), std::ios::app) << key << "=" << value << "\n";
    }
    void controller(const SimController& c) const
    {
        char id[16];
        std::snprintf(id, sizeof(id), "0x%08x", c.id);
        const std::string prefix = std::string("ctrl.") + id + ".";
        const std::pair<const char*, const std::string*> fields[] = {
            {"vendor", &c.vendor},       {"device", &c.device},   {"subvendor", &c.subvendor},
            {"subdevice", &c.subdevice}, {"product", &c.product}, {"firmware", &c.firmware},
            {"bus", &c.bus},             {"pcidevice", &c.pcidevice}, {"function", &c.function},
        };
        for (const auto& f : fields) {
            if (!f.second->empty()) {
                scenario(prefix + f.first, *f.second);
            }
        }
    }

    // The storelib double's command lines cut to the fields named.
    std::vector<std::string> commands(const std::vector<std::string>& fields) const
    {
        std::vector<std::string> out;
        for (const std::string& line : lines(file(storelibsim::kJournalFile))) {
            if (line.compare(0, 4, "cmd ") == 0) {
                out.push_back(GatewayPackage::pick(line, fields));
            }
        }
        return out;
    }
    std::vector<std::string> storelibJournal() const { return lines(file(storelibsim::kJournalFile)); }

    // ctrlpkg with the arguments, in the folder, with the host double preloaded.
    RunResult run(const std::vector<std::string>& args) const
    {
        RunResult result;
        const std::string out = file(".stdout");
        std::fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || chdir(path().c_str()) != 0) {
                _exit(127);
            }
            dup2(fd, 1);
            setenv("LD_PRELOAD", HOSTSIM_LIB, 1);
            // The plug-in keeps its enumerator and gateway for the whole run on purpose.
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            std::vector<std::string> copy(args);
            std::vector<char*> argv;
            std::string program = "./ctrlpkg";
            argv.push_back(&program[0]);
            for (std::string& s : copy) {
                argv.push_back(&s[0]);
            }
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
            result.nExitStatus = WEXITSTATUS(status);
        }
        result.strStdout = read(".stdout");
        return result;
    }

    static std::vector<std::string> lines(const std::string& path)
    {
        std::vector<std::string> out;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            out.push_back(line);
        }
        return out;
    }

private:
    void link(const std::string& target, const std::string& name) const
    {
        std::filesystem::create_directories(std::filesystem::path(file(name)).parent_path());
        if (symlink(target.c_str(), file(name).c_str()) != 0) {
            ADD_FAILURE() << "cannot link " << name;
        }
    }

    HostScenario m_host;
    TempDir m_dir;
};

// The inventory document's record of a controller read without failure.
inline std::string pciRecord(const std::string& vendor, const std::string& device,
                             const std::string& subvendor, const std::string& subdevice,
                             const std::string& version, const std::string& name,
                             const std::string& type = "FRMW")
{
    return "<Device  vendorID=\"" + vendor + "\" deviceID=\"" + device + "\" subVendorID=\"" +
           subvendor + "\" subDeviceID=\"" + subdevice + "\"  display=\"\" ><Application componentType=\"" +
           type + "\"  version=\"" + version + "\"  display=\"" + name + "\"/></Device>";
}

inline std::string inventoryDocument(const std::vector<std::string>& records)
{
    std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NXBInventory lang=\"en\">";
    for (const std::string& r : records) {
        doc += r;
    }
    return doc + "</NXBInventory>";
}

#endif
