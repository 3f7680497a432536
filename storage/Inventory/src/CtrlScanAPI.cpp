// GetSelectiveInventory: turns every listed controller into a device record.
#include "CtrlScanAPI.h"

#include <memory>
#include <new>
#include <sstream>

#include "EnumStoreLibDevices.h"
#include "Logger.h"
#include "ZEBControllerDevice.h"

namespace {

// Builds the inventory list: the enumerator supplies controller objects, and their getters fill
// fresh CDeviceInfo records that are appended to the caller's vector. Entries already in that
// vector stay untouched, and nothing is added when the enumerator cannot be allocated or lists no
// controller. The name and PCI parameters are unused. Each appended record is logged with its four
// PCI ids.
const char* const c_InventorySuccess = "Adapter Inventory : Success";

}  // namespace

// The enumerator, its gateway and the controller objects are never released:
// the storelib libraries stay loaded and no library-exit command is sent.
extern "C" void GetSelectiveInventory(std::vector<CDeviceInfo*>& devices,
                                      std::vector<std::string> /*names*/,
                                      std::vector<SPCIInfo> /*pciInfo*/)
{
    EnumStoreLibDevices* pEnumerator = new (std::nothrow) EnumStoreLibDevices();
    if (pEnumerator == nullptr) {
        return;
    }
    std::vector<ZEBControllerDevice*>* pCtrlDevices = pEnumerator->PopulateCtrlDevices();
    if (pCtrlDevices->empty()) {
        return;
    }

    for (ZEBControllerDevice* pCtrlDev : *pCtrlDevices) {
        CDeviceInfo* pDevice = new (std::nothrow) CDeviceInfo();
        if (pDevice == nullptr) {
            // Short memory drops this controller and goes on with the next, so the list can hold
            // fewer records than there are controllers.
            continue;
        }
        // Owned here until the list takes it, so a throw while filling loses nothing.
        std::unique_ptr<CDeviceInfo> guard(pDevice);
        pDevice->setBus(static_cast<int>(pCtrlDev->getSCSIBus()));
        pDevice->setDeviceBus(static_cast<int>(pCtrlDev->getSCSIDevice()));
        // Keeps the low 8 bits: 0x0103 becomes 0x03.
        pDevice->setDeviceBusFunctio(static_cast<int>(pCtrlDev->getSCSIFunction() & 0xFF));
        pDevice->setDeviceUdpateID(pCtrlDev->getCtrlId());
        pDevice->setDeviceSpecificID(pCtrlDev->getDeviceId());
        // The order is device, sub-device, vendor, sub-vendor. The four getters all return
        // unsigned int, so a swapped pair would still compile.
        pDevice->setPCIInfo(pCtrlDev->getDevicePciId(), pCtrlDev->getSubDevicePciId(),
                            pCtrlDev->getVendorPciId(), pCtrlDev->getSubVendorPciId());
        pDevice->setDeviceName(pCtrlDev->getDeviceName());
        pDevice->setStatus(static_cast<int>(pCtrlDev->GetInventoryStatus()));
        pDevice->setDeviceType(CDeviceInfo::ePCIDevice);
        pDevice->setVersion(pCtrlDev->getFirmwareLevel());
        pDevice->setCurrentVersion(pCtrlDev->getFirmwareLevel());
        pDevice->setErrorMsg(c_InventorySuccess);

        CLogger::GetInstance()->log(__FILE__, __LINE__, c_InventorySuccess);
        std::ostringstream oss;
        oss << "CTRLSCAN_API::GetSelectiveInventory CtrlDev->getDevicePciId() : "
            << pCtrlDev->getDevicePciId() << "subDevID : " << pCtrlDev->getSubDevicePciId()
            << "venID : " << pCtrlDev->getVendorPciId() << "subVenID"
            << pCtrlDev->getSubVendorPciId() << std::endl;
        CLogger::GetInstance()->log(__FILE__, __LINE__, oss);

        devices.push_back(pDevice);
        // Only after push_back has returned: growing the vector may throw, and until then the
        // guard must still free the record.
        guard.release();
    }
}
