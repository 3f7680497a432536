// The two process-wide file names, which the plug-ins' copies bind to: their
// load and unload leave the one copy in use as it is.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "FreshProcess.h"
#include "Logger.h"

namespace {

TEST(FileNames, PluginsBindToTheOneCopyAndLeaveItIntactWhenUnloaded)
{
    inFreshProcess([] {
        for (const char* pszPlugin : {CTRLSCAN_LIB, CTRLFLASH_LIB}) {
            SCOPED_TRACE(pszPlugin);
            void* hPlugin = dlopen(pszPlugin, RTLD_NOW);
            ASSERT_NE(hPlugin, nullptr) << dlerror();
            EXPECT_EQ(dlclose(hPlugin), 0);
            EXPECT_EQ(std::string(strEnableLogFileName), "zebdebuglog");
            EXPECT_EQ(std::string(strBaseUtilsLogFileName), "baseutils.log");
        }
    });
}

}  // namespace
