// CDeviceInfo: accessors, the PCI and BDF setters, the two comparisons and
// the download path.
#include "DeviceInfo.h"

#include <memory>
#include <sstream>
#include <utility>

#include "Logger.h"

namespace {

// Base address of the download server; the record's path is relative to it.
const std::string strDownloadBaseURL = "https://downloads.ctrlpkg.invalid/";

// Lowercase hexadecimal digits with no prefix and no padding: 4096 becomes "1000", 0x0072 becomes
// "72" and 0 becomes "0". The width of the original id is lost, which matters wherever the text is
// compared.
std::string toHexText(unsigned int nValue)
{
    std::ostringstream oss;
    oss << std::hex << nValue;
    return oss.str();
}

// Deep copies of the entries; the copies are owned by the caller.
std::vector<CDeviceApplicationInfo*> copyApplicationInfo(const std::vector<CDeviceApplicationInfo*>& vFrom)
{
    // The copies stay in unique_ptrs until all of them exist. If an allocation throws halfway,
    // those already made are freed and the source list is untouched.
    std::vector<std::unique_ptr<CDeviceApplicationInfo>> vCopies;
    for (CDeviceApplicationInfo* pInfo : vFrom) {
        // Null entries are dropped, so the copy can be shorter than the source.
        if (pInfo != nullptr) {
            vCopies.push_back(std::make_unique<CDeviceApplicationInfo>(*pInfo));
        }
    }
    std::vector<CDeviceApplicationInfo*> vOwn;
    // Space is reserved before any pointer is released: the push_back calls below then cannot
    // reallocate and throw, which would lose a pointer that no longer has an owner.
    vOwn.reserve(vCopies.size());
    for (std::unique_ptr<CDeviceApplicationInfo>& pCopy : vCopies) {
        vOwn.push_back(pCopy.release());
    }
    return vOwn;
}

void deleteApplicationInfo(std::vector<CDeviceApplicationInfo*>& vInfo)
{
    for (CDeviceApplicationInfo* pInfo : vInfo) {
        delete pInfo;
    }
    // Clearing removes the dangling pointers, so a second call on the same list, or the destructor
    // later, deletes nothing twice.
    vInfo.clear();
}

// Compares the five ids as exact, case-sensitive text and ignores strDisplay: "1F" and "1f" are
// different ids here.
bool samePCIIds(const SPCIInfo& a, const SPCIInfo& b)
{
    return a.strComponentID == b.strComponentID && a.strDeviceID == b.strDeviceID &&
           a.strSubDeviceID == b.strSubDeviceID && a.strVendorID == b.strVendorID &&
           a.strSubVendorID == b.strSubVendorID;
}

}  // namespace

// The status starts at -1 and the update status at 0, so a record whose status was never set can
// be told from one set to 0, while an untouched update status cannot. Strings and lists start
// empty, and the bus address takes its zeros from _BDFInfo.
CDeviceInfo::CDeviceInfo()
    : m_eParentDeviceType(eUnknownDevice),
      m_eDeviceType(eUnknownDevice),
      m_eDependencyType(eHardDependency),
      m_nMessageID(0),
      m_nStatus(-1),
      m_nUpdateStatus(0),
      m_bRebootRequired(false),
      m_nDeviceUpdateID(0),
      m_nDeviceSpecificID(0),
      m_nBus(0),
      m_nDeviceBus(0),
      m_nDeviceBusFunction(0),
      m_pDeviceHandle(nullptr)
{
}

// Runs the default constructor first, because the assignment deletes the target's old entries and
// needs a valid, empty list to work on. If the assignment then throws, the destructor still runs
// and frees what was already copied.
CDeviceInfo::CDeviceInfo(const CDeviceInfo& other) : CDeviceInfo()
{
    *this = other;
}

// Copies member by member, and the copy constructor depends on it: a member missing from this list
// would keep its default in every copied record. Pointers to the target's former application
// entries are invalid afterwards, since those entries are deleted.
CDeviceInfo& CDeviceInfo::operator=(const CDeviceInfo& other)
{
    // Assigning a record to itself changes nothing, so pointers to its application entries stay
    // valid.
    if (this == &other) {
        return *this;
    }
    // The copy is made before the old entries are deleted: if it throws, the target still has its
    // own list. After the swap vOwn holds the emptied list and has nothing left to free.
    std::vector<CDeviceApplicationInfo*> vOwn = copyApplicationInfo(other.m_vApplicationInfo);
    deleteApplicationInfo(m_vApplicationInfo);
    m_vApplicationInfo.swap(vOwn);
    m_strReleaseID = other.m_strReleaseID;
    m_strComponentID = other.m_strComponentID;
    m_strParentComponentID = other.m_strParentComponentID;
    m_eParentDeviceType = other.m_eParentDeviceType;
    m_strComponentType = other.m_strComponentType;
    m_strDeviceName = other.m_strDeviceName;
    m_strVersion = other.m_strVersion;
    m_PCIInfo = other.m_PCIInfo;
    m_eDeviceType = other.m_eDeviceType;
    m_eDependencyType = other.m_eDependencyType;
    m_strDependencyContext = other.m_strDependencyContext;
    m_vDependencyPlatforms = other.m_vDependencyPlatforms;
    m_vParentPCIInfo = other.m_vParentPCIInfo;
    m_vDependencyOS = other.m_vDependencyOS;
    m_nMessageID = other.m_nMessageID;
    m_nStatus = other.m_nStatus;
    m_strErrorMsg = other.m_strErrorMsg;
    m_nUpdateStatus = other.m_nUpdateStatus;
    m_strDisplay = other.m_strDisplay;
    m_strDetail = other.m_strDetail;
    m_strFilePath = other.m_strFilePath;
    m_strCurrentVersion = other.m_strCurrentVersion;
    m_strEnumId = other.m_strEnumId;
    m_bRebootRequired = other.m_bRebootRequired;
    m_BDFInfo = other.m_BDFInfo;
    m_strDeviceIdentifier = other.m_strDeviceIdentifier;
    m_nDeviceUpdateID = other.m_nDeviceUpdateID;
    m_nDeviceSpecificID = other.m_nDeviceSpecificID;
    m_nBus = other.m_nBus;
    m_nDeviceBus = other.m_nDeviceBus;
    m_nDeviceBusFunction = other.m_nDeviceBusFunction;
    m_pDeviceHandle = other.m_pDeviceHandle;
    m_strDVQNInfo = other.m_strDVQNInfo;
    m_SystemInfo = other.m_SystemInfo;
    return *this;
}

CDeviceInfo::~CDeviceInfo()
{
    deleteApplicationInfo(m_vApplicationInfo);
}

std::string CDeviceInfo::getReleaseID() const
{
    return m_strReleaseID;
}

// The string setters take their argument by value and move it into the member, so the caller's
// string is copied once at most and later changes to it do not reach the record.
void CDeviceInfo::setReleaseID(std::string value)
{
    m_strReleaseID = std::move(value);
}

std::string CDeviceInfo::getComponentID() const
{
    return m_strComponentID;
}

void CDeviceInfo::setComponentID(std::string value)
{
    m_strComponentID = std::move(value);
}

std::string CDeviceInfo::getParentComponentID() const
{
    return m_strParentComponentID;
}

void CDeviceInfo::setParentComponentID(std::string value)
{
    m_strParentComponentID = std::move(value);
}

CDeviceInfo::eDeviceType CDeviceInfo::getParentDeviceType() const
{
    return m_eParentDeviceType;
}

void CDeviceInfo::setParentDeviceType(CDeviceInfo::eDeviceType value)
{
    m_eParentDeviceType = value;
}

std::string CDeviceInfo::getComponentType() const
{
    return m_strComponentType;
}

void CDeviceInfo::setComponentType(std::string value)
{
    m_strComponentType = std::move(value);
}

std::string CDeviceInfo::getDeviceName() const
{
    return m_strDeviceName;
}

void CDeviceInfo::setDeviceName(std::string value)
{
    m_strDeviceName = std::move(value);
}

std::string CDeviceInfo::getVersion() const
{
    return m_strVersion;
}

void CDeviceInfo::setVersion(std::string value)
{
    m_strVersion = std::move(value);
}

CDeviceInfo::eDeviceType CDeviceInfo::getDeviceType() const
{
    return m_eDeviceType;
}

void CDeviceInfo::setDeviceType(CDeviceInfo::eDeviceType value)
{
    m_eDeviceType = value;
}

CDeviceInfo::eDependencyType CDeviceInfo::getDependencyType() const
{
    return m_eDependencyType;
}

void CDeviceInfo::setDependencyType(CDeviceInfo::eDependencyType value)
{
    m_eDependencyType = value;
}

std::string CDeviceInfo::getDependencyContext() const
{
    return m_strDependencyContext;
}

void CDeviceInfo::setDependencyContext(std::string value)
{
    m_strDependencyContext = std::move(value);
}

int CDeviceInfo::getMessageID() const
{
    return m_nMessageID;
}

void CDeviceInfo::setMessageID(int value)
{
    m_nMessageID = value;
}

int CDeviceInfo::getStatus() const
{
    return m_nStatus;
}

void CDeviceInfo::setStatus(int value)
{
    m_nStatus = value;
}

std::string CDeviceInfo::getErrorMsg() const
{
    return m_strErrorMsg;
}

void CDeviceInfo::setErrorMsg(std::string value)
{
    m_strErrorMsg = std::move(value);
}

int CDeviceInfo::getUpdateStatus() const
{
    return m_nUpdateStatus;
}

void CDeviceInfo::setUpdateStatus(int value)
{
    m_nUpdateStatus = value;
}

std::string CDeviceInfo::getDisplay() const
{
    return m_strDisplay;
}

void CDeviceInfo::setDisplay(std::string value)
{
    m_strDisplay = std::move(value);
}

std::string CDeviceInfo::getDetail() const
{
    return m_strDetail;
}

void CDeviceInfo::setDetail(std::string value)
{
    m_strDetail = std::move(value);
}

void CDeviceInfo::setFilePath(std::string value)
{
    m_strFilePath = std::move(value);
}

std::string CDeviceInfo::getCurrentVersion() const
{
    return m_strCurrentVersion;
}

void CDeviceInfo::setCurrentVersion(std::string value)
{
    m_strCurrentVersion = std::move(value);
}

std::string CDeviceInfo::getEnumId() const
{
    return m_strEnumId;
}

void CDeviceInfo::setEnumId(std::string value)
{
    m_strEnumId = std::move(value);
}

bool CDeviceInfo::getRebootRequired() const
{
    return m_bRebootRequired;
}

void CDeviceInfo::setRebootRequired(bool value)
{
    m_bRebootRequired = value;
}

std::string CDeviceInfo::getDeviceIdentifier() const
{
    return m_strDeviceIdentifier;
}

void CDeviceInfo::setDeviceIdentifier(std::string value)
{
    m_strDeviceIdentifier = std::move(value);
}

unsigned int CDeviceInfo::getDeviceUdpateID() const
{
    return m_nDeviceUpdateID;
}

void CDeviceInfo::setDeviceUdpateID(unsigned int value)
{
    m_nDeviceUpdateID = value;
}

unsigned short CDeviceInfo::getDeviceSpecificID() const
{
    return m_nDeviceSpecificID;
}

void CDeviceInfo::setDeviceSpecificID(unsigned short value)
{
    m_nDeviceSpecificID = value;
}

int CDeviceInfo::getBus() const
{
    return m_nBus;
}

void CDeviceInfo::setBus(int value)
{
    m_nBus = value;
}

int CDeviceInfo::get_DeviceBus() const
{
    return m_nDeviceBus;
}

void CDeviceInfo::setDeviceBus(int value)
{
    m_nDeviceBus = value;
}

int CDeviceInfo::get_DeviceBusFunction() const
{
    return m_nDeviceBusFunction;
}

void CDeviceInfo::setDeviceBusFunctio(int value)
{
    m_nDeviceBusFunction = value;
}

void* CDeviceInfo::getDeviceHandle() const
{
    return m_pDeviceHandle;
}

void CDeviceInfo::setDeviceHandle(void* value)
{
    m_pDeviceHandle = value;
}

std::string CDeviceInfo::getDVQNInfo() const
{
    return m_strDVQNInfo;
}

void CDeviceInfo::setDVQNInfo(std::string value)
{
    m_strDVQNInfo = std::move(value);
}

// Returns a copy; changing it affects the record only after it is passed back through setPCIInfo.
SPCIInfo CDeviceInfo::getPCIInfo() const
{
    return m_PCIInfo;
}

void CDeviceInfo::setPCIInfo(SPCIInfo info)
{
    m_PCIInfo = std::move(info);
}

// Replaces the whole structure, not just the four ids: a component id or display text stored
// earlier in m_PCIInfo becomes empty. The record's own m_strComponentID is a separate member and
// stays as it is.
void CDeviceInfo::setPCIInfo(unsigned int nDeviceID, unsigned int nSubDeviceID,
                             unsigned int nVendorID, unsigned int nSubVendorID)
{
    SPCIInfo info;
    info.strDeviceID = toHexText(nDeviceID);
    info.strSubDeviceID = toHexText(nSubDeviceID);
    info.strVendorID = toHexText(nVendorID);
    info.strSubVendorID = toHexText(nSubVendorID);
    m_PCIInfo = info;

    CLogger* pLogger = CLogger::GetInstance();
    pLogger->log(__FILE__, __LINE__, "CDeviceInfo::setPCIInfo() Device id  " + m_PCIInfo.strDeviceID);
    pLogger->log(__FILE__, __LINE__, "CDeviceInfo::setPCIInfo() SubDevice id  " + m_PCIInfo.strSubDeviceID);
    pLogger->log(__FILE__, __LINE__, "CDeviceInfo::setPCIInfo() Vendor id  " + m_PCIInfo.strVendorID);
    pLogger->log(__FILE__, __LINE__, "CDeviceInfo::setPCIInfo() SubVendor id  " + m_PCIInfo.strSubVendorID);
}

std::vector<std::string> CDeviceInfo::getDepenendencyPlatforms() const
{
    return m_vDependencyPlatforms;
}

// Replaces the stored list with a copy, and the caller's list is left unchanged. setParentPCIInfo
// works the same way; setApplicationInfo, by contrast, appends.
void CDeviceInfo::setDependencyPlatforms(std::vector<std::string>& vPlatforms)
{
    m_vDependencyPlatforms = vPlatforms;
}

std::vector<SPCIInfo> CDeviceInfo::getParentPCIInfo() const
{
    return m_vParentPCIInfo;
}

void CDeviceInfo::setParentPCIInfo(std::vector<SPCIInfo>& vPCIInfo)
{
    m_vParentPCIInfo = vPCIInfo;
}

std::vector<SOSInfo> CDeviceInfo::getDependencyOS() const
{
    return m_vDependencyOS;
}

void CDeviceInfo::setDependencyOS(std::vector<SOSInfo> vOS)
{
    m_vDependencyOS = std::move(vOS);
}

std::vector<CDeviceApplicationInfo*>* CDeviceInfo::getApplicationInfo()
{
    return &m_vApplicationInfo;
}

// Adds to the list instead of replacing it, and ignores null. The entry must come from new and be
// added to one record once: the destructor deletes each pointer in the list, so a pointer held
// twice would be deleted twice.
void CDeviceInfo::setApplicationInfo(CDeviceApplicationInfo* pInfo)
{
    if (pInfo != nullptr) {
        m_vApplicationInfo.push_back(pInfo);
    }
}

// Not const, because it rewrites the stored path: "fw\a.bin" becomes "fw/a.bin" in the member, and
// the result is the base address followed by that. Further calls find no backslash and return the
// same text. An empty path gives the base address alone.
std::string CDeviceInfo::getFilePath()
{
    for (char& c : m_strFilePath) {
        if (c == '\\') {
            c = '/';
        }
    }
    // The base address already ends in a slash, so the stored path is expected to begin without
    // one.
    return strDownloadBaseURL + m_strFilePath;
}

_BDFInfo CDeviceInfo::getBDFInfo() const
{
    return m_BDFInfo;
}

void CDeviceInfo::setBDFInfo(_BDFInfo bdf)
{
    m_BDFInfo = bdf;
}

// The parameters are single bytes: a larger number is cut to its low eight bits at the call, so
// 256 arrives as 0. m_nBus, m_nDeviceBus and m_nDeviceBusFunction are not updated.
void CDeviceInfo::setBDFInfo(unsigned char bus, unsigned char device, unsigned char function)
{
    m_BDFInfo.bus = bus;
    m_BDFInfo.device = device;
    m_BDFInfo.function = function;

    CLogger* pLogger = CLogger::GetInstance();
    // The address is logged in decimal, unlike the hexadecimal PCI ids: bus 0x1a appears as 26.
    pLogger->log(__FILE__, __LINE__, "CDeviceInfo::setBDFInfo() Bus Number is  " + std::to_string(static_cast<unsigned>(bus)));
    pLogger->log(__FILE__, __LINE__, "CDeviceInfo::setBDFInfo() Device Number is  " + std::to_string(static_cast<unsigned>(device)));
    pLogger->log(__FILE__, __LINE__, "CDeviceInfo::setBDFInfo() Function Number is  " + std::to_string(static_cast<unsigned>(function)));
}

// Gives direct access to the member: writing through the pointer changes the record, and the
// pointer is valid only while the record exists.
TRVCSystemInfo* CDeviceInfo::getSystemInfo()
{
    return &m_SystemInfo;
}

// pInfo must not be null, as it is read without a check. The four texts are copied, so the caller
// keeps its structure and may free it afterwards.
void CDeviceInfo::setSystemInfo(TRVCSystemInfo* pInfo)
{
    m_SystemInfo.strSystemID = pInfo->strSystemID;
    m_SystemInfo.strSystemName = pInfo->strSystemName;
    m_SystemInfo.strSystemModel = pInfo->strSystemModel;
    m_SystemInfo.strSystemVendor = pInfo->strSystemVendor;
}

// Compares what a record describes, not where the device sits: enum id, DVQN text and bus address
// are left out, so two identical controllers at bus 1 and bus 2 can be equal. The argument is
// passed by value, so each comparison makes a full copy of the right-hand record, application
// entries included.
bool CDeviceInfo::operator==(CDeviceInfo other)
{
    return m_strComponentType == other.m_strComponentType &&
           m_strComponentID == other.m_strComponentID &&
           m_eDependencyType == other.m_eDependencyType &&
           m_strVersion == other.m_strVersion &&
           m_strDisplay == other.m_strDisplay &&
           m_strDetail == other.m_strDetail &&
           m_strFilePath == other.m_strFilePath &&
           samePCIIds(m_PCIInfo, other.m_PCIInfo);
}

// Tells individual devices apart: it adds enum id, DVQN text and bus address to the test, and
// leaves out dependency type, display, detail and file path. The controllers at bus 1 and bus 2
// that operator== may call equal differ here. pOther must not be null; it is read in place,
// without a copy.
bool CDeviceInfo::checkForEquality(const CDeviceInfo* pOther) const
{
    return m_strComponentType == pOther->m_strComponentType &&
           m_strComponentID == pOther->m_strComponentID &&
           m_strVersion == pOther->m_strVersion &&
           m_strEnumId == pOther->m_strEnumId &&
           m_strDVQNInfo == pOther->m_strDVQNInfo &&
           samePCIIds(m_PCIInfo, pOther->m_PCIInfo) &&
           m_BDFInfo.bus == pOther->m_BDFInfo.bus &&
           m_BDFInfo.device == pOther->m_BDFInfo.device &&
           m_BDFInfo.function == pOther->m_BDFInfo.function;
}
