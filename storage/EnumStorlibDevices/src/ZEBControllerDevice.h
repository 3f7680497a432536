// ZEBControllerDevice: one storage controller as a storelib library reports
// it; reads its information and PCI location through a borrowed gateway.
#ifndef ENUMSTORLIBDEVICES_ZEBCONTROLLERDEVICE_H
#define ENUMSTORLIBDEVICES_ZEBCONTROLLERDEVICE_H

#include <string>

// Models one storage controller for the inventory: it is built from an id, an index and a gateway,
// and holds the PCI ids, bus location, name, firmware level and status. The reading methods return
// nothing, so callers take the values from separate getters. GetSelectiveInventory uses those
// getters to fill a CDeviceInfo for the controller.
class ZEBStoreLibTalker;

// Receives the two numbers of a location text "first-second".
struct ControllerInfo {
    unsigned int nFirst;
    unsigned int nSecond;
};

struct Data_Location {
    // A bare pointer: the struct neither copies nor frees the text, so the characters must stay
    // alive while it is in use.
    char* pszLocation;
};

class ZEBControllerDevice {
public:
    ZEBControllerDevice();
    ZEBControllerDevice(int ctrlId, int index, ZEBStoreLibTalker* talker, bool isHBA);
    virtual ~ZEBControllerDevice();

    void GetFWVersion(int index);
    void GetPCIInfo();
    void GetDriverVersion();
    void trim(std::string& text);

    unsigned int getCtrlId();
    unsigned short getDeviceId();
    std::string& getDeviceName();
    std::string& getFirmwareLevel();
    unsigned int getSCSIBus();
    unsigned int getSCSIDevice();
    // GetSelectiveInventory keeps the low 8 bits of this number, so a value above 255 would lose
    // its upper part there.
    unsigned int getSCSIFunction();
    unsigned int getVendorPciId();
    unsigned int getDevicePciId();
    unsigned int getSubDevicePciId();
    unsigned int getSubVendorPciId();
    unsigned int GetInventoryStatus();
    void SetInventoryStatus(unsigned int status);
    void setBlacklistState();

    unsigned int getUpdateStatus();
    std::string& getImageVersion();
    bool getHBAState();
    void setHBAState(bool state);
    bool getBlacklistState();
    void setDeviceID(const std::string& id);
    unsigned int setCheckSum(unsigned char* data, unsigned int length);
    unsigned short Hex2Dec(std::string text);
    bool compareWithPackagePCIInfo(ZEBControllerDevice* other);
    bool isOutOfDate();
    void setStashInstanceChassis(ControllerInfo* info, Data_Location* location);

private:
    unsigned int m_nInventoryStatus;
    unsigned int m_nVendorPciId;
    unsigned int m_nDevicePciId;
    unsigned int m_nSubDevicePciId;
    unsigned int m_nSubVendorPciId;
    std::string m_strFirmwareLevel;
    unsigned int m_nSCSIBus;
    unsigned int m_nSCSIDevice;
    unsigned int m_nSCSIFunction;
    unsigned int m_nCtrlId;
    // Must outlive its use through this object. In the inventory that holds because the
    // enumerator's gateway is never released.
    ZEBStoreLibTalker* m_pStoreLibTalker;
    bool m_bHBAState;
    bool m_bBlacklisted;
    std::string m_strAppVersion;
    std::string m_strImageVersion;
    unsigned int m_nUpdateStatus;
    std::string m_strDeviceName;
    unsigned short m_nDeviceId;
};

#endif
