/*
 * Tests the static CPlatformLayer calls for loading modules, looking at files and folders, running
 * commands and finding directories. The tests run in fresh processes because they change
 * process-wide state such as the working directory and the logger. They usually build a temporary
 * folder, enter it with ScopedCwd and start a DebugLog before the call. Results are then compared
 * with the debug log, with the HostScenario journal of what reached the system, or with the file
 * system itself.
 */
#include "PlatformLayer.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "FreshProcess.h"
#include "HostScenario.h"
#include "LinuxImpl.h"
#include "LogLines.h"
#include "Logger.h"
#include "TempDir.h"

namespace {

// Folder entries come in no fixed order, so lists are sorted before they are compared. The list is
// taken by value and the caller's stays as it was.
std::vector<std::string> sorted(std::vector<std::string> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// Resolves links, since the system reports the working directory without them and the temporary
// folder may be reached through one. The path must exist, or the library call throws.
std::string canonical(const std::string& path)
{
    return std::filesystem::canonical(path).string();
}

using Lines = std::vector<std::string>;

const std::string kEntering = "LinuxImpl.cpp: CLinuxImpl::LoadLibrary - Entering";
const std::string kLeaving = "LinuxImpl.cpp: CLinuxImpl::LoadLibrary - Leaving";
const std::string kAbsolute = "LinuxImpl.cpp: CLinuxImpl::LoadLibrary Load with Absolute Name";
const std::string kPassed = "LinuxImpl.cpp: CLinuxImpl::LoadLibrary File Exists Check Passed";

// Runs each name through both load calls, which must behave and log alike. A bare name goes
// straight to the loader. A name with a slash must first pass the check for a regular file, and if
// it fails the loader is never called.
TEST(PlatformLayer, LoadLibraryLogsEachWayOfLoading)
{
    struct Case {
        const char* name;
        bool loads;
        Lines log;
        // The names that reached dlopen, as the scenario journaled them. An empty list means that
        // the name was turned away before the loader.
        Lines loaderCalls;
    };
    // The empty string after each "dlopen failed" line stands for the blank line left by a line
    // break at the end of that message. "./notalib.so" passes the file check and is refused only
    // by the loader, as it has no content.
    const Case cases[] = {
        {"libm.so.6", true, {kEntering, kAbsolute, kLeaving}, {"libm.so.6"}},
        {"libnothere.so",
         false,
         {kEntering,
          "LinuxImpl.cpp: dlopen failed. Error2 : libnothere.so: cannot open shared object file: "
          "No such file or directory",
          "", kAbsolute, kLeaving},
         {"libnothere.so"}},
        // A bare name is not looked for in the working directory.
        {"libcwdonly.so",
         false,
         {kEntering,
          "LinuxImpl.cpp: dlopen failed. Error2 : libcwdonly.so: cannot open shared object file: "
          "No such file or directory",
          "", kAbsolute, kLeaving},
         {"libcwdonly.so"}},
        {"./libcwdonly.so",
         true,
         {kEntering, "LinuxImpl.cpp: CLinuxImpl::IsFileExistsAbs() File name ./libcwdonly.so exist", kPassed,
          kLeaving},
         {"./libcwdonly.so"}},
        {"./missing.so",
         false,
         {kEntering, "LinuxImpl.cpp: CLinuxImpl::IsFileExistsAbs() File name ./missing.so doesnt exist", kLeaving},
         {}},
        {"./notalib.so",
         false,
         {kEntering, "LinuxImpl.cpp: CLinuxImpl::IsFileExistsAbs() File name ./notalib.so exist", kPassed,
          "LinuxImpl.cpp: dlopen failed. Error1 : ./notalib.so: file too short", "", kLeaving},
         {"./notalib.so"}},
        // No regular file is no module: the loader would wait in open on a FIFO.
        {"./pipe.so",
         false,
         {kEntering, "LinuxImpl.cpp: CLinuxImpl::IsFileExistsAbs() File name ./pipe.so doesnt exist", kLeaving},
         {}},
        {"./folder.so",
         false,
         {kEntering, "LinuxImpl.cpp: CLinuxImpl::IsFileExistsAbs() File name ./folder.so doesnt exist", kLeaving},
         {}},
        // For an empty name the loader would hand back the program itself.
        {"", false, {kEntering, kLeaving}, {}},
    };
    for (const Case& c : cases) {
        for (bool bWithoutCustomization : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (bWithoutCustomization ? " without customization" : ""));
            inFreshProcess([&] {
                HostScenario host;
                TempDir work;
                // The module lies in the working directory, so the same file shows both outcomes:
                // "./libcwdonly.so" loads and the bare "libcwdonly.so" does not.
                std::filesystem::copy_file(FIXTURE_MODULE, work.file("libcwdonly.so"));
                work.write("notalib.so", "");
                ASSERT_EQ(mkfifo(work.file("pipe.so").c_str(), 0644), 0);
                std::filesystem::create_directory(work.file("folder.so"));
                ScopedCwd cwd(work.path());
                DebugLog log;
                // Ends the process if a load waits on the FIFO.
                alarm(10);

                void* hModule = bWithoutCustomization ? CPlatformLayer::Load_Library_without_Customization(c.name)
                                                      : CPlatformLayer::Load_Library(c.name);
                EXPECT_EQ(hModule != nullptr, c.loads);
                EXPECT_EQ(log.lines(), c.log);
                EXPECT_EQ(host.journal("dlopen: "), c.loaderCalls);
                // Also called with null in the cases that do not load, which FreeLibrary must
                // accept.
                CPlatformLayer::FreeLibrary(hModule);
            });
        }
    }
}

// The entering line carries its source position as the debug log shows it.
TEST(PlatformLayer, LoadLibraryEnteringLineIsAtItsSourcePosition)
{
    inFreshProcess([] {
        TempDir dir;
        CLogger::GetInstance()->Initialize(dir.file("debug.log"));
        CPlatformLayer::FreeLibrary(CPlatformLayer::Load_Library("libm.so.6"));
        const std::string strLog = dir.read("debug.log");
        const std::string strFirst = strLog.substr(0, strLog.find('\n'));
        // The time stamp "[YYYY-MM-DDTHH:MM:SS] " takes 22 characters: 19 for date and time, two
        // brackets and a space. It changes from run to run, so the comparison starts after it.
        ASSERT_GE(strFirst.size(), 22u);
        // 167 is the line of the logging call in LinuxImpl.cpp. Adding or removing lines above
        // that call changes the log and must be matched here.
        EXPECT_EQ(strFirst.substr(22), ":             LinuxImpl.cpp:  167: CLinuxImpl::LoadLibrary - Entering");
    });
}

// Resolves and calls a function of the fixture module, then checks that an unknown name gives
// null. A null module must give null too, without a crash or a log line.
TEST(PlatformLayer, GetProcAddressResolvesOnlyThroughALoadedModule)
{
    inFreshProcess([] {
        DebugLog log;
        void* hModule = CPlatformLayer::Load_Library(FIXTURE_MODULE);
        ASSERT_NE(hModule, nullptr);
        using AnswerFn = int (*)();
        AnswerFn fn = reinterpret_cast<AnswerFn>(CPlatformLayer::GetProcAddress(hModule, "fixtureAnswer"));
        ASSERT_NE(fn, nullptr);
        EXPECT_EQ(fn(), 42);
        EXPECT_EQ(CPlatformLayer::GetProcAddress(hModule, "noSuchSymbol"), nullptr);
        CPlatformLayer::FreeLibrary(hModule);

        // Counted after the real module is freed, so that any growth comes from the two null calls
        // below.
        size_t nLines = log.lines().size();
        EXPECT_EQ(CPlatformLayer::GetProcAddress(nullptr, "fixtureAnswer"), nullptr);
        CPlatformLayer::FreeLibrary(nullptr);
        EXPECT_EQ(log.lines().size(), nLines);
    });
}

// A name that only a library the module depends on defines (libc's, for
// libm) is one that the module lacks.
TEST(PlatformLayer, GetProcAddressGivesOnlyTheModulesOwnSymbols)
{
    inFreshProcess([] {
        void* hModule = CPlatformLayer::Load_Library("libm.so.6");
        ASSERT_NE(hModule, nullptr);
        // Plain dlsym also searches the libraries a module depends on and does find getpid. The
        // nulls expected below therefore show that GetProcAddress itself rejects such a symbol.
        ASSERT_NE(dlsym(hModule, "getpid"), nullptr);
        for (const char* name : {"getpid", "sync", "free", "abort", "main"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(CPlatformLayer::GetProcAddress(hModule, name), nullptr);
        }
        void* pCos = CPlatformLayer::GetProcAddress(hModule, "cos");
        EXPECT_NE(pCos, nullptr);
        // A symbol that the module does define comes back as the address dlsym gives.
        EXPECT_EQ(pCos, dlsym(hModule, "cos"));
        // The address is valid but belongs to another library. A null address or a null module
        // also counts as not defined.
        EXPECT_FALSE(CPlatformLayer::DefinesSymbol(hModule, reinterpret_cast<void*>(&getpid)));
        EXPECT_FALSE(CPlatformLayer::DefinesSymbol(hModule, nullptr));
        EXPECT_FALSE(CPlatformLayer::DefinesSymbol(nullptr, pCos));
        CPlatformLayer::FreeLibrary(hModule);
    });
}

// Compares both list calls on the same folders, one giving bare names and the other names joined
// to the folder. Subfolders are listed but not entered: "sub" appears and "sub/c" does not.
TEST(PlatformLayer, FileListsSkipOnlyTheDotEntries)
{
    struct Case {
        std::string folder;
        Lines names;
        Lines paths;
    };
    // "..data" only starts like a dot entry and must stay in the list. An empty folder name means
    // the working directory and gives "./" paths. The separator is added even after a trailing
    // slash, so "payload/" gives "payload//a.bin". A missing folder gives an empty list, just like
    // an empty one.
    const Case cases[] = {
        {"", {"..data", "empty", "payload"}, {"./..data", "./empty", "./payload"}},
        {"payload", {"a.bin", "b.rom", "sub"}, {"payload/a.bin", "payload/b.rom", "payload/sub"}},
        {"payload/", {"a.bin", "b.rom", "sub"}, {"payload//a.bin", "payload//b.rom", "payload//sub"}},
        {"empty", {}, {}},
        {"missing", {}, {}},
    };
    inFreshProcess([&] {
        TempDir work;
        work.write("payload/a.bin", "a");
        work.write("payload/b.rom", "b");
        work.write("payload/sub/c", "c");
        work.write("..data", "");
        std::filesystem::create_directory(work.file("empty"));
        ScopedCwd cwd(work.path());
        for (const Case& c : cases) {
            SCOPED_TRACE("folder '" + c.folder + "'");
            std::string strFolder = c.folder;
            EXPECT_EQ(sorted(CPlatformLayer::GetFileListName(strFolder)), c.names);
            EXPECT_EQ(sorted(CPlatformLayer::GetFileList(strFolder)), c.paths);
            // The calls get a variable they could change, so this checks that neither altered the
            // folder name.
            EXPECT_EQ(strFolder, c.folder);
        }
    });
}

// IsFileExits puts the working directory in front of any name, even an absolute one, while
// IsFileExistsAbs uses the name as given. The log shows the path that was really tested.
TEST(PlatformLayer, IsFileExitsTakesEveryNameRelativeToTheWorkingDirectory)
{
    inFreshProcess([] {
        TempDir work;
        TempDir elsewhere;
        work.write("present.txt", "x");
        elsewhere.write("abs.txt", "x");
        ScopedCwd cwd(work.path());
        const std::string strCwd = canonical(work.path());
        const std::string strAbs = canonical(elsewhere.file("abs.txt"));
        DebugLog log;

        EXPECT_TRUE(CPlatformLayer::IsFileExits("present.txt"));
        // The file exists, but the path tested is the working directory, a slash and then the
        // absolute path, which leads nowhere.
        EXPECT_FALSE(CPlatformLayer::IsFileExits(strAbs));
        EXPECT_FALSE(CPlatformLayer::IsFileExits("absent.txt"));
        EXPECT_TRUE(CPlatformLayer::IsFileExistsAbs(strAbs));
        EXPECT_TRUE(CPlatformLayer::IsFileExistsAbs("present.txt"));
        EXPECT_EQ(log.lines(),
                  (Lines{"LinuxImpl.cpp: CLinuxImpl::IsFileExistsAbs() File name " + strCwd + "/present.txt exist",
                         "LinuxImpl.cpp: CLinuxImpl::IsFileExistsAbs() File name " + strCwd + "/" + strAbs +
                             " doesnt exist",
                         "LinuxImpl.cpp: CLinuxImpl::IsFileExistsAbs() File name " + strCwd +
                             "/absent.txt doesnt exist",
                         "LinuxImpl.cpp: CLinuxImpl::IsFileExistsAbs() File name " + strAbs + " exist",
                         "LinuxImpl.cpp: CLinuxImpl::IsFileExistsAbs() File name present.txt exist"}));
    });
}

// Only a regular file exists, links followed; a FIFO is never waited on.
TEST(PlatformLayer, FileTestsCountOnlyRegularFiles)
{
    inFreshProcess([] {
        TempDir work;
        work.write("file.txt", "x");
        ASSERT_EQ(mkfifo(work.file("pipe").c_str(), 0644), 0);
        std::filesystem::create_directory(work.file("folder"));
        // The link itself is in order; what counts is its target, so this one is refused and
        // link-to-file is accepted.
        std::filesystem::create_symlink(work.file("pipe"), work.file("link-to-pipe"));
        std::filesystem::create_symlink(work.file("file.txt"), work.file("link-to-file"));
        ScopedCwd cwd(work.path());
        const std::string strCwd = canonical(work.path());
        DebugLog log;
        // Covers the whole loop: a test that opened the FIFO and waited would end the process
        // here.
        alarm(10);
        const std::pair<const char*, bool> cases[] = {
            {"file.txt", true}, {"link-to-file", true}, {"pipe", false}, {"link-to-pipe", false}, {"folder", false},
        };
        Lines expected;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.first);
            EXPECT_EQ(CPlatformLayer::IsFileExits(c.first), c.second);
            EXPECT_EQ(CPlatformLayer::IsFileExistsAbs(c.first), c.second);
            const std::string strOutcome = c.second ? " exist" : " doesnt exist";
            // Each name logs two lines: first the full path from IsFileExits, then the bare name
            // from IsFileExistsAbs. The order must follow the two calls above.
            expected.push_back("LinuxImpl.cpp: CLinuxImpl::IsFileExistsAbs() File name " + strCwd + "/" + c.first +
                               strOutcome);
            expected.push_back("LinuxImpl.cpp: CLinuxImpl::IsFileExistsAbs() File name " + std::string(c.first) +
                               strOutcome);
        }
        alarm(0);
        EXPECT_EQ(log.lines(), expected);
    });
}

// The shared open: a regular file only, without blocking, and truncated only
// once it is known to be one.
TEST(PlatformLayer, OpenRegularFileKeepsOnlyARegularFile)
{
    inFreshProcess([] {
        TempDir work;
        work.write("file.txt", "text");
        ASSERT_EQ(mkfifo(work.file("pipe").c_str(), 0644), 0);
        std::filesystem::create_symlink(work.file("file.txt"), work.file("link"));
        alarm(10);
        // Starts with the opposite of the expected value, so the check passes only if the call
        // really sets the flag. The same is done before each later use.
        bool bNotRegular = true;
        int nFd = CPlatformLayer::OpenRegularFile(work.file("link"), O_RDONLY, &bNotRegular);
        ASSERT_GE(nFd, 0);
        EXPECT_FALSE(bNotRegular);
        // The file is opened without blocking, but the caller must get a descriptor in normal
        // blocking mode. The next check wants it closed on exec, so that started commands do not
        // inherit it.
        EXPECT_EQ(fcntl(nFd, F_GETFL) & O_NONBLOCK, 0);
        EXPECT_NE(fcntl(nFd, F_GETFD) & FD_CLOEXEC, 0);
        close(nFd);
        // A FIFO, a device and a folder. A write open of a folder, or a nonblocking one of a FIFO
        // without a reader, already fails in open itself; the flag must still say that the path is
        // no regular file.
        for (const char* name : {"pipe", "/dev/null", "."}) {
            SCOPED_TRACE(name);
            bNotRegular = false;
            // Only "pipe" starts with 'p' and lies in the temporary folder; the other two are used
            // as they stand.
            const std::string strPath = name[0] == 'p' ? work.file(name) : std::string(name);
            EXPECT_EQ(CPlatformLayer::OpenRegularFile(strPath, O_WRONLY | O_CREAT | O_TRUNC, &bNotRegular), -1);
            EXPECT_TRUE(bNotRegular);
        }
        bNotRegular = true;
        EXPECT_EQ(CPlatformLayer::OpenRegularFile(work.file("absent"), O_RDONLY, &bNotRegular), -1);
        // A missing file also gives -1, but with the flag false, so a caller can tell "not there"
        // from "there, but no regular file".
        EXPECT_FALSE(bNotRegular);
        // The third argument may be left out when the caller does not need the reason.
        nFd = CPlatformLayer::OpenRegularFile(work.file("made"), O_WRONLY | O_CREAT | O_TRUNC);
        ASSERT_GE(nFd, 0);
        close(nFd);
        nFd = CPlatformLayer::OpenRegularFile(work.file("file.txt"), O_WRONLY | O_TRUNC);
        ASSERT_GE(nFd, 0);
        close(nFd);
        alarm(0);
        EXPECT_EQ(work.read("file.txt"), "");
        EXPECT_EQ(access(work.file("made").c_str(), F_OK), 0);
    });
}

// The status is passed on as the system reports it, not reduced to an exit code. An exit code sits
// in the second byte, so exit 3 gives 3 * 256 = 768; a signal sits in the low bits, so kill -9
// gives 9. Callers that expect a plain exit code must decode it.
TEST(PlatformLayer, ShellCommandsReturnTheRawStatus)
{
    struct Case {
        const char* command;
        int status;
    };
    const Case cases[] = {
        {"exit 0", 0},
        {"exit 1", 256},
        {"exit 3", 768},
        {"kill -9 $$", 9},
    };
    inFreshProcess([&] {
        HostScenario host;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.command);
            EXPECT_EQ(CPlatformLayer::ExecuteCmd(c.command, false, 0), c.status);
        }
        // The result is 0 although the command exits with 1: " &" is added, as the record below
        // shows, and the shell reports only that it started the job.
        EXPECT_EQ(CPlatformLayer::ExecuteCmdNoWait("exit 1", false, 0), 0);
        EXPECT_EQ(host.commands(), (Lines{"exit 0", "exit 1", "exit 3", "kill -9 $$", "exit 1 &"}));
        CPlatformLayer::Sleep(3);
        EXPECT_EQ(host.journal("sleep: "), Lines{"3"});
    });
}

TEST(PlatformLayer, CurrentDirectoryEndsInASlash)
{
    inFreshProcess([] {
        TempDir work;
        {
            ScopedCwd cwd(work.path());
            EXPECT_EQ(CPlatformLayer::getCurrentDirectory(), canonical(work.path()) + "/");
        }
        {
            ScopedCwd cwd("/");
            // The slash is added without a look at the end of the path, so the root comes out as
            // "//".
            EXPECT_EQ(CPlatformLayer::getCurrentDirectory(), "//");
        }
    });
}

TEST(PlatformLayer, CurrentDirectoryIsReadWhateverItsLength)
{
    inFreshProcess([] {
        TempDir work;
        ScopedCwd cwd(work.path());
        const std::string strPart(200, 'd');
        std::string strExpected = canonical(work.path());
        // Each level adds a slash and 200 characters until the path passes 3000. Making and
        // entering one folder at a time keeps each name passed to the system short.
        while (strExpected.size() <= 3000) {
            ASSERT_EQ(mkdir(strPart.c_str(), 0755), 0);
            ASSERT_EQ(chdir(strPart.c_str()), 0);
            strExpected += "/" + strPart;
        }
        EXPECT_EQ(CPlatformLayer::getCurrentDirectory(), strExpected + "/");
    });
}

// Far beyond the kernel's own limit for getcwd and beyond any fixed buffer.
TEST(PlatformLayer, CurrentDirectoryBeyondAMebibyteIsRead)
{
    inFreshProcess([] {
        // In memory where there is a tmpfs: four thousand folders on a disk
        // take seconds to make and remove.
        char szShm[] = "/dev/shm/ctrldeep.XXXXXX";
        TempDir work;
        // Falls back to the ordinary temporary folder where /dev/shm is missing or cannot be
        // written.
        const std::string strRoot = mkdtemp(szShm) != nullptr ? std::string(szShm) : work.path();
        ScopedCwd cwd(strRoot);
        const std::string strPart(250, 'm');
        std::string strExpected = canonical(strRoot);
        size_t nDepth = 0;
        // Goes on until the path is longer than 1 MiB plus 1000 characters, at 251 characters a
        // level. The depth is counted for the climb back out.
        for (; strExpected.size() <= (size_t(1) << 20) + 1000; ++nDepth) {
            ASSERT_EQ(mkdir(strPart.c_str(), 0755), 0);
            ASSERT_EQ(chdir(strPart.c_str()), 0);
            strExpected += "/" + strPart;
        }
        EXPECT_EQ(CPlatformLayer::getCurrentDirectory(), strExpected + "/");
        // Too deep for a removal by path: climb out folder by folder.
        for (; nDepth > 0; --nDepth) {
            ASSERT_EQ(chdir(".."), 0);
            ASSERT_EQ(rmdir(strPart.c_str()), 0);
        }
        // The folder in /dev/shm was made by mkdtemp and belongs to no TempDir, so it is removed
        // here, after the process has left it.
        if (strRoot != work.path()) {
            ASSERT_EQ(chdir("/"), 0);
            EXPECT_EQ(rmdir(strRoot.c_str()), 0);
        }
    });
}

// Removes the folder the process stands in, so the system can no longer name it. The result is
// then "/", which still ends in a slash like any other answer.
TEST(PlatformLayer, UnreadableCurrentDirectoryGivesTheRoot)
{
    inFreshProcess([] {
        TempDir work;
        ScopedCwd cwd(work.path());
        ASSERT_EQ(mkdir("gone", 0755), 0);
        ASSERT_EQ(chdir("gone"), 0);
        // Removed by its full path, since the working directory is the folder itself.
        ASSERT_EQ(rmdir(work.file("gone").c_str()), 0);
        EXPECT_EQ(CPlatformLayer::getCurrentDirectory(), "/");
    });
}

// The folder is the executable's path up to and including its last slash. All cases run in one
// process, so the path must be read anew on each call and not remembered.
TEST(PlatformLayer, ProcessDirectoryIsTheExecutablesFolder)
{
    const std::string strLongFolder = "/opt/" + std::string(3000, 'p');
    struct Case {
        std::string exe;
        std::string folder;
    };
    // A path without a slash is kept whole and gets one added: "ctrlpkg" gives "ctrlpkg/". The
    // long case checks that a path of over 3000 characters is not cut.
    const Case cases[] = {
        {"/opt/pkg/ctrlpkg", "/opt/pkg/"},
        {"/opt/pkg dir/ctrlpkg", "/opt/pkg dir/"},
        {"/ctrlpkg", "/"},
        {"ctrlpkg", "ctrlpkg/"},
        {strLongFolder + "/ctrlpkg", strLongFolder + "/"},
    };
    inFreshProcess([&] {
        HostScenario host;
        DebugLog log;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.exe.substr(0, 40));
            host.set("exe", c.exe);
            EXPECT_EQ(CPlatformLayer::getCurrentProcessDirectory(), c.folder);
        }
        EXPECT_EQ(log.lines(), Lines{});
    });
}

TEST(PlatformLayer, ProcessDirectoryFallsBackToTheWorkingDirectory)
{
    inFreshProcess([] {
        HostScenario host;
        TempDir work;
        ScopedCwd cwd(work.path());
        DebugLog log;
        // An empty path plays a failed read of the executable's link. The call then answers with
        // the working directory and logs the failure.
        host.set("exe", "");
        EXPECT_EQ(CPlatformLayer::getCurrentProcessDirectory(), canonical(work.path()) + "/");
        EXPECT_EQ(log.lines(),
                  Lines{"LinuxImpl.cpp: CLinuxImpl::getCurrentProcessDirectory() failed via readlink"});
    });
}

// The return value says nothing about success: a missing folder also gives true and leaves the
// working directory as it was. A caller that needs to know must compare getCurrentDirectory
// afterwards.
TEST(PlatformLayer, SetCurrentDirectoryReportsSuccessAlways)
{
    inFreshProcess([] {
        TempDir work;
        TempDir other;
        ScopedCwd cwd(work.path());
        EXPECT_TRUE(CPlatformLayer::setCurrentDirectory(work.file("missing")));
        EXPECT_EQ(CPlatformLayer::getCurrentDirectory(), canonical(work.path()) + "/");
        EXPECT_TRUE(CPlatformLayer::setCurrentDirectory(other.path()));
        EXPECT_EQ(CPlatformLayer::getCurrentDirectory(), canonical(other.path()) + "/");
    });
}

TEST(PlatformLayer, CreateEmptyDebugSwitchFile)
{
    inFreshProcess([] {
        TempDir work;
        ScopedCwd cwd(work.path());
        EXPECT_TRUE(CPlatformLayer::CreateEmptyZEBDebuLogFile());
        EXPECT_EQ(access("zebdebuglog", F_OK), 0);
        // An existing switch file is emptied, not kept or added to.
        work.write("zebdebuglog", "old text");
        EXPECT_TRUE(CPlatformLayer::CreateEmptyZEBDebuLogFile());
        EXPECT_EQ(work.read("zebdebuglog"), "");
    });
    inFreshProcess([] {
        TempDir work;
        ScopedCwd cwd(work.path());
        // A folder under that name cannot be opened for writing, so the call must report false.
        ASSERT_EQ(mkdir("zebdebuglog", 0755), 0);
        EXPECT_FALSE(CPlatformLayer::CreateEmptyZEBDebuLogFile());
    });
    // A FIFO is a switch file that cannot be made, and is not waited on.
    inFreshProcess([] {
        TempDir work;
        ScopedCwd cwd(work.path());
        ASSERT_EQ(mkfifo("zebdebuglog", 0644), 0);
        alarm(10);
        EXPECT_FALSE(CPlatformLayer::CreateEmptyZEBDebuLogFile());
        alarm(0);
        struct stat info;
        // lstat opens nothing, so it cannot block on the FIFO. The FIFO must still be there: the
        // call may neither remove nor replace it.
        ASSERT_EQ(lstat("zebdebuglog", &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode));
    });
}

// GetPlatform hands out the same object on each call, and on this platform it is a CLinuxImpl. The
// pointer stays shared, so a caller must not delete it.
TEST(PlatformLayer, OnePlatformObjectPerProcess)
{
    inFreshProcess([] {
        IPlatformImpl* pFirst = CPlatformLayer::GetPlatform();
        EXPECT_NE(dynamic_cast<CLinuxImpl*>(pFirst), nullptr);
        EXPECT_EQ(CPlatformLayer::GetPlatform(), pFirst);
    });
}

}  // namespace
