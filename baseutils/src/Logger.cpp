// CLogger: timestamped debug lines with the caller's source position.
#include "Logger.h"

#include <cstring>
#include <ctime>
#include <iomanip>

// Writes debug lines to one file through a single CLogger that GetInstance creates on first use.
// Until Initialize has opened the file, log calls return without writing, so code may log at any
// time. Both log forms end in the same line format.
const char strEnableLogFileName[] = "zebdebuglog";
const char strBaseUtilsLogFileName[] = "baseutils.log";

CLogger* CLogger::m_ptrInstance = nullptr;

CLogger* CLogger::GetInstance()
{
    if (m_ptrInstance == nullptr) {
        m_ptrInstance = new CLogger();
    }
    return m_ptrInstance;
}

CLogger::CLogger() : m_strFileName("debug.log"), m_bEnabled(false) {}

CLogger::~CLogger()
{
    m_ofsLogFile.close();
}

// True only when logging was already on; callers ignore the result.
bool CLogger::Initialize(const std::string& strFileName)
{
    // A second call keeps the file already open; after a failed opening, a later call can try
    // again.
    if (m_bEnabled) {
        return true;
    }
    m_strFileName = strFileName;
    m_ofsLogFile.open(m_strFileName.c_str(), std::ios::out | std::ios::trunc);
    m_bEnabled = m_ofsLogFile.is_open();
    return false;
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
