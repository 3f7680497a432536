// A package folder for one end-to-end inventory test: the engine tests'
// package folder with the real libCtrlScan.so, the storelib double's builds,
// the enumerator folder and the host double's scenario; ctrlpkg runs with the
// host double preloaded.
#ifndef TESTS_INVENTORY_INVENTORYPACKAGE_H
#define TESTS_INVENTORY_INVENTORYPACKAGE_H

#include <dirent.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GatewayPackage.h"
#include "HostScenario.h"
#include "PackageFolder.h"
#include "StoreLibSim.h"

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
        m_pkg.link(CTRLSCAN_LIB, "libCtrlScan.so");
        m_pkg.link(RECORD_PROBE_LIB, "libRecordProbe.so");
        m_pkg.link(std::string(STORELIBSIM_PACKAGE_DIR) + "/libstorelib.so", "libstorelib.so");
        m_pkg.link(std::string(STORELIBSIM_PACKAGE_DIR) + "/libstorelibir.so", "libstorelibir.so");
        std::filesystem::copy_file(std::string(CTRL_SOURCE_DIR) + "/tests/fixtures/storelib/doRPM.sh",
                                   file("doRPM.sh"));
        std::filesystem::copy_file(std::string(CTRL_SOURCE_DIR) + "/DerarirOVAzed/config.xml",
                                   file("config.xml"));
        package("FRMW");
        std::filesystem::create_directories(file("enumerator"));
        m_pkg.environment("LD_PRELOAD", HOSTSIM_LIB);
    }

    const std::string& path() const { return m_pkg.path(); }
    std::string file(const std::string& name) const { return m_pkg.file(name); }
    bool exists(const std::string& name) const { return m_pkg.exists(name); }
    void write(const std::string& name, const std::string& text) const { m_pkg.write(name, text); }
    std::string read(const std::string& name) const { return m_pkg.read(name); }
    const HostScenario& host() const { return m_host; }
    RunResult run(const std::vector<std::string>& args) const { return m_pkg.run(args); }
    // A debug log's entries as logEntry writes them: source, line and text.
    std::vector<std::string> logEntries(const std::string& name) const { return m_pkg.log(name); }
    void timeLimit(unsigned int seconds) { m_pkg.timeLimit(seconds); }

    // config.xml with one context per (inventory module, update module), by
    // priority in this order.
    void contexts(const std::vector<std::pair<std::string, std::string>>& modules) const
    {
        std::vector<Context> list;
        for (const auto& m : modules) {
            list.push_back(Context{std::to_string(list.size() + 1), m.first, "GetSelectiveInventory", m.second,
                                   "UpdateDevice"});
        }
        m_pkg.config(list);
    }
    // config.xml with these contexts, entry names included.
    void config(const std::vector<Context>& contexts) const { m_pkg.config(contexts); }
    // The probe module's lines: one per record the update stage handed it.
    std::vector<std::string> probed() const { return lines("records.probe"); }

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
            m_pkg.link(std::string(STORELIBSIM_PACKAGE_DIR) + "/libstorelibit.so", "enumerator/" + name);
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

    void scenario(const std::string& key, const std::string& value) const
    {
        std::ofstream(file(storelibsim::kScenarioFile), std::ios::app) << key << "=" << value << "\n";
    }
    // The two listing libraries in the enumerator folder with their lists of
    // controller ids; an empty list leaves that library out of the folder.
    void listControllers(const std::string& irIds, const std::string& itIds) const
    {
        if (!irIds.empty()) {
            enumerate("libstorelib.so.4");
            scenario("storelib.controllers", irIds);
        }
        if (!itIds.empty()) {
            enumerate("libstorelibit.so");
            scenario("storelibit.controllers", itIds);
        }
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
        for (const std::string& line : storelibJournal()) {
            if (line.compare(0, 4, "cmd ") == 0) {
                out.push_back(GatewayPackage::pick(line, fields));
            }
        }
        return out;
    }
    std::vector<std::string> storelibJournal() const { return lines(storelibsim::kJournalFile); }

private:
    // A file of the folder as lines; none when it is missing.
    std::vector<std::string> lines(const std::string& name) const
    {
        std::vector<std::string> out;
        if (!exists(name)) {
            return out;
        }
        std::istringstream in(read(name));
        for (std::string line; std::getline(in, line);) {
            out.push_back(line);
        }
        return out;
    }

    HostScenario m_host;
    PackageFolder m_pkg;
};

// A text as the documents write it into an attribute ('>' needs no escape
// there; line ends are references, so the document stays one line).
inline std::string escapedAttribute(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '"': out += "&quot;"; break;
        case '\r': out += "&#13;"; break;
        case '\n': out += "&#10;"; break;
        default: out += c;
        }
    }
    return out;
}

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

// The document read back by libxml2: false when it does not parse or its root
// is not NXBInventory; else the display texts of its Application elements, in
// document order, as the parser unescapes them.
inline bool parsedInventory(const std::string& doc, std::vector<std::string>* displays = nullptr)
{
    xmlDocPtr parsed = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), "inventory.xml", nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (parsed == nullptr) {
        return false;
    }
    xmlNodePtr root = xmlDocGetRootElement(parsed);
    const bool ok = root != nullptr && xmlStrcmp(root->name, BAD_CAST "NXBInventory") == 0;
    for (xmlNodePtr device = ok ? root->children : nullptr; device != nullptr && displays != nullptr;
         device = device->next) {
        for (xmlNodePtr app = device->children; app != nullptr; app = app->next) {
            if (app->type == XML_ELEMENT_NODE && xmlStrcmp(app->name, BAD_CAST "Application") == 0) {
                xmlChar* display = xmlGetProp(app, BAD_CAST "display");
                displays->push_back(display != nullptr ? reinterpret_cast<const char*>(display) : "");
                xmlFree(display);
            }
        }
    }
    xmlFreeDoc(parsed);
    return ok;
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
