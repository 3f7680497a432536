// CDeviceInfo: the record of one controller or one package dependency,
// shared by ctrlpkg and both plug-ins, so it has no virtual functions.
#ifndef BASEUTILS_DEVICEINFO_H
#define BASEUTILS_DEVICEINFO_H

#include <string>
#include <vector>

// PCI identity of a device, held as text. Comparisons work on the characters, so an id that
// arrives as text must have the form the numeric setPCIInfo produces: 0x0072 is stored as "72",
// and "0072" would count as a different id.
struct SPCIInfo {
    std::string strComponentID;
    std::string strDeviceID;
    std::string strSubDeviceID;
    std::string strVendorID;
    std::string strSubVendorID;
    // Descriptive text only; samePCIIds leaves it out, so two entries that differ here alone still
    // match.
    std::string strDisplay;
};

// Versions and build number are text too. As strings "10" sorts before "9", so an ordering test
// needs a numeric conversion first.
struct SOSInfo {
    std::string strMajorVersion;
    std::string strMinorVersion;
    std::string strSpMajorVersion;
    std::string strSpMinorVersion;
    std::string strOsVendor;
    std::string strOsArch;
    std::string strReserved1;
    std::string strReserved2;
    std::string strBuildNumber;
};

// Each part is one byte and starts at 0, so a record whose address was never set looks the same as
// one at bus 0, device 0, function 0.
struct _BDFInfo {
    unsigned char bus = 0;
    unsigned char device = 0;
    unsigned char function = 0;
};

// Created with new by the caller; once handed to setApplicationInfo, an entry belongs to the
// record.
class CDeviceApplicationInfo {
public:
    std::string strName;
    std::string strVersion;
    std::string strLocation;
    std::string strDescription;
};

struct TRVCSystemInfo {
    std::string strSystemID;
    std::string strSystemName;
    std::string strSystemModel;
    std::string strSystemVendor;
};

// A record is filled through independent setters; none of them checks or adjusts another field.
// The application entries are the only objects it owns through raw pointers, which is why it
// defines its own copy, assignment and destructor. A new member changes the layout the plug-ins
// share and must also be added to operator=.
class CDeviceInfo {
public:
    enum eDeviceType { eUnknownDevice = 0, ePCIDevice = 1, eNonPCIDevice = 2 };
    // Numbering starts at 1, so 0 is not a named dependency type; a new record starts as
    // eHardDependency.
    enum eDependencyType { eHardDependency = 1, eSoftDependency = 2 };
    // Without a fixed underlying type the compiler picks the size of an enumeration; GCC with
    // short enumerations, for example, would use one byte here. A module built that way stops at
    // this line instead of reading members at other offsets.
    static_assert(sizeof(eDeviceType) == 4 && sizeof(eDependencyType) == 4,
                  "the plug-ins share this layout: enumerations are 32-bit");

    CDeviceInfo();
    // A copy owns copies of the application entries, never the originals.
    CDeviceInfo(const CDeviceInfo& other);
    CDeviceInfo& operator=(const CDeviceInfo& other);
    ~CDeviceInfo();

    std::string getReleaseID() const;
    void setReleaseID(std::string value);
    std::string getComponentID() const;
    void setComponentID(std::string value);
    std::string getParentComponentID() const;
    void setParentComponentID(std::string value);
    eDeviceType getParentDeviceType() const;
    void setParentDeviceType(eDeviceType value);
    std::string getComponentType() const;
    void setComponentType(std::string value);
    std::string getDeviceName() const;
    void setDeviceName(std::string value);
    std::string getVersion() const;
    void setVersion(std::string value);
    eDeviceType getDeviceType() const;
    void setDeviceType(eDeviceType value);
    eDependencyType getDependencyType() const;
    void setDependencyType(eDependencyType value);
    std::string getDependencyContext() const;
    void setDependencyContext(std::string value);
    int getMessageID() const;
    void setMessageID(int value);
    int getStatus() const;
    void setStatus(int value);
    std::string getErrorMsg() const;
    void setErrorMsg(std::string value);
    int getUpdateStatus() const;
    void setUpdateStatus(int value);
    std::string getDisplay() const;
    void setDisplay(std::string value);
    std::string getDetail() const;
    void setDetail(std::string value);
    // No getter returns this text as it was stored: getFilePath rewrites it and puts the base
    // address in front.
    void setFilePath(std::string value);
    std::string getCurrentVersion() const;
    void setCurrentVersion(std::string value);
    std::string getEnumId() const;
    void setEnumId(std::string value);
    bool getRebootRequired() const;
    void setRebootRequired(bool value);
    std::string getDeviceIdentifier() const;
    void setDeviceIdentifier(std::string value);
    unsigned int getDeviceUdpateID() const;
    void setDeviceUdpateID(unsigned int value);
    unsigned short getDeviceSpecificID() const;
    void setDeviceSpecificID(unsigned short value);
    int getBus() const;
    void setBus(int value);
    int get_DeviceBus() const;
    void setDeviceBus(int value);
    int get_DeviceBusFunction() const;
    void setDeviceBusFunctio(int value);
    void* getDeviceHandle() const;
    void setDeviceHandle(void* value);
    std::string getDVQNInfo() const;
    void setDVQNInfo(std::string value);

    SPCIInfo getPCIInfo() const;
    void setPCIInfo(SPCIInfo info);
    // Stores each id as lowercase hexadecimal without prefix and logs it.
    void setPCIInfo(unsigned int nDeviceID, unsigned int nSubDeviceID,
                    unsigned int nVendorID, unsigned int nSubVendorID);

    std::vector<std::string> getDepenendencyPlatforms() const;
    void setDependencyPlatforms(std::vector<std::string>& vPlatforms);
    std::vector<SPCIInfo> getParentPCIInfo() const;
    void setParentPCIInfo(std::vector<SPCIInfo>& vPCIInfo);
    std::vector<SOSInfo> getDependencyOS() const;
    void setDependencyOS(std::vector<SOSInfo> vOS);

    // Points to the record's own list and is valid as long as the record lives. A caller must not
    // delete an entry that stays in the list, because the record deletes it later.
    std::vector<CDeviceApplicationInfo*>* getApplicationInfo();
    void setApplicationInfo(CDeviceApplicationInfo* pInfo);

    // The download base address followed by the path, backslashes turned to
    // slashes in the member itself.
    std::string getFilePath();

    _BDFInfo getBDFInfo() const;
    void setBDFInfo(_BDFInfo bdf);
    void setBDFInfo(unsigned char bus, unsigned char device, unsigned char function);

    TRVCSystemInfo* getSystemInfo();
    void setSystemInfo(TRVCSystemInfo* pInfo);

    bool operator==(CDeviceInfo other);
    bool checkForEquality(const CDeviceInfo* pOther) const;

private:
    std::string m_strReleaseID;
    std::string m_strComponentID;
    std::string m_strParentComponentID;
    eDeviceType m_eParentDeviceType;
    std::string m_strComponentType;
    std::string m_strDeviceName;
    std::string m_strVersion;
    SPCIInfo m_PCIInfo;
    eDeviceType m_eDeviceType;
    eDependencyType m_eDependencyType;
    std::string m_strDependencyContext;
    std::vector<std::string> m_vDependencyPlatforms;
    std::vector<SPCIInfo> m_vParentPCIInfo;
    std::vector<SOSInfo> m_vDependencyOS;
    std::vector<CDeviceApplicationInfo*> m_vApplicationInfo;
    int m_nMessageID;
    int m_nStatus;
    std::string m_strErrorMsg;
    int m_nUpdateStatus;
    std::string m_strDisplay;
    std::string m_strDetail;
    std::string m_strFilePath;
    std::string m_strCurrentVersion;
    std::string m_strEnumId;
    bool m_bRebootRequired;
    _BDFInfo m_BDFInfo;
    std::string m_strDeviceIdentifier;
    unsigned int m_nDeviceUpdateID;
    unsigned short m_nDeviceSpecificID;
    // m_nBus, m_nDeviceBus and m_BDFInfo.bus are set separately and never brought into line with
    // each other; of the three, only m_BDFInfo.bus takes part in a comparison, in
    // checkForEquality.
    int m_nBus;
    int m_nDeviceBus;
    int m_nDeviceBusFunction;
    // Not owned: replacing the handle or destroying the record releases nothing, and a copied
    // record holds the same pointer.
    void* m_pDeviceHandle;
    std::string m_strDVQNInfo;
    TRVCSystemInfo m_SystemInfo;
};

#endif
