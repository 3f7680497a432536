// Where both writers send their document, and how they report a write
// that did not reach its destination.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <string>

#include "FreshProcess.h"
#include "InventoryXMLWriter.h"
#include "TempDir.h"
#include "UpdateXMLWriter.h"
#include "WriterTestSupport.h"

namespace {

// Left without a definition, so adding a writer to Writers without giving its empty document here
// fails to compile.
template <class Writer>
struct Empty;
template <>
struct Empty<CInventoryXMLWriter> {
    static constexpr const char* kDocument =
        R"(<?xml version="1.0" encoding="UTF-8"?><NXBInventory lang="en"></NXBInventory>)";
};
template <>
struct Empty<CUpdateXMLWriter> {
    static constexpr const char* kDocument =
        R"(<?xml version="1.0" encoding="UTF-8"?><NXBExecution lang="en"></NXBExecution>)";
};

// Runs each test below once for either writer. gtest builds a new fixture for each test, so the
// folder starts out empty every time.
template <class Writer>
class WriterOutput : public ::testing::Test {
protected:
    const std::string m_strEmpty = Empty<Writer>::kDocument;
    RecordList m_none;
    TempDir m_dir;
};

using Writers = ::testing::Types<CInventoryXMLWriter, CUpdateXMLWriter>;
TYPED_TEST_SUITE(WriterOutput, Writers);

TYPED_TEST(WriterOutput, ExistingFileIsTruncatedToExactlyTheDocument)
{
    // The old content is far longer than the new document, so any leftover would show in the
    // comparison. Members need this-> because the base class depends on the template parameter.
    this->m_dir.write("out.xml", std::string(20000, 'x') + "\n");
    CaptureCout out;
    {
        TypeParam writer;
        EXPECT_TRUE(writer.GetXML(this->m_none.list(), this->m_dir.file("out.xml")));
    }
    EXPECT_EQ(this->m_dir.read("out.xml"), this->m_strEmpty);
    EXPECT_TRUE(parseDocument(this->m_dir.read("out.xml")));
    EXPECT_EQ(out.text(), "");
}

TYPED_TEST(WriterOutput, NoFileNameWritesToStandardOutput)
{
    CaptureCout out;
    {
        TypeParam writer;
        EXPECT_TRUE(writer.GetXML(this->m_none.list(), ""));
    }
    EXPECT_EQ(out.text(), this->m_strEmpty);
    EXPECT_TRUE(parseDocument(out.text()));
}

TYPED_TEST(WriterOutput, FileInMissingFolderFallsBackToStandardOutput)
{
    CaptureCout out;
    {
        TypeParam writer;
        EXPECT_TRUE(writer.GetXML(this->m_none.list(), this->m_dir.file("missing/out.xml")));
    }
    EXPECT_EQ(out.text(), this->m_strEmpty);
    EXPECT_TRUE(parseDocument(out.text()));
    // The fallback must not create the missing folder as a side effect.
    EXPECT_NE(access(this->m_dir.file("missing").c_str(), F_OK), 0);
}

// The small document still fits in the buffer, so its failure appears only at the flush; the one
// with 2000 records overflows the buffer and fails while being written. Both must give false.
TYPED_TEST(WriterOutput, FullDiskGivesFalse)
{
    RecordList many;
    for (int i = 0; i < 2000; ++i) {
        many.add(makeRecord({CDeviceInfo::ePCIDevice, 0, 0, "", false, i, "The operation was successful."}));
    }
    const struct {
        const char* pszName;
        const RecordList& records;
    } cases[] = {
        {"document smaller than the stream buffer", this->m_none},
        {"document larger than the stream buffer", many},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        CaptureCout out;
        TypeParam writer;
        EXPECT_FALSE(writer.GetXML(c.records.list(), "/dev/full"));
        // A file that opens but cannot be written does not fall back to standard output, unlike
        // one that cannot be opened.
        EXPECT_EQ(out.text(), "");
    }
}

TYPED_TEST(WriterOutput, ClosedStandardOutputGivesFalse)
{
    RecordList& none = this->m_none;
    inFreshProcess([&none] {
        // Sends out pending text while descriptor 1 still leads to the real output.
        std::fflush(stdout);
        const int nSaved = dup(1);
        const int nReadOnly = open("/dev/null", O_RDONLY);
        ASSERT_GE(nSaved, 0);
        ASSERT_GE(nReadOnly, 0);
        // Descriptor 1 stays valid but is read-only, so each write to it fails.
        dup2(nReadOnly, 1);
        bool bResult = true;
        {
            TypeParam writer;
            bResult = writer.GetXML(none.list(), "");
        }
        // Drop what the failed write left buffered before output comes back.
        __fpurge(stdout);
        clearerr(stdout);
        dup2(nSaved, 1);
        std::cout.clear();
        // Checked only after the output is restored, so that a failure message can be seen.
        EXPECT_FALSE(bResult);
    });
}

TYPED_TEST(WriterOutput, WriteThatThrowsIsCaughtAndGivesFalse)
{
    RecordList& none = this->m_none;
    inFreshProcess([&none] {
        FailingBuf failing;
        std::streambuf* pOld = std::cout.rdbuf(&failing);
        std::cout.exceptions(std::ios::badbit);
        // Starts as true so that a call which throws before assigning fails the last check as
        // well.
        bool bResult = true;
        {
            TypeParam writer;
            EXPECT_NO_THROW(bResult = writer.GetXML(none.list(), ""));
        }
        // Restores the stream before failing goes out of scope, since std::cout must not keep a
        // pointer to it.
        std::cout.exceptions(std::ios::goodbit);
        std::cout.rdbuf(pOld);
        std::cout.clear();
        EXPECT_FALSE(bResult);
    });
}

}  // namespace
