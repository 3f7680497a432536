// Stand-in for unlink: refuses to remove files of one name, as a folder that
// the process may not write to would. Scenario key:
//   unlink.refuse=<file name>
// An unlink of a path whose file name (without folder) is that name fails
// with EACCES and journals "unlink.refuse <path>"; every other unlink passes
// through unchanged.
#include <unistd.h>

#include <cerrno>
#include <string>

#include "HostSim.h"

extern "C" int unlink(const char* path) __THROW
{
    using UnlinkFn = int (*)(const char*);
    static UnlinkFn realUnlink = hostsim::real<UnlinkFn>("unlink");
    if (hostsim::active()) {
        const std::string refused = hostsim::setting("unlink.refuse");
        const std::string text = path;
        const size_t slash = text.rfind('/');
        if (!refused.empty() && text.substr(slash == std::string::npos ? 0 : slash + 1) == refused) {
            hostsim::journal("unlink.refuse " + text);
            errno = EACCES;
            return -1;
        }
    }
    return realUnlink(path);
}
