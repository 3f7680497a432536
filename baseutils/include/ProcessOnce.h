// CProcessOnce: steps that a process takes once, whichever module asks. The
// plug-ins bind to ctrlpkg's copy of the base utilities, so all modules of a run share it.
#ifndef BASEUTILS_PROCESSONCE_H
#define BASEUTILS_PROCESSONCE_H

#include <string>

class CProcessOnce {
public:
    // Runs pfnStep the first time strName is asked for in this process and
    // keeps its result; every later call gives the kept result without running it.
    static bool Run(const std::string& strName, bool (*pfnStep)());
};

#endif
