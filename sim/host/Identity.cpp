// The double's host identity: the kernel name that uname reports and the
// result of setuid, which never changes the real user while a scenario runs.
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "HostSim.h"

extern "C" int uname(struct utsname* name) __THROW
{
    using UnameFn = int (*)(struct utsname*);
    static UnameFn realUname = hostsim::real<UnameFn>("uname");
    if (!hostsim::active()) {
        return realUname(name);
    }
    if (hostsim::setting("uname.fail") == "1") {
        errno = EFAULT;
        return -1;
    }
    int result = realUname(name);
    std::vector<std::string> sysname = hostsim::settings("uname.sysname");
    if (result == 0 && !sysname.empty()) {
        std::strncpy(name->sysname, sysname.back().c_str(), sizeof(name->sysname) - 1);
        name->sysname[sizeof(name->sysname) - 1] = '\0';
    }
    return result;
}

extern "C" int setuid(uid_t uid) __THROW
{
    using SetuidFn = int (*)(uid_t);
    static SetuidFn realSetuid = hostsim::real<SetuidFn>("setuid");
    if (!hostsim::active()) {
        return realSetuid(uid);
    }
    hostsim::journal("setuid: " + std::to_string(uid));
    int result = std::atoi(hostsim::setting("setuid.result", "0").c_str());
    if (result != 0) {
        errno = EPERM;
    }
    return result;
}
