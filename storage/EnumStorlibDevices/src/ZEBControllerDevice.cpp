// ZEBControllerDevice: reads one controller's information and PCI location.
#include "ZEBControllerDevice.h"

#include <cstring>
#include <memory>
#include <new>
#include <sstream>
#include <vector>

#include "HexText.h"
#include "LittleEndian.h"
#include "Logger.h"
#include "SLCtrlAnswers.h"
#include "SoftwareComponentInfo.h"
#include "VersionCompare.h"
#include "ZEBStoreLibTalker.h"

namespace {

// Holds what is known about one storage controller: firmware level, name, PCI ids and PCI
// location. The constructor with arguments fills it by sending two controller commands through the
// borrowed gateway and reading the answers at fixed offsets; afterwards the getters only return
// stored values. A failed command does not throw but leaves fallback values, so an object always
// results. The remaining methods compare the controller with the package's supported devices and
// image version, or are small helpers for checksums, hex text and chassis locations.
const char* const c_NotDefined = "Not Defined";
const char* const c_BlacklistedName = "HBA7207-8e";
const unsigned short c_DeviceId = 0xFFFE;

// One controller command (type 1) into a zeroed answer buffer.
unsigned int sendControllerCommand(ZEBStoreLibTalker* talker, unsigned char cmd,
                                   unsigned int ctrlId, std::vector<unsigned char>& answer)
{
    // A default-constructed controller has no gateway; it gets a failure status here, and the
    // callers then store their fallback values.
    if (talker == nullptr) {
        return kSlStatusLoadFailed;
    }
    _SL_LIB_CMD_PARAM_T record;
    std::memset(&record, 0, sizeof(record));
    record.cmdType = kSlTypeController;
    record.cmd = cmd;
    record.ctrlId = ctrlId;
    // The size of the vector tells the library how much room it has, so callers must size the
    // answer before the call.
    record.dataSize = static_cast<uint32_t>(answer.size());
    record.pData = answer.data();
    return talker->ProcessLibCommand(&record);
}

}  // namespace

ZEBControllerDevice::ZEBControllerDevice()
    : m_nInventoryStatus(0),
      m_nVendorPciId(0),
      m_nDevicePciId(0),
      m_nSubDevicePciId(0),
      m_nSubVendorPciId(0),
      m_nSCSIBus(0),
      m_nSCSIDevice(0),
      m_nSCSIFunction(0),
      m_nCtrlId(0),
      m_pStoreLibTalker(nullptr),
      m_bHBAState(false),
      m_bBlacklisted(false),
      m_nUpdateStatus(0),
      m_nDeviceId(0)
{
}

ZEBControllerDevice::ZEBControllerDevice(int ctrlId, int index, ZEBStoreLibTalker* talker,
                                         bool isHBA)
    : ZEBControllerDevice()
{
    // Id and gateway must be set before the queries below, which use both. The blacklist flag must
    // also be cleared first, because GetFWVersion may set it.
    m_nCtrlId = static_cast<unsigned int>(ctrlId);
    m_pStoreLibTalker = talker;
    m_bHBAState = isHBA;
    m_bBlacklisted = false;
    GetDriverVersion();
    GetFWVersion(index);
    // Each controller built this way gets the same device id, so it cannot be used to tell them
    // apart.
    m_nDeviceId = c_DeviceId;
    GetPCIInfo();
}

ZEBControllerDevice::~ZEBControllerDevice() {}

// Fills firmware level, application version, device name and PCI ids from a single answer. On
// failure the firmware level reads "Not Defined" and the PCI ids are 0, while the device name
// keeps its earlier value, which is empty during construction.
void ZEBControllerDevice::GetFWVersion(int index)
{
    std::vector<unsigned char> answer(SLCtrlInfoAnswer::kSize, 0);
    unsigned int status =
        sendControllerCommand(m_pStoreLibTalker, kSlCmdCtrlInfo, m_nCtrlId, answer);
    if (status != 0) {
        m_strFirmwareLevel = c_NotDefined;
        m_nVendorPciId = 0;
        m_nDevicePciId = 0;
        m_nSubDevicePciId = 0;
        m_nSubVendorPciId = 0;
        return;
    }

    CSLAnswerReader reader(answer);
    m_strFirmwareLevel = reader.field(SLCtrlInfoAnswer::kFirmware, SLCtrlInfoAnswer::kFirmwareSize);
    trim(m_strFirmwareLevel);

    std::uint32_t count = reader.u32(SLCtrlInfoAnswer::kComponentCount);
    // The count comes from the answer and is cut to the entries that fit in it: a reported 40 is
    // read as 30.
    if (count > SLCtrlInfoAnswer::kMaxComponents) {
        count = SLCtrlInfoAnswer::kMaxComponents;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        std::size_t entry = SLCtrlInfoAnswer::kComponents + SLCtrlInfoAnswer::kComponentSize * i;
        std::string name = reader.text(entry + SLCtrlInfoAnswer::kComponentName,
                                       SLCtrlInfoAnswer::kComponentNameSize);
        // The last matching entry sets the application version, but the first non-empty one fills
        // an empty firmware level. With entries "1.0" and "2.0" and no firmware text, the firmware
        // level becomes 1.0 and the application version 2.0.
        if (name.find("APP") == std::string::npos) {
            continue;
        }
        m_strAppVersion = reader.field(entry + SLCtrlInfoAnswer::kComponentVersion,
                                       SLCtrlInfoAnswer::kComponentVersionSize);
        trim(m_strAppVersion);
        if (m_strFirmwareLevel.empty()) {
            m_strFirmwareLevel = m_strAppVersion;
        }
    }
    if (m_strFirmwareLevel.empty()) {
        m_strFirmwareLevel = c_NotDefined;
    }

    std::string productName =
        reader.text(SLCtrlInfoAnswer::kProductName, SLCtrlInfoAnswer::kProductNameSize);
    std::ostringstream ossName;
    ossName << productName << " Controller " << index;
    m_strDeviceName = ossName.str();
    // Compares the bare product name, since the device name already carries the " Controller "
    // suffix and index. The match must be exact.
    if (productName == c_BlacklistedName) {
        setBlacklistState();
    }

    m_nVendorPciId = reader.u16(SLCtrlInfoAnswer::kVendorId);
    m_nDevicePciId = reader.u16(SLCtrlInfoAnswer::kDeviceId);
    m_nSubDevicePciId = reader.u16(SLCtrlInfoAnswer::kSubDeviceId);
    m_nSubVendorPciId = reader.u16(SLCtrlInfoAnswer::kSubVendorId);

    std::ostringstream ossLog;
    ossLog << "EnumStoreLibDevices::PopulateCtrlDevices() CtrlDev->getDevicePciId() : "
           << m_nDevicePciId << "subDevID : " << m_nSubDevicePciId << "venID : "
           << m_nVendorPciId << "subVenID" << m_nSubVendorPciId << std::endl;
    CLogger::GetInstance()->log(__FILE__, __LINE__, ossLog);
}

// Reads bus, device and function. A failure zeroes all three and sets the update status to 1;
// success leaves the update status as it was.
void ZEBControllerDevice::GetPCIInfo()
{
    std::vector<unsigned char> answer(SLPciInfoAnswer::kSize, 0);
    unsigned int status =
        sendControllerCommand(m_pStoreLibTalker, kSlCmdPciInfo, m_nCtrlId, answer);
    if (status != 0) {
        m_nUpdateStatus = 1;
        m_nSCSIBus = 0;
        m_nSCSIDevice = 0;
        m_nSCSIFunction = 0;
        return;
    }
    CSLAnswerReader reader(answer);
    m_nSCSIBus = reader.u32(SLPciInfoAnswer::kBus);
    m_nSCSIDevice = reader.u8(SLPciInfoAnswer::kDevice);
    m_nSCSIFunction = reader.u8(SLPciInfoAnswer::kFunction);
}

void ZEBControllerDevice::GetDriverVersion() {}

// Cuts at the first zero byte, then strips spaces from both ends. The cut comes first because
// spaces in front of the zero only then count as trailing: "  24.1 " followed by a zero and
// leftover bytes becomes "24.1". Tabs are kept.
void ZEBControllerDevice::trim(std::string& text)
{
    std::string::size_type zero = text.find('\0');
    if (zero != std::string::npos) {
        text.erase(zero);
    }
    std::string::size_type last = text.find_last_not_of(' ');
    // Text without any non-space character ends here, so the search for the first one below always
    // finds something.
    if (last == std::string::npos) {
        text.clear();
        return;
    }
    text.erase(last + 1);
    text.erase(0, text.find_first_not_of(' '));
}

unsigned int ZEBControllerDevice::getCtrlId() { return m_nCtrlId; }
unsigned short ZEBControllerDevice::getDeviceId() { return m_nDeviceId; }
// The name, firmware and image version getters return references to the members, so a caller can
// change them and must not keep one longer than the object lives.
std::string& ZEBControllerDevice::getDeviceName() { return m_strDeviceName; }
std::string& ZEBControllerDevice::getFirmwareLevel() { return m_strFirmwareLevel; }
unsigned int ZEBControllerDevice::getSCSIBus() { return m_nSCSIBus; }
unsigned int ZEBControllerDevice::getSCSIDevice() { return m_nSCSIDevice; }
unsigned int ZEBControllerDevice::getSCSIFunction() { return m_nSCSIFunction; }
unsigned int ZEBControllerDevice::getVendorPciId() { return m_nVendorPciId; }
unsigned int ZEBControllerDevice::getDevicePciId() { return m_nDevicePciId; }
unsigned int ZEBControllerDevice::getSubDevicePciId() { return m_nSubDevicePciId; }
unsigned int ZEBControllerDevice::getSubVendorPciId() { return m_nSubVendorPciId; }
unsigned int ZEBControllerDevice::GetInventoryStatus() { return m_nInventoryStatus; }
void ZEBControllerDevice::SetInventoryStatus(unsigned int status) { m_nInventoryStatus = status; }
void ZEBControllerDevice::setBlacklistState() { m_bBlacklisted = true; }

unsigned int ZEBControllerDevice::getUpdateStatus() { return m_nUpdateStatus; }
std::string& ZEBControllerDevice::getImageVersion() { return m_strImageVersion; }
bool ZEBControllerDevice::getHBAState() { return m_bHBAState; }
void ZEBControllerDevice::setHBAState(bool state) { m_bHBAState = state; }
bool ZEBControllerDevice::getBlacklistState() { return m_bBlacklisted; }
void ZEBControllerDevice::setDeviceID(const std::string& /*id*/) {}

// Adds up the data as little-endian 32-bit words and returns the sum without storing it. The sum
// wraps: words 1 and 0xFFFFFFFF give 0. Null data, or a length that is 0 or not a multiple of 4,
// returns 0xFFFFFFFF, a value that a valid sum can also reach.
unsigned int ZEBControllerDevice::setCheckSum(unsigned char* data, unsigned int length)
{
    if (data == nullptr || length < 4 || length % 4 != 0) {
        return 0xFFFFFFFF;
    }
    unsigned int sum = 0;
    for (unsigned int i = 0; i < length; i += 4) {
        sum += le::get32(data, i);
    }
    return sum;
}

// A sign is not taken, so a signed id reads as 0. A number beyond 16 bits
// keeps its low 16 bits, read in 64 bits on every build (one beyond 64 bits
// reads as 0xFFFF).
unsigned short ZEBControllerDevice::Hex2Dec(std::string text)
{
    return static_cast<unsigned short>(hextext::read(text) & 0xFFFF);
}

// Tests the ids of the controller passed in, not those of this object. The supported devices are
// read anew on each call, and one entry must match in all four ids; a null argument or a failed
// allocation counts as no match.
bool ZEBControllerDevice::compareWithPackagePCIInfo(ZEBControllerDevice* other)
{
    if (other == nullptr) {
        return false;
    }
    std::unique_ptr<CSoftwareComponentInfo> reader(new (std::nothrow) CSoftwareComponentInfo());
    if (!reader) {
        return false;
    }
    std::vector<SPCIInfo> devices = reader->GetSupportedDevices();
    for (const SPCIInfo& device : devices) {
        if (other->getDevicePciId() == Hex2Dec(device.strDeviceID) &&
            other->getSubDevicePciId() == Hex2Dec(device.strSubDeviceID) &&
            other->getVendorPciId() == Hex2Dec(device.strVendorID) &&
            other->getSubVendorPciId() == Hex2Dec(device.strSubVendorID)) {
            return true;
        }
    }
    return false;
}

bool ZEBControllerDevice::isOutOfDate()
{
    // A firmware level of "Not Defined" has no '.' or '-', so whole strings are compared: image
    // "1.2" sorts before it and the result is false. An empty image version also gives false.
    return isVersionOlder(m_strFirmwareLevel, m_strImageVersion);
}

// Splits a location text at its first dash into two numbers. "Bay 12-3" gives 12 and 3; without a
// dash the second number is 0. If a pointer is null, info stays unchanged.
void ZEBControllerDevice::setStashInstanceChassis(ControllerInfo* info, Data_Location* location)
{
    if (info == nullptr || location == nullptr || location->pszLocation == nullptr) {
        return;
    }
    const char* p = location->pszLocation;
    unsigned int first = 0;
    while (*p != '\0' && *p != '-') {
        // Other characters are skipped rather than ending the number, so "1a2-3" gives 12 as its
        // first number.
        if (*p >= '0' && *p <= '9') {
            first = first * 10 + static_cast<unsigned int>(*p - '0');
        }
        ++p;
    }
    unsigned int second = 0;
    if (*p == '-') {
        ++p;
        // After the dash the first non-digit ends the number: "12-3b4" gives 3, and "12-x3" gives
        // 0.
        while (*p >= '0' && *p <= '9') {
            second = second * 10 + static_cast<unsigned int>(*p - '0');
            ++p;
        }
    }
    info->nFirst = first;
    info->nSecond = second;
}
