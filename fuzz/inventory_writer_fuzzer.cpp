// Fuzz target: the inventory result writer on records with arbitrary texts.
// The document must be one line and parse, and every value must read back as
// the record holds it, line ends included, apart from the characters XML
// forbids and a tab in an attribute.
#include <libxml/parser.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "InventoryXMLWriter.h"
#include "ResultDocumentCheck.h"

namespace {

const char* const kDocumentFile = "inventory.xml";

// One element for a failed record, one Device for a PCI or non-PCI one, none else.
void checkRecordElements(const std::vector<xmlNodePtr>& elements, const std::vector<CDeviceInfo*>& records)
{
    std::size_t next = 0;
    for (const CDeviceInfo* record : records) {
        const CDeviceInfo::eDeviceType type = record->getDeviceType();
        if (record->getStatus() == 0 && type != CDeviceInfo::ePCIDevice && type != CDeviceInfo::eNonPCIDevice) {
            continue;
        }
        FUZZ_CHECK(next < elements.size());
        xmlNodePtr element = elements[next++];
        if (record->getStatus() != 0) {
            fuzz::CheckStatusElement(element, false, *record);
            continue;
        }
        fuzz::CheckElement(element, "Device",
                           type == CDeviceInfo::ePCIDevice ? fuzz::PciDeviceAttributes(*record)
                                                            : fuzz::DeviceAttributes(*record));
        const std::vector<xmlNodePtr> applications = fuzz::ChildElements(element);
        FUZZ_CHECK(applications.size() == 1);
        fuzz::CheckElement(applications[0], "Application", fuzz::ApplicationAttributes(*record));
        FUZZ_CHECK(applications[0]->children == nullptr);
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
    CInventoryXMLWriter writer;
    fuzz::CheckWrittenDocument(writer, data, size, kDocumentFile, "NXBInventory", checkRecordElements);
    return 0;
}
