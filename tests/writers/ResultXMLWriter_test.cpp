#include "ResultXMLWriter.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>

#include "WriterTestSupport.h"

namespace {

// Must stay above kEscapeCases. Both are initialised at run time in the order they are defined,
// and the table joins this string into its entries.
const std::string R = "\xEF\xBF\xBD";  // U+FFFD

// Holds std::string rather than pointers because one value has a NUL in the middle.
struct EscapeCase {
    std::string strValue;
    std::string strAttribute;
    std::string strText;
};

const EscapeCase kEscapeCases[] = {
    {"plain text 123", "plain text 123", "plain text 123"},
    {"a&b", "a&amp;b", "a&amp;b"},
    {"a<b", "a&lt;b", "a&lt;b"},
    {"a\"b", "a&quot;b", "a\"b"},
    {"a>b'c", "a>b'c", "a>b'c"},
    {"&amp;", "&amp;amp;", "&amp;amp;"},
    {"]]>", "]]>", "]]&gt;"},
    {"]>", "]>", "]>"},
    {"] ]>", "] ]>", "] ]>"},
    {"]]]>", "]]]>", "]]]&gt;"},
    {"]]>>", "]]>>", "]]&gt;>"},
    {">]]", ">]]", ">]]"},
    // Line ends as references, so the document stays one line; a tab as it is.
    {"\t\n\r", "\t&#10;&#13;", "\t&#10;&#13;"},
    {"2.0\r1", "2.0&#13;1", "2.0&#13;1"},
    {"a\r\nb\n\rc", "a&#13;&#10;b&#10;&#13;c", "a&#13;&#10;b&#10;&#13;c"},
    {"\n]]>\r", "&#10;]]>&#13;", "&#10;]]&gt;&#13;"},
    {"FR&#10;MW", "FR&amp;#10;MW", "FR&amp;#10;MW"},
    {"\x1f\x7f", R + "\x7f", R + "\x7f"},
    {std::string("a\0b", 3), "a" + R + "b", "a" + R + "b"},
    {"a\x01" "b\x0b\x0c", "a" + R + "b" + R + R, "a" + R + "b" + R + R},
    // Well-formed UTF-8 passes unchanged, U+FFFD itself included.
    {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD\xF4\x8F\xBF\xBF",
     "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD\xF4\x8F\xBF\xBF",
     "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD\xF4\x8F\xBF\xBF"},
    // A broken sequence is one replacement and never swallows what follows.
    {"\xFF", R, R},
    {"x\xC3", "x" + R, "x" + R},
    {"\xC3&", R + "&amp;", R + "&amp;"},
    {"\xE2\x82x", R + "x", R + "x"},
    {"\xF0\x9F\x98<", R + "&lt;", R + "&lt;"},
    {"\x80\xBF", R + R, R + R},
    {"\xC0\xAF", R + R, R + R},              // overlong
    {"\xE0\x80\x80", R + R + R, R + R + R},  // overlong
    {"\xED\xA0\x80", R + R + R, R + R + R},  // surrogate
    {"\xF4\x90\x80\x80", R + R + R + R, R + R + R + R},  // above U+10FFFF
    {"\xF5\x80", R + R, R + R},
    {"\xEF\xBF\xBE\xEF\xBF\xBF", R + R, R + R},  // U+FFFE, U+FFFF
};

TEST(ResultXMLWriter, EscapesReservedAndReplacesForbiddenCharacters)
{
    for (const EscapeCase& c : kEscapeCases) {
        SCOPED_TRACE("value: " + c.strValue);
        const std::string strAttribute = EscapeXMLAttribute(c.strValue);
        const std::string strText = EscapeXMLText(c.strValue);
        EXPECT_EQ(strAttribute, c.strAttribute);
        EXPECT_EQ(strText, c.strText);
        const std::string strDoc = std::string(kXMLDecl) + "<r a=\"" + strAttribute + "\">" + strText + "</r>";
        XmlDocPtr doc = parseDocument(strDoc);
        ASSERT_TRUE(doc) << strDoc;
    }
}

TEST(ResultXMLWriter, EscapedValuesReadBackAsWritten)
{
    const struct {
        std::string strValue;
        std::string strAttribute;  // as a parser reads the attribute back
    } cases[] = {
        {"a\"b&c<d>e ]]> f\xC3\xA9", "a\"b&c<d>e ]]> f\xC3\xA9"},
        {"2.0\r1", "2.0\r1"},
        {"\r\n", "\r\n"},
        {"\n\r", "\n\r"},
        {"a\r\rb\n\nc", "a\r\rb\n\nc"},
        {"FR&#10;MW", "FR&#10;MW"},
        // A tab is written as it is, and an attribute reads it as a blank.
        {"a\tb", "a b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("value: " + c.strValue);
        const std::string strDoc = std::string(kXMLDecl) + "<r a=\"" + EscapeXMLAttribute(c.strValue) + "\">" +
                                   EscapeXMLText(c.strValue) + "</r>";
        EXPECT_EQ(strDoc.find_first_of("\r\n"), std::string::npos);
        XmlDocPtr doc = parseDocument(strDoc);
        ASSERT_TRUE(doc) << strDoc;
        xmlNode* pRoot = xmlDocGetRootElement(doc.get());
        EXPECT_EQ(attribute(pRoot, "a"), c.strAttribute);
        EXPECT_EQ(content(pRoot), c.strValue);
    }
}

// The trailing blank lets the writers paste this straight in front of the closing > of the Device
// tag: display="Disp" and a blank, then enum = "7" and a blank, then >. Without an id the same
// spot simply gets nothing.
TEST(ResultXMLWriter, EnumTextIsEmptyOrQuotedWithTrailingBlank)
{
    const struct {
        const char* pszEnumId;
        const char* pszText;
    } cases[] = {
        {"", ""},
        {"7", "enum = \"7\" "},
        {"e\"1&<", "enum = \"e&quot;1&amp;&lt;\" "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszEnumId);
        CDeviceInfo device;
        device.setEnumId(c.pszEnumId);
        EXPECT_EQ(GetXMLEnumText(device), c.pszText);
    }
}

TEST(ResultXMLWriter, StatusElementCarriesSignedIdAndEscapedMessage)
{
    const struct {
        bool bResult;
        int nMessageID;
        const char* pszMessage;
        const char* pszElement;
    } cases[] = {
        {false, 0, "", "<SPStatus result = \"false\" ><Message id=\"0\" ></Message></SPStatus>"},
        {true, 17, "ok", "<SPStatus result = \"true\" ><Message id=\"17\" >ok</Message></SPStatus>"},
        {false, -5, "a & b < c ]]> \"d\"",
         "<SPStatus result = \"false\" ><Message id=\"-5\" >a &amp; b &lt; c ]]&gt; \"d\"</Message></SPStatus>"},
        {true, INT_MIN, "m", "<SPStatus result = \"true\" ><Message id=\"-2147483648\" >m</Message></SPStatus>"},
        {true, INT_MAX, "m", "<SPStatus result = \"true\" ><Message id=\"2147483647\" >m</Message></SPStatus>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszElement);
        CDeviceInfo device;
        device.setMessageID(c.nMessageID);
        device.setErrorMsg(c.pszMessage);
        EXPECT_EQ(GetXMLStatusElement(c.bResult, device), c.pszElement);
    }
}

TEST(ResultXMLWriter, FlushReportsAFailedStream)
{
    std::ostringstream good;
    good << "doc";
    EXPECT_TRUE(FlushXMLDocument(good));

    FailingBuf failing;
    std::ostream bad(&failing);
    bad << "doc";
    EXPECT_FALSE(FlushXMLDocument(bad));

    // A separate stream is needed because exceptions() throws at once on a stream that is already
    // bad. This one is still good, so the failure first appears inside the flush and must come
    // back as false, not as an exception.
    std::ostream throwing(&failing);
    throwing.exceptions(std::ios::badbit);
    EXPECT_FALSE(FlushXMLDocument(throwing));
}

}  // namespace
