// ESX detection: only a root process on VMware ESX 4 or ESXi loads the ESX
// builds; every other host and a non-root process use the Linux files.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "FreshProcess.h"
#include "GatewayCommands.h"
#include "GatewayPackage.h"
#include "ZEBStoreLibTalker.h"

namespace {

// Checks which library files ZEBStoreLibTalker opens on a simulated host, whose setuid result,
// system name and release file the test sets. The talker calls setuid while it is constructed, so
// the host has to be set up before that. Each command sent afterwards makes the talker open the
// library its top byte selects, and the host's journal of dlopen calls and the talker's log show
// what was tried. Every host runs in a fresh process, so no loaded library or setting carries
// over.
const std::string T = "ZEBStoreLibTalker.cpp: ";
// Follows T in the entries of ProcessLibCommand; the GetProcAddressbyOS entry has T alone.
const std::string P = "ZEBStoreLibTalker::ProcessLibCommand: ";

// Places the Linux and the ESX builds side by side, so a wrong choice finds a file too and shows
// up as a wrong path in the journal, not as a failed load.
void placeBoth(const GatewayPackage& pkg)
{
    pkg.placeAll();
    for (const char* name : {"libstorelib.so", "libstorelibir.so", "libstorelibir-2.so", "libstorelibir-3.so"}) {
        pkg.place(name, std::string("ESX/") + name);
    }
    // Placed apart from the others because its ESX build lies below the enumerator folder.
    pkg.place("libstorelibit.so", "enumerator/ESX/libstorelibit.so");
}

TEST(GatewayEsx, OnlyARootProcessOnEsx4OrEsxiTakesTheEsxFiles)
{
    struct Case {
        const char* name;
        const char* setuidResult;
        const char* sysname;   // empty: the real one
        const char* release;   // first line(s) of /etc/vmware-release; null: no file
        bool esx;
    };
    // The system name is matched without regard to case, the release text with it and on its first
    // line only. "VMware ESX 4.1.0" counts, while "VMware ESX Server 3.5.0" does not, although
    // both begin with "VMware ESX". A setuid result of -1 stands for a process that is not root
    // and overrides either sign of ESX.
    const Case cases[] = {
        {"root on ESXi", "0", "VMkernel", nullptr, true},
        {"root on ESXi, other case", "0", "vmKERNEL", nullptr, true},
        {"root on ESX 4", "0", "Linux", "VMware ESX 4.1.0 build-1000\n", true},
        {"non-root on ESXi", "-1", "VMkernel", nullptr, false},
        {"non-root on ESX 4", "-1", "Linux", "VMware ESX 4.1.0 build-1000\n", false},
        {"root on ESX Server 3", "0", "Linux", "VMware ESX Server 3.5.0 build-1000\n", false},
        {"root on Linux", "0", "Linux", nullptr, false},
        {"release text in other case", "0", "Linux", "vmware esx 4.1\n", false},
        {"ESX 4 on the second line only", "0", "Linux", "Something else\nVMware ESX 4.1\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inFreshProcess([&] {
            GatewayPackage pkg;
            placeBoth(pkg);
            pkg.host().set("setuid.result", c.setuidResult);
            pkg.host().set("uname.sysname", c.sysname);
            if (c.release != nullptr) {
                pkg.host().place("/etc/vmware-release", c.release);
            }
            ZEBStoreLibTalker talker;
            // Exactly one call, with user 0, has been made by the time the talker exists, whatever
            // the host is.
            EXPECT_EQ(pkg.host().journal("setuid: "), (std::vector<std::string>{"0"}));
            // Top byte 0x00 selects libstorelib.so and 0x05 selects libstorelibit.so, so the two
            // commands cover both folder layouts.
            EXPECT_EQ(sendCtrlInfo(talker, 0x00000000), 0u);
            EXPECT_EQ(sendCtrlInfo(talker, 0x05000000), 0u);
            // These are the strings as they reach dlopen; the double slash and the "./" are part
            // of the comparison.
            const std::vector<std::string> esx = {"ESX/libstorelib.so", "enumerator//ESX/libstorelibit.so"};
            const std::vector<std::string> linux = {"./libstorelib.so", "enumerator//./libstorelibit.so"};
            // The journal is compared as a whole, so trying the other build first and then falling
            // back would fail the case too.
            EXPECT_EQ(pkg.host().journal("dlopen: "), c.esx ? esx : linux);
        });
    }
}

// Only two of the five ESX files are placed. Their commands give 0; the other three give 0x8002
// even though the Linux builds of those libraries are there.
TEST(GatewayEsx, EsxLoadingLogsAndTheFailedAttempt)
{
    inFreshProcess([] {
        GatewayPackage pkg;
        pkg.place("libstorelib.so", "ESX/libstorelib.so");
        pkg.place("libstorelibit.so", "enumerator/ESX/libstorelibit.so");
        pkg.placeAll();  // the Linux files are never tried on an ESX host
        pkg.host().set("uname.sysname", "VMkernel");
        ZEBStoreLibTalker talker;
        EXPECT_EQ(sendCtrlInfo(talker, 0x00000000), 0u);
        EXPECT_EQ(sendCtrlInfo(talker, 0x05000000), 0u);
        EXPECT_EQ(sendCtrlInfo(talker, 0x01000000), 0x8002u);
        EXPECT_EQ(sendCtrlInfo(talker, 0x02000000), 0x8002u);
        EXPECT_EQ(sendCtrlInfo(talker, 0x04000000), 0x8002u);
        std::vector<std::string> wanted;
        for (const std::string& line : pkg.log()) {
            // "oad" matches both "Loading" and "loading"; entries that concern neither loading nor
            // a failure are left out of the comparison.
            if (line.find("oad") != std::string::npos || line.find("failed") != std::string::npos ||
                line.find("GetProcAddress") != std::string::npos) {
                wanted.push_back(line);
            }
        }
        // The "rc= 0" entries belong to the two commands that succeeded, so that text alone is no
        // sign of a failed load. A library that could not be opened ends with one of the "Init"
        // entries that carry no rc.
        EXPECT_EQ(wanted, (std::vector<std::string>{
                              T + P + "Loading a StoreLib",
                              T + P + "loading library: .\\storelib.dll",
                              T + P + "loading ESX library: ESX/libstorelib.so",
                              T + P + "Init Library failed XX rc= 0",
                              T + P + "Loading a StoreLib",
                              T + P + "loading ESX library: ESX/libstorelibit.so",
                              T + "GetProcAddressbyOS is called",
                              T + P + "Init Library failed XX rc= 0",
                              T + P + "Loading a StoreLib",
                              T + P + "loading ESX library: ESX/libstorelibir.so",
                              T + P + "Init failed",
                              T + P + "Loading a StoreLib",
                              T + P + "loading ESX library: ESX/libstorelibir-2.so",
                              T + P + "Init ir gen 2 failed",
                              T + P + "Loading a StoreLib",
                              T + P + "loading ESX library: ESX/libstorelibir-3.so",
                              T + P + "Init ir gen 3 failed ",
                          }));
        // The storelib.dll path appears in the log only; no dlopen call is made for it.
        EXPECT_EQ(pkg.host().journal("dlopen: "),
                  (std::vector<std::string>{"ESX/libstorelib.so", "enumerator//ESX/libstorelibit.so",
                                            "ESX/libstorelibir.so", "ESX/libstorelibir-2.so",
                                            "ESX/libstorelibir-3.so"}));
    });
}

TEST(GatewayEsx, MissingEsxStorelibLogsNothingAfterItsAttempt)
{
    inFreshProcess([] {
        GatewayPackage pkg;
        pkg.host().set("uname.sysname", "VMkernel");
        ZEBStoreLibTalker talker;
        // No file is placed at all, so already the first library cannot be opened.
        EXPECT_EQ(sendCtrlInfo(talker, 0x00000000), 0x8002u);
        std::vector<std::string> log = pkg.log();
        // Ends the body here if the log is too short, since back() on an empty vector is
        // undefined.
        ASSERT_GE(log.size(), 2u);
        // The attempt is the last entry: unlike the three ir libraries, this one gets no "failed"
        // entry, and only the result 0x8002 tells the caller.
        EXPECT_EQ(log.back(), T + P + "loading ESX library: ESX/libstorelib.so");
    });
}

}  // namespace
