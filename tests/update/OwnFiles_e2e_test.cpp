// ctrlpkg -i and -u with a FIFO in place of a file that the run opens by a
// name of its own: a plug-in module, a storelib library (also the ESX builds
// on an ESX host), the release file /etc/vmware-release, the debug log under
// its default names and the switch file zebdebuglog, and an image that turns
// into a FIFO right after its check. No run waits on the FIFO: each ends as
// it does when the file is missing. A name after -d stays the caller's
// choice, and the run never flashes the file that its debug log writes to.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "LogLines.h"
#include "UpdatePackage.h"

namespace {

// A run that is still going after this long hangs: it is killed and fails.
const unsigned int kRunTimeLimitSeconds = 10;

const std::vector<std::string> kNone;

bool isFifo(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

void makeFifo(const std::string& path)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::filesystem::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
}

bool contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The lines of a debug log with the package folder's path written as PKG, so
// that the logs of two packages compare.
std::vector<std::string> logOf(const UpdatePackage& pkg, const std::string& name)
{
    std::vector<std::string> out;
    for (std::string line : logLines(pkg.file(name))) {
        for (size_t at = line.find(pkg.path()); at != std::string::npos; at = line.find(pkg.path(), at)) {
            line.replace(at, pkg.path().size(), "PKG");
        }
        out.push_back(line);
    }
    return out;
}

// Everything that an -i run and a following -u run of a package leave: the
// exit statuses, the documents, the debug logs, the commands that reached
// storelib, the flashes, the mpt requests and the host commands.
struct Seen {
    int inventoryExit = -1;
    int updateExit = -1;
    std::string inventoryDoc;
    std::string updateDoc;
    std::vector<std::string> inventoryLog;
    std::vector<std::string> updateLog;
    std::vector<std::string> commands;
    std::vector<std::string> flashes;
    std::vector<std::string> mpt;
    std::vector<std::string> hostCommands;
};

Seen runBoth(const UpdatePackage& pkg)
{
    Seen seen;
    seen.inventoryExit = pkg.run({"-i", "-o", "inventory.xml", "-d"}).nExitStatus;
    seen.inventoryDoc = pkg.read("inventory.xml");
    seen.inventoryLog = logOf(pkg, "debug_inv.log");
    seen.updateExit = pkg.run({"-u", "-o", "update.xml", "-d"}).nExitStatus;
    seen.updateDoc = pkg.read("update.xml");
    seen.updateLog = logOf(pkg, "debug_update.log");
    seen.commands = pkg.commands(kCommandFields);
    seen.flashes = pkg.flashes({"lib", "ctrlId", "dataSize", "digest", "status"});
    seen.mpt = pkg.mpt();
    seen.hostCommands = pkg.host().commands();
    return seen;
}

void expectSame(const Seen& fifo, const Seen& missing)
{
    EXPECT_EQ(fifo.inventoryExit, missing.inventoryExit);
    EXPECT_EQ(fifo.updateExit, missing.updateExit);
    EXPECT_EQ(fifo.inventoryDoc, missing.inventoryDoc);
    EXPECT_EQ(fifo.updateDoc, missing.updateDoc);
    EXPECT_TRUE(parsedInventory(fifo.inventoryDoc));
    EXPECT_TRUE(parsedUpdate(fifo.updateDoc));
    EXPECT_EQ(fifo.inventoryLog, missing.inventoryLog);
    EXPECT_EQ(fifo.updateLog, missing.updateLog);
    EXPECT_EQ(fifo.commands, missing.commands);
    EXPECT_EQ(fifo.flashes, missing.flashes);
    EXPECT_EQ(fifo.mpt, missing.mpt);
    EXPECT_EQ(fifo.hostCommands, missing.hostCommands);
}

// The two controllers with their images; on an ESX host the storelib
// double's builds stand in the ESX folders too.
void twoControllerPackage(UpdatePackage& pkg, bool esx)
{
    pkg.timeLimit(kRunTimeLimitSeconds);
    pkg.twoControllers();
    pkg.catalogue({kPort8Image, kPort16Image});
    pkg.image("HBA8P.rom");
    pkg.image("HBA16P.rom");
    if (esx) {
        pkg.host().set("uname.sysname", "VMkernel");
        std::filesystem::create_directories(pkg.file("ESX"));
        std::filesystem::create_directories(pkg.file("enumerator/ESX"));
        const std::string build = STORELIBSIM_PACKAGE_DIR;
        std::filesystem::create_symlink(build + "/libstorelib.so", pkg.file("ESX/libstorelib.so"));
        std::filesystem::create_symlink(build + "/libstorelibir.so", pkg.file("ESX/libstorelibir.so"));
        std::filesystem::create_symlink(build + "/libstorelibit.so", pkg.file("enumerator/ESX/libstorelibit.so"));
    }
}

struct FileCase {
    const char* title;
    std::string path;    // in the package folder, or a host path
    bool hostPath;       // a fixed host path, kept by the host double
    bool esx;            // an ESX host (a root process on ESXi)
    std::string loaded;  // the name the loader would get; empty: none
    // The missing file is a dangling link: the enumerator folder must still
    // list the name that selects libstorelibit.
    bool dangling = false;
};

// Each file as a FIFO ends the runs as the missing file does: the same
// documents, exit statuses, debug logs (the " doesnt exist" lines of a module
// included) and journals, and the loader never gets the path.
TEST(OwnFiles, AFifoInPlaceOfAFileThatTheRunNamesItselfIsAMissingFile)
{
    const std::vector<FileCase> cases = {
        {"the inventory module", "libCtrlScan.so", false, false, "./libCtrlScan.so"},
        {"the update module", "libCtrlFlash.so", false, false, "./libCtrlFlash.so"},
        {"libstorelib", "libstorelib.so", false, false, "./libstorelib.so"},
        {"libstorelibir", "libstorelibir.so", false, false, "./libstorelibir.so"},
        {"libstorelibit", "enumerator/libstorelibit.so", false, false, "enumerator//./libstorelibit.so", true},
        {"the ESX libstorelib", "ESX/libstorelib.so", false, true, "ESX/libstorelib.so"},
        {"the ESX libstorelibir", "ESX/libstorelibir.so", false, true, "ESX/libstorelibir.so"},
        {"the ESX libstorelibit", "enumerator/ESX/libstorelibit.so", false, true,
         "enumerator//ESX/libstorelibit.so"},
        {"the release file", "/etc/vmware-release", true, false, ""},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.title);
        // One package at a time: each names its own host scenario for the runs.
        Seen seenMissing;
        {
            UpdatePackage missing;
            twoControllerPackage(missing, c.esx);
            if (!c.hostPath) {
                std::filesystem::remove(missing.file(c.path));
            }
            if (c.dangling) {
                std::filesystem::create_symlink(missing.file("nothing-here"), missing.file(c.path));
            }
            seenMissing = runBoth(missing);
        }
        UpdatePackage fifo;
        twoControllerPackage(fifo, c.esx);
        const std::string fifoPath = c.hostPath ? fifo.host().hostFile(c.path) : fifo.file(c.path);
        makeFifo(fifoPath);
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
        expectSame(runBoth(fifo), seenMissing);
        EXPECT_TRUE(isFifo(fifoPath));
        if (!c.loaded.empty()) {
            EXPECT_FALSE(contains(fifo.host().journal("dlopen: "), c.loaded));
        }
    }
}

// The ESX release file is read before any command: as a FIFO it is a missing
// one, so a root process on that host takes the Linux files.
TEST(OwnFiles, ARootProcessWithAFifoAsReleaseFileTakesTheLinuxFiles)
{
    UpdatePackage pkg;
    twoControllerPackage(pkg, false);
    makeFifo(pkg.host().hostFile("/etc/vmware-release"));
    runBoth(pkg);
    const std::vector<std::string> loads = pkg.host().journal("dlopen: ");
    EXPECT_TRUE(contains(loads, "./libstorelib.so"));
    EXPECT_TRUE(contains(loads, "enumerator//./libstorelibit.so"));
    EXPECT_EQ(pkg.flashes({"lib", "status"}),
              (std::vector<std::string>{"lib=storelibit status=0x00000000", "lib=storelibir status=0x00000000"}));
}

const std::vector<std::string> kLogNames = {"debug_inv.log", "debug_update.log", "baseutils.log", "debug.log"};

struct LogCase {
    const char* title;
    std::vector<std::string> fifos;
    bool switchFile;  // a regular zebdebuglog before the run
    std::vector<std::string> args;
    std::string log;  // the file that receives the log; empty: none
};

// A default log name that is a FIFO is a log that cannot be opened: the
// catalogue reader's baseutils.log takes over while the switch file is
// there; a FIFO zebdebuglog is a switch file that is not there.
TEST(OwnFiles, DebugLogAndSwitchFileAsFifos)
{
    const std::vector<LogCase> cases = {
        {"debug_inv.log", {"debug_inv.log"}, false, {"-i", "-o", "out.xml", "-d"}, "baseutils.log"},
        {"debug_update.log after -d", {"debug_update.log"}, false, {"-u", "-o", "out.xml", "-d"}, "baseutils.log"},
        {"debug_update.log for the switch file", {"debug_update.log"}, true, {"-u", "-o", "out.xml"},
         "baseutils.log"},
        {"debug_inv.log and baseutils.log", {"debug_inv.log", "baseutils.log"}, false,
         {"-i", "-o", "out.xml", "-d"}, ""},
        {"baseutils.log after -d alone", {"baseutils.log"}, false, {"-d", "-o", "out.xml"}, ""},
        {"zebdebuglog", {"zebdebuglog"}, false, {"-i", "-o", "out.xml"}, ""},
        {"zebdebuglog after -d", {"zebdebuglog"}, false, {"-u", "-o", "out.xml", "-d"}, "debug_update.log"},
    };
    for (const LogCase& c : cases) {
        SCOPED_TRACE(c.title);
        UpdatePackage pkg;
        pkg.timeLimit(kRunTimeLimitSeconds);
        pkg.oneController();
        pkg.catalogue({kPort16Image});
        pkg.image("HBA16P.rom");
        if (c.switchFile) {
            pkg.write("zebdebuglog", "");
        }
        for (const std::string& name : c.fifos) {
            makeFifo(pkg.file(name));
        }
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
        const bool update = c.args.front() == "-u";

        RunResult result = pkg.run(c.args);
        EXPECT_EQ(result.nExitStatus, 0);
        const std::string doc = pkg.read("out.xml");
        if (update) {
            EXPECT_EQ(doc, updateDocument({updateRecord(kPort16, 0, true)}));
            EXPECT_TRUE(parsedUpdate(doc));
        } else {
            EXPECT_EQ(doc, inventoryDocument({pciRecord("1f3a", "e4", "1f3a", "c02", "16.00.02.00",
                                                        "SAS HBA 16-port Controller 0", "FRMW")}));
            EXPECT_TRUE(parsedInventory(doc));
        }
        for (const std::string& name : c.fifos) {
            EXPECT_TRUE(isFifo(pkg.file(name))) << name;
        }
        for (const std::string& name : kLogNames) {
            if (name != c.log && !contains(c.fifos, name)) {
                EXPECT_FALSE(pkg.exists(name)) << name;
            }
        }
        if (!c.log.empty()) {
            const std::vector<std::string> log = logOf(pkg, c.log);
            EXPECT_TRUE(contains(log, "LinuxImpl.cpp: CLinuxImpl::LoadLibrary - Entering"));
            EXPECT_EQ(contains(log, "LinuxImpl.cpp: CLinuxImpl::IsFileExistsAbs() File name PKG/zebdebuglog doesnt exist"),
                      contains(c.fifos, "zebdebuglog"));
        }
    }
}

// A FIFO named after -d is opened as the caller asks: with a reader at its
// other end the run goes on, and the FIFO stays the run's log (baseutils.log
// never takes over, as it does for a FIFO under a default name).
TEST(OwnFiles, AFifoNamedAfterDebugIsTheCallersChoice)
{
    UpdatePackage pkg;
    pkg.timeLimit(kRunTimeLimitSeconds);
    pkg.oneController();
    pkg.catalogue({kPort16Image});
    pkg.image("HBA16P.rom");
    const std::string pipe = pkg.file("pipe.log");
    makeFifo(pipe);
    if (::testing::Test::HasFatalFailure()) {
        return;
    }
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // Drained while the run goes on, so that a full pipe never holds it.
    std::atomic<bool> done(false);
    std::thread drain([&] {
        char buffer[4096];
        while (!done) {
            if (read(reader, buffer, sizeof(buffer)) <= 0) {
                usleep(1000);
            }
        }
    });

    RunResult result = pkg.run({"-u", "-o", "update.xml", "-d", "pipe.log"});
    done = true;
    drain.join();
    close(reader);

    EXPECT_EQ(result.nExitStatus, 0);
    EXPECT_EQ(pkg.read("update.xml"), updateDocument({updateRecord(kPort16, 0, true)}));
    EXPECT_EQ(pkg.flashes({"ctrlId"}), std::vector<std::string>{"ctrlId=0x05000000"});
    EXPECT_TRUE(isFifo(pipe));
    EXPECT_TRUE(pkg.exists("zebdebuglog"));
    EXPECT_FALSE(pkg.exists("baseutils.log"));
    EXPECT_FALSE(pkg.exists("debug_update.log"));
}

// The image turns into a FIFO right after the image store's check by path:
// that is no image, so the controller fails without flash or reset.
TEST(OwnFiles, AnImageSwappedForAFifoAfterItsCheckIsNotFound)
{
    UpdatePackage pkg;
    pkg.timeLimit(kRunTimeLimitSeconds);
    pkg.oneController();
    pkg.catalogue({kPort16Image});
    pkg.image("HBA16P.rom");
    pkg.host().set("stat.swap", "HBA16P.rom");

    RunResult result = pkg.run({"-u", "-o", "update.xml", "-d"});
    EXPECT_EQ(result.nExitStatus, 1);
    const std::string doc = pkg.read("update.xml");
    EXPECT_EQ(doc, updateDocument({updateRecord(kPort16, 0, false)}));
    std::vector<std::string> statuses;
    EXPECT_TRUE(parsedUpdate(doc, &statuses));
    EXPECT_EQ(statuses, std::vector<std::string>{parsedStatus(false)});
    EXPECT_EQ(pkg.host().journal("stat.swap "), std::vector<std::string>{pkg.file("payload/HBA16P.rom")});
    EXPECT_TRUE(isFifo(pkg.file("payload/HBA16P.rom")));
    EXPECT_EQ(pkg.flashes({"ctrlId"}), kNone);
    EXPECT_EQ(pkg.hardResets(), kNone);
}

struct DebugImageCase {
    const char* title;
    std::vector<std::string> args;
    std::string linkedAsImage;  // a file hard-linked as payload/HBA16P.rom; empty: none
    bool flashed;
};

// The image store refuses the file that the run's debug log writes to, by
// device and inode, under whatever name the payload folder lists it; a log
// elsewhere leaves the flash as it is.
TEST(OwnFiles, TheDebugLogsOwnFileIsNeverFlashed)
{
    const std::vector<DebugImageCase> cases = {
        {"-d naming the image", {"-u", "-o", "update.xml", "-d", "payload/HBA16P.rom"}, "", false},
        {"-d naming a hard link of the image", {"-u", "-o", "update.xml", "-d", "run.log"}, "run.log", false},
        {"the default log hard-linked as the image", {"-u", "-o", "update.xml", "-d"}, "debug_update.log", false},
        {"-d naming another payload file", {"-u", "-o", "update.xml", "-d", "payload/run.log"}, "", true},
    };
    for (const DebugImageCase& c : cases) {
        SCOPED_TRACE(c.title);
        UpdatePackage pkg;
        pkg.timeLimit(kRunTimeLimitSeconds);
        pkg.oneController();
        pkg.catalogue({kPort16Image});
        const std::string image = pkg.image("HBA16P.rom");
        if (!c.linkedAsImage.empty()) {
            std::filesystem::remove(pkg.file("payload/HBA16P.rom"));
            pkg.write(c.linkedAsImage, image);
            std::filesystem::create_hard_link(pkg.file(c.linkedAsImage), pkg.file("payload/HBA16P.rom"));
        }

        RunResult result = pkg.run(c.args);
        EXPECT_EQ(result.nExitStatus, c.flashed ? 0 : 1);
        const std::string doc = pkg.read("update.xml");
        EXPECT_EQ(doc, updateDocument({updateRecord(kPort16, 0, c.flashed)}));
        EXPECT_TRUE(parsedUpdate(doc));
        EXPECT_EQ(pkg.flashes({"ctrlId", "dataSize", "digest"}),
                  c.flashed ? std::vector<std::string>{"ctrlId=0x05000000 dataSize=3000 digest=" +
                                                       storelibsim::digest(image.data(), image.size())}
                            : kNone);
        EXPECT_EQ(pkg.hardResets().size(), c.flashed ? 1u : 0u);
        // The named file holds the log, as the caller asked.
        const std::string logFile = c.args.size() > 4 ? c.args[4] : "debug_update.log";
        EXPECT_TRUE(contains(logLines(pkg.file(logFile)),
                             "QAVCoreMain.cpp: CIEController::Execute Debug Logger -> initialized"));
    }
}

}  // namespace
