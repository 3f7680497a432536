// CLogger: timestamped debug lines with the caller's source position.
#include "Logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <iomanip>

#include "PlatformLayer.h"

// Writes debug lines to one file through a single CLogger that GetInstance creates on first use.
// Until Initialize has opened the file, log calls return without writing, so code may log at any
// time. Both log forms end in the same line format.
const char strEnableLogFileName[] = "zebdebuglog";
const char strBaseUtilsLogFileName[] = "baseutils.log";

CLogger* CLogger::m_ptrInstance = nullptr;

namespace {

// Whether the name still names the file described by info.
bool namesFile(const std::string& strName, const struct stat& info)
{
    struct stat now;
    return stat(strName.c_str(), &now) == 0 && now.st_dev == info.st_dev && now.st_ino == info.st_ino;
}

}  // namespace

CLogger* CLogger::GetInstance()
{
    if (m_ptrInstance == nullptr) {
        m_ptrInstance = new CLogger();
    }
    return m_ptrInstance;
}

CLogger::CLogger() : m_strFileName("debug.log"), m_bEnabled(false), m_nFileDevice(0), m_nFileInode(0) {}

CLogger::~CLogger()
{
    m_ofsLogFile.close();
}

// True only when logging was already on; callers ignore the result.
bool CLogger::Initialize(const std::string& strFileName, bool bNamedByCaller)
{
    if (m_bEnabled) {
        return true;
    }
    m_strFileName = strFileName;
    const int nFlags = O_WRONLY | O_CREAT | O_TRUNC;
    int nFd = bNamedByCaller ? open(m_strFileName.c_str(), nFlags | O_CLOEXEC, 0666)
                             : CPlatformLayer::OpenRegularFile(m_strFileName, nFlags);
    if (nFd < 0) {
        return false;
    }
    struct stat info;
    std::memset(&info, 0, sizeof(info));
    if (fstat(nFd, &info) == 0) {
        m_nFileDevice = info.st_dev;
        m_nFileInode = info.st_ino;
    }
    // The stream takes the file just opened, not whatever the name names by now.
    m_ofsLogFile.open("/proc/self/fd/" + std::to_string(nFd), std::ios::out | std::ios::trunc);
    close(nFd);
    if (!m_ofsLogFile.is_open()) {
        // Without /proc: the name, once more, kept only while it still names
        // the file that was checked.
        m_ofsLogFile.clear();
        if (namesFile(m_strFileName, info)) {
            m_ofsLogFile.open(m_strFileName, std::ios::out | std::ios::app);
        }
        if (m_ofsLogFile.is_open() && !namesFile(m_strFileName, info)) {
            m_ofsLogFile.close();
        }
    }
    m_bEnabled = m_ofsLogFile.is_open();
    return false;
}

bool CLogger::GetFileIdentity(dev_t& nDevice, ino_t& nInode) const
{
    if (!m_bEnabled) {
        return false;
    }
    nDevice = m_nFileDevice;
    nInode = m_nFileInode;
    return true;
}

void CLogger::log(const char* pszFile, unsigned int nLine, const std::string& strText)
{
    if (!m_bEnabled) {
        return;
    }
    char szTime[80];
    // Keeps the time empty if the conversion fails.
    std::memset(szTime, 0, sizeof(szTime));
    time_t now = time(nullptr);
    struct tm tmLocal;
    if (localtime_r(&now, &tmLocal) != nullptr) {
        strftime(szTime, sizeof(szTime), "[%Y-%m-%dT%H:%M:%S] ", &tmLocal);
    }

    m_ofsLogFile.seekp(0, std::ios::end);
    m_ofsLogFile << szTime << ": " << std::right << std::setw(25)
                 << getFileName(pszFile != nullptr ? pszFile : "") << ":"
                 << std::setw(5) << nLine << ": " << strText << "\n";
    // Flushing each line keeps it in the file even if the process crashes next.
    m_ofsLogFile.flush();
}

void CLogger::log(const char* pszFile, unsigned int nLine, std::ostringstream& ossText)
{
    if (!m_bEnabled) {
        return;
    }
    log(pszFile, nLine, ossText.str());
    ossText.str("");
    // str("") drops the text, clear() the error flags; the caller can reuse the stream.
    ossText.clear();
}

std::string CLogger::getFileName(const std::string& strPath)
{
    std::string::size_type nPos = strPath.rfind('/');
    if (nPos == std::string::npos) {
        return strPath;
    }
    return strPath.substr(nPos + 1);
}
