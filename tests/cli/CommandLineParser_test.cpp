/*
 * Drives CCommandLineParser through tables of argument lists and checks its result, its printed
 * usage, its getters and what it leaves in the switch file. For each case the switch file is set
 * up in a new temporary folder before the parser is built. The parse then runs with descriptor 1
 * pointing at a file, and the getters and the folder are read only after that. Each case has its
 * own parser and folder inside inFreshProcess, so a switch file left by one case cannot change the
 * next.
 */
#include "CommandLineParser.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "FreshProcess.h"
#include "TempDir.h"

namespace {

// Compared with the parser's entire output, so a changed space, tab or line break in the usage
// text fails every row that expects it.
const char* const kUsage =
    "\nUsage: -h\n\tProvides detailed help information\n\nUsage: -i [-o <output filename>] [-debug]\n"
    "\tProvides inventory information of all identified devices.\n\t-o Specifies the output filename.\n"
    "\t-d Specifies to create a debug log file.\n\nUsage: -u [-s <image folder>] [-f] [-o <output filename>] "
    "[-debug [filename]]\n===========================================================================\n";

// State of the switch file "zebdebuglog" in the working directory.
enum Switch { kAbsent, kEmpty, kKept };

// Filled by position, so a new or moved field means editing each entry of kRows and also the Row
// built in the second test.
struct Row {
    std::vector<const char*> vArgs;  // after the program name
    // kEmpty writes a file with no content and kKept one with text. The difference shows later
    // whether the parse emptied the file or left it alone.
    Switch eBefore;
    // Independent of bUsage: "-h" succeeds and prints the usage, while "-s" fails and prints it.
    bool bResult;
    bool bUsage;
    bool bUpdate, bInventory, bForce, bVerify, bDebug;
    const char* pszOutput;
    // "debug.log" is expected wherever debug stays off. Once debug is on, the name may be empty,
    // as for a lone "-d".
    const char* pszDebugName;
    Switch eAfter;
};

// Runs the parser in dir with standard output sent to a file there; returns that output.
std::string parseIn(const TempDir& dir, CCommandLineParser& parser, std::vector<const char*> vArgs,
                    bool& bResult)
{
    std::vector<char*> argv;
    // Stands in for the program name in argv[0]. The casts only fit the parameter type: the words
    // are string literals, so the parser must not write into them.
    argv.push_back(const_cast<char*>("ctrlpkg"));
    for (const char* pszArg : vArgs) {
        argv.push_back(const_cast<char*>(pszArg));
    }
    // Ends the vector with a null as main's argv does. It is not counted: "-u", "-d" make four
    // elements here and an argument count of 3.
    argv.push_back(nullptr);

    // Text still buffered by either stream would otherwise be written after the switch and end up
    // in the captured output.
    std::cout.flush();
    std::fflush(stdout);
    // Keeps the real standard output reachable, since dup2 below closes what descriptor 1 referred
    // to.
    int saved = dup(1);
    int fd = open(dir.file("stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    close(fd);
    bResult = parser.parseCLI(static_cast<int>(argv.size() - 1), argv.data());
    // Must come before descriptor 1 is restored, or buffered usage text would go to the real
    // output and the file would look empty.
    std::cout.flush();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    return dir.read("stdout.txt");
}

// Looks only at presence and length, so any content counts as kKept, not just the text the test
// wrote.
Switch switchState(const TempDir& dir)
{
    if (access(dir.file("zebdebuglog").c_str(), F_OK) != 0) {
        return kAbsent;
    }
    return dir.read("zebdebuglog").empty() ? kEmpty : kKept;
}

// Options act from left to right. "-h" ends the parse: in "-h -d" debug stays off and a kept
// switch file stays kept, yet "-u -h" still reports update. "-o" takes the next word whatever it
// is, so "-o -i" gives the output name "-i" and no inventory. "-d" takes a following word unless
// it starts with a dash, and otherwise uses the name pending from the latest "-u" or "-i" before
// it: "-u -i -d" gives debug_inv.log, "-d -i" an empty name. "-d" empties the switch file, while a
// file found there turns debug on without being changed.
const Row kRows[] = {
    // args                               before  result usage  u      i      f      v      d      output  debug name   after
    {{}, kAbsent, false, true, false, false, false, false, false, "", "debug.log", kAbsent},
    {{}, kKept, false, true, false, false, false, false, false, "", "debug.log", kKept},
    {{"-h"}, kAbsent, true, true, false, false, false, false, false, "", "debug.log", kAbsent},
    {{"-u", "-h"}, kAbsent, true, true, true, false, false, false, false, "", "debug.log", kAbsent},
    {{"-h", "-d"}, kAbsent, true, true, false, false, false, false, false, "", "debug.log", kAbsent},
    {{"-h", "-d"}, kKept, true, true, false, false, false, false, false, "", "debug.log", kKept},
    {{"-h", "-bogus"}, kAbsent, true, true, false, false, false, false, false, "", "debug.log", kAbsent},
    {{"-debug"}, kAbsent, false, true, false, false, false, false, false, "", "debug.log", kAbsent},
    {{"-s"}, kAbsent, false, true, false, false, false, false, false, "", "debug.log", kAbsent},
    {{"-i", "-s", "img"}, kAbsent, false, true, false, true, false, false, false, "", "debug.log", kAbsent},
    {{"u"}, kAbsent, false, true, false, false, false, false, false, "", "debug.log", kAbsent},
    {{"-U"}, kAbsent, false, true, false, false, false, false, false, "", "debug.log", kAbsent},
    {{"-uf"}, kAbsent, false, true, false, false, false, false, false, "", "debug.log", kAbsent},
    {{"-"}, kAbsent, false, true, false, false, false, false, false, "", "debug.log", kAbsent},
    {{""}, kAbsent, false, true, false, false, false, false, false, "", "debug.log", kAbsent},
    {{"-o"}, kAbsent, false, true, false, false, false, false, false, "", "debug.log", kAbsent},
    {{"-i", "-o"}, kAbsent, false, true, false, true, false, false, false, "", "debug.log", kAbsent},
    {{"-o", "-i"}, kAbsent, true, false, false, false, false, false, false, "-i", "debug.log", kAbsent},
    {{"-o", "-d"}, kAbsent, true, false, false, false, false, false, false, "-d", "debug.log", kAbsent},
    {{"-o", ""}, kAbsent, true, false, false, false, false, false, false, "", "debug.log", kAbsent},
    {{"-o", "a.xml", "-o", "b.xml"}, kAbsent, true, false, false, false, false, false, false, "b.xml", "debug.log", kAbsent},
    {{"-i", "-f", "-v"}, kAbsent, true, false, false, true, true, true, false, "", "debug.log", kAbsent},
    {{"-u"}, kAbsent, true, false, true, false, false, false, false, "", "debug.log", kAbsent},
    {{"-d"}, kAbsent, true, false, false, false, false, false, true, "", "", kEmpty},
    {{"-d"}, kKept, true, false, false, false, false, false, true, "", "", kEmpty},
    {{"-i", "-d"}, kAbsent, true, false, false, true, false, false, true, "", "debug_inv.log", kEmpty},
    {{"-u", "-d"}, kAbsent, true, false, true, false, false, false, true, "", "debug_update.log", kEmpty},
    {{"-u", "-i", "-d"}, kAbsent, true, false, true, true, false, false, true, "", "debug_inv.log", kEmpty},
    {{"-i", "-u", "-d"}, kAbsent, true, false, true, true, false, false, true, "", "debug_update.log", kEmpty},
    {{"-i", "-d", "name.log"}, kAbsent, true, false, false, true, false, false, true, "", "name.log", kEmpty},
    {{"-d", "-i"}, kAbsent, true, false, false, true, false, false, true, "", "", kEmpty},
    {{"-d", "-u"}, kKept, true, false, true, false, false, false, true, "", "", kEmpty},
    {{"-u", "-d", "-i"}, kAbsent, true, false, true, true, false, false, true, "", "debug_update.log", kEmpty},
    {{"-d", "-o", "out.xml"}, kAbsent, true, false, false, false, false, false, true, "out.xml", "", kEmpty},
    {{"-u", "-d", "-o", "out.xml"}, kAbsent, true, false, true, false, false, false, true, "out.xml", "debug_update.log", kEmpty},
    {{"-d", "my.log"}, kAbsent, true, false, false, false, false, false, true, "", "my.log", kEmpty},
    {{"-d", "my.log", "-u"}, kAbsent, true, false, true, false, false, false, true, "", "my.log", kEmpty},
    {{"-d", ""}, kAbsent, true, false, false, false, false, false, true, "", "", kEmpty},
    {{"-d", "-x"}, kAbsent, false, true, false, false, false, false, true, "", "", kEmpty},
    {{"-d", "a.log", "-u", "-d"}, kKept, true, false, true, false, false, false, true, "", "debug_update.log", kEmpty},
    {{"-u", "-d", "-i", "-d", "b.log"}, kAbsent, true, false, true, true, false, false, true, "", "b.log", kEmpty},
    {{"-u"}, kKept, true, false, true, false, false, false, true, "", "debug_update.log", kKept},
    {{"-u"}, kEmpty, true, false, true, false, false, false, true, "", "debug_update.log", kEmpty},
    {{"-o", "r.xml"}, kKept, true, false, false, false, false, false, true, "r.xml", "", kKept},
    {{"-u", "-i"}, kKept, true, false, true, true, false, false, true, "", "debug_inv.log", kKept},
    {{"-i", "-u", "-f"}, kKept, true, false, true, true, true, false, true, "", "debug_update.log", kKept},
    {{"-o", "-u"}, kKept, true, false, false, false, false, false, true, "-u", "", kKept},
};

// The quotes keep an empty argument visible as ''. Empty and filled switch files read the same
// here.
std::string describe(const Row& row)
{
    std::string text = "args:";
    for (const char* pszArg : row.vArgs) {
        text += std::string(" '") + pszArg + "'";
    }
    text += row.eBefore == kAbsent ? "; no switch file" : "; switch file present";
    return text;
}

TEST(CommandLineParser, EveryRowOfTheOptionTable)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(describe(row));
        inFreshProcess([&row] {
            TempDir dir;
            // Declared after dir, so it is destroyed first, while the folder object still exists.
            ScopedCwd cwd(dir.path());
            // Written before the parser is constructed, so the file is there whether the
            // constructor or parseCLI looks for it.
            if (row.eBefore != kAbsent) {
                dir.write("zebdebuglog", row.eBefore == kKept ? "keep" : "");
            }
            CCommandLineParser parser;
            bool bResult = false;
            std::string out = parseIn(dir, parser, row.vArgs, bResult);
            EXPECT_EQ(bResult, row.bResult);
            // Rows without usage require that nothing at all was printed.
            EXPECT_EQ(out, row.bUsage ? kUsage : "");
            EXPECT_EQ(parser.isUpdate(), row.bUpdate);
            EXPECT_EQ(parser.isInventory(), row.bInventory);
            EXPECT_EQ(parser.isForceMode(), row.bForce);
            EXPECT_EQ(parser.isVerify(), row.bVerify);
            EXPECT_EQ(parser.isDebug(), row.bDebug);
            EXPECT_EQ(parser.getOutputFileName(), row.pszOutput);
            EXPECT_EQ(parser.getDebugFilename(), row.pszDebugName);
            EXPECT_EQ(switchState(dir), row.eAfter);
        });
    }
}

// Only a name after -d is the caller's; the pending names and the switch
// file's are the run's own.
TEST(CommandLineParser, TellsWhetherTheDebugLogWasNamedAfterDebug)
{
    // The last "-d" decides: "-d a.log -u -d" counts as not named, although a name was given
    // earlier. An explicit empty name still counts as named, which getDebugFilename alone could
    // not tell from a bare "-d".
    const struct {
        std::vector<const char*> vArgs;
        Switch eBefore;
        bool bNamed;
    } rows[] = {
        {{"-u", "-d"}, kAbsent, false},
        {{"-i", "-d", "name.log"}, kAbsent, true},
        {{"-d", ""}, kAbsent, true},
        {{"-d", "a.log", "-u", "-d"}, kAbsent, false},
        {{"-u", "-d", "-i", "-d", "b.log"}, kAbsent, true},
        {{"-u"}, kKept, false},
        {{"-u"}, kAbsent, false},
    };
    for (const auto& row : rows) {
        // Only the arguments and eBefore reach the trace text; the other values are fillers that
        // nothing checks.
        SCOPED_TRACE(describe(Row{row.vArgs, row.eBefore, true, false, false, false, false, false, true, "", "",
                                  row.eBefore}));
        inFreshProcess([&row] {
            TempDir dir;
            ScopedCwd cwd(dir.path());
            if (row.eBefore != kAbsent) {
                dir.write("zebdebuglog", "keep");
            }
            CCommandLineParser parser;
            bool bResult = false;
            // The returned output is ignored here.
            parseIn(dir, parser, row.vArgs, bResult);
            EXPECT_TRUE(bResult);
            EXPECT_EQ(parser.isDebugFileNamed(), row.bNamed);
        });
    }
}

TEST(CommandLineParser, NullArgumentVectorIsRejected)
{
    inFreshProcess([] {
        TempDir dir;
        ScopedCwd cwd(dir.path());
        // The switch file is present, yet debug must stay off: a null vector is rejected without
        // the file taking effect.
        dir.write("zebdebuglog", "");
        std::cout.flush();
        testing::internal::CaptureStdout();
        CCommandLineParser parser;
        // The count of 3 claims arguments that do not exist, so the parser has to test the pointer
        // itself and not rely on the count.
        EXPECT_FALSE(parser.parseCLI(3, nullptr));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), kUsage);
        EXPECT_FALSE(parser.isDebug());
    });
}

}  // namespace
