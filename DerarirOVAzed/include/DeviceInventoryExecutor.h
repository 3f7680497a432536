// DeviceInventoryExecutor: the inventory stage. Loads each context's
// inventory module in priority order and writes the inventory document.
#ifndef DERARIROVAZED_DEVICEINVENTORYEXECUTOR_H
#define DERARIROVAZED_DEVICEINVENTORYEXECUTOR_H

#include <string>
#include <vector>

#include "DeviceActionExecutor.h"
#include "DeviceInfo.h"
#include "IDeviceInventory.h"

// The form of a module's inventory entry: it appends one record per device,
// each made with new; the two lists are empty and live for the call only.
typedef void (*InventoryEntryPoint)(std::vector<CDeviceInfo*>& vDeviceInfo,
                                    std::vector<std::string> vComponentIDs,
                                    std::vector<SPCIInfo> vPCIInfo);

class DeviceInventoryExecutor : public DeviceActionExecutor, private IDeviceInventory {
public:
    explicit DeviceInventoryExecutor(std::string strOutputFileName);
    // Unloads the module that was loaded last; earlier ones stay loaded.
    ~DeviceInventoryExecutor() noexcept(false) override;

    void SetContextList(ContextMap mapContextList) override;
    bool OutputResult(std::vector<CDeviceInfo*> vDeviceInfo) override;
    bool ExecuteAction(std::vector<CDeviceInfo*>& vDeviceInfo) override;
    std::vector<CDeviceInfo*> GetInventory() override;

    // 1 when the module's entry ran; 0 when it did not load or lacks the entry.
    int ExecuteModule(std::vector<CDeviceInfo*>& vDeviceInfo, std::string strModuleName,
                      std::string strEntryName);
    bool ExecutionPassed(std::vector<CDeviceInfo*> vDeviceInfo);
    // True when the stage had contexts but none of their inventory entries ran.
    bool NoEntryRan() const { return !m_mapContextList.empty() && !m_bEntryRan; }

private:
    DeviceInventoryExecutor(const DeviceInventoryExecutor&) = delete;
    DeviceInventoryExecutor& operator=(const DeviceInventoryExecutor&) = delete;

    void* m_hModule;
    std::string m_strOutputFileName;
    // Set once some context's inventory entry has been called.
    bool m_bEntryRan = false;
};

#endif
