// CDeviceInfoManager: gives every device record of a run the component
// type of package.xml.
#ifndef DERARIROVAZED_DEVICEINFOMANAGER_H
#define DERARIROVAZED_DEVICEINFOMANAGER_H

#include <string>
#include <vector>

#include "DeviceInfo.h"

class CSoftwareComponentInfo;

class CDeviceInfoManager {
public:
    // Reads package.xml from the working directory.
    CDeviceInfoManager();
    ~CDeviceInfoManager();

    void SetBasicDeviceInfo(std::vector<CDeviceInfo*> vDevices);

private:
    CDeviceInfoManager(const CDeviceInfoManager&) = delete;
    CDeviceInfoManager& operator=(const CDeviceInfoManager&) = delete;

    CSoftwareComponentInfo* m_pPackageCatalogue;
    // Kept for the record layout; no operation uses it.
    std::string m_strReserved;
};

#endif
