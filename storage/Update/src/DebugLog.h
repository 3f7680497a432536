// DebugLog: the image store's own time-stamped log, apart from the system log.
// Off until a successful enable; until then its stream is failed and drops all.
#ifndef UPDATE_DEBUGLOG_H
#define UPDATE_DEBUGLOG_H

#include <fstream>
#include <sstream>
#include <string>

class DebugLog {
public:
    static DebugLog* getInstance();

    void enable(std::string fileName);
    void disable();

    // One entry: the time stamp, then the text as passed (no line end added).
    void Log(const std::string& strText);
    // Writes the time stamp; the caller writes the rest of the entry.
    std::fstream& Log();
    // Writes a time stamp, then the stream's text as its own entry.
    void Log(const std::ostringstream& ossText);
    std::fstream& LogTime();

    ~DebugLog();

private:
    DebugLog();
    DebugLog(const DebugLog&) = delete;
    DebugLog& operator=(const DebugLog&) = delete;

    bool m_bEnabled;
    std::fstream m_logFile;

    static DebugLog* m_myself;
};

#endif
