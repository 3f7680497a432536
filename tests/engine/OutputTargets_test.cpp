// Where the document of the last stage goes, and the exit status when it
// could not be written: a lost document fails the run; an -o file that
// cannot be opened falls back to standard output, where nothing is lost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Documents.h"
#include "PackageFolder.h"

namespace {

// Runs the real ctrlpkg with each output target, once for the inventory stage and once for the
// update stage, and checks the exit status, standard output and result.xml together. Every run
// gets its own package folder with one module whose plan leaves a record of status 0, so an exit
// status of 1 can only come from the lost document. The expected landing place decides which of
// the two outputs must hold the exact text and which must be empty or absent.
enum class Lands { Stdout, File, Nowhere };

struct TargetCase {
    const char* pszName;
    std::vector<std::string> vOutput;  // the -o option and its file, if any
    bool bCloseStandardOutput;
    Lands eLands;
    int nExitStatus;
};

TEST(OutputTargets, DocumentLandsOrTheRunFails)
{
    const TargetCase cases[] = {
        {"standard output", {}, false, Lands::Stdout, 0},
        {"a file", {"-o", "result.xml"}, false, Lands::File, 0},
        {"-o /dev/full: lost", {"-o", "/dev/full"}, false, Lands::Nowhere, 1},
        {"-o a folder: standard output instead", {"-o", "folder"}, false, Lands::Stdout, 0},
        {"-o in a missing folder: standard output instead", {"-o", "missing/result.xml"}, false, Lands::Stdout, 0},
        {"closed standard output: lost", {}, true, Lands::Nowhere, 1},
        {"closed standard output, -o a file", {"-o", "result.xml"}, true, Lands::File, 0},
        {"closed standard output, -o a folder: lost", {"-o", "folder"}, true, Lands::Nowhere, 1},
    };
    const std::string strInventory = inventoryDocument({inventoryRecord(0, "one", "FRMW")});
    const std::string strUpdate = updateDocument({updateRecord(true, "one", "FRMW", "done")});
    for (const TargetCase& c : cases) {
        for (const char* pszStage : {"-i", "-u"}) {
            SCOPED_TRACE(std::string(c.pszName) + ", " + pszStage);
            PackageFolder pkg;
            pkg.package("FRMW");
            pkg.config({moduleContext("1", "A")});
            pkg.plan({"A inv add 0 one", "A upd set 0 0 done"});
            pkg.write("folder/keep", "");
            // The capture file is created before the streams are closed, so strStdout is still
            // readable after such a run and is expected to be empty.
            if (c.bCloseStandardOutput) {
                pkg.closeStandardStreams();
            }
            std::vector<std::string> vArgs{pszStage};
            vArgs.insert(vArgs.end(), c.vOutput.begin(), c.vOutput.end());
            RunResult result = pkg.run(vArgs);

            EXPECT_EQ(result.nExitStatus, c.nExitStatus);
            // With -u the inventory module runs first as well, but only the update document is
            // expected.
            const std::string& strDocument = std::string(pszStage) == "-i" ? strInventory : strUpdate;
            EXPECT_EQ(result.strStdout, c.eLands == Lands::Stdout ? strDocument : "");
            // Checked in both directions: a run that falls back to standard output or loses its
            // document must not leave a result.xml behind.
            EXPECT_EQ(pkg.exists("result.xml"), c.eLands == Lands::File);
            if (c.eLands == Lands::File) {
                EXPECT_EQ(pkg.read("result.xml"), strDocument);
            }
            if (c.eLands != Lands::Nowhere) {
                EXPECT_TRUE(wellFormed(c.eLands == Lands::File ? pkg.read("result.xml") : result.strStdout));
            }
        }
    }
}

}  // namespace
