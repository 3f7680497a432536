// CPlatformLayer: static forwarders to the one process-wide IPlatformImpl.
#ifndef BASEUTILS_PLATFORMLAYER_H
#define BASEUTILS_PLATFORMLAYER_H

#include <string>
#include <vector>

#include "IPlatformImpl.h"

// The functions are static, so callers need no CPlatformLayer object. They mirror IPlatformImpl,
// with two loaders spelled differently: Load_Library and Load_Library_without_Customization. A
// function added to the interface needs its counterpart here before callers can use it this way.
class CPlatformLayer {
public:
    CPlatformLayer();
    ~CPlatformLayer();

    // Typed as the interface, so the queries that only CLinuxImpl declares cannot be reached
    // through the result without a cast.
    static IPlatformImpl* GetPlatform();

    static bool isZIRKInstalled();
    static int InstallZirk();
    static bool UninstallZirk();
    static void* Load_Library(const std::string& strModuleName);
    static void FreeLibrary(void* hModule);
    static void* GetProcAddress(void* hModule, const std::string& strSymbol);
    static int ExecuteCmd(const std::string& strCmd, bool bFlag, const long& lValue);
    static int ExecuteCmdNoWait(const std::string& strCmd, bool bFlag, const long& lValue);
    static void Sleep(int nSeconds);
    static std::string getCurrentDirectory();
    static std::string getCurrentProcessDirectory();
    static bool setCurrentDirectory(const std::string& strFolder);
    static std::vector<std::string> GetFileList(std::string& strFolder);
    static std::vector<std::string> GetFileListName(std::string& strFolder);
    static bool IsFileExits(const std::string& strFileName);
    static bool IsFileExistsAbs(const std::string& strFilePath);
    static void* LoadZirkLibrary(const std::string& strLibraryName);
    static bool isUSBblacklisted();
    static void unloadUSB();
    static void* Load_Library_without_Customization(const std::string& strModuleName);

    // Creates or empties the debug switch file in the working directory.
    static bool CreateEmptyZEBDebuLogFile();

private:
    // One pointer for all CPlatformLayer objects; it exists independently of them.
    static IPlatformImpl* m_pPlatformImpl;
};

#endif
