/*
 * Checks how CLinuxImpl recognises ESX and ESXi hosts, from the release file in one case and the
 * kernel name in the other. Each case runs through inFreshProcess and first builds a HostScenario
 * that holds the faked file or uname answer. The release file tests then start a DebugLog before
 * they create the CLinuxImpl, so that its log lines are caught, and compare both the answer and
 * the complete log.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FreshProcess.h"
#include "HostScenario.h"
#include "LinuxImpl.h"
#include "LogLines.h"

namespace {

using Lines = std::vector<std::string>;

TEST(EsxDetection, ReleaseFileFirstLineNamesTheHost)
{
    const std::string kEsx3 = "LinuxImpl.cpp: getLinuxOSVer: ESX 3 Found";
    const std::string kEsx4 = "LinuxImpl.cpp: getLinuxOSVer: ESX 4 Found";
    const std::string kUnknown = "LinuxImpl.cpp: getLinuxOSVer: Unrecognized VMWare Found";
    // An absent file and an empty one differ: nullptr places no file and expects no log line,
    // while "" places a file whose empty first line is logged as unrecognized.
    struct Case {
        const char* name;
        const char* content;  // nullptr: no release file
        bool esx;
        Lines log;
    };
    // The whole first line is not compared: "VMWARE ESX SERVER 3" matches in upper case, and 4.0
    // and 4.1 both log ESX 4. "ESXi 5.0.0" is not taken for ESX.
    const Case cases[] = {
        {"no release file", nullptr, false, {}},
        {"ESX Server 3", "VMware ESX Server 3 (Dali)\n", true, {kEsx3}},
        {"upper case", "VMWARE ESX SERVER 3\n", true, {kEsx3}},
        {"ESX 4.1", "VMware ESX 4.1 (Kandinsky)\n", true, {kEsx4}},
        {"ESX 4.0", "VMware ESX 4.0 (Kandinsky)\n", true, {kEsx4}},
        {"ESXi 5", "VMware ESXi 5.0.0 build-469512\n", false, {kUnknown}},
        {"marker on the second line", "Something else\nVMware ESX 4.0\n", false, {kUnknown}},
        {"empty file", "", false, {kUnknown}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inFreshProcess([&] {
            HostScenario host;
            if (c.content != nullptr) {
                host.place("/etc/vmware-release", c.content);
            }
            DebugLog log;
            CLinuxImpl impl;
            EXPECT_EQ(impl.isESXSystem(), c.esx);
            EXPECT_EQ(log.lines(), c.log);
        });
    }
}

TEST(EsxDetection, UnreadableReleaseFileCountsAsAnEmptyLine)
{
    inFreshProcess([] {
        HostScenario host;
        // A regular file that opens, also for root, and whose first read fails.
        std::filesystem::create_directories(host.hostFile("/etc"));
        // Nothing is mapped at address 0, so the first read of /proc/self/mem returns an error
        // instead of an end of file.
        std::filesystem::create_symlink("/proc/self/mem", host.hostFile("/etc/vmware-release"));
        DebugLog log;
        CLinuxImpl impl;
        EXPECT_FALSE(impl.isESXSystem());
        EXPECT_EQ(log.lines(), Lines{"LinuxImpl.cpp: getLinuxOSVer: Unrecognized VMWare Found"});
    });
}

// A FIFO or a folder under the release file's name is no release file: the
// test neither waits on the FIFO nor logs a line.
TEST(EsxDetection, ReleaseFileThatIsNoRegularFileIsAMissingOne)
{
    const char* const kinds[] = {"a FIFO", "a link to a FIFO", "a folder"};
    // A std::string, so that the == tests below compare the text and not the pointers.
    for (const std::string kind : kinds) {
        SCOPED_TRACE(kind);
        inFreshProcess([&] {
            HostScenario host;
            const std::string release = host.hostFile("/etc/vmware-release");
            std::filesystem::create_directories(host.hostFile("/etc"));
            if (kind == "a folder") {
                std::filesystem::create_directory(release);
            } else if (kind == "a FIFO") {
                ASSERT_EQ(mkfifo(release.c_str(), 0644), 0);
            } else {
                ASSERT_EQ(mkfifo(host.hostFile("/etc/fifo").c_str(), 0644), 0);
                std::filesystem::create_symlink(host.hostFile("/etc/fifo"), release);
            }
            DebugLog log;
            CLinuxImpl impl;
            // If the check blocked on the FIFO, SIGALRM would end the process after ten seconds
            // instead of hanging the run.
            alarm(10);
            EXPECT_FALSE(impl.isESXSystem());
            alarm(0);
            EXPECT_EQ(log.lines(), Lines{});
        });
    }
}

TEST(EsxDetection, KernelNameVMkernelIgnoringCase)
{
    struct Case {
        const char* key;
        const char* value;
        bool esxi;
    };
    const Case cases[] = {
        {"uname.sysname", "VMkernel", true},
        {"uname.sysname", "vmkernel", true},
        {"uname.sysname", "Linux", false},
        {"uname.sysname", "VMkernel2", false},
        {"uname.fail", "1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        inFreshProcess([&] {
            HostScenario host;
            // Set before the case's own key, so the uname.fail case still has a matching name and
            // its false can come only from the failed call. "VMkernel2" shows that a matching
            // prefix is not enough.
            host.set("uname.sysname", "VMkernel");
            host.set(c.key, c.value);
            CLinuxImpl impl;
            EXPECT_EQ(impl.isESXiSystem(), c.esxi);
        });
    }
}

}  // namespace
