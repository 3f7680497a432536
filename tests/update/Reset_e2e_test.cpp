// The adapter reset after the flash: the control devices with their
// modprobe and mknod fall-backs, the scan of the adapters for the record's
// PCI location, and a refused reset. None of it changes the record's result.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "UpdatePackage.h"

namespace {

// The plug-in's log entries, spelled exactly as logged: the test compares whole vectors for
// equality, so a changed blank or slash here fails every case that expects the entry. kAnswered
// ends at the equals sign because the entry holds nothing after it.
const std::string kMpt2Failed = "SASControllerZEBDevice::findports: Couldn't open //dev//mpt2ctl O_RDWR! for 6GBPS";
const std::string kMpt3Failed =
    "SASControllerZEBDevice::findports: Couldn't open //dev//mpt3ctl O_RDWR! for 12GBPS and HBA16P";
const std::string kAnswered = "SASControllerZEBDevice::findports: Ioctl success :FileHandle=";
const std::string kFindports = "SASControllerZEBDevice::findports";
const std::string kNoPort = "SASControllerZEBDevice::findports:Did not find a port";
const std::string kMatched = "BDF matched";
const std::string kRefused = "SAS2ControllerZEBDevice::ResetController: Reset NOT successful";
const std::string kUnknownLocation =
    "HBACtrlUpdate::ResetController - the controller's PCI location was not read (0:00.0), no adapter is reset";

// The expected journal line for one attempt to open a control device. A retry is journalled as a
// line of its own, so a case lists as many of these as there were attempts.
std::string opened(const std::string& device, bool ok)
{
    return "mpt: open /dev/" + device + " rdwr " + (ok ? "ok" : "fail");
}
// Names mpt3ctl only: mpt2ctl has to open first, but the scan's queries all go through mpt3ctl.
std::string iocinfo(unsigned int adapter, bool ok)
{
    return "mpt: iocinfo /dev/mpt3ctl adapter=" + std::to_string(adapter) + " port=0 size=92 maxsize=92 -> " +
           (ok ? "0" : "-1");
}
std::string hardreset(unsigned int adapter, bool ok)
{
    return "mpt: hardreset /dev/mpt3ctl adapter=" + std::to_string(adapter) + " port=0 size=12 maxsize=0 -> " +
           (ok ? "0" : "-1");
}

// T is deduced from `to` alone, which lets callers pass a braced list as `from`. `from` must not
// be `to` itself, since a vector cannot insert a range of its own elements.
template <typename T>
void append(std::vector<T>& to, const std::vector<T>& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

// One host set-up with the exact traces it must leave. The record's result is not a field because
// it is the same in all cases.
struct ResetCase {
    const char* title;
    std::string bus;
    std::string device;
    std::string function;
    // Set after the test's defaults, so a key given here replaces the "present" of the same
    // device.
    std::vector<std::pair<std::string, std::string>> hostKeys;
    // The host journal's mpt lines and the commands that name a full path.
    std::vector<std::string> host;
    // The plug-in's log entries after the flash.
    std::vector<std::string> log;
    // Keys of the storelib double's scenario.
    std::vector<std::pair<std::string, std::string>> storelib = {};
};

// The host lines and log entries of a scan that finds the record at adapter
// `found` of the adapters that answer, 0 to found.
void scanTo(ResetCase& c, unsigned int found)
{
    // mpt2ctl is opened and closed again before mpt3ctl, which stays open for the scan. The
    // closing line is left to the caller, because a reset line comes before it.
    append(c.host, {opened("mpt2ctl", true), "mpt: close /dev/mpt2ctl", opened("mpt3ctl", true)});
    // Each adapter that answers leaves three log entries, the last one telling whether it matched.
    // With found = 2 that makes three iocinfo lines and nine entries: two groups ending in
    // kNoPort, then one ending in kMatched.
    for (unsigned int n = 0; n <= found; ++n) {
        c.host.push_back(iocinfo(n, true));
        append(c.log, {kAnswered, kFindports});
        c.log.push_back(n == found ? kMatched : kNoPort);
    }
}

std::vector<ResetCase> resetCases()
{
    std::vector<ResetCase> cases;
    {
        // The value "3" makes the third open succeed: the first fails, modprobe runs, the second
        // fails, mknod runs, and the third is the successful open that scanTo adds.
        ResetCase c{"mpt2ctl opens after mknod", "0x82", "0", "0", {{"mpt2ctl", "3"}, {"mpt3ctl", "present"},
                    {"mpt.adapter.0", "0x8200"}}, {}, {}};
        append(c.host, {opened("mpt2ctl", false), "system: /sbin/modprobe mpt2ctl", opened("mpt2ctl", false),
                        "system: /bin/mknod /dev/mpt2ctl c 10 221"});
        // Two opens failed but one entry is logged. The cases where a device never opens show the
        // same pattern, with three failed opens and two entries.
        c.log.push_back(kMpt2Failed);
        scanTo(c, 0);
        append(c.host, {hardreset(0, true), "mpt: close /dev/mpt3ctl"});
        cases.push_back(c);
    }
    {
        // Without mpt3ctl there is no iocinfo, reset or close line, although adapter 0 sits at the
        // record's location.
        ResetCase c{"mpt3ctl never opens", "0x82", "0", "0", {{"mpt3ctl", "absent"}, {"mpt.adapter.0", "0x8200"}},
                    {}, {kMpt3Failed, kMpt3Failed}};
        append(c.host, {opened("mpt2ctl", true), "mpt: close /dev/mpt2ctl", opened("mpt3ctl", false),
                        "system: /sbin/modprobe mpt3ctl", opened("mpt3ctl", false),
                        "system: /bin/mknod /dev/mpt3ctl c 10 222", opened("mpt3ctl", false)});
        cases.push_back(c);
    }
    {
        // mpt3ctl keeps the test's default "present", so the absence of any line for it shows that
        // the attempt stopped at mpt2ctl.
        ResetCase c{"mpt2ctl missing ends the attempt though mpt3ctl would open", "0x82", "0", "0",
                    {{"mpt2ctl", "absent"}, {"mpt.adapter.0", "0x8200"}}, {}, {kMpt2Failed, kMpt2Failed}};
        append(c.host, {opened("mpt2ctl", false), "system: /sbin/modprobe mpt2ctl", opened("mpt2ctl", false),
                        "system: /bin/mknod /dev/mpt2ctl c 10 221", opened("mpt2ctl", false)});
        cases.push_back(c);
    }
    {
        ResetCase c{"the third of three adapters", "0x82", "0", "0",
                    {{"mpt.adapter.0", "0x8000"}, {"mpt.adapter.1", "0x8100"}, {"mpt.adapter.2", "0x8200"}}, {}, {}};
        scanTo(c, 2);
        append(c.host, {hardreset(2, true), "mpt: close /dev/mpt3ctl"});
        cases.push_back(c);
    }
    {
        // Adapter 0 differs from the record only in bit 4 of the device number.
        ResetCase c{"device number 17", "5", "17", "0", {{"mpt.adapter.0", "0x501"}, {"mpt.adapter.1", "0x511"}},
                    {}, {}};
        scanTo(c, 1);
        append(c.host, {hardreset(1, true), "mpt: close /dev/mpt3ctl"});
        cases.push_back(c);
    }
    {
        // Adapter 0 differs from the record only in bit 2 of the function number.
        ResetCase c{"function 5", "6", "0", "5", {{"mpt.adapter.0", "0x620"}, {"mpt.adapter.1", "0x6A0"}}, {}, {}};
        scanTo(c, 1);
        append(c.host, {hardreset(1, true), "mpt: close /dev/mpt3ctl"});
        cases.push_back(c);
    }
    {
        ResetCase c{"the reset refused", "0x82", "0", "0", {{"mpt.adapter.0", "0x8200"}, {"mpt.reset.0", "refuse"}},
                    {}, {}};
        // The refusal comes after the match, so the scan's traces are those of a good run; only
        // the reset's result and the extra entry differ, and the device is still closed.
        scanTo(c, 0);
        append(c.host, {hardreset(0, false), "mpt: close /dev/mpt3ctl"});
        c.log.push_back(kRefused);
        cases.push_back(c);
    }
    {
        ResetCase c{"no adapter at the record's location", "0x82", "0", "0", {{"mpt.adapter.0", "0x8100"}}, {}, {}};
        append(c.host, {opened("mpt2ctl", true), "mpt: close /dev/mpt2ctl", opened("mpt3ctl", true), iocinfo(0, true)});
        append(c.log, {kAnswered, kFindports, kNoPort});
        // Adapter 0 answers from another bus, and the scan still goes on through number 31. An
        // adapter that does not answer logs only kNoPort, which makes 32 such entries in all, and
        // no reset follows.
        for (unsigned int n = 1; n < 32; ++n) {
            c.host.push_back(iocinfo(n, false));
            c.log.push_back(kNoPort);
        }
        c.host.push_back("mpt: close /dev/mpt3ctl");
        cases.push_back(c);
    }
    // An adapter answers at 0:00.0, where a record whose location was not
    // read stands: it was not flashed and must not be reset.
    cases.push_back({"the PCI-information query failed", "0x82", "0", "0", {{"mpt.adapter.0", "0x0"}}, {},
                     {kUnknownLocation}, {{"status.storelibit.1.11", "0x8002"}}});
    // Here the query succeeds, but its answer cannot be told from an unread location, so the reset
    // is skipped as well.
    cases.push_back({"the controller answers 0:00.0", "0", "0", "0", {{"mpt.adapter.0", "0x0"}}, {},
                     {kUnknownLocation}});
    return cases;
}

TEST(UpdateReset, ControlDevicesScanAndResetLeaveTheRecordsStatus)
{
    for (const ResetCase& c : resetCases()) {
        SCOPED_TRACE(c.title);
        UpdatePackage pkg;
        pkg.enumerate("libstorelibit.so");
        pkg.scenario("storelibit.controllers", "0");
        // kPort16 is a shared constant, so the case's location goes into a copy.
        SimController controller = kPort16;
        controller.bus = c.bus;
        controller.pcidevice = c.device;
        controller.function = c.function;
        pkg.controller(controller);
        for (const auto& key : c.storelib) {
            pkg.scenario(key.first, key.second);
        }
        // Both devices open unless the case says otherwise (its keys come later).
        pkg.host().set("mpt2ctl", "present");
        pkg.host().set("mpt3ctl", "present");
        for (const auto& key : c.hostKeys) {
            pkg.host().set(key.first, key.second);
        }
        pkg.catalogue({kPort16Image});
        pkg.image("HBA16P.rom");

        RunResult result = pkg.run({"-u", "-o", "update.xml", "-d"});
        EXPECT_EQ(result.nExitStatus, 0);
        const std::string doc = pkg.read("update.xml");
        // The expected record carries no PCI location and always says updated, whether the reset
        // worked, was refused or never took place.
        EXPECT_EQ(doc, updateDocument({updateRecord(controller, 0, true)}));
        EXPECT_TRUE(parsedUpdate(doc));
        EXPECT_EQ(pkg.flashes({"ctrlId", "status"}), std::vector<std::string>{"ctrlId=0x05000000 status=0x00000000"});

        std::vector<std::string> host;
        for (const std::string& line : pkg.host().journal()) {
            // The slash in "system: /" keeps modprobe and mknod, which are called by full path,
            // and drops commands with relative names such as the script runs.
            if (line.compare(0, 5, "mpt: ") == 0 || line.compare(0, 9, "system: /") == 0) {
                host.push_back(line);
            }
        }
        EXPECT_EQ(host, c.host);

        const std::vector<std::string> own = pkg.log("CtrlFlash.cpp");
        auto from = std::find(own.begin(), own.end(), "Calling m_ZEBStoreLibTalker->doProcessLibCommand");
        auto to = std::find(own.begin(), own.end(), "CTRLFLASH_API : UpdateDevice End");
        // Also fails when the first marker is missing, since `from` is then the end of the log. It
        // guarantees that from + 1 does not pass `to` when the entries between the markers are
        // copied.
        ASSERT_TRUE(from < to);
        EXPECT_EQ(std::vector<std::string>(from + 1, to), c.log);
    }
}

}  // namespace
