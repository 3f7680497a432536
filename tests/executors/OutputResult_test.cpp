// What the executors do when their result writer fails, throws or cannot
// be allocated, and what the context evaluator does without memory.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "ContextEvaluator.h"
#include "DeviceInventoryExecutor.h"
#include "DeviceUpdateExecutor.h"
#include "FailingAllocation.h"
#include "FakeWriters.h"
#include "FreshProcess.h"
#include "Logger.h"
#include "TempDir.h"

namespace {

// "<source>:<line>: <text>" of every log line, the time stamp and the
// alignment left out.
std::vector<std::string> entries(const std::string& strPath)
{
    // The groups are the source name, the number and the text; the runs of spaces are padding.
    // "[stamp] :      ContextEvaluator.cpp:   46: std::bad_alloc" becomes
    // "ContextEvaluator.cpp:46: std::bad_alloc".
    static const std::regex layout(R"(^\[[^\]]*\] : +([^ :]+): +(\d+): (.*)$)");
    std::vector<std::string> out;
    std::ifstream in(strPath);
    for (std::string strLine; std::getline(in, strLine);) {
        std::smatch m;
        // A line in another layout is kept whole, so unexpected text shows up as a difference
        // instead of vanishing.
        out.push_back(std::regex_match(strLine, m, layout) ? m[1].str() + ":" + m[2].str() + ": " + m[3].str()
                                                           : strLine);
    }
    return out;
}

enum class Stage { Inventory, Update };

void output(Stage eStage)
{
    std::vector<CDeviceInfo*> vDevices;
    if (eStage == Stage::Inventory) {
        DeviceInventoryExecutor(std::string()).OutputResult(vDevices);
    } else {
        CDeviceUpdateExecutor(std::string()).OutputResult(vDevices);
    }
}

struct ThrowCase {
    const char* pszName;
    Stage eStage;
    WriterMode eMode;
    // The complete log in order. The numbers after the source names are the positions the
    // executors report for their log calls, so an edit that moves those calls has to be matched
    // here.
    std::vector<std::string> vEntries;
};

TEST(ExecutorOutput, AWriterThatThrowsEndsTheProcessWithStatusOne)
{
    const ThrowCase cases[] = {
        {"inventory, standard exception", Stage::Inventory, WriterMode::ThrowStd,
         {"DeviceInventoryExecutor.cpp:125: Creating XML file for inventory information",
          "DeviceInventoryExecutor.cpp:132: ERROR: pDeviceXmlWriter->GetXML() created an exception and it is caught !",
          "DeviceInventoryExecutor.cpp:135: Exception Is: writer failed"}},
        {"inventory, other exception", Stage::Inventory, WriterMode::ThrowOther,
         {"DeviceInventoryExecutor.cpp:125: Creating XML file for inventory information",
          "DeviceInventoryExecutor.cpp:141: ERROR: pDeviceXmlWriter->GetXML() created an unkown exception"}},
        {"update, standard exception", Stage::Update, WriterMode::ThrowStd,
         {"DeviceUpdateExecutor.cpp:121: Creating XML file instance for update",
          "DeviceUpdateExecutor.cpp:128: ERROR: pDeviceXmlWriter->GetXML() created an exception and it is caught !",
          "DeviceUpdateExecutor.cpp:131: Exception Is: writer failed"}},
        {"update, other exception", Stage::Update, WriterMode::ThrowOther,
         {"DeviceUpdateExecutor.cpp:121: Creating XML file instance for update",
          "DeviceUpdateExecutor.cpp:137: ERROR: pDeviceXmlWriter->GetXML() created an unkown exception"}},
    };
    for (const ThrowCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        TempDir dir;
        const std::string strLog = dir.file("run.log");
        // The block runs in a child process, so the logger and the writer mode set there do not
        // reach the next case. The exit with 0 is reached only if output returns; status 1
        // therefore shows that the executor itself ended the process.
        EXPECT_EXIT(
            {
                CLogger::GetInstance()->Initialize(strLog);
                g_fakeWriter.eMode = c.eMode;
                output(c.eStage);
                std::exit(0);
            },
            ::testing::ExitedWithCode(1), "");
        // The log is a file, so the parent can read what the child wrote before it ended.
        EXPECT_EQ(entries(strLog), c.vEntries);
    }
}

// A false result is handled unlike an exception: the failure is logged, OutputResult returns and
// the executor is destroyed normally, which its last log entry shows.
TEST(ExecutorOutput, AnUpdateWriterThatReportsFailureIsLoggedAndTheRunGoesOn)
{
    TempDir dir;
    const std::string strLog = dir.file("run.log");
    inFreshProcess([&] {
        CLogger::GetInstance()->Initialize(strLog);
        g_fakeWriter.eMode = WriterMode::ReturnFalse;
        output(Stage::Update);
        // One call proves that the logged failure comes from GetXML's result and not from a writer
        // that was never created.
        EXPECT_EQ(g_fakeWriter.nGetXMLCalls, 1);
    });
    EXPECT_EQ(entries(strLog), (std::vector<std::string>{
                                   "DeviceUpdateExecutor.cpp:121: Creating XML file instance for update",
                                   "DeviceUpdateExecutor.cpp:143: ERROR: Failed to create XML file for update.",
                                   "DeviceUpdateExecutor.cpp:46: Entering CDeviceUpdateExecutor::~CDeviceUpdateExecutor()"}));
}

TEST(ExecutorOutput, AWriterThatCannotBeAllocatedWritesNoDocument)
{
    const struct {
        Stage eStage;
        std::vector<std::string> vEntries;
    } cases[] = {
        {Stage::Inventory,
         {"DeviceInventoryExecutor.cpp:121: ERROR: Creating an instance of CInventoryXMLWriter using auto_ptr failed!"}},
        {Stage::Update,
         {"DeviceUpdateExecutor.cpp:117: ERROR: Failed to create auto_ptr to CUpdateXMLWriter",
          "DeviceUpdateExecutor.cpp:46: Entering CDeviceUpdateExecutor::~CDeviceUpdateExecutor()"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.eStage == Stage::Inventory ? "inventory" : "update");
        TempDir dir;
        const std::string strLog = dir.file("run.log");
        inFreshProcess([&] {
            CLogger::GetInstance()->Initialize(strLog);
            // Armed directly before the call, because the first non-throwing allocation takes the
            // failure. Throwing allocations, such as those of strings, use another flag and go on
            // working, so the executor can still log.
            failNextNothrowAllocation();
            output(c.eStage);
            // The writer's mode is left at its default, so the count is what shows that GetXML was
            // not reached.
            EXPECT_EQ(g_fakeWriter.nGetXMLCalls, 0);
        });
        EXPECT_EQ(entries(strLog), c.vEntries);
    }
}

TEST(ContextEvaluatorMemory, AFailedAllocationLeavesNoReaderAndStillSucceeds)
{
    TempDir dir;
    const std::string strLog = dir.file("run.log");
    inFreshProcess([&] {
        ScopedCwd cwd(dir.path());
        CLogger::GetInstance()->Initialize(strLog);
        ContextEvaluator objEvaluator;
        // Armed after the logger and the evaluator exist, or their own allocations could use up
        // the failure. The flag is cleared before the exception is thrown, so the handler can
        // allocate again while it logs.
        failNextAllocation();
        // The result is true although the pointer stays null, so a caller cannot take success as
        // proof that the reader exists.
        EXPECT_TRUE(objEvaluator.InitContextPrioritySet());
        EXPECT_EQ(objEvaluator.m_psoftwareComponentInfo, nullptr);
    });
    EXPECT_EQ(entries(strLog),
              (std::vector<std::string>{
                  "ContextEvaluator.cpp:46: std::bad_alloc",
                  "ContextEvaluator.cpp:48: ContextEvaluator::InitContextPrioritySet() Caught bad_alloc "
                  "exception while creating m_psoftwareComponentInfo"}));
}

// The update executor's destructor logs, so it can run out of memory: the
// exception reaches whoever deletes it (in the engine, main, which then gives
// Execute's result) instead of ending the process in std::terminate.
TEST(ExecutorLifetime, AnExceptionWhileTheUpdateExecutorIsDestroyedReachesTheCaller)
{
    inFreshProcess([] {
        DeviceActionExecutor* pExecutor = new CDeviceUpdateExecutor(std::string());
        // Armed only once the object is complete, so that the failure hits an allocation made
        // during its destruction.
        failNextAllocation();
        // A destructor without an exception specification is noexcept unless a base or member
        // destructor may throw, so this expectation depends on how the executor classes declare
        // theirs.
        EXPECT_THROW(delete pExecutor, std::bad_alloc);
    });
}

}  // namespace
