// A test plug-in for a later context of the update stage. Its update entry
// writes each record's device update id, update status and message to
// "update.probe" in the working directory and changes nothing, so the run
// keeps the result that the earlier context left. It links no base
// utilities: the record resolves against ctrlpkg.
#include <cstdio>
#include <fstream>
#include <vector>

#include "DeviceInfo.h"

extern "C" void UpdateDevice(std::vector<CDeviceInfo*>& vDevices)
{
    std::ofstream out("update.probe", std::ios::app);
    for (CDeviceInfo* p : vDevices) {
        char id[16];
        std::snprintf(id, sizeof(id), "0x%08x", p->getDeviceUdpateID());
        out << id << " update=" << p->getUpdateStatus() << " msg=" << p->getErrorMsg() << "\n";
    }
}
