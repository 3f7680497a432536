// CPlatformLayer: creates the one platform object on first use and forwards
// every operation to it unchanged.
#include "PlatformLayer.h"

#include <cstdio>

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

// Done here with C stdio instead of through the platform object. The constructors in
// SoftwareComponentInfo.cpp test for this same file name before they initialize the logger.
bool CPlatformLayer::CreateEmptyZEBDebuLogFile()
{
    // Mode "w" creates the file or cuts an existing one to zero length, so earlier content is
    // lost.
    FILE* pFile = std::fopen(strEnableLogFileName, "w");
    if (pFile == nullptr) {
        return false;
    }
    std::fclose(pFile);
    return true;
}
