// EnumStoreLibDevices: asks libstorelib and libstorelibit for their controllers.
#include "EnumStoreLibDevices.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <sstream>
#include <string>

#include "LittleEndian.h"
#include "Logger.h"
#include "PlatformLayer.h"
#include "SoftwareComponentInfo.h"
#include "ZEBControllerDevice.h"
#include "ZEBStoreLibTalker.h"

namespace {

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

}  // namespace

EnumStoreLibDevices::EnumStoreLibDevices()
    : m_pStoreLibTalker(new ZEBStoreLibTalker()),
      m_pCtrlDevices(new std::vector<ZEBControllerDevice*>())
{
}

EnumStoreLibDevices::~EnumStoreLibDevices()
{
    if (m_pStoreLibTalker != nullptr) {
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
        for (unsigned int i = 0; i < nCount && i < kSlMaxControllers; ++i) {
            unsigned int nId = le::get32(&list, kSlCtrlListIdsOffset + 4 * i);
            ZEBControllerDevice* pCtrlDev = nullptr;
            if (nIndex == c_IndexStoreLib) {
                pCtrlDev = new ZEBControllerDevice(static_cast<int>(nId | c_SelectorIR),
                                                   static_cast<int>(i), m_pStoreLibTalker, false);
            } else {
                CLogger::GetInstance()->log(__FILE__, __LINE__, "ctrlID 0x05000000");
                pCtrlDev = new ZEBControllerDevice(static_cast<int>(nId | c_SelectorIT),
                                                   static_cast<int>(i), m_pStoreLibTalker, true);
            }
            pCtrlDev->SetInventoryStatus(0);
            m_pCtrlDevices->push_back(pCtrlDev);
            logIds(__FILE__, __LINE__, pCtrlDev);
        }
    }
    return m_pCtrlDevices;
}
