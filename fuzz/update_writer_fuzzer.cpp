// Fuzz target: the update result writer on records with arbitrary texts.
// The document must be one line and parse, and every value must read back as
// the record holds it, line ends included, apart from the characters XML
// forbids and a tab in an attribute.
#include <libxml/parser.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "ResultDocumentCheck.h"
#include "UpdateXMLWriter.h"

namespace {

const char* const kDocumentFile = "update.xml";

void checkDevice(xmlNodePtr element, const fuzz::Attributes& attributes, bool result, const CDeviceInfo& record)
{
    fuzz::CheckElement(element, "Device", attributes);
    const std::vector<xmlNodePtr> applications = fuzz::ChildElements(element);
    FUZZ_CHECK(applications.size() == 1);
    fuzz::CheckElement(applications[0], "Application", fuzz::ApplicationAttributes(record));
    const std::vector<xmlNodePtr> statuses = fuzz::ChildElements(applications[0]);
    FUZZ_CHECK(statuses.size() == 1);
    fuzz::CheckStatusElement(statuses[0], result, record);
}

// A PCI record gives a Device with its result; a non-PCI one a Device when it
// succeeded, else a bare status element, as does any other failed record.
// The reboot request follows when a record written as success asks for it.
void checkRecordElements(const std::vector<xmlNodePtr>& elements, const std::vector<CDeviceInfo*>& records)
{
    std::size_t next = 0;
    bool reboot = false;
    for (const CDeviceInfo* record : records) {
        const CDeviceInfo::eDeviceType type = record->getDeviceType();
        const bool succeeded = record->getStatus() == 0 && record->getUpdateStatus() == 0;
        if (type == CDeviceInfo::ePCIDevice) {
            FUZZ_CHECK(next < elements.size());
            checkDevice(elements[next++], fuzz::PciDeviceAttributes(*record), succeeded, *record);
            reboot = reboot || (succeeded && record->getRebootRequired());
        } else if (type == CDeviceInfo::eNonPCIDevice && succeeded) {
            FUZZ_CHECK(next < elements.size());
            checkDevice(elements[next++], fuzz::DeviceAttributes(*record), true, *record);
            reboot = reboot || record->getRebootRequired();
        } else if (type == CDeviceInfo::eNonPCIDevice || record->getStatus() != 0) {
            FUZZ_CHECK(next < elements.size());
            fuzz::CheckStatusElement(elements[next++], false, *record);
        }
    }
    if (reboot) {
        FUZZ_CHECK(next < elements.size());
        xmlNodePtr element = elements[next++];
        fuzz::CheckElement(element, "RebootRequired", {});
        FUZZ_CHECK(element->children != nullptr && element->children->type == XML_TEXT_NODE &&
                   element->children->next == nullptr &&
                   std::string(reinterpret_cast<const char*>(element->children->content)) == "1");
    }
    FUZZ_CHECK(next == elements.size());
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
    fuzz::CHostShield shield;
    CUpdateXMLWriter writer;
    fuzz::CheckWrittenDocument(writer, data, size, kDocumentFile, "NXBExecution", checkRecordElements);
    return 0;
}
