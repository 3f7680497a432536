// ctrlpkg -u and the utilities marker rpm_rc: only a regular file that this
// run's own doRPM.sh runs left makes a gateway's release remove the utilities
// package; one found before the run's first script run is removed unless it is
// a folder, which is left alone, and never counts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "UpdatePackage.h"

namespace {

#ifdef CTRLPKG_32BIT
const char kRemovePackage[] = "rpm -e calvorin-storelib-sysfs.i386 > /dev/null 2>&1";
#else
const char kRemovePackage[] = "rpm -e calvorin-storelib-sysfs.x86_64 > /dev/null 2>&1";
#endif
const char kDeleteMarker[] = "rm rpm_rc > /dev/null 2>&1";
const char kScript[] = "./doRPM.sh > /dev/null 2>&1";
const char kModprobe[] = "modprobe mptctl > /dev/null 2>&1";
const char kRemovedLine[] =
    "ZEBStoreLibTalker.cpp: ZEBStoreLibTalker::installStorelibLibUtils: removed rpm_rc found before the first doRPM";
// A check that blocked on a FIFO would be killed after this.
const unsigned int kRunTimeLimitSeconds = 30;

enum class Earlier { None, File, Folder, Fifo };

TEST(UpdateUtilitiesMarker, OnlyAMarkerThatThisRunsScriptLeftRemovesThePackage)
{
    struct Case {
        const char* title;
        Earlier earlier;
        // doRPM.rpm_rc: run 1 is the inventory's, runs 2 and 3 the record's.
        const char* rpmRc;
        std::vector<std::string> shell;
        bool leftAtEnd;
    };
    const std::vector<std::string> none = {kModprobe, kScript, kScript, kScript, kDeleteMarker};
    const Case cases[] = {
        {"a file before the run, no run leaves one", Earlier::File, "0", none, false},
        // The release's rm cannot remove a folder.
        {"a folder before the run, no run leaves one", Earlier::Folder, "0", none, true},
        {"a FIFO before the run, no run leaves one", Earlier::Fifo, "0", none, false},
        {"a file before the run, every run leaves one", Earlier::File, "1",
         {kModprobe, kScript, kScript, kRemovePackage}, true},
        // The record's gateway sees the marker that the inventory's run left.
        {"the inventory's run leaves one", Earlier::None, "1,0", {kModprobe, kScript, kScript, kRemovePackage}, true},
        {"a file before the run, the inventory's run leaves one", Earlier::File, "1,0",
         {kModprobe, kScript, kScript, kRemovePackage}, true},
        // Left in place, the FIFO would hold the script that writes the marker.
        {"a FIFO before the run, the inventory's run leaves one", Earlier::Fifo, "1,0",
         {kModprobe, kScript, kScript, kRemovePackage}, true},
        {"the record's flash load leaves one", Earlier::File, "0,0,1",
         {kModprobe, kScript, kScript, kScript, kRemovePackage}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        UpdatePackage pkg;
        pkg.timeLimit(kRunTimeLimitSeconds);
        pkg.oneController();
        pkg.catalogue({kPort16Image});
        const std::string image = pkg.image("HBA16P.rom", 2500);
        pkg.host().set("doRPM.rpm_rc", c.rpmRc);
        const std::string marker = pkg.file("rpm_rc");
        switch (c.earlier) {
        case Earlier::None:
            break;
        case Earlier::File:
            pkg.write("rpm_rc", "");
            break;
        case Earlier::Folder:
            std::filesystem::create_directory(marker);
            break;
        case Earlier::Fifo:
            ASSERT_EQ(mkfifo(marker.c_str(), 0644), 0);
            break;
        }

        RunResult result = pkg.run({"-u", "-o", "update.xml", "-d"});
        EXPECT_EQ(result.nExitStatus, 0);
        const std::string doc = pkg.read("update.xml");
        EXPECT_EQ(doc, updateDocument({updateRecord(kPort16, 0, true)}));
        EXPECT_TRUE(parsedUpdate(doc));
        EXPECT_EQ(pkg.flashes({"lib", "ctrlId", "dataSize", "digest"}),
                  std::vector<std::string>{"lib=storelibit ctrlId=0x05000000 dataSize=2500 digest=" +
                                           storelibsim::digest(image.data(), image.size())});
        EXPECT_EQ(pkg.hardResets().size(), 1u);

        EXPECT_EQ(pkg.host().commands(), c.shell);
        const std::vector<std::string> log = pkg.log();
        EXPECT_EQ(std::count(log.begin(), log.end(), kRemovedLine), c.earlier == Earlier::File || c.earlier == Earlier::Fifo ? 1 : 0);
        EXPECT_EQ(pkg.exists("rpm_rc"), c.leftAtEnd);
    }
}

}  // namespace
