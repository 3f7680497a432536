#include "Logger.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <sstream>

#include "FreshProcess.h"
#include "TempDir.h"

namespace {

// The timestamp is the only part of a line that the test cannot know.
std::string withoutStamps(const std::string& text)
{
    // With multiline, ^ matches after every line break, so each entry's stamp is masked. The
    // continuation line of a text with a line break has no stamp and stays as it is.
    static const std::regex stamp(R"(^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\] )", std::regex::multiline);
    return std::regex_replace(text, stamp, "[T] ");
}

TEST(Logger, LineLayoutIsExactAndNeverCut)
{
    inFreshProcess([] {
        TempDir dir;
        ScopedCwd cwd(dir.path());
        CLogger* log = CLogger::GetInstance();
        // False is the normal answer of a first call; true means that a log file was already open.
        EXPECT_FALSE(log->Initialize("debug_inv.log"));
        log->log("baseutils/src/LinuxImpl.cpp", 167, std::string("CLinuxImpl::LoadLibrary - Entering"));
        log->log("a/VeryLongSourceFileNameBeyondTheField.cpp", 123456, std::string("long"));
        log->log("NoFolder.cpp", 0, std::string("zero"));
        log->log("ends/in/", 7, std::string("two\nlines"));
        // The file name is right-aligned in 25 columns and the line number in 5: LinuxImpl.cpp has
        // 13 characters and gets 12 blanks. Longer values push the line out instead of being cut,
        // as 123456 shows. A path ending in a slash leaves the name field blank.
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
        // Opening the log empties an existing file at once, before anything is logged.
        EXPECT_EQ(dir.read("debug_inv.log"), "");
        EXPECT_TRUE(log->Initialize("baseutils.log"));
        log->log("x.cpp", 2, std::string("after"));
        // The refused second name must not even be created.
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
        // While logging is off the stream keeps its text, so "first " turns up later in front of
        // "second".
        EXPECT_EQ(oss.str(), "first ");
        log->Initialize("s.log");
        oss << "second";
        log->log("x.cpp", 4, oss);
        EXPECT_EQ(oss.str(), "");
        // The emptied stream must also be usable again, or "third" would be lost.
        EXPECT_TRUE(oss.good());
        oss << "third";
        log->log("x.cpp", 5, oss);
        EXPECT_EQ(withoutStamps(dir.read("s.log")),
                  "[T] :                     x.cpp:    4: first second\n"
                  "[T] :                     x.cpp:    5: third\n");
    });
}

// A name of the program's own that is no regular file cannot be opened: the
// log stays off and a later name may still open.
TEST(Logger, OwnNameThatIsNoRegularFileLeavesTheLogOff)
{
    inFreshProcess([] {
        TempDir dir;
        ScopedCwd cwd(dir.path());
        ASSERT_EQ(mkfifo("debug_inv.log", 0644), 0);
        ASSERT_EQ(mkdir("baseutils.log", 0755), 0);
        CLogger* log = CLogger::GetInstance();
        alarm(10);
        EXPECT_FALSE(log->Initialize("debug_inv.log"));
        EXPECT_FALSE(log->Initialize("baseutils.log"));
        alarm(0);
        dev_t nDevice = 0;
        ino_t nInode = 0;
        EXPECT_FALSE(log->GetFileIdentity(nDevice, nInode));
        log->log("x.cpp", 1, std::string("dropped"));
        EXPECT_FALSE(log->Initialize("later.log"));
        log->log("x.cpp", 2, std::string("kept"));
        EXPECT_EQ(withoutStamps(dir.read("later.log")), "[T] :                     x.cpp:    2: kept\n");
        struct stat info;
        ASSERT_EQ(lstat("debug_inv.log", &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode));
    });
}

// The device and inode of the file opened, kept when the name is later
// given to another file.
TEST(Logger, RecordsTheIdentityOfItsFile)
{
    for (bool bNamedByCaller : {false, true}) {
        SCOPED_TRACE(bNamedByCaller ? "named by the caller" : "own name");
        inFreshProcess([&] {
            TempDir dir;
            ScopedCwd cwd(dir.path());
            dir.write("run.log", "old");
            CLogger* log = CLogger::GetInstance();
            EXPECT_FALSE(log->Initialize("run.log", bNamedByCaller));
            struct stat info;
            ASSERT_EQ(stat("run.log", &info), 0);
            ASSERT_EQ(rename("run.log", "moved.log"), 0);
            dir.write("run.log", "another file");
            dev_t nDevice = 0;
            ino_t nInode = 0;
            ASSERT_TRUE(log->GetFileIdentity(nDevice, nInode));
            EXPECT_EQ(nDevice, info.st_dev);
            EXPECT_EQ(nInode, info.st_ino);
            log->log("x.cpp", 3, std::string("line"));
            EXPECT_EQ(withoutStamps(dir.read("moved.log")), "[T] :                     x.cpp:    3: line\n");
            EXPECT_EQ(dir.read("run.log"), "another file");
        });
    }
}

// Needs no fresh process, since nothing is opened or logged here.
TEST(Logger, FileNameIsThePartAfterTheLastSlash)
{
    CLogger* log = CLogger::GetInstance();
    EXPECT_EQ(log->getFileName("a/b/c.cpp"), "c.cpp");
    EXPECT_EQ(log->getFileName("c.cpp"), "c.cpp");
    EXPECT_EQ(log->getFileName("a/b/"), "");
}

}  // namespace
