// CDeviceUpdateExecutor: the update stage of a run with -u. Loads each
// context's update module in priority order and writes the update document.
#ifndef DERARIROVAZED_DEVICEUPDATEEXECUTOR_H
#define DERARIROVAZED_DEVICEUPDATEEXECUTOR_H

#include <string>
#include <vector>

#include "DeviceActionExecutor.h"
#include "DeviceInfo.h"

// The form of a module's update entry: it writes each record's update
// status and message, in list order, and adds or removes no record.
typedef void (*UpdateEntryPoint)(std::vector<CDeviceInfo*>& vDeviceInfo);

class CDeviceUpdateExecutor : public DeviceActionExecutor {
public:
    explicit CDeviceUpdateExecutor(std::string strOutputFileName);
    // Unloads the module that was loaded last; earlier ones stay loaded.
    ~CDeviceUpdateExecutor() noexcept(false) override;

    void SetContextList(ContextMap mapContextList) override;
    bool OutputResult(std::vector<CDeviceInfo*> vDeviceInfo) override;
    bool ExecuteAction(std::vector<CDeviceInfo*>& vDeviceInfo) override;

    // 1 when the module's entry ran; 0 when it did not load or lacks the entry.
    int ExecuteModule(std::vector<CDeviceInfo*>& vDeviceInfo, std::string strModuleName,
                      std::string strEntryName);
    bool ExecutionPassed(std::vector<CDeviceInfo*> vDeviceInfo);

private:
    CDeviceUpdateExecutor(const CDeviceUpdateExecutor&) = delete;
    CDeviceUpdateExecutor& operator=(const CDeviceUpdateExecutor&) = delete;

    // Update status 1 and the failure message on every record: for a context
    // that cannot run before any update module of the stage has run.
    static void MarkNotUpdated(std::vector<CDeviceInfo*>& vDeviceInfo);

    // Kept for the record layout; no operation uses them.
    std::vector<std::string> m_vReserved;
    std::string m_strReserved;

    std::string m_strOutputFileName;
    void* m_hModule;
    // This stage's own contexts; the base class's map stays empty here.
    ContextMap m_mapContextList;
};

#endif
