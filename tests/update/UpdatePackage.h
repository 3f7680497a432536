// A package folder for one end-to-end update test: the inventory tests'
// package folder with the real libCtrlFlash.so beside libCtrlScan.so, a
// catalogue with image names, payload files, the mpt control devices of the
// host double, and the update document as written and as libxml2 reads it.
#ifndef TESTS_UPDATE_UPDATEPACKAGE_H
#define TESTS_UPDATE_UPDATEPACKAGE_H

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "InventoryPackage.h"
#include "LogLines.h"

// One supported device of package.xml; an empty image writes no
// PayloadConfiguration element.
struct CatalogueDevice {
    std::string componentID;
    std::string vendor;
    std::string device;
    std::string subvendor;
    std::string subdevice;
    std::string image;
};

// Two made-up controllers as the storelib double answers them (kPort8 is
// listed by libstorelib and read through libstorelibir, kPort16 is listed by
// libstorelibit), and their catalogue entries.
const SimController kPort8{0x01000000, "0x1f3a", "0x00e2", "0x1f3a", "0x0c01", "SAS HBA 8-port",
                           "16.00.01.00", "3", "0", "0"};
const SimController kPort16{0x05000000, "0x1f3a", "0x00e4", "0x1f3a", "0x0c02", "SAS HBA 16-port",
                            "16.00.02.00", "0x82", "0", "0"};
const CatalogueDevice kPort8Image{"20741", "1f3a", "00e2", "1f3a", "0c01", "HBA8P.rom"};
const CatalogueDevice kPort16Image{"20742", "1f3a", "00e4", "1f3a", "0c02", "HBA16P.rom"};

const std::vector<std::string> kCommandFields = {"lib", "cmdType", "cmd", "initOption", "ctrlId", "dataSize"};

inline std::string hex8(unsigned int value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08x", value);
    return text;
}

const char kUpdateSuccess[] = "The operation was successful.";
const char kUpdateFailed[] = "The operation Failed";

class UpdatePackage : public InventoryPackage {
public:
    UpdatePackage()
    {
        std::filesystem::create_symlink(CTRLFLASH_LIB, file("libCtrlFlash.so"));
        std::filesystem::create_symlink(UPDATE_PROBE_LIB, file("libUpdateProbe.so"));
        std::filesystem::create_directories(file("payload"));
    }

    // config.xml with one context per (update module, update entry), by
    // priority in this order; each takes the inventory through libCtrlScan.so.
    void updateContexts(const std::vector<std::pair<std::string, std::string>>& modules) const
    {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CONFIG>\n  <CONTEXT>\n";
        for (size_t i = 0; i < modules.size(); ++i) {
            const std::string priority = std::to_string(i + 1);
            text += "    <CONTEXT_TYPE name=\"ctx" + priority + "\">\n"
                    "      <Priority value=\"" + priority + "\"/>\n"
                    "      <INV_MODULE value=\"./libCtrlScan.so\"/>\n"
                    "      <INV_INTERFACE value=\"GetSelectiveInventory\"/>\n"
                    "      <UPDATE_MODULE value=\"" + modules[i].first + "\"/>\n"
                    "      <UPDATE_INTERFACE value=\"" + modules[i].second + "\"/>\n"
                    "    </CONTEXT_TYPE>\n";
        }
        write("config.xml", text + "  </CONTEXT>\n</CONFIG>\n");
    }
    // The real plug-in, then the probe that shows what it left in the records
    // (the probe runs only when some record failed).
    void withProbe() const
    {
        updateContexts({{"./libCtrlFlash.so", "UpdateDevice"}, {"./libUpdateProbe.so", "UpdateDevice"}});
    }
    // The probe's lines: "<update id> update=<status> msg=<message>" per record.
    std::vector<std::string> probed() const
    {
        std::vector<std::string> out;
        std::istringstream in(exists("update.probe") ? read("update.probe") : "");
        for (std::string line; std::getline(in, line);) {
            out.push_back(line);
        }
        return out;
    }

    // package.xml with these supported devices, in this order, and the
    // component type as written in its attribute.
    void catalogue(const std::vector<CatalogueDevice>& devices, const std::string& componentType = "FRMW") const
    {
        std::string text =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<SoftwareComponent vendorVersion=\"16.00.10.00\">\n"
            "  <ComponentType value=\"" + componentType + "\"><Display>Firmware</Display></ComponentType>\n"
            "  <SupportedDevices>\n";
        for (const CatalogueDevice& d : devices) {
            text += "    <Device componentID=\"" + escapedAttribute(d.componentID) + "\"><Display>SAS HBA</Display>\n"
                    "      <PCIInfo deviceID=\"" + d.device + "\" subDeviceID=\"" + d.subdevice + "\" vendorID=\"" +
                    d.vendor + "\" subVendorID=\"" + d.subvendor + "\"/>\n";
            if (!d.image.empty()) {
                text += "      <PayloadConfiguration><Image filename=\"" + d.image + "\"/></PayloadConfiguration>\n";
            }
            text += "    </Device>\n";
        }
        write("package.xml", text + "  </SupportedDevices>\n</SoftwareComponent>\n");
    }

    // A payload file of that size whose bytes depend on the name; returns them.
    std::string image(const std::string& name, size_t size = 3000) const
    {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<char>((i * 31 + name.size() * 7 + static_cast<unsigned char>(name[0])) & 0xFF);
        }
        write("payload/" + name, bytes);
        return bytes;
    }

    // The host's mpt control devices both present, with these adapters'
    // PCI location words by adapter number.
    void adapters(const std::vector<std::string>& words) const
    {
        host().set("mpt2ctl", "present");
        host().set("mpt3ctl", "present");
        for (size_t n = 0; n < words.size(); ++n) {
            host().set("mpt.adapter." + std::to_string(n), words[n]);
        }
    }

    // The one controller of most tests: kPort16 listed by libstorelibit, with
    // its adapter at 0.
    void oneController() const
    {
        enumerate("libstorelibit.so");
        scenario("storelibit.controllers", "0");
        controller(kPort16);
        adapters({"0x8200"});
    }

    // The two controllers of the tests: kPort8 listed by libstorelib (read
    // through libstorelibir), kPort16 by libstorelibit, with their adapters
    // at 0 and 1.
    void twoControllers() const
    {
        enumerate("libstorelib.so.4");
        enumerate("libstorelibit.so");
        scenario("storelib.controllers", "0");
        scenario("storelibit.controllers", "0");
        controller(kPort8);
        controller(kPort16);
        adapters({"0x300", "0x8200"});
    }

    // The debug log of a run with "-u -d" as "<source>: <text>" entries
    // (time stamp and line number dropped); the lines that continue a text
    // with line breaks are joined to their entry with "\n".
    std::vector<std::string> log() const
    {
        std::vector<std::string> out;
        for (const std::string& line : logLines(file("debug_update.log"))) {
            if (!out.empty() && !isEntry(line)) {
                out.back() += "\n" + line;
            } else {
                out.push_back(line);
            }
        }
        return out;
    }
    // The entries of one source file, without the source.
    std::vector<std::string> log(const std::string& source) const
    {
        std::vector<std::string> out;
        const std::string prefix = source + ": ";
        for (const std::string& entry : log()) {
            if (entry.compare(0, prefix.size(), prefix) == 0) {
                out.push_back(entry.substr(prefix.size()));
            }
        }
        return out;
    }
    // The storelib double's command lines (kCommandFields) from the
    // library-init before the first driver-version query on: the update
    // stage's, since the inventory sends no driver-version query.
    std::vector<std::string> updateCommands() const
    {
        std::vector<std::string> all = commands(kCommandFields);
        auto first = std::find_if(all.begin(), all.end(), [](const std::string& c) {
            return c.find("cmdType=1 cmd=19 ") != std::string::npos;
        });
        return std::vector<std::string>(first == all.begin() || first == all.end() ? first : first - 1, all.end());
    }
    std::vector<std::string> mpt() const { return host().journal("mpt: "); }
    // The hard resets among the mpt lines.
    std::vector<std::string> hardResets() const
    {
        std::vector<std::string> out;
        for (const std::string& line : mpt()) {
            if (line.compare(0, 10, "hardreset ") == 0) {
                out.push_back(line);
            }
        }
        return out;
    }
    // The storelib double's flash records (1/3) cut to the fields named.
    std::vector<std::string> flashes(const std::vector<std::string>& fields) const
    {
        std::vector<std::string> out;
        for (const std::string& line : storelibJournal()) {
            if (line.find(" cmdType=1 cmd=3 ") != std::string::npos) {
                out.push_back(GatewayPackage::pick(line, fields));
            }
        }
        return out;
    }

    // logLines gives an entry as "<name>.cpp: <text>".
    static bool isEntry(const std::string& line)
    {
        static const std::regex entry(R"(^[A-Za-z0-9_]+\.(cpp|h): .*$)");
        return std::regex_match(line, entry);
    }
};

// The update document's record of a controller whose inventory succeeded
// (ids as the inventory writes them: lower case, no leading zeros), with
// the catalogue's component type. A record whose update failed is written
// with result "false".
inline std::string updateRecord(const SimController& c, unsigned int index, bool updated,
                                const std::string& type = "FRMW")
{
    auto id = [](const std::string& text) {
        std::string out = text.substr(text.compare(0, 2, "0x") == 0 ? 2 : 0);
        std::transform(out.begin(), out.end(), out.begin(), ::tolower);
        out.erase(0, std::min(out.find_first_not_of('0'), out.size() - 1));
        return out;
    };
    return "<Device  vendorID=\"" + id(c.vendor) + "\" deviceID=\"" + id(c.device) + "\" subVendorID=\"" +
           id(c.subvendor) + "\" subDeviceID=\"" + id(c.subdevice) +
           "\" display=\"\" ><Application componentType=\"" + type + "\" version=\"" + escapedAttribute(c.firmware) +
           "\" display=\"" + escapedAttribute(c.product) + " Controller " + std::to_string(index) +
           "\" ><SPStatus result = \"" +
           (updated ? "true" : "false") + "\" ><Message id=\"0\" >" + (updated ? kUpdateSuccess : kUpdateFailed) +
           "</Message></SPStatus></Application></Device>";
}

// What libxml2 reads from that record's SPStatus (see parsedUpdate).
inline std::string parsedStatus(bool updated)
{
    return updated ? std::string("true ") + kUpdateSuccess : std::string("false ") + kUpdateFailed;
}

inline std::string updateDocument(const std::vector<std::string>& records)
{
    std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NXBExecution lang=\"en\">";
    for (const std::string& r : records) {
        doc += r;
    }
    return doc + "</NXBExecution>";
}

// The update document read back by libxml2: false when it does not parse or
// its root is not NXBExecution; else each SPStatus as "<result> <message>",
// in document order.
inline bool parsedUpdate(const std::string& doc, std::vector<std::string>* statuses = nullptr)
{
    xmlDocPtr parsed = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), "update.xml", nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (parsed == nullptr) {
        return false;
    }
    xmlNodePtr root = xmlDocGetRootElement(parsed);
    const bool ok = root != nullptr && xmlStrcmp(root->name, BAD_CAST "NXBExecution") == 0;
    std::vector<xmlNodePtr> pending;
    for (xmlNodePtr n = ok ? root->children : nullptr; n != nullptr; n = n->next) {
        pending.push_back(n);
    }
    // Depth first, in document order.
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty() && statuses != nullptr) {
        xmlNodePtr n = pending.back();
        pending.pop_back();
        if (n->type != XML_ELEMENT_NODE) {
            continue;
        }
        if (xmlStrcmp(n->name, BAD_CAST "SPStatus") == 0) {
            xmlChar* result = xmlGetProp(n, BAD_CAST "result");
            xmlChar* message = n->children != nullptr ? xmlNodeGetContent(n->children) : nullptr;
            statuses->push_back(std::string(result != nullptr ? reinterpret_cast<const char*>(result) : "") + " " +
                                (message != nullptr ? reinterpret_cast<const char*>(message) : ""));
            xmlFree(result);
            xmlFree(message);
            continue;
        }
        std::vector<xmlNodePtr> children;
        for (xmlNodePtr c = n->children; c != nullptr; c = c->next) {
            children.push_back(c);
        }
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    xmlFreeDoc(parsed);
    return ok;
}

#endif
