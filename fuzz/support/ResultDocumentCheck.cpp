// The read-back model of record texts and the element checks.
#include "ResultDocumentCheck.h"

#include <libxml/parser.h>

#include <climits>
#include <cstring>

#include "FuzzSupport.h"
#include "RecordInput.h"

namespace {

// Takes the place of each control character, broken sequence or forbidden character in
// XmlCharacters, so a loss stays visible in the expected text.
const char* const kReplacement = "\xEF\xBF\xBD";

// Well-formed UTF-8 by the Unicode table of sequences: the range of the
// second byte depends on the first.
bool leadByte(unsigned char c, std::size_t& length, unsigned char& low, unsigned char& high)
{
    // The usual range of a continuation byte; the branches below narrow it only for lead bytes
    // where part of that range would be ill-formed.
    low = 0x80;
    high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c == 0xE0) {
        length = 3;
        // A lower second byte would be an overlong form of a character that fits in two bytes.
        low = 0xA0;
    } else if (c == 0xED) {
        length = 3;
        // A higher second byte would encode a surrogate, which is not a character.
        high = 0x9F;
    } else if (c >= 0xE1 && c <= 0xEF) {
        length = 3;
    } else if (c == 0xF0) {
        length = 4;
        low = 0x90;
    } else if (c >= 0xF1 && c <= 0xF3) {
        length = 4;
    } else if (c == 0xF4) {
        length = 4;
        // A higher second byte would go past U+10FFFF, the last code point.
        high = 0x8F;
    } else {
        // Reached by stray continuation bytes, by C0 and C1, which could only start overlong
        // forms, and by everything from F5 up.
        return false;
    }
    return true;
}

// xmlGetProp returns a copy that must be freed here. A missing attribute stops the run rather than
// reading as empty.
std::string attributeText(xmlNodePtr node, const char* name)
{
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    FUZZ_CHECK(value != nullptr);
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

std::string contentOf(xmlNodePtr node)
{
    xmlChar* content = xmlNodeGetContent(node);
    FUZZ_CHECK(content != nullptr);
    std::string text(reinterpret_cast<const char*>(content));
    xmlFree(content);
    return text;
}

void add(fuzz::Attributes& attributes, const char* name, const std::string& value)
{
    attributes.emplace_back(name, fuzz::ExpectedAttribute(value));
}

// An empty id means no attribute at all, not an empty one: CheckElement compares the count, so a
// written enum="" would fail.
void addEnum(fuzz::Attributes& attributes, const CDeviceInfo& record)
{
    if (!record.getEnumId().empty()) {
        add(attributes, "enum", record.getEnumId());
    }
}

}  // namespace

namespace fuzz {

// Walks the bytes once and replaces what an XML document cannot hold. A broken sequence costs one
// replacement for its valid beginning, and the byte that broke it is looked at afresh. For E2 82
// 41, two bytes match and 41 does not, so the result is one replacement followed by "A".
std::string XmlCharacters(const std::string& text)
{
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            // Zero bytes are replaced too, so the expected text holds none and can be compared
            // with strings built from libxml2's zero-terminated values.
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                out += kReplacement;
            } else {
                out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0;
        unsigned char high = 0;
        if (!leadByte(c, length, low, high)) {
            out += kReplacement;
            ++i;
            continue;
        }
        std::size_t valid = 1;
        // Also ends at the end of the text, so a sequence cut off there counts as broken.
        while (valid < length && i + valid < text.size()) {
            const unsigned char next = static_cast<unsigned char>(text[i + valid]);
            const unsigned char lo = valid == 1 ? low : 0x80;
            const unsigned char hi = valid == 1 ? high : 0xBF;
            if (next < lo || next > hi) {
                break;
            }
            ++valid;
        }
        if (valid < length) {
            out += kReplacement;
            i += valid;
            continue;
        }
        const std::string sequence = text.substr(i, length);
        // Well-formed UTF-8, yet outside the characters XML 1.0 allows; the whole sequence becomes
        // one replacement.
        if (sequence == "\xEF\xBF\xBE" || sequence == "\xEF\xBF\xBF") {
            out += kReplacement;
        } else {
            out += sequence;
        }
        i += length;
    }
    return out;
}

std::string ExpectedText(const std::string& text)
{
    return XmlCharacters(text);
}

std::string ExpectedAttribute(const std::string& text)
{
    std::string out = ExpectedText(text);
    for (char& c : out) {
        // The parser normalises a literal tab in an attribute value to a space. Line ends are left
        // alone because they are written as character references, which escape that step.
        if (c == '\t') {
            c = ' ';
        }
    }
    return out;
}

// Returns null when the document is not well-formed; otherwise the caller frees the result. The
// size check guards the narrowing to int.
xmlDocPtr ParseResultDocument(const std::string& document)
{
    FUZZ_CHECK(document.size() <= static_cast<std::size_t>(INT_MAX));
    return xmlReadMemory(document.data(), static_cast<int>(document.size()), "result.xml", nullptr,
                         XML_PARSE_NONET);
}

// Text between elements, even white space, stops the run, so this only suits nodes whose content
// is purely elements.
std::vector<xmlNodePtr> ChildElements(xmlNodePtr node)
{
    std::vector<xmlNodePtr> elements;
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
        FUZZ_CHECK(child->type == XML_ELEMENT_NODE);
        elements.push_back(child);
    }
    return elements;
}

// Attribute order does not matter. The equal count together with a lookup of each expected name
// rules out both missing and extra attributes, as long as the expected names are distinct.
void CheckElement(xmlNodePtr node, const char* name, const Attributes& attributes)
{
    FUZZ_CHECK(node->type == XML_ELEMENT_NODE && node->ns == nullptr);
    FUZZ_CHECK(std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0);
    std::size_t count = 0;
    for (xmlAttrPtr attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
        ++count;
    }
    FUZZ_CHECK(count == attributes.size());
    for (const auto& attribute : attributes) {
        FUZZ_CHECK(attributeText(node, attribute.first.c_str()) == attribute.second);
    }
}

Attributes PciDeviceAttributes(const CDeviceInfo& record)
{
    const SPCIInfo ids = record.getPCIInfo();
    Attributes attributes;
    add(attributes, "vendorID", ids.strVendorID);
    add(attributes, "deviceID", ids.strDeviceID);
    add(attributes, "subVendorID", ids.strSubVendorID);
    add(attributes, "subDeviceID", ids.strSubDeviceID);
    add(attributes, "display", record.getDisplay());
    addEnum(attributes, record);
    return attributes;
}

Attributes DeviceAttributes(const CDeviceInfo& record)
{
    Attributes attributes;
    add(attributes, "componentID", record.getComponentID());
    add(attributes, "display", record.getDisplay());
    addEnum(attributes, record);
    return attributes;
}

Attributes ApplicationAttributes(const CDeviceInfo& record)
{
    Attributes attributes;
    add(attributes, "componentType", record.getComponentType());
    add(attributes, "version", record.getVersion());
    // Here display carries the device name, while the enclosing Device element's display comes
    // from getDisplay().
    add(attributes, "display", record.getDeviceName());
    return attributes;
}

void CheckStatusElement(xmlNodePtr node, bool result, const CDeviceInfo& record)
{
    CheckElement(node, "SPStatus", {{"result", result ? "true" : "false"}});
    const std::vector<xmlNodePtr> messages = ChildElements(node);
    FUZZ_CHECK(messages.size() == 1);
    CheckElement(messages[0], "Message", {{"id", std::to_string(record.getMessageID())}});
    // An empty message may have no child at all, and a long one may be split into several text
    // nodes; contentOf joins them for the comparison.
    for (xmlNodePtr child = messages[0]->children; child != nullptr; child = child->next) {
        FUZZ_CHECK(child->type == XML_TEXT_NODE);
    }
    // Compared as element content, where a tab survives, hence ExpectedText and not
    // ExpectedAttribute.
    FUZZ_CHECK(contentOf(messages[0]) == ExpectedText(record.getErrorMsg()));
}

void CheckWrittenDocument(IDeviceXMLWriter& writer, const uint8_t* data, std::size_t size, const char* file,
                          const char* root, RecordElementsCheck check)
{
    // Owns the records that the list refers to, so it has to outlive both the writer's call and
    // the final check.
    const auto records = RecordsFromInput(data, size);
    const std::vector<CDeviceInfo*> list = RecordList(records);
    // The writer truncates an existing file; a new one is cheaper to close.
    RemoveFile(file);
    FUZZ_CHECK(writer.GetXML(list, file));
    const std::string document = ReadFile(file);
    // One line: every line end of a value is a character reference.
    FUZZ_CHECK(document.find_first_of("\r\n") == std::string::npos);
    xmlDocPtr doc = ParseResultDocument(document);
    // A file that could not be read arrives as an empty string, which does not parse, and so stops
    // here as well.
    FUZZ_CHECK(doc != nullptr);
    xmlNodePtr rootNode = xmlDocGetRootElement(doc);
    FUZZ_CHECK(rootNode != nullptr);
    CheckElement(rootNode, root, {{"lang", "en"}});
    check(ChildElements(rootNode), list);
    xmlFreeDoc(doc);
}

}  // namespace fuzz
