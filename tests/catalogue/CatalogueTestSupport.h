// Helpers of the catalogue reader tests: fixture files, a working folder and
// the debug log read back as "File.cpp: text" entries (stamp and line masked).
#ifndef TESTS_CATALOGUE_CATALOGUETESTSUPPORT_H
#define TESTS_CATALOGUE_CATALOGUETESTSUPPORT_H

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "Logger.h"
#include "TempDir.h"

inline std::string fixtureText(const std::string& name)
{
    return TempDir::readFile(std::string(CTRL_SOURCE_DIR) + "/tests/catalogue/fixtures/" + name);
}

// A temporary working folder for one test.
class CatalogueDir {
public:
    CatalogueDir() : m_cwd(m_dir.path()) {}

    const std::string& path() const { return m_dir.path(); }
    void write(const std::string& name, const std::string& text) const { m_dir.write(name, text); }
    void install(const std::string& fixture, const std::string& as = "package.xml") const
    {
        std::string text = fixtureText(fixture);
        ASSERT_FALSE(text.empty()) << "missing fixture " << fixture;
        m_dir.write(as, text);
    }

private:
    TempDir m_dir;
    ScopedCwd m_cwd;
};

// Opens the debug log in the working folder; call only in a fresh process.
class CatalogueLog {
public:
    explicit CatalogueLog(const CatalogueDir& dir) : m_dir(dir.path())
    {
        CLogger::GetInstance()->Initialize("catalogue.log");
    }

    // Entries written since the last call; the folder path reads "<dir>".
    std::vector<std::string> take()
    {
        std::string text = TempDir::readFile(m_dir + "/catalogue.log");
        std::string fresh = text.substr(m_offset);
        m_offset = text.size();
        static const std::regex start(R"(\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\] : )");
        static const std::regex entry(R"(^([ -~]{25,}?):([ \d]{5}): ([\s\S]*)\n$)");
        std::vector<std::string> entries;
        std::vector<std::string> pieces;
        std::sregex_token_iterator it(fresh.begin(), fresh.end(), start, -1), end;
        for (; it != end; ++it) {
            std::string piece = *it;
            if (piece.empty()) {
                continue;
            }
            std::smatch m;
            if (!std::regex_match(piece, m, entry)) {
                ADD_FAILURE() << "malformed log entry: " << piece;
                continue;
            }
            std::string file = m[1].str();
            file.erase(0, file.find_first_not_of(' '));
            std::string line = file + ": " + m[3].str();
            for (size_t at; (at = line.find(m_dir)) != std::string::npos;) {
                line.replace(at, m_dir.size(), "<dir>");
            }
            entries.push_back(line);
        }
        return entries;
    }

private:
    std::string m_dir;
    size_t m_offset = 0;
};

// Prefix of the reader's own log entries.
const std::string R = "SoftwareComponentInfo.cpp: ";
// Prefix of the platform layer's entries.
const std::string P = "LinuxImpl.cpp: ";

inline std::string found(const std::string& path)
{
    return P + "CLinuxImpl::IsFileExistsAbs() File name " + path + " exist";
}

inline std::string missing(const std::string& path)
{
    return P + "CLinuxImpl::IsFileExistsAbs() File name " + path + " doesnt exist";
}

#endif
