// CPlatformLayer: static forwarders to the one process-wide IPlatformImpl.
#ifndef BASEUTILS_PLATFORMLAYER_H
#define BASEUTILS_PLATFORMLAYER_H

#include <string>
#include <vector>

#include "IPlatformImpl.h"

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

    // Opens a file that the run names by itself (not one named on the command
    // line) without blocking, and keeps it only when that very file is a
    // regular one, links followed: a FIFO or a device in its place never holds
    // the run. O_TRUNC empties the file once it is known to be regular. The
    // descriptor, or -1; *pbNotRegular, when given, tells whether something
    // other than a regular file stood at the path.
    static int OpenRegularFile(const std::string& strPath, int nFlags, bool* pbNotRegular = nullptr);
    // Whether the symbol is a function of the module itself rather than data
    // or a symbol of a library that the module depends on.
    static bool DefinesSymbol(void* hModule, void* pSymbol);

private:
    // One pointer for all CPlatformLayer objects; it exists independently of them.
    static IPlatformImpl* m_pPlatformImpl;
};

#endif
