// The debug log on a host without /proc: the log file, checked through its
// handle, is then opened once more by its name, and kept only while the name
// still names the checked file.
#include "Logger.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "FreshProcess.h"
#include "TempDir.h"

namespace {

int g_nProcOpens = 0;

bool isProcFd(const char* pszPath)
{
    if (std::strncmp(pszPath, "/proc/self/fd/", 14) != 0) {
        return false;
    }
    ++g_nProcOpens;
    return true;
}

}  // namespace

// Stand in for the C library's fopen in this binary: /proc/self/fd paths
// fail, as where /proc is absent. With 64-bit file offsets on a 32-bit build
// the name fopen already stands for fopen64.
#ifdef __USE_FILE_OFFSET64
#define REAL_FOPEN "fopen64"
#else
#define REAL_FOPEN "fopen"
#endif
extern "C" FILE* fopen(const char* pszPath, const char* pszMode)
{
    using Open = FILE* (*)(const char*, const char*);
    static Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, REAL_FOPEN));
    return isProcFd(pszPath) ? nullptr : real(pszPath, pszMode);
}

#ifndef __USE_FILE_OFFSET64
extern "C" FILE* fopen64(const char* pszPath, const char* pszMode)
{
    using Open = FILE* (*)(const char*, const char*);
    static Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "fopen64"));
    return isProcFd(pszPath) ? nullptr : real(pszPath, pszMode);
}
#endif

namespace {

TEST(LoggerWithoutProc, WritesToTheCheckedFileByItsName)
{
    for (bool bNamedByCaller : {false, true}) {
        SCOPED_TRACE(bNamedByCaller ? "named after -d" : "default name");
        inFreshProcess([&] {
            TempDir dir;
            ScopedCwd cwd(dir.path());
            dir.write("debug_inv.log", "an earlier run\n");
            CLogger* pLog = CLogger::GetInstance();
            pLog->Initialize("debug_inv.log", bNamedByCaller);
            EXPECT_GT(g_nProcOpens, 0) << "the stream was not opened through /proc first";
            EXPECT_TRUE(pLog->IsLogging());
            pLog->log("x.cpp", 1, std::string("kept"));
            const std::string strText = dir.read("debug_inv.log");
            EXPECT_EQ(strText.find("an earlier run"), std::string::npos) << "the log was not truncated";
            EXPECT_NE(strText.find("x.cpp:    1: kept\n"), std::string::npos) << strText;
        });
    }
}

}  // namespace
