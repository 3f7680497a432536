// The two builders of storelib command records: one record from plain
// arguments, and its form with a 16-bit device id.
#include <cstring>
#include <string>

#include "LittleEndian.h"
#include "Logger.h"
#include "ZEBStoreLibTalker.h"

// Builds a zeroed storelib command record from plain arguments, patches in the fields that
// particular commands need, and returns the status of the ProcessLibCommand overload that takes
// the finished record. doProcessLibCommand turns a 16-bit device id into a device reference and
// goes through the same builder. The order of the patches matters, because the device reference is
// copied last and wins.
unsigned int ZEBStoreLibTalker::ProcessLibCommand(unsigned char cmdType, unsigned char cmd,
                                                  unsigned int ctrlId, void* deviceRef, void* data,
                                                  unsigned int dataSize, unsigned char option)
{
    _SL_LIB_CMD_PARAM_T record;
    std::memset(&record, 0, sizeof(record));
    record.cmdType = cmdType;
    record.cmd = cmd;
    record.ctrlId = ctrlId;
    record.dataSize = dataSize;
    record.pData = data;

    if (cmdType == kSlTypeController && cmd == kSlCmdFlashFirmware) {
        // The option byte reaches the record only for this command; for others the argument is
        // dropped.
        le::put8(&record, kSlFlashOptionOffset, option);
        CLogger::GetInstance()->log(
            __FILE__, __LINE__,
            std::string("ZEBStoreLibTalker::ProcessLibCommand:  ST_FLASH_CTRL_FIRMWARE command"));
        if (m_bDowngrade) {
            CLogger::GetInstance()->log(
                __FILE__, __LINE__,
                std::string("ZEBStoreLibTalker::ProcessLibCommand:  HBA Downgrade bit is set"));
            le::put8(&record, kSlDowngradeOffset, 1);
        }
    }
    if (cmdType == kSlTypeController && cmd == kSlCmdCtrlParam20) {
        le::put32(&record, kSlCtrlCmdParamOffset, 20);
    }
    // The value comes from bytes 2 and 3 of the data, so a non-null pointer must cover at least
    // four bytes here.
    if (cmdType == kSlTypeDevice && (cmd == 8 || cmd == 9) && data != nullptr) {
        le::put16(&record, kSlType2ValueOffset, le::get16(data, 2));
    }
    if (cmdType == kSlTypeLibrary && cmd == kSlCmdInitLib) {
        CLogger::GetInstance()->log(
            __FILE__, __LINE__,
            std::string("ZEBStoreLibTalker::ProcessLibCommand: SL_INIT_LIB Enabling AppsSupportEXTConfig"));
        record.initOption = 1;
    }
    // A given device reference replaces the type 2 value at 0x0A.
    if (deviceRef != nullptr) {
        std::memcpy(record.deviceRef, deviceRef, kSlDeviceRefSize);
    }
    return ProcessLibCommand(&record);
}

unsigned int ZEBStoreLibTalker::doProcessLibCommand(unsigned int cmdType, unsigned int cmd,
                                                    unsigned int ctrlId, unsigned short deviceId,
                                                    void* data, unsigned int dataSize,
                                                    unsigned char option)
{
    // The id takes the first two bytes and the rest stay zero. As this reference is never null, it
    // also replaces any type 2 value the builder took from the data.
    unsigned char deviceRef[kSlDeviceRefSize] = {0};
    le::put16(deviceRef, 0, deviceId);
    // Only the low bytes of type and command are sent, so 0x105 goes out as 5.
    return ProcessLibCommand(static_cast<unsigned char>(cmdType & 0xFF),
                             static_cast<unsigned char>(cmd & 0xFF), ctrlId, deviceRef, data,
                             dataSize, option == 0xFF ? 0 : option);
}
