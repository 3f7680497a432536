// The host double's shared core: the scenario, the journal and the path map.
// Test code only; the product never includes this.
//
// A run is configured by the folder named in HOSTSIM_DIR:
//   host.scenario  "key=value" lines, read again on every query
//   host.journal   one line appended per host action the double saw
//   root/          stands in for the fixed host paths (root/etc/vmware-release, ...)
// Without HOSTSIM_DIR every call goes to the C library unchanged, except the
// host commands, which are never run (see Commands.cpp), and the mpt control
// devices, which never open (see MptCtl.cpp).
#ifndef SIM_HOST_HOSTSIM_H
#define SIM_HOST_HOSTSIM_H

#include <dlfcn.h>

#include <string>
#include <vector>

namespace hostsim {

bool active();
std::string dir();

// The scenario's value for key, or fallback when it is absent.
std::string setting(const std::string& key, const std::string& fallback = "");
// Every value given for key, in file order (a key may repeat).
std::vector<std::string> settings(const std::string& key);

// Appends one line to the journal.
void journal(const std::string& line);
// How many journal lines begin with prefix.
int journalCount(const std::string& prefix);
// Every journal line so far, in order.
std::vector<std::string> journalLines();

// The test folder's stand-in for a fixed host path, or the path unchanged.
std::string mapPath(const char* path);

// The mpt control devices (MptCtl.cpp): whether path names one exactly, the
// played open of it, and forgetting a descriptor number the C library handed
// out anew (a device descriptor closed behind the double's back).
bool mptDevice(const char* path);
int mptOpen(const char* path, int flags);
void mptForget(int fd);

// The next definition of a C library function, past the double's own.
template <class F>
F real(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace hostsim

#endif
