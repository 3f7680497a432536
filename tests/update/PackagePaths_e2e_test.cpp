// ctrlpkg -i and -u in a package folder whose path holds a blank, quotes,
// a command substitution or a command separator: no command runs that the
// path spells, the host gets only its fixed commands, and the runs work as
// in any other folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "UpdatePackage.h"

namespace {

// The files that a command spelled by a folder name would make.
const char* const kMarkers[] = {"pwned", "pwned2", "pwned3"};

// Each folder name is the parent of the package folder.
const char* const kFolderNames[] = {
    "with blank",
    "it's",
    "say \"so\"",
    "$(touch pwned)",
    ";touch pwned2;",
    "`touch pwned3`",
    "a b'c\"$(touch pwned);touch pwned2;`touch pwned3`",
};

// The marker files anywhere under a folder (a folder name that only holds
// the word does not count).
std::vector<std::string> markersUnder(const std::string& folder)
{
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        for (const char* marker : kMarkers) {
            if (entry.path().filename() == marker) {
                out.push_back(entry.path());
            }
        }
    }
    return out;
}

std::vector<std::string> markersHere()
{
    std::vector<std::string> out;
    for (const char* marker : kMarkers) {
        if (access(marker, F_OK) == 0) {
            out.push_back(marker);
        }
    }
    return out;
}

// The package folder moves to <parent>/<name>/package; its old path becomes
// a link to it, so the runs enter it there and see the new path as their
// working directory. Returns the new path.
std::string moveUnder(const UpdatePackage& pkg, const std::string& parent, const std::string& name)
{
    const std::filesystem::path folder = std::filesystem::path(parent) / name / "package";
    std::filesystem::create_directories(folder.parent_path());
    std::filesystem::rename(pkg.path(), folder);
    std::filesystem::create_directory_symlink(folder, pkg.path());
    return folder;
}

// The host's commands of an -i run and of a -u run: fixed texts with
// relative names only.
std::vector<std::string> inventoryCommands()
{
    // One script run per library that the inventory loads.
    return {"modprobe mptctl > /dev/null 2>&1", "./doRPM.sh > /dev/null 2>&1", "./doRPM.sh > /dev/null 2>&1",
            "./doRPM.sh > /dev/null 2>&1"};
}
std::vector<std::string> updateCommands()
{
    std::vector<std::string> out = inventoryCommands();
    // Per record: the script at the driver-version query and at the flash,
    // then the marker's deletion at the release.
    for (int record = 0; record < 2; ++record) {
        out.insert(out.end(), {"./doRPM.sh > /dev/null 2>&1", "./doRPM.sh > /dev/null 2>&1",
                               "rm rpm_rc > /dev/null 2>&1"});
    }
    return out;
}

TEST(PackagePaths, NoCommandRunsThatThePathSpellsAndTheRunsWork)
{
    ASSERT_EQ(markersHere(), std::vector<std::string>{});
    for (const char* name : kFolderNames) {
        SCOPED_TRACE(name);
        TempDir parent;
        UpdatePackage pkg;
        pkg.twoControllers();
        pkg.catalogue({kPort8Image, kPort16Image});
        const std::string image8 = pkg.image("HBA8P.rom", 3000);
        const std::string image16 = pkg.image("HBA16P.rom", 5000);
        const std::string folder = moveUnder(pkg, parent.path(), name);

        // The document and records in the enumerator folder's order.
        std::vector<std::string> inventoryRecords;
        std::vector<std::string> updateRecords;
        std::vector<std::string> flashes;
        std::vector<std::string> resets;
        for (const std::string& entry : pkg.enumeratorOrder()) {
            const bool port16 = entry == "libstorelibit.so";
            const SimController& c = port16 ? kPort16 : kPort8;
            const std::string& image = port16 ? image16 : image8;
            inventoryRecords.push_back(port16 ? pciRecord("1f3a", "e4", "1f3a", "c02", "16.00.02.00",
                                                      "SAS HBA 16-port Controller 0")
                                          : pciRecord("1f3a", "e2", "1f3a", "c01", "16.00.01.00",
                                                      "SAS HBA 8-port Controller 0"));
            updateRecords.push_back(updateRecord(c, 0, true));
            flashes.push_back(std::string("lib=") + (port16 ? "storelibit" : "storelibir") +
                              " ctrlId=" + hex8(c.id) + " dataSize=" + std::to_string(image.size()) +
                              " digest=" + storelibsim::digest(image.data(), image.size()) + " status=0x00000000");
            resets.push_back("hardreset /dev/mpt3ctl adapter=" + std::string(port16 ? "1" : "0") +
                             " port=0 size=12 maxsize=0 -> 0");
        }
        ASSERT_EQ(inventoryRecords.size(), 2u);

        RunResult inventory = pkg.run({"-i", "-o", "inventory.xml", "-d"});
        EXPECT_EQ(inventory.nExitStatus, 0);
        const std::string inventoryDoc = pkg.read("inventory.xml");
        EXPECT_EQ(inventoryDoc, inventoryDocument(inventoryRecords));
        EXPECT_TRUE(parsedInventory(inventoryDoc));
        EXPECT_EQ(pkg.host().commands(), inventoryCommands());

        RunResult update = pkg.run({"-u", "-o", "update.xml", "-d"});
        EXPECT_EQ(update.nExitStatus, 0);
        const std::string updateDoc = pkg.read("update.xml");
        EXPECT_EQ(updateDoc, updateDocument(updateRecords));
        EXPECT_TRUE(parsedUpdate(updateDoc));
        std::vector<std::string> commands = inventoryCommands();
        const std::vector<std::string> own = updateCommands();
        commands.insert(commands.end(), own.begin(), own.end());
        EXPECT_EQ(pkg.host().commands(), commands);
        EXPECT_EQ(pkg.flashes({"lib", "ctrlId", "dataSize", "digest", "status"}), flashes);
        std::vector<std::string> seen;
        for (const std::string& line : pkg.mpt()) {
            if (line.compare(0, 10, "hardreset ") == 0) {
                seen.push_back(line);
            }
        }
        EXPECT_EQ(seen, resets);
        // The run read the moved folder's path as its working directory.
        const std::vector<std::string> log = pkg.log("LinuxImpl.cpp");
        EXPECT_NE(std::find(log.begin(), log.end(),
                            "CLinuxImpl::IsFileExistsAbs() File name " + folder + "/zebdebuglog exist"),
                  log.end());

        EXPECT_EQ(markersUnder(parent.path()), std::vector<std::string>{});
        EXPECT_EQ(markersUnder(pkg.host().path()), std::vector<std::string>{});
        EXPECT_EQ(markersHere(), std::vector<std::string>{});
    }
}

}  // namespace
