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
    virtual ~DeviceActionExecutor();

    virtual void SetContextList(ContextMap mapContextList) = 0;
    virtual void OutputResult(std::vector<CDeviceInfo*> vDeviceInfo) = 0;
    virtual bool ExecuteAction(std::vector<CDeviceInfo*>& vDeviceInfo) = 0;

protected:
    ContextMap m_mapContextList;
};

#endif
