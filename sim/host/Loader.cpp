// The double's dynamic loader: every load is journaled as "dlopen: <name>"
// and fixed host paths load from the test folder.
#include <dlfcn.h>

#include <string>

#include "HostSim.h"

extern "C" void* dlopen(const char* file, int mode) __THROWNL
{
    using DlopenFn = void* (*)(const char*, int);
    static DlopenFn realDlopen = hostsim::real<DlopenFn>("dlopen");
    if (!hostsim::active() || file == nullptr) {
        return realDlopen(file, mode);
    }
    hostsim::journal(std::string("dlopen: ") + file);
    return realDlopen(hostsim::mapPath(file).c_str(), mode);
}
