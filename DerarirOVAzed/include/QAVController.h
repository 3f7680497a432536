// CIEController: one run of the engine, from the contexts of config.xml
// through the inventory and update stages to the result document.
#ifndef DERARIROVAZED_QAVCONTROLLER_H
#define DERARIROVAZED_QAVCONTROLLER_H

#include <string>
#include <vector>

#include "DeviceInfo.h"

class CCommandLineParser;
class CDeviceInfoManager;
class DeviceActionExecutor;
class DeviceInventoryExecutor;
class CDeviceUpdateExecutor;

// The kind of executor that InitDeviceAction creates.
enum eActionType { eInventory = 0, eUpdate = 1 };

class CIEController {
public:
    CIEController();
    // Runs finalize: the executors unload their modules, then every record
    // goes. An exception from it reaches main, which then returns Execute's
    // result, so the destructor lets it pass.
    virtual ~CIEController() noexcept(false);

    int initialize();
    // The run's result, 0 or 1; main returns it as the exit status.
    int Execute(CCommandLineParser& objCLIParser);
    bool InitDeviceAction(eActionType eAction, std::string strOutputFileName);
    bool setExecutionStatus(std::vector<CDeviceInfo*> vDevices);
    int finalize();

private:
    CIEController(const CIEController&) = delete;
    CIEController& operator=(const CIEController&) = delete;

    // Filled by the plug-ins; every record in it belongs to the controller.
    std::vector<CDeviceInfo*> m_vDevices;
    CDeviceInfo* m_pSpareDeviceInfo;
    // The executor made last; not owned through this member.
    DeviceActionExecutor* m_pActionExecutor;
    // Lives until the process ends, with its package catalogue.
    CDeviceInfoManager* m_pDeviceInfoManager;
    DeviceInventoryExecutor* m_pInventoryExecutor;
    CDeviceUpdateExecutor* m_pUpdateExecutor;
};

#endif
