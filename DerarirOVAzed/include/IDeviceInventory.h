// IDeviceInventory: the inventory executor's view as a source of records.
#ifndef DERARIROVAZED_IDEVICEINVENTORY_H
#define DERARIROVAZED_IDEVICEINVENTORY_H

#include <vector>

#include "DeviceInfo.h"

class IDeviceInventory {
public:
    virtual ~IDeviceInventory() {}

    virtual std::vector<CDeviceInfo*> GetInventory() = 0;
};

#endif
