// EnumStoreLibDevices: asks libstorelib and libstorelibit for their controllers.
#include "EnumStoreLibDevices.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <iomanip>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "LittleEndian.h"
#include "Logger.h"
#include "PlatformLayer.h"
#include "SoftwareComponentInfo.h"
#include "ZEBControllerDevice.h"
#include "ZEBStoreLibTalker.h"

namespace {

// Finds the controllers that the storelib libraries report and builds one ZEBControllerDevice for
// each. PopulateCtrlDevices loads the mptctl module, turns the file names in the enumerator folder
// into library indexes, and sends each known library one init command that returns a list of
// controller ids. Each id is tagged with its library's selector, checked for repeats and given to
// a new controller object, which queries its own details while being constructed. The objects
// share this class's gateway and collect in one vector.
const char* const c_LoadMptCtl = "modprobe mptctl > /dev/null 2>&1";
const char* const c_EnumeratorFolder = "enumerator";

const unsigned int c_IndexStoreLib = 0;
const unsigned int c_IndexStoreLibIT = 4;
const unsigned int c_InitCtrlIdStoreLib = 0;
const unsigned int c_InitCtrlIdStoreLibIT = 0x05000000;
const unsigned int c_SelectorIR = 0x01000000;
const unsigned int c_SelectorIT = 0x05000000;

// doProcessLibCommand's "no option".
const unsigned char c_NoOption = 255;

void logIds(const char* file, unsigned int line, ZEBControllerDevice* device)
{
    std::ostringstream oss;
    oss << "EnumStoreLibDevices::PopulateCtrlDevices() CtrlDev->getDevicePciId() : "
        << device->getDevicePciId() << "subDevID : " << device->getSubDevicePciId()
        << "venID : " << device->getVendorPciId() << "subVenID" << device->getSubVendorPciId()
        << std::endl;
    CLogger::GetInstance()->log(file, line, oss);
}

void logIndexQueried(const char* file, unsigned int line, unsigned int index, const std::string& name)
{
    std::ostringstream oss;
    oss << "EnumStoreLibDevices::PopulateCtrlDevices: library index " << index
        << " already queried, skipping " << name;
    CLogger::GetInstance()->log(file, line, oss);
}

void logIdListed(const char* file, unsigned int line, unsigned int ctrlId)
{
    std::ostringstream oss;
    // The width applies only to the next value, so it must stand right before the id: 0x2A is
    // shown as 0x0000002a.
    oss << "EnumStoreLibDevices::PopulateCtrlDevices: controller id 0x" << std::hex
        << std::setw(8) << std::setfill('0') << ctrlId << " listed twice, skipping";
    CLogger::GetInstance()->log(file, line, oss);
}

}  // namespace

EnumStoreLibDevices::EnumStoreLibDevices()
    : m_pStoreLibTalker(new ZEBStoreLibTalker()),
      m_pCtrlDevices(new std::vector<ZEBControllerDevice*>())
{
}

EnumStoreLibDevices::~EnumStoreLibDevices()
{
    if (m_pStoreLibTalker != nullptr) {
        // The controller objects hold this same pointer, so they must not send commands once this
        // object is gone.
        delete m_pStoreLibTalker;
        m_pStoreLibTalker = nullptr;
    }
}

std::vector<ZEBControllerDevice*>* EnumStoreLibDevices::PopulateCtrlDevices()
{
    try {
        // The reader stays allocated: the catalogue read is kept for its log lines.
        CSoftwareComponentInfo* psoftwareComponentInfo = new CSoftwareComponentInfo();
        std::vector<SPCIInfo> vSupported = psoftwareComponentInfo->GetSupportedDevices();
    } catch (std::bad_alloc&) {
        CLogger::GetInstance()->log(__FILE__, __LINE__,
            "Bad Allocation caught at DeviceEnumerator::populateDeviceVector() for  "
            "psoftwareComponentInfo");
    }

    int nShellStatus = system(c_LoadMptCtl);
    (void)nShellStatus;
    sleep(1);

    std::string strFolder = CPlatformLayer::getCurrentDirectory() + c_EnumeratorFolder;
    std::vector<std::string> vNames = CPlatformLayer::GetFileListName(strFolder);

    // Several names stand for one library, and one controller can come twice:
    // from one library's list, or from two whose selectors make their ids one,
    // or as ids that the router's mask makes one for the library it chooses.
    // Each controller gets one object, so that it is updated once.
    std::set<unsigned int> queried;
    std::set<std::pair<unsigned int, unsigned int>> routes;
    for (const std::string& strName : vNames) {
        unsigned int nIndex = m_pStoreLibTalker->GetCtrlIndex(strName);
        unsigned int nInitCtrlId = 0;
        if (nIndex == c_IndexStoreLib) {
            nInitCtrlId = c_InitCtrlIdStoreLib;
        } else if (nIndex == c_IndexStoreLibIT) {
            nInitCtrlId = c_InitCtrlIdStoreLibIT;
        } else {
            continue;
        }
        if (!queried.insert(nIndex).second) {
            logIndexQueried(__FILE__, __LINE__, nIndex, strName);
            continue;
        }

        std::ostringstream oss;
        oss << "EnumStoreLibDevices::PopulateCtrlDevices() ctrlId : " << nInitCtrlId;
        CLogger::GetInstance()->log(__FILE__, __LINE__, oss);

        _SL_CTRL_LIST_T list;
        std::memset(&list, 0, sizeof(list));
        unsigned int nStatus = m_pStoreLibTalker->doProcessLibCommand(
            kSlTypeLibrary, kSlCmdInitLib, nInitCtrlId, 0, &list, kSlCtrlListSize, c_NoOption);
        unsigned int nCount = le::get16(&list, kSlCtrlListCountOffset);
        if (nStatus != 0 || nCount == 0) {
            continue;
        }

        CLogger::GetInstance()->log(__FILE__, __LINE__, "Device count is > Zero");
        const unsigned int nSelector = nIndex == c_IndexStoreLib ? c_SelectorIR : c_SelectorIT;
        for (unsigned int i = 0; i < nCount && i < kSlMaxControllers; ++i) {
            // Compared as the library that the object's commands reach sees it.
            unsigned int nCtrlId = le::get32(&list, kSlCtrlListIdsOffset + 4 * i) | nSelector;
            const ZEBStoreLibTalker::SRoute route = ZEBStoreLibTalker::RouteOf(nCtrlId);
            if (!routes.insert(std::make_pair(route.index, route.ctrlId)).second) {
                logIdListed(__FILE__, __LINE__, nCtrlId);
                continue;
            }
            ZEBControllerDevice* pCtrlDev = nullptr;
            if (nIndex == c_IndexStoreLib) {
                pCtrlDev = new ZEBControllerDevice(static_cast<int>(nCtrlId), static_cast<int>(i),
                                                   m_pStoreLibTalker, false);
            } else {
                CLogger::GetInstance()->log(__FILE__, __LINE__, "ctrlID 0x05000000");
                pCtrlDev = new ZEBControllerDevice(static_cast<int>(nCtrlId), static_cast<int>(i),
                                                   m_pStoreLibTalker, true);
            }
            pCtrlDev->SetInventoryStatus(0);
            m_pCtrlDevices->push_back(pCtrlDev);
            logIds(__FILE__, __LINE__, pCtrlDev);
        }
    }
    return m_pCtrlDevices;
}
