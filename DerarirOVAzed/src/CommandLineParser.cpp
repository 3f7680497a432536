// CCommandLineParser: reads the options in order; the first option that
// matches an argument exactly decides what the argument does.
#include "CommandLineParser.h"

#include <cstring>
#include <iostream>

#include "Logger.h"
#include "PlatformLayer.h"

CCommandLineParser::CCommandLineParser()
    : m_strDebugFileName("debug.log"),
      m_bForceMode(false),
      m_bDebug(false),
      m_bInventory(false),
      m_bUpdate(false),
      m_bVerify(false),
      m_nArgIndex(1),
      m_bDebugFileNamed(false)
{
}

CCommandLineParser::~CCommandLineParser()
{
}

bool CCommandLineParser::parseCLI(int argc, char** argv)
{
    // The log name that -u or -i asks for, taken by a later -d or by the switch file.
    std::string strPendingLogName;

    if (argc <= 1 || argv == nullptr) {
        printUsage();
        return false;
    }

    for (; m_nArgIndex < argc; ++m_nArgIndex) {
        const char* pszArg = argv[m_nArgIndex];
        if (std::strcmp(pszArg, "-u") == 0) {
            m_bUpdate = true;
            strPendingLogName = "debug_update.log";
        } else if (std::strcmp(pszArg, "-h") == 0) {
            // Later arguments are not read, and the switch file is not looked at.
            printUsage();
            return true;
        } else if (std::strcmp(pszArg, "-o") == 0) {
            if (m_nArgIndex + 1 >= argc) {
                printUsage();
                return false;
            }
            ++m_nArgIndex;
            m_strOutputFileName = argv[m_nArgIndex];
        } else if (std::strcmp(pszArg, "-i") == 0) {
            m_bInventory = true;
            strPendingLogName = "debug_inv.log";
        } else if (std::strcmp(pszArg, "-f") == 0) {
            m_bForceMode = true;
        } else if (std::strcmp(pszArg, "-d") == 0) {
            CPlatformLayer::CreateEmptyZEBDebuLogFile();
            m_strDebugFileName = strPendingLogName;
            m_bDebug = true;
            m_bDebugFileNamed = false;
            // An empty argument counts as a name; one beginning with '-' is an option.
            if (m_nArgIndex + 1 < argc && argv[m_nArgIndex + 1][0] != '-') {
                ++m_nArgIndex;
                m_strDebugFileName = argv[m_nArgIndex];
                m_bDebugFileNamed = true;
            }
        } else if (std::strcmp(pszArg, "-v") == 0) {
            m_bVerify = true;
        } else {
            printUsage();
            return false;
        }
    }

    if (!m_bDebug && CPlatformLayer::IsFileExits(strEnableLogFileName)) {
        m_strDebugFileName = strPendingLogName;
        m_bDebug = true;
    }
    return true;
}

void CCommandLineParser::printUsage()
{
    std::cout << "\nUsage: -h\n"
                 "\tProvides detailed help information\n"
                 "\n"
                 "Usage: -i [-o <output filename>] [-debug]\n"
                 "\tProvides inventory information of all identified devices.\n"
                 "\t-o Specifies the output filename.\n"
                 "\t-d Specifies to create a debug log file.\n"
                 "\n"
                 "Usage: -u [-s <image folder>] [-f] [-o <output filename>] [-debug [filename]]\n"
                 "===========================================================================\n";
}

bool CCommandLineParser::isForceMode()
{
    return m_bForceMode;
}

bool CCommandLineParser::isInventory()
{
    return m_bInventory;
}

bool CCommandLineParser::isUpdate()
{
    return m_bUpdate;
}

bool CCommandLineParser::isDebug()
{
    return m_bDebug;
}

bool CCommandLineParser::isVerify()
{
    return m_bVerify;
}

std::string CCommandLineParser::getOutputFileName()
{
    return m_strOutputFileName;
}

std::string CCommandLineParser::getDebugFilename()
{
    return m_strDebugFileName;
}

bool CCommandLineParser::isDebugFileNamed()
{
    return m_bDebugFileNamed;
}
