// CSoftwareComponentInfo: the catalogue reader over one XML file (package.xml,
// or config.xml for the engine); most queries parse the file again.
#ifndef BASEUTILS_SOFTWARECOMPONENTINFO_H
#define BASEUTILS_SOFTWARECOMPONENTINFO_H

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CommonDefs.h"
#include "ContextList.h"
#include "DeviceInfo.h"

class CSoftwareComponentInfo {
public:
    // Reader over package.xml of the working directory.
    CSoftwareComponentInfo();
    // Reader over the named file of the working directory.
    explicit CSoftwareComponentInfo(const char* pszFileName);
    // Reader over XML text; it has no file to parse again.
    explicit CSoftwareComponentInfo(const std::string& strXml);
    ~CSoftwareComponentInfo();

    CSoftwareComponentInfo(const CSoftwareComponentInfo&) = delete;
    CSoftwareComponentInfo& operator=(const CSoftwareComponentInfo&) = delete;

    void ParseXMl();
    // Whether the last parse of the file gave a document.
    bool HasDocument() const { return m_pXmlDoc != nullptr; }

    // XPath results belong to the caller (xmlXPathFreeObject); their nodes
    // live only while the document they came from is current.
    xmlXPathObjectPtr ParseXmlUsingXpath(const char* pszXpath);
    xmlXPathObjectPtr ParseXmlUsingXpath();
    xmlXPathObjectPtr GetNodeSet(xmlDocPtr pDoc, const xmlChar* pszXpath);
    xmlXPathObjectPtr getnodeset(xmlDocPtr pDoc, const xmlChar* pszXpath);

    // Value of the node's attribute, "" when empty, null when absent.
    const char* GetAttributeValue(xmlNodePtr pNode, const char* pszName);
    // Answers from the current document without parsing again.
    std::string GetValue(std::string strXpath, std::string strAttribute);
    // The node whose attribute (bAttribute) or else text gave GetValue's
    // value; null when none did.
    struct SValueSource {
        xmlNodePtr pNode = nullptr;
        bool bAttribute = false;
    };
    // GetValue, with the same query and log lines, telling where the value came from.
    std::string GetValue(const std::string& strXpath, const std::string& strAttribute, SValueSource& source);
    // Whether the value is what XPath reads at its source: string(@name) of
    // the node where GetValue took the attribute, the node's whole string
    // value where it took the text.
    static bool IsXPathReading(const SValueSource& source, const std::string& strAttribute,
                               const std::string& strValue);

    // About the list of the last GetSupportedDevices (or GetAllSupportedDevices)
    // while its document is current; not logged, no query. The Devices that
    // the payload lookup's query selects for the id: directly under
    // SupportedDevices of the root element, componentID as XPath reads it.
    int CountSelectedDevices(const std::string& strComponentID) const;
    // Whether entry nEntry's own Device is one of them.
    bool IsEntrySelected(size_t nEntry, const std::string& strComponentID) const;
    // Entry nEntry's ids as XPath reads them along its own Device: each from
    // its PCIInfo or, where that lacks it, from an earlier PCIInfo of the same
    // Device. False when an id is written in neither.
    bool GetOwnPCIInfo(size_t nEntry, SPCIInfo& ownIds) const;

    std::string GetPackageID();
    std::string GetComponentTypeDisplayString();
    std::string GetComponentVersion();
    std::string GetComponentType();
    std::string GetComponentID();
    bool GetInvFromQMB(std::string strComponentID, std::stringstream& ssOutput,
                       std::stringstream& ssInput);

    bool GetSupportedContextTypes();

    std::vector<SPCIInfo> GetSupportedDevices();
    std::vector<SPCIInfo> GetAllSupportedDevices();
    std::string getMarketingNameForPCIDevice(SPCIInfo& device);
    std::map<std::string, std::string> getCompIDMarkNameInfo();
    std::string getMarketingNameForNonPCIDevice(std::string& strComponentID);
    std::string GetComponentDisplayString();
    std::string GetMinComponentID();
    bool getPresenceOfRollbackInfo();

    // The records belong to the caller.
    std::vector<CDeviceInfo*> getDependencyInfo();
    void AddDependencyInfo(std::vector<CDeviceInfo*>& vList, CDeviceInfo*& pRecord);
    std::vector<std::string> getPlatformInfo(xmlNodePtr pNode);

private:
    std::string m_strXmlFilePath;
    xmlDocPtr m_pXmlDoc;

public:
    // Contexts of config.xml by priority; the engine reads it directly.
    std::map<unsigned int, CContextList> m_mapContextList;

private:
    // Where each entry of the last supported-device list came from, and the
    // Devices directly under the root's SupportedDevices; nodes of the
    // current document, dropped whenever it is replaced.
    struct SEntrySource {
        xmlNodePtr pDevice;
        xmlNodePtr pPCIInfo;
    };
    std::vector<SEntrySource> m_vEntrySources;
    std::vector<xmlNodePtr> m_vTopLevelDevices;

    void SetDocument(xmlDocPtr pDoc);
    void ParseFileAgain();
    std::string ReadSingleAttribute(const char* pszXpath, const char* pszAttribute);
    std::vector<SPCIInfo> CollectSupportedDevices(bool bPushBareComponent);
};

#endif
