// The host double itself: the commands that would change the host are never
// run, with or without a scenario; every other command runs. The mpt control
// devices are played from the scenario and the real ones never open.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FreshProcess.h"
#include "HostScenario.h"
#include "TempDir.h"

namespace {

using Lines = std::vector<std::string>;

// Each command leaves the file "ran" when the shell runs it; the first word
// is called harmlessly, so a double that lets it through changes nothing.
const char* const kHostCommands[] = {
    "lsmod --version > /dev/null 2>&1; touch ran",
    "modprobe --version > /dev/null 2>&1; touch ran",
    "/sbin/modprobe --version > /dev/null 2>&1; touch ran",
    "rmmod --version > /dev/null 2>&1; touch ran",
    "insmod --version > /dev/null 2>&1; touch ran",
    "mknod --version > /dev/null 2>&1; touch ran",
    "/bin/mknod --version > /dev/null 2>&1; touch ran",
    "rpm --version > /dev/null 2>&1; touch ran",
    "grep -q x /lib/modules/none/modules.builtin > /dev/null 2>&1; touch ran",
};

// Runs each command with and without a scenario in an empty working directory. The double must
// report success without starting the shell, which shows in the missing "ran" file. With a
// scenario the command text must also be recorded unchanged.
TEST(HostDouble, HostCommandsNeverRunEvenWithoutAScenario)
{
    for (bool bScenario : {false, true}) {
        for (const char* pszCommand : kHostCommands) {
            SCOPED_TRACE(std::string(bScenario ? "scenario: " : "no scenario: ") + pszCommand);
            inFreshProcess([&] {
                // Removes a scenario folder inherited from the environment, so that the first
                // round really has none.
                unsetenv("HOSTSIM_DIR");
                TempDir work;
                ScopedCwd cwd(work.path());
                if (bScenario) {
                    HostScenario host;
                    EXPECT_EQ(std::system(pszCommand), 0);
                    EXPECT_EQ(host.commands(), Lines{pszCommand});
                } else {
                    EXPECT_EQ(std::system(pszCommand), 0);
                }
                EXPECT_NE(access("ran", F_OK), 0) << "the double let the command run";
            });
        }
    }
}

// The counterpart of the test above: a command that is not on the host list reaches the real
// shell, and its exit status comes back. A scenario adds only the record of the command.
TEST(HostDouble, OtherCommandsRunWithOrWithoutAScenario)
{
    for (bool bScenario : {false, true}) {
        SCOPED_TRACE(bScenario ? "scenario" : "no scenario");
        inFreshProcess([&] {
            unsetenv("HOSTSIM_DIR");
            TempDir work;
            ScopedCwd cwd(work.path());
            if (bScenario) {
                HostScenario host;
                // system() returns a wait status with the exit code in the second byte: exit 2
                // gives 2 * 256 = 512.
                EXPECT_EQ(std::system("touch ran; exit 2"), 512);
                EXPECT_EQ(host.commands(), Lines{"touch ran; exit 2"});
            } else {
                EXPECT_EQ(std::system("touch ran; exit 2"), 512);
            }
            EXPECT_EQ(access("ran", F_OK), 0);
        });
    }
}

const char* const kControlDevices[] = {"/dev/mpt2ctl", "/dev/mpt3ctl"};

// Names what a descriptor refers to, by reading its link under /proc. readlink adds no terminating
// null, so the string is built from the returned length; a failed read gives an empty string.
std::string fdTarget(int fd)
{
    char target[PATH_MAX];
    std::string link = "/proc/self/fd/" + std::to_string(fd);
    ssize_t n = readlink(link.c_str(), target, sizeof(target));
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

// Opens one control device several times per case and compares each result, and the journal, with
// the expected sequence. The other device is opened once at the end to show that a key affects
// only the device it names.
TEST(HostDouble, ControlDeviceOpensFollowTheScenario)
{
    struct Case {
        const char* pszName;
        bool bScenario;
        const char* pszValue;  // null: no key
        int nFlags;
        const char* pszMode;
        // The expected outcome of each successive open. With the value "3" the first two opens
        // fail and the third and later ones succeed, hence false, false, true, true.
        std::vector<bool> opens;
    };
    const Case cases[] = {
        {"no scenario", false, "present", O_RDWR, "rdwr", {false, false}},
        {"key missing", true, nullptr, O_RDWR, "rdwr", {false, false}},
        {"absent", true, "absent", O_RDWR, "rdwr", {false, false}},
        {"present", true, "present", O_RDONLY, "rdonly", {true, true}},
        {"third open on", true, "3", O_WRONLY, "wronly", {false, false, true, true}},
    };
    for (const Case& c : cases) {
        for (const char* pszDevice : kControlDevices) {
            // Comparing pointers is enough here, because pszDevice is itself taken from
            // kControlDevices.
            const char* pszOther = pszDevice == kControlDevices[0] ? kControlDevices[1] : kControlDevices[0];
            SCOPED_TRACE(std::string(c.pszName) + ": " + pszDevice);
            HostScenario host;
            // What the old path map opened instead of the device.
            host.place(pszDevice, "mapped");
            if (c.pszValue != nullptr) {
                // The key is the device name without "/dev/", which is five characters:
                // "/dev/mpt2ctl" becomes "mpt2ctl".
                host.set(std::string(pszDevice).substr(5), c.pszValue);
            }
            // The host object stays alive so that its journal can still be read, but the double no
            // longer finds a scenario.
            if (!c.bScenario) {
                unsetenv("HOSTSIM_DIR");
            }
            Lines expected;
            for (bool bOpens : c.opens) {
                // Cleared so that the ENOENT checked below must come from this open and not from
                // an earlier call.
                errno = 0;
                int fd = open(pszDevice, c.nFlags);
                std::string line = std::string("open ") + pszDevice + " " + c.pszMode;
                if (bOpens) {
                    ASSERT_GE(fd, 0);
                    // The descriptor is real but leads to /dev/null, neither to the device nor to
                    // the "mapped" file placed above.
                    EXPECT_EQ(fdTarget(fd), "/dev/null");
                    EXPECT_EQ(close(fd), 0);
                    expected.push_back(line + " ok");
                    expected.push_back(std::string("close ") + pszDevice);
                } else {
                    EXPECT_EQ(fd, -1);
                    EXPECT_EQ(errno, ENOENT);
                    expected.push_back(line + " fail");
                }
            }
            // The other device has no key of its own.
            EXPECT_EQ(open(pszOther, O_RDWR), -1);
            expected.push_back(std::string("open ") + pszOther + " rdwr fail");
            // Without a scenario the opens still fail, but nothing is journaled.
            if (!c.bScenario) {
                expected.clear();
            }
            EXPECT_EQ(host.journal("mpt: "), expected);
        }
    }
}

// The value "2" lets the second open succeed. The child process makes the first and the parent the
// second, so the count cannot live in the memory of one process. The journal also collects the
// lines of both.
TEST(HostDouble, ControlDeviceOpensCountAcrossProcesses)
{
    HostScenario host;
    host.set("mpt3ctl", "2");
    inFreshProcess([] { EXPECT_EQ(open("/dev/mpt3ctl", O_RDWR), -1); });
    int fd = open("/dev/mpt3ctl", O_RDWR);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(host.journal("mpt: "),
              (Lines{"open /dev/mpt3ctl rdwr fail", "open /dev/mpt3ctl rdwr ok", "close /dev/mpt3ctl"}));
}

// Stores a value at the offset with its lowest byte first, whatever the byte order of the machine:
// 0x1234E5 becomes E5 34 12 00. The caller must leave four bytes of room after the offset.
void putLe32(std::vector<unsigned char>& rec, size_t offset, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i) {
        rec[offset + i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

// Sends a series of requests through one open descriptor and checks the result, errno, every byte
// of the record and the journal line of each. Adapters 0 and 2 exist because they have a key; 1
// and 31 have none and give ENODEV.
TEST(HostDouble, ControlDeviceRequestsArePlayed)
{
    HostScenario host;
    host.set("mpt3ctl", "present");
    host.set("mpt.adapter.0", "0x1234E5");
    host.set("mpt.adapter.2", "300");
    // Adapter 2 is known but refuses its reset, so EIO can be told apart from the ENODEV of an
    // unknown adapter.
    host.set("mpt.reset.2", "refuse");
    int fd = open("/dev/mpt3ctl", O_RDWR);
    ASSERT_GE(fd, 0);

    struct Request {
        const char* pszName;
        unsigned long nRequest;
        size_t nSize;  // bytes of the record
        uint32_t nAdapter, nPort, nMaxSize;
        int nResult, nErrno;
        // Wider than the 32-bit word it describes, so that -1 can mean "nothing written" without
        // taking away a possible value.
        int64_t nWord;  // written at offset 84; -1: the record stays as it was
        const char* pszLine;
    };
    // In the "passed as int" case the value is negative as an int, so where unsigned long has 64
    // bits it arrives as 0xFFFFFFFFC05C4C11. The double must still recognise the request.
    const Request requests[] = {
        {"adapter answers", 0xC05C4C11UL, 92, 0, 0, 92, 0, 0, 0x1234E5,
         "iocinfo /dev/mpt3ctl adapter=0 port=0 size=92 maxsize=92 -> 0"},
        {"decimal word, fields as sent", 0xC05C4C11UL, 92, 2, 7, 64, 0, 0, 300,
         "iocinfo /dev/mpt3ctl adapter=2 port=7 size=92 maxsize=64 -> 0"},
        {"request passed as int", static_cast<unsigned long>(static_cast<int>(0xC05C4C11U)), 92, 0, 0, 92, 0, 0,
         0x1234E5, "iocinfo /dev/mpt3ctl adapter=0 port=0 size=92 maxsize=92 -> 0"},
        {"unknown adapter", 0xC05C4C11UL, 92, 1, 0, 92, -1, ENODEV, -1,
         "iocinfo /dev/mpt3ctl adapter=1 port=0 size=92 maxsize=92 -> -1"},
        {"reset accepted", 0xC00C4C18UL, 12, 0, 0, 0, 0, 0, -1,
         "hardreset /dev/mpt3ctl adapter=0 port=0 size=12 maxsize=0 -> 0"},
        {"reset refused", 0xC00C4C18UL, 12, 2, 0, 0, -1, EIO, -1,
         "hardreset /dev/mpt3ctl adapter=2 port=0 size=12 maxsize=0 -> -1"},
        {"reset of unknown adapter", 0xC00C4C18UL, 12, 31, 1, 0, -1, ENODEV, -1,
         "hardreset /dev/mpt3ctl adapter=31 port=1 size=12 maxsize=0 -> -1"},
        {"other request", 0xC0104C20UL, 16, 0, 0, 0, -1, EINVAL, -1, "ioctl /dev/mpt3ctl request=0xc0104c20 -> -1"},
    };
    Lines expected{"open /dev/mpt3ctl rdwr ok"};
    for (const Request& r : requests) {
        SCOPED_TRACE(r.pszName);
        // A nonzero filler, so that a stray write or a cleared record shows up in the comparison
        // below.
        std::vector<unsigned char> rec(r.nSize, 0xA5);
        putLe32(rec, 0, r.nAdapter);
        putLe32(rec, 4, r.nPort);
        putLe32(rec, 8, r.nMaxSize);
        // The expected record is the one sent, changed at most in the four bytes at offset 84; the
        // adapter, port and size fields must come back as they were.
        std::vector<unsigned char> answer = rec;
        if (r.nWord >= 0) {
            putLe32(answer, 84, static_cast<uint32_t>(r.nWord));
        }
        errno = 0;
        EXPECT_EQ(ioctl(fd, r.nRequest, rec.data()), r.nResult);
        if (r.nResult != 0) {
            EXPECT_EQ(errno, r.nErrno);
        }
        EXPECT_EQ(rec, answer);
        expected.push_back(r.pszLine);
    }
    EXPECT_EQ(close(fd), 0);
    expected.push_back("close /dev/mpt3ctl");
    EXPECT_EQ(host.journal("mpt: "), expected);
}

// Shows that the double answers by descriptor and not by request number. A pipe gets the real
// ioctl while the device is open, and also after it has taken over the device's old descriptor
// number.
TEST(HostDouble, IoctlOnOtherDescriptorsPassesThrough)
{
    HostScenario host;
    host.set("mpt3ctl", "present");
    host.set("mpt.adapter.0", "0x100");
    int fd = open("/dev/mpt3ctl", O_RDWR);
    ASSERT_GE(fd, 0);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    ASSERT_EQ(write(pipeFds[1], "bytes", 5), 5);
    int nPending = 0;
    // FIONREAD asks how many bytes wait in the pipe. The five written above can be reported only
    // by the real ioctl.
    EXPECT_EQ(ioctl(pipeFds[0], FIONREAD, &nPending), 0);
    EXPECT_EQ(nPending, 5);
    std::vector<unsigned char> rec(92, 0);
    errno = 0;
    // The same request that the device answers, sent to the pipe while adapter 0 is set up, must
    // not be played.
    EXPECT_EQ(ioctl(pipeFds[0], 0xC05C4C11UL, rec.data()), -1);
    // The real ioctl refuses it; under qemu-user an unknown request is ENOSYS.
    EXPECT_TRUE(errno == ENOTTY || errno == ENOSYS) << errno;

    // Once closed, the number no longer stands for the device.
    EXPECT_EQ(close(fd), 0);
    // Puts the pipe on the number the device had. A double that did not forget the number on close
    // would treat the next ioctl as one for the device.
    ASSERT_EQ(dup2(pipeFds[0], fd), fd);
    nPending = 0;
    EXPECT_EQ(ioctl(fd, FIONREAD, &nPending), 0);
    EXPECT_EQ(nPending, 5);
    close(fd);
    close(pipeFds[0]);
    close(pipeFds[1]);
    // There is a single close line: the later close of the same number belongs to the pipe and is
    // not journaled.
    EXPECT_EQ(host.journal("mpt: "), (Lines{"open /dev/mpt3ctl rdwr ok", "close /dev/mpt3ctl"}));
}

// Asked to, the double keeps a package plug-in (libCtrl*.so) mapped when it is
// unloaded, for leak reports that name its frames; any other module, and any
// module when not asked, is unloaded.
TEST(HostDouble, KeepsOnlyPackagePluginsLoadedWhenAsked)
{
    struct Case {
        const char* pszName;
        const char* pszKeep;  // HOSTSIM_KEEP_MODULES, or null
        bool bStaysLoaded;
    };
    const Case cases[] = {
        {"libCtrlProbe.so", "1", true},
        {"libCtrlProbe.so", nullptr, false},
        {"libCtrlProbe.so", "0", false},
        {"libstorelib.so", "1", false},
        {"libCtrlProbe.so.1", "1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pszName) + " keep=" + (c.pszKeep != nullptr ? c.pszKeep : "unset"));
        // A fresh process for each case keeps the environment variable and a module that stayed
        // mapped from reaching the next one.
        inFreshProcess([&] {
            TempDir dir;
            const std::string strModule = dir.file(c.pszName);
            // The same module is copied under each name, so only the file name and the variable
            // can decide the outcome.
            std::filesystem::copy_file(FIXTURE_MODULE, strModule);
            if (c.pszKeep != nullptr) {
                setenv("HOSTSIM_KEEP_MODULES", c.pszKeep, 1);
            }
            void* hModule = dlopen(strModule.c_str(), RTLD_NOW);
            ASSERT_NE(hModule, nullptr) << dlerror();
            EXPECT_EQ(dlclose(hModule), 0);
            // RTLD_NOLOAD gives a handle only if the module is still mapped and never loads it, so
            // the probe cannot bring back what dlclose removed.
            void* hStill = dlopen(strModule.c_str(), RTLD_NOW | RTLD_NOLOAD);
            EXPECT_EQ(hStill != nullptr, c.bStaysLoaded);
        });
    }
}

// "stat.swap": the first stat that finds the named regular file answers as
// for that file and leaves a FIFO in its place; other names stay as they are.
TEST(HostDouble, SwapKeyTurnsTheCheckedFileIntoAFifo)
{
    HostScenario host;
    TempDir dir;
    dir.write("payload/image.rom", "bytes");
    dir.write("payload/other.rom", "bytes");
    const std::string image = dir.file("payload/image.rom");
    // The key holds only the file name, while the stat calls below pass full paths.
    host.set("stat.swap", "image.rom");

    struct stat info;
    // A stat of another file comes first: it must neither be swapped nor use up the swap meant for
    // image.rom.
    ASSERT_EQ(stat(dir.file("payload/other.rom").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    ASSERT_EQ(stat(image.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    // The answer still describes the checked file, with the five bytes of "bytes", although the
    // name already leads to a FIFO. This plays a file that is replaced between its check and its
    // open.
    EXPECT_EQ(info.st_size, 5);
    ASSERT_EQ(lstat(image.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    // A FIFO is not swapped again.
    ASSERT_EQ(stat(image.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    // One line for three stat calls: only the one that made the swap is journaled, with the full
    // path.
    EXPECT_EQ(host.journal("stat.swap "), Lines{image});
    ASSERT_EQ(lstat(dir.file("payload/other.rom").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
}

}  // namespace
