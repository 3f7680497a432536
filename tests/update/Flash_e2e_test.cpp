// A run of ctrlpkg -u that flashes: the flash record as each storelib library
// receives it, the commands around it, the adapter reset of the controller's
// own adapter, the debug log and the update document; and the table from the
// flash command's status to the record's update status and message.
#include <gtest/gtest.h>

#include <algorithm>
#include <type_traits>
#include <string>
#include <vector>

#include "CtrlFlash.h"
#include "DeviceUpdateExecutor.h"
#include "UpdatePackage.h"

namespace {

// The configuration names the entry point as a string, so no call in the engine would make the
// compiler compare the two signatures. This check turns a mismatch into a build error.
static_assert(std::is_same<decltype(&UpdateDevice), UpdateEntryPoint>::value,
              "the update entry has the engine's form");

// The commands of one record's update object, from its driver-version query
// to its release.
std::vector<std::string> recordCommands(const std::string& lib, unsigned int id, size_t imageSize)
{
    // storelib is initialised and asked for the driver version before the controller's own library
    // is initialised. The flash is the one line with a controller id: for id 0x05000000 and 5000
    // bytes it reads ctrlId=0x05000000 dataSize=5000. Both libraries then get their exit command,
    // storelib first.
    return {
        "lib=storelib cmdType=0 cmd=0 initOption=1 ctrlId=0x00000000 dataSize=260",
        "lib=storelib cmdType=1 cmd=19 initOption=0 ctrlId=0x00000000 dataSize=112",
        "lib=" + lib + " cmdType=0 cmd=0 initOption=1 ctrlId=0x00000000 dataSize=260",
        "lib=" + lib + " cmdType=1 cmd=3 initOption=0 ctrlId=" + hex8(id) + " dataSize=" + std::to_string(imageSize),
        "lib=storelib cmdType=0 cmd=9 initOption=0 ctrlId=0x00000000 dataSize=0",
        "lib=" + lib + " cmdType=0 cmd=9 initOption=0 ctrlId=0x00000000 dataSize=0",
    };
}

TEST(UpdateFlash, EachControllerIsFlashedThroughItsLibraryAndResetAtItsOwnAdapter)
{
    UpdatePackage pkg;
    pkg.twoControllers();
    // A third adapter that no record names.
    pkg.host().set("mpt.adapter.2", "0x0400");
    pkg.catalogue({kPort8Image, kPort16Image});
    const std::string image8 = pkg.image("HBA8P.rom", 3000);
    const std::string image16 = pkg.image("HBA16P.rom", 5000);

    RunResult result = pkg.run({"-u", "-o", "update.xml", "-d"});
    EXPECT_EQ(result.nExitStatus, 0);

    struct Expected {
        const SimController* controller;
        const char* lib;
        const std::string* image;
        unsigned int adapter;
    };
    // The expected order comes from the package's enumerator order, not from a fixed list, and
    // every list below is built in that order. Whole-list comparisons then also prove that one
    // record is finished before the next begins.
    std::vector<Expected> order;
    for (const std::string& name : pkg.enumeratorOrder()) {
        if (name == "libstorelibit.so") {
            order.push_back({&kPort16, "storelibit", &image16, 1});
        } else {
            order.push_back({&kPort8, "storelibir", &image8, 0});
        }
    }
    ASSERT_EQ(order.size(), 2u);

    std::vector<std::string> records;
    std::vector<std::string> commands;
    std::vector<std::string> mpt;
    std::vector<std::string> flashes;
    std::vector<std::string> ids;
    for (const Expected& e : order) {
        records.push_back(updateRecord(*e.controller, 0, true));
        const std::vector<std::string> own = recordCommands(e.lib, e.controller->id, e.image->size());
        commands.insert(commands.end(), own.begin(), own.end());
        // The digest is computed from the image's bytes, so a wrong image fails even if its size
        // is right. The two images also differ in size, 3000 and 5000 bytes, to expose a swap
        // between controllers.
        flashes.push_back(std::string("lib=") + e.lib + " cmdType=1 cmd=3 initOption=0 ctrlId=" +
                          hex8(e.controller->id) +
                          " deviceRef=feff000000000000 cmdParam=000000000000000000000000 dataSize=" +
                          std::to_string(e.image->size()) + " data=set digest=" +
                          storelibsim::digest(e.image->data(), e.image->size()) + " status=0x00000000");
        // For each record mpt2ctl is opened and closed without a request, and the adapters are
        // then looked up through mpt3ctl.
        mpt.insert(mpt.end(), {"open /dev/mpt2ctl rdwr ok", "close /dev/mpt2ctl", "open /dev/mpt3ctl rdwr ok"});
        // The search starts at adapter 0 and stops at the match: one query for adapter 0, two for
        // adapter 1. Adapter 2 is never queried or reset.
        for (unsigned int n = 0; n <= e.adapter; ++n) {
            mpt.push_back("iocinfo /dev/mpt3ctl adapter=" + std::to_string(n) + " port=0 size=92 maxsize=92 -> 0");
        }
        mpt.push_back("hardreset /dev/mpt3ctl adapter=" + std::to_string(e.adapter) + " port=0 size=12 maxsize=0 -> 0");
        mpt.push_back("close /dev/mpt3ctl");
        // The log gives the id in decimal, whereas the journals use hex: 0x05000000 appears as
        // 83886080.
        ids.push_back("UpdateDevice CntrlID sent : " + std::to_string(e.controller->id));
    }

    const std::string doc = pkg.read("update.xml");
    EXPECT_EQ(doc, updateDocument(records));
    std::vector<std::string> statuses;
    EXPECT_TRUE(parsedUpdate(doc, &statuses));
    EXPECT_EQ(statuses, std::vector<std::string>(2, parsedStatus(true)));

    EXPECT_EQ(pkg.flashes({"lib", "cmdType", "cmd", "initOption", "ctrlId", "deviceRef", "cmdParam", "dataSize", "data",
                           "digest", "status"}),
              flashes);
    // The whole record: those 0x20 bytes, then the data pointer in the build's
    // own width (36 bytes in the 32-bit build, 40 in the x86-64 one).
    for (const std::string& line : pkg.flashes({"bytes", "record"})) {
        // The 8 skips the label " record=" itself, which leaves the hex digits.
        const std::string record = line.substr(line.find(" record=") + 8);
        // Two hex digits stand for each byte, so the length is 2 * 36 = 72 with 4-byte pointers
        // and 2 * 40 = 80 with 8-byte ones.
        EXPECT_EQ(record.size(), 2 * (0x20 + sizeof(void*))) << line;
        // "bytes=" takes 6 characters, and the 64 digits after it are the 0x20 leading bytes. The
        // pointer's digits are left out of this comparison because its value differs from run to
        // run.
        EXPECT_EQ(record.substr(0, 64), line.substr(6, 64)) << line;
    }
    // Driver-version query and library-init before each flash, the exit
    // commands after it; nothing else reaches a library.
    EXPECT_EQ(pkg.updateCommands(), commands);
    // The inventory's gateway keeps both libraries loaded, so the update
    // objects' unloads only drop their own references.
    for (const std::string& line : pkg.storelibJournal()) {
        EXPECT_NE(line.compare(0, 7, "unload "), 0) << line;
    }
    EXPECT_EQ(pkg.mpt(), mpt);

    std::vector<std::string> sent;
    for (const std::string& text : pkg.log("CtrlFlash.cpp")) {
        // 26 is the length of the prefix, including its last space.
        if (text.compare(0, 26, "UpdateDevice CntrlID sent ") == 0) {
            sent.push_back(text);
        }
    }
    EXPECT_EQ(sent, ids);
}

TEST(UpdateFlash, OneRecordsLogFromTheLookupToTheReset)
{
    UpdatePackage pkg;
    pkg.enumerate("libstorelibit.so");
    pkg.scenario("storelibit.controllers", "0");
    pkg.controller(kPort16);
    // The controller matches the second value, so the log below has two rounds of findports:
    // adapter 0 ends in "Did not find a port", adapter 1 in "BDF matched".
    pkg.adapters({"0x300", "0x8200"});
    pkg.catalogue({kPort8Image, kPort16Image});
    pkg.image("HBA16P.rom");

    RunResult result = pkg.run({"-u", "-d"});
    EXPECT_EQ(result.nExitStatus, 0);
    // Without -o the document goes to standard output.
    EXPECT_EQ(result.strStdout, updateDocument({updateRecord(kPort16, 0, true)}));

    const std::vector<std::string> expected = {
        "CTRLFLASH_API : UpdateDevice Begin",
        "HBACtrlUpdate::ExecuteDeviceUpdate - Begin",
        "PayloadFileName Entering",
        "Set of supported devices from package.xml 2\n",
        "Set of supported devices from package.xml 2\n"
        "From vecDevInfo(Inventory result)  Device ID e4 SubDevice ID c02 Vendor ID 1f3a SubVendor ID 1f3a\n",
        "Match Found with package.xml for device for element 0 in device vector \n",
        "Payload file Name fetched :HBA16P.rom\n",
        "HBACtrlUpdate::FetchPayloadFileName Leaving",
        "HBACtrlUpdate::ExecuteDeviceUpdate Update Payload Name  :HBA16P.rom",
        "HBACtrlUpdate::ExecuteDeviceUpdate - Reached 2",
        "CtrlID will be printed",
        "UpdateDevice CntrlID sent : 83886080",
        "Calling m_ZEBStoreLibTalker->doProcessLibCommand",
        "SASControllerZEBDevice::findports: Ioctl success :FileHandle=",
        "SASControllerZEBDevice::findports",
        "SASControllerZEBDevice::findports:Did not find a port",
        "SASControllerZEBDevice::findports: Ioctl success :FileHandle=",
        "SASControllerZEBDevice::findports",
        "BDF matched",
        "CTRLFLASH_API : UpdateDevice End",
    };
    EXPECT_EQ(pkg.log("CtrlFlash.cpp"), expected);

    // The flash goes out between the plug-in's last line before it and its
    // first line of the reset; the release follows the reset.
    const std::vector<std::string> log = pkg.log();
    // Gives the position of the entry's first occurrence, or log.size() if it is absent.
    auto at = [&](const std::string& entry) {
        return static_cast<size_t>(std::find(log.begin(), log.end(), entry) - log.begin());
    };
    const size_t calling = at("CtrlFlash.cpp: Calling m_ZEBStoreLibTalker->doProcessLibCommand");
    const size_t flash =
        at("ZEBStoreLibTalker.cpp: ZEBStoreLibTalker::ProcessLibCommand:  ST_FLASH_CTRL_FIRMWARE command");
    const size_t matched = at("CtrlFlash.cpp: BDF matched");
    const size_t release = at("ZEBStoreLibTalker.cpp: ZEBStoreLibTalker::ExitLibrary: Exiting libraries");
    EXPECT_LT(calling, flash);
    EXPECT_LT(flash, matched);
    EXPECT_LT(matched, release);
    // Completes the chain calling < flash < matched < release < size. An absent entry would have
    // the position log.size(), so this last check also proves that all four entries were logged.
    EXPECT_LT(release, log.size());
}

// The flash command's status against the record's update status (shown by
// the probe of the next context) and message (in the document).
TEST(UpdateFlash, FlashStatusGivesTheUpdateStatusAndMessage)
{
    struct Row {
        unsigned int flash;
        int update;
    };
    struct Run {
        const char* title;
        std::vector<Row> rows;
        int exitStatus;
    };
    // The second run takes the edges of each range and the values next to them: 0x800F and 0x8014
    // give 2, while 0x800E and 0x8015 give 1. Inside 0x8109 to 0x8113 the result changes several
    // times, so those values are listed one by one. The last row is 0x18114, whose low 16 bits
    // equal the success status 0x8114; it must give 1, which shows that the whole status is
    // compared.
    const std::vector<Run> runs = {
        {"only success statuses", {{0x0000, 0}, {0x8114, 0}, {0x8160, 0}}, 0},
        {"every range and its neighbours",
         {{0x0000, 0},  {0x8114, 0},  {0x8160, 0},  {0x800E, 1},  {0x800F, 2},  {0x8012, 2},  {0x8014, 2},
          {0x8015, 1},  {0x8108, 1},  {0x8109, 2},  {0x810A, 2},  {0x810B, 22}, {0x810C, 2},  {0x810D, 2},
          {0x810E, 2},  {0x810F, 22}, {0x8110, 22}, {0x8111, 1},  {0x8112, 1},  {0x8113, 22}, {0x8115, 1},
          {0x815F, 1},  {0x8161, 1},  {0x8002, 1},  {0x0001, 1},  {0x00008114 | 0x10000, 1}},
         1},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.title);
        UpdatePackage pkg;
        // The document tells just success from failure. The probe is what makes the values 1, 2
        // and 22 distinguishable.
        pkg.withProbe();
        pkg.enumerate("libstorelibit.so");
        // One controller per row, as an inclusive range: 3 rows give "0..2" and 26 rows give
        // "0..25".
        pkg.scenario("storelibit.controllers", "0.." + std::to_string(run.rows.size() - 1));
        pkg.catalogue({kPort16Image});
        pkg.image("HBA16P.rom");
        pkg.host().set("mpt2ctl", "present");
        pkg.host().set("mpt3ctl", "present");

        std::vector<std::string> records;
        std::vector<std::string> probe;
        std::vector<std::string> statuses;
        std::vector<std::string> resets;
        bool failed = false;
        for (size_t i = 0; i < run.rows.size(); ++i) {
            SimController c = kPort16;
            // Row i gets its own id, bus and adapter, so that a result can be traced to its row.
            // For i = 2 these are id 0x05000002, bus 3 and adapter 2 at 3 << 8 = 0x300, the bus
            // standing above the low 8 bits.
            c.id = 0x05000000u + static_cast<unsigned int>(i);
            c.bus = std::to_string(i + 1);
            pkg.controller(c);
            // Adapter i is this controller's.
            pkg.host().set("mpt.adapter." + std::to_string(i), std::to_string((i + 1) << 8));
            // The key names library, command type, command and controller, here type 1 and command
            // 3, the flash. Other commands and the other controllers keep their own status.
            pkg.scenario("status.storelibit.1.3." + hex8(c.id), hex8(run.rows[i].flash));
            const bool ok = run.rows[i].update == 0;
            // One failed row is enough to make the probe run, and the probe then lists every
            // record, the successful ones included.
            failed = failed || !ok;
            records.push_back(updateRecord(c, static_cast<unsigned int>(i), ok));
            probe.push_back(hex8(c.id) + " update=" + std::to_string(run.rows[i].update) +
                            " msg=" + (ok ? kUpdateSuccess : kUpdateFailed));
            statuses.push_back(parsedStatus(ok));
            resets.push_back("hardreset /dev/mpt3ctl adapter=" + std::to_string(i) + " port=0 size=12 maxsize=0 -> 0");
        }

        RunResult result = pkg.run({"-u", "-o", "update.xml"});
        EXPECT_EQ(result.nExitStatus, run.exitStatus);
        const std::string doc = pkg.read("update.xml");
        EXPECT_EQ(doc, updateDocument(records));
        std::vector<std::string> parsed;
        EXPECT_TRUE(parsedUpdate(doc, &parsed));
        EXPECT_EQ(parsed, statuses);
        // The next context runs only after a failed record.
        EXPECT_EQ(pkg.probed(), failed ? probe : std::vector<std::string>{});

        std::vector<std::string> flashed;
        for (const std::string& line : pkg.flashes({"ctrlId", "status"})) {
            flashed.push_back(line);
        }
        // The loop below indexes flashed by row, so a wrong count has to stop the test here.
        ASSERT_EQ(flashed.size(), run.rows.size());
        for (size_t i = 0; i < run.rows.size(); ++i) {
            EXPECT_EQ(flashed[i], "ctrlId=" + hex8(0x05000000u + static_cast<unsigned int>(i)) +
                                      " status=" + hex8(run.rows[i].flash));
        }
        // Every record's adapter is reset, after a failed flash too.
        std::vector<std::string> seen;
        // Keeps the resets and drops the opens, closes and adapter queries around them. Comparing
        // the whole list checks the order of the resets and that none is repeated.
        for (const std::string& line : pkg.mpt()) {
            if (line.compare(0, 10, "hardreset ") == 0) {
                seen.push_back(line);
            }
        }
        EXPECT_EQ(seen, resets);
    }
}

}  // namespace
