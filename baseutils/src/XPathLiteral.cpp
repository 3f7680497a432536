// XPathLiteral: quoting of outside text for XPath expressions.
#include "XPathLiteral.h"

// XPath 1.0 literals have no escape for quotes, so text holding both kinds is split at each double
// quote: a"b'c becomes concat("a", '"', "b'c"). Empty text gives "".
std::string XPathLiteral(const std::string& strText)
{
    if (strText.find('"') == std::string::npos) {
        return "\"" + strText + "\"";
    }
    if (strText.find('\'') == std::string::npos) {
        return "'" + strText + "'";
    }
    std::string strLiteral = "concat(";
    size_t nStart = 0;
    for (size_t nQuote; (nQuote = strText.find('"', nStart)) != std::string::npos; nStart = nQuote + 1) {
        strLiteral += "\"" + strText.substr(nStart, nQuote - nStart) + "\", '\"', ";
    }
    return strLiteral + "\"" + strText.substr(nStart) + "\")";
}
