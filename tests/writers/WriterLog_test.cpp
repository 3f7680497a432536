// The debug log lines of both writers, in order, for each way out.
#include <gtest/gtest.h>

#include <string>

#include "FreshProcess.h"
#include "InventoryXMLWriter.h"
#include "Logger.h"
#include "TempDir.h"
#include "UpdateXMLWriter.h"
#include "WriterTestSupport.h"

namespace {

// The writer runs in a fresh process with the log on; its log must be
// strLog and a document it reports as written must be well-formed.
template <class Writer>
void expectLog(const RecordList& records, const std::string& strOutput, bool bResult, const std::string& strLog)
{
    // The logger is a single shared instance, so turning it on in a separate process keeps the log
    // out of the other tests.
    inFreshProcess([&] {
        TempDir dir;
        // Makes the relative names w.log and strOutput land in the temporary folder. It is
        // declared after dir, so the old working directory is back before the folder object is
        // destroyed.
        ScopedCwd cwd(dir.path());
        CLogger::GetInstance()->Initialize("w.log");
        // Catches a document that falls back to standard output, which is then parsed below.
        CaptureCout out;
        {
            // The block ends the writer before the log is read; otherwise the destructor line, the
            // last one in each expected log, would be missing.
            Writer writer;
            EXPECT_EQ(writer.GetXML(records.list(), strOutput), bResult);
        }
        // maskedLog puts [T] and ##### in place of the parts of a line that vary, so the rest can
        // be compared byte for byte.
        EXPECT_EQ(maskedLog(dir.read("w.log")), strLog);
        if (bResult) {
            // The document went to the named file or, failing that, to standard output.
            const std::string strDoc = out.text().empty() ? dir.read(strOutput) : out.text();
            EXPECT_TRUE(parseDocument(strDoc)) << "not well-formed: " << strDoc;
        }
    });
}

// Start of each log line, as a literal that the compiler joins with the text after it. The file
// name is padded on the left so that both writers end in the same column: four blanks before 22
// characters here, seven before 19 in UPD.
#define INV "[T] :    InventoryXMLWriter.cpp:#####: CInventoryXMLWriter::"
#define UPD "[T] :       UpdateXMLWriter.cpp:#####: CUpdateXMLWriter::"

// Three of the four records leave a line: good PCI, good non-PCI and failed PCI. The last, of
// unknown type with status 0, leaves none. The lines follow the list order and stand between the
// header and footer lines.
TEST(WriterLog, InventoryRunIntoAFile)
{
    RecordList records;
    records.add(makeRecord({CDeviceInfo::ePCIDevice, 0, 0, "", false, 0, "m"}));
    records.add(makeRecord({CDeviceInfo::eNonPCIDevice, 0, 0, "", false, 0, "m"}));
    records.add(makeRecord({CDeviceInfo::ePCIDevice, 1, 0, "", false, 0, "m"}));
    records.add(makeRecord({CDeviceInfo::eUnknownDevice, 0, 0, "", false, 0, "m"}));
    expectLog<CInventoryXMLWriter>(records, "out.xml", true,
        INV "CInventoryXMLWriter() In Constructor Method\n"
        INV "GetXML() Entering\n"
        INV "GetXML() udpate xml file opened\n"
        INV "addXMLHeader() In addXMLHeader Method\n"
        INV "addInventoryHeader() In addInventoryHeader Method\n"
        INV "GetXML() Found one PCI Device\n"
        INV "GetXML() Found one Non PCI Device\n"
        INV "GetXML() Update failed for one Device\n"
        INV "addInventoryFooter() In addInventoryFooter Method\n"
        INV "print() Entering\n"
        INV "print() copying the contents to Inventory XML file\n"
        INV "print() Exiting\n"
        INV "GetXML() Exiting\n"
        INV "~CInventoryXMLWriter() In Destructor Method\n");
}

// A failed flash logs the same line for PCI and non-PCI, although the PCI record still gets its
// Device element in the document. Statuses 1 and 22 are treated alike, and the unknown type again
// logs nothing.
TEST(WriterLog, UpdateRunIntoAFile)
{
    RecordList records;
    // The only record with the reboot flag. It brings in the "Device need reboot" line; the line
    // before it, on entering addRebootRequiredStatus, is logged in runs without a reboot as well.
    records.add(makeRecord({CDeviceInfo::ePCIDevice, 0, 0, "", true, 0, "m"}));
    records.add(makeRecord({CDeviceInfo::ePCIDevice, 0, 1, "", false, 0, "m"}));
    records.add(makeRecord({CDeviceInfo::eNonPCIDevice, 0, 0, "", false, 0, "m"}));
    records.add(makeRecord({CDeviceInfo::eNonPCIDevice, 0, 22, "", false, 0, "m"}));
    records.add(makeRecord({CDeviceInfo::eUnknownDevice, 0, 0, "", false, 0, "m"}));
    expectLog<CUpdateXMLWriter>(records, "out.xml", true,
        UPD "CUpdateXMLWriter() In Constructor Method\n"
        UPD "GetXML() Entering\n"
        UPD "GetXML() udpate xml file opened\n"
        UPD "addXMLHeader() In addXMLHeader Method\n"
        UPD "addUpdateHeader() In addUpdateHeader Method\n"
        UPD "GetXML() Found one PCI Device\n"
        UPD "GetXML() Update failed for one Device\n"
        UPD "GetXML() Found one Non PCI Device\n"
        UPD "GetXML() Update failed for one Device\n"
        UPD "addRebootRequiredStatus() In addRebootRequiredStatus Method\n"
        UPD "addRebootRequiredStatus() Device need reboot\n"
        UPD "addUpdateFooter() In addUpdateFooter Method\n"
        UPD "print() Entering\n"
        UPD "print() copying the contents to Update XML file\n"
        UPD "print() Exiting\n"
        UPD "GetXML() Exiting\n"
        UPD "~CUpdateXMLWriter() In Destructor Method\n");
}

// In both cases the document goes to standard output, so the "copying the contents" line must be
// absent. They differ in one line: with a file name given, the "opened" line is logged even though
// the folder is missing and the file cannot be created.
TEST(WriterLog, StandardOutputRunsLogNoFileLines)
{
    RecordList none;
    const struct {
        const char* pszName;
        const char* pszOutput;
        // The line expected between entering GetXML and the header, or an empty string where none
        // is due.
        const char* pszInventoryOpened;
        const char* pszUpdateOpened;
    } cases[] = {
        {"no file name", "", "", ""},
        {"file in a missing folder", "missing/out.xml", INV "GetXML() udpate xml file opened\n",
         UPD "GetXML() udpate xml file opened\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        // The first group is wrapped in std::string because two character pointers cannot be
        // added. Neighbouring literals are joined before any + is applied, so only the step with
        // the case's own line needs it.
        expectLog<CInventoryXMLWriter>(none, c.pszOutput, true,
            std::string(INV "CInventoryXMLWriter() In Constructor Method\n"
                        INV "GetXML() Entering\n") +
            c.pszInventoryOpened +
            INV "addXMLHeader() In addXMLHeader Method\n"
            INV "addInventoryHeader() In addInventoryHeader Method\n"
            INV "addInventoryFooter() In addInventoryFooter Method\n"
            INV "print() Entering\n"
            INV "print() Exiting\n"
            INV "GetXML() Exiting\n"
            INV "~CInventoryXMLWriter() In Destructor Method\n");
        expectLog<CUpdateXMLWriter>(none, c.pszOutput, true,
            std::string(UPD "CUpdateXMLWriter() In Constructor Method\n"
                        UPD "GetXML() Entering\n") +
            c.pszUpdateOpened +
            UPD "addXMLHeader() In addXMLHeader Method\n"
            UPD "addUpdateHeader() In addUpdateHeader Method\n"
            UPD "addRebootRequiredStatus() In addRebootRequiredStatus Method\n"
            UPD "addUpdateFooter() In addUpdateFooter Method\n"
            UPD "print() Entering\n"
            UPD "print() Exiting\n"
            UPD "GetXML() Exiting\n"
            UPD "~CUpdateXMLWriter() In Destructor Method\n");
    }
}

// /dev/full can be opened but refuses the data with "no space left". So the log shows a normal
// run, print() with its exit line included, and only then the failure line where "GetXML()
// Exiting" would stand.
TEST(WriterLog, FailedWriteIsLoggedInsteadOfTheExitLine)
{
    RecordList none;
    expectLog<CInventoryXMLWriter>(none, "/dev/full", false,
        INV "CInventoryXMLWriter() In Constructor Method\n"
        INV "GetXML() Entering\n"
        INV "GetXML() udpate xml file opened\n"
        INV "addXMLHeader() In addXMLHeader Method\n"
        INV "addInventoryHeader() In addInventoryHeader Method\n"
        INV "addInventoryFooter() In addInventoryFooter Method\n"
        INV "print() Entering\n"
        INV "print() copying the contents to Inventory XML file\n"
        INV "print() Exiting\n"
        INV "GetXML() writing the xml document failed\n"
        INV "~CInventoryXMLWriter() In Destructor Method\n");
    expectLog<CUpdateXMLWriter>(none, "/dev/full", false,
        UPD "CUpdateXMLWriter() In Constructor Method\n"
        UPD "GetXML() Entering\n"
        UPD "GetXML() udpate xml file opened\n"
        UPD "addXMLHeader() In addXMLHeader Method\n"
        UPD "addUpdateHeader() In addUpdateHeader Method\n"
        UPD "addRebootRequiredStatus() In addRebootRequiredStatus Method\n"
        UPD "addUpdateFooter() In addUpdateFooter Method\n"
        UPD "print() Entering\n"
        UPD "print() copying the contents to Update XML file\n"
        UPD "print() Exiting\n"
        UPD "GetXML() writing the xml document failed\n"
        UPD "~CUpdateXMLWriter() In Destructor Method\n");
}

// print catches the exception, keeps its buffer and skips its exit line.
template <class Writer>
std::string logOfThrowingWrite()
{
    std::string strLog;
    // Made in the calling process, unlike in expectLog, because the log is read here after the
    // fresh process has ended.
    TempDir dir;
    inFreshProcess([&dir] {
        ScopedCwd cwd(dir.path());
        CLogger::GetInstance()->Initialize("w.log");
        FailingBuf failing;
        std::streambuf* pOld = std::cout.rdbuf(&failing);
        // With badbit in the mask a failed write to std::cout throws instead of only setting a
        // flag, which is what leads into the catch branch of print.
        std::cout.exceptions(std::ios::badbit);
        {
            Writer writer;
            // The empty name selects standard output, now the failing buffer. The temporary list
            // lives until GetXML has returned, which is long enough for the writer.
            EXPECT_FALSE(writer.GetXML(RecordList().list(), ""));
        }
        // The mask is cleared first so that nothing can throw while the stream is being repaired.
        // The old buffer must be back before failing is destroyed, or std::cout would point to a
        // dead object.
        std::cout.exceptions(std::ios::goodbit);
        std::cout.rdbuf(pOld);
    });
    return maskedLog(dir.read("w.log"));
}

TEST(WriterLog, ExceptionWhileWritingIsLogged)
{
    const std::string strInventory = logOfThrowingWrite<CInventoryXMLWriter>();
    // Stops right after the fixed words; what follows on that line is left open, so the log is
    // searched instead of compared as a whole.
    const std::string strInventoryTail = INV "print() Entering\n"
                                         INV "print() exception caught during file writing ";
    EXPECT_NE(strInventory.find(strInventoryTail), std::string::npos) << strInventory;
    EXPECT_EQ(strInventory.find("print() Exiting"), std::string::npos);
    // The two lines must stand next to each other: after the failure GetXML logs nothing more, not
    // even its exit line, before the destructor runs.
    EXPECT_NE(strInventory.find(INV "GetXML() writing the xml document failed\n"
                                INV "~CInventoryXMLWriter() In Destructor Method\n"),
              std::string::npos);

    const std::string strUpdate = logOfThrowingWrite<CUpdateXMLWriter>();
    // The update writer words its exception line differently from the inventory writer, so the two
    // need separate strings.
    const std::string strUpdateTail = UPD "print() Entering\n"
                                      UPD "print() exception caught during file is_open function ";
    EXPECT_NE(strUpdate.find(strUpdateTail), std::string::npos) << strUpdate;
    EXPECT_EQ(strUpdate.find("print() Exiting"), std::string::npos);
    EXPECT_NE(strUpdate.find(UPD "GetXML() writing the xml document failed\n"
                             UPD "~CUpdateXMLWriter() In Destructor Method\n"),
              std::string::npos);
}

}  // namespace
