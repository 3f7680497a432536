// IDeviceInventory: the inventory executor's view as a source of records.
#ifndef DERARIROVAZED_IDEVICEINVENTORY_H
#define DERARIROVAZED_IDEVICEINVENTORY_H

#include <vector>

#include "DeviceInfo.h"

class IDeviceInventory {
public:
    // May throw like the executors whose base it is: an unload that throws
    // reaches main instead of ending the process.
    virtual ~IDeviceInventory() noexcept(false) {}

    virtual std::vector<CDeviceInfo*> GetInventory() = 0;
};

#endif
