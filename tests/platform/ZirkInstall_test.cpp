/*
 * Checks how CPlatformLayer installs, uninstalls and loads Zirk on a simulated host. Each scenario
 * runs in a forked child, because the reference count and the already-installed flag are class
 * statics that would carry over. In the child a HostScenario comes first, then a Package that
 * registers its folder there, then a DebugLog, and after these the calls under test. Results are
 * judged from several sides: return value, commands in the host journal, calls that the shell
 * script itself recorded, and exact debug log lines. A changed log text therefore fails these
 * tests even when the behaviour is the same.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FreshProcess.h"
#include "HostScenario.h"
#include "LinuxImpl.h"
#include "LogLines.h"
#include "PlatformLayer.h"
#include "TempDir.h"

namespace {

using Lines = std::vector<std::string>;

#ifdef CTRLPKG_32BIT
// The library folder and the second library name depend on the build's width. libwexfrm.so is
// tried first in either build, and kSecond after it.
const std::string kFolder = "/opt/vantor/zeb/lib/";
const std::string kSecond = "libwexfrm32.so";
#else
const std::string kFolder = "/opt/vantor/zeb64/lib/";
const std::string kSecond = "libwexfrm64.so";
#endif
// Expected when uname reports "vmKernel" or "VMkernel", the two spellings that the cases below
// use. This folder has no 64-bit variant.
const std::string kEsxiFolder = "/scratch/opt/vantor/zeb/lib/";

const std::string kEntering = "LinuxImpl.cpp: CLinuxImpl::LoadLibrary - Entering";
const std::string kLeaving = "LinuxImpl.cpp: CLinuxImpl::LoadLibrary - Leaving";
const std::string kUninstalled = "LinuxImpl.cpp: UninstallZirk: Zirk Uninstalled Successfully";

// The log of one LoadLibrary call on a full path with no file behind it. The existence check ends
// the attempt, so no dlopen error stands between the lines, unlike a load by bare name.
Lines missingPathLoad(const std::string& path)
{
    return {kEntering, "LinuxImpl.cpp: CLinuxImpl::IsFileExistsAbs() File name " + path + " doesnt exist", kLeaving};
}

// Joins expected log pieces in the order they are logged. The left side is taken by value, so
// appending leaves the caller's list unchanged.
Lines operator+(Lines a, const Lines& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A package folder whose "executable" the double reports, with a stand-in
// install script beside it that records how it was called.
class Package {
public:
    explicit Package(const HostScenario& host, const std::string& name = "pkg dir") : m_folder(m_root.file(name))
    {
        // The script appends its own path and its action to script.log before it looks for a
        // fail.<action> file, so a failing call is recorded too. The log lies in the temporary
        // root, outside the package folder, which keeps the folder's special characters out of the
        // script's text.
        m_root.write(name + "/zebtolvaninstall.sh",
                     "#!/bin/sh\n"
                     "echo \"$0 $1\" >> \"" + m_root.file("script.log") + "\"\n"
                     "[ -f \"$(dirname \"$0\")/fail.$1\" ] && exit 1\n"
                     "exit 0\n");
        // The command starts the script by its path, so the file needs the execute bit, which a
        // file written through a stream does not get.
        std::filesystem::permissions(m_folder + "/zebtolvaninstall.sh", std::filesystem::perms::owner_all);
        host.set("exe", m_folder + "/ctrlpkg");
    }
    const std::string& folder() const { return m_folder; }
    // An empty file is enough, as the script tests just for its existence: failOn("install")
    // creates fail.install, and the script then exits with 1 for that action.
    void failOn(const std::string& action) const { m_root.write(name() + "/fail." + action, ""); }
    // Splits script.log into one entry per call. Without a call there is no file, the text read is
    // empty and so is the list. The loop relies on the newline that echo writes after each entry;
    // without one, end would be npos and start would wrap back to 0.
    Lines scriptCalls() const
    {
        Lines out;
        std::string text = m_root.read("script.log");
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find('\n', start);
            out.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return out;
    }

private:
    // TempDir::write wants a name relative to its root, so the folder's last component is taken
    // back out of the full path. This holds while the name contains no slash.
    std::string name() const { return std::filesystem::path(m_folder).filename().string(); }
    // Must stay declared before m_folder, whose initializer calls m_root.file().
    TempDir m_root;
    std::string m_folder;
};

TEST(ZirkInstall, TwoInstallsTwoUninstallsRunEachScriptOnce)
{
    inFreshProcess([] {
        HostScenario host;
        Package pkg(host);
        DebugLog log;
        // The quotes close after the folder's trailing slash and the script name follows unquoted,
        // as in '/tmp/x/pkg dir/'/zebtolvaninstall.sh. That is where the double slash in the
        // recorded calls comes from.
        const std::string strInstall = "'" + pkg.folder() + "/'/zebtolvaninstall.sh install";
        const std::string strUninstall = "'" + pkg.folder() + "/'/zebtolvaninstall.sh uninstall";

        EXPECT_EQ(CPlatformLayer::InstallZirk(), 0);
        // The second install just raises the count to 2: there is still one command, and the log
        // checked below has a single round of path attempts.
        EXPECT_EQ(CPlatformLayer::InstallZirk(), 0);
        EXPECT_EQ(CLinuxImpl::nZIRKInstallRefCount, 2);
        EXPECT_FALSE(CLinuxImpl::bZIRKAlreadyInstalled);
        EXPECT_EQ(host.commands(), Lines{strInstall});
        EXPECT_EQ(log.lines(),
                  (missingPathLoad(kFolder + "libwexfrm.so") +
                      Lines{"LinuxImpl.cpp: Load library using " + kFolder + "libwexfrm.so"} +
                      missingPathLoad(kFolder + kSecond) +
                      Lines{"LinuxImpl.cpp: InstallZirk: Custom Zirk Not Already Present",
                            "LinuxImpl.cpp: Executimg command: " + strInstall,
                            "LinuxImpl.cpp: InstallZirk: Custome Zirk Installed Successfully"}));

        // Remembers where the install lines end, so that the check below sees just what the two
        // uninstalls add.
        size_t nLines = log.lines().size();
        // False means success here. This call lowers the count from 2 to 1 and runs nothing; the
        // next one reaches 0 and runs the script. Both log the success line, so that line does not
        // prove that a script ran.
        EXPECT_FALSE(CPlatformLayer::UninstallZirk());
        EXPECT_EQ(host.commands(), Lines{strInstall});
        EXPECT_FALSE(CPlatformLayer::UninstallZirk());
        EXPECT_EQ(CLinuxImpl::nZIRKInstallRefCount, 0);
        EXPECT_EQ(host.commands(), (Lines{strInstall, strUninstall}));
        const Lines afterUninstalls = log.lines();
        EXPECT_EQ(Lines(afterUninstalls.begin() + static_cast<long>(nLines), afterUninstalls.end()),
                  (Lines{kUninstalled, kUninstalled}));

        // The shell reads the quoted folder and the suffix as one path.
        EXPECT_EQ(pkg.scriptCalls(), (Lines{pkg.folder() + "//zebtolvaninstall.sh install",
                                            pkg.folder() + "//zebtolvaninstall.sh uninstall"}));
    });
}

TEST(ZirkInstall, UninstallFirstOnlyCountsBelowZero)
{
    inFreshProcess([] {
        HostScenario host;
        Package pkg(host);
        DebugLog log;
        // With no install before it, the count goes from 0 to -1 and no script runs. The following
        // install brings it back to 0 and also does nothing, not even a path check, which is why
        // the journal stays empty and the log holds one line.
        EXPECT_FALSE(CPlatformLayer::UninstallZirk());
        EXPECT_EQ(CLinuxImpl::nZIRKInstallRefCount, -1);
        EXPECT_EQ(CPlatformLayer::InstallZirk(), 0);
        EXPECT_EQ(CLinuxImpl::nZIRKInstallRefCount, 0);
        EXPECT_EQ(host.journal(), Lines{});
        EXPECT_EQ(log.lines(), Lines{kUninstalled});
        EXPECT_EQ(pkg.scriptCalls(), Lines{});
    });
}

TEST(ZirkInstall, FolderWithShellCharactersStaysOnePath)
{
    // The second name has a quote that could end the quoting early. Were it not escaped, the shell
    // could run touch and leave a file named x in the working directory.
    for (const char* name : {"pkg dir", "it's $(touch x); a&b"}) {
        SCOPED_TRACE(name);
        inFreshProcess([&] {
            HostScenario host;
            Package pkg(host, name);
            TempDir work;
            // Declared after work, so it is destroyed first and the process leaves the folder
            // before that is removed.
            ScopedCwd cwd(work.path());
            EXPECT_EQ(CPlatformLayer::InstallZirk(), 0);
            EXPECT_FALSE(CPlatformLayer::UninstallZirk());
            EXPECT_EQ(pkg.scriptCalls(), (Lines{pkg.folder() + "//zebtolvaninstall.sh install",
                                                pkg.folder() + "//zebtolvaninstall.sh uninstall"}));
            // Nothing of the folder name ran as a command in the working directory.
            std::string strHere;
            EXPECT_EQ(CPlatformLayer::GetFileListName(strHere), Lines{});
        });
    }
}

TEST(ZirkInstall, PresentApiIsNeitherInstalledNorRemoved)
{
    struct Case {
        const char* sysname;
        std::string folder;
        std::string file;
        Lines log;
    };
    // The second case places just kSecond, so its log shows a miss on libwexfrm.so before the hit.
    // In the other two the first name is found and the second is not tried.
    const Case cases[] = {
        {"Linux", kFolder, "libwexfrm.so",
         {kEntering, "LinuxImpl.cpp: CLinuxImpl::IsFileExistsAbs() File name " + kFolder + "libwexfrm.so exist",
          "LinuxImpl.cpp: CLinuxImpl::LoadLibrary File Exists Check Passed", kLeaving,
          "LinuxImpl.cpp: Load library using " + kFolder + "libwexfrm.so",
          "LinuxImpl.cpp: ZIRK is installed in the system", kUninstalled}},
        {"Linux", kFolder, kSecond,
         missingPathLoad(kFolder + "libwexfrm.so") +
             Lines{"LinuxImpl.cpp: Load library using " + kFolder + "libwexfrm.so", kEntering,
                   "LinuxImpl.cpp: CLinuxImpl::IsFileExistsAbs() File name " + kFolder + kSecond + " exist",
                   "LinuxImpl.cpp: CLinuxImpl::LoadLibrary File Exists Check Passed", kLeaving,
                   "LinuxImpl.cpp: ZIRK is installed in the system", kUninstalled}},
        {"vmKernel", kEsxiFolder, "libwexfrm.so",
         {kEntering, "LinuxImpl.cpp: CLinuxImpl::IsFileExistsAbs() File name " + kEsxiFolder + "libwexfrm.so exist",
          "LinuxImpl.cpp: CLinuxImpl::LoadLibrary File Exists Check Passed", kLeaving,
          "LinuxImpl.cpp: Load library using " + kEsxiFolder + "libwexfrm.so",
          "LinuxImpl.cpp: ZIRK is installed in the system", kUninstalled}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sysname + (" " + c.file));
        inFreshProcess([&] {
            HostScenario host;
            Package pkg(host);
            host.set("uname.sysname", c.sysname);
            // place() creates the parent folders along with an empty file. The copy then needs
            // overwrite_existing, since copy_file reports an error for a target that exists.
            host.place(c.folder + c.file, "");
            std::filesystem::copy_file(FIXTURE_MODULE, host.hostFile(c.folder + c.file),
                                       std::filesystem::copy_options::overwrite_existing);
            DebugLog log;
            EXPECT_EQ(CPlatformLayer::InstallZirk(), 0);
            // The flag records that the API was there before the first install. It keeps the
            // uninstall from running the script, although the success line is still logged.
            EXPECT_TRUE(CLinuxImpl::bZIRKAlreadyInstalled);
            EXPECT_FALSE(CPlatformLayer::UninstallZirk());
            EXPECT_EQ(host.commands(), Lines{});
            EXPECT_EQ(pkg.scriptCalls(), Lines{});
            EXPECT_EQ(log.lines(), c.log);
        });
    }
}

TEST(ZirkInstall, FailedScriptsAreReported)
{
    inFreshProcess([] {
        HostScenario host;
        Package pkg(host);
        pkg.failOn("install");
        pkg.failOn("uninstall");
        DebugLog log;
        EXPECT_EQ(CPlatformLayer::InstallZirk(), 1);
        const Lines installLog = log.lines();
        ASSERT_GE(installLog.size(), 2u);
        // After a failed script the two library names are tried again without a folder, which
        // leaves the search to dlopen. This block is compared with the end of the log.
        const Lines kevoLog = Lines{"LinuxImpl.cpp: InstallZirk: Zirk Installation Failed", kEntering,
                                    "LinuxImpl.cpp: dlopen failed. Error2 : libwexfrm.so: cannot open shared "
                                    "object file: No such file or directory",
                                    "", "LinuxImpl.cpp: CLinuxImpl::LoadLibrary Load with Absolute Name", kLeaving,
                                    kEntering,
                                    "LinuxImpl.cpp: dlopen failed. Error2 : " + kSecond +
                                        ": cannot open shared object file: No such file or directory",
                                    "", "LinuxImpl.cpp: CLinuxImpl::LoadLibrary Load with Absolute Name", kLeaving,
                                    "LinuxImpl.cpp: InstallZirk: KEVO Zirk Not Present"};
        // Guards the subtraction below: with a shorter log, the iterator would point before the
        // first line.
        ASSERT_GE(installLog.size(), kevoLog.size());
        EXPECT_EQ(Lines(installLog.end() - static_cast<long>(kevoLog.size()), installLog.end()), kevoLog);

        // The API was not there before, so the uninstall script runs anyway.
        EXPECT_TRUE(CPlatformLayer::UninstallZirk());
        // A failed uninstall returns true and adds no line to the log, in contrast to the success
        // line of the other tests.
        EXPECT_EQ(log.lines(), installLog);
        EXPECT_EQ(pkg.scriptCalls(), (Lines{pkg.folder() + "//zebtolvaninstall.sh install",
                                            pkg.folder() + "//zebtolvaninstall.sh uninstall"}));
    });
}

TEST(ZirkInstall, LoadZirkLibraryFallsBackToTheLoadersSearch)
{
    struct Case {
        const char* sysname;
        std::string placed;  // host path of the library, or empty
        std::string name;
        bool loads;
        Lines failures;
    };
    // The cases cover a hit in the folder (no failure line), a library that just the loader's own
    // search finds (libm.so.6, one line) and a name found nowhere (two lines, null handle).
    const Case cases[] = {
        {"Linux", kFolder + "libwexfrm.so", "libwexfrm.so", true, {}},
        {"VMkernel", kEsxiFolder + kSecond, kSecond, true, {}},
        {"VMkernel", "", "libm.so.6", true,
         {"LinuxImpl.cpp: LoadZirkLibrary: Unable to Load libm.so.6 from " + kEsxiFolder}},
        {"Linux", "", "libwexfrm.so", false,
         {"LinuxImpl.cpp: LoadZirkLibrary: Unable to Load libwexfrm.so from " + kFolder,
          "LinuxImpl.cpp: LoadZirkLibrary: Unable to Load libwexfrm.so from KEVO"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sysname + (" " + c.name));
        inFreshProcess([&] {
            HostScenario host;
            host.set("uname.sysname", c.sysname);
            if (!c.placed.empty()) {
                host.place(c.placed, "");
                std::filesystem::copy_file(FIXTURE_MODULE, host.hostFile(c.placed),
                                           std::filesystem::copy_options::overwrite_existing);
            }
            DebugLog log;
            void* hModule = CPlatformLayer::LoadZirkLibrary(c.name);
            EXPECT_EQ(hModule != nullptr, c.loads);
            Lines failures;
            for (const std::string& line : log.lines()) {
                // LoadLibrary logs lines of its own during each attempt; just those naming
                // LoadZirkLibrary tell which stage failed.
                if (line.find("LoadZirkLibrary") != std::string::npos) {
                    failures.push_back(line);
                }
            }
            EXPECT_EQ(failures, c.failures);
            CPlatformLayer::FreeLibrary(hModule);
        });
    }
}

}  // namespace
