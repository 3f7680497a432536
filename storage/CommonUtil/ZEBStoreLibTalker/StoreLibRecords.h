// The records that cross into a storelib library: the command record, the
// controller list and the SCSI pass-through record, with their offsets.
#ifndef ZEBSTORELIBTALKER_STORELIBRECORDS_H
#define ZEBSTORELIBTALKER_STORELIBRECORDS_H

#include <cstddef>
#include <cstdint>

// One storelib command, handed by pointer to a library's entry.
struct _SL_LIB_CMD_PARAM_T {
    uint8_t cmdType;
    uint8_t cmd;
    uint8_t initOption;
    uint8_t reserved;
    uint32_t ctrlId;
    uint8_t deviceRef[8];
    uint8_t cmdParam[12];
    uint32_t dataSize;
    void* pData;
};

// Offsets within _SL_LIB_CMD_PARAM_T.
const size_t kSlCmdTypeOffset = 0x00;
const size_t kSlCmdOffset = 0x01;
const size_t kSlInitOptionOffset = 0x02;
const size_t kSlCtrlIdOffset = 0x04;
const size_t kSlDeviceRefOffset = 0x08;
const size_t kSlDeviceRefSize = 8;
const size_t kSlDeviceIdOffset = 0x08;     // u16 device id of the device reference
const size_t kSlType2ValueOffset = 0x0A;   // u16 carried by the type 2 commands
const size_t kSlCmdParamOffset = 0x10;
const size_t kSlFlashOptionOffset = 0x10;  // u8
const size_t kSlDowngradeOffset = 0x11;    // u8, 1 = downgrade allowed
const size_t kSlCtrlCmdParamOffset = 0x10; // u32 parameter of controller command 0x16
const size_t kSlDataSizeOffset = 0x1C;
const size_t kSlDataPtrOffset = 0x20;
// Every sender clears this many leading bytes before filling a record.
const size_t kSlClearedSize = 0x20;

static_assert(offsetof(_SL_LIB_CMD_PARAM_T, cmdType) == kSlCmdTypeOffset, "cmdType at 0x00");
static_assert(offsetof(_SL_LIB_CMD_PARAM_T, cmd) == kSlCmdOffset, "cmd at 0x01");
static_assert(offsetof(_SL_LIB_CMD_PARAM_T, initOption) == kSlInitOptionOffset, "initOption at 0x02");
static_assert(offsetof(_SL_LIB_CMD_PARAM_T, ctrlId) == kSlCtrlIdOffset, "ctrlId at 0x04");
static_assert(offsetof(_SL_LIB_CMD_PARAM_T, deviceRef) == kSlDeviceRefOffset, "deviceRef at 0x08");
static_assert(sizeof(_SL_LIB_CMD_PARAM_T::deviceRef) == kSlDeviceRefSize, "deviceRef is 8 bytes");
static_assert(offsetof(_SL_LIB_CMD_PARAM_T, cmdParam) == kSlCmdParamOffset, "cmdParam at 0x10");
static_assert(offsetof(_SL_LIB_CMD_PARAM_T, dataSize) == kSlDataSizeOffset, "dataSize at 0x1C");
static_assert(offsetof(_SL_LIB_CMD_PARAM_T, pData) == kSlDataPtrOffset, "pData at 0x20");
// The data pointer is the only field whose width follows the build: 36 bytes
// in the 32-bit x86 build, 40 in the x86-64 build.
static_assert(sizeof(_SL_LIB_CMD_PARAM_T) == kSlDataPtrOffset + sizeof(void*), "pData ends the record");
#if defined(__i386__)
static_assert(sizeof(_SL_LIB_CMD_PARAM_T) == 36, "the 32-bit command record is 36 bytes");
#elif defined(__x86_64__)
static_assert(sizeof(_SL_LIB_CMD_PARAM_T) == 40, "the command record is 40 bytes");
#endif

// The controller list that the library-init command fills.
const unsigned int kSlMaxControllers = 64;

struct _SL_CTRL_LIST_T {
    uint16_t count;
    uint8_t reserved[2];
    uint32_t ctrlIds[kSlMaxControllers];
};

const size_t kSlCtrlListCountOffset = 0;
const size_t kSlCtrlListIdsOffset = 4;
const size_t kSlCtrlListSize = 260;

static_assert(offsetof(_SL_CTRL_LIST_T, count) == kSlCtrlListCountOffset, "count at 0");
static_assert(offsetof(_SL_CTRL_LIST_T, ctrlIds) == kSlCtrlListIdsOffset, "controller ids at 4");
static_assert(sizeof(_SL_CTRL_LIST_T) == kSlCtrlListSize, "the controller list is 260 bytes");

// Command types and codes the system sends.
const uint8_t kSlTypeLibrary = 0;
const uint8_t kSlCmdInitLib = 0;
const uint8_t kSlCmdExitLib = 9;
const uint8_t kSlTypeController = 1;
const uint8_t kSlCmdCtrlInfo = 0;
const uint8_t kSlCmdFlashFirmware = 3;
const uint8_t kSlCmdPciInfo = 0x0B;
const uint8_t kSlCmdDriverVersion = 0x13;
const uint8_t kSlCmdCtrlParam20 = 0x16;
const uint8_t kSlTypeDevice = 2;
const uint8_t kSlTypePassThrough = 6;
const uint8_t kSlCmdPassThrough = 0;

// Status of a command whose library or entry cannot be loaded.
const unsigned int kSlStatusLoadFailed = 0x8002;

// The SCSI pass-through record: a fixed head, then `length` data bytes and
// one trailing zero byte. Same layout in both builds.
const size_t kPtDeviceIdOffset = 0x00;    // u16
const size_t kPtFixedOneOffset = 0x02;    // u8, always 1
const size_t kPtFixedZeroOffset = 0x03;   // u8, always 0
const size_t kPtDirectionOffset = 0x04;   // u8
const size_t kPtFixed30Offset = 0x08;     // u16, always 30
const size_t kPtScsiStatusOffset = 0x0A;  // u8, written by storelib
const size_t kPtCdbLengthOffset = 0x0B;   // u8
const size_t kPtCdbOffset = 0x0C;
const size_t kPtCdbSize = 16;
const size_t kPtSenseOffset = 0x1C;       // written by storelib
const size_t kPtSenseSize = 32;
const size_t kPtDataLengthOffset = 0x3C;  // u32
const size_t kPtDataOffset = 0x40;
const size_t kPtExtraSize = kPtDataOffset + 1;  // head plus the trailing zero byte

static_assert(kPtCdbOffset + kPtCdbSize == kPtSenseOffset, "sense data follows the CDB");
static_assert(kPtSenseOffset + kPtSenseSize == kPtDataLengthOffset, "data length follows the sense data");
static_assert(kPtDataLengthOffset + 4 == kPtDataOffset, "data follows the data length");
static_assert(kPtExtraSize == 65, "a pass-through record is its data length plus 65 bytes");

#endif
