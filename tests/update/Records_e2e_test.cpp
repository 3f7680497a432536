// Two records in one update call: each gets an update object of its own, and
// the first one's release (exit commands, unloads, then the utilities
// removal or the marker deletion) is over before the second one is built.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "UpdatePackage.h"

namespace {

#ifdef CTRLPKG_32BIT
// A full update over two controllers of the same kind is run, and its traces are compared with
// lists built up record by record: the storelib double's commands, the host double's calls and the
// debug log. The two helpers cut the storelib journal and the log down to the update stage, and
// the loop over both records appends what one update object should leave from construction to
// release. Whole vectors are compared, so a step of the second record that came before the first
// one's release would fail the match.
const char kRemovePackage[] = "rpm -e calvorin-storelib-sysfs.i386 > /dev/null 2>&1";
#else
const char kRemovePackage[] = "rpm -e calvorin-storelib-sysfs.x86_64 > /dev/null 2>&1";
#endif

// An update object's first entry: its catalogue reader is built.
const char kCatalogueBuilt[] =
    "SoftwareComponentInfo.cpp: CSoftwareComponentInfo::CSoftwareComponentInfo() Entering Constructor Method";

// The storelib journal from the update stage's first load of libstorelib on,
// command lines cut to kCommandFields.
std::vector<std::string> updateJournal(const UpdatePackage& pkg)
{
    std::vector<std::string> out;
    bool started = false;
    for (const std::string& line : pkg.storelibJournal()) {
        // Once set, the flag stays set, so everything after that first load is kept. The 18
        // characters include the blank after "storelib", so a line for libstorelibit does not
        // start the journal.
        started = started || line.compare(0, 18, "load lib=storelib ") == 0;
        if (started) {
            // Picking the fields also drops the leading "cmd ", which is why the expected lines
            // start at "lib=". Load and unload lines are kept whole.
            out.push_back(line.compare(0, 4, "cmd ") == 0 ? GatewayPackage::pick(line, kCommandFields) : line);
        }
    }
    return out;
}

// The debug log entries of the update call that show where each object is
// built, loads, flashes, resets and is released.
std::vector<std::string> milestones(const UpdatePackage& pkg)
{
    const std::vector<std::string> kept = {
        kCatalogueBuilt,
        "CtrlFlash.cpp: HBACtrlUpdate::ExecuteDeviceUpdate - Begin",
        "ZEBStoreLibTalker.cpp: ZEBStoreLibTalker::installStorelibLibUtils: begin",
        "CtrlFlash.cpp: BDF matched",
        "ZEBStoreLibTalker.cpp: ZEBStoreLibTalker::ExitLibrary: Exiting storelib",
        "ZEBStoreLibTalker.cpp: ZEBStoreLibTalker::ExitLibrary: Exiting storelibit",
        "ZEBStoreLibTalker.cpp: ZEBStoreLibTalker::ExitLibrary: Freeing storelib dll",
        "ZEBStoreLibTalker.cpp: ZEBStoreLibTalker::ExitLibrary: Freeing storelibit dll",
        "ZEBStoreLibTalker.cpp: ZEBStoreLibTalker::ExitLibrary: no need to remove utils RPM",
        "ZEBStoreLibTalker.cpp: ZEBStoreLibTalker::ExitLibrary: removing utils RPM",
    };
    std::vector<std::string> out;
    const std::vector<std::string> log = pkg.log();
    // Without the begin entry both iterators are at the end and the result is empty; without the
    // end entry the slice runs on to the end of the log.
    auto from = std::find(log.begin(), log.end(), "CtrlFlash.cpp: CTRLFLASH_API : UpdateDevice Begin");
    auto to = std::find(from, log.end(), "CtrlFlash.cpp: CTRLFLASH_API : UpdateDevice End");
    for (auto it = from; it != to; ++it) {
        // The listed entries must match whole. The one with the controller id is matched by its
        // first 43 characters only, because the decimal id after them differs by record: 83886080
        // for 0x05000000, 83886081 for 0x05000001.
        if (std::find(kept.begin(), kept.end(), *it) != kept.end() ||
            it->compare(0, 43, "CtrlFlash.cpp: UpdateDevice CntrlID sent : ") == 0) {
            out.push_back(*it);
        }
    }
    return out;
}

TEST(UpdateRecords, TheFirstRecordIsReleasedBeforeTheSecondIsBuilt)
{
    struct Case {
        const char* rpmRc;
        // Whether each update object's first script run leaves the marker.
        bool marker;
    };
    // With "0" no marker stays and the script runs twice per record, so the whole run counts five
    // script runs, the inventory's included. With "1" the marker stays, each record needs one run,
    // and the count ends at three.
    const Case cases[] = {{"0", false}, {"1", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("doRPM.rpm_rc=") + c.rpmRc);
        UpdatePackage pkg;
        // Only libstorelibit is listed, so the driver-version query loads
        // libstorelib afresh for each record.
        pkg.enumerate("libstorelibit.so");
        pkg.scenario("storelibit.controllers", "0,1");
        SimController first = kPort16;
        SimController second = kPort16;
        // The low byte of the id, 1, also serves below as the expected adapter number, so bus 0x83
        // has to match the second word given to adapters(). The PCI ids stay those of kPort16, so
        // the single catalogue entry covers both controllers.
        second.id = 0x05000001;
        second.bus = "0x83";
        pkg.controller(first);
        pkg.controller(second);
        pkg.adapters({"0x8200", "0x8300"});
        pkg.catalogue({kPort16Image});
        const std::string image = pkg.image("HBA16P.rom", 4096);
        pkg.host().set("doRPM.rpm_rc", c.rpmRc);

        RunResult result = pkg.run({"-u", "-o", "update.xml", "-d"});
        EXPECT_EQ(result.nExitStatus, 0);
        const std::string doc = pkg.read("update.xml");
        EXPECT_EQ(doc, updateDocument({updateRecord(first, 0, true), updateRecord(second, 1, true)}));
        EXPECT_TRUE(parsedUpdate(doc));

        std::vector<std::string> storelib;
        // These calls come before the first update object: the inventory with its own script run,
        // then the load of the flash plug-in. They are expected once, not per record.
        std::vector<std::string> host = {
            "dlopen: ./libCtrlScan.so", "setuid: 0", "system: modprobe mptctl > /dev/null 2>&1", "sleep: 1",
            "system: ./doRPM.sh > /dev/null 2>&1", "doRPM.sh: run 1", "dlopen: enumerator//./libstorelibit.so",
            "dlopen: ./libCtrlFlash.so",
        };
        std::vector<std::string> log;
        // Starts at the inventory's run, so the first update object's script run is number 2.
        int run = 1;
        for (const SimController* record : {&first, &second}) {
            const unsigned int adapter = record->id & 0xFF;
            // One object's commands from first load to unload. Both libraries get their exit
            // command (cmd=9) before libstorelib is unloaded. No load or unload line is expected
            // for libstorelibit, although the host journal shows a dlopen of it for each record.
            const std::vector<std::string> lines = {
                "load lib=storelib file=./libstorelib.so",
                "lib=storelib cmdType=0 cmd=0 initOption=1 ctrlId=0x00000000 dataSize=260",
                "lib=storelib cmdType=1 cmd=19 initOption=0 ctrlId=0x00000000 dataSize=112",
                "lib=storelibit cmdType=0 cmd=0 initOption=1 ctrlId=0x00000000 dataSize=260",
                "lib=storelibit cmdType=1 cmd=3 initOption=0 ctrlId=" + hex8(record->id) +
                    " dataSize=" + std::to_string(image.size()),
                "lib=storelib cmdType=0 cmd=9 initOption=0 ctrlId=0x00000000 dataSize=0",
                "lib=storelibit cmdType=0 cmd=9 initOption=0 ctrlId=0x00000000 dataSize=0",
                "unload lib=storelib",
            };
            storelib.insert(storelib.end(), lines.begin(), lines.end());

            // The gateway's construction, then its script runs: one at the
            // first load, one more at the flash's load while no marker is left.
            host.insert(host.end(), {"setuid: 0", "system: ./doRPM.sh > /dev/null 2>&1",
                                     "doRPM.sh: run " + std::to_string(++run), "dlopen: ./libstorelib.so"});
            if (!c.marker) {
                host.insert(host.end(),
                            {"system: ./doRPM.sh > /dev/null 2>&1", "doRPM.sh: run " + std::to_string(++run)});
            }
            host.insert(host.end(), {"dlopen: enumerator//./libstorelibit.so", "mpt: open /dev/mpt2ctl rdwr ok",
                                     "mpt: close /dev/mpt2ctl", "mpt: open /dev/mpt3ctl rdwr ok"});
            // The scan asks adapters in order and stops at the match: one query for the first
            // record, two (adapters 0 and 1) for the second.
            for (unsigned int n = 0; n <= adapter; ++n) {
                host.push_back("mpt: iocinfo /dev/mpt3ctl adapter=" + std::to_string(n) +
                               " port=0 size=92 maxsize=92 -> 0");
            }
            // The reset goes to the adapter that matched, and the device is closed before the
            // release runs its last command: the package removal when the marker is there, the
            // deletion of rpm_rc when it is not.
            host.insert(host.end(),
                        {"mpt: hardreset /dev/mpt3ctl adapter=" + std::to_string(adapter) +
                             " port=0 size=12 maxsize=0 -> 0",
                         "mpt: close /dev/mpt3ctl",
                         c.marker ? std::string("system: ") + kRemovePackage
                                  : "system: rm rpm_rc > /dev/null 2>&1"});

            const std::string Z = "ZEBStoreLibTalker.cpp: ZEBStoreLibTalker::";
            log.insert(log.end(), {
                kCatalogueBuilt,
                "CtrlFlash.cpp: HBACtrlUpdate::ExecuteDeviceUpdate - Begin",
                Z + "installStorelibLibUtils: begin",
                "CtrlFlash.cpp: UpdateDevice CntrlID sent : " + std::to_string(record->id),
            });
            // The second script run at the flash's load shows in the log as a second begin entry,
            // after the controller id and before the match.
            if (!c.marker) {
                log.push_back(Z + "installStorelibLibUtils: begin");
            }
            log.insert(log.end(), {
                "CtrlFlash.cpp: BDF matched",
                Z + "ExitLibrary: Exiting storelib",
                Z + "ExitLibrary: Exiting storelibit",
                Z + "ExitLibrary: Freeing storelib dll",
                Z + "ExitLibrary: Freeing storelibit dll",
                Z + (c.marker ? "ExitLibrary: removing utils RPM" : "ExitLibrary: no need to remove utils RPM"),
            });
        }
        EXPECT_EQ(updateJournal(pkg), storelib);
        EXPECT_EQ(pkg.host().journal(), host);
        EXPECT_EQ(milestones(pkg), log);
        // The package removal leaves the marker file in the folder, so it still exists after the
        // run in the "1" case.
        EXPECT_EQ(pkg.exists("rpm_rc"), c.marker);
    }
}

}  // namespace
