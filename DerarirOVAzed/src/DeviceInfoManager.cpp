// CDeviceInfoManager: the component type of package.xml onto every record.
#include "DeviceInfoManager.h"

#include <new>
#include <string>

#include "SoftwareComponentInfo.h"

// An exception from the reader's constructor frees its memory and leaves
// this constructor; the controller then runs without a manager.
CDeviceInfoManager::CDeviceInfoManager()
    : m_pPackageCatalogue(nullptr)
{
    m_pPackageCatalogue = new (std::nothrow) CSoftwareComponentInfo();
}

CDeviceInfoManager::~CDeviceInfoManager()
{
    if (m_pPackageCatalogue != nullptr) {
        delete m_pPackageCatalogue;
        m_pPackageCatalogue = nullptr;
    }
}

void CDeviceInfoManager::SetBasicDeviceInfo(std::vector<CDeviceInfo*> vDevices)
{
    if (m_pPackageCatalogue == nullptr) {
        return;
    }
    // Version and id are asked for and not used; the lookups leave their
    // own lines in the debug log, which support staff expect there.
    m_pPackageCatalogue->GetComponentVersion();
    m_pPackageCatalogue->GetComponentID();
    std::string strComponentType = m_pPackageCatalogue->GetComponentType();

    for (std::vector<CDeviceInfo*>::iterator it = vDevices.begin(); it != vDevices.end(); ++it) {
        (*it)->setComponentType(strComponentType);
    }
}
