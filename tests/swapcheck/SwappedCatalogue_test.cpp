// A catalogue file that is swapped for a FIFO after every check made by path
// (the reader's and the XML library's own): the reader must see no document
// and not wait on the FIFO.
#include "SoftwareComponentInfo.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "CatalogueTestSupport.h"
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

}  // namespace
