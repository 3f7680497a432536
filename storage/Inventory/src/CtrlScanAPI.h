// The inventory plug-in's one entry: appends a device record per controller
// that the storelib libraries of the package list.
#ifndef INVENTORY_CTRLSCANAPI_H
#define INVENTORY_CTRLSCANAPI_H

#include <string>
#include <vector>

#include "DeviceInfo.h"

extern "C" void GetSelectiveInventory(std::vector<CDeviceInfo*>& devices,
                                      std::vector<std::string> names,
                                      std::vector<SPCIInfo> pciInfo);

#endif
