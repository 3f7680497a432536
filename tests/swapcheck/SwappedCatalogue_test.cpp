// A catalogue file that is swapped for a FIFO after every check made by path
// (the reader's and the XML library's own): the reader must see no document
// and not wait on the FIFO. One swapped right after its open handle was
// checked is parsed from that handle, compressed or not, also where
// /proc/self/fd cannot be opened.
#include "SoftwareComponentInfo.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libxml/xmlIO.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CatalogueTestSupport.h"
#include "Compressed.h"
#include "FreshProcess.h"

namespace {

// The FIFO's file name that stat reports as a regular file; empty: none.
std::string g_strSwapName;
int g_nChecks = 0;

bool endsWith(const char* pszPath, const std::string& strName)
{
    size_t nLength = std::strlen(pszPath);
    return nLength >= strName.size() && strName == pszPath + nLength - strName.size();
}

}  // namespace

// Stands in for the C library's stat in this binary: answers as it does, but
// shows the watched FIFO as the regular file that it was at the check.
extern "C" int stat(const char* pszPath, struct stat* pInfo) noexcept
{
    int nResult = fstatat(AT_FDCWD, pszPath, pInfo, 0);
    if (nResult == 0 && !g_strSwapName.empty() && endsWith(pszPath, "/" + g_strSwapName)) {
        ++g_nChecks;
        pInfo->st_mode = (pInfo->st_mode & ~S_IFMT) | S_IFREG;
    }
    return nResult;
}

namespace {

// The file name whose checked handle, once handed to the XML input layer,
// has the file swapped for a FIFO; empty: none.
std::string g_strSwapAfterCheck;
int g_nHandleSwaps = 0;
// Whether /proc/self/fd paths fail to open, as where /proc is absent.
bool g_bNoProc = false;

std::string handlePath(int nFd)
{
    char szPath[4096];
    const std::string strLink = "/proc/self/fd/" + std::to_string(nFd);
    ssize_t nLength = readlink(strLink.c_str(), szPath, sizeof(szPath) - 1);
    return std::string(szPath, nLength > 0 ? static_cast<size_t>(nLength) : 0);
}

// Puts a FIFO where the watched file was, keeping the file under another
// name, the first time its handle (a /proc/self/fd path) reaches the XML
// input layer: right after the handle passed the reader's check.
void swapAfterCheck(const char* pszURI)
{
    if (g_nHandleSwaps != 0 || g_strSwapAfterCheck.empty() || std::strncmp(pszURI, "/proc/self/fd/", 14) != 0) {
        return;
    }
    const std::string strPath = handlePath(std::atoi(pszURI + 14));
    if (endsWith(strPath.c_str(), "/" + g_strSwapAfterCheck)) {
        ++g_nHandleSwaps;
        if (std::rename(strPath.c_str(), (strPath + ".checked").c_str()) != 0 || mkfifo(strPath.c_str(), 0600) != 0) {
            std::abort();
        }
    }
}

}  // namespace

// Stands in for the XML library's file input: swaps the watched file after
// its check, and fails on /proc/self/fd paths while g_bNoProc is set.
extern "C" xmlParserInputBufferPtr xmlParserInputBufferCreateFilename(const char* pszURI, xmlCharEncoding enc)
{
    using Create = xmlParserInputBufferPtr (*)(const char*, xmlCharEncoding);
    static Create real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "xmlParserInputBufferCreateFilename"));
    swapAfterCheck(pszURI);
    if (g_bNoProc && std::strncmp(pszURI, "/proc/self/fd/", 14) == 0) {
        return nullptr;
    }
    return real(pszURI, enc);
}

namespace {

// Runs the reading in a child that an alarm ends should it wait on the FIFO.
void expectNoDocumentWithoutWaiting(const char* pszName, bool bConfigReader)
{
    inFreshProcess([&] {
        CatalogueDir dir;
        ASSERT_EQ(mkfifo((dir.path() + "/" + pszName).c_str(), 0600), 0);
        alarm(10);
        g_strSwapName = pszName;
        if (bConfigReader) {
            CSoftwareComponentInfo config(pszName);
            EXPECT_FALSE(config.HasDocument());
        } else {
            CSoftwareComponentInfo package;
            EXPECT_FALSE(package.HasDocument());
            EXPECT_TRUE(package.GetSupportedDevices().empty());
        }
        EXPECT_GT(g_nChecks, 0) << "the reader never checked " << pszName;
        alarm(0);
    });
}

TEST(SwappedCatalogue, PackageXmlThatTurnsIntoAFifoAfterEachCheck)
{
    expectNoDocumentWithoutWaiting("package.xml", false);
}

TEST(SwappedCatalogue, ConfigXmlThatTurnsIntoAFifoAfterEachCheck)
{
    expectNoDocumentWithoutWaiting("config.xml", true);
}

// package.xml (type FRMW) turns into a FIFO right after the reader's handle
// passed its check: the reader parses that handle, and the next parse finds
// the FIFO and stops at once.
void expectParsedFromTheCheckedHandle(const Compression& how, bool bNoProc, bool bParsed)
{
    SCOPED_TRACE(std::string(how.name) + (bNoProc ? ", without /proc" : ""));
    inFreshProcess([&] {
        CatalogueDir dir;
        dir.install("two_types.xml");
        ASSERT_TRUE(compressInPlace(dir.path() + "/package.xml", how));
        alarm(10);
        g_bNoProc = bNoProc;
        g_strSwapAfterCheck = "package.xml";
        CSoftwareComponentInfo package;
        EXPECT_EQ(g_nHandleSwaps, 1);
        EXPECT_EQ(package.HasDocument(), bParsed);
        EXPECT_EQ(package.GetValue("//SoftwareComponent/ComponentType", "value"), bParsed ? "FRMW" : "");
        EXPECT_EQ(package.GetComponentType(), "");
        EXPECT_FALSE(package.HasDocument());
        alarm(0);
    });
}

TEST(SwappedCatalogue, PackageXmlThatTurnsIntoAFifoAfterItsHandleWasCheckedIsReadFromThatHandle)
{
    for (const Compression& how : {kPlain, kGzip, kXz}) {
        expectParsedFromTheCheckedHandle(how, false, true);
    }
}

// Without /proc the handle's bytes are parsed as they are: a plain file
// still is, a compressed one is not a document.
TEST(SwappedCatalogue, WithoutProcTheCheckedHandleIsStillTheOneParsed)
{
    expectParsedFromTheCheckedHandle(kPlain, true, true);
    expectParsedFromTheCheckedHandle(kGzip, true, false);
    expectParsedFromTheCheckedHandle(kXz, true, false);
}

}  // namespace
