// DebugLog: entries "<%D, %r>" followed by the text, flushed at once.
#include "DebugLog.h"

#include <sys/time.h>

#include <ctime>
#include <iostream>

// Keeps one shared log whose stream can be written to at any time: while logging is off the stream
// is in a failed state, so callers may chain << on it and the text is dropped. enable opens the
// file; disable closes it and restores the failed state.
DebugLog* DebugLog::m_myself = nullptr;

DebugLog* DebugLog::getInstance()
{
    if (m_myself == nullptr) {
        m_myself = new DebugLog();
    }
    return m_myself;
}

DebugLog::DebugLog() : m_bEnabled(false)
{
    m_logFile.setstate(std::ios::failbit);
}

DebugLog::~DebugLog()
{
    if (m_logFile.is_open()) {
        m_logFile.flush();
        m_logFile.close();
    }
}

void DebugLog::enable(std::string fileName)
{
    if (m_bEnabled) {
        return;
    }
    // Set before the open, so after a failed open a further enable does nothing until disable has
    // been called.
    m_bEnabled = true;
    // An earlier log of the same name is emptied.
    m_logFile.open(fileName.c_str(), std::ios::out | std::ios::trunc);
    if (!m_logFile.is_open()) {
        std::cout << "Error opening debug log file." << std::endl;
        return;
    }
    m_logFile.clear();
}

void DebugLog::disable()
{
    if (!m_bEnabled) {
        return;
    }
    m_bEnabled = false;
    if (m_logFile.is_open()) {
        m_logFile.close();
    }
    m_logFile.setstate(std::ios::failbit);
}

void DebugLog::Log(const std::string& strText)
{
    if (!m_bEnabled || !m_logFile.is_open()) {
        return;
    }
    m_logFile.seekp(0, std::ios::end);
    LogTime() << strText;
    m_logFile.flush();
}

std::fstream& DebugLog::Log()
{
    return LogTime();
}

void DebugLog::Log(const std::ostringstream& ossText)
{
    LogTime();
    Log(ossText.str());
}

std::fstream& DebugLog::LogTime()
{
    struct timeval now;
    gettimeofday(&now, nullptr);
    time_t seconds = now.tv_sec;
    // Stays empty when localtime_r fails; the entry then starts with "<>".
    char szTime[64] = "";
    struct tm tmLocal;
    if (localtime_r(&seconds, &tmLocal) != nullptr) {
        strftime(szTime, sizeof(szTime), "%D, %r", &tmLocal);
    }
    m_logFile << "<" << szTime << ">";
    return m_logFile;
}
