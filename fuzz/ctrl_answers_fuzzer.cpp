// Fuzz target: the controller-information and PCI-information answers as the
// controller object reads them. The commands go through the real storelib
// gateway to a stand-in library that answers with the input's bytes.
//
// Input: byte 0 flags (bit 0 the controller-information command fails, bit 1
// the PCI-information command fails, bit 2 the controller is an HBA), byte 1
// the controller index, bytes 2-5 the storelib controller id (little-endian,
// library selector in the top byte), byte 6 the low byte of a failed command's
// status, byte 7 the length of the checksummed bytes; then the 112-byte
// PCI-information answer and the 2384-byte controller-information answer.
// Missing bytes read as zero.
#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "StoreLibRecords.h"
#include "StorelibEntry.h"
#include "VersionCompare.h"
#include "ZEBControllerDevice.h"
#include "ZEBStoreLibTalker.h"

namespace {

// The answers' layout as storelib defines it.
const std::size_t kHeaderSize = 8;
const std::size_t kPciAnswerSize = 112;
const std::size_t kCtrlAnswerSize = 2384;

const std::size_t kVendorAt = 0;
const std::size_t kDeviceAt = 2;
const std::size_t kSubVendorAt = 4;
const std::size_t kSubDeviceAt = 6;
const std::size_t kComponentCountAt = 180;
const std::size_t kComponentsAt = 184;
const std::size_t kComponentSize = 72;
const std::size_t kComponentNameSize = 8;
const std::size_t kComponentVersionAt = 8;
const std::size_t kComponentVersionSize = 32;
const std::uint32_t kWholeComponents = 30;
const std::size_t kProductNameAt = 1344;
const std::size_t kProductNameSize = 256;
const std::size_t kFirmwareAt = 1600;
const std::size_t kFirmwareSize = 96;
const std::size_t kBusAt = 0;
const std::size_t kPciDeviceAt = 4;
const std::size_t kPciFunctionAt = 5;

const char* const kNotDefined = "Not Defined";
const char* const kBlacklistedName = "HBA7207-8e";
const unsigned short kControllerDeviceId = 0xFFFE;
const std::uint32_t kCtrlIdMask = 0x0FFFFFFF;

// The gateway's library paths in the working directory.
const char* const kLibraryLinks[] = {"libstorelib.so", "libstorelibir.so", "libstorelibir-2.so",
                                     "libstorelibir-3.so", "enumerator/libstorelibit.so"};

using Bytes = std::vector<unsigned char>;

struct SCommand {
    unsigned int library;
    unsigned int cmdType;
    unsigned int cmd;
    std::uint32_t ctrlId;
};

struct SRun {
    Bytes pciAnswer;
    Bytes ctrlAnswer;
    unsigned int ctrlStatus = 0;
    unsigned int pciStatus = 0;
    std::vector<SCommand> commands;
};

SRun g_run;

std::uint32_t le16(const Bytes& b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8;
}

std::uint32_t le32(const Bytes& b, std::size_t at)
{
    return le16(b, at) | le16(b, at + 2) << 16;
}

// A text field: up to its first zero byte or its end.
std::string textField(const Bytes& b, std::size_t at, std::size_t width)
{
    std::string text;
    for (std::size_t i = at; i < at + width && b[i] != 0; ++i) {
        text += static_cast<char>(b[i]);
    }
    return text;
}

std::string rawField(const Bytes& b, std::size_t at, std::size_t width)
{
    return std::string(reinterpret_cast<const char*>(b.data() + at), width);
}

// Cut at the first zero, then without leading and trailing blanks.
std::string trimmed(std::string text)
{
    text = text.substr(0, text.find('\0'));
    std::string::size_type first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

unsigned int libraryOfSelector(std::uint32_t ctrlId)
{
    switch (ctrlId >> 24) {
    case 0x01:
        return 1;
    case 0x02:
        return 2;
    case 0x04:
        return 3;
    case 0x05:
        return 4;
    default:
        return 0;
    }
}

// The stand-in storelib: fills the whole buffer the record names, as a
// library does, so a record larger than its buffer shows as an overflow.
unsigned int answer(unsigned int library, _SL_LIB_CMD_PARAM_T* pCmd)
{
    g_run.commands.push_back({library, pCmd->cmdType, pCmd->cmd, pCmd->ctrlId});
    if (pCmd->cmdType == kSlTypeLibrary) {
        return 0;
    }
    FUZZ_CHECK(pCmd->cmdType == kSlTypeController);
    const Bytes* source = nullptr;
    unsigned int status = 0;
    if (pCmd->cmd == kSlCmdCtrlInfo) {
        source = &g_run.ctrlAnswer;
        status = g_run.ctrlStatus;
    } else if (pCmd->cmd == kSlCmdPciInfo) {
        source = &g_run.pciAnswer;
        status = g_run.pciStatus;
    }
    FUZZ_CHECK(source != nullptr);
    FUZZ_CHECK(pCmd->pData != nullptr || pCmd->dataSize == 0);
    unsigned char* out = static_cast<unsigned char*>(pCmd->pData);
    for (std::uint32_t i = 0; i < pCmd->dataSize; ++i) {
        out[i] = i < source->size() ? (*source)[i] : 0;
    }
    return status;
}

Bytes slice(const uint8_t* data, std::size_t size, std::size_t at, std::size_t width)
{
    Bytes bytes(width, 0);
    for (std::size_t i = 0; i < width && at + i < size; ++i) {
        bytes[i] = data[at + i];
    }
    return bytes;
}

struct SExpected {
    std::string firmware = kNotDefined;
    std::string appVersion;
    std::string name;
    bool blacklisted = false;
    std::uint32_t vendor = 0, device = 0, subVendor = 0, subDevice = 0;
    std::uint32_t bus = 0, pciDevice = 0, pciFunction = 0, updateStatus = 0;
};

SExpected expectedController(int index)
{
    SExpected e;
    if (g_run.ctrlStatus == 0) {
        const Bytes& b = g_run.ctrlAnswer;
        e.firmware = trimmed(rawField(b, kFirmwareAt, kFirmwareSize));
        std::uint32_t count = le32(b, kComponentCountAt);
        for (std::uint32_t i = 0; i < count && i < kWholeComponents; ++i) {
            std::size_t entry = kComponentsAt + kComponentSize * i;
            if (textField(b, entry, kComponentNameSize).find("APP") == std::string::npos) {
                continue;
            }
            e.appVersion = trimmed(rawField(b, entry + kComponentVersionAt, kComponentVersionSize));
            if (e.firmware.empty()) {
                e.firmware = e.appVersion;
            }
        }
        if (e.firmware.empty()) {
            e.firmware = kNotDefined;
        }
        const std::string product = textField(b, kProductNameAt, kProductNameSize);
        e.name = product + " Controller " + std::to_string(index);
        e.blacklisted = product == kBlacklistedName;
        e.vendor = le16(b, kVendorAt);
        e.device = le16(b, kDeviceAt);
        e.subVendor = le16(b, kSubVendorAt);
        e.subDevice = le16(b, kSubDeviceAt);
    }
    if (g_run.pciStatus == 0) {
        e.bus = le32(g_run.pciAnswer, kBusAt);
        e.pciDevice = g_run.pciAnswer[kPciDeviceAt];
        e.pciFunction = g_run.pciAnswer[kPciFunctionAt];
    } else {
        e.updateStatus = 1;
    }
    return e;
}

void checkCommands(std::uint32_t ctrlId)
{
    // Controller information first, then the PCI location, both to the
    // library of the id's selector, with the selector's top four bits gone.
    std::vector<SCommand> sent;
    for (const SCommand& command : g_run.commands) {
        if (command.cmdType != kSlTypeLibrary) {
            sent.push_back(command);
        }
    }
    FUZZ_CHECK(sent.size() == 2);
    FUZZ_CHECK(sent[0].cmd == kSlCmdCtrlInfo && sent[1].cmd == kSlCmdPciInfo);
    for (const SCommand& command : sent) {
        FUZZ_CHECK(command.library == libraryOfSelector(ctrlId));
        FUZZ_CHECK(command.ctrlId == (ctrlId & kCtrlIdMask));
    }
}

void checkHelpers(ZEBControllerDevice& device, const SExpected& expected, std::size_t checksumLength)
{
    std::string raw = rawField(g_run.ctrlAnswer, kProductNameAt, kProductNameSize);
    std::string text = raw;
    device.trim(text);
    FUZZ_CHECK(text == trimmed(raw));

    std::uint32_t sum = 0xFFFFFFFF;
    if (checksumLength >= 4 && checksumLength % 4 == 0) {
        sum = 0;
        for (std::size_t i = 0; i < checksumLength; i += 4) {
            sum += le32(g_run.pciAnswer, i);
        }
    }
    FUZZ_CHECK(device.setCheckSum(g_run.pciAnswer.data(), static_cast<unsigned int>(checksumLength)) == sum);

    // Digits before the first '-' make the first number, the run right after it the second.
    std::string location = textField(g_run.ctrlAnswer, kProductNameAt, kProductNameSize);
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::string::size_type dash = location.find('-');
    for (std::size_t i = 0; i < location.size() && i < dash; ++i) {
        if (location[i] >= '0' && location[i] <= '9') {
            first = first * 10 + static_cast<std::uint32_t>(location[i] - '0');
        }
    }
    for (std::size_t i = dash + 1; dash != std::string::npos && i < location.size(); ++i) {
        if (location[i] < '0' || location[i] > '9') {
            break;
        }
        second = second * 10 + static_cast<std::uint32_t>(location[i] - '0');
    }
    ControllerInfo info = {0xFFFFFFFF, 0xFFFFFFFF};
    Data_Location where = {&location[0]};
    device.setStashInstanceChassis(&info, &where);
    FUZZ_CHECK(info.nFirst == first && info.nSecond == second);

    device.Hex2Dec(expected.firmware);
    device.isOutOfDate();
    // Older is a strict order: never both ways, never a version against itself.
    const std::string& a = expected.firmware;
    const std::string& b = expected.appVersion;
    FUZZ_CHECK(!(isVersionOlder(a, b) && isVersionOlder(b, a)));
    FUZZ_CHECK(!isVersionOlder(a, a) && !isVersionOlder(b, b));
    FUZZ_CHECK(versionNumbers(a).size() == 50 && versionNumbers(b).size() == 50);
}

// The stand-in's file, resolved before the working folder changes.
std::string standInPath()
{
    void* entry = dlsym(RTLD_DEFAULT, "FuzzStorelibRegister");
    Dl_info info;
    FUZZ_CHECK(entry != nullptr && dladdr(entry, &info) != 0 && info.dli_fname != nullptr);
    char path[PATH_MAX];
    FUZZ_CHECK(realpath(info.dli_fname, path) != nullptr);
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    const std::string library = standInPath();
    fuzz::EnterPrivateFolder(argc, argv);
    FUZZ_CHECK(mkdir("enumerator", 0755) == 0);
    for (const char* link : kLibraryLinks) {
        FUZZ_CHECK(symlink(library.c_str(), link) == 0);
    }
    FuzzStorelibRegister(answer);
    // The gateway's loads must reach the library already in the process, or
    // the registered answer would not be theirs.
    void* handle = dlopen("./libstorelib.so", RTLD_LAZY);
    FUZZ_CHECK(handle != nullptr);
    FUZZ_CHECK(dlsym(handle, "ProcessLibCommand") == dlsym(RTLD_DEFAULT, "ProcessLibCommand"));
    dlclose(handle);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::CHostShield shield;
    const Bytes header = slice(data, size, 0, kHeaderSize);
    const bool ctrlFails = (header[0] & 1) != 0;
    const bool pciFails = (header[0] & 2) != 0;
    const bool isHBA = (header[0] & 4) != 0;
    const int index = header[1];
    const std::uint32_t ctrlId = le32(header, 2);
    const unsigned int failedStatus = 0x8000u | header[6];
    const std::size_t checksumLength = header[7] % (kPciAnswerSize + 1);

    g_run = SRun();
    g_run.pciAnswer = slice(data, size, kHeaderSize, kPciAnswerSize);
    g_run.ctrlAnswer = slice(data, size, kHeaderSize + kPciAnswerSize, kCtrlAnswerSize);
    g_run.ctrlStatus = ctrlFails ? failedStatus : 0;
    g_run.pciStatus = pciFails ? failedStatus : 0;

    ZEBStoreLibTalker talker;
    ZEBControllerDevice device(static_cast<int>(ctrlId), index, &talker, isHBA);
    checkCommands(ctrlId);

    const SExpected expected = expectedController(index);
    FUZZ_CHECK(device.getCtrlId() == ctrlId);
    FUZZ_CHECK(device.getDeviceId() == kControllerDeviceId);
    FUZZ_CHECK(device.getHBAState() == isHBA);
    FUZZ_CHECK(device.GetInventoryStatus() == 0);
    FUZZ_CHECK(device.getFirmwareLevel() == expected.firmware);
    FUZZ_CHECK(device.getDeviceName() == expected.name);
    FUZZ_CHECK(device.getBlacklistState() == expected.blacklisted);
    FUZZ_CHECK(device.getVendorPciId() == expected.vendor);
    FUZZ_CHECK(device.getDevicePciId() == expected.device);
    FUZZ_CHECK(device.getSubVendorPciId() == expected.subVendor);
    FUZZ_CHECK(device.getSubDevicePciId() == expected.subDevice);
    FUZZ_CHECK(device.getSCSIBus() == expected.bus);
    FUZZ_CHECK(device.getSCSIDevice() == expected.pciDevice);
    FUZZ_CHECK(device.getSCSIFunction() == expected.pciFunction);
    FUZZ_CHECK(device.getUpdateStatus() == expected.updateStatus);
    checkHelpers(device, expected, checksumLength);
    return 0;
}
