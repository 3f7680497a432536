// Reading a result document back: what a record text reads as once a writer
// wrote it and libxml2 parsed it, and checks of elements against records.
#ifndef FUZZ_SUPPORT_RESULTDOCUMENTCHECK_H
#define FUZZ_SUPPORT_RESULTDOCUMENTCHECK_H

#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "DeviceInfo.h"
#include "IDeviceXMLWriter.h"

namespace fuzz {

// The text with what XML forbids as U+FFFD: control characters other than
// tab, line feed and carriage return, bytes that are not UTF-8 (each maximal
// ill-formed part once), U+FFFE and U+FFFF.
std::string XmlCharacters(const std::string& text);
// As element text reads back: line ends as written, since the writers give
// them as character references.
std::string ExpectedText(const std::string& text);
// As an attribute value reads back: also a tab as a blank.
std::string ExpectedAttribute(const std::string& text);

using Attributes = std::vector<std::pair<std::string, std::string>>;

// The file parsed by libxml2, null when it is not well-formed.
xmlDocPtr ParseResultDocument(const std::string& document);
// The child elements; any other child node fails the check.
std::vector<xmlNodePtr> ChildElements(xmlNodePtr node);
// The element has this name and exactly these attributes, with these values.
void CheckElement(xmlNodePtr node, const char* name, const Attributes& attributes);
// The attributes as the record's values read back.
Attributes PciDeviceAttributes(const CDeviceInfo& record);
Attributes DeviceAttributes(const CDeviceInfo& record);
Attributes ApplicationAttributes(const CDeviceInfo& record);
// A status element with its one message, as written for the record.
void CheckStatusElement(xmlNodePtr node, bool result, const CDeviceInfo& record);

// Checks the elements below the root against the records they were written from.
using RecordElementsCheck = void (*)(const std::vector<xmlNodePtr>& elements,
                                     const std::vector<CDeviceInfo*>& records);
// One input through a writer: the records it makes are written to the file,
// which must be one line, parse with the named root (lang "en") and pass the
// check.
void CheckWrittenDocument(IDeviceXMLWriter& writer, const uint8_t* data, std::size_t size, const char* file,
                          const char* root, RecordElementsCheck check);

}  // namespace fuzz

#endif
