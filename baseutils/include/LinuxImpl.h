// CLinuxImpl: the Linux (and VMware ESX/ESXi) platform implementation.
#ifndef BASEUTILS_LINUXIMPL_H
#define BASEUTILS_LINUXIMPL_H

#include "IPlatformImpl.h"

// Implements every pure virtual function of IPlatformImpl, which is what allows objects of it to
// be created. The override marks turn a signature that drifts from the interface into a compile
// error instead of a new, unrelated function.
class CLinuxImpl : public IPlatformImpl {
public:
    CLinuxImpl();
    ~CLinuxImpl();

    bool isZIRKInstalled() override;
    int InstallZirk() override;
    bool UninstallZirk() override;
    void* LoadLibrary(const std::string& strModuleName) override;
    void FreeLibrary(void* hModule) override;
    void* GetProcAddress(void* hModule, const std::string& strSymbol) override;
    int ExecuteCmd(const std::string& strCmd, bool bFlag, const long& lValue) override;
    int ExecuteCmdNoWait(const std::string& strCmd, bool bFlag, const long& lValue) override;
    void Sleep(int nSeconds) override;
    std::string getCurrentDirectory() override;
    std::string getCurrentProcessDirectory() override;
    bool setCurrentDirectory(const std::string& strFolder) override;
    std::vector<std::string> GetFileList(std::string& strFolder) override;
    std::vector<std::string> GetFileListName(std::string& strFolder) override;
    bool IsFileExits(const std::string& strFileName) override;
    bool IsFileExistsAbs(const std::string& strFilePath) override;
    void* LoadZirkLibrary(const std::string& strLibraryName) override;
    bool isUSBblacklisted() override;
    void unloadUSB() override;
    void* LoadLibrarywithoutCustomization(const std::string& strModuleName) override;

    // These four queries are not part of IPlatformImpl, so they can be called only through a
    // CLinuxImpl, and changing them leaves the order of the interface's virtual table alone.
    bool isESXiSystem();
    bool isESXSystem();
    bool isKEVOZIRKInstalled();
    bool isUSBStorageStaticallyLinked();

    // The flags and the count are static: they belong to the process rather than to one object,
    // and a second CLinuxImpl would see and change the same values.
    static bool bZIRKAlreadyInstalled;
    static int nZIRKInstallRefCount;
    static bool bUSBBlacklistCheckDone;
    static bool bUSBDriverLoadedByZEB;
    static bool bUSBDriverNotLoaded;
};

#endif
