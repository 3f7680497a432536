// A caller that closes ctrlpkg's standard output and error: the files the
// run opens must not take their places, and the lost document is reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PackageFolder.h"

namespace {

// Looks for the text anywhere in a line; an empty list gives false.
bool anyLineHolds(const std::vector<std::string>& vLines, const std::string& strText)
{
    return std::any_of(vLines.begin(), vLines.end(),
                       [&](const std::string& s) { return s.find(strText) != std::string::npos; });
}

// A newly opened file gets the lowest free descriptor, so with 1 and 2 closed the log could end up
// as standard output or error.
TEST(ClosedStreams, DocumentNeverLandsInTheDebugLogAndIsReportedLost)
{
    struct Case {
        const char* pszOption;
        const char* pszLog;
        const char* pszWriterLine;
        int nExitStatus;
    };
    const Case cases[] = {
        {"-i", "debug_inv.log", "CInventoryXMLWriter::GetXML() writing the xml document failed", 1},
        {"-u", "debug_update.log", "CUpdateXMLWriter::GetXML() writing the xml document failed", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszOption);
        PackageFolder pkg;
        pkg.config({moduleContext("1", "A")});
        pkg.package("FRMW");
        pkg.plan({"A inv add 0 one", "A upd set 0 1 fail"});
        // Has to come before the run that it is meant to affect.
        pkg.closeStandardStreams();
        // With no name after -d the mode decides it, hence a different pszLog in each case.
        RunResult result = pkg.run({c.pszOption, "-d"});
        EXPECT_EQ(result.nExitStatus, c.nExitStatus);
        std::vector<std::string> vLog = pkg.log(c.pszLog);
        // Stops here on an empty log, in which the two checks for absent text would pass without
        // proving anything.
        ASSERT_FALSE(vLog.empty());
        EXPECT_FALSE(anyLineHolds(vLog, "<?xml"));
        EXPECT_FALSE(anyLineHolds(vLog, "I/O warning"));
        EXPECT_TRUE(anyLineHolds(vLog, c.pszWriterLine));
    }
}

}  // namespace
