// Fuzz target: arbitrary config.xml bytes as the engine's context evaluator
// reads them, through the catalogue reader's context query.
#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>

#include "ContextList.h"
#include "FuzzSupport.h"
#include "SoftwareComponentInfo.h"

namespace {

const char* const kConfigFile = "config.xml";

bool sameContext(const CContextList& a, const CContextList& b)
{
    return a.m_strName == b.m_strName && a.m_strInvInterface == b.m_strInvInterface &&
           a.m_strUpdateInterface == b.m_strUpdateInterface && a.m_strInvModule == b.m_strInvModule &&
           a.m_strUpdateModule == b.m_strUpdateModule;
}

// XPath evaluated with pNode as the context node; null when it does not evaluate.
xmlXPathObjectPtr evalAt(xmlXPathContextPtr pContext, xmlNodePtr pNode, const char* pszXpath)
{
    pContext->node = pNode;
    return xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(pszXpath), pContext);
}

std::string stringAt(xmlXPathContextPtr pContext, xmlNodePtr pNode, const char* pszXpath)
{
    xmlXPathObjectPtr pResult = evalAt(pContext, pNode, pszXpath);
    std::string strValue;
    if (pResult != nullptr && pResult->type == XPATH_STRING && pResult->stringval != nullptr) {
        strValue = reinterpret_cast<const char*>(pResult->stringval);
    }
    xmlXPathFreeObject(pResult);
    return strValue;
}

// The context map as XPath reads the file: a setting is a child of exactly
// that name in no namespace, the last one decides, its value is string(@value);
// each Priority whose value reads as a number sets the key.
std::map<unsigned int, CContextList> expectedContexts(CSoftwareComponentInfo& reader)
{
    std::map<unsigned int, CContextList> contexts;
    xmlDocPtr pDoc = xmlParseFile(kConfigFile);
    xmlXPathContextPtr pContext = pDoc != nullptr ? xmlXPathNewContext(pDoc) : nullptr;
    xmlXPathObjectPtr pTypes = pContext != nullptr ? evalAt(pContext, nullptr, "//CONTEXT/CONTEXT_TYPE") : nullptr;
    const int nTypes = pTypes != nullptr && pTypes->nodesetval != nullptr ? pTypes->nodesetval->nodeNr : 0;
    for (int i = 0; i < nTypes; ++i) {
        xmlNodePtr pType = pTypes->nodesetval->nodeTab[i];
        CContextList context;
        const char* pszName = reader.GetAttributeValue(pType, "name");
        context.m_strName = pszName != nullptr ? pszName : "";
        context.m_strInvModule = stringAt(pContext, pType, "string(INV_MODULE[last()]/@value)");
        context.m_strInvInterface = stringAt(pContext, pType, "string(INV_INTERFACE[last()]/@value)");
        context.m_strUpdateModule = stringAt(pContext, pType, "string(UPDATE_MODULE[last()]/@value)");
        context.m_strUpdateInterface = stringAt(pContext, pType, "string(UPDATE_INTERFACE[last()]/@value)");
        unsigned int nPriority = 0;
        xmlXPathObjectPtr pPriorities = evalAt(pContext, pType, "Priority");
        const int nPriorities =
            pPriorities != nullptr && pPriorities->nodesetval != nullptr ? pPriorities->nodesetval->nodeNr : 0;
        for (int j = 0; j < nPriorities; ++j) {
            std::istringstream iss(stringAt(pContext, pPriorities->nodesetval->nodeTab[j], "string(@value)"));
            unsigned int nRead = 0;
            if (iss >> nRead) {
                nPriority = nRead;
            }
        }
        xmlXPathFreeObject(pPriorities);
        contexts.insert(std::make_pair(nPriority, context));
    }
    xmlXPathFreeObject(pTypes);
    xmlXPathFreeContext(pContext);
    xmlFreeDoc(pDoc);
    return contexts;
}

bool sameContexts(const std::map<unsigned int, CContextList>& a, const std::map<unsigned int, CContextList>& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    auto other = b.begin();
    for (const auto& context : a) {
        if (other->first != context.first || !sameContext(other->second, context.second)) {
            return false;
        }
        ++other;
    }
    return true;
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
    fuzz::WriteFile(kConfigFile, data, size);

    CSoftwareComponentInfo reader(kConfigFile);
    const bool found = reader.GetSupportedContextTypes();
    // The engine's controller copies the map out of the reader.
    const std::map<unsigned int, CContextList> contexts = reader.m_mapContextList;
    FUZZ_CHECK(found == !contexts.empty());
    FUZZ_CHECK(sameContexts(contexts, expectedContexts(reader)));

    // The same file again brings no priority that is not there yet: the map stays.
    FUZZ_CHECK(reader.GetSupportedContextTypes() == found);
    FUZZ_CHECK(sameContexts(reader.m_mapContextList, contexts));
    return 0;
}
