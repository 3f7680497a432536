// ctrlpkg -i and -u on a controller whose storelib texts or catalogue
// component type hold carriage returns and line feeds: both documents stay
// one line, with the line ends as character references, and libxml2 reads
// every value back as the run read it; the flash and the reset are as usual.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UpdatePackage.h"

namespace {

// The Application element's values as libxml2 reads them.
struct ApplicationValues {
    std::string componentType;
    std::string version;
    std::string display;
};

// Null values when the document does not parse or holds no Application.
bool readApplication(const std::string& doc, ApplicationValues& values)
{
    xmlDocPtr parsed = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), "result.xml", nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (parsed == nullptr) {
        return false;
    }
    xmlNodePtr root = xmlDocGetRootElement(parsed);
    xmlNodePtr device = root != nullptr ? root->children : nullptr;
    xmlNodePtr app = device != nullptr ? device->children : nullptr;
    const bool found = app != nullptr && xmlStrcmp(app->name, BAD_CAST "Application") == 0;
    if (found) {
        auto get = [app](const char* name) {
            xmlChar* value = xmlGetProp(app, BAD_CAST name);
            std::string text = value != nullptr ? reinterpret_cast<const char*>(value) : "<missing>";
            xmlFree(value);
            return text;
        };
        values = {get("componentType"), get("version"), get("display")};
    }
    xmlFreeDoc(parsed);
    return found;
}

TEST(LineEnds, DocumentsStayOneLineAndReadBackEveryValue)
{
    struct Case {
        const char* title;
        std::string firmware;
        std::string product;
        std::string typeInCatalogue;  // as written in package.xml's attribute
        std::string type;             // as the catalogue reader reads it
    };
    const Case cases[] = {
        {"firmware text with a carriage return", "2.0\r1", "SAS HBA 16-port", "FRMW", "FRMW"},
        {"product name with a carriage return", "16.00.02.00", "SAS\rHBA", "FRMW", "FRMW"},
        {"component type with a line feed", "16.00.02.00", "SAS HBA 16-port", "FR&#10;MW", "FR\nMW"},
        {"component type with CR LF", "16.00.02.00", "SAS HBA 16-port", "FR&#13;&#10;MW", "FR\r\nMW"},
        // The storelib double drops a scenario line's last carriage return.
        {"line ends all through the values", "\r2.0\r\r1", "\r\rSAS\rHBA", "&#10;FR&#13;&#10;MW&#13;",
         "\nFR\r\nMW\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        UpdatePackage pkg;
        SimController ctrl = kPort16;
        ctrl.firmware = c.firmware;
        ctrl.product = c.product;
        pkg.enumerate("libstorelibit.so");
        pkg.scenario("storelibit.controllers", "0");
        pkg.controller(ctrl);
        pkg.adapters({"0x8200"});
        pkg.catalogue({kPort16Image}, c.typeInCatalogue);
        const std::string image = pkg.image("HBA16P.rom", 4000);
        const std::string name = c.product + " Controller 0";
        const std::string type = escapedAttribute(c.type);

        RunResult inventory = pkg.run({"-i", "-o", "inventory.xml"});
        EXPECT_EQ(inventory.nExitStatus, 0);
        const std::string inventoryDoc = pkg.read("inventory.xml");
        EXPECT_EQ(inventoryDoc, inventoryDocument({pciRecord("1f3a", "e4", "1f3a", "c02", escapedAttribute(c.firmware),
                                                             escapedAttribute(name), type)}));
        EXPECT_EQ(inventoryDoc.find_first_of("\r\n"), std::string::npos);
        ApplicationValues read;
        ASSERT_TRUE(readApplication(inventoryDoc, read));
        EXPECT_EQ(read.componentType, c.type);
        EXPECT_EQ(read.version, c.firmware);
        EXPECT_EQ(read.display, name);

        RunResult update = pkg.run({"-u", "-o", "update.xml"});
        EXPECT_EQ(update.nExitStatus, 0);
        const std::string updateDoc = pkg.read("update.xml");
        EXPECT_EQ(updateDoc, updateDocument({updateRecord(ctrl, 0, true, type)}));
        EXPECT_EQ(updateDoc.find_first_of("\r\n"), std::string::npos);
        std::vector<std::string> statuses;
        EXPECT_TRUE(parsedUpdate(updateDoc, &statuses));
        EXPECT_EQ(statuses, std::vector<std::string>{parsedStatus(true)});
        read = ApplicationValues();
        ASSERT_TRUE(readApplication(updateDoc, read));
        EXPECT_EQ(read.componentType, c.type);
        EXPECT_EQ(read.version, c.firmware);
        EXPECT_EQ(read.display, name);
        EXPECT_EQ(pkg.flashes({"lib", "ctrlId", "dataSize", "digest"}),
                  std::vector<std::string>{"lib=storelibit ctrlId=" + hex8(ctrl.id) + " dataSize=" +
                                           std::to_string(image.size()) + " digest=" +
                                           storelibsim::digest(image.data(), image.size())});
        EXPECT_EQ(pkg.hardResets(),
                  std::vector<std::string>{"hardreset /dev/mpt3ctl adapter=0 port=0 size=12 maxsize=0 -> 0"});
    }
}

}  // namespace
