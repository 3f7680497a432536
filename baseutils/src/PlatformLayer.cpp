// CPlatformLayer: creates the one platform object on first use and forwards
// every operation to it unchanged.
#include "PlatformLayer.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "LinuxImpl.h"
#include "Logger.h"

// Static, so callers across the process share one object; null means it has not been created yet.
IPlatformImpl* CPlatformLayer::m_pPlatformImpl = nullptr;

CPlatformLayer::CPlatformLayer() {}

CPlatformLayer::~CPlatformLayer() {}

// Every forwarding method below reaches the pointer through this call, which is what makes
// creation on first use work whichever operation comes first. Callers borrow the object: the
// static member keeps pointing at it, so they must not delete it.
IPlatformImpl* CPlatformLayer::GetPlatform()
{
    if (m_pPlatformImpl == nullptr) {
        // The concrete class is named only here; the rest of the layer knows just the interface.
        m_pPlatformImpl = new CLinuxImpl();
    }
    return m_pPlatformImpl;
}

bool CPlatformLayer::isZIRKInstalled()
{
    return GetPlatform()->isZIRKInstalled();
}

int CPlatformLayer::InstallZirk()
{
    return GetPlatform()->InstallZirk();
}

bool CPlatformLayer::UninstallZirk()
{
    return GetPlatform()->UninstallZirk();
}

void* CPlatformLayer::Load_Library(const std::string& strModuleName)
{
    return GetPlatform()->LoadLibrary(strModuleName);
}

void CPlatformLayer::FreeLibrary(void* hModule)
{
    GetPlatform()->FreeLibrary(hModule);
}

void* CPlatformLayer::GetProcAddress(void* hModule, const std::string& strSymbol)
{
    return GetPlatform()->GetProcAddress(hModule, strSymbol);
}

int CPlatformLayer::ExecuteCmd(const std::string& strCmd, bool bFlag, const long& lValue)
{
    return GetPlatform()->ExecuteCmd(strCmd, bFlag, lValue);
}

int CPlatformLayer::ExecuteCmdNoWait(const std::string& strCmd, bool bFlag, const long& lValue)
{
    return GetPlatform()->ExecuteCmdNoWait(strCmd, bFlag, lValue);
}

void CPlatformLayer::Sleep(int nSeconds)
{
    GetPlatform()->Sleep(nSeconds);
}

std::string CPlatformLayer::getCurrentDirectory()
{
    return GetPlatform()->getCurrentDirectory();
}

std::string CPlatformLayer::getCurrentProcessDirectory()
{
    return GetPlatform()->getCurrentProcessDirectory();
}

bool CPlatformLayer::setCurrentDirectory(const std::string& strFolder)
{
    return GetPlatform()->setCurrentDirectory(strFolder);
}

// The folder is a non-const reference handed on as it is, so callers need a named string and
// cannot pass a temporary.
std::vector<std::string> CPlatformLayer::GetFileList(std::string& strFolder)
{
    return GetPlatform()->GetFileList(strFolder);
}

std::vector<std::string> CPlatformLayer::GetFileListName(std::string& strFolder)
{
    return GetPlatform()->GetFileListName(strFolder);
}

bool CPlatformLayer::IsFileExits(const std::string& strFileName)
{
    return GetPlatform()->IsFileExits(strFileName);
}

bool CPlatformLayer::IsFileExistsAbs(const std::string& strFilePath)
{
    return GetPlatform()->IsFileExistsAbs(strFilePath);
}

void* CPlatformLayer::LoadZirkLibrary(const std::string& strLibraryName)
{
    return GetPlatform()->LoadZirkLibrary(strLibraryName);
}

bool CPlatformLayer::isUSBblacklisted()
{
    return GetPlatform()->isUSBblacklisted();
}

void CPlatformLayer::unloadUSB()
{
    GetPlatform()->unloadUSB();
}

void* CPlatformLayer::Load_Library_without_Customization(const std::string& strModuleName)
{
    return GetPlatform()->LoadLibrarywithoutCustomization(strModuleName);
}

// A switch file that is no regular file counts as one that cannot be made.
bool CPlatformLayer::CreateEmptyZEBDebuLogFile()
{
    int nFd = OpenRegularFile(strEnableLogFileName, O_WRONLY | O_CREAT | O_TRUNC);
    if (nFd < 0) {
        return false;
    }
    close(nFd);
    return true;
}

int CPlatformLayer::OpenRegularFile(const std::string& strPath, int nFlags, bool* pbNotRegular)
{
    bool bNotRegular = false;
    if (pbNotRegular == nullptr) {
        pbNotRegular = &bNotRegular;
    }
    *pbNotRegular = false;
    // Refused before any open, so that a device node is not even opened.
    struct stat info;
    if (stat(strPath.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        *pbNotRegular = true;
        return -1;
    }
    // The open does not truncate: whatever stands there now is not known yet.
    int nFd = open(strPath.c_str(), (nFlags & ~O_TRUNC) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (nFd < 0) {
        return -1;
    }
    if (fstat(nFd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *pbNotRegular = true;
        close(nFd);
        return -1;
    }
    if ((nFlags & O_TRUNC) != 0 && ftruncate(nFd, 0) != 0) {
        close(nFd);
        return -1;
    }
    int nStatusFlags = fcntl(nFd, F_GETFL);
    if (nStatusFlags != -1) {
        fcntl(nFd, F_SETFL, nStatusFlags & ~O_NONBLOCK);
    }
    return nFd;
}

namespace {

// A module and an address: whether the address lies in the module's code.
struct SCodeSearch {
    const struct link_map* pModule;
    ElfW(Addr) nAddress;
    bool bInCode;
};

int findInCode(struct dl_phdr_info* pInfo, size_t, void* pData)
{
    SCodeSearch* pSearch = static_cast<SCodeSearch*>(pData);
    const char* pszName = pSearch->pModule->l_name != nullptr ? pSearch->pModule->l_name : "";
    if (pInfo->dlpi_addr != pSearch->pModule->l_addr ||
        std::strcmp(pInfo->dlpi_name != nullptr ? pInfo->dlpi_name : "", pszName) != 0) {
        return 0;
    }
    for (ElfW(Half) i = 0; i < pInfo->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = pInfo->dlpi_phdr[i];
        const ElfW(Addr) nStart = pInfo->dlpi_addr + segment.p_vaddr;
        if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0 && pSearch->nAddress >= nStart &&
            pSearch->nAddress - nStart < segment.p_memsz) {
            pSearch->bInCode = true;
        }
    }
    return 1;
}

}  // namespace

bool CPlatformLayer::DefinesSymbol(void* hModule, void* pSymbol)
{
    if (hModule == nullptr || pSymbol == nullptr) {
        return false;
    }
    Dl_info info;
    struct link_map* pOwner = nullptr;
    struct link_map* pModule = nullptr;
    if (dladdr1(pSymbol, &info, reinterpret_cast<void**>(&pOwner), RTLD_DL_LINKMAP) == 0 ||
        dlinfo(hModule, RTLD_DI_LINKMAP, &pModule) != 0) {
        return false;
    }
    if (pOwner == nullptr || pOwner != pModule) {
        return false;
    }
    // Only code can be an entry: called, a data symbol would crash the run.
    SCodeSearch search = {pModule, reinterpret_cast<ElfW(Addr)>(pSymbol), false};
    dl_iterate_phdr(&findInCode, &search);
    return search.bInCode;
}
