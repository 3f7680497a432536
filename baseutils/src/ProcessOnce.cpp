// CProcessOnce: the kept results of the steps taken, by name.
#include "ProcessOnce.h"

#include <map>

namespace {

// Created on first use and never destroyed, like the other process-wide objects.
std::map<std::string, bool>& keptResults()
{
    static std::map<std::string, bool>* s_pResults = new std::map<std::string, bool>();
    return *s_pResults;
}

}  // namespace

bool CProcessOnce::Run(const std::string& strName, bool (*pfnStep)())
{
    std::map<std::string, bool>& results = keptResults();
    std::map<std::string, bool>::const_iterator it = results.find(strName);
    if (it != results.end()) {
        return it->second;
    }
    const bool bResult = pfnStep();
    results[strName] = bResult;
    return bResult;
}
