// The storelib gateway: OS detection, the index table, library loading, the
// router, the utilities step, the release, the record builders and the SCSI
// pass-through.
#include "ZEBStoreLibTalker.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <sstream>

#include "LittleEndian.h"
#include "Logger.h"
#include "PlatformLayer.h"
#include "ProcessOnce.h"

// Routes storelib commands to one of five shared libraries, opening each when a command first
// needs it. Plain arguments become one zeroed record, the top byte of its controller id gives a
// library index, and that index selects the table rows and the entry and handle members used from
// then on. A SCSI command travels as the data of such a record, and its data area is copied back
// to the caller afterwards. Release sends the exit command through every known entry, then closes
// the handles, then runs one clean-up command.
const char* ESXiKernelString = "VMkernel";

namespace {

// When this file is absent or unreadable, detection ends with no ESX version set, and the plain
// Linux library paths are used.
const std::string c_ESXRel = "/etc/vmware-release";

// Doubles as the "not yet known" state: getLinuxOSVer does its work only while m_nOSVersion holds
// this value.
const int kOSNotDetected = -1;
const int kOSESXServer3 = 6;
const int kOSESX4 = 8;
const int kOSESXi = 14;

const unsigned int kNoLibraryIndex = 0xFFFFFFFF;
const unsigned int kLibraryCount = 5;
// This index gets its own treatment in loadLibrary, where its relative paths are put under the
// enumerator folder.
const unsigned int kIndexIT = 4;
// Applied after the selector has been read. 0x02000005 gives selector 2 and passes through
// unchanged, while 0xF2000005 gives selector 0xF2, so index 0, and reaches the library as
// 0x02000005.
const unsigned int kCtrlIdMask = 0x0FFFFFFF;

// The enumerator folder that holds libstorelibit, and the separator the path
// is joined with.
const char* const kITFolder = "enumerator";
const char* const kITJoin = "//";

#if defined(CTRLPKG_32BIT)
const char* const kRemoveUtilsCmd = "rpm -e calvorin-storelib-sysfs.i386 > /dev/null 2>&1";
#else
const char* const kRemoveUtilsCmd = "rpm -e calvorin-storelib-sysfs.x86_64 > /dev/null 2>&1";
#endif
const char* const kDeleteMarkerCmd = "rm rpm_rc > /dev/null 2>&1";
const char* const kUtilsScriptCmd = "./doRPM.sh > /dev/null 2>&1";
const char* const kUtilsMarker = "./rpm_rc";
// The process-wide step that clears a marker left before the first script run.
const char* const kEarlierMarkerStep = "ZEBStoreLibTalker: rpm_rc left before the first doRPM.sh";

// The index table: four keys per library index, in insertion order.
const char* const kIndexKeys[kLibraryCount][4] = {
    {".\\storelib.dll", "./libstorelib.so", "ESX/libstorelib.so", "libstorelib.so.4"},
    {".\\storelibir.dll", "./libstorelibir.so", "ESX/libstorelibir.so", "libstorelibir.so.5"},
    {".\\storelibir-2.dll", "./libstorelibir-2.so", "ESX/libstorelibir-2.so", "libstorelibir-2.so.15"},
    {".\\storelibir-3.dll", "./libstorelibir-3.so", "ESX/libstorelibir-3.so", "libstorelibir-3.so.3"},
    {"storelibit.dll", "libstorelibit.so", "ESX/libstorelibit.so", "libstorelibit.so.07"},
};

// Everything that differs between the libraries, so that loading, entry lookup and release can
// share one code path. The row number is the library index.
struct SLibVariant {
    const char* linuxFile;      // first Linux attempt
    const char* versionedName;  // second Linux attempt, through the loader's search
    // May be null, as in row 0, which means no extra line is logged. Building a std::string from a
    // null pointer is undefined, so shared code must test it first.
    const char* loadFailText;   // after the failure line, and on a failed ESX attempt
    const char* esxFile;        // the one attempt on an ESX host
    // Passed to dlsym as it stands, so it must match the exported symbol exactly.
    const char* entrySymbol;
    const char* exitingText;
    const char* exitErrorText;
    const char* freeingText;
};

// Row order must agree with kIndexKeys, indexOfSelector, entryOf and handleOf. A row moved in one
// place only would pair a library with another one's entry symbol or members.
const SLibVariant kVariants[kLibraryCount] = {
    {"./libstorelib.so", "libstorelib.so.4", nullptr, "ESX/libstorelib.so", "ProcessLibCommand",
     "ZEBStoreLibTalker::ExitLibrary: Exiting storelib",
     "ZEBStoreLibTalker::ExitLibrary: Error when exiting storelib lib",
     "ZEBStoreLibTalker::ExitLibrary: Freeing storelib dll"},
    {"./libstorelibir.so", "libstorelibir.so.5", "ZEBStoreLibTalker::ProcessLibCommand: Init failed",
     "ESX/libstorelibir.so", "ProcessLibCommandIR",
     "ZEBStoreLibTalker::ExitLibrary: Exiting storelibir",
     "ZEBStoreLibTalker::ExitLibrary: Error when exiting storelibir lib",
     "ZEBStoreLibTalker::ExitLibrary: Freeing storelibir dll"},
    {"./libstorelibir-2.so", "libstorelibir-2.so.15",
     "ZEBStoreLibTalker::ProcessLibCommand: Init ir gen 2 failed", "ESX/libstorelibir-2.so",
     "ProcessLibCommandIR2", "ZEBStoreLibTalker::ExitLibrary: Exiting storelibir gen 2",
     "ZEBStoreLibTalker::ExitLibrary: Error when exiting storelibir gen 2 lib",
     "ZEBStoreLibTalker::ExitLibrary: Freeing storelibir-2 dll"},
    {"./libstorelibir-3.so", "libstorelibir-3.so.3",
     "ZEBStoreLibTalker::ProcessLibCommand: Init ir gen 3 failed ", "ESX/libstorelibir-3.so",
     "ProcessLibCommandIR3", "ZEBStoreLibTalker::ExitLibrary: Exiting storelibir gen 3",
     "ZEBStoreLibTalker::ExitLibrary: Error when exiting storelibir gen 3 lib",
     "ZEBStoreLibTalker::ExitLibrary: Freeing storelibir-3 dll"},
    {"./libstorelibit.so", "libstorelibit.so.07", "ZEBStoreLibTalker::ProcessLibCommand: Init IT failed",
     "ESX/libstorelibit.so", "ProcessLibCommandIT",
     "ZEBStoreLibTalker::ExitLibrary: Exiting storelibit",
     "ZEBStoreLibTalker::ExitLibrary: Error when exiting storelibit lib",
     "ZEBStoreLibTalker::ExitLibrary: Freeing storelibit dll"},
};

// Maps the top byte of a controller id to a library index. Selectors and indexes are not the same
// numbers: 0x04 gives 3 and 0x05 gives 4. Every value without a case, 0x00 and 0x03 among them,
// falls to index 0, so the result is a valid table row for any input.
unsigned int indexOfSelector(unsigned int selector)
{
    switch (selector) {
    case 0x01:
        return 1;
    case 0x02:
        return 2;
    case 0x04:
        return 3;
    case 0x05:
        return kIndexIT;
    default:
        return 0;
    }
}

void logText(const char* file, int line, const std::string& text)
{
    CLogger::GetInstance()->log(file, line, text);
}

// A macro rather than a function, so that __FILE__ and __LINE__ name the place of the call and not
// this helper.
#define TALKER_LOG(text) logText(__FILE__, __LINE__, (text))

// Run once per process, before its first script run: a marker already there
// was not left by this process's runs, so it is removed, a FIFO too (a script
// that writes the marker would wait on it for ever). A folder is left alone,
// as it never counts. False when such a marker stays, so that no marker
// counts in this process.
bool removeEarlierMarker()
{
    struct stat st;
    if (lstat(kUtilsMarker, &st) != 0 || S_ISDIR(st.st_mode)) {
        return true;
    }
    if (unlink(kUtilsMarker) != 0 && errno != ENOENT) {
        TALKER_LOG("ZEBStoreLibTalker::installStorelibLibUtils: could not remove rpm_rc found before the first doRPM, no rpm_rc counts");
        return false;
    }
    TALKER_LOG("ZEBStoreLibTalker::installStorelibLibUtils: removed rpm_rc found before the first doRPM");
    return true;
}

// stat opens nothing, so a FIFO cannot hold the run.
bool markerLeft()
{
    struct stat st;
    return stat(kUtilsMarker, &st) == 0 && S_ISREG(st.st_mode);
}

// Appends the status in hexadecimal without a 0x prefix, so a status of 32770 ends the line as
// 8002.
void logStatus(const char* file, int line, const char* text, unsigned int status)
{
    std::ostringstream oss;
    oss << text << std::hex << status;
    CLogger::GetInstance()->log(file, line, oss);
}

const char* const kStatusText = "ZEBStoreLibTalker::ProcessLibCommand: Init Library failed XX rc= ";

// A package path goes to the loader unless something other than a regular
// file stands there, which counts as a missing file: the loader would wait in
// open on a FIFO. Checked by path just before the load.
void* openLibraryFile(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        return nullptr;
    }
    return dlopen(path.c_str(), RTLD_LAZY);
}

// SCSI pass-through and the diagnostic commands.
const int kNoRecordResult = 3;
// The direction is written into the record as given. Besides that, 1 and 3 make sendRecord copy
// the caller's buffer into the record before the call; any other value leaves the data area
// zeroed.
const unsigned char kDirectionToDevice = 1;
const unsigned char kDirectionFromDevice = 2;
const unsigned char kDirectionBoth = 3;
const uint16_t kPtFixed30 = 30;

const unsigned char kOpSendDiagnostic = 0x1D;
const unsigned char kOpReceiveDiagnostic = 0x1C;
const unsigned char kSendDiagPageFormat = 0x10;
const unsigned char kReceiveDiagPageCodeValid = 0x01;
// Serves both as the allocation length in the CDB and as the size of the answer buffer. The two
// must stay equal, because sendRecord copies this many bytes back.
const unsigned short kReceiveDiagAllocation = 256;

// One pass-through record for one call. None for a negative length or for a
// CDB longer than the record's CDB field: such a command cannot be carried.
class CPassThroughRecord {
public:
    // The size is computed before the check, so for a negative length it is a wrapped number, but
    // then nothing is allocated. The members must stay declared in this order, since m_bytes is
    // built from m_size. The trailing parentheses zero the block, and a failed nothrow allocation
    // gives null, so valid() covers bad arguments and lack of memory alike.
    CPassThroughRecord(int length, unsigned char cdbLength)
        : m_length(length),
          m_size(static_cast<size_t>(length) + kPtExtraSize),
          m_bytes(length >= 0 && cdbLength <= kPtCdbSize ? new (std::nothrow) unsigned char[m_size]()
                                                         : nullptr)
    {
    }
    // Must be checked before bytes() or dataArea() is used, as both work from the raw pointer.
    bool valid() const { return m_bytes != nullptr; }
    unsigned char* bytes() { return m_bytes.get(); }
    size_t size() const { return m_size; }
    unsigned char* dataArea() { return m_bytes.get() + kPtDataOffset; }
    size_t dataLength() const { return static_cast<size_t>(m_length); }

private:
    int m_length;
    size_t m_size;
    std::unique_ptr<unsigned char[]> m_bytes;
};

// Fills the record, sends it and copies the data area back into buffer,
// whatever the direction and the status. Returns the storelib status.
unsigned int sendRecord(ZEBStoreLibTalker& talker, CPassThroughRecord& record, unsigned int ctrlId,
                        unsigned short deviceId, const void* cdb, unsigned char cdbLength,
                        void* buffer, unsigned char direction)
{
    // The block was zeroed when allocated, so the fields not written below reach the library as
    // zero.
    unsigned char* rec = record.bytes();
    le::put16(rec, kPtDeviceIdOffset, deviceId);
    le::put8(rec, kPtFixedOneOffset, 1);
    le::put8(rec, kPtFixedZeroOffset, 0);
    le::put8(rec, kPtDirectionOffset, direction);
    le::put16(rec, kPtFixed30Offset, kPtFixed30);
    le::put8(rec, kPtCdbLengthOffset, cdbLength);
    // A CDB length of 0 skips the copy, so cdb may be null in that case. The record's constructor
    // has already limited the length to the CDB field.
    if (cdbLength != 0) {
        std::memcpy(rec + kPtCdbOffset, cdb, cdbLength);
    }
    le::put32(rec, kPtDataLengthOffset, static_cast<uint32_t>(record.dataLength()));
    // With a length above 0, buffer must hold that many readable bytes for these directions.
    if ((direction == kDirectionToDevice || direction == kDirectionBoth) && record.dataLength() != 0) {
        std::memcpy(record.dataArea(), buffer, record.dataLength());
    }

    // The device id goes in twice: in the pass-through record above, and here in the reference
    // that becomes part of the outer command record.
    unsigned char deviceRef[kSlDeviceRefSize] = {0};
    le::put16(deviceRef, 0, deviceId);
    // The size passed is that of the whole pass-through block, header included, not just the data
    // length. The final 0xFF is the option byte, which the builder reads only for the flash
    // firmware command.
    unsigned int status = talker.ProcessLibCommand(kSlTypePassThrough, kSlCmdPassThrough, ctrlId,
                                                   deviceRef, rec,
                                                   static_cast<unsigned int>(record.size()), 0xFF);
    // The buffer must be writable even when sending. After a failed read it holds whatever the
    // record holds, which is zeros if the library never ran, so old contents do not survive a
    // failure.
    if (record.dataLength() != 0) {
        std::memcpy(buffer, record.dataArea(), record.dataLength());
    }
    return status;
}

}  // namespace

ZEBStoreLibTalker::ZEBStoreLibTalker()
    : m_pfnCurrent(nullptr),
      m_pfnSL(nullptr),
      m_pfnSLIR(nullptr),
      m_pfnSLIR2(nullptr),
      m_pfnSLIR3(nullptr),
      m_pfnSLIT(nullptr),
      m_handleSL(nullptr),
      m_handleSLIR(nullptr),
      m_handleSLIR2(nullptr),
      m_handleSLIR3(nullptr),
      m_handleSLIT(nullptr),
      m_bDowngrade(false),
      m_NeedRemoveUtilsRpm(false),
      m_nOSVersion(kOSNotDetected),
      m_bCommandSent(false)
{
    getLinuxOSVer();
}

// The only place that releases the libraries. Entries and handles stay valid for the life of the
// object, and its end sends the exit commands.
ZEBStoreLibTalker::~ZEBStoreLibTalker()
{
    ExitLibrary();
    m_storeLibIndexMap.clear();
}

void ZEBStoreLibTalker::setDowngrade(bool bDowngrade)
{
    m_bDowngrade = bDowngrade;
}

bool ZEBStoreLibTalker::getDowngrade()
{
    return m_bDowngrade;
}

bool ZEBStoreLibTalker::getLinuxOSVer()
{
    if (m_nOSVersion != kOSNotDetected) {
        return true;
    }
    // Only a root process may take the ESX files.
    if (setuid(0) != 0) {
        return false;
    }
    struct utsname name;
    if (uname(&name) == 0 && strcasecmp(name.sysname, ESXiKernelString) == 0) {
        m_nOSVersion = kOSESXi;
        return true;
    }
    struct stat st;
    if (stat(c_ESXRel.c_str(), &st) != 0) {
        return false;
    }
    // Read only from a regular file: a FIFO there counts as no release file.
    int fd = CPlatformLayer::OpenRegularFile(c_ESXRel, O_RDONLY);
    FILE* file = fd >= 0 ? fdopen(fd, "r") : nullptr;
    if (file == nullptr) {
        if (fd >= 0) {
            close(fd);
        }
        return false;
    }
    char line[1024] = {0};
    char* got = std::fgets(line, sizeof(line), file);
    std::fclose(file);
    if (got == nullptr) {
        return false;
    }
    if (std::strstr(line, "VMware ESX Server 3") != nullptr) {
        m_nOSVersion = kOSESXServer3;
        return true;
    }
    if (std::strstr(line, "VMware ESX 4") != nullptr) {
        m_nOSVersion = kOSESX4;
        return true;
    }
    return false;
}

// Decides which set of paths loadLibrary tries. Version 6 is not included, so an ESX Server 3 host
// takes the same paths as plain Linux.
bool ZEBStoreLibTalker::isESXHost() const
{
    return m_nOSVersion == kOSESX4 || m_nOSVersion == kOSESXi;
}

// Safe to repeat, as map insert leaves an existing key untouched. It also means that if a name
// stood in two rows, the lower index would win.
void ZEBStoreLibTalker::PopulateStoreLibIndexMap()
{
    for (unsigned int index = 0; index < kLibraryCount; ++index) {
        for (const char* key : kIndexKeys[index]) {
            m_storeLibIndexMap.insert(std::make_pair(std::string(key), index));
        }
    }
}

// Fills the table on each call and then looks for an exact, case-sensitive match.
// "./libstorelibir-2.so" gives 2, but the same name without "./" is not a key and gives
// 0xFFFFFFFF.
unsigned int ZEBStoreLibTalker::GetCtrlIndex(std::string fileName)
{
    PopulateStoreLibIndexMap();
    std::map<std::string, unsigned int>::const_iterator it = m_storeLibIndexMap.find(fileName);
    return it != m_storeLibIndexMap.end() ? it->second : kNoLibraryIndex;
}

// Returns a reference to the member itself, so assigning through it stores the entry for later
// commands. The index is not checked and must be below kLibraryCount; indexOfSelector and the
// release loops keep to that.
PFN_PROCESS_LIB_COMMAND& ZEBStoreLibTalker::entryOf(unsigned int index)
{
    PFN_PROCESS_LIB_COMMAND* entries[kLibraryCount] = {&m_pfnSL, &m_pfnSLIR, &m_pfnSLIR2,
                                                       &m_pfnSLIR3, &m_pfnSLIT};
    return *entries[index];
}

// Same index order as entryOf. loadLibrary and ExitLibrary write through this reference to set and
// clear the member.
void*& ZEBStoreLibTalker::handleOf(unsigned int index)
{
    void** handles[kLibraryCount] = {&m_handleSL, &m_handleSLIR, &m_handleSLIR2, &m_handleSLIR3,
                                     &m_handleSLIT};
    return *handles[index];
}

bool ZEBStoreLibTalker::installStorelibLibUtils()
{
    TALKER_LOG("ZEBStoreLibTalker::installStorelibLibUtils: begin");
    // Every gateway of the process, in either plug-in, sees the markers that
    // the process's earlier runs left.
    const bool bOwnMarkers = CProcessOnce::Run(kEarlierMarkerStep, &removeEarlierMarker);
    int ignored = std::system(kUtilsScriptCmd);
    (void)ignored;
    TALKER_LOG("ZEBStoreLibTalker::installStorelibLibUtils: After doRPM");
    if (bOwnMarkers && markerLeft()) {
        TALKER_LOG("ZEBStoreLibTalker::installStorelibLibUtils: RPM NOT already installed, Returning true");
        return true;
    }
    TALKER_LOG("ZEBStoreLibTalker::installStorelibLibUtils: RPM already installed, Returning false");
    return false;
}

void* ZEBStoreLibTalker::loadLibrary(unsigned int index)
{
    const SLibVariant& variant = kVariants[index];
    void*& handle = handleOf(index);
    // Left by an earlier load whose entry was missing; released once the new
    // attempt holds its own reference, so retries do not pile up references.
    void* previous = handle;

    if (index == 0) {
        TALKER_LOG(std::string("ZEBStoreLibTalker::ProcessLibCommand: loading library: ") +
                   kIndexKeys[0][0]);
    }
    if (isESXHost()) {
        TALKER_LOG(std::string("ZEBStoreLibTalker::ProcessLibCommand: loading ESX library: ") +
                   variant.esxFile);
        std::string path = variant.esxFile;
        if (index == kIndexIT) {
            path = std::string(kITFolder) + kITJoin + variant.esxFile;
        }
        handle = openLibraryFile(path);
        if (handle == nullptr && variant.loadFailText != nullptr) {
            TALKER_LOG(variant.loadFailText);
        }
    } else if (index == kIndexIT) {
        TALKER_LOG("ZEBStoreLibTalker::ProcessLibCommand: loading standard library: ");
        std::string path = std::string(kITFolder) + kITJoin + variant.linuxFile;
        TALKER_LOG("ZEBStoreLibTalker::ProcessLibCommand: Trying to load library from " + path);
        handle = openLibraryFile(path);
        if (handle == nullptr) {
            TALKER_LOG("ZEBStoreLibTalker::ProcessLibCommand: First Load Failed");
            handle = dlopen(variant.versionedName, RTLD_LAZY);
        }
        if (handle != nullptr) {
            TALKER_LOG("m_handleSLIT is not NULL");
        } else {
            TALKER_LOG(std::string("ZEBStoreLibTalker::ProcessLibCommand: Unable to Load Library: ") +
                       variant.versionedName);
            TALKER_LOG(variant.loadFailText);
        }
    } else {
        handle = openLibraryFile(variant.linuxFile);
        if (handle == nullptr) {
            handle = dlopen(variant.versionedName, RTLD_LAZY);
        }
        if (handle == nullptr) {
            TALKER_LOG(std::string("ZEBStoreLibTalker::ProcessLibCommand: Unable to Load Library: ") +
                       variant.versionedName);
            if (variant.loadFailText != nullptr) {
                TALKER_LOG(variant.loadFailText);
            }
        }
    }
    if (previous != nullptr) {
        dlclose(previous);
    }
    return handle;
}

// Calls straight through m_pfnCurrent, which the router must have set to the new library's entry.
// Going through the router would not do, as this record's controller id is 0 and would select
// index 0. The caller's list is cleared first, and its size and address go into the record.
unsigned int ZEBStoreLibTalker::InitializeLibrary(_SL_CTRL_LIST_T* pCtrlList)
{
    std::memset(pCtrlList, 0, sizeof(*pCtrlList));
    _SL_LIB_CMD_PARAM_T record;
    std::memset(&record, 0, sizeof(record));
    record.cmdType = kSlTypeLibrary;
    record.cmd = kSlCmdInitLib;
    record.initOption = 1;
    record.dataSize = sizeof(*pCtrlList);
    record.pData = pCtrlList;
    TALKER_LOG("ZEBStoreLibTalker::ProcessLibCommand: SL_INIT_LIB Enabling AppsSupportEXTConfig");
    return m_pfnCurrent(&record);
}

ZEBStoreLibTalker::SRoute ZEBStoreLibTalker::RouteOf(unsigned int ctrlId)
{
    // Only the top four bits go: callers rely on the selector reaching storelib.
    SRoute route = {indexOfSelector(ctrlId >> 24), ctrlId & kCtrlIdMask};
    return route;
}

bool ZEBStoreLibTalker::CommandSent() const
{
    return m_bCommandSent;
}

unsigned int ZEBStoreLibTalker::ProcessLibCommand(_SL_LIB_CMD_PARAM_T* pCmd)
{
    m_bCommandSent = false;
    const SRoute route = RouteOf(pCmd->ctrlId);
    unsigned int index = route.index;
    if (index == kIndexIT) {
        TALKER_LOG("ZEBStoreLibTalker::ProcessLibCommand: Ctrl ID : Storelib IT");
    }
    m_pfnCurrent = entryOf(index);
    pCmd->ctrlId = route.ctrlId;

    if (m_pfnCurrent == nullptr) {
        TALKER_LOG("ZEBStoreLibTalker::ProcessLibCommand: Loading a StoreLib");
        if (!m_NeedRemoveUtilsRpm) {
            TALKER_LOG("ZEBStoreLibTalker::ProcessLibCommand: m_NeedRemoveUtilsRpm is false");
            m_NeedRemoveUtilsRpm = installStorelibLibUtils();
            if (!m_NeedRemoveUtilsRpm) {
                TALKER_LOG("ZEBStoreLibTalker::ProcessLibCommand: m_NeedRemoveUtilsRpm is false");
            }
        }
        void* handle = loadLibrary(index);
        if (handle == nullptr) {
            return kSlStatusLoadFailed;
        }
        if (index == kIndexIT) {
            TALKER_LOG("GetProcAddressbyOS is called");
        }
        m_pfnCurrent =
            reinterpret_cast<PFN_PROCESS_LIB_COMMAND>(dlsym(handle, kVariants[index].entrySymbol));
        entryOf(index) = m_pfnCurrent;
        if (m_pfnCurrent == nullptr) {
            TALKER_LOG("ZEBStoreLibTalker::ProcessLibCommand: Init Library failed 2");
            return kSlStatusLoadFailed;
        }
        if (pCmd->cmd != 0) {
            _SL_CTRL_LIST_T ctrlList;
            unsigned int initStatus = InitializeLibrary(&ctrlList);
            if (initStatus != 0) {
                logStatus(__FILE__, __LINE__, kStatusText, initStatus);
                return initStatus;
            }
        }
    }

    TALKER_LOG("ZEBStoreLibTalker::ProcessLibCommand:RC will be called");
    m_bCommandSent = true;
    unsigned int status = m_pfnCurrent(pCmd);
    logStatus(__FILE__, __LINE__, kStatusText, status);
    return status;
}

// Works in two passes, so every library gets its exit command while all of them are still loaded.
// The utilities command comes last, after the handles are closed.
void ZEBStoreLibTalker::ExitLibrary()
{
    TALKER_LOG("ZEBStoreLibTalker::ExitLibrary: Exiting libraries");
    // libstorelibit is exited and unloaded like the others, after them.
    for (unsigned int index = 0; index < kLibraryCount; ++index) {
        PFN_PROCESS_LIB_COMMAND entry = entryOf(index);
        if (entry == nullptr) {
            continue;
        }
        TALKER_LOG(kVariants[index].exitingText);
        _SL_LIB_CMD_PARAM_T record;
        std::memset(&record, 0, sizeof(record));
        record.cmdType = kSlTypeLibrary;
        record.cmd = kSlCmdExitLib;
        // Called directly and not through the router, because a zero controller id would send
        // every exit to index 0. A failing exit is only logged, and the library is still closed
        // below.
        if (entry(&record) != 0) {
            TALKER_LOG(kVariants[index].exitErrorText);
        }
    }
    TALKER_LOG("ZEBStoreLibTalker::ExitLibrary: Freeing dlls");
    for (unsigned int index = 0; index < kLibraryCount; ++index) {
        void*& handle = handleOf(index);
        // Tests the handle and not the entry, so a library that opened but lacked its entry symbol
        // is closed too.
        if (handle == nullptr) {
            continue;
        }
        TALKER_LOG(kVariants[index].freeingText);
        dlclose(handle);
        handle = nullptr;
        // The entry points into the library just closed, so it must be cleared with the handle.
        // Otherwise a later command would jump into unmapped code.
        entryOf(index) = nullptr;
    }
    m_pfnCurrent = nullptr;
    if (m_NeedRemoveUtilsRpm) {
        TALKER_LOG("ZEBStoreLibTalker::ExitLibrary: removing utils RPM");
        int ignored = std::system(kRemoveUtilsCmd);
        (void)ignored;
    } else {
        TALKER_LOG("ZEBStoreLibTalker::ExitLibrary: no need to remove utils RPM");
        int ignored = std::system(kDeleteMarkerCmd);
        (void)ignored;
    }
}

// Starts from a zeroed record, adds the extras that certain type and command pairs need, and hands
// it to the router. The record lives on the stack, so it is valid only during the call; data is
// passed by pointer and must stay alive until this returns.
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
        le::put8(&record, kSlFlashOptionOffset, option);
        CLogger::GetInstance()->log(
            __FILE__, __LINE__,
            std::string("ZEBStoreLibTalker::ProcessLibCommand:  ST_FLASH_CTRL_FIRMWARE command"));
        // The downgrade setting takes effect only here, so setDowngrade must be called before the
        // flash command is built and changes nothing for other commands.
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
    // Reads 16 bits at offset 2, so for these two commands a non-null data must hold at least 4
    // bytes.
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

// Takes wider types and cuts them to one byte: a cmdType of 0x105 is sent as 0x05. An option of
// 0xFF stands for "none" and becomes 0. A device reference is always passed on, with the id in its
// first two bytes and the rest zero.
unsigned int ZEBStoreLibTalker::doProcessLibCommand(unsigned int cmdType, unsigned int cmd,
                                                    unsigned int ctrlId, unsigned short deviceId,
                                                    void* data, unsigned int dataSize,
                                                    unsigned char option)
{
    unsigned char deviceRef[kSlDeviceRefSize] = {0};
    le::put16(deviceRef, 0, deviceId);
    return ProcessLibCommand(static_cast<unsigned char>(cmdType & 0xFF),
                             static_cast<unsigned char>(cmd & 0xFF), ctrlId, deviceRef, data,
                             dataSize, option == 0xFF ? 0 : option);
}

// Returns 0 only when both the storelib status and the SCSI status are 0. Otherwise the result is
// 3 if no record could be made, the storelib status if that is non-zero, or else the SCSI status.
// These ranges can overlap, and the log shows which one it was. With storelib status 0 and SCSI
// status 2, the sense bytes are logged and 2 is returned.
int ZEBStoreLibTalker::SCSIPassThrough(unsigned int ctrlId, unsigned short deviceId, void* cdb,
                                       unsigned char cdbLength, void* buffer, int length,
                                       unsigned char direction)
{
    CPassThroughRecord record(length, cdbLength);
    if (!record.valid()) {
        return kNoRecordResult;
    }
    unsigned int status =
        sendRecord(*this, record, ctrlId, deviceId, cdb, cdbLength, buffer, direction);
    if (status != 0) {
        std::ostringstream oss;
        oss << "ZEBStoreLibTalker::SCSIPassThrough: non-zero retval = " << std::hex << status;
        CLogger::GetInstance()->log(__FILE__, __LINE__, oss);
        return static_cast<int>(status);
    }
    logText(__FILE__, __LINE__, "ZEBStoreLibTalker::SCSIPassThrough: GOOD calling ProcessLibCommand");
    unsigned int scsiStatus = le::get8(record.bytes(), kPtScsiStatusOffset);
    if (scsiStatus == 0) {
        return 0;
    }
    std::ostringstream oss;
    oss << "ZEBStoreLibTalker::SCSIPassThrough: GOOD RC: but non-zero SCSIStatus=" << scsiStatus;
    CLogger::GetInstance()->log(__FILE__, __LINE__, oss);
    logText(__FILE__, __LINE__, "ZEBStoreLibTalker::SCSIPassThrough: SenseData=");
    std::ostringstream senseLine;
    for (size_t i = 0; i < kPtSenseSize; ++i) {
        // The cast makes the stream print a number; an unsigned char would come out as a raw
        // character. The bytes are printed in decimal.
        senseLine << static_cast<unsigned int>(le::get8(record.bytes(), kPtSenseOffset + i)) << ":";
    }
    CLogger::GetInstance()->log(__FILE__, __LINE__, senseLine);
    return static_cast<int>(scsiStatus);
}

// Hands the sense bytes to the caller instead of logging them. Every non-zero storelib status is
// folded into 3, so its exact value is not returned. Otherwise the result is the SCSI status.
int ZEBStoreLibTalker::SCSIPassThrough(unsigned int ctrlId, unsigned short deviceId, void* cdb,
                                       unsigned char cdbLength, void* buffer, int length,
                                       unsigned char* sense, unsigned char direction)
{
    std::ostringstream oss;
    oss << "ZEBStoreLibTalker::SCSIPassThrough: ctrlid: " << ctrlId << " deviceID: " << deviceId;
    CLogger::GetInstance()->log(__FILE__, __LINE__, oss);
    CPassThroughRecord record(length, cdbLength);
    if (!record.valid()) {
        return kNoRecordResult;
    }
    unsigned int status =
        sendRecord(*this, record, ctrlId, deviceId, cdb, cdbLength, buffer, direction);
    // Copied before the status is tested, so sense is filled on failure too, and must have room
    // for kPtSenseSize bytes. It is left untouched only when no record could be made.
    std::memcpy(sense, record.bytes() + kPtSenseOffset, kPtSenseSize);
    if (status != 0) {
        return kNoRecordResult;
    }
    return le::get8(record.bytes(), kPtScsiStatusOffset);
}

int ZEBStoreLibTalker::SendDiagnosticCommand(unsigned int ctrlId, unsigned short deviceId,
                                             unsigned char*& data, unsigned short& length)
{
    logText(__FILE__, __LINE__, "ZEBStoreLibTalker::SendDiagnosticCommand: Starting SendDiagnostic");
    // SCSI puts the high byte of the parameter list length first: a length of 600, or 0x0258, is
    // sent as 0x02 then 0x58.
    unsigned char cdb[6] = {kOpSendDiagnostic, kSendDiagPageFormat, 0,
                            static_cast<unsigned char>(length >> 8),
                            static_cast<unsigned char>(length & 0xFF), 0};
    // Neither data nor length is reassigned, but the bytes behind data are overwritten by the copy
    // back in sendRecord.
    int result = SCSIPassThrough(ctrlId, deviceId, cdb, sizeof(cdb), data, length, kDirectionToDevice);
    std::ostringstream oss;
    oss << "ZEBStoreLibTalker::SendDiagnosticCommand: SCSIPassThrough retval = " << result;
    CLogger::GetInstance()->log(__FILE__, __LINE__, oss);
    if (result == 0) {
        logText(__FILE__, __LINE__, "ZEBStoreLibTalker::SendDiagnosticCommand: Good return code from ScsiCommand");
    } else {
        logText(__FILE__, __LINE__, "ZEBStoreLibTalker::SendDiagnosticCommand: BAD return code from ScsiCommand");
    }
    return result;
}

// On success data points to a new block that the caller owns; on failure it is null and length is
// 0. Whatever data pointed to before is neither read nor released, so the caller must not pass in
// its sole pointer to a live block.
int ZEBStoreLibTalker::ReceiveDiagnosticResult(unsigned int ctrlId, unsigned short deviceId,
                                               unsigned char pageCode, unsigned char*& data,
                                               unsigned short& length)
{
    logText(__FILE__, __LINE__, "ZEBStoreLibTalker::ReceiveDiagnosticResult: Starting ReceiveDiagnostic");
    unsigned char cdb[6] = {kOpReceiveDiagnostic, kReceiveDiagPageCodeValid, pageCode,
                            static_cast<unsigned char>(kReceiveDiagAllocation >> 8),
                            static_cast<unsigned char>(kReceiveDiagAllocation & 0xFF), 0};
    std::ostringstream oss;
    oss << "ZEBStoreLibTalker::ReceiveDiagnosticResult: RECEIVE_DIAGNOSTIC new size="
        << kReceiveDiagAllocation;
    CLogger::GetInstance()->log(__FILE__, __LINE__, oss);

    // The caller releases the answer with free.
    unsigned char* answer = static_cast<unsigned char*>(std::calloc(kReceiveDiagAllocation, 1));
    // Preset so that a failed allocation takes the same failure path below as a failed command.
    int result = kNoRecordResult;
    if (answer != nullptr) {
        result = SCSIPassThrough(ctrlId, deviceId, cdb, sizeof(cdb), answer, kReceiveDiagAllocation,
                                 kDirectionFromDevice);
    }
    std::ostringstream resultLine;
    resultLine << "ZEBStoreLibTalker::ReceiveDiagnosticResult: SCSIPassThrough return val = " << result;
    CLogger::GetInstance()->log(__FILE__, __LINE__, resultLine);
    if (result == 0) {
        logText(__FILE__, __LINE__, "ZEBStoreLibTalker::ReceiveDiagnosticResult: Good return code from ScsiCommand");
        // This is the allocation size, not the number of bytes the device returned. The caller has
        // to take the real page length from the answer itself.
        length = kReceiveDiagAllocation;
        data = answer;
    } else {
        logText(__FILE__, __LINE__, "ZEBStoreLibTalker::ReceiveDiagnosticResult: BAD return code from ScsiCommand");
        // Also reached with a null answer, which free accepts.
        std::free(answer);
        length = 0;
        data = nullptr;
    }
    return result;
}
