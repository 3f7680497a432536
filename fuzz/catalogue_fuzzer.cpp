// Fuzz target: the catalogue reader over arbitrary package.xml bytes with
// every query it offers, and the update plug-in's payload lookup.
//
// Input: the package.xml bytes; optionally a zero byte and after it the update
// record's PCI ids "device subDevice vendor subVendor", blank separated.
// Without them the record takes the ids of the first supported device.
#include <libxml/xpath.h>
#include <strings.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CtrlFlash.h"
#include "DeviceInfo.h"
#include "FuzzSupport.h"
#include "SoftwareComponentInfo.h"
#include "XPathLiteral.h"

namespace {

// Relative, so it resolves against the working directory. The input is written under this name
// before the default-built reader and the update object exist, since neither is handed the bytes.
const char* const kCatalogueFile = "package.xml";
// Queries repeated per list entry stop here, so one input stays fast.
const std::size_t kMaxEntriesAsked = 8;
// Each record is compared with all before it, so the cost grows with the square: 32 records make
// at most 32 * 31 / 2 = 496 comparisons.
const std::size_t kMaxRecordsCompared = 32;

// hasIds tells an input with a separator but blank ids from one with no separator; only the latter
// falls back to the first supported device.
struct SInput {
    std::string catalogue;
    bool hasIds = false;
    SPCIInfo ids;
};

// Splits at the last zero byte, so earlier ones stay in the catalogue: "a\0b\0 1 2" gives the
// catalogue "a\0b", device "1" and subdevice "2". Ids that are not there stay empty, and words
// after the fourth are ignored.
SInput splitInput(const uint8_t* data, std::size_t size)
{
    SInput input;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string::size_type zero = bytes.rfind('\0');
    if (zero == std::string::npos) {
        input.catalogue = bytes;
        return input;
    }
    input.catalogue = bytes.substr(0, zero);
    input.hasIds = true;
    std::istringstream ids(bytes.substr(zero + 1));
    ids >> input.ids.strDeviceID >> input.ids.strSubDeviceID >> input.ids.strVendorID >>
        input.ids.strSubVendorID;
    return input;
}

bool sameIgnoringCase(const std::string& a, const std::string& b)
{
    // The sizes are compared first because strncasecmp looks at a.size() characters only: "0c0"
    // would otherwise match "0c01".
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

bool sameIds(const SPCIInfo& a, const SPCIInfo& b)
{
    return sameIgnoringCase(a.strDeviceID, b.strDeviceID) &&
           sameIgnoringCase(a.strSubDeviceID, b.strSubDeviceID) &&
           sameIgnoringCase(a.strVendorID, b.strVendorID) &&
           sameIgnoringCase(a.strSubVendorID, b.strSubVendorID);
}

// Stricter than sameIds: letter case counts, and so do the component id and display name.
bool sameEntry(const SPCIInfo& a, const SPCIInfo& b)
{
    return a.strComponentID == b.strComponentID && a.strDeviceID == b.strDeviceID &&
           a.strSubDeviceID == b.strSubDeviceID && a.strVendorID == b.strVendorID &&
           a.strSubVendorID == b.strSubVendorID && a.strDisplay == b.strDisplay;
}

// Component ids go into lookups as literals: evaluated, a literal must give
// back exactly its text, whatever quotes the text holds.
void checkLiteral(const std::string& text)
{
    // XPath 1.0 has no escape inside a quoted literal, so a text holding both kinds of quote
    // cannot be written as a single one.
    const std::string expression = XPathLiteral(text);
    // No document is needed, as a string expression selects no nodes.
    xmlXPathContextPtr context = xmlXPathNewContext(nullptr);
    FUZZ_CHECK(context != nullptr);
    xmlXPathObjectPtr result =
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression.c_str()), context);
    xmlXPathFreeContext(context);
    FUZZ_CHECK(result != nullptr);
    // The type is checked too, because badly quoted text could still evaluate, as a number or a
    // node set. The outcome is kept in a bool so that the result can be freed before the check.
    const bool same = result->type == XPATH_STRING && result->stringval != nullptr &&
                      text == reinterpret_cast<const char*>(result->stringval);
    xmlXPathFreeObject(result);
    FUZZ_CHECK(same);
}

std::vector<SPCIInfo> checkSupportedDevices(CSoftwareComponentInfo& reader)
{
    std::vector<SPCIInfo> supported = reader.GetSupportedDevices();
    for (const SPCIInfo& entry : supported) {
        // Ids are filled with zeros to four characters; one never given stays empty.
        for (const std::string* id : {&entry.strDeviceID, &entry.strSubDeviceID, &entry.strVendorID,
                                      &entry.strSubVendorID}) {
            FUZZ_CHECK(id->empty() || id->size() >= 4);
        }
    }

    // Both queries go to the same reader and must agree in order as well as content, since entries
    // are compared index by index.
    std::vector<SPCIInfo> all = reader.GetAllSupportedDevices();
    if (!supported.empty()) {
        FUZZ_CHECK(all.size() == supported.size());
        for (std::size_t i = 0; i < all.size(); ++i) {
            FUZZ_CHECK(sameEntry(all[i], supported[i]));
        }
    } else {
        // At most the bare component id of the last Device.
        FUZZ_CHECK(all.size() <= 1);
        if (!all.empty()) {
            FUZZ_CHECK(!all[0].strComponentID.empty() && all[0].strDeviceID.empty() &&
                       all[0].strSubDeviceID.empty() && all[0].strVendorID.empty() &&
                       all[0].strSubVendorID.empty() && all[0].strDisplay.empty());
        }
    }

    for (std::size_t i = 0; i < supported.size() && i < kMaxEntriesAsked; ++i) {
        SPCIInfo asked = supported[i];
        std::string expected;
        // No break here: the last entry with the same ids wins. If two entries share their ids and
        // are named "A" and "B", the reader must answer "B" for both.
        for (const SPCIInfo& entry : supported) {
            if (sameIds(entry, asked)) {
                expected = entry.strDisplay;
            }
        }
        FUZZ_CHECK(reader.getMarketingNameForPCIDevice(asked) == expected);
        checkLiteral(asked.strComponentID);
    }
    return supported;
}

void checkMarketingNames(CSoftwareComponentInfo& reader)
{
    std::map<std::string, std::string> names = reader.getCompIDMarkNameInfo();
    std::size_t asked = 0;
    for (const auto& name : names) {
        // The count is raised after the comparison, so eight names are asked and the ninth ends
        // the loop.
        if (asked++ == kMaxEntriesAsked) {
            break;
        }
        // Among ids that differ only in letter case the last in key order decides.
        std::string expected;
        // Upper case sorts before lower case in the map, so with keys "A1" and "a1" the name of
        // "a1" is expected for both.
        for (const auto& other : names) {
            if (sameIgnoringCase(other.first, name.first)) {
                expected = other.second;
            }
        }
        std::string id = name.first;
        FUZZ_CHECK(reader.getMarketingNameForNonPCIDevice(id) == expected);
        checkLiteral(id);
    }
}

// The records are raw pointers that this function owns and deletes at the end.
void checkDependencies(CSoftwareComponentInfo& reader)
{
    std::vector<CDeviceInfo*> records = reader.getDependencyInfo();
    // No record equals one before it under the same declaring component.
    for (std::size_t i = 0; i < records.size() && i < kMaxRecordsCompared; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            // Equal records under different declaring components are allowed.
            FUZZ_CHECK(!(records[i]->getParentComponentID() == records[j]->getParentComponentID() &&
                         *records[j] == *records[i]));
        }
    }
    if (!records.empty()) {
        CDeviceInfo* duplicate = new CDeviceInfo(*records.front());
        const std::size_t before = records.size();
        reader.AddDependencyInfo(records, duplicate);
        // Must hold before the delete below: had the list taken the pointer, the final loop would
        // delete it a second time.
        FUZZ_CHECK(records.size() == before);
        delete duplicate;
    }
    for (CDeviceInfo* record : records) {
        delete record;
    }
}

// Most results are dropped; those calls only have to survive the input.
void checkGetters(CSoftwareComponentInfo& reader, const std::string& catalogue)
{
    reader.GetPackageID();
    reader.GetComponentTypeDisplayString();
    reader.GetComponentVersion();
    reader.GetComponentType();
    reader.GetComponentDisplayString();
    reader.getPresenceOfRollbackInfo();
    const std::string minimum = reader.GetMinComponentID();
    // A minimum must be plain decimal as to_string writes it: "12" passes, while "007" comes back
    // as "7" and fails. A number beyond long long is clamped by strtoll and fails too.
    FUZZ_CHECK(minimum.empty() || std::to_string(std::strtoll(minimum.c_str(), nullptr, 10)) == minimum);

    xmlXPathObjectPtr devices = reader.ParseXmlUsingXpath();
    // Null stands for no match, so a non-null result must hold at least one node; it is freed
    // here.
    if (devices != nullptr) {
        FUZZ_CHECK(devices->nodesetval != nullptr && devices->nodesetval->nodeNr > 0);
        xmlXPathFreeObject(devices);
    }

    // The same bytes read as an inventory result document.
    const std::string componentID = reader.GetComponentID();
    std::stringstream document(catalogue);
    std::stringstream devicesOfComponent;
    reader.GetInvFromQMB(componentID, devicesOfComponent, document);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::EnterPrivateFolder(argc, argv);
    fuzz::QuietXml();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // Declared first, so it is destroyed last and outlives the readers and the update object.
    fuzz::CHostShield shield;
    const SInput input = splitInput(data, size);
    fuzz::WriteFile(kCatalogueFile, input.catalogue);

    // Declared outside the block because the list is still needed after the reader is gone.
    std::vector<SPCIInfo> supported;
    {
        CSoftwareComponentInfo reader;
        checkGetters(reader, input.catalogue);
        supported = checkSupportedDevices(reader);
        checkMarketingNames(reader);
        checkDependencies(reader);
    }
    {
        // This reader gets the bytes directly instead of through the file.
        CSoftwareComponentInfo textReader(input.catalogue);
        textReader.GetValue("//SoftwareComponent/ComponentType", "value");
        textReader.GetPackageID();
    }

    CDeviceInfo record;
    // Given ids are used even when blank; front() is reached only for a non-empty list.
    SPCIInfo ids = input.hasIds ? input.ids : (supported.empty() ? SPCIInfo() : supported.front());
    record.setPCIInfo(ids);
    std::string payloadName;
    {
        HBACtrlUpdate update;
        payloadName = update.FetchPayloadFileName(&record);
    }
    // With no supported device there must be no payload name, whatever ids the input gave. The
    // reverse is not required: a listed device may still yield an empty name.
    FUZZ_CHECK(!supported.empty() || payloadName.empty());
    return 0;
}
