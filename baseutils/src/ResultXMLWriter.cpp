// Value escaping and the shared record pieces of the result documents.
#include "ResultXMLWriter.h"

#include <exception>
#include <iostream>

namespace {

// U+FFFD in UTF-8, written in place of input that an XML document cannot carry.
const char* const kReplacement = "\xEF\xBF\xBD";

bool isContinuation(unsigned char c, unsigned char lo = 0x80, unsigned char hi = 0xBF)
{
    return c >= lo && c <= hi;
}

// Length of the well-formed UTF-8 sequence at nPos, or 0 with nBad set to
// the length of its longest valid prefix (at least 1) to replace as one.
size_t utf8Length(const std::string& s, size_t nPos, size_t& nBad)
{
    const unsigned char c = static_cast<unsigned char>(s[nPos]);
    size_t nLen = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms. They fall to the
    // last branch, as does a continuation byte with no lead byte before it.
    if (c >= 0xC2 && c <= 0xDF) {
        nLen = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        nLen = 3;
        // After 0xE0 a second byte below 0xA0 would encode a character that fits in two bytes.
        lo = c == 0xE0 ? 0xA0 : 0x80;
        hi = c == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        nLen = 4;
        lo = c == 0xF0 ? 0x90 : 0x80;
        hi = c == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else {
        nBad = 1;
        return 0;
    }
    size_t i = 1;
    for (; i < nLen && nPos + i < s.size(); ++i) {
        const unsigned char next = static_cast<unsigned char>(s[nPos + i]);
        // Only the byte right after the lead has a narrowed range; later ones use the full
        // continuation range.
        if (!(i == 1 ? isContinuation(next, lo, hi) : isContinuation(next))) {
            break;
        }
    }
    if (i < nLen) {
        // For E2 82 41 the loop stops at i = 2, so two bytes become one replacement and the 41 is
        // then read afresh as "A".
        nBad = i;
        return 0;
    }
    // U+FFFE and U+FFFF are not XML characters.
    if (c == 0xEF && static_cast<unsigned char>(s[nPos + 1]) == 0xBF &&
        static_cast<unsigned char>(s[nPos + 2]) >= 0xBE) {
        nBad = nLen;
        return 0;
    }
    return nLen;
}

std::string escape(const std::string& strValue, bool bAttribute)
{
    std::string strOut;
    strOut.reserve(strValue.size());
    size_t i = 0;
    while (i < strValue.size()) {
        const unsigned char c = static_cast<unsigned char>(strValue[i]);
        if (c >= 0x80) {
            size_t nBad = 0;
            const size_t nLen = utf8Length(strValue, i, nBad);
            if (nLen == 0) {
                strOut += kReplacement;
                i += nBad;
            } else {
                strOut.append(strValue, i, nLen);
                i += nLen;
            }
            continue;
        }
        if (c == '&') {
            strOut += "&amp;";
        } else if (c == '<') {
            strOut += "&lt;";
        } else if (c == '"' && bAttribute) {
            strOut += "&quot;";
        } else if (c == '>' && !bAttribute && i >= 2 && strValue[i - 1] == ']' && strValue[i - 2] == ']') {
            strOut += "&gt;";
        } else if (c == '\r') {
            // As references, so the document stays one line and a parser
            // reads the line end back instead of a blank or a line feed.
            strOut += "&#13;";
        } else if (c == '\n') {
            strOut += "&#10;";
        } else if (c < 0x20 && c != '\t') {
            strOut += kReplacement;
        } else {
            strOut += static_cast<char>(c);
        }
        ++i;
    }
    return strOut;
}

} // namespace

std::string EscapeXMLAttribute(const std::string& strValue)
{
    return escape(strValue, true);
}

std::string EscapeXMLText(const std::string& strValue)
{
    return escape(strValue, false);
}

// The trailing space lets the caller put the next attribute straight after it; an empty id makes
// the whole attribute disappear.
std::string GetXMLEnumText(const CDeviceInfo& deviceInfo)
{
    const std::string strEnumId = deviceInfo.getEnumId();
    if (strEnumId.empty()) {
        return std::string();
    }
    return "enum = \"" + EscapeXMLAttribute(strEnumId) + "\" ";
}

std::string GetXMLStatusElement(bool bResult, const CDeviceInfo& deviceInfo)
{
    return std::string("<SPStatus result = \"") + (bResult ? "true" : "false") + "\" ><Message id=\"" +
           std::to_string(deviceInfo.getMessageID()) + "\" >" + EscapeXMLText(deviceInfo.getErrorMsg()) +
           "</Message></SPStatus>";
}

bool OpenXMLFile(std::ofstream& ofsFile, const std::string& strFileName, std::string& strError)
{
    try {
        // The stream throws only if its exception mask asks for it. Otherwise a failed open leaves
        // it closed, and GetXMLDestination then picks standard output.
        ofsFile.open(strFileName.c_str(), std::ios::out);
    } catch (const std::exception& e) {
        strError = e.what();
        return false;
    }
    return true;
}

std::ostream& GetXMLDestination(std::ofstream& ofsFile)
{
    if (ofsFile.is_open()) {
        return ofsFile;
    }
    return std::cout;
}

bool InsertXMLDocument(std::ostream& osDocument, const std::string& strXML, std::string& strError)
{
    try {
        osDocument << strXML;
    } catch (const std::exception& e) {
        strError = e.what();
        return false;
    }
    return true;
}

bool FlushXMLDocument(std::ostream& osDocument)
{
    try {
        osDocument.flush();
    } catch (const std::exception&) {
        return false;
    }
    // The fail state stays set after a bad write, so this also reports an earlier insertion that
    // failed without throwing.
    return !osDocument.fail();
}
