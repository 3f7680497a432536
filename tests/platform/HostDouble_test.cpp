// The host double itself: the commands that would change the host are never
// run, with or without a scenario; every other command runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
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

TEST(HostDouble, HostCommandsNeverRunEvenWithoutAScenario)
{
    for (bool bScenario : {false, true}) {
        for (const char* pszCommand : kHostCommands) {
            SCOPED_TRACE(std::string(bScenario ? "scenario: " : "no scenario: ") + pszCommand);
            inFreshProcess([&] {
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
                EXPECT_EQ(std::system("touch ran; exit 2"), 512);
                EXPECT_EQ(host.commands(), Lines{"touch ran; exit 2"});
            } else {
                EXPECT_EQ(std::system("touch ran; exit 2"), 512);
            }
            EXPECT_EQ(access("ran", F_OK), 0);
        });
    }
}

}  // namespace
