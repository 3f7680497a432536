// The utilities step at each first load, and the release: exit commands,
// unloads, then removal of the utilities package or of its marker file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "FreshProcess.h"
#include "GatewayPackage.h"
#include "ZEBStoreLibTalker.h"

namespace {

// Lines from pkg.log() start with the source file name and a colon, so T opens each expected line
// and E follows it for lines of the release. Both are std::string so that + with a literal
// concatenates.
const std::string T = "ZEBStoreLibTalker.cpp: ";
const std::string E = "ZEBStoreLibTalker::ExitLibrary: ";
// These commands are compared as whole strings with what the host double recorded, redirection
// included, so a changed command in the gateway must be repeated here.
const char* const kScript = "./doRPM.sh > /dev/null 2>&1";
#ifdef CTRLPKG_32BIT
const char* const kRemove = "rpm -e calvorin-storelib-sysfs.i386 > /dev/null 2>&1";
#else
const char* const kRemove = "rpm -e calvorin-storelib-sysfs.x86_64 > /dev/null 2>&1";
#endif
const char* const kDelete = "rm rpm_rc > /dev/null 2>&1";

// Gets a library loaded by sending command 1/0x13, which the journal shows as cmdType=1 cmd=19;
// the answer itself is dropped. The top byte of ctrlId picks the library: 0x00000000 and
// 0x00000001 reach the same one, 0x05000000 reaches storelibit.
unsigned int sendDriverVersion(ZEBStoreLibTalker& talker, unsigned int ctrlId)
{
    unsigned char answer[112] = {0};
    return talker.doProcessLibCommand(1, 0x13, ctrlId, 0, answer, sizeof(answer), 0);
}

// The script runs before a library's first load as long as the gateway has found no marker. Four
// commands go out, but the first two ids share a library, so there are three first loads and at
// most three runs.
TEST(GatewayUtilities, ScriptRunsAtEachFirstLoadUntilTheMarkerAppears)
{
    struct Case {
        const char* rpmRc;  // doRPM.rpm_rc: the n-th run leaves the marker when its value is 1
        size_t runs;
        std::vector<std::string> shell;  // commands run, in order
    };
    // Traced for "0,1": the load for 0x00000000 runs the script without a marker, the load for
    // 0x01000000 runs it again and finds one, and the load for 0x05000000 skips it. The release
    // then removes the package. With "0" no marker appears, so the script runs three times and the
    // release issues the rm instead.
    const Case cases[] = {
        {"0", 3, {kScript, kScript, kScript, kDelete}},
        {"1", 1, {kScript, kRemove}},
        {"0,1", 2, {kScript, kScript, kRemove}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rpmRc);
        inFreshProcess([&] {
            GatewayPackage pkg;
            pkg.placeAll();
            pkg.host().set("doRPM.rpm_rc", c.rpmRc);
            {
                // The release runs in the destructor, so the gateway must leave this scope before
                // the release commands can be checked.
                ZEBStoreLibTalker talker;
                EXPECT_EQ(sendDriverVersion(talker, 0x00000000), 0u);
                EXPECT_EQ(sendDriverVersion(talker, 0x00000001), 0u);
                EXPECT_EQ(sendDriverVersion(talker, 0x01000000), 0u);
                EXPECT_EQ(sendDriverVersion(talker, 0x05000000), 0u);
            }
            EXPECT_EQ(pkg.host().journal("doRPM.sh: ").size(), c.runs);
            EXPECT_EQ(pkg.host().commands(), c.shell);
            // Removing the package leaves the marker; otherwise the marker is gone.
            EXPECT_EQ(pkg.exists("rpm_rc"), c.shell.back() == kRemove);
        });
    }
}

// A marker left by the script means that the package was newly installed, so the step returns true
// and the release will remove the package. Where no marker counts, the log says "already
// installed" and the step returns false.
TEST(GatewayUtilities, MarkerFoundIsLoggedAsNotAlreadyInstalled)
{
    inFreshProcess([] {
        GatewayPackage pkg;
        pkg.place("libstorelib.so", "libstorelib.so");
        pkg.host().set("doRPM.rpm_rc", "1");
        // Declared after pkg and so destroyed before it: the release still finds the package
        // folder as its working directory.
        ZEBStoreLibTalker talker;
        EXPECT_EQ(sendDriverVersion(talker, 0), 0u);
        // Read while the gateway is alive, so no release lines are in the log yet.
        std::vector<std::string> log = pkg.log();
        std::vector<std::string> first(log.begin(), log.begin() + 5);
        EXPECT_EQ(first, (std::vector<std::string>{
                             T + "ZEBStoreLibTalker::ProcessLibCommand: Loading a StoreLib",
                             T + "ZEBStoreLibTalker::ProcessLibCommand: m_NeedRemoveUtilsRpm is false",
                             T + "ZEBStoreLibTalker::installStorelibLibUtils: begin",
                             T + "ZEBStoreLibTalker::installStorelibLibUtils: After doRPM",
                             T + "ZEBStoreLibTalker::installStorelibLibUtils: RPM NOT already installed, Returning true",
                         }));
        // The sixth line shows the order: the library is loaded after the utilities step has
        // finished.
        EXPECT_EQ(log[5], T + "ZEBStoreLibTalker::ProcessLibCommand: loading library: .\\storelib.dll");
    });
}

// What stands at ./rpm_rc before the process's first script run.
enum class Earlier { None, File, Link, Folder, Fifo };

// A failed ASSERT_EQ leaves just this function, so the caller carries on in a test already marked
// as failed.
void placeEarlier(const GatewayPackage& pkg, Earlier earlier)
{
    const std::string path = pkg.path() + "/rpm_rc";
    switch (earlier) {
    case Earlier::None:
        break;
    case Earlier::File:
        pkg.write("rpm_rc", "");
        break;
    case Earlier::Link:
        // The link gets an existing target, so a check that follows links sees a plain file, and
        // the test can tell whether the link or its target was removed.
        pkg.write("elsewhere", "");
        std::filesystem::create_symlink(pkg.path() + "/elsewhere", path);
        break;
    case Earlier::Folder:
        std::filesystem::create_directory(path);
        break;
    case Earlier::Fifo:
        ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
        break;
    }
}

// Only markers that this process's own script runs left count; one found
// before the first run is removed unless it is a folder, which is left alone.
// Each gateway of the process sees what an earlier run left.
TEST(GatewayUtilities, OnlyMarkersThatThisProcesssRunsLeftCount)
{
    const std::string removed = T + "ZEBStoreLibTalker::installStorelibLibUtils: removed rpm_rc found before the first doRPM";
    struct Case {
        const char* title;
        Earlier earlier;
        const char* rpmRc;
        // The script runs again for the second gateway even while the marker of the first still
        // stands, because a gateway skips it on the strength of its own runs.
        std::vector<std::string> shell;  // two gateways, one after the other
        // One line at most: the check belongs to the first run of the process, so the second
        // gateway adds none.
        bool removedLine;
        bool leftAtEnd;
    };
    // Traced for "1,0" after a file: the file is removed, the first run leaves a marker, and the
    // release removes the package but not the marker. The second run leaves none, yet the marker
    // of the first still stands and counts, so the package is removed again and the marker is
    // there at the end.
    const Case cases[] = {
        {"a file, no run leaves one", Earlier::File, "0", {kScript, kDelete, kScript, kDelete}, true, false},
        {"a link, no run leaves one", Earlier::Link, "0", {kScript, kDelete, kScript, kDelete}, true, false},
        // Left alone before the run; the release's rm cannot remove a folder.
        {"a folder, no run leaves one", Earlier::Folder, "0", {kScript, kDelete, kScript, kDelete}, false, true},
        {"a FIFO, no run leaves one", Earlier::Fifo, "0", {kScript, kDelete, kScript, kDelete}, true, false},
        // Left in place, the FIFO would hold the script that writes the marker.
        {"a FIFO, the first run leaves one", Earlier::Fifo, "1,0", {kScript, kRemove, kScript, kRemove}, true, true},
        {"a file, the first run leaves one", Earlier::File, "1,0", {kScript, kRemove, kScript, kRemove}, true, true},
        {"nothing, the first run leaves one", Earlier::None, "1,0", {kScript, kRemove, kScript, kRemove}, false, true},
        {"a file, the second run leaves one", Earlier::File, "0,1", {kScript, kDelete, kScript, kRemove}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Which script run is the first is a matter of the process, so rows sharing one process
        // would see the state of the row before.
        inFreshProcess([&] {
            // A check that blocked on the FIFO would end the child here.
            alarm(20);
            GatewayPackage pkg;
            pkg.place("libstorelib.so", "libstorelib.so");
            pkg.host().set("doRPM.rpm_rc", c.rpmRc);
            placeEarlier(pkg, c.earlier);
            // The talker is destroyed at the end of each pass, so the first release is complete
            // before the second gateway starts.
            for (int n = 0; n < 2; ++n) {
                ZEBStoreLibTalker talker;
                EXPECT_EQ(sendDriverVersion(talker, 0), 0u);
            }
            EXPECT_EQ(pkg.host().commands(), c.shell);
            const std::vector<std::string> log = pkg.log();
            EXPECT_EQ(std::count(log.begin(), log.end(), removed), c.removedLine ? 1 : 0);
            // exists() uses access, which follows links; as the link's target stays, a link left
            // behind would count as present.
            EXPECT_EQ(pkg.exists("rpm_rc"), c.leftAtEnd);
            if (c.earlier == Earlier::Link) {
                EXPECT_TRUE(pkg.exists("elsewhere")) << "only the link is removed";
            }
        });
    }
}

// A marker that cannot be removed before the first run might be the one
// found after it: no marker counts in that process.
TEST(GatewayUtilities, AnEarlierMarkerThatStaysNeverCounts)
{
    inFreshProcess([] {
        GatewayPackage pkg;
        pkg.place("libstorelib.so", "libstorelib.so");
        pkg.host().set("doRPM.rpm_rc", "1");
        // The host double refuses to unlink rpm_rc, so the earlier file cannot be told from one
        // the script writes. Although the script is set to leave a marker, the expected release
        // command is therefore kDelete and not kRemove.
        pkg.host().set("unlink.refuse", "rpm_rc");
        pkg.write("rpm_rc", "");
        {
            ZEBStoreLibTalker talker;
            EXPECT_EQ(sendDriverVersion(talker, 0), 0u);
        }
        EXPECT_EQ(pkg.host().commands(), (std::vector<std::string>{kScript, kDelete}));
        EXPECT_EQ(pkg.host().journal("unlink.refuse "), std::vector<std::string>{"./rpm_rc"});
        const std::vector<std::string> log = pkg.log();
        // The m_NeedRemoveUtilsRpm line appears before and after the utilities step, since the
        // step returned false. Where a marker counts, the loading line follows the step at once.
        const std::vector<std::string> first(log.begin(), log.begin() + 8);
        EXPECT_EQ(first, (std::vector<std::string>{
                             T + "ZEBStoreLibTalker::ProcessLibCommand: Loading a StoreLib",
                             T + "ZEBStoreLibTalker::ProcessLibCommand: m_NeedRemoveUtilsRpm is false",
                             T + "ZEBStoreLibTalker::installStorelibLibUtils: begin",
                             T + "ZEBStoreLibTalker::installStorelibLibUtils: could not remove rpm_rc found before the first doRPM, no rpm_rc counts",
                             T + "ZEBStoreLibTalker::installStorelibLibUtils: After doRPM",
                             T + "ZEBStoreLibTalker::installStorelibLibUtils: RPM already installed, Returning false",
                             T + "ZEBStoreLibTalker::ProcessLibCommand: m_NeedRemoveUtilsRpm is false",
                             T + "ZEBStoreLibTalker::ProcessLibCommand: loading library: .\\storelib.dll",
                         }));
    });
}

// A gateway that got no command has run no script, so a marker found at the release says nothing
// about the package: the file is deleted and rpm is not called.
TEST(GatewayRelease, NothingLoadedStillDeletesTheMarker)
{
    inFreshProcess([] {
        GatewayPackage pkg;
        pkg.write("rpm_rc", "");
        { ZEBStoreLibTalker talker; }
        EXPECT_EQ(pkg.log(), (std::vector<std::string>{
                                 T + E + "Exiting libraries",
                                 T + E + "Freeing dlls",
                                 T + E + "no need to remove utils RPM",
                             }));
        EXPECT_EQ(pkg.host().commands(), (std::vector<std::string>{kDelete}));
        EXPECT_FALSE(pkg.exists("rpm_rc"));
        EXPECT_TRUE(pkg.journal().empty());
    });
}

// The release makes two passes in index order, exit commands first and unloads second, whatever
// order the loads came in. A failing exit is logged and neither stops the remaining exits nor
// keeps its library loaded.
TEST(GatewayRelease, ExitsThenUnloadsEveryLoadedLibraryInIndexOrder)
{
    inFreshProcess([] {
        GatewayPackage pkg;
        pkg.placeAll();
        // The key names library, command type and command: the exit command 0/9 of storelibir-2
        // answers 0x8001, which accounts for the one error line expected in the log.
        pkg.scenario("status.storelibir-2.0.9", "0x8001");
        {
            ZEBStoreLibTalker talker;
            // Loaded in another order than the index order.
            for (unsigned int id : {0x05000000u, 0x04000000u, 0x00000000u, 0x02000000u, 0x01000000u}) {
                EXPECT_EQ(sendDriverVersion(talker, id), 0u);
            }
        }
        std::vector<std::string> exits;
        // The journal also holds the commands sent before the release; the filter keeps those of
        // type 0, command 9.
        for (const std::string& line : pkg.commands({"lib", "cmdType", "cmd", "ctrlId", "dataSize", "data", "bytes"})) {
            if (line.find("cmdType=0 cmd=9") != std::string::npos) {
                exits.push_back(line);
            }
        }
        // An exit record is zero but for its command: bytes expects 64 digits, 0009 followed by 60
        // zeros.
        const std::string zero = " cmdType=0 cmd=9 ctrlId=0x00000000 dataSize=0 data=null bytes=0009" +
                                 std::string(60, '0');
        EXPECT_EQ(exits, (std::vector<std::string>{"lib=storelib" + zero, "lib=storelibir" + zero,
                                                    "lib=storelibir-2" + zero, "lib=storelibir-3" + zero,
                                                    "lib=storelibit" + zero}));
        std::vector<std::string> loads = pkg.loads();
        // Five ids for five libraries put five load lines first; the unloads are what follows
        // them.
        std::vector<std::string> unloads(loads.begin() + 5, loads.end());
        EXPECT_EQ(unloads, (std::vector<std::string>{"unload lib=storelib", "unload lib=storelibir",
                                                      "unload lib=storelibir-2", "unload lib=storelibir-3",
                                                      "unload lib=storelibit"}));
        // The exit commands all go before the first unload.
        std::vector<std::string> journal = pkg.journal();
        // Five unload lines end the journal, so the sixth entry from the end is the one just
        // before the first unload.
        EXPECT_EQ(journal[journal.size() - 6].substr(0, 4), "cmd ");
        std::vector<std::string> log = pkg.log();
        // Fourteen lines: two headings, five exits, one error, five unloads and the utilities
        // line. Another library or another failing exit changes this count.
        std::vector<std::string> release(log.end() - 14, log.end());
        EXPECT_EQ(release, (std::vector<std::string>{
                               T + E + "Exiting libraries",
                               T + E + "Exiting storelib",
                               T + E + "Exiting storelibir",
                               T + E + "Exiting storelibir gen 2",
                               T + E + "Error when exiting storelibir gen 2 lib",
                               T + E + "Exiting storelibir gen 3",
                               T + E + "Exiting storelibit",
                               T + E + "Freeing dlls",
                               T + E + "Freeing storelib dll",
                               T + E + "Freeing storelibir dll",
                               T + E + "Freeing storelibir-2 dll",
                               T + E + "Freeing storelibir-3 dll",
                               T + E + "Freeing storelibit dll",
                               T + E + "no need to remove utils RPM",
                           }));
    });
}

// The dynamic loader keeps one copy of a library and counts its users, so the inner gateway's
// release lowers the count without an unload, and its load adds no second load line.
TEST(GatewayRelease, LibrariesStayLoadedWhileAnotherGatewayHoldsThem)
{
    inFreshProcess([] {
        GatewayPackage pkg;
        pkg.placeAll();
        // The keeper is still alive when the journal is read, so its own exit and unload are not
        // in the expected lists.
        ZEBStoreLibTalker keeper;
        EXPECT_EQ(sendDriverVersion(keeper, 0x05000000), 0u);
        {
            ZEBStoreLibTalker talker;
            EXPECT_EQ(sendDriverVersion(talker, 0x05000000), 0u);
        }
        EXPECT_EQ(pkg.loads(), (std::vector<std::string>{"load lib=storelibit file=enumerator//./libstorelibit.so"}));
        // Each gateway sent its own init and its own exit.
        EXPECT_EQ(pkg.commands({"lib", "cmdType", "cmd"}),
                  (std::vector<std::string>{"lib=storelibit cmdType=0 cmd=0", "lib=storelibit cmdType=1 cmd=19",
                                            "lib=storelibit cmdType=0 cmd=0", "lib=storelibit cmdType=1 cmd=19",
                                            "lib=storelibit cmdType=0 cmd=9"}));
    });
}

}  // namespace
