#include "Logger.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <sstream>

#include "FreshProcess.h"
#include "TempDir.h"

namespace {

// The timestamp is the only part of a line that the test cannot know.
std::string withoutStamps(const std::string& text)
{
    static const std::regex stamp(R"(^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\] )", std::regex::multiline);
    return std::regex_replace(text, stamp, "[T] ");
}

TEST(Logger, LineLayoutIsExactAndNeverCut)
{
    inFreshProcess([] {
        TempDir dir;
        ScopedCwd cwd(dir.path());
        CLogger* log = CLogger::GetInstance();
        EXPECT_FALSE(log->Initialize("debug_inv.log"));
        log->log("baseutils/src/LinuxImpl.cpp", 167, std::string("CLinuxImpl::LoadLibrary - Entering"));
        log->log("a/VeryLongSourceFileNameBeyondTheField.cpp", 123456, std::string("long"));
        log->log("NoFolder.cpp", 0, std::string("zero"));
        log->log("ends/in/", 7, std::string("two\nlines"));
        EXPECT_EQ(withoutStamps(dir.read("debug_inv.log")),
                  "[T] :             LinuxImpl.cpp:  167: CLinuxImpl::LoadLibrary - Entering\n"
                  "[T] : VeryLongSourceFileNameBeyondTheField.cpp:123456: long\n"
                  "[T] :              NoFolder.cpp:    0: zero\n"
                  "[T] :                          :    7: two\nlines\n");
        EXPECT_TRUE(std::regex_search(dir.read("debug_inv.log"),
                                      std::regex(R"(^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\] : )")));
    });
}

TEST(Logger, OffBeforeInitializeCreatesNoFile)
{
    inFreshProcess([] {
        TempDir dir;
        ScopedCwd cwd(dir.path());
        CLogger::GetInstance()->log(__FILE__, __LINE__, std::string("dropped"));
        EXPECT_NE(access("debug.log", F_OK), 0);
        EXPECT_FALSE(CLogger::GetInstance()->IsLogging());
        EXPECT_FALSE(CLogger::GetInstance()->Initialize(""));
        EXPECT_FALSE(CLogger::GetInstance()->IsLogging());
        CLogger::GetInstance()->log(__FILE__, __LINE__, std::string("still dropped"));
        EXPECT_FALSE(CLogger::GetInstance()->Initialize("later.log"));
        EXPECT_TRUE(CLogger::GetInstance()->IsLogging());
        CLogger::GetInstance()->log("x.cpp", 1, std::string("kept"));
        EXPECT_EQ(withoutStamps(dir.read("later.log")), "[T] :                     x.cpp:    1: kept\n");
    });
}

TEST(Logger, SecondInitializeKeepsTheFirstFile)
{
    inFreshProcess([] {
        TempDir dir;
        ScopedCwd cwd(dir.path());
        dir.write("debug_inv.log", "old content\n");
        CLogger* log = CLogger::GetInstance();
        EXPECT_FALSE(log->Initialize("debug_inv.log"));
        EXPECT_EQ(dir.read("debug_inv.log"), "");
        EXPECT_TRUE(log->Initialize("baseutils.log"));
        log->log("x.cpp", 2, std::string("after"));
        EXPECT_NE(access("baseutils.log", F_OK), 0);
        EXPECT_EQ(withoutStamps(dir.read("debug_inv.log")), "[T] :                     x.cpp:    2: after\n");
    });
}

TEST(Logger, StreamIsEmptiedOnlyWhenWritten)
{
    inFreshProcess([] {
        TempDir dir;
        ScopedCwd cwd(dir.path());
        CLogger* log = CLogger::GetInstance();
        std::ostringstream oss;
        oss << "first ";
        log->log("x.cpp", 3, oss);
        EXPECT_EQ(oss.str(), "first ");
        log->Initialize("s.log");
        oss << "second";
        log->log("x.cpp", 4, oss);
        EXPECT_EQ(oss.str(), "");
        EXPECT_TRUE(oss.good());
        oss << "third";
        log->log("x.cpp", 5, oss);
        EXPECT_EQ(withoutStamps(dir.read("s.log")),
                  "[T] :                     x.cpp:    4: first second\n"
                  "[T] :                     x.cpp:    5: third\n");
    });
}

TEST(Logger, FileNameIsThePartAfterTheLastSlash)
{
    CLogger* log = CLogger::GetInstance();
    EXPECT_EQ(log->getFileName("a/b/c.cpp"), "c.cpp");
    EXPECT_EQ(log->getFileName("c.cpp"), "c.cpp");
    EXPECT_EQ(log->getFileName("a/b/"), "");
}

}  // namespace
