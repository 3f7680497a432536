/*
 * Checks how the usb_storage kernel module is looked for, loaded and removed again through
 * CPlatformLayer. HostScenario supplies the command statuses and records the commands and sleeps,
 * so a test can compare the exact sequence with the log. Three static flags of CLinuxImpl carry
 * the outcome of isUSBblacklisted() over to its next call and to unloadUSB(). Each scenario
 * therefore runs in a fresh process, and the unload tests make the check first to set the flags.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "FreshProcess.h"
#include "HostScenario.h"
#include "LinuxImpl.h"
#include "LogLines.h"
#include "PlatformLayer.h"

namespace {

using Lines = std::vector<std::string>;
using Keys = std::vector<std::pair<std::string, std::string>>;

// Compared letter by letter with the recorded commands, including the two blanks before the
// redirection. Status 0 from a grep means that the module was found.
const std::string kPresence = "lsmod | grep usb_storage  > /dev/null 2>&1";
const std::string kLoad = "modprobe usb_storage  > /dev/null 2>&1";
const std::string kRemoval = "rmmod usb_storage  > /dev/null 2>&1";
const std::string kBuiltin =
    "grep -i \"usb[-_]storage.ko\" /lib/modules/$(uname -r)/modules.builtin  > /dev/null 2>&1";

// The second blank after the source name belongs to the logged text; some messages have it and
// others do not.
const std::string kStart = "LinuxImpl.cpp:  CLinuxImpl::isUSBblacklisted Start";
const std::string kEnd = "LinuxImpl.cpp:  CLinuxImpl::isUSBblacklisted End";
const std::string kSkip = "LinuxImpl.cpp:  CLinuxImpl::Skipping USB blacklisting check for ESXi and ESX";
const std::string kLinkedStart = "LinuxImpl.cpp:  CLinuxImpl::isUSBStorageStaticallyLinked Start";
const std::string kLinkedEnd = "LinuxImpl.cpp:  CLinuxImpl::isUSBStorageStaticallyLinked End";
const std::string kFirstTime = "LinuxImpl.cpp:  CLinuxImpl::isUSBblacklisted check is being done for the first time.";
const std::string kDoneEarlier =
    "LinuxImpl.cpp:  CLinuxImpl::isUSBblacklisted check has already been performed earlier.";
const std::string kNotLoaded =
    "LinuxImpl.cpp: CLinuxImpl::isUSBblacklisted usb_storage module is not loaded. Attempt to load it was "
    "unsuccessful.";

// Values are raw wait statuses, so 256 means exit code 1. A list answers successive calls in
// order: "256,0" for system.lsmod means absent at first and present the second time. A single
// value answers repeated calls too.
void setKeys(const HostScenario& host, const Keys& keys)
{
    for (const auto& key : keys) {
        host.set(key.first, key.second);
    }
}

// The entries added after the first nFrom, which must not exceed the size of the list. Used with a
// count taken before a call to see only what that call added.
Lines since(const Lines& all, size_t nFrom)
{
    return Lines(all.begin() + static_cast<long>(nFrom), all.end());
}

// Expected values of the three flags. loadedByUs decides whether unloadUSB() has anything to
// remove, and notLoaded holds the result that a repeated check returns.
struct Statics {
    bool checkDone;
    bool loadedByUs;
    bool notLoaded;
};

void expectStatics(const Statics& s)
{
    EXPECT_EQ(CLinuxImpl::bUSBBlacklistCheckDone, s.checkDone);
    EXPECT_EQ(CLinuxImpl::bUSBDriverLoadedByZEB, s.loadedByUs);
    EXPECT_EQ(CLinuxImpl::bUSBDriverNotLoaded, s.notLoaded);
}

struct CheckCase {
    const char* name;
    Keys keys;
    std::string release;  // first line of /etc/vmware-release, none when empty
    bool result;
    Lines commands;
    Lines log;
    Statics after;
    bool examined;  // a second call only repeats the result
};

// The order of the rows follows the order of the tests in the check: ESX host, module built into
// the kernel, module present, then an attempt to load it. The first three rows end before the
// module commands and leave checkDone false. A modprobe status of 0 is not enough: lsmod is asked
// again, and "256,256" still counts as not loaded while "256,0" sets loadedByUs.
const CheckCase kCheckCases[] = {
    {"esxi", {{"uname.sysname", "VMkernel"}}, "", false, {}, {kStart, kSkip}, {false, false, false}, false},
    {"esx",
     {{"uname.sysname", "Linux"}},
     "VMware ESX 4.0 (Kandinsky)",
     false,
     {},
     {kStart, "LinuxImpl.cpp: getLinuxOSVer: ESX 4 Found", kSkip},
     {false, false, false},
     false},
    {"built into the kernel",
     {{"system.modules.builtin", "0"}},
     "",
     false,
     {kBuiltin},
     {kStart, kLinkedStart, "LinuxImpl.cpp: CLinuxImpl::isUSBStorageStaticallyLinked usb_storage is built with kernel"},
     {false, false, false},
     false},
    {"already present",
     {{"system.modules.builtin", "256"}, {"system.lsmod", "0"}},
     "",
     false,
     {kBuiltin, kPresence},
     {kStart, kLinkedStart, kLinkedEnd, kFirstTime,
      "LinuxImpl.cpp: CLinuxImpl::isUSBblacklisted usb_storage module is already present.", kEnd},
     {true, false, false},
     true},
    {"load fails",
     {{"system.modules.builtin", "256"}, {"system.lsmod", "256"}, {"system.modprobe", "256"}},
     "",
     true,
     {kBuiltin, kPresence, kLoad},
     {kStart, kLinkedStart, kLinkedEnd, kFirstTime, kNotLoaded, kEnd},
     {true, false, true},
     true},
    {"loaded but still absent",
     {{"system.modules.builtin", "256"}, {"system.lsmod", "256,256"}, {"system.modprobe", "0"}},
     "",
     true,
     {kBuiltin, kPresence, kLoad, kPresence},
     {kStart, kLinkedStart, kLinkedEnd, kFirstTime, kNotLoaded, kEnd},
     {true, false, true},
     true},
    {"loaded by this process",
     {{"system.modules.builtin", "256"}, {"system.lsmod", "256,0"}, {"system.modprobe", "0"}},
     "",
     false,
     {kBuiltin, kPresence, kLoad, kPresence},
     {kStart, kLinkedStart, kLinkedEnd, kFirstTime,
      "LinuxImpl.cpp: CLinuxImpl::isUSBblacklisted loading usb_storage module is successful.", kEnd},
     {true, true, false},
     true},
};

TEST(UsbStorage, BlacklistCheckRunsItsModuleCommandsOnce)
{
    for (const CheckCase& c : kCheckCases) {
        SCOPED_TRACE(c.name);
        inFreshProcess([&] {
            HostScenario host;
            setKeys(host, c.keys);
            if (!c.release.empty()) {
                // Placed before the check runs, since the ESX version is read from this file.
                host.place("/etc/vmware-release", c.release + "\n");
            }
            DebugLog log;
            EXPECT_EQ(CPlatformLayer::isUSBblacklisted(), c.result);
            EXPECT_EQ(host.commands(), c.commands);
            EXPECT_EQ(log.lines(), c.log);
            expectStatics(c.after);

            // Second call: only the built-in test may run again, no module command.
            size_t nCommands = host.commands().size();
            size_t nLines = log.lines().size();
            EXPECT_EQ(CPlatformLayer::isUSBblacklisted(), c.result);
            // The built-in test comes before the flag is looked at, so it runs on each call. When
            // the first call ended before the flag was set, the second has nothing to rely on and
            // repeats the whole sequence.
            if (c.examined) {
                EXPECT_EQ(since(host.commands(), nCommands), Lines{kBuiltin});
                EXPECT_EQ(since(log.lines(), nLines), (Lines{kStart, kLinkedStart, kLinkedEnd, kDoneEarlier, kEnd}));
            } else {
                EXPECT_EQ(since(host.commands(), nCommands), since(c.commands, 0));
                EXPECT_EQ(since(log.lines(), nLines), c.log);
            }
            expectStatics(c.after);
        });
    }
}

// A failed removal is followed by a sleep of 1, the last one included, so 59 tries give 59 sleeps.
// The flags are cleared even though the module was never removed, so a later unload would not try
// again.
TEST(UsbStorage, UnloadGivesUpAfterFiftyNineTries)
{
    inFreshProcess([] {
        HostScenario host;
        // "256,0" makes the check load the module itself; without that the flag stays false and
        // unloadUSB() would run no removal at all.
        setKeys(host, {{"system.modules.builtin", "256"}, {"system.lsmod", "256,0"}, {"system.modprobe", "0"},
                     {"system.rmmod", "256"}});
        ASSERT_FALSE(CPlatformLayer::isUSBblacklisted());
        ASSERT_TRUE(CLinuxImpl::bUSBDriverLoadedByZEB);
        size_t nCommands = host.commands().size();
        // Opened after the check, so that the log holds only the lines of the unload.
        DebugLog log;

        CPlatformLayer::unloadUSB();
        EXPECT_EQ(since(host.commands(), nCommands), Lines(59, kRemoval));
        EXPECT_EQ(host.journal("sleep: "), Lines(59, "1"));
        Lines expected{"LinuxImpl.cpp:  CLinuxImpl::unloadUSB Start",
                       "LinuxImpl.cpp:  CLinuxImpl::unloadUSB usb module need be unloaded"};
        for (int i = 0; i < 59; ++i) {
            expected.push_back("LinuxImpl.cpp: CLinuxImpl::unloadUSB unloading usb module is not successful.");
        }
        expected.push_back("LinuxImpl.cpp:  CLinuxImpl::unloadUSB End");
        EXPECT_EQ(log.lines(), expected);
        expectStatics({false, false, false});
    });
}

// The first removal fails and the second succeeds: two commands but a single sleep, since a
// success ends the loop without waiting.
TEST(UsbStorage, UnloadStopsAtTheFirstSuccess)
{
    inFreshProcess([] {
        HostScenario host;
        setKeys(host, {{"system.modules.builtin", "256"}, {"system.lsmod", "256,0"}, {"system.modprobe", "0"},
                     {"system.rmmod", "256,0"}});
        ASSERT_FALSE(CPlatformLayer::isUSBblacklisted());
        size_t nCommands = host.commands().size();
        DebugLog log;

        CPlatformLayer::unloadUSB();
        EXPECT_EQ(since(host.commands(), nCommands), (Lines{kRemoval, kRemoval}));
        EXPECT_EQ(host.journal("sleep: "), Lines{"1"});
        EXPECT_EQ(log.lines(),
                  (Lines{"LinuxImpl.cpp:  CLinuxImpl::unloadUSB Start",
                         "LinuxImpl.cpp:  CLinuxImpl::unloadUSB usb module need be unloaded",
                         "LinuxImpl.cpp: CLinuxImpl::unloadUSB unloading usb module is not successful.",
                         "LinuxImpl.cpp: CLinuxImpl::unloadUSB unloading usb module is successful.",
                         "LinuxImpl.cpp:  CLinuxImpl::unloadUSB End"}));
        expectStatics({false, false, false});
    });
}

// The load failed, so there is nothing to remove and no command is run. The flags are still
// cleared, which makes unloadUSB() the way to have the module examined again in the same process.
TEST(UsbStorage, UnloadWithoutLoadOnlyForgetsTheCheck)
{
    inFreshProcess([] {
        HostScenario host;
        setKeys(host, {{"system.modules.builtin", "256"}, {"system.lsmod", "256"}, {"system.modprobe", "256"}});
        ASSERT_TRUE(CPlatformLayer::isUSBblacklisted());
        size_t nCommands = host.commands().size();
        DebugLog log;

        CPlatformLayer::unloadUSB();
        EXPECT_EQ(host.commands().size(), nCommands);
        EXPECT_EQ(log.lines(), (Lines{"LinuxImpl.cpp:  CLinuxImpl::unloadUSB Start",
                                      "LinuxImpl.cpp:  CLinuxImpl::unloadUSB is not required.",
                                      "LinuxImpl.cpp:  CLinuxImpl::unloadUSB End"}));
        expectStatics({false, false, false});

        // The next check starts over and runs the module commands again.
        EXPECT_TRUE(CPlatformLayer::isUSBblacklisted());
        // nCommands dates from before the unload, which added no command, so the list holds just
        // those of the new check. Here the module commands follow the built-in test again, unlike
        // in a repeated check without an unload.
        EXPECT_EQ(since(host.commands(), nCommands), (Lines{kBuiltin, kPresence, kLoad}));
        EXPECT_EQ(host.journal("sleep: "), Lines{});
    });
}

}  // namespace
