// A test plug-in. Its update entry writes every record it is handed to
// "records.probe" in the working directory, one line each, and changes none;
// its inventory entry appends one record with status 1, so that the engine
// goes on to the next context. It links no base utilities: the record
// resolves against ctrlpkg.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "DeviceInfo.h"

extern "C" void UpdateDevice(std::vector<CDeviceInfo*>& vDevices)
{
    std::ofstream out("records.probe", std::ios::app);
    for (CDeviceInfo* p : vDevices) {
        char ids[64];
        std::snprintf(ids, sizeof(ids), "upd=0x%08x spec=0x%04x", p->getDeviceUdpateID(),
                      static_cast<unsigned int>(p->getDeviceSpecificID()));
        SPCIInfo pci = p->getPCIInfo();
        out << "type=" << p->getDeviceType() << " status=" << p->getStatus() << " " << ids
            << " bus=" << p->getBus() << " dev=" << p->get_DeviceBus()
            << " fn=" << p->get_DeviceBusFunction() << " pci=" << pci.strVendorID << ","
            << pci.strDeviceID << "," << pci.strSubVendorID << "," << pci.strSubDeviceID
            << " ver=" << p->getVersion() << " cur=" << p->getCurrentVersion()
            << " msgid=" << p->getMessageID() << " msg=" << p->getErrorMsg()
            << " name=" << p->getDeviceName() << "\n";
    }
}

extern "C" void GetSelectiveInventory(std::vector<CDeviceInfo*>& vDevices,
                                      std::vector<std::string> /*vComponentIDs*/,
                                      std::vector<SPCIInfo> /*vPCIInfo*/)
{
    CDeviceInfo* pDevice = new CDeviceInfo();
    pDevice->setDeviceType(CDeviceInfo::ePCIDevice);
    pDevice->setStatus(1);
    pDevice->setMessageID(7);
    pDevice->setErrorMsg("probe record");
    vDevices.push_back(pDevice);
}
