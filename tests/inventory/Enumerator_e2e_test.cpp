// ctrlpkg -i with libCtrlScan.so: which entries of the enumerator folder make
// which library list its controllers, each library asked once and each listed
// controller read once; the document, what storelib got and the log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "InventoryPackage.h"
#include "LogLines.h"

namespace {

// The top byte of each id is its library's selector, 0x01 or 0x05. The PCI ids are written with
// leading zeros and capitals that the document does not keep: 0x00AF becomes af and 0x0C01 becomes
// c01.
const SimController kIR0{0x01000000, "0x1000", "0x0097", "0x1028", "0x1F45", "HBA IR 8-port", "16.00.01.00", "2", "0", "0"};
const SimController kIR1{0x01000001, "0x1000", "0x00AF", "0x1000", "0x3090", "HBA IR 8-port", "16.00.02.00", "3", "0", "1"};
const SimController kIT0{0x05000000, "0x1F3A", "0x00E2", "0x1F3A", "0x0C01", "SAS HBA 8-port", "07.00.00.00", "130", "31", "7"};
const SimController kIT3{0x05000003, "0x1F3A", "0x00E3", "0x1F3A", "0x0C02", "SAS HBA 16-port", "07.01.00.00", "65", "0", "0"};

// What one name of each library adds to the document, in the library's order.
const std::vector<std::string> kIRRecords = {
    pciRecord("1000", "97", "1028", "1f45", "16.00.01.00", "HBA IR 8-port Controller 0"),
    pciRecord("1000", "af", "1000", "3090", "16.00.02.00", "HBA IR 8-port Controller 1"),
};
// The number in the name is the place in the library's list, not the id: controller 0x05000003
// stands second and so becomes Controller 1.
const std::vector<std::string> kITRecords = {
    pciRecord("1f3a", "e2", "1f3a", "c01", "07.00.00.00", "SAS HBA 8-port Controller 0"),
    pciRecord("1f3a", "e3", "1f3a", "c02", "07.01.00.00", "SAS HBA 16-port Controller 1"),
};
// And to the storelib journal: the library-init command, then both commands
// of each controller through the library that its selector names.
const std::vector<std::string> kIRCommands = {
    "lib=storelib cmdType=0 cmd=0 initOption=1 ctrlId=0x00000000 dataSize=260",
    "lib=storelibir cmdType=1 cmd=0 initOption=0 ctrlId=0x01000000 dataSize=2384",
    "lib=storelibir cmdType=1 cmd=11 initOption=0 ctrlId=0x01000000 dataSize=112",
    "lib=storelibir cmdType=1 cmd=0 initOption=0 ctrlId=0x01000001 dataSize=2384",
    "lib=storelibir cmdType=1 cmd=11 initOption=0 ctrlId=0x01000001 dataSize=112",
};
// Here one library takes the init command and the controllers' commands, and the init command
// carries the selector in its ctrlId. For libstorelib the init command has ctrlId 0 and the
// controllers are read through storelibir.
const std::vector<std::string> kITCommands = {
    "lib=storelibit cmdType=0 cmd=0 initOption=1 ctrlId=0x05000000 dataSize=260",
    "lib=storelibit cmdType=1 cmd=0 initOption=0 ctrlId=0x05000000 dataSize=2384",
    "lib=storelibit cmdType=1 cmd=11 initOption=0 ctrlId=0x05000000 dataSize=112",
    "lib=storelibit cmdType=1 cmd=0 initOption=0 ctrlId=0x05000003 dataSize=2384",
    "lib=storelibit cmdType=1 cmd=11 initOption=0 ctrlId=0x05000003 dataSize=112",
};

// Both libraries have controllers to list, so one that adds nothing to the document was not asked
// or did not load. The lists hold bare ids, while the controllers are described under ids with the
// selector: 3 in the second list is 0x05000003.
void describeBoth(const InventoryPackage& pkg)
{
    pkg.scenario("storelib.controllers", "0,1");
    pkg.scenario("storelibit.controllers", "0,3");
    for (const SimController& c : {kIR0, kIR1, kIT0, kIT3}) {
        pkg.controller(c);
    }
}

const std::string kEnum = "EnumStoreLibDevices.cpp: ";
const std::string kInitIR = kEnum + "EnumStoreLibDevices::PopulateCtrlDevices() ctrlId : 0";
// 83886080 is 0x05000000, the bare selector in decimal.
const std::string kInitIT = kEnum + "EnumStoreLibDevices::PopulateCtrlDevices() ctrlId : 83886080";
const std::string kCountAboveZero = kEnum + "Device count is > Zero";
// This line shows the selector and not the controller's id: it reads the same for 0x05000000 and
// 0x05000003.
const std::string kCtrlIT = kEnum + "ctrlID 0x05000000";

// The enumerator's line for one controller object, as the ids read back.
std::string idsLine(const SimController& c)
{
    // Base 0 lets the prefix decide, so 0x00E2 gives 226. An empty text, as in a default
    // SimController, counts as 0; std::stoul would throw on it.
    auto n = [](const std::string& text) { return std::to_string(text.empty() ? 0 : std::stoul(text, nullptr, 0)); };
    return kEnum + "EnumStoreLibDevices::PopulateCtrlDevices() CtrlDev->getDevicePciId() : " + n(c.device) +
           "subDevID : " + n(c.subdevice) + "venID : " + n(c.vendor) + "subVenID" + n(c.subvendor);
}
std::string indexSkipped(unsigned int index, const std::string& name)
{
    return kEnum + "EnumStoreLibDevices::PopulateCtrlDevices: library index " + std::to_string(index) +
           " already queried, skipping " + name;
}
std::string idSkipped(const std::string& id)
{
    return kEnum + "EnumStoreLibDevices::PopulateCtrlDevices: controller id " + id + " listed twice, skipping";
}

// The enumerator's own lines of a run's debug log (each controller's line
// is followed by an empty one, left out here).
std::vector<std::string> enumeratorLog(const InventoryPackage& pkg, const std::string& name)
{
    std::vector<std::string> out;
    for (const std::string& line : logLines(pkg.file(name))) {
        if (line.compare(0, kEnum.size(), kEnum) == 0) {
            out.push_back(line);
        }
    }
    return out;
}

// The host double's dlopen lines of the storelib libraries.
std::vector<std::string> storelibLoads(const InventoryPackage& pkg)
{
    std::vector<std::string> out;
    for (const std::string& line : pkg.host().journal("dlopen: ")) {
        if (line.find("storelib") != std::string::npos) {
            out.push_back(line);
        }
    }
    return out;
}

// T comes from the first argument alone when the second is a braced list, which lets callers pass
// {a, b} directly. The two must not be the same vector, since inserting a vector's own range into
// itself is undefined.
template <typename T>
void append(std::vector<T>& to, const std::vector<T>& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

// How an entry of the enumerator folder is made. Only the name is read;
// libstorelibit is loaded from the entry "libstorelibit.so" when that is
// the library.
enum class Entry {
    File,         // an empty file (the library itself for "libstorelibit.so")
    Folder,       // an empty folder
    Libraries,    // a folder holding the libstorelibit library and "libstorelib.so.4"
    Unreadable,   // an empty file with mode 000
    Dangling,     // a symbolic link to nothing
};

void make(const InventoryPackage& pkg, const std::string& name, Entry entry)
{
    namespace fs = std::filesystem;
    const std::string path = pkg.file("enumerator/" + name);
    switch (entry) {
    case Entry::File:
        pkg.enumerate(name);
        break;
    case Entry::Folder:
        pkg.enumerate(name + "/");
        break;
    case Entry::Libraries:
        fs::create_directories(path);
        fs::create_symlink(std::string(STORELIBSIM_PACKAGE_DIR) + "/libstorelibit.so", path + "/libstorelibit.so");
        pkg.write("enumerator/" + name + "/libstorelib.so.4", "");
        break;
    case Entry::Unreadable:
        // Written first: once the mode is 000, an ordinary user could no longer open the file for
        // writing.
        pkg.write("enumerator/" + name, "");
        fs::permissions(path, fs::perms::none);
        break;
    case Entry::Dangling:
        fs::create_symlink(pkg.file("missing/" + name), path);
        break;
    }
}

TEST(InventoryEnumerator, EachLibraryIsAskedOnceWhateverTheFolderHolds)
{
    enum Lib { IR, IT, Skip };
    // Every name the cases use, and what it stands for.
    const std::map<std::string, Lib> meaning = {
        {"libstorelibit.so", IT},   {"libstorelibit.so.07", IT}, {"storelibit.dll", IT},
        {"libstorelib.so.4", IR},   {".\\storelib.dll", IR},     {"libstorelibir.so.5", Skip},
        {"libstorelib.so", Skip},   {"ESX", Skip},               {"LIBSTORELIB.SO.4", Skip},
        {"readme.txt", Skip},       {"libstorelibir-2.so.15", Skip}, {"drivers", Skip},
    };
    struct Case {
        const char* title;
        std::vector<std::pair<std::string, Entry>> entries;
    };
    const Entry F = Entry::File;
    const Case cases[] = {
        {"libstorelibit alone", {{"libstorelibit.so", F}}},
        {"libstorelib alone", {{"libstorelib.so.4", F}}},
        {"both libraries", {{"libstorelibit.so", F}, {"libstorelib.so.4", F}}},
        {"two names of libstorelibit", {{"libstorelibit.so", F}, {"libstorelibit.so.07", F}}},
        {"three names of libstorelibit", {{"libstorelibit.so", F}, {"libstorelibit.so.07", F}, {"storelibit.dll", F}}},
        {"two names of libstorelib", {{"libstorelib.so.4", F}, {".\\storelib.dll", F}}},
        {"two names of each",
         {{"libstorelibit.so", F}, {".\\storelib.dll", F}, {"storelibit.dll", F}, {"libstorelib.so.4", F}}},
        {"names that are no key",
         {{"libstorelibit.so", F}, {"libstorelibir.so.5", F}, {"libstorelib.so", F}, {"ESX", Entry::Folder},
          {"LIBSTORELIB.SO.4", F}, {"readme.txt", F}, {"libstorelibir-2.so.15", F}}},
        {"a folder named like a library", {{"libstorelib.so.4", Entry::Folder}}},
        {"a folder where libstorelibit would load from, and a second name of it",
         {{"libstorelibit.so", Entry::Folder}, {"libstorelibit.so.07", F}}},
        {"sub-folders holding libraries", {{"ESX", Entry::Libraries}, {"drivers", Entry::Libraries}}},
        {"an unreadable name", {{"libstorelib.so.4", Entry::Unreadable}, {".\\storelib.dll", F}}},
        {"a dangling link where libstorelibit would load from, and a second name of it",
         {{"libstorelibit.so", Entry::Dangling}, {"storelibit.dll", F}, {"libstorelib.so.4", Entry::Dangling}}},
        {"no library name", {{"libstorelibir.so.5", F}, {"readme.txt", F}}},
        {"an empty folder", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        InventoryPackage pkg;
        describeBoth(pkg);
        bool itLoads = false;
        // Something other than a regular file where libstorelibit loads from
        // is not handed to the loader.
        bool itNotRegular = false;
        for (const auto& e : c.entries) {
            make(pkg, e.first, e.second);
            itLoads = itLoads || (e.first == "libstorelibit.so" && e.second == F);
            itNotRegular = itNotRegular || (e.first == "libstorelibit.so" &&
                                            (e.second == Entry::Folder || e.second == Entry::Libraries));
        }

        // The first name of a library asks it; a later one is only logged.
        std::vector<std::string> records;
        std::vector<std::string> commands;
        std::vector<std::string> log;
        std::vector<std::string> loads;
        bool asked[2] = {false, false};
        for (const std::string& n : pkg.enumeratorOrder()) {
            const Lib lib = meaning.at(n);
            if (lib == Skip) {
                continue;
            }
            if (asked[lib]) {
                log.push_back(indexSkipped(lib == IR ? 0 : 4, n));
                continue;
            }
            asked[lib] = true;
            if (lib == IR) {
                append(records, kIRRecords);
                append(commands, kIRCommands);
                append(log, {kInitIR, kCountAboveZero, idsLine(kIR0), idsLine(kIR1)});
                // libstorelibir follows for the controllers' own commands.
                append(loads, {"./libstorelib.so", "./libstorelibir.so"});
            } else if (itLoads) {
                append(records, kITRecords);
                append(commands, kITCommands);
                append(log, {kInitIT, kCountAboveZero, kCtrlIT, idsLine(kIT0), kCtrlIT, idsLine(kIT3)});
                loads.push_back("enumerator//./libstorelibit.so");
            } else {
                // Neither file loads: the init command reaches no library.
                log.push_back(kInitIT);
                if (!itNotRegular) {
                    loads.push_back("enumerator//./libstorelibit.so");
                }
                loads.push_back("libstorelibit.so.07");
            }
        }

        RunResult result = pkg.run({"-i", "-o", "inventory.xml", "-d"});
        EXPECT_EQ(result.nExitStatus, 0);
        std::string doc = pkg.read("inventory.xml");
        EXPECT_EQ(doc, inventoryDocument(records));
        EXPECT_TRUE(parsedInventory(doc));
        EXPECT_EQ(pkg.commands({"lib", "cmdType", "cmd", "initOption", "ctrlId", "dataSize"}), commands);
        EXPECT_EQ(storelibLoads(pkg), loads);
        EXPECT_EQ(enumeratorLog(pkg, "debug_inv.log"), log);
    }
}

TEST(InventoryEnumerator, MissingFolderGivesAnEmptyDocumentOnStandardOutput)
{
    InventoryPackage pkg;
    describeBoth(pkg);
    // The package constructor creates this folder, so it has to be removed again. Both libraries
    // still have controllers to list, so the empty document comes from the missing folder; not
    // even an init command is sent.
    std::filesystem::remove_all(pkg.file("enumerator"));
    RunResult result = pkg.run({"-i"});
    EXPECT_EQ(result.nExitStatus, 0);
    EXPECT_EQ(result.strStdout, inventoryDocument({}));
    EXPECT_TRUE(parsedInventory(result.strStdout));
    EXPECT_TRUE(pkg.commands({"lib"}).empty());
}

// One position of a library's list: the id with its selector, and whether
// it makes a controller object or was listed before.
struct Slot {
    unsigned int id;
    bool kept;
};
Slot kept(unsigned int id) { return {id, true}; }
Slot twice(unsigned int id) { return {id, false}; }
std::vector<Slot> sequential(unsigned int n, unsigned int selector)
{
    std::vector<Slot> out;
    for (unsigned int i = 0; i < n; ++i) {
        // For the counts used here i stays clear of the selector byte: 63 with selector 0x05000000
        // gives 0x0500003f.
        out.push_back(kept(selector | i));
    }
    return out;
}

TEST(InventoryEnumerator, ListCountsAndRepeatedIdsDecideTheRecords)
{
    struct Case {
        const char* title;
        bool it;
        std::string ids;
        // Empty means that no count key is written; a value sets the reported count apart from the
        // number of ids in the list.
        std::string count;
        std::vector<Slot> slots;
    };
    const unsigned int IR = 0x01000000;
    const unsigned int IT = 0x05000000;
    // One id with count 64: the first place holds id 0, and the 63 places after it read as 0 too,
    // so each of them repeats the first and is skipped.
    std::vector<Slot> zeroRepeated = {kept(IT)};
    zeroRepeated.insert(zeroRepeated.end(), 63, twice(IT));
    // At most 64 places are read, and a repeat is judged with the selector included. Ids 4,7 with
    // count 5 read as 4, 7, 0, 0, 0: the first 0 makes a controller and the two after it are
    // repeats. With libstorelib, 3 and 0x01000003 are the same id.
    const std::vector<Case> cases = {
        {"count 0 lists nothing", true, "0,1", "0", {}},
        {"count 64", true, "0..63", "", sequential(64, IT)},
        {"count 65 reads the first 64", true, "0..64", "", sequential(64, IT)},
        {"count 100 reads the first 64", true, "0..99", "", sequential(64, IT)},
        // Ids past those written read as 0 from the zeroed list.
        {"count above the ids written", true, "4,7", "5", {kept(IT | 4), kept(IT | 7), kept(IT), twice(IT), twice(IT)}},
        {"count 64 over the one id 0", true, "0", "64", zeroRepeated},
        {"one id twice", true, "2,5,2", "", {kept(IT | 2), kept(IT | 5), twice(IT | 2)}},
        {"libstorelib: count above the ids written", false, "1", "3", {kept(IR | 1), kept(IR), twice(IR)}},
        {"libstorelib: one id listed with and without its selector", false, "3,0x01000003,9", "",
         {kept(IR | 3), twice(IR | 3), kept(IR | 9)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string lib = c.it ? "storelibit" : "storelib";
        InventoryPackage pkg;
        pkg.enumerate(c.it ? "libstorelibit.so" : "libstorelib.so.4");
        pkg.scenario(lib + ".controllers", c.ids);
        if (!c.count.empty()) {
            pkg.scenario(lib + ".controllers.count", c.count);
        }
        // The wildcard gives the controllers one name and firmware, whatever ids the case lists.
        // The PCI ids are left unset and read as 0, which the expected records and log lines rely
        // on.
        pkg.scenario("ctrl.*.product", "P");
        pkg.scenario("ctrl.*.firmware", "1.0");
        RunResult result = pkg.run({"-i", "-o", "inventory.xml", "-d"});
        EXPECT_EQ(result.nExitStatus, 0);

        const SimController unread{};
        // libstorelib lists its controllers, but their own commands go to storelibir, so the
        // reader differs from lib in that case.
        const std::string reader = c.it ? "lib=storelibit" : "lib=storelibir";
        std::vector<std::string> records;
        std::vector<std::string> commands = {c.it ? "lib=storelibit cmdType=0 cmd=0 ctrlId=0x05000000"
                                                  : "lib=storelib cmdType=0 cmd=0 ctrlId=0x00000000"};
        std::vector<std::string> log = {c.it ? kInitIT : kInitIR};
        // With count 0 the enumerator's log ends after the init line.
        if (!c.slots.empty()) {
            log.push_back(kCountAboveZero);
        }
        // i counts the skipped places too and goes into the name: for the list 3, 0x01000003, 9
        // the last controller becomes P Controller 2, though it is the second record.
        for (size_t i = 0; i < c.slots.size(); ++i) {
            char id[16];
            std::snprintf(id, sizeof(id), "0x%08x", c.slots[i].id);
            if (!c.slots[i].kept) {
                // A repeated id leaves just this log line: no command is sent and no record is
                // written for it.
                log.push_back(idSkipped(id));
                continue;
            }
            records.push_back(pciRecord("0", "0", "0", "0", "1.0", "P Controller " + std::to_string(i)));
            commands.push_back(reader + " cmdType=1 cmd=0 ctrlId=" + id);
            commands.push_back(reader + " cmdType=1 cmd=11 ctrlId=" + id);
            if (c.it) {
                log.push_back(kCtrlIT);
            }
            log.push_back(idsLine(unread));
        }
        const std::string doc = pkg.read("inventory.xml");
        EXPECT_EQ(doc, inventoryDocument(records));
        EXPECT_TRUE(parsedInventory(doc));
        EXPECT_EQ(pkg.commands({"lib", "cmdType", "cmd", "ctrlId"}), commands);
        EXPECT_EQ(enumeratorLog(pkg, "debug_inv.log"), log);
    }
}

}  // namespace

namespace {

// The router clears bits 28-31 of an id after choosing its library by the
// selector byte, so ids that differ only there can reach one controller of
// one library: each such controller gets one record, the first listed.
TEST(InventoryEnumerator, IdsThatReachOneControllerOfOneLibraryMakeOneRecord)
{
    // One position of a library's list as the router sends it on.
    struct Listed {
        unsigned int id;        // with the enumerator's selector OR-ed in
        const char* reader;     // the library that the router chooses for it
        unsigned int received;  // the id that library receives
    };
    struct Case {
        const char* title;
        std::string irIds;  // libstorelib's list; empty: not in the folder
        std::string itIds;  // libstorelibit's list; empty: not in the folder
        std::vector<Listed> ir;
        std::vector<Listed> it;
        size_t records;
    };
    const std::vector<Case> cases = {
        {"libstorelib: ids that differ only in bits 28-31", "0x10000000,0x20000000,0x30000005", "",
         {{0x11000000, "storelib", 0x01000000}, {0x21000000, "storelib", 0x01000000},
          {0x31000005, "storelib", 0x01000005}},
         {},
         2},
        {"libstorelib: one id through libstorelibir, the other through libstorelib", "0,0x10000000", "",
         {{0x01000000, "storelibir", 0x01000000}, {0x11000000, "storelib", 0x01000000}},
         {},
         2},
        {"libstorelibit: ids that differ only in bits 28-31", "", "0x10000000,0xF0000000",
         {},
         {{0x15000000, "storelib", 0x05000000}, {0xF5000000, "storelib", 0x05000000}},
         1},
        {"one controller from each library's list", "0x24000000", "0x10000000",
         {{0x25000000, "storelib", 0x05000000}},
         {{0x15000000, "storelib", 0x05000000}},
         1},
        {"libstorelib's 0x14000000 through libstorelib, libstorelibit's 0 through libstorelibit: two", "0x14000000", "0",
         {{0x15000000, "storelib", 0x05000000}},
         {{0x05000000, "storelibit", 0x05000000}},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        InventoryPackage pkg;
        pkg.listControllers(c.irIds, c.itIds);
        pkg.scenario("ctrl.*.product", "P");
        pkg.scenario("ctrl.*.firmware", "1.0");

        // The folder's order decides which of two twins is listed first.
        std::vector<std::string> records;
        std::vector<std::string> commands;
        std::vector<std::string> log;
        std::vector<std::pair<std::string, unsigned int>> routes;
        const SimController unread{};
        auto hex = [](unsigned int id) {
            char text[16];
            std::snprintf(text, sizeof(text), "0x%08x", id);
            return std::string(text);
        };
        for (const std::string& name : pkg.enumeratorOrder()) {
            const bool it = name == "libstorelibit.so";
            commands.push_back(it ? "lib=storelibit cmdType=0 cmd=0 ctrlId=0x05000000"
                                  : "lib=storelib cmdType=0 cmd=0 ctrlId=0x00000000");
            append(log, {it ? kInitIT : kInitIR, kCountAboveZero});
            const std::vector<Listed>& list = it ? c.it : c.ir;
            for (size_t i = 0; i < list.size(); ++i) {
                const Listed& l = list[i];
                const std::pair<std::string, unsigned int> route(l.reader, l.received);
                if (std::find(routes.begin(), routes.end(), route) != routes.end()) {
                    log.push_back(idSkipped(hex(l.id)));
                    continue;
                }
                routes.push_back(route);
                records.push_back(pciRecord("0", "0", "0", "0", "1.0", "P Controller " + std::to_string(i)));
                commands.push_back(std::string("lib=") + l.reader + " cmdType=1 cmd=0 ctrlId=" + hex(l.received));
                commands.push_back(std::string("lib=") + l.reader + " cmdType=1 cmd=11 ctrlId=" + hex(l.received));
                if (it) {
                    log.push_back(kCtrlIT);
                }
                log.push_back(idsLine(unread));
            }
        }

        ASSERT_EQ(records.size(), c.records);

        RunResult result = pkg.run({"-i", "-o", "inventory.xml", "-d"});
        EXPECT_EQ(result.nExitStatus, 0);
        const std::string doc = pkg.read("inventory.xml");
        EXPECT_EQ(doc, inventoryDocument(records));
        EXPECT_TRUE(parsedInventory(doc));
        EXPECT_EQ(pkg.commands({"lib", "cmdType", "cmd", "ctrlId"}), commands);
        EXPECT_EQ(enumeratorLog(pkg, "debug_inv.log"), log);
    }
}

}  // namespace
