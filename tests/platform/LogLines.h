// Reads a debug log back as "<source name>: <text>" lines, after checking the
// layout of each: only the time stamp and the line number are left out.
// Continuation lines of a multi-line text are kept as they are.
#ifndef TESTS_PLATFORM_LOGLINES_H
#define TESTS_PLATFORM_LOGLINES_H

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "Logger.h"
#include "TempDir.h"

inline std::vector<std::string> logLines(const std::string& path)
{
    static const std::regex layout(R"(^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\] : ( *)([^ :]+):( *)(\d+): (.*)$)");
    std::vector<std::string> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_match(line, m, layout)) {
            // Right-aligned in 25 and 5 characters, never cut.
            const long nName = static_cast<long>(m[2].length());
            const long nLine = static_cast<long>(m[4].length());
            EXPECT_EQ(static_cast<long>(m[1].length()), nName >= 25 ? 0 : 25 - nName) << line;
            EXPECT_EQ(static_cast<long>(m[3].length()), nLine >= 5 ? 0 : 5 - nLine) << line;
            out.push_back(m[2].str() + ": " + m[5].str());
        } else {
            out.push_back(line);
        }
    }
    return out;
}

// The debug log of one fresh process, kept outside the working directory.
class DebugLog {
public:
    DebugLog() { CLogger::GetInstance()->Initialize(m_dir.file("debug.log")); }
    std::vector<std::string> lines() const { return logLines(m_dir.file("debug.log")); }

private:
    TempDir m_dir;
};

#endif
