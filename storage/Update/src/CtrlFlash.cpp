// UpdateDevice and HBACtrlUpdate: per record the payload lookup, the image
// load, the flash through storelib and the adapter reset.
#include "CtrlFlash.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

#include "ImageFiles.h"
#include "Logger.h"
#include "MptCtlRecords.h"
#include "PlatformLayer.h"
#include "SoftwareComponentInfo.h"
#include "StoreLibRecords.h"
#include "XPathLiteral.h"
#include "ZEBStoreLibTalker.h"
#include "stringutils.h"

// The text is built only while logging is on.
#define FLASH_LOG(text) (CLogger::GetInstance()->IsLogging() ? CLogger::GetInstance()->log(__FILE__, __LINE__, (text)) : void())

namespace {

const char* const c_UpdateSuccess = "The operation was successful.";
const char* const c_UpdateFailed = "The operation Failed";

// The flash command's storelib status against the record's update status;
// any status outside these ranges gives 1.
struct SFlashStatusRange {
    unsigned int first;
    unsigned int last;
    int updateStatus;
};

const SFlashStatusRange kFlashStatusTable[] = {
    {0x0000, 0x0000, 0},  {0x8114, 0x8114, 0},  {0x8160, 0x8160, 0},
    {0x800F, 0x8014, 2},  {0x8109, 0x810A, 2},  {0x810C, 0x810E, 2},
    {0x810B, 0x810B, 22}, {0x810F, 0x8110, 22}, {0x8113, 0x8113, 22},
};
const int kUpdateStatusOther = 1;
const unsigned long long kMaxFlashSize = 0xFFFFFFFFULL;

int updateStatusOf(unsigned int flashStatus)
{
    for (const SFlashStatusRange& range : kFlashStatusTable) {
        if (flashStatus >= range.first && flashStatus <= range.last) {
            return range.updateStatus;
        }
    }
    return kUpdateStatusOther;
}

// Driver-version answer: the text at 60 runs to the end of the buffer.
const std::size_t kDriverVersionAnswerSize = 112;
const std::size_t kDriverVersionText = 60;

const unsigned long long kMinDriverVersion[] = {1, 24, 4, 40};
const std::size_t kMaxDriverVersionLength = 20;

const char* const c_Mpt2OpenFailed = "SASControllerZEBDevice::findports: Couldn't open //dev//mpt2ctl O_RDWR! for 6GBPS";
const char* const c_Mpt3OpenFailed = "SASControllerZEBDevice::findports: Couldn't open //dev//mpt3ctl O_RDWR! for 12GBPS and HBA16P";

// One control device: its node, the module that provides it and its node numbers.
struct SControlDevice {
    const char* path;
    const char* modprobe;
    const char* mknod;
    const char* openFailed;
};

const SControlDevice kMpt2Control = {MptCtl::kMpt2Device, "/sbin/modprobe mpt2ctl",
                                     "/bin/mknod /dev/mpt2ctl c 10 221", c_Mpt2OpenFailed};
const SControlDevice kMpt3Control = {MptCtl::kMpt3Device, "/sbin/modprobe mpt3ctl",
                                     "/bin/mknod /dev/mpt3ctl c 10 222", c_Mpt3OpenFailed};

int openDevice(const char* path)
{
    return ::open(path, O_RDWR | O_CLOEXEC);
}

void runShell(const char* command)
{
    // Only the next open decides.
    int ignored = std::system(command);
    (void)ignored;
}

// The catalogue fills ids with zeros and the inventory writes none, so the
// four ids compare as numbers, in this order.
std::string SPCIInfo::* const kComparedIds[] = {&SPCIInfo::strDeviceID, &SPCIInfo::strSubDeviceID,
                                                 &SPCIInfo::strVendorID, &SPCIInfo::strSubVendorID};

void markFailed(CDeviceInfo* device)
{
    device->setUpdateStatus(kUpdateStatusOther);
    device->setErrorMsg(c_UpdateFailed);
}

bool samePciIds(const SPCIInfo& entry, const SPCIInfo& record)
{
    for (std::string SPCIInfo::*pId : kComparedIds) {
        if (CStringUtils::Hex2Dec(entry.*pId) != CStringUtils::Hex2Dec(record.*pId)) {
            return false;
        }
    }
    return true;
}

bool allIdsZero(const SPCIInfo& record)
{
    for (std::string SPCIInfo::*pId : kComparedIds) {
        if (CStringUtils::Hex2Dec(record.*pId) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Each record gets an object of its own, destroyed before the next record.
extern "C" void UpdateDevice(std::vector<CDeviceInfo*>& devices)
{
    FLASH_LOG("CTRLFLASH_API : UpdateDevice Begin");
    for (CDeviceInfo* pDevice : devices) {
        std::unique_ptr<HBACtrlUpdate> pUpdate(new HBACtrlUpdate());
        pUpdate->ExecuteDeviceUpdate(pDevice);
    }
    FLASH_LOG("CTRLFLASH_API : UpdateDevice End");
}

HBACtrlUpdate::HBACtrlUpdate()
    : m_pPackageCatalogue(new CSoftwareComponentInfo()),
      m_ctrlId(0),
      m_bus(0),
      m_device(0),
      m_function(0),
      m_ZEBStoreLibTalker(new ZEBStoreLibTalker)
{
}

// The gateway's release exits and unloads its libraries and then removes the
// utilities package or deletes rpm_rc.
HBACtrlUpdate::~HBACtrlUpdate()
{
    delete m_pPackageCatalogue;
    m_pPackageCatalogue = nullptr;
    delete m_ZEBStoreLibTalker;
    m_ZEBStoreLibTalker = nullptr;
}

void HBACtrlUpdate::ExecuteDeviceUpdate(CDeviceInfo* device)
{
    FLASH_LOG("HBACtrlUpdate::ExecuteDeviceUpdate - Begin");
    FetchPayloadFileName(device);

    m_bus = device->getBus();
    m_device = device->get_DeviceBus();
    m_function = device->get_DeviceBusFunction();

    // The answer is not used; a failed query does not stop the flash.
    GetDriverVersion();

    ImageFiles imageStore(CPlatformLayer::getCurrentDirectory() + "payload");
    FLASH_LOG("HBACtrlUpdate::ExecuteDeviceUpdate Update Payload Name  :" + m_payloadFileName);
    // Which of several matching files the listing gave first is chance; none
    // of them is read, so a run holds one image at most.
    if (imageStore.countMatchingFiles(m_payloadFileName) > 1) {
        FLASH_LOG("HBACtrlUpdate::ExecuteDeviceUpdate - more than one payload file matches the image name, none is flashed");
        markFailed(device);
        return;
    }
    imageStore.loadImageFile(m_payloadFileName);
    ImageFile* pImage = imageStore.getImage(m_payloadFileName);
    if (pImage == nullptr || pImage->getBuffer() == nullptr) {
        markFailed(device);
        return;
    }
    // The record's size field is 32 bits: a larger image would be sent cut short.
    if (static_cast<unsigned long long>(pImage->getSize()) > kMaxFlashSize) {
        FLASH_LOG("HBACtrlUpdate::ExecuteDeviceUpdate - image too large for one flash command");
        markFailed(device);
        return;
    }

    FLASH_LOG("HBACtrlUpdate::ExecuteDeviceUpdate - Reached 2");
    FLASH_LOG("CtrlID will be printed");
    FLASH_LOG("UpdateDevice CntrlID sent : " + std::to_string(device->getDeviceUdpateID()));
    FLASH_LOG("Calling m_ZEBStoreLibTalker->doProcessLibCommand");

    unsigned int nStatus = m_ZEBStoreLibTalker->doProcessLibCommand(
        kSlTypeController, kSlCmdFlashFirmware, device->getDeviceUdpateID(), device->getDeviceSpecificID(),
        pImage->getBuffer(), static_cast<unsigned int>(pImage->getSize()), 0);
    // A failed library-init before the flash is returned in its place, and
    // its status can read as a success: a flash that was not sent failed.
    if (!m_ZEBStoreLibTalker->CommandSent()) {
        FLASH_LOG("HBACtrlUpdate::ExecuteDeviceUpdate - the flash command was not sent to the library");
        markFailed(device);
    } else {
        int nUpdateStatus = updateStatusOf(nStatus);
        device->setUpdateStatus(nUpdateStatus);
        device->setErrorMsg(nUpdateStatus == 0 ? c_UpdateSuccess : c_UpdateFailed);
    }

    // After a failed flash as after a successful one; the record keeps the flash's status.
    ResetController();
}

std::string HBACtrlUpdate::FetchPayloadFileName(CDeviceInfo* device)
{
    std::vector<SPCIInfo> vSupported = m_pPackageCatalogue->GetSupportedDevices();
    FLASH_LOG("PayloadFileName Entering");
    if (vSupported.empty()) {
        FLASH_LOG("PayloadFileName - Could not find any devies from package.xml or package.xml is not present \n");
        return "";
    }

    SPCIInfo pciInfo = device->getPCIInfo();
    const bool bLogging = CLogger::GetInstance()->IsLogging();
    if (bLogging) {
        std::ostringstream ossLog;
        ossLog << "Set of supported devices from package.xml " << vSupported.size() << std::endl;
        // Logged as text, so the next entry repeats this line before the ids.
        FLASH_LOG(ossLog.str());
        ossLog << "From vecDevInfo(Inventory result)  Device ID " << pciInfo.strDeviceID << " SubDevice ID "
               << pciInfo.strSubDeviceID << " Vendor ID " << pciInfo.strVendorID << " SubVendor ID "
               << pciInfo.strSubVendorID << std::endl;
        FLASH_LOG(ossLog);
    }

    // A failed controller-information query leaves every id 0, which an entry
    // with unreadable ids would match.
    const bool bUnidentified = allIdsZero(pciInfo);
    if (bUnidentified) {
        FLASH_LOG("HBACtrlUpdate::FetchPayloadFileName - the controller's PCI ids were not read (all 0), no image is chosen");
    }
    for (size_t nEntry = 0; !bUnidentified && nEntry < vSupported.size(); ++nEntry) {
        const SPCIInfo& entry = vSupported[nEntry];
        if (!samePciIds(entry, pciInfo)) {
            continue;
        }
        if (bLogging) {
            std::ostringstream ossMatch;
            ossMatch << "Match Found with package.xml for device for element " << 0 << " in device vector "
                     << std::endl;
            FLASH_LOG(ossMatch);
        }

        // Without an id the query below would select the devices with an empty one.
        if (entry.strComponentID.empty()) {
            FLASH_LOG("HBACtrlUpdate::FetchPayloadFileName - the matched device of package.xml has no componentID, no image is chosen");
            break;
        }
        // The id is outside input: one literal, so it cannot select another device.
        const std::string strDevice =
            "/SoftwareComponent/SupportedDevices/Device[@componentID = " + XPathLiteral(entry.strComponentID) + "]";
        // The reader and the query can read one attribute differently: the
        // query must select the matched device, and that one only.
        const int nSelected = m_pPackageCatalogue->CountSelectedDevices(entry.strComponentID);
        // Devices sharing the id would all get the first one's image.
        if (nSelected > 1) {
            FLASH_LOG("HBACtrlUpdate::FetchPayloadFileName - more than one device of package.xml has this componentID, no image is chosen");
            break;
        }
        if (nSelected == 0) {
            FLASH_LOG("HBACtrlUpdate::FetchPayloadFileName - the componentID, as the query reads it, selects no device of package.xml, no image is chosen");
            break;
        }
        if (!m_pPackageCatalogue->IsEntrySelected(nEntry, entry.strComponentID)) {
            FLASH_LOG("HBACtrlUpdate::FetchPayloadFileName - the componentID selects another device of package.xml than the matched one, no image is chosen");
            break;
        }
        SPCIInfo ownIds;
        if (!m_pPackageCatalogue->GetOwnPCIInfo(nEntry, ownIds) || !samePciIds(ownIds, pciInfo)) {
            FLASH_LOG("HBACtrlUpdate::FetchPayloadFileName - the matched device of package.xml does not write the controller's PCI ids itself, no image is chosen");
            break;
        }
        CSoftwareComponentInfo::SValueSource source;
        const std::string strName =
            m_pPackageCatalogue->GetValue(strDevice + "/PayloadConfiguration/Image", "filename", source);
        if (source.pNode != nullptr && !CSoftwareComponentInfo::IsXPathReading(source, "filename", strName)) {
            FLASH_LOG("HBACtrlUpdate::FetchPayloadFileName - the image name read is not the whole name that package.xml writes, no image is chosen");
            break;
        }
        m_payloadFileName = strName;
        if (bLogging) {
            std::ostringstream ossName;
            ossName << "Payload file Name fetched :" << m_payloadFileName << std::endl;
            FLASH_LOG(ossName);
        }
        break;
    }
    FLASH_LOG("HBACtrlUpdate::FetchPayloadFileName Leaving");
    return m_payloadFileName;
}

unsigned int HBACtrlUpdate::GetDriverVersion()
{
    std::array<unsigned char, kDriverVersionAnswerSize> answer{};
    _SL_LIB_CMD_PARAM_T record;
    std::memset(&record, 0, sizeof(record));
    record.cmdType = kSlTypeController;
    record.cmd = kSlCmdDriverVersion;
    record.ctrlId = m_ctrlId;
    record.pData = answer.data();
    record.dataSize = static_cast<uint32_t>(answer.size());

    unsigned int nStatus = m_ZEBStoreLibTalker->ProcessLibCommand(&record);
    if (nStatus == 0) {
        const char* pText = reinterpret_cast<const char*>(answer.data() + kDriverVersionText);
        const std::size_t nRoom = answer.size() - kDriverVersionText;
        const void* pEnd = std::memchr(pText, '\0', nRoom);
        m_driverVersion.assign(pText, pEnd != nullptr ? static_cast<const char*>(pEnd) - pText : nRoom);
    }
    return nStatus;
}

// Up to four numbers, each after the non-digits before it; a missing number,
// and every one after it, counts as 0.
bool HBACtrlUpdate::CheckMinDrvVersion()
{
    if (m_driverVersion.size() >= kMaxDriverVersionLength) {
        return false;
    }
    // A text under 20 characters holds at most 19 digits: they fit in 64 bits.
    unsigned long long numbers[4] = {0, 0, 0, 0};
    std::size_t pos = 0;
    for (unsigned long long& number : numbers) {
        while (pos < m_driverVersion.size() && !std::isdigit(static_cast<unsigned char>(m_driverVersion[pos]))) {
            ++pos;
        }
        if (pos == m_driverVersion.size()) {
            break;
        }
        while (pos < m_driverVersion.size() && std::isdigit(static_cast<unsigned char>(m_driverVersion[pos]))) {
            number = number * 10 + static_cast<unsigned long long>(m_driverVersion[pos] - '0');
            ++pos;
        }
    }
    for (std::size_t i = 0; i < 4; ++i) {
        if (numbers[i] != kMinDriverVersion[i]) {
            return numbers[i] > kMinDriverVersion[i];
        }
    }
    return true;
}

// Opens a control device with its fall-backs: the module, then the node.
// -1 when every open failed, after logging why twice.
static int openControlDevice(const SControlDevice& control)
{
    int fd = openDevice(control.path);
    if (fd >= 0) {
        return fd;
    }
    runShell(control.modprobe);
    fd = openDevice(control.path);
    if (fd >= 0) {
        return fd;
    }
    FLASH_LOG(control.openFailed);
    runShell(control.mknod);
    fd = openDevice(control.path);
    if (fd < 0) {
        FLASH_LOG(control.openFailed);
    }
    return fd;
}

SCtrlPort* HBACtrlUpdate::findPort()
{
    // Only a presence test: nothing is sent to the older driver's device.
    int fdMpt2 = openControlDevice(kMpt2Control);
    if (fdMpt2 < 0) {
        return nullptr;
    }
    ::close(fdMpt2);

    int fdMpt3 = openControlDevice(kMpt3Control);
    if (fdMpt3 < 0) {
        return nullptr;
    }

    std::array<unsigned char, MptCtl::kIocInfoSize> info{};
    for (std::uint32_t nAdapter = 0; nAdapter < MptCtl::kMaxAdapters; ++nAdapter) {
        MptCtl::putHeader(info.data(), nAdapter, MptCtl::kIocInfoSize);
        if (::ioctl(fdMpt3, MptCtl::kIocInfoRequest, info.data()) == 0) {
            FLASH_LOG("SASControllerZEBDevice::findports: Ioctl success :FileHandle=");
            FLASH_LOG("SASControllerZEBDevice::findports");
            MptCtl::SPciLocation location =
                MptCtl::splitPciLocation(le::get32(info.data(), MptCtl::kIocInfoPciLocation));
            if (location.bus == static_cast<std::uint32_t>(m_bus) &&
                location.function == static_cast<std::uint32_t>(m_function) &&
                location.device == static_cast<std::uint32_t>(m_device)) {
                FLASH_LOG("BDF matched");
                SCtrlPort* pPort = new SCtrlPort();
                pPort->m_words[SCtrlPort::kAdapterWord] = nAdapter;
                pPort->m_words[SCtrlPort::kDescriptorWord] = static_cast<std::uint32_t>(fdMpt3);
                return pPort;
            }
        }
        FLASH_LOG("SASControllerZEBDevice::findports:Did not find a port");
    }
    ::close(fdMpt3);
    return nullptr;
}

int HBACtrlUpdate::ResetController()
{
    // 0:00.0 is what a failed PCI-information query leaves, and on a PCI host
    // the host bridge's place: an adapter there was not found, so none is reset.
    if (m_bus == 0 && m_device == 0 && m_function == 0) {
        FLASH_LOG("HBACtrlUpdate::ResetController - the controller's PCI location was not read (0:00.0), no adapter is reset");
        return 0;
    }
    std::unique_ptr<SCtrlPort> pPort(findPort());
    if (!pPort) {
        return 0;
    }
    int fd = static_cast<int>(pPort->m_words[SCtrlPort::kDescriptorWord]);
    std::array<unsigned char, MptCtl::kHardResetSize> reset{};
    MptCtl::putHeader(reset.data(), pPort->m_words[SCtrlPort::kAdapterWord], 0);

    int nResult = 1;
    if (::ioctl(fd, MptCtl::kHardResetRequest, reset.data()) != 0) {
        FLASH_LOG("SAS2ControllerZEBDevice::ResetController: Reset NOT successful");
        nResult = 0;
    }
    ::close(fd);
    return nResult;
}
