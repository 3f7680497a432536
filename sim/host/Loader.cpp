// The double's dynamic loader: every load is journaled as "dlopen: <name>"
// and fixed host paths load from the test folder. With HOSTSIM_KEEP_MODULES=1
// an unload of a package plug-in (libCtrl*.so) leaves it mapped, so a leak
// report at the process end still names the plug-in's frames.
#include <dlfcn.h>
#include <fnmatch.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "HostSim.h"

namespace {

bool keepModules()
{
    const char* value = std::getenv("HOSTSIM_KEEP_MODULES");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

// Whether the loaded object's file name (without folder) is libCtrl*.so.
bool packagePlugin(void* handle)
{
    link_map* map = nullptr;
    if (handle == nullptr || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr ||
        map->l_name == nullptr) {
        return false;
    }
    const char* slash = std::strrchr(map->l_name, '/');
    return fnmatch("libCtrl*.so", slash != nullptr ? slash + 1 : map->l_name, 0) == 0;
}

}  // namespace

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

extern "C" int dlclose(void* handle) __THROWNL
{
    using DlcloseFn = int (*)(void*);
    static DlcloseFn realDlclose = hostsim::real<DlcloseFn>("dlclose");
    if (keepModules() && packagePlugin(handle)) {
        return 0;
    }
    return realDlclose(handle);
}
