// The reader parses package.xml and config.xml as xmlParseFile parses them,
// plain or gzip-, xz- or lzma-compressed: the same tree, document URL and
// parser messages.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "CatalogueTestSupport.h"
#include "Compressed.h"
#include "PlatformLayer.h"
#include "SoftwareComponentInfo.h"

namespace {

// What the process writes to standard error while it lives.
class StderrCapture {
public:
    // Redirects descriptor 2 itself, so output that bypasses stdio is caught as well. The members
    // are initialised in declaration order, and the copy of the old descriptor must exist before
    // dup2 replaces it.
    StderrCapture() : m_file(std::tmpfile()), m_saved(dup(2))
    {
        // Text still buffered from earlier belongs to the old target; without the flush it would
        // land in the capture.
        std::fflush(stderr);
        dup2(fileno(m_file), 2);
    }
    ~StderrCapture()
    {
        // Does nothing after take(); otherwise it gives standard error back before the temporary
        // file goes.
        restore();
        std::fclose(m_file);
    }
    std::string take()
    {
        // Ends the capture for good: the remaining output is flushed into the file and descriptor
        // 2 goes back before anything is read.
        restore();
        std::string text;
        // Descriptor 2 shared its file offset with m_file, so reading has to start over from the
        // beginning.
        std::rewind(m_file);
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof(buf), m_file)) > 0;) {
            text.append(buf, n);
        }
        return text;
    }

private:
    void restore()
    {
        // The value -1 marks a finished capture, so take() followed by the destructor restores and
        // closes just once.
        if (m_saved >= 0) {
            // Has to run while descriptor 2 still leads to the temporary file, or the last
            // messages would go to the real standard error.
            std::fflush(stderr);
            dup2(m_saved, 2);
            close(m_saved);
            m_saved = -1;
        }
    }
    FILE* m_file;
    int m_saved;
};

std::string text(const xmlChar* psz)
{
    // Keeps a null pointer distinguishable from an empty string in the comparison.
    return psz != nullptr ? reinterpret_cast<const char*>(psz) : "(none)";
}

// The document's fields, every node with its line and content, every
// attribute with its value and namespace, and the document as written out.
// Not the parse flags: the reader's tree keeps its names in the dictionary
// and short texts inside their nodes, which xmlParseFile's does not.
std::string describe(xmlDocPtr pDoc)
{
    if (pDoc == nullptr) {
        return "no document";
    }
    std::ostringstream out;
    out << "URL " << text(pDoc->URL) << " compression " << pDoc->compression << " encoding "
        << text(pDoc->encoding) << " version " << text(pDoc->version) << " standalone " << pDoc->standalone
        << " properties " << pDoc->properties << "\n";
    // A std::function because the lambda calls itself. Siblings are handled by the loop and
    // children by recursion, with the depth as indentation.
    std::function<void(xmlNodePtr, int)> walk = [&](xmlNodePtr pNode, int nDepth) {
        for (; pNode != nullptr; pNode = pNode->next) {
            out << std::string(nDepth, ' ') << pNode->type << " " << text(pNode->name);
            // Declarations are structs of their own that share just the leading fields with
            // xmlNode, so line, content and properties must not be read from them. Their details
            // are still compared through the dump at the end.
            if (pNode->type == XML_ENTITY_DECL || pNode->type == XML_ATTRIBUTE_DECL ||
                pNode->type == XML_ELEMENT_DECL) {
                out << "\n";
                continue;
            }
            out << " line " << pNode->line;
            if (pNode->type == XML_TEXT_NODE || pNode->type == XML_CDATA_SECTION_NODE ||
                pNode->type == XML_COMMENT_NODE || pNode->type == XML_PI_NODE) {
                out << " [" << text(pNode->content) << "]";
            }
            if (pNode->type == XML_ELEMENT_NODE) {
                for (xmlNsPtr pNs = pNode->nsDef; pNs != nullptr; pNs = pNs->next) {
                    out << " xmlns:" << text(pNs->prefix) << "=" << text(pNs->href);
                }
                for (xmlAttrPtr pAttr = pNode->properties; pAttr != nullptr; pAttr = pAttr->next) {
                    // Joins the text and entity parts of the value, so "*&sfx;" comes out as
                    // "*_a.rom". The string is allocated here and must be freed with xmlFree.
                    xmlChar* pszValue = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(pAttr));
                    out << " @" << (pAttr->ns != nullptr ? text(pAttr->ns->href) + ":" : "") << text(pAttr->name)
                        << "=" << text(pszValue) << " (" << pAttr->atype << ")";
                    xmlFree(pszValue);
                }
            }
            out << "\n";
            // The child of an entity reference is the entity's declaration in the DTD, so
            // descending would leave the content and list the DTD's nodes.
            if (pNode->type != XML_ENTITY_REF_NODE) {
                walk(pNode->children, nDepth + 1);
            }
        }
    };
    walk(pDoc->children, 0);
    xmlChar* pszDump = nullptr;
    int nSize = 0;
    xmlDocDumpMemory(pDoc, &pszDump, &nSize);
    out << std::string(reinterpret_cast<const char*>(pszDump), static_cast<size_t>(nSize));
    xmlFree(pszDump);
    return out.str();
}

struct ParsedFile {
    std::string strDocument;
    std::string strMessages;
};

// The reader's parse: its messages at construction, its document as the
// query "/" finds it.
ParsedFile readerParse(const std::string& strName)
{
    ParsedFile parsed;
    StderrCapture messages;
    // package.xml goes through the default constructor, any other name through the one that takes
    // a file name.
    std::unique_ptr<CSoftwareComponentInfo> reader(strName == "package.xml"
                                                       ? new CSoftwareComponentInfo()
                                                       : new CSoftwareComponentInfo(strName.c_str()));
    parsed.strMessages = messages.take();
    if (!reader->HasDocument()) {
        parsed.strDocument = describe(nullptr);
        return parsed;
    }
    // Messages written during the query are caught and dropped, so that just those of the
    // construction are compared.
    StderrCapture again;
    xmlXPathObjectPtr pRoot = reader->ParseXmlUsingXpath("/");
    again.take();
    EXPECT_TRUE(pRoot != nullptr && pRoot->nodesetval->nodeNr == 1);
    if (pRoot != nullptr) {
        // The query "/" selects the document node, hence the cast. The tree has to be described
        // here, while the reader that holds it is still alive.
        parsed.strDocument = describe(reinterpret_cast<xmlDocPtr>(pRoot->nodesetval->nodeTab[0]));
        xmlXPathFreeObject(pRoot);
    }
    return parsed;
}

ParsedFile libraryParse(const std::string& strPath)
{
    ParsedFile parsed;
    StderrCapture messages;
    xmlDocPtr pDoc = xmlParseFile(strPath.c_str());
    // Taken before describe(), so that messages from writing the tree out could not mix with those
    // of the parse.
    parsed.strMessages = messages.take();
    parsed.strDocument = describe(pDoc);
    xmlFreeDoc(pDoc);
    return parsed;
}

// The two flags are independent: the first case is well formed yet causes a message, because the
// namespace name "a b" is not a valid URI.
struct FileCase {
    const char* title;
    std::string text;
    bool bWellFormed;
    // Whether the parser writes a message (naming the file).
    bool bMessage;
};

const FileCase kFiles[] = {
    {"a DTD with entities, namespaces (one not a valid URI), comments, CDATA and blank text",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
     "<!DOCTYPE SoftwareComponent [<!ENTITY sfx \"_a.rom\"><!ATTLIST Device componentID CDATA \"20742\">]>\n"
     "<SoftwareComponent vendorVersion=\"16.00.10.00\" xmlns:p=\"urn:x\" xmlns:q=\"a b\">\n"
     "  <ComponentType value=\"FRMW\"><Display>Firmware</Display></ComponentType>\n"
     "  <!-- a comment -->\n"
     "  <SupportedDevices>\n"
     "    <Device><Display>SAS\n      HBA </Display>\n"
     "      <PCIInfo deviceID=\"00e4\" subDeviceID=\"0c02\" vendorID=\"1f3a\" subVendorID=\"1f3a\"/>\n"
     "      <PayloadConfiguration><Image filename=\"*&sfx;\" p:filename=\"x\"/>"
     "<Image><![CDATA[b.rom]]></Image><?pi x?>&#x62;&amp; </PayloadConfiguration>\n"
     "    </Device>\n"
     "  </SupportedDevices>\n"
     "</SoftwareComponent>\n",
     true, true},
    {"ISO-8859-1 text", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<CONFIG v=\"\xe9\">\xe9t\xe9</CONFIG>\n", true, false},
    {"an element left open", "<?xml version=\"1.0\"?>\n<CONFIG>\n  <CONTEXT>\n    <x>\n  </CONTEXT>\n</CONFIG>\n",
     false, true},
    {"an entity never declared", "<?xml version=\"1.0\"?>\n<CONFIG>&nope;</CONFIG>\n", false, true},
    {"an empty file", "", false, true},
};

// Two names, four kinds of compression and five texts make 40 rounds, each in a fresh directory.
TEST(CatalogueFileParsing, TreeUrlAndMessagesAreXmlParseFilesForPlainAndCompressedFiles)
{
    for (const char* name : {"package.xml", "config.xml"}) {
        for (const Compression& how : {kPlain, kGzip, kXz, kLzma}) {
            for (const FileCase& file : kFiles) {
                SCOPED_TRACE(std::string(name) + ", " + how.name + ": " + file.title);
                CatalogueDir dir;
                dir.write(name, file.text);
                const std::string strPath = CPlatformLayer::getCurrentDirectory() + name;
                // Stops the test on failure, since both parses could still agree on a file that
                // was left uncompressed.
                ASSERT_TRUE(compressInPlace(strPath, how));

                const ParsedFile reader = readerParse(name);
                const ParsedFile library = libraryParse(strPath);
                EXPECT_EQ(reader.strDocument, library.strDocument);
                EXPECT_EQ(reader.strMessages, library.strMessages);
                EXPECT_EQ(reader.strDocument != describe(nullptr), file.bWellFormed);
                // The messages name the file, not the handle it was read through.
                EXPECT_EQ(reader.strMessages.find("/proc/"), std::string::npos);
                // The compared prefix is the path plus its colon, hence the size plus one. With no
                // messages the comparison is unequal, which fits the cases that expect none.
                EXPECT_EQ(reader.strMessages.compare(0, strPath.size() + 1, strPath + ":") == 0, file.bMessage)
                    << reader.strMessages;
            }
        }
    }
}

}  // namespace
