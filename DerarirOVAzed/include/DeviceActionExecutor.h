// DeviceActionExecutor: the executor of one stage, as the controller drives it.
#ifndef DERARIROVAZED_DEVICEACTIONEXECUTOR_H
#define DERARIROVAZED_DEVICEACTIONEXECUTOR_H

#include <map>
#include <vector>

#include "ContextList.h"
#include "DeviceInfo.h"

// Contexts of config.xml by ascending priority.
typedef std::map<unsigned int, CContextList> ContextMap;

class DeviceActionExecutor {
public:
    // May throw: a module whose unload throws makes main give Execute's
    // result instead of the process ending in std::terminate.
    virtual ~DeviceActionExecutor() noexcept(false);

    virtual void SetContextList(ContextMap mapContextList) = 0;
    // False when the stage's document was not written; the run then fails.
    virtual bool OutputResult(std::vector<CDeviceInfo*> vDeviceInfo) = 0;
    virtual bool ExecuteAction(std::vector<CDeviceInfo*>& vDeviceInfo) = 0;

protected:
    ContextMap m_mapContextList;
};

#endif
