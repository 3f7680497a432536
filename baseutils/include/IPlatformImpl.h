// IPlatformImpl: one operating system's implementation behind CPlatformLayer.
// The declaration order is the order of the virtual table; keep it.
#ifndef BASEUTILS_IPLATFORMIMPL_H
#define BASEUTILS_IPLATFORMIMPL_H

#include <string>
#include <vector>

// Library handles and symbol addresses cross this interface as void*, so callers need no system
// headers. There is no virtual destructor: an implementation has to be destroyed through its own
// type, and adding one would alter the virtual table.
class IPlatformImpl {
public:
    virtual bool isZIRKInstalled() = 0;
    virtual int InstallZirk() = 0;
    virtual bool UninstallZirk() = 0;
    virtual void* LoadLibrary(const std::string& strModuleName) = 0;
    virtual void FreeLibrary(void* hModule) = 0;
    virtual void* GetProcAddress(void* hModule, const std::string& strSymbol) = 0;
    virtual int ExecuteCmd(const std::string& strCmd, bool bFlag, const long& lValue) = 0;
    virtual int ExecuteCmdNoWait(const std::string& strCmd, bool bFlag, const long& lValue) = 0;
    virtual void Sleep(int nSeconds) = 0;
    virtual std::string getCurrentDirectory() = 0;
    virtual std::string getCurrentProcessDirectory() = 0;
    virtual bool setCurrentDirectory(const std::string& strFolder) = 0;
    // The folder is a non-const reference here and in GetFileListName, so a caller needs a named
    // string; a literal or temporary does not compile, and an implementation is free to change the
    // text.
    virtual std::vector<std::string> GetFileList(std::string& strFolder) = 0;
    virtual std::vector<std::string> GetFileListName(std::string& strFolder) = 0;
    virtual bool IsFileExits(const std::string& strFileName) = 0;
    virtual bool IsFileExistsAbs(const std::string& strFilePath) = 0;
    virtual void* LoadZirkLibrary(const std::string& strLibraryName) = 0;
    virtual bool isUSBblacklisted() = 0;
    virtual void unloadUSB() = 0;
    virtual void* LoadLibrarywithoutCustomization(const std::string& strModuleName) = 0;
};

#endif
