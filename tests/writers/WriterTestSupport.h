// Helpers of the result writer tests: records with fixed identity, a
// second XML parser over every document, standard output captured.
#ifndef TESTS_WRITERS_WRITERTESTSUPPORT_H
#define TESTS_WRITERS_WRITERTESTSUPPORT_H

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <iostream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "DeviceInfo.h"

const char* const kXMLDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

struct RecordFields {
    CDeviceInfo::eDeviceType eType;
    int nStatus;
    int nUpdateStatus;
    const char* pszEnumId;
    bool bReboot;
    int nMessageID;
    const char* pszMessage;
};

inline std::unique_ptr<CDeviceInfo> makeRecord(const RecordFields& fields)
{
    std::unique_ptr<CDeviceInfo> p(new CDeviceInfo());
    p->setDeviceType(fields.eType);
    p->setStatus(fields.nStatus);
    p->setUpdateStatus(fields.nUpdateStatus);
    p->setEnumId(fields.pszEnumId);
    p->setRebootRequired(fields.bReboot);
    p->setMessageID(fields.nMessageID);
    p->setErrorMsg(fields.pszMessage);
    p->setComponentID("104");
    p->setDisplay("Disp");
    p->setComponentType("FRMW");
    p->setVersion("1.2.3");
    p->setDeviceName("Ctrl HBA8P");
    SPCIInfo pci;
    pci.strComponentID = "104";
    pci.strVendorID = "1000";
    pci.strDeviceID = "97";
    pci.strSubVendorID = "1000";
    pci.strSubDeviceID = "c01";
    pci.strDisplay = "PciDisplay";  // never written: Device carries the record's own Display
    p->setPCIInfo(pci);
    return p;
}

// Owns the records of one list the way the engine's controller does.
class RecordList {
public:
    void add(std::unique_ptr<CDeviceInfo> p)
    {
        m_vRaw.push_back(p.get());
        m_vOwned.push_back(std::move(p));
    }
    const std::vector<CDeviceInfo*>& list() const { return m_vRaw; }

private:
    std::vector<std::unique_ptr<CDeviceInfo>> m_vOwned;
    std::vector<CDeviceInfo*> m_vRaw;
};

struct XmlDocFree {
    void operator()(xmlDoc* p) const { xmlFreeDoc(p); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocFree>;

// Null unless libxml2 finds the document well-formed.
inline XmlDocPtr parseDocument(const std::string& strDoc)
{
    return XmlDocPtr(xmlReadMemory(strDoc.data(), static_cast<int>(strDoc.size()), "result.xml", nullptr,
                                   XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

inline std::string attribute(xmlNode* pNode, const char* pszName)
{
    xmlChar* pValue = xmlGetProp(pNode, reinterpret_cast<const xmlChar*>(pszName));
    std::string strValue = pValue != nullptr ? reinterpret_cast<const char*>(pValue) : "<missing>";
    xmlFree(pValue);
    return strValue;
}

inline std::string content(xmlNode* pNode)
{
    xmlChar* pValue = xmlNodeGetContent(pNode);
    std::string strValue = pValue != nullptr ? reinterpret_cast<const char*>(pValue) : "";
    xmlFree(pValue);
    return strValue;
}

inline xmlNode* firstElement(xmlNode* pNode)
{
    for (; pNode != nullptr; pNode = pNode->next) {
        if (pNode->type == XML_ELEMENT_NODE) {
            return pNode;
        }
    }
    return nullptr;
}

// Sends std::cout into a string while it lives.
class CaptureCout {
public:
    CaptureCout() : m_pOld(std::cout.rdbuf(m_buf.rdbuf())) {}
    ~CaptureCout() { std::cout.rdbuf(m_pOld); }
    std::string text() const { return m_buf.str(); }

private:
    std::ostringstream m_buf;
    std::streambuf* m_pOld;
};

// An output whose writes fail, like a full disk or a closed descriptor.
class FailingBuf : public std::streambuf {
protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
    int sync() override { return -1; }
};

// A log with its timestamps and line numbers masked; the source file's
// field stays exact.
inline std::string maskedLog(const std::string& strLog)
{
    static const std::regex stamp(R"(^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\] (: +[^:]*): *\d+: )",
                                  std::regex::multiline);
    return std::regex_replace(strLog, stamp, "[T] $1:#####: ");
}

#endif
