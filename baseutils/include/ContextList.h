// CContextList: one context of config.xml (modules and entry symbols to try).
// Its priority is the key under which it stands in the context map.
#ifndef BASEUTILS_CONTEXTLIST_H
#define BASEUTILS_CONTEXTLIST_H

#include <string>

class CContextList {
public:
    std::string m_strName;
    std::string m_strInvInterface;
    std::string m_strUpdateInterface;
    std::string m_strInvModule;
    std::string m_strUpdateModule;
};

#endif
