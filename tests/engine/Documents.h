// The result documents that the engine's runs with the test modules give,
// written out for the tests, and a check that a document is well-formed.
#ifndef TESTS_ENGINE_DOCUMENTS_H
#define TESTS_ENGINE_DOCUMENTS_H

#include <libxml/parser.h>

#include <string>
#include <vector>

const char kXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// A record that a test module appended with "add" (PCI, version 1.0, no ids).
inline std::string inventoryRecord(int nStatus, const std::string& strName, const std::string& strType)
{
    if (nStatus != 0) {
        return "<SPStatus result = \"false\" ><Message id=\"0\" ></Message></SPStatus>";
    }
    return "<Device  vendorID=\"\" deviceID=\"\" subVendorID=\"\" subDeviceID=\"\"  display=\"\" >"
           "<Application componentType=\"" + strType + "\"  version=\"1.0\"  display=\"" + strName +
           "\"/></Device>";
}

inline std::string inventoryDocument(const std::vector<std::string>& vRecords)
{
    std::string strDoc = std::string(kXmlDeclaration) + "<NXBInventory lang=\"en\">";
    for (const std::string& s : vRecords) {
        strDoc += s;
    }
    return strDoc + "</NXBInventory>";
}

// A PCI record after the update stage: its result is true only when both
// its inventory and its update status are 0.
inline std::string updateRecord(bool bResult, const std::string& strName, const std::string& strType,
                                const std::string& strMessage)
{
    return "<Device  vendorID=\"\" deviceID=\"\" subVendorID=\"\" subDeviceID=\"\" display=\"\" >"
           "<Application componentType=\"" + strType + "\" version=\"1.0\" display=\"" + strName +
           "\" ><SPStatus result = \"" + (bResult ? "true" : "false") +
           "\" ><Message id=\"0\" >" + strMessage + "</Message></SPStatus></Application></Device>";
}

inline std::string updateDocument(const std::vector<std::string>& vRecords)
{
    std::string strDoc = std::string(kXmlDeclaration) + "<NXBExecution lang=\"en\">";
    for (const std::string& s : vRecords) {
        strDoc += s;
    }
    return strDoc + "</NXBExecution>";
}

// libxml2 as a second parser: the document must be well-formed on its own.
inline bool wellFormed(const std::string& strDoc)
{
    xmlDocPtr pDoc = xmlReadMemory(strDoc.data(), static_cast<int>(strDoc.size()), "doc.xml", nullptr,
                                   XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    const bool bOk = pDoc != nullptr;
    xmlFreeDoc(pDoc);
    return bOk;
}

#endif
