#include "SoftwareComponentInfo.h"

#include <libxml/parserInternals.h>
#include <libxml/uri.h>
#include <libxml/xpathInternals.h>

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "Logger.h"
#include "PlatformLayer.h"
#include "XPathLiteral.h"

// The text is built only while logging is on.
#define SCI_LOG(text) (CLogger::GetInstance()->IsLogging() ? CLogger::GetInstance()->log(__FILE__, __LINE__, (text)) : void())

namespace {

// Frees the result object and its node list, not the nodes, which belong to the document.
// unique_ptr skips the deleter for null, so a failed query can be wrapped without a check.
struct XPathObjectFree {
    void operator()(xmlXPathObjectPtr p) const { xmlXPathFreeObject(p); }
};
using XPathResult = std::unique_ptr<xmlXPathObject, XPathObjectFree>;

struct DocFree {
    void operator()(xmlDocPtr p) const { xmlFreeDoc(p); }
};
using DocHandle = std::unique_ptr<xmlDoc, DocFree>;

struct BufferFree {
    void operator()(xmlBufferPtr p) const { xmlBufferFree(p); }
};
using BufferHandle = std::unique_ptr<xmlBuffer, BufferFree>;

const char* const kPackageFileName = "package.xml";
const char* const kDeviceXpath = "//SoftwareComponent/SupportedDevices/Device";
// The union puts both kinds into one result, so getDependencyInfo needs a single scan and tells
// them apart by element name.
const char* const kDependencyXpath =
    " //SoftwareComponent/SupportedDevices/Device/Dependency | "
    "//SoftwareComponent/SupportedDevices/Device/SoftDependency";

const xmlChar* toXml(const char* psz)
{
    return reinterpret_cast<const xmlChar*>(psz);
}

// A failed query counts as zero nodes, so loops over a null result simply do not run.
int nodeCount(const XPathResult& res)
{
    return (res && res->nodesetval != nullptr) ? res->nodesetval->nodeNr : 0;
}

// The index must be below nodeCount(res); nothing is checked here, and a null result has no node
// list to read.
xmlNodePtr nodeAt(const XPathResult& res, int i)
{
    return res->nodesetval->nodeTab[i];
}

// Element test by name; package.xml children are compared without case,
// config.xml children exactly.
bool isElementNamed(xmlNodePtr pNode, const char* pszName, bool bIgnoreCase)
{
    if (pNode == nullptr || pNode->type != XML_ELEMENT_NODE || pNode->name == nullptr) {
        return false;
    }
    const char* pszNodeName = reinterpret_cast<const char*>(pNode->name);
    return bIgnoreCase ? strcasecmp(pszNodeName, pszName) == 0
                       : std::string(pszNodeName) == pszName;
}

// The text of an element is the content of its first child node only. A
// namespace node in a result is no tree node and has no children to read.
const char* elementText(xmlNodePtr pNode)
{
    // For <Display>Card</Display> this yields "Card". An element that is empty, or whose first
    // child is another element, yields null.
    if (pNode == nullptr || pNode->type == XML_NAMESPACE_DECL || pNode->children == nullptr ||
        pNode->children->content == nullptr) {
        return nullptr;
    }
    // This points into the tree and is valid only as long as the document, so callers copy it into
    // a string before the tree can be replaced.
    return reinterpret_cast<const char*>(pNode->children->content);
}

// The length test also covers strings with an embedded null byte, where strcasecmp alone would
// stop early.
bool sameIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Parsing of files and of XML text, defined at the end of the file. A file
// of the package folder counts only as a regular file (links followed):
// anything else is missing, so a FIFO never blocks a parse. Text larger than
// libxml2's int length is not parsed.
bool isPresentFile(const std::string& strFileName);
xmlDocPtr parseFile(const std::string& strPath);
xmlDocPtr parseText(const std::string& strText);

// The component id is outside input: it goes into the query as one XPath
// literal, so it can only be compared and never change what is selected.
std::string deviceQuery(const std::string& strComponentID)
{
    // The last character of the first constant and the first of the second are cut off, so that
    // the literal alone stands between them. XPATH_SUFFIX must not be empty, since substr(1) would
    // then throw.
    return QUERYCOMPID.substr(0, QUERYCOMPID.size() - 1) + XPathLiteral(strComponentID) + XPATH_SUFFIX.substr(1);
}

// Pairs an attribute name with the record field it fills, through a pointer to member, so one loop
// can read all the ids of an element.
struct SIdAttribute {
    const char* pszAttribute;
    std::string SPCIInfo::*pField;
};

// Used for supported devices, parent devices and dependencies alike; an id added here is picked up
// by all three.
const SIdAttribute kPCIIdAttributes[] = {
    {"deviceID", &SPCIInfo::strDeviceID},
    {"subDeviceID", &SPCIInfo::strSubDeviceID},
    {"vendorID", &SPCIInfo::strVendorID},
    {"subVendorID", &SPCIInfo::strSubVendorID},
};

// The operating-system attributes after majorVersion; fields 7 and 8 stay empty.
struct SOSAttribute {
    const char* pszAttribute;
    std::string SOSInfo::*pField;
};

// majorVersion is not in the table because getDependencyInfo reads it separately and logs when it
// is absent; absence of these goes unlogged.
const SOSAttribute kOSAttributes[] = {
    {"minorVersion", &SOSInfo::strMinorVersion},
    {"spMajorVersion", &SOSInfo::strSpMajorVersion},
    {"spMinorVersion", &SOSInfo::strSpMinorVersion},
    {"osVendor", &SOSInfo::strOsVendor},
    {"osArch", &SOSInfo::strOsArch},
    {"buildNumber", &SOSInfo::strBuildNumber},
};

// Where the payload lookup's query looks: directly under SupportedDevices of
// the root element.
bool isTopLevelDevice(xmlNodePtr pDevice);
// Whole attribute value of the element, as an XPath step reads it; false
// when the element has none.
bool plainAttribute(xmlNodePtr pNode, const char* pszName, std::string& strValue);

}  // namespace

CSoftwareComponentInfo::CSoftwareComponentInfo() : m_pXmlDoc(nullptr)
{
    // Logging is set up before the first message, and only if the enabling file exists. The file
    // name constructor has no such step and uses the logger as it finds it.
    if (CPlatformLayer::IsFileExits(strEnableLogFileName)) {
        CLogger::GetInstance()->Initialize(strBaseUtilsLogFileName);
    }
    SCI_LOG(std::string("CSoftwareComponentInfo::CSoftwareComponentInfo() Entering Constructor Method"));
    ParseXMl();
}

CSoftwareComponentInfo::CSoftwareComponentInfo(const char* pszFileName) : m_pXmlDoc(nullptr)
{
    xmlKeepBlanksDefault(0);
    std::string strFileName(pszFileName);
    m_strXmlFilePath = CPlatformLayer::getCurrentDirectory() + strFileName;
    if (isPresentFile(strFileName)) {
        SetDocument(parseFile(m_strXmlFilePath));
        if (m_pXmlDoc == nullptr) {
            SCI_LOG("CSoftwareComponentInfo::Init() Document " + m_strXmlFilePath +
                    " not parsed successfully ");
        }
        SCI_LOG(std::string("CSoftwareComponentInfo::Init() Exiting"));
    }
}

CSoftwareComponentInfo::CSoftwareComponentInfo(const std::string& strXml) : m_pXmlDoc(nullptr)
{
    if (CPlatformLayer::IsFileExits(strEnableLogFileName)) {
        CLogger::GetInstance()->Initialize(strBaseUtilsLogFileName);
    }
    SCI_LOG(std::string("CSoftwareComponentInfo::CSoftwareComponentInfo(String) Entering Constructor Method"));
    SCI_LOG(strXml);
    // Blank nodes are dropped or kept according to the process-wide setting of the moment, which
    // this constructor does not change. It sets no file path either, so the queries that see this
    // text are those that go through GetValue.
    SetDocument(parseText(strXml));
    if (m_pXmlDoc == nullptr) {
        SCI_LOG("CSoftwareComponentInfo::CSoftwareComponentInfo(string) Document " + m_strXmlFilePath +
                " not parsed successfully ");
    }
    SCI_LOG(std::string("CSoftwareComponentInfo::CSoftwareComponentInfo(string) Exiting"));
}

CSoftwareComponentInfo::~CSoftwareComponentInfo()
{
    if (m_pXmlDoc != nullptr) {
        xmlFreeDoc(m_pXmlDoc);
        m_pXmlDoc = nullptr;
        xmlCleanupParser();
    }
}

void CSoftwareComponentInfo::SetDocument(xmlDocPtr pDoc)
{
    m_vEntrySources.clear();
    m_vTopLevelDevices.clear();
    if (m_pXmlDoc != nullptr) {
        xmlFreeDoc(m_pXmlDoc);
    }
    m_pXmlDoc = pDoc;
}

void CSoftwareComponentInfo::ParseXMl()
{
    SCI_LOG(std::string("CSoftwareComponentInfo::Init() Entering"));
    xmlKeepBlanksDefault(0);
    SetDocument(nullptr);
    m_strXmlFilePath = CPlatformLayer::getCurrentDirectory() + kPackageFileName;
    if (!isPresentFile(kPackageFileName)) {
        return;
    }
    SetDocument(parseFile(m_strXmlFilePath));
    if (m_pXmlDoc == nullptr) {
        SCI_LOG("CSoftwareComponentInfo::Init() Document " + m_strXmlFilePath +
                " not parsed successfully ");
    }
    SCI_LOG(std::string("CSoftwareComponentInfo::Init() Exiting"));
}

// The caller owns the result and has to free it, which the callers here do by wrapping it in
// XPathResult. Its nodes live in the freshly parsed tree, so a second query on the same reader
// invalidates them.
xmlXPathObjectPtr CSoftwareComponentInfo::ParseXmlUsingXpath(const char* pszXpath)
{
    ParseFileAgain();
    return GetNodeSet(m_pXmlDoc, toXml(pszXpath));
}

xmlXPathObjectPtr CSoftwareComponentInfo::ParseXmlUsingXpath()
{
    SCI_LOG(std::string("CSoftwareComponentInfo::ParseXmlUsingXpath() Entering"));
    // The test names package.xml whatever file the reader was made for.
    if (!isPresentFile(kPackageFileName)) {
        SetDocument(nullptr);
        return nullptr;
    }
    ParseFileAgain();
    xmlXPathObjectPtr pResult = GetNodeSet(m_pXmlDoc, toXml(kDeviceXpath));
    SCI_LOG(std::string("CSoftwareComponentInfo::ParseXmlUsingXpath() Exiting"));
    return pResult;
}

// Folds a failed context, a failed evaluation and an empty match into null. A result that is not
// null therefore has at least one node, and callers need only the one test.
xmlXPathObjectPtr CSoftwareComponentInfo::GetNodeSet(xmlDocPtr pDoc, const xmlChar* pszXpath)
{
    SCI_LOG(std::string("CSoftwareComponentInfo::GetNodeSet() Entering"));
    xmlXPathContextPtr pContext = xmlXPathNewContext(pDoc);
    if (pContext == nullptr) {
        SCI_LOG(std::string("CSoftwareComponentInfo::GetNodeSet() Error in xmlXPathNewContext"));
        return nullptr;
    }
    xmlXPathObjectPtr pResult = xmlXPathEvalExpression(pszXpath, pContext);
    // The result does not depend on the context, so the context can go before the outcome is
    // checked and no return path leaks it.
    xmlXPathFreeContext(pContext);
    if (pResult == nullptr) {
        SCI_LOG(std::string("CSoftwareComponentInfo::GetNodeSet() Error in xmlXPathEvalExpression"));
        return nullptr;
    }
    // The macro is also true for a missing node set, so an expression that yields a number or a
    // string ends here too.
    if (xmlXPathNodeSetIsEmpty(pResult->nodesetval)) {
        // An empty match is still an allocated object and must be freed before null is returned.
        xmlXPathFreeObject(pResult);
        SCI_LOG(std::string("CSoftwareComponentInfo::GetNodeSet() Empty nodeset"));
        return nullptr;
    }
    SCI_LOG(std::string("CSoftwareComponentInfo::GetNodeSet() Exiting"));
    return pResult;
}

// Same contract as GetNodeSet, but an empty match is not logged. The two names differ only in
// case, so take care which one a call means.
xmlXPathObjectPtr CSoftwareComponentInfo::getnodeset(xmlDocPtr pDoc, const xmlChar* pszXpath)
{
    xmlXPathContextPtr pContext = xmlXPathNewContext(pDoc);
    if (pContext == nullptr) {
        SCI_LOG(std::string("CVelmarInventory::getnodeset :: Error in xmlXPathNewContext"));
        return nullptr;
    }
    xmlXPathObjectPtr pResult = xmlXPathEvalExpression(pszXpath, pContext);
    xmlXPathFreeContext(pContext);
    if (pResult == nullptr) {
        SCI_LOG(std::string("CVelmarInventory::getnodeset :: Error in xmlXPathEvalExpression"));
        return nullptr;
    }
    if (xmlXPathNodeSetIsEmpty(pResult->nodesetval)) {
        xmlXPathFreeObject(pResult);
        return nullptr;
    }
    return pResult;
}

// Null means the attribute is absent, "" that it is present without a value. Callers depend on the
// difference: a null often leaves an earlier value in place, whereas "" overwrites it. The pointer
// belongs to the tree and must not be freed.
const char* CSoftwareComponentInfo::GetAttributeValue(xmlNodePtr pNode, const char* pszName)
{
    if (pNode == nullptr || pszName == nullptr) {
        return nullptr;
    }
    // xmlHasProp returns null for nodes that are not elements, so text and comment children may be
    // passed in without a type test.
    xmlAttrPtr pAttr = xmlHasProp(pNode, toXml(pszName));
    if (pAttr == nullptr) {
        return nullptr;
    }
    // A default value declared in the document's DTD comes as a declaration.
    if (pAttr->type == XML_ATTRIBUTE_DECL) {
        const xmlChar* pszDefault = reinterpret_cast<xmlAttributePtr>(pAttr)->defaultValue;
        return pszDefault != nullptr ? reinterpret_cast<const char*>(pszDefault) : "";
    }
    if (pAttr->children == nullptr || pAttr->children->content == nullptr) {
        return "";
    }
    return reinterpret_cast<const char*>(pAttr->children->content);
}

std::string CSoftwareComponentInfo::GetValue(std::string strXpath, std::string strAttribute)
{
    SValueSource source;
    return GetValue(strXpath, strAttribute, source);
}

std::string CSoftwareComponentInfo::GetValue(const std::string& strXpath, const std::string& strAttribute,
                                             SValueSource& source)
{
    source = SValueSource();
    SCI_LOG(std::string("Entering GetStringFromPackageXML function"));
    XPathResult res;
    if (m_pXmlDoc != nullptr) {
        res.reset(GetNodeSet(m_pXmlDoc, toXml(strXpath.c_str())));
    }
    for (int i = 0; i < nodeCount(res); ++i) {
        xmlNodePtr pNode = nodeAt(res, i);
        if (!strAttribute.empty()) {
            const char* pszValue = GetAttributeValue(pNode, strAttribute.c_str());
            if (pszValue != nullptr) {
                source.pNode = pNode;
                source.bAttribute = true;
                return pszValue;
            }
        }
        const char* pszText = elementText(pNode);
        if (pszText != nullptr) {
            source.pNode = pNode;
            std::string strText(pszText);
            SCI_LOG(strText);
            SCI_LOG(std::string("Exiting GetStringFromPackageXML function"));
            return strText;
        }
    }
    SCI_LOG(std::string("Exiting GetStringFromPackageXML function"));
    return "";
}

std::string CSoftwareComponentInfo::GetPackageID()
{
    return GetValue("//SoftwareComponent", "");
}

std::string CSoftwareComponentInfo::GetComponentTypeDisplayString()
{
    return GetValue("//SoftwareComponent/ComponentType/Display", "");
}

// Parses the file again; the last match decides, an absent attribute reads "".
std::string CSoftwareComponentInfo::ReadSingleAttribute(const char* pszXpath, const char* pszAttribute)
{
    ParseFileAgain();
    XPathResult res(GetNodeSet(m_pXmlDoc, toXml(pszXpath)));
    std::string strResult;
    for (int i = 0; i < nodeCount(res); ++i) {
        const char* pszValue = GetAttributeValue(nodeAt(res, i), pszAttribute);
        // Each match overwrites the one before: a first element with the value "A1" and a second
        // without the attribute give "", not "A1".
        strResult = pszValue != nullptr ? pszValue : "";
    }
    return strResult;
}

std::string CSoftwareComponentInfo::GetComponentVersion()
{
    return ReadSingleAttribute("//SoftwareComponent", "vendorVersion");
}

std::string CSoftwareComponentInfo::GetComponentType()
{
    return ReadSingleAttribute("//SoftwareComponent/ComponentType", "value");
}

// Here the first Device decides, unlike ReadSingleAttribute, where the last match does. With no
// package.xml or no Device the answer is "".
std::string CSoftwareComponentInfo::GetComponentID()
{
    SCI_LOG(std::string("Entering CSoftwareComponentInfo::GetComponentID()"));
    std::string strResult;
    XPathResult res(ParseXmlUsingXpath());
    if (nodeCount(res) > 0) {
        const char* pszValue = GetAttributeValue(nodeAt(res, 0), "componentID");
        strResult = pszValue != nullptr ? pszValue : "";
        SCI_LOG("Found the component id as " + strResult);
    }
    SCI_LOG(std::string("Leaving CSoftwareComponentInfo::GetComponentID()"));
    return strResult;
}

// Copies the matching elements of the input document, as XML, to the output. An id that is not
// found still returns true and writes nothing; false means that the input did not parse or a
// buffer could not be allocated.
bool CSoftwareComponentInfo::GetInvFromQMB(std::string strComponentID, std::stringstream& ssOutput,
                                           std::stringstream& ssInput)
{
    // Declared before the result so that it is destroyed after it: freeing an XPath result still
    // looks at its nodes, which this document owns.
    DocHandle doc(parseText(ssInput.str()));
    if (!doc) {
        return false;
    }
    std::string strXpath = deviceQuery(strComponentID);
    XPathResult res(getnodeset(doc.get(), toXml(strXpath.c_str())));
    if (!res) {
        SCI_LOG(std::string("CVelmarInventory::GetInvFromQMB:: component ID not found"));
        return true;
    }
    SCI_LOG(std::string("CVelmarInventory::GetInvFromQMB:: component ID found"));
    for (int i = 0; i < nodeCount(res); ++i) {
        BufferHandle buffer(xmlBufferCreate());
        if (!buffer) {
            return false;
        }
        xmlNodeDump(buffer.get(), doc.get(), nodeAt(res, i), 0, 1);
        // The pieces are appended back to back with no common root element, so several matches
        // form a fragment and not a document.
        ssOutput.write(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                       xmlBufferLength(buffer.get()));
    }
    return true;
}

namespace {

// A setting of a context is a child element of exactly that name in no
// namespace, as the CONTEXT_TYPE query itself reads names.
bool isContextSetting(xmlNodePtr pNode, const char* pszName)
{
    return isElementNamed(pNode, pszName, false) && pNode->ns == nullptr;
}

// A setting's value as XPath reads string(@value) on its element: the
// attribute in no namespace, all of its text, no default from a DTD; empty
// without one.
std::string settingValue(xmlNodePtr pNode)
{
    std::string strValue;
    plainAttribute(pNode, "value", strValue);
    return strValue;
}

}  // namespace

bool CSoftwareComponentInfo::GetSupportedContextTypes()
{
    SCI_LOG(std::string("CSoftwareComponentInfo::GetSupportedDevices() Entering"));
    bool bResult = false;
    XPathResult res(ParseXmlUsingXpath("//CONTEXT/CONTEXT_TYPE"));
    if (!res) {
        SCI_LOG(std::string("CSoftwareComponentInfo::GetSupportedDevices() Error during calculating xpath expression"));
    } else {
        SCI_LOG(std::string("CSoftwareComponentInfo::GetSupportedDevices() Found Some Context Nodes"));
        for (int i = 0; i < nodeCount(res); ++i) {
            xmlNodePtr pContextNode = nodeAt(res, i);
            SCI_LOG(std::string("CSoftwareComponentInfo::GetSupportedDevices() Finding the Component ID and PCI Info"));
            CContextList context;
            unsigned int nPriority = 0;
            const char* pszName = GetAttributeValue(pContextNode, "name");
            context.m_strName = pszName != nullptr ? pszName : "";
            for (xmlNodePtr pChild = pContextNode->children; pChild != nullptr; pChild = pChild->next) {
                SCI_LOG(std::string("CSoftwareComponentInfo::GetSupportedDevices() Found a PCI Device"));
                if (isContextSetting(pChild, "Priority")) {
                    std::istringstream iss(settingValue(pChild));
                    unsigned int nRead = 0;
                    if (iss >> nRead) {
                        nPriority = nRead;
                    }
                } else if (isContextSetting(pChild, "INV_MODULE")) {
                    context.m_strInvModule = settingValue(pChild);
                } else if (isContextSetting(pChild, "INV_INTERFACE")) {
                    context.m_strInvInterface = settingValue(pChild);
                } else if (isContextSetting(pChild, "UPDATE_MODULE")) {
                    context.m_strUpdateModule = settingValue(pChild);
                } else if (isContextSetting(pChild, "UPDATE_INTERFACE")) {
                    context.m_strUpdateInterface = settingValue(pChild);
                }
            }
            // The first context of a priority stays; a later one is dropped.
            m_mapContextList.insert(std::make_pair(nPriority, context));
        }
        bResult = !m_mapContextList.empty();
    }
    SCI_LOG(std::string("CSoftwareComponentInfo::GetSupportedDevices() Exiting"));
    return bResult;
}

std::vector<SPCIInfo> CSoftwareComponentInfo::GetSupportedDevices()
{
    return CollectSupportedDevices(false);
}

// Differs from GetSupportedDevices only when no device has a PCIInfo: it then returns one record
// carrying just a component id.
std::vector<SPCIInfo> CSoftwareComponentInfo::GetAllSupportedDevices()
{
    return CollectSupportedDevices(true);
}

// The working record is never reset: an id a PCIInfo lacks, or a name no
// later Display gives, carries over from the entry before. Callers rely on it.
std::vector<SPCIInfo> CSoftwareComponentInfo::CollectSupportedDevices(bool bPushBareComponent)
{
    SCI_LOG(std::string("CSoftwareComponentInfo::GetSupportedDevices() Entering"));
    std::vector<SPCIInfo> vResult;
    SPCIInfo work;
    XPathResult res(ParseXmlUsingXpath(kDeviceXpath));
    if (!res) {
        SCI_LOG(std::string("CSoftwareComponentInfo::GetSupportedDevices() Error during calculating xpath expression"));
        SCI_LOG(std::string("CSoftwareComponentInfo::GetSupportedDevices() Exiting"));
        return vResult;
    }
    SCI_LOG(std::string("CSoftwareComponentInfo::GetSupportedDevices() Found Some Device Nodes"));
    vResult.reserve(nodeCount(res));
    m_vEntrySources.reserve(nodeCount(res));
    xmlNodePtr pDevice = nullptr;
    for (int i = 0; i < nodeCount(res); ++i) {
        pDevice = nodeAt(res, i);
        if (isTopLevelDevice(pDevice)) {
            m_vTopLevelDevices.push_back(pDevice);
        }
        SCI_LOG(std::string("CSoftwareComponentInfo::GetSupportedDevices() Finding the Component ID and PCI Info"));
        const char* pszComponentID = GetAttributeValue(pDevice, "componentID");
        work.strComponentID = pszComponentID != nullptr ? pszComponentID : "";
        for (xmlNodePtr pChild = pDevice->children; pChild != nullptr; pChild = pChild->next) {
            if (!isElementNamed(pChild, "PCIInfo", true)) {
                continue;
            }
            SCI_LOG(std::string("CSoftwareComponentInfo::GetSupportedDevices() Found a PCI Device"));
            for (const SIdAttribute& id : kPCIIdAttributes) {
                const char* pszValue = GetAttributeValue(pChild, id.pszAttribute);
                if (pszValue == nullptr) {
                    continue;
                }
                // Filled on the left with '0' to four characters, as a stream of width 4 writes it.
                const size_t nLength = std::strlen(pszValue);
                std::string& strField = work.*id.pField;
                strField.assign(nLength < 4 ? 4 - nLength : 0, '0');
                strField.append(pszValue, nLength);
            }
            for (xmlNodePtr pSibling = pChild->next; pSibling != nullptr; pSibling = pSibling->next) {
                if (!isElementNamed(pSibling, "Display", true)) {
                    continue;
                }
                SCI_LOG(std::string("CSoftwareComponentInfo::GetSupportedDevices() Found a Display element under Device element"));
                const char* pszText = elementText(pSibling);
                if (pszText != nullptr) {
                    work.strDisplay = pszText;
                    SCI_LOG("CSoftwareComponentInfo::GetSupportedDevices() Got the marketing name/Display name for a PCI Device as " +
                            work.strDisplay);
                    break;
                }
            }
            vResult.push_back(work);
            m_vEntrySources.push_back({pDevice, pChild});
        }
    }
    if (bPushBareComponent && vResult.empty() && !work.strComponentID.empty()) {
        SCI_LOG("CSoftwareComponentInfo::GetSupportedDevices() No PCI Info present.Pushing ComponentID " +
                work.strComponentID);
        vResult.push_back(work);
        m_vEntrySources.push_back({pDevice, nullptr});
    }
    SCI_LOG(std::string("CSoftwareComponentInfo::GetSupportedDevices() Exiting"));
    return vResult;
}

// All four ids must agree, ignoring case. The entries were padded to four characters, so the ids
// passed in need the same form: "1F" does not match "001F".
std::string CSoftwareComponentInfo::getMarketingNameForPCIDevice(SPCIInfo& device)
{
    SCI_LOG(std::string("CSoftwareComponentInfo::getMarketingNameForPCIDevice() Entering"));
    std::vector<SPCIInfo> vDevices = GetSupportedDevices();
    std::string strResult;
    // There is no early exit, so if several entries match, the name of the last one is returned.
    for (const SPCIInfo& entry : vDevices) {
        SCI_LOG(std::string("CSoftwareComponentInfo::getMarketingNameForPCIDevice() Finding a match with PCI Device"));
        if (sameIgnoringCase(device.strDeviceID, entry.strDeviceID) &&
            sameIgnoringCase(device.strSubDeviceID, entry.strSubDeviceID) &&
            sameIgnoringCase(device.strVendorID, entry.strVendorID) &&
            sameIgnoringCase(device.strSubVendorID, entry.strSubVendorID)) {
            strResult = entry.strDisplay;
            SCI_LOG(std::string("CSoftwareComponentInfo::getMarketingNameForPCIDevice() Found a match with PCI Devices from package.xml"));
        }
    }
    SCI_LOG(std::string("CSoftwareComponentInfo::getMarketingNameForPCIDevice() Exiting"));
    return strResult;
}

// Maps each component id to the first Display text found in its Device. A Device without such text
// gets no entry, and of two devices with the same id the later one with a name replaces the
// earlier.
std::map<std::string, std::string> CSoftwareComponentInfo::getCompIDMarkNameInfo()
{
    SCI_LOG(std::string("Entering CSoftwareComponentInfo::GetCompIDMarkNameInfo()"));
    std::map<std::string, std::string> mapNames;
    XPathResult res(ParseXmlUsingXpath());
    for (int i = 0; i < nodeCount(res); ++i) {
        xmlNodePtr pDevice = nodeAt(res, i);
        const char* pszComponentID = GetAttributeValue(pDevice, "componentID");
        std::string strID = pszComponentID != nullptr ? pszComponentID : "";
        SCI_LOG("GetCompIDMarkNameInfo() Found the Component ID as " + strID);
        SCI_LOG("GetCompIDMarkNameInfo() Finding the Marketing name for device with component id " + strID);
        for (xmlNodePtr pChild = pDevice->children; pChild != nullptr; pChild = pChild->next) {
            if (!isElementNamed(pChild, "Display", true)) {
                continue;
            }
            SCI_LOG(std::string("GetCompIDMarkNameInfo() Found a Display element under Device element"));
            const char* pszText = elementText(pChild);
            if (pszText == nullptr) {
                // A Display without text is passed over and the next one tried; the break below
                // ends the search at the first that has text.
                continue;
            }
            std::string strText(pszText);
            SCI_LOG("GetCompIDMarkNameInfo() Got the marketing name/Display name for a Non-PCI Device with Component ID  " +
                    strID + " as " + strText);
            mapNames[strID] = strText;
            break;
        }
    }
    SCI_LOG(std::string("Leaving CSoftwareComponentInfo::GetCompIDMarkNameInfo()"));
    return mapNames;
}

// Works on the map built by getCompIDMarkNameInfo. The result is "" when no id matches.
std::string CSoftwareComponentInfo::getMarketingNameForNonPCIDevice(std::string& strComponentID)
{
    SCI_LOG(std::string("Entering CSoftwareComponentInfo::getMarketingNameForNonPCIDevice()"));
    std::map<std::string, std::string> mapNames = getCompIDMarkNameInfo();
    std::string strResult;
    // The map orders its keys with regard to case, so a lookup that ignores case has to walk
    // through all entries. If two ids differ only in case, the one later in key order decides.
    for (const auto& entry : mapNames) {
        SCI_LOG(std::string("getMarketingNameForNonPCIDevice() Finding a match with PCI Device"));
        if (sameIgnoringCase(strComponentID, entry.first)) {
            strResult = entry.second;
            SCI_LOG(std::string("getMarketingNameForNonPCIDevice() Found a match with Non-PCI Devices from package.xml"));
        }
    }
    SCI_LOG(std::string("Leaving CSoftwareComponentInfo::getMarketingNameForNonPCIDevice()"));
    return strResult;
}

std::string CSoftwareComponentInfo::GetComponentDisplayString()
{
    XPathResult res(ParseXmlUsingXpath());
    for (int i = 0; i < nodeCount(res); ++i) {
        // Only the first child of each Device is looked at, which relies on blank text nodes
        // having been dropped when the file was parsed.
        xmlNodePtr pFirst = nodeAt(res, i)->children;
        if (!isElementNamed(pFirst, "Display", true)) {
            continue;
        }
        const char* pszText = elementText(pFirst);
        if (pszText == nullptr) {
            SCI_LOG(std::string("CSoftwareComponentInfo::GetComponentDisplayString() failed to get the Display info from package.xml for device"));
            // A Display without text ends the search with ""; the devices after it are not tried.
            return "";
        }
        std::string strText(pszText);
        SCI_LOG("CSoftwareComponentInfo::GetComponentDisplayString()  " + strText + "\n");
        return strText;
    }
    return "";
}

// Compares ids as numbers, not as text: of "100" and "99" the result is "99", though "100" sorts
// first as a string. The number is written back in plain decimal, so "0042" comes out as "42".
std::string CSoftwareComponentInfo::GetMinComponentID()
{
    SCI_LOG(std::string("Entering CSoftwareComponentInfo::GetMinComponentID()"));
    std::string strResult;
    XPathResult res(ParseXmlUsingXpath());
    long long nMin = 0;
    for (int i = 0; i < nodeCount(res); ++i) {
        const char* pszValue = GetAttributeValue(nodeAt(res, i), "componentID");
        // An absent or non-numeric id counts as 0 and so beats all positive ids. Conversion stops
        // at the first character that is not a digit: "12a" is 12.
        long long nID = std::strtoll(pszValue != nullptr ? pszValue : "", nullptr, 10);
        // The first node sets the starting minimum, so the initial 0 never takes part in the
        // comparison.
        if (i == 0 || nID < nMin) {
            nMin = nID;
        }
    }
    // Without any Device the result stays "", which keeps "nothing found" apart from a lowest id
    // of 0.
    if (nodeCount(res) > 0) {
        strResult = std::to_string(nMin);
    }
    SCI_LOG(std::string("Leaving CSoftwareComponentInfo::GetMinComponentID()"));
    return strResult;
}

// Only the existence of a RollbackInformation element under a Device counts; its content is not
// read.
bool CSoftwareComponentInfo::getPresenceOfRollbackInfo()
{
    SCI_LOG(std::string("Entering getPresenceOfGuid function"));
    XPathResult res(ParseXmlUsingXpath("//SoftwareComponent/SupportedDevices/Device/RollbackInformation"));
    bool bFound = nodeCount(res) > 0;
    if (bFound) {
        SCI_LOG(std::string("GUID Tag found in package.xml"));
    } else {
        SCI_LOG(std::string("ParseXmlUsingXpath failed"));
    }
    SCI_LOG(std::string("Leaving getPresenceOfGuid function"));
    return bFound;
}

// Working records of the scan: an absent attribute keeps what the element of
// the same kind before it left, even under an earlier dependency.
std::vector<CDeviceInfo*> CSoftwareComponentInfo::getDependencyInfo()
{
    // The records are allocated with new and handed out as raw pointers, so the caller has to
    // delete each one.
    std::vector<CDeviceInfo*> vList;
    XPathResult res(ParseXmlUsingXpath(kDependencyXpath));
    SCI_LOG(std::string("CSoftwareComponentInfo::getDependencyInfo() Entered Method"));
    if (!res) {
        SCI_LOG(std::string("CSoftwareComponentInfo::getDependencyInfo() ParseXmlUsingXpath failed"));
        return vList;
    }
    // Both working records live outside the loop, which is what lets their values carry over from
    // one dependency to the next. The lists inside the loop start empty each time.
    SOSInfo osWork;
    SPCIInfo depPCIWork;
    for (int i = 0; i < nodeCount(res); ++i) {
        xmlNodePtr pDependency = nodeAt(res, i);
        std::vector<std::string> vPlatforms;
        std::vector<SOSInfo> vOS;
        std::vector<SPCIInfo> vDepPCI;

        // The smart pointer holds the record until the list has accepted it, so an early exit or a
        // duplicate does not leak it.
        std::unique_ptr<CDeviceInfo> record(new (std::nothrow) CDeviceInfo());
        if (!record) {
            SCI_LOG(std::string("CSoftwareComponentInfo::getDependencyInfo() new  ( std::nothrow ) CDeviceInfo() failed"));
            // If memory runs out, the records gathered so far are still returned, and nothing
            // tells the caller that the list is incomplete.
            return vList;
        }
        record->setDeviceType(CDeviceInfo::eNonPCIDevice);
        if (isElementNamed(pDependency, "SoftDependency", true)) {
            SCI_LOG(std::string("CSoftwareComponentInfo::getDependencyInfo() Found SoftDependecny"));
            record->setDependencyType(CDeviceInfo::eSoftDependency);
        } else {
            SCI_LOG(std::string("CSoftwareComponentInfo::getDependencyInfo() Found HardDependency"));
            record->setDependencyType(CDeviceInfo::eHardDependency);
        }

        // The query selects only direct children of Device, so the parent is always that element
        // and can be used without a null test.
        xmlNodePtr pDevice = pDependency->parent;
        const char* pszParentID = GetAttributeValue(pDevice, "componentID");
        if (pszParentID != nullptr) {
            record->setParentComponentID(pszParentID);
            SCI_LOG(std::string("CSoftwareComponentInfo::getDependencyInfo() got the parent componentID info from package.xml"));
        } else {
            SCI_LOG(std::string("CSoftwareComponentInfo::getDependencyInfo() failed to get the parent componentID info from package.xml"));
        }

        record->setParentDeviceType(CDeviceInfo::eNonPCIDevice);
        // Created anew for each dependency, unlike the two records above, so parent ids carry over
        // only among the PCIInfo elements of the same Device.
        SPCIInfo parentPCIWork;
        std::vector<SPCIInfo> vParentPCI;
        for (xmlNodePtr pChild = pDevice->children; pChild != nullptr; pChild = pChild->next) {
            if (!isElementNamed(pChild, "PCIInfo", true)) {
                continue;
            }
            record->setParentDeviceType(CDeviceInfo::ePCIDevice);
            for (const SIdAttribute& id : kPCIIdAttributes) {
                const char* pszValue = GetAttributeValue(pChild, id.pszAttribute);
                if (pszValue != nullptr) {
                    // Stored as written, without the padding to four characters that
                    // CollectSupportedDevices applies, so the two forms cannot be compared
                    // directly.
                    parentPCIWork.*id.pField = pszValue;
                }
            }
            vParentPCI.push_back(parentPCIWork);
        }
        record->setParentPCIInfo(vParentPCI);

        const char* pszValue = GetAttributeValue(pDependency, "context");
        if (pszValue != nullptr) {
            // An attribute that is present but empty sets an empty context; the default "OS" is
            // used only when it is absent.
            record->setDependencyContext(pszValue);
        } else {
            record->setDependencyContext("OS");
            SCI_LOG(std::string("CSoftwareComponentInfo::getDependencyInfo() failed to get the context info from package.xml for dependent device so setting Deafult as OS"));
        }
        // From here on an absent attribute skips its setter, so the new record keeps its initial
        // value for it and nothing comes from the dependency before.
        if ((pszValue = GetAttributeValue(pDependency, "componentID")) != nullptr) {
            record->setComponentID(pszValue);
        } else {
            SCI_LOG(std::string("CSoftwareComponentInfo::getDependencyInfo() failed to get the componentID info from package.xml for dependent device"));
        }
        if ((pszValue = GetAttributeValue(pDependency, "componentType")) != nullptr) {
            record->setComponentType(pszValue);
        } else {
            SCI_LOG(std::string("CSoftwareComponentInfo::getDependencyInfo() failed to get the componentType info from package.xml for dependent device"));
        }
        if ((pszValue = GetAttributeValue(pDependency, "version")) != nullptr) {
            record->setVersion(pszValue);
        } else {
            SCI_LOG(std::string("CSoftwareComponentInfo::getDependencyInfo() failed to get the version info from package.xml for dependent device"));
        }
        if ((pszValue = GetAttributeValue(pDependency, "path")) != nullptr) {
            record->setFilePath(pszValue);
        } else {
            SCI_LOG(std::string("CSoftwareComponentInfo::getDependencyInfo() failed to get the path info from package.xml for dependent device"));
        }
        if ((pszValue = GetAttributeValue(pDependency, "releaseID")) != nullptr) {
            record->setReleaseID(pszValue);
        } else {
            SCI_LOG(std::string("CSoftwareComponentInfo::getDependencyInfo() failed to get the releaseID info from package.xml for dependent device"));
        }

        // The tests are separate ifs and not one chain, so each child passes through all of them,
        // and an element kind may occur more than once.
        for (xmlNodePtr pChild = pDependency->children; pChild != nullptr; pChild = pChild->next) {
            if (isElementNamed(pChild, "Display", true)) {
                const char* pszText = elementText(pChild);
                if (pszText != nullptr) {
                    record->setDisplay(pszText);
                } else {
                    SCI_LOG(std::string("CSoftwareComponentInfo::getDependencyInfo() failed to get the Display info from package.xml for dependent device"));
                }
            }
            if (isElementNamed(pChild, "Detail", true)) {
                const char* pszText = elementText(pChild);
                if (pszText != nullptr) {
                    record->setDetail(pszText);
                } else {
                    SCI_LOG(std::string("CSoftwareComponentInfo::getDependencyInfo() failed to get the Detail info from package.xml for dependent device"));
                }
            }
            if (isElementNamed(pChild, "Brand", true) || isElementNamed(pChild, "DepBrand", true)) {
                std::vector<std::string> vIds = getPlatformInfo(pChild);
                // Ids from several Brand elements add up, and the setter gets the whole list each
                // time: models "01" and then "02" in two brands end as "0x01", "0x02".
                vPlatforms.insert(vPlatforms.end(), vIds.begin(), vIds.end());
                record->setDependencyPlatforms(vPlatforms);
            } else {
                // Logged for each child that is not a brand, such as Display or a comment, so the
                // message does not mean that platforms are missing. The similar one for operating
                // systems behaves the same way.
                SCI_LOG(std::string("CSoftwareComponentInfo::getDependencyInfo() unable to get the Platform info from package.xml for dependent device"));
            }
            if (isElementNamed(pChild, "OperatingSystem", true) ||
                isElementNamed(pChild, "DepOperatingSystem", true)) {
                const char* pszMajor = GetAttributeValue(pChild, "majorVersion");
                if (pszMajor != nullptr) {
                    osWork.strMajorVersion = pszMajor;
                } else {
                    SCI_LOG(std::string("CSoftwareComponentInfo::getDependencyInfo() failed to get the MajorVersion info from package.xml for dependent device"));
                }
                for (const SOSAttribute& os : kOSAttributes) {
                    const char* pszOS = GetAttributeValue(pChild, os.pszAttribute);
                    if (pszOS != nullptr) {
                        // If one entry has minorVersion "4" and the next has none, the second is
                        // stored with "4" as well, even when it belongs to another dependency.
                        osWork.*os.pField = pszOS;
                    }
                }
                vOS.push_back(osWork);
            } else {
                SCI_LOG(std::string("CSoftwareComponentInfo::getDependencyInfo() unable to get the Platform info from package.xml for dependent device or Opernating System Information Is not mentioned in the Dependency Node"));
            }
            if (isElementNamed(pChild, "PCIInfo", true) || isElementNamed(pChild, "DepPCIInfo", true)) {
                SCI_LOG(std::string("CSoftwareComponentInfo::getDependencyInfo() Found a PCI Device"));
                record->setDeviceType(CDeviceInfo::ePCIDevice);
                for (const SIdAttribute& id : kPCIIdAttributes) {
                    const char* pszId = GetAttributeValue(pChild, id.pszAttribute);
                    if (pszId != nullptr) {
                        depPCIWork.*id.pField = pszId;
                    }
                }
                // With several PCI elements the last one stays in this record; the copies made
                // further down each get their own entry instead.
                record->setPCIInfo(depPCIWork);
                vDepPCI.push_back(depPCIWork);
            }
        }
        // Set after the loop, so a dependency that names no operating system gets an explicitly
        // empty list.
        record->setDependencyOS(vOS);

        // Without PCI entries the record itself goes into the list. The continue then skips the
        // copying step, which would have nothing to iterate over.
        if (vDepPCI.empty()) {
            CDeviceInfo* pRecord = record.get();
            size_t nBefore = vList.size();
            AddDependencyInfo(vList, pRecord);
            // Growth of the list is the only sign that the pointer was taken. Ownership is given
            // up just in that case; for a duplicate the smart pointer deletes the record.
            if (vList.size() != nBefore) {
                record.release();
            }
            continue;
        }
        // One record per PCI entry; the record built so far is only their model.
        for (const SPCIInfo& entry : vDepPCI) {
            std::unique_ptr<CDeviceInfo> copy(new (std::nothrow) CDeviceInfo());
            // A failed allocation drops just this entry and the loop goes on. The original record
            // is never listed here and is freed at the end of the pass.
            if (copy) {
                *copy = *record;
                // Replaces the PCI ids taken over from the original, so three PCI elements yield
                // three records that otherwise match.
                copy->setPCIInfo(entry);
                CDeviceInfo* pCopy = copy.get();
                size_t nBefore = vList.size();
                AddDependencyInfo(vList, pCopy);
                if (vList.size() != nBefore) {
                    copy.release();
                }
            }
            SCI_LOG(std::string("CSoftwareComponentInfo::getDependencyInfo() Adding dependency info for a PCI Device"));
        }
    }
    SCI_LOG(std::string("CSoftwareComponentInfo::getDependencyInfo() Exiting"));
    return vList;
}

// Appends the record unless an equal one with the same parent component id is present, so one
// dependency under two devices is kept once for each parent. A rejected record is neither stored
// nor freed, and the caller sees this only from the unchanged list size.
void CSoftwareComponentInfo::AddDependencyInfo(std::vector<CDeviceInfo*>& vList, CDeviceInfo*& pRecord)
{
    for (CDeviceInfo* pExisting : vList) {
        if (*pExisting == *pRecord &&
            pExisting->getParentComponentID() == pRecord->getParentComponentID()) {
            SCI_LOG(std::string("CSoftwareComponentInfo::AddDependencyInfo() Found a duplicate entry"));
            return;
        }
    }
    vList.push_back(pRecord);
}

// Collects the systemID of each Model or DepModel with "0x" in front: "04A3" becomes "0x04A3". A
// model without the attribute still adds a bare "0x", and a node that is not a brand gives an
// empty list.
std::vector<std::string> CSoftwareComponentInfo::getPlatformInfo(xmlNodePtr pNode)
{
    SCI_LOG(std::string("CSoftwareComponentInfo::getPlatformInfo() Entering"));
    std::vector<std::string> vIds;
    if (isElementNamed(pNode, "Brand", true) || isElementNamed(pNode, "DepBrand", true)) {
        for (xmlNodePtr pChild = pNode->children; pChild != nullptr; pChild = pChild->next) {
            if (isElementNamed(pChild, "Model", true) || isElementNamed(pChild, "DepModel", true)) {
                const char* pszID = GetAttributeValue(pChild, "systemID");
                vIds.push_back(std::string("0x") + (pszID != nullptr ? pszID : ""));
            }
        }
    }
    SCI_LOG(std::string("CSoftwareComponentInfo::getPlatformInfo() Exiting"));
    return vIds;
}

// The document it replaces is freed before the new parse, so that a reader
// never holds two trees and the new one reuses the freed memory.
void CSoftwareComponentInfo::ParseFileAgain()
{
    // If the parse that follows fails, the reader is left without a document and does not fall
    // back to the earlier tree.
    SetDocument(nullptr);
    SetDocument(parseFile(m_strXmlFilePath));
}

namespace {

bool isTopLevelDevice(xmlNodePtr pDevice)
{
    xmlNodePtr pComponent = pDevice->parent != nullptr ? pDevice->parent->parent : nullptr;
    return pComponent != nullptr && pComponent->parent != nullptr && pComponent->parent->type == XML_DOCUMENT_NODE;
}

// The attribute as an XPath step reads it: written on the element, in no
// namespace; null when the element has none.
xmlAttrPtr plainAttributeNode(xmlNodePtr pNode, const char* pszName)
{
    for (xmlAttrPtr pAttr = pNode->properties; pAttr != nullptr; pAttr = pAttr->next) {
        if (pAttr->ns == nullptr && xmlStrEqual(pAttr->name, toXml(pszName))) {
            return pAttr;
        }
    }
    return nullptr;
}

// A node's string value, as XPath reads it: an attribute's whole value, an
// element's text nodes and CDATA throughout, entities expanded.
std::string stringValue(xmlNodePtr pNode)
{
    xmlChar* pszValue = xmlNodeGetContent(pNode);
    std::string strValue = pszValue != nullptr ? reinterpret_cast<const char*>(pszValue) : "";
    xmlFree(pszValue);
    return strValue;
}

bool plainAttribute(xmlNodePtr pNode, const char* pszName, std::string& strValue)
{
    xmlAttrPtr pAttr = plainAttributeNode(pNode, pszName);
    if (pAttr == nullptr) {
        return false;
    }
    strValue = stringValue(reinterpret_cast<xmlNodePtr>(pAttr));
    return true;
}

// Whether "@name = value" holds on the element, as a query's predicate
// tests it. An attribute value written as one text is compared in place;
// one written with entities is left to XPath, whose comparison can miss a
// value that reads the same.
bool plainAttributeIs(xmlNodePtr pNode, const char* pszName, const std::string& strValue)
{
    xmlAttrPtr pAttr = plainAttributeNode(pNode, pszName);
    if (pAttr == nullptr) {
        return false;
    }
    xmlNodePtr pText = pAttr->children;
    if (pText == nullptr) {
        return strValue.empty();
    }
    if (pText->type == XML_TEXT_NODE && pText->next == nullptr && pText->content != nullptr) {
        return strValue == reinterpret_cast<const char*>(pText->content);
    }
    xmlXPathContextPtr pContext = xmlXPathNewContext(pNode->doc);
    if (pContext == nullptr) {
        return false;
    }
    pContext->node = pNode;
    const std::string strTest = std::string("@") + pszName + " = " + XPathLiteral(strValue);
    XPathResult res(xmlXPathEvalExpression(toXml(strTest.c_str()), pContext));
    xmlXPathFreeContext(pContext);
    return res && res->type == XPATH_BOOLEAN && res->boolval != 0;
}

}  // namespace

bool CSoftwareComponentInfo::IsXPathReading(const SValueSource& source, const std::string& strAttribute,
                                            const std::string& strValue)
{
    if (source.pNode == nullptr) {
        return false;
    }
    if (!source.bAttribute) {
        return strValue == stringValue(source.pNode);
    }
    std::string strRead;
    plainAttribute(source.pNode, strAttribute.c_str(), strRead);
    return strValue == strRead;
}

int CSoftwareComponentInfo::CountSelectedDevices(const std::string& strComponentID) const
{
    int nCount = 0;
    for (xmlNodePtr pDevice : m_vTopLevelDevices) {
        nCount += plainAttributeIs(pDevice, "componentID", strComponentID) ? 1 : 0;
    }
    return nCount;
}

bool CSoftwareComponentInfo::IsEntrySelected(size_t nEntry, const std::string& strComponentID) const
{
    if (nEntry >= m_vEntrySources.size()) {
        return false;
    }
    xmlNodePtr pDevice = m_vEntrySources[nEntry].pDevice;
    return isTopLevelDevice(pDevice) && plainAttributeIs(pDevice, "componentID", strComponentID);
}

// The PCIInfo children are those of the list's walk, names compared without case.
bool CSoftwareComponentInfo::GetOwnPCIInfo(size_t nEntry, SPCIInfo& ownIds) const
{
    if (nEntry >= m_vEntrySources.size() || m_vEntrySources[nEntry].pPCIInfo == nullptr) {
        return false;
    }
    const SEntrySource& source = m_vEntrySources[nEntry];
    bool bWritten[4] = {false, false, false, false};
    for (xmlNodePtr pChild = source.pDevice->children; pChild != nullptr; pChild = pChild->next) {
        if (!isElementNamed(pChild, "PCIInfo", true)) {
            continue;
        }
        for (size_t i = 0; i < 4; ++i) {
            const SIdAttribute& id = kPCIIdAttributes[i];
            bWritten[i] = plainAttribute(pChild, id.pszAttribute, ownIds.*id.pField) || bWritten[i];
        }
        if (pChild == source.pPCIInfo) {
            return bWritten[0] && bWritten[1] && bWritten[2] && bWritten[3];
        }
    }
    return false;
}

namespace {

// The existence test, as the reader has always logged it; it takes only a
// regular file.
bool isPresentFile(const std::string& strFileName)
{
    return CPlatformLayer::IsFileExits(strFileName);
}

// The options that build the tree of the classic calls: no recovery, no
// entity substitution, no DTD loading; blank text nodes dropped while the
// process-wide setting says so. The files are local: never the network.
int parseOptions()
{
    int nOptions = XML_PARSE_COMPACT | XML_PARSE_NONET;
    // Carries the setting made with xmlKeepBlanksDefault over into the option flags that both
    // parse functions pass on.
    if (xmlKeepBlanksDefaultValue == 0) {
        nOptions |= XML_PARSE_NOBLANKS;
    }
    return nOptions;
}

// Parses the context's input; the document only when it is well-formed.
xmlDocPtr parseDocument(xmlParserCtxtPtr pContext)
{
    xmlParseDocument(pContext);
    xmlDocPtr pDoc = pContext->myDoc;
    pContext->myDoc = nullptr;
    if (!pContext->wellFormed) {
        xmlFreeDoc(pDoc);
        pDoc = nullptr;
    }
    return pDoc;
}

// The input of xmlParseFile for the file open on fd: the library's own file
// reading, which also takes gzip and xz files, over /proc/self/fd, which
// opens the very file that fd holds; without /proc the handle's bytes as
// they are.
xmlParserInputBufferPtr checkedInput(int fd, bool& bAsIs)
{
    const std::string strHandle = "/proc/self/fd/" + std::to_string(fd);
    xmlParserInputBufferPtr pBuffer = xmlParserInputBufferCreateFilename(strHandle.c_str(), XML_CHAR_ENCODING_NONE);
    bAsIs = pBuffer == nullptr;
    if (pBuffer != nullptr) {
        return pBuffer;
    }
    // The buffer closes the handle it reads.
    int nCopy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (nCopy < 0) {
        return nullptr;
    }
    pBuffer = xmlParserInputBufferCreateFd(nCopy, XML_CHAR_ENCODING_NONE);
    if (pBuffer == nullptr) {
        close(nCopy);
    }
    return pBuffer;
}

// xmlParseFile's parse of the file open on fd: its input, file name (and so
// the document URL and the path in the parser's messages) and compression
// mark on the document. The reader's options give the same tree, with names
// in the dictionary and short texts inside their nodes, which parses faster.
xmlDocPtr parseHandle(int fd, const std::string& strPath)
{
    xmlParserCtxtPtr pContext = xmlNewParserCtxt();
    if (pContext == nullptr) {
        return nullptr;
    }
    xmlCtxtUseOptions(pContext, parseOptions());
    bool bAsIs = false;
    xmlParserInputBufferPtr pBuffer = checkedInput(fd, bAsIs);
    xmlParserInputPtr pInput =
        pBuffer != nullptr ? xmlNewIOInputStream(pContext, pBuffer, XML_CHAR_ENCODING_NONE) : nullptr;
    if (pInput == nullptr) {
        if (pBuffer != nullptr) {
            xmlFreeParserInputBuffer(pBuffer);
        }
        xmlFreeParserCtxt(pContext);
        return nullptr;
    }
    pInput->filename = reinterpret_cast<const char*>(xmlCanonicPath(toXml(strPath.c_str())));
    pInput->directory = xmlParserGetDirectory(strPath.c_str());
    // A failed push releases the input.
    if (inputPush(pContext, pInput) < 0) {
        xmlFreeParserCtxt(pContext);
        return nullptr;
    }
    pContext->directory = xmlParserGetDirectory(strPath.c_str());
    xmlDocPtr pDoc = parseDocument(pContext);
    if (pDoc != nullptr && pContext->input != nullptr && pContext->input->buf != nullptr) {
        const int nCompressed = bAsIs ? 0 : pContext->input->buf->compressed;
        pDoc->compression = nCompressed > 0 ? 9 : nCompressed;
    }
    xmlFreeParserCtxt(pContext);
    return pDoc;
}

// The file is opened once, without blocking, and parsed only when that very
// handle is a regular file: a FIFO put in its place after the checks never
// holds the run.
xmlDocPtr parseFile(const std::string& strPath)
{
    int fd = CPlatformLayer::OpenRegularFile(strPath, O_RDONLY);
    if (fd < 0) {
        return nullptr;
    }
    xmlDocPtr doc = parseHandle(fd, strPath);
    close(fd);
    return doc;
}

// The nodes of a text carry no line numbers, as with xmlParseMemory.
xmlDocPtr parseText(const std::string& strText)
{
    if (strText.size() > static_cast<size_t>(INT_MAX)) {
        return nullptr;
    }
    xmlParserCtxtPtr pContext = xmlCreateMemoryParserCtxt(strText.data(), static_cast<int>(strText.size()));
    if (pContext == nullptr) {
        return nullptr;
    }
    xmlCtxtUseOptions(pContext, parseOptions());
    pContext->linenumbers = 0;
    xmlDocPtr pDoc = parseDocument(pContext);
    xmlFreeParserCtxt(pContext);
    return pDoc;
}

}  // namespace
