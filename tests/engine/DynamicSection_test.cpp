// The plug-ins bind to ctrlpkg's copy of libxml2 and of the base utilities:
// their dynamic section must not name libxml2 as a needed library.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The NEEDED entries of a shared object, as readelf lists them.
std::vector<std::string> neededLibraries(const std::string& strPath)
{
    std::vector<std::string> out;
    const std::string strCmd = "readelf -d '" + strPath + "' 2>&1";
    FILE* pipe = popen(strCmd.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run readelf";
        return out;
    }
    char szLine[1024];
    bool bSawDynamic = false;
    while (std::fgets(szLine, sizeof(szLine), pipe) != nullptr) {
        const std::string strLine(szLine);
        if (strLine.find("Dynamic section") != std::string::npos) {
            bSawDynamic = true;
        }
        const std::string::size_type nOpen = strLine.find("Shared library: [");
        if (strLine.find("(NEEDED)") != std::string::npos && nOpen != std::string::npos) {
            const std::string::size_type nStart = nOpen + 17;
            out.push_back(strLine.substr(nStart, strLine.find(']', nStart) - nStart));
        }
    }
    EXPECT_EQ(pclose(pipe), 0) << strPath;
    EXPECT_TRUE(bSawDynamic) << strPath;
    return out;
}

bool namesLibxml2(const std::vector<std::string>& vNeeded)
{
    for (const std::string& s : vNeeded) {
        if (s.find("libxml2") != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(DynamicSection, PluginsNeedNoLibxml2)
{
    for (const char* pszPlugin : {CTRLSCAN_LIB, CTRLFLASH_LIB}) {
        SCOPED_TRACE(pszPlugin);
        EXPECT_FALSE(namesLibxml2(neededLibraries(pszPlugin)));
    }
}

TEST(DynamicSection, CtrlpkgBringsLibxml2ForThePlugins)
{
    EXPECT_TRUE(namesLibxml2(neededLibraries(CTRLPKG_EXE)));
}

}  // namespace
