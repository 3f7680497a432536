// The document a run writes: the last stage's, with the component type of
// package.xml on every record, to the -o file or to standard output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Documents.h"
#include "PackageFolder.h"

namespace {

// Runs two test modules through the engine and compares the whole document, character for
// character, with one built by the helpers of Documents.h. SetUp gives every test the same config
// and plan; each test then writes its own package.xml, picks the command line and reads the result
// from standard output or from the file named after -o.
class EngineDocuments : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pkg.config({moduleContext("1", "A"), moduleContext("2", "B")});
        // Status 1 makes "first" a failed inventory record. Update lines address the joint list by
        // index, so A's "set 1 0 ok" reaches the record that B added.
        m_pkg.plan({"A inv add 1 first", "B inv add 0 second & <more>", "A upd set 0 1 fail", "A upd set 1 0 ok"});
    }
    PackageFolder m_pkg;
};

TEST_F(EngineDocuments, EveryRecordGetsTheComponentTypeOfThePackage)
{
    m_pkg.package("FRMW");
    RunResult result = m_pkg.run({"-i"});
    // A failed record is a bare SPStatus with no name or type, so only the second one shows the
    // component type; & and < come out escaped, > does not.
    const std::string strExpected = inventoryDocument(
        {inventoryRecord(1, "first", "FRMW"), inventoryRecord(0, "second &amp; &lt;more>", "FRMW")});
    EXPECT_EQ(result.strStdout, strExpected);
    EXPECT_TRUE(wellFormed(result.strStdout));
}

TEST_F(EngineDocuments, WithoutAComponentTypeTheTypeIsEmpty)
{
    m_pkg.write("package.xml", "<SoftwareComponent vendorVersion=\"2.0\"/>");
    RunResult result = m_pkg.run({"-i"});
    EXPECT_EQ(result.strStdout, inventoryDocument({inventoryRecord(1, "first", ""),
                                                   inventoryRecord(0, "second &amp; &lt;more>", "")}));
    EXPECT_TRUE(wellFormed(result.strStdout));
}

TEST_F(EngineDocuments, AfterUpdateTheUpdateDocumentGoesToTheOutputFile)
{
    m_pkg.package("FRMW");
    RunResult result = m_pkg.run({"-u", "-o", "result.xml"});
    EXPECT_EQ(result.nExitStatus, 1);
    EXPECT_EQ(result.strStdout, "");
    // A PCI record whose inventory failed keeps its PCI element, with result false.
    const std::string strExpected = updateDocument({updateRecord(false, "first", "FRMW", "fail"),
                                                    updateRecord(true, "second &amp; &lt;more>", "FRMW", "ok")});
    EXPECT_EQ(m_pkg.read("result.xml"), strExpected);
    EXPECT_TRUE(wellFormed(m_pkg.read("result.xml")));
}

TEST_F(EngineDocuments, AnExistingOutputFileHoldsOnlyTheNewDocument)
{
    m_pkg.package("FRMW");
    // Longer than the new document, so leftover x characters would show if the old content were
    // not cut off.
    m_pkg.write("result.xml", std::string(4096, 'x'));
    RunResult result = m_pkg.run({"-o", "result.xml", "-i"});
    EXPECT_EQ(result.nExitStatus, 0);
    EXPECT_EQ(m_pkg.read("result.xml"), inventoryDocument({inventoryRecord(1, "first", "FRMW"),
                                                           inventoryRecord(0, "second &amp; &lt;more>", "FRMW")}));
    EXPECT_TRUE(wellFormed(m_pkg.read("result.xml")));
}

}  // namespace
