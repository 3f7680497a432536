// The update plug-in's entry and its flash sequence: one HBACtrlUpdate per
// device record finds the image, flashes it through storelib and resets the
// adapter through the mpt control device.
#ifndef UPDATE_CTRLFLASH_H
#define UPDATE_CTRLFLASH_H

#include <cstdint>
#include <string>
#include <vector>

#include "DeviceInfo.h"

class CSoftwareComponentInfo;
class ZEBStoreLibTalker;

extern "C" void UpdateDevice(std::vector<CDeviceInfo*>& devices);

// The port of an adapter found on the open control device: word 0 is the
// adapter number, word 13 the descriptor; the others stay zero.
struct SCtrlPort {
    static const unsigned kAdapterWord = 0;
    static const unsigned kDescriptorWord = 13;
    std::uint32_t m_words[15];
};

class HBACtrlUpdate {
public:
    HBACtrlUpdate();
    virtual ~HBACtrlUpdate();

    // The flash sequence for one record; writes its update status and message.
    void ExecuteDeviceUpdate(CDeviceInfo* device);
    // The image file name (template) that package.xml gives the record; "" when none.
    std::string FetchPayloadFileName(CDeviceInfo* device);
    // The adapter at (m_bus, m_device, m_function), or null; the caller owns it.
    SCtrlPort* findPort();
    // 1 when the driver accepted the hard reset, else 0.
    int ResetController();
    unsigned int GetDriverVersion();
    // Whether m_driverVersion is at least 1.24.4.40.
    bool CheckMinDrvVersion();

private:
    HBACtrlUpdate(const HBACtrlUpdate&) = delete;
    HBACtrlUpdate& operator=(const HBACtrlUpdate&) = delete;

    CSoftwareComponentInfo* m_pPackageCatalogue;
    unsigned int m_ctrlId;
    int m_bus;
    int m_device;
    int m_function;
    std::string m_payloadFileName;
    std::string m_driverVersion;
    ZEBStoreLibTalker* m_ZEBStoreLibTalker;
};

#endif
