// XPathLiteral: outside text as one XPath 1.0 string literal, so that it can
// only be compared and never change what an expression selects.
#ifndef BASEUTILS_XPATHLITERAL_H
#define BASEUTILS_XPATHLITERAL_H

#include <string>

// "text" when it holds no double quote, 'text' when it holds no single
// quote, else a concat() of the pieces: XPath literals have no escape.
std::string XPathLiteral(const std::string& strText);

#endif
