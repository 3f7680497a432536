// Pieces shared by the two result writers: how record values enter a
// document, and the status element that both documents carry.
#ifndef BASEUTILS_RESULTXMLWRITER_H
#define BASEUTILS_RESULTXMLWRITER_H

#include <fstream>
#include <ostream>
#include <string>

#include "DeviceInfo.h"

// An attribute value with &, < and " replaced by entity references.
std::string EscapeXMLAttribute(const std::string& strValue);
// Element text with & and <, and a > that follows "]]", replaced.
// Both write carriage return and line feed as &#13; and &#10;, so the
// document stays one line and both read back as written; a tab stays as it
// is. Both replace any other control character, and any byte sequence that
// is not UTF-8 or not an XML character, with U+FFFD, so the document stays
// well-formed.
std::string EscapeXMLText(const std::string& strValue);

// Empty for an empty enum id, else: enum = "<id>" followed by one blank.
std::string GetXMLEnumText(const CDeviceInfo& deviceInfo);
// <SPStatus result = "true|false" ><Message id="<id>" ><text></Message></SPStatus>
std::string GetXMLStatusElement(bool bResult, const CDeviceInfo& deviceInfo);

// Opens the output file (created or truncated). A file that does not open
// is no error: the stream stays closed. False, with the exception's
// description, only when opening raised an exception.
bool OpenXMLFile(std::ofstream& ofsFile, const std::string& strFileName, std::string& strError);
// The open output file, else standard output.
std::ostream& GetXMLDestination(std::ofstream& ofsFile);
// Writes the whole document in one insertion; false, with the exception's
// description, when writing raised an exception.
bool InsertXMLDocument(std::ostream& osDocument, const std::string& strXML, std::string& strError);
// Flushes a written document; false when the stream has failed, so a
// truncated document is never reported as written.
bool FlushXMLDocument(std::ostream& osDocument);

#endif
