/*
 * Checks when the shared debug logger writes to its file and what exactly ends up there. The
 * logger is a single object per process with an on/off state, so each test runs in a fresh process
 * and starts with logging off. Text reaches the file only between enable and disable, and a new
 * path takes effect only after a disable. The tests read the file back through withoutStamps,
 * which puts <T> in place of each time stamp so that the rest can be compared exactly.
 */
#include "DebugLog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <sstream>

#include "FreshProcess.h"
#include "LogText.h"
#include "TempDir.h"

namespace {

TEST(DebugLog, WritesNothingBeforeEnable)
{
    inFreshProcess([] {
        TempDir dir;
        // The working directory is the empty test folder, so a file created under a relative name
        // would show up in the listing below.
        ScopedCwd cwd(dir.path());
        DebugLog* log = DebugLog::getInstance();
        EXPECT_EQ(log, DebugLog::getInstance());
        log->Log(std::string("text\n"));
        log->Log() << "stream" << std::endl;
        std::ostringstream oss;
        oss << "string stream\n";
        log->Log(oss);
        log->disable();
        log->Log(std::string("after disable while off\n"));
        EXPECT_EQ(listed(dir.path()).size(), 2u) << "only . and .. expected";

        log->enable(dir.file("image.log"));
        log->Log(std::string("first\n"));
        // Only the text logged after enable is there: what was logged before is dropped, not kept
        // for later.
        EXPECT_EQ(withoutStamps(dir.read("image.log")), "<T>first\n");
    });
}

TEST(DebugLog, MissingFolderReportsOnceAndWritesNothing)
{
    inFreshProcess([] {
        TempDir dir;
        DebugLog* log = DebugLog::getInstance();
        testing::internal::CaptureStdout();
        // The folder does not exist and the logger does not create it, so opening the file fails.
        log->enable(dir.file("missing/image.log"));
        log->Log(std::string("dropped\n"));
        log->Log() << "dropped too" << std::endl;
        // Still on, so a second enable does nothing, not even the message.
        log->enable(dir.file("image.log"));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error opening debug log file.\n");
        EXPECT_EQ(listed(dir.path()).size(), 2u);

        log->disable();
        log->enable(dir.file("image.log"));
        log->Log(std::string("kept\n"));
        EXPECT_EQ(withoutStamps(dir.read("image.log")), "<T>kept\n");
    });
}

// Each form of Log puts a stamp in front and adds no line end, so the entry after "no line end"
// continues on the same line. The string stream form writes two stamps.
TEST(DebugLog, EntriesAreStampAndTextWithoutAddedLineEnd)
{
    inFreshProcess([] {
        TempDir dir;
        DebugLog* log = DebugLog::getInstance();
        log->enable(dir.file("image.log"));
        log->Log(std::string("twice\n"));
        log->Log(std::string("twice\n"));
        log->Log(std::string("no line end"));
        log->Log() << "stream " << 42 << std::endl;
        std::ostringstream oss;
        oss << "string stream\n";
        log->Log(oss);
        // LogTime writes the stamp alone. The flush brings the line end into the file before it is
        // read back.
        log->LogTime() << "\n" << std::flush;
        std::string text = dir.read("image.log");
        EXPECT_EQ(withoutStamps(text),
                  "<T>twice\n"
                  "<T>twice\n"
                  "<T>no line end<T>stream 42\n"
                  "<T><T>string stream\n"
                  "<T>\n");
        // month/day/two-digit year, then the 12-hour time with seconds and AM or PM
        EXPECT_TRUE(std::regex_search(text, std::regex(R"(^<(0[1-9]|1[0-2])/[0-3]\d/\d\d, (0[1-9]|1[0-2]):[0-5]\d:[0-6]\d (AM|PM)>twice\n)")))
            << text;
    });
}

TEST(DebugLog, DisableThenEnableEmptiesTheFile)
{
    inFreshProcess([] {
        TempDir dir;
        dir.write("image.log", "old content\n");
        DebugLog* log = DebugLog::getInstance();
        log->enable(dir.file("image.log"));
        // Enabling alone empties the file, before anything is logged.
        EXPECT_EQ(dir.read("image.log"), "");
        log->Log(std::string("first run\n"));
        log->disable();
        log->Log(std::string("while off\n"));
        log->Log() << "while off" << std::endl;
        EXPECT_EQ(withoutStamps(dir.read("image.log")), "<T>first run\n");

        log->enable(dir.file("image.log"));
        log->Log(std::string("second run\n"));
        EXPECT_EQ(withoutStamps(dir.read("image.log")), "<T>second run\n");
    });
}

}  // namespace
