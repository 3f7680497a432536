// CLinuxImpl: module loading, shell commands, folders and file tests on Linux,
// plus the hardware-management API, usb_storage handling and ESX detection.
#include "LinuxImpl.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <strings.h>

#include "Logger.h"
#include "PlatformLayer.h"

// Puts Linux system calls and shell commands behind one class and builds two stateful jobs on
// them. InstallZirk and UninstallZirk work as a pair around a reference count, running the package
// script only when the library was not found beforehand. isUSBblacklisted probes for usb_storage,
// loads it if needed and caches the answer, and unloadUSB undoes that load and clears the cache.
// The state of both jobs is static, so all CLinuxImpl objects in the process share it.
#define LINUXIMPL_LOG(text) CLogger::GetInstance()->log(__FILE__, __LINE__, std::string(text))

// Set by the InstallZirk call that starts the count; tells UninstallZirk to leave alone a library
// that was there before.
bool CLinuxImpl::bZIRKAlreadyInstalled = false;
// InstallZirk calls not yet matched by UninstallZirk.
int CLinuxImpl::nZIRKInstallRefCount = 0;
// While true, isUSBblacklisted answers from bUSBDriverNotLoaded instead of probing again.
bool CLinuxImpl::bUSBBlacklistCheckDone = false;
// Set only when the probe itself brought the module in, so unloadUSB never removes one that was
// already loaded.
bool CLinuxImpl::bUSBDriverLoadedByZEB = false;
bool CLinuxImpl::bUSBDriverNotLoaded = false;

namespace {

#ifdef CTRLPKG_32BIT
// The folder constants end in a slash because library names are appended to them directly.
const char kZirkFolder[] = "/opt/vantor/zeb/lib/";
const char kZirkSecondLibrary[] = "libwexfrm32.so";
#else
const char kZirkFolder[] = "/opt/vantor/zeb64/lib/";
const char kZirkSecondLibrary[] = "libwexfrm64.so";
#endif
const char kZirkEsxiFolder[] = "/scratch/opt/vantor/zeb/lib/";
const char kZirkFirstLibrary[] = "libwexfrm.so";
// Appended after the quoted folder, so the blank still separates script and argument: '/opt/pkg/'
// gives '/opt/pkg/'/zebtolvaninstall.sh install. The doubled slash is harmless in a path.
const char kInstallSuffix[] = "/zebtolvaninstall.sh install";
const char kUninstallSuffix[] = "/zebtolvaninstall.sh uninstall";
const char kEsxReleaseFile[] = "/etc/vmware-release";
const char kEsxiKernelName[] = "VMkernel";

// The exit status of a pipeline is that of its last command, so 0 means grep found the module in
// the list.
const char kUsbPresenceCmd[] = "lsmod | grep usb_storage  > /dev/null 2>&1";
const char kUsbLoadCmd[] = "modprobe usb_storage  > /dev/null 2>&1";
const char kUsbRemovalCmd[] = "rmmod usb_storage  > /dev/null 2>&1";
// The bracket accepts both usb-storage and usb_storage, and the shell fills in the release of the
// running kernel.
const char kUsbBuiltinCmd[] =
    "grep -i \"usb[-_]storage.ko\" /lib/modules/$(uname -r)/modules.builtin  > /dev/null 2>&1";
// With a one-second pause after each failed try, unloadUSB can block for about a minute.
const int kUsbRemovalTries = 59;

const size_t kPathBufferSize = 2048;
// Beyond this a link's target is taken as unreadable rather than grown for.
const size_t kPathBufferLimit = 1 << 20;

// Lets unique_ptr close the folder on every way out of listFolder. unique_ptr does not call its
// deleter for a null pointer, so a failed opendir needs no extra care.
struct DirCloser {
    void operator()(DIR* pDir) const { closedir(pDir); }
};

// The working directory whatever its length; empty when it cannot be read.
std::string readWorkingDirectory()
{
    // getcwd sizes the buffer itself, for a path of any length: one longer
    // than the kernel's limit is walked up folder by folder. A bounded
    // buffer would give "/" for a deep package folder.
    char* pszPath = getcwd(nullptr, 0);
    if (pszPath == nullptr) {
        return std::string();
    }
    std::string strPath(pszPath);
    // With a null buffer getcwd allocates through malloc, so the result is released with free,
    // after it has been copied.
    std::free(pszPath);
    return strPath;
}

// The whole target of a link; empty when it cannot be read or is empty.
std::string readLinkTarget(const char* pszLink)
{
    // Tries buffers of 2048, 4096 and so on up to 1048576 bytes.
    for (size_t nSize = kPathBufferSize; nSize <= kPathBufferLimit; nSize *= 2) {
        std::vector<char> buffer(nSize, '\0');
        ssize_t nRead = readlink(pszLink, buffer.data(), buffer.size());
        if (nRead < 0) {
            // A read error does not depend on the buffer size, so a larger one would not help.
            break;
        }
        // readlink cuts a long target without notice and adds no terminator. Only a result shorter
        // than the buffer is known to be whole: 2048 bytes read into 2048 may be cut, so the loop
        // retries with 4096.
        if (static_cast<size_t>(nRead) < buffer.size()) {
            return std::string(buffer.data(), static_cast<size_t>(nRead));
        }
    }
    return std::string();
}

// The path as one shell word, so blanks and shell characters stay literal.
std::string shellQuoted(const std::string& strText)
{
    std::string strQuoted = "'";
    for (char c : strText) {
        if (c == '\'') {
            // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one
            // added and a new one opened: a'b becomes 'a'\''b'.
            strQuoted += "'\\''";
        } else {
            strQuoted += c;
        }
    }
    strQuoted += "'";
    return strQuoted;
}

bool fileOpensForReading(const std::string& strPath)
{
    int nFd = CPlatformLayer::OpenRegularFile(strPath, O_RDONLY);  // a FIFO or folder is not there
    if (nFd < 0) {
        LINUXIMPL_LOG("CLinuxImpl::IsFileExistsAbs() File name " + strPath + " doesnt exist");
        return false;
    }
    close(nFd);
    LINUXIMPL_LOG("CLinuxImpl::IsFileExistsAbs() File name " + strPath + " exist");
    return true;
}

std::string loaderError()
{
    // dlerror clears the pending error as it returns it, so it is called once and kept. It gives
    // null when there is none, which std::string must not be built from.
    const char* pszError = dlerror();
    return pszError != nullptr ? std::string(pszError) : std::string();
}

std::vector<std::string> listFolder(const std::string& strFolder, bool bWithFolder)
{
    std::vector<std::string> entries;
    std::string strListed = strFolder.empty() ? std::string(".") : strFolder;
    std::unique_ptr<DIR, DirCloser> dir(opendir(strListed.c_str()));
    if (!dir) {
        return entries;
    }
    while (struct dirent* pEntry = readdir(dir.get())) {
        std::string strName = pEntry->d_name;
        if (strName == "." || strName == "..") {
            continue;
        }
        entries.push_back(bWithFolder ? strListed + "/" + strName : strName);
    }
    return entries;
}

}  // namespace

CLinuxImpl::CLinuxImpl() {}

CLinuxImpl::~CLinuxImpl() {}

void CLinuxImpl::FreeLibrary(void* hModule)
{
    // Accepts null, so the result of a failed load can be passed straight in.
    if (hModule != nullptr) {
        dlclose(hModule);
    }
}

void* CLinuxImpl::GetProcAddress(void* hModule, const std::string& strSymbol)
{
    // Only the module's own definition: dlsym also searches the libraries
    // that the module depends on (libc's getpid, say).
    void* pSymbol = hModule != nullptr ? dlsym(hModule, strSymbol.c_str()) : nullptr;
    return CPlatformLayer::DefinesSymbol(hModule, pSymbol) ? pSymbol : nullptr;
}

// A bare name goes to the loader's own search; a path is tested first. The
// module binds at once and keeps its symbols to itself.
void* CLinuxImpl::LoadLibrary(const std::string& strModuleName)
{
    LINUXIMPL_LOG("CLinuxImpl::LoadLibrary - Entering");
    void* hModule = nullptr;
    if (strModuleName.empty()) {
        // Nothing is loaded: for an empty name the loader hands back the program itself.
    } else if (strModuleName.find('/') == std::string::npos) {
        hModule = dlopen(strModuleName.c_str(), RTLD_NOW);
        if (hModule == nullptr) {
            LINUXIMPL_LOG("dlopen failed. Error2 : " + loaderError() + "\n");
        }
        LINUXIMPL_LOG("CLinuxImpl::LoadLibrary Load with Absolute Name");
    } else if (IsFileExistsAbs(strModuleName)) {
        LINUXIMPL_LOG("CLinuxImpl::LoadLibrary File Exists Check Passed");
        hModule = dlopen(strModuleName.c_str(), RTLD_NOW);
        if (hModule == nullptr) {
            LINUXIMPL_LOG("dlopen failed. Error1 : " + loaderError() + "\n");
        }
    }
    LINUXIMPL_LOG("CLinuxImpl::LoadLibrary - Leaving");
    return hModule;
}

void* CLinuxImpl::LoadLibrarywithoutCustomization(const std::string& strModuleName)
{
    return LoadLibrary(strModuleName);
}

// The flag and the number are ignored. The result is the wait status of system(), not the plain
// exit code: on Linux an exit code of 1 arrives as 256, so compare it with 0 only.
int CLinuxImpl::ExecuteCmd(const std::string& strCmd, bool, const long&)
{
    return std::system(strCmd.c_str());
}

int CLinuxImpl::ExecuteCmdNoWait(const std::string& strCmd, bool, const long&)
{
    // The shell returns once the job is in the background, so the result says nothing about how
    // the command ended.
    return std::system((strCmd + " &").c_str());
}

void CLinuxImpl::Sleep(int nSeconds)
{
    // nSeconds must not be negative: the cast would turn -1 into 4294967295 seconds.
    sleep(static_cast<unsigned int>(nSeconds));
}

// The closing slash lets callers append a name directly. If the directory cannot be read the
// result is just "/".
std::string CLinuxImpl::getCurrentDirectory()
{
    return readWorkingDirectory() + "/";
}

std::string CLinuxImpl::getCurrentProcessDirectory()
{
    // This link names the running executable, so the result does not depend on the working
    // directory, which serves only as the fallback. For /opt/pkg/tool the method returns
    // "/opt/pkg/".
    std::string strExe = readLinkTarget("/proc/self/exe");
    if (strExe.empty()) {
        LINUXIMPL_LOG("CLinuxImpl::getCurrentProcessDirectory() failed via readlink");
        return readWorkingDirectory() + "/";
    }
    std::string::size_type nSlash = strExe.rfind('/');
    if (nSlash != std::string::npos) {
        strExe.erase(nSlash);
    }
    return strExe + "/";
}

// Callers rely on success being reported even when the change failed.
bool CLinuxImpl::setCurrentDirectory(const std::string& strFolder)
{
    int nIgnored = chdir(strFolder.c_str());
    (void)nIgnored;
    return true;
}

std::vector<std::string> CLinuxImpl::GetFileList(std::string& strFolder)
{
    return listFolder(strFolder, true);
}

std::vector<std::string> CLinuxImpl::GetFileListName(std::string& strFolder)
{
    return listFolder(strFolder, false);
}

// The name is always taken relative to the working directory.
bool CLinuxImpl::IsFileExits(const std::string& strFileName)
{
    return fileOpensForReading(getCurrentDirectory() + strFileName);
}

bool CLinuxImpl::IsFileExistsAbs(const std::string& strFilePath)
{
    return fileOpensForReading(strFilePath);
}

bool CLinuxImpl::isESXiSystem()
{
    struct utsname name;
    // A failing uname counts as not being ESXi.
    if (uname(&name) != 0) {
        return false;
    }
    return strcasecmp(name.sysname, kEsxiKernelName) == 0;
}

namespace {

const size_t kReleaseLineMax = 1023;

// The first line as fgets reads it into 1024 bytes: at most 1023 characters,
// the line end included, up to the first NUL; empty after a read error.
std::string readFirstLine(int nFd)
{
    std::string strLine;
    while (strLine.size() < kReleaseLineMax) {
        char c = '\0';
        ssize_t nRead = read(nFd, &c, 1);
        if (nRead < 0 && errno == EINTR) {
            continue;
        }
        if (nRead < 0) {
            return std::string();
        }
        if (nRead == 0) {
            break;
        }
        strLine += c;
        if (c == '\n') {
            break;
        }
    }
    return strLine.substr(0, strLine.find('\0'));
}

}  // namespace

bool CLinuxImpl::isESXSystem()
{
    if (access(kEsxReleaseFile, F_OK) != 0) {
        return false;
    }
    // A FIFO or a folder under that name is no release file.
    bool bNotRegular = false;
    int nFd = CPlatformLayer::OpenRegularFile(kEsxReleaseFile, O_RDONLY, &bNotRegular);
    if (bNotRegular) {
        return false;
    }
    // A release file that cannot be read counts as an empty line.
    std::string strLine;
    if (nFd >= 0) {
        strLine = readFirstLine(nFd);
        close(nFd);
    }
    std::transform(strLine.begin(), strLine.end(), strLine.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });

    if (strLine.find("vmware esx server 3") != std::string::npos) {
        LINUXIMPL_LOG("getLinuxOSVer: ESX 3 Found");
        return true;
    }
    if (strLine.find("vmware esx 4.1") != std::string::npos) {
        LINUXIMPL_LOG("getLinuxOSVer: ESX 4 Found");
        return true;
    }
    if (strLine.find("vmware esx 4") != std::string::npos) {
        LINUXIMPL_LOG("getLinuxOSVer: ESX 4 Found");
        return true;
    }
    LINUXIMPL_LOG("getLinuxOSVer: Unrecognized VMWare Found");
    return false;
}

// Tests by actually loading a library from the fixed folder, so a file that is present but cannot
// be loaded does not count as installed. The second name is tried only when the first fails.
bool CLinuxImpl::isZIRKInstalled()
{
    std::string strFolder = isESXiSystem() ? kZirkEsxiFolder : kZirkFolder;
    void* hModule = LoadLibrary(strFolder + kZirkFirstLibrary);
    LINUXIMPL_LOG("Load library using " + strFolder + kZirkFirstLibrary);
    if (hModule == nullptr) {
        hModule = LoadLibrary(strFolder + kZirkSecondLibrary);
        if (hModule == nullptr) {
            return false;
        }
    }
    LINUXIMPL_LOG("ZIRK is installed in the system");
    // The load was only a test, so its handle is given back at once.
    FreeLibrary(hModule);
    return true;
}

bool CLinuxImpl::isKEVOZIRKInstalled()
{
    // Bare names make LoadLibrary use the loader's own search instead of the fixed folder that
    // isZIRKInstalled looks in.
    void* hModule = LoadLibrary(kZirkFirstLibrary);
    if (hModule == nullptr) {
        hModule = LoadLibrary(kZirkSecondLibrary);
    }
    if (hModule == nullptr) {
        return false;
    }
    FreeLibrary(hModule);
    return true;
}

// Only the call that finds the count at 0 looks for the library and runs the script; nested calls
// return 0 at once. The count goes up before the outcome is known, so a failed call is counted
// too. Returns 0 for success and 1 when no library was found in the end.
int CLinuxImpl::InstallZirk()
{
    if (nZIRKInstallRefCount++ != 0) {
        return 0;
    }
    // Must be recorded before the script runs; afterwards the test could not tell an earlier
    // installation from this one.
    bZIRKAlreadyInstalled = isZIRKInstalled();
    if (bZIRKAlreadyInstalled) {
        return 0;
    }
    LINUXIMPL_LOG("InstallZirk: Custom Zirk Not Already Present");

    // The folder is quoted: a package path with a blank must not split the command.
    std::string strCmd = shellQuoted(getCurrentProcessDirectory()) + kInstallSuffix;
    LINUXIMPL_LOG("Executimg command: " + strCmd);
    if (ExecuteCmd(strCmd, false, 0) == 0) {
        LINUXIMPL_LOG("InstallZirk: Custome Zirk Installed Successfully");
        return 0;
    }
    LINUXIMPL_LOG("InstallZirk: Zirk Installation Failed");
    // A failed script is still a success if the loader can find a library elsewhere.
    if (isKEVOZIRKInstalled()) {
        LINUXIMPL_LOG("InstallZirk: Found KEVO Zirk");
        return 0;
    }
    LINUXIMPL_LOG("InstallZirk: KEVO Zirk Not Present");
    return 1;
}

// The result is reversed from the usual sense: true means the uninstall script failed. Each call
// must match an earlier InstallZirk. After three installs the first two calls only lower the
// count, and the third does the removal.
bool CLinuxImpl::UninstallZirk()
{
    bool bScriptFailed = false;
    if (--nZIRKInstallRefCount == 0) {
        if (bZIRKAlreadyInstalled) {
            LINUXIMPL_LOG("UninstallZirk: Zirk Uninstalled Successfully");
            return false;
        }
        std::string strCmd = shellQuoted(getCurrentProcessDirectory()) + kUninstallSuffix;
        bScriptFailed = ExecuteCmd(strCmd, false, 0) != 0;
    }
    if (!bScriptFailed) {
        LINUXIMPL_LOG("UninstallZirk: Zirk Uninstalled Successfully");
    }
    return bScriptFailed;
}

// Tries the fixed folder first, then the loader's own search by bare name. Returns null if both
// fail; otherwise the caller holds the handle and releases it with FreeLibrary.
void* CLinuxImpl::LoadZirkLibrary(const std::string& strLibraryName)
{
    std::string strFolder = isESXiSystem() ? kZirkEsxiFolder : kZirkFolder;
    void* hModule = LoadLibrary(strFolder + strLibraryName);
    if (hModule != nullptr) {
        return hModule;
    }
    LINUXIMPL_LOG("LoadZirkLibrary: Unable to Load " + strLibraryName + " from " + strFolder);
    hModule = LoadLibrary(strLibraryName);
    if (hModule == nullptr) {
        LINUXIMPL_LOG("LoadZirkLibrary: Unable to Load " + strLibraryName + " from " + "KEVO");
    }
    return hModule;
}

bool CLinuxImpl::isUSBStorageStaticallyLinked()
{
    LINUXIMPL_LOG(" CLinuxImpl::isUSBStorageStaticallyLinked Start");
    // A driver built into the kernel does not appear in lsmod, so the presence command alone would
    // miss it.
    if (std::system(kUsbBuiltinCmd) == 0) {
        LINUXIMPL_LOG("CLinuxImpl::isUSBStorageStaticallyLinked usb_storage is built with kernel");
        return true;
    }
    LINUXIMPL_LOG(" CLinuxImpl::isUSBStorageStaticallyLinked End");
    return false;
}

// True means usb_storage is neither present nor loadable, whatever the cause. The call can change
// the system, since it loads the module when missing; unloadUSB reverses that.
bool CLinuxImpl::isUSBblacklisted()
{
    LINUXIMPL_LOG(" CLinuxImpl::isUSBblacklisted Start");
    if (isESXiSystem() || isESXSystem()) {
        LINUXIMPL_LOG(" CLinuxImpl::Skipping USB blacklisting check for ESXi and ESX");
        return false;
    }
    if (isUSBStorageStaticallyLinked()) {
        return false;
    }
    // The answer holds until unloadUSB clears it, which also spares repeated shell commands.
    if (bUSBBlacklistCheckDone) {
        LINUXIMPL_LOG(" CLinuxImpl::isUSBblacklisted check has already been performed earlier.");
        LINUXIMPL_LOG(" CLinuxImpl::isUSBblacklisted End");
        return bUSBDriverNotLoaded;
    }

    LINUXIMPL_LOG(" CLinuxImpl::isUSBblacklisted check is being done for the first time.");
    // A module found here leaves both driver flags false, so unloadUSB will not touch it.
    // Otherwise it is loaded and looked for again, so a modprobe that reports success without the
    // module appearing still counts as a failure.
    if (std::system(kUsbPresenceCmd) == 0) {
        LINUXIMPL_LOG("CLinuxImpl::isUSBblacklisted usb_storage module is already present.");
    } else if (std::system(kUsbLoadCmd) != 0 || std::system(kUsbPresenceCmd) != 0) {
        LINUXIMPL_LOG("CLinuxImpl::isUSBblacklisted usb_storage module is not loaded. "
                      "Attempt to load it was unsuccessful.");
        bUSBDriverNotLoaded = true;
    } else {
        LINUXIMPL_LOG("CLinuxImpl::isUSBblacklisted loading usb_storage module is successful.");
        bUSBDriverLoadedByZEB = true;
    }
    LINUXIMPL_LOG(" CLinuxImpl::isUSBblacklisted End");
    bUSBBlacklistCheckDone = true;
    return bUSBDriverNotLoaded;
}

void CLinuxImpl::unloadUSB()
{
    LINUXIMPL_LOG(" CLinuxImpl::unloadUSB Start");
    if (bUSBDriverLoadedByZEB) {
        LINUXIMPL_LOG(" CLinuxImpl::unloadUSB usb module need be unloaded");
        // rmmod refuses a module that is still in use, hence the repeated tries with a pause for
        // users to let go.
        for (int nTry = 0; nTry < kUsbRemovalTries; ++nTry) {
            if (std::system(kUsbRemovalCmd) == 0) {
                LINUXIMPL_LOG("CLinuxImpl::unloadUSB unloading usb module is successful.");
                break;
            }
            sleep(1);
            LINUXIMPL_LOG("CLinuxImpl::unloadUSB unloading usb module is not successful.");
        }
    } else {
        LINUXIMPL_LOG(" CLinuxImpl::unloadUSB is not required.");
    }
    LINUXIMPL_LOG(" CLinuxImpl::unloadUSB End");
    // Clearing all three flags makes the next isUSBblacklisted call probe the system afresh.
    bUSBDriverLoadedByZEB = false;
    bUSBBlacklistCheckDone = false;
    bUSBDriverNotLoaded = false;
}
