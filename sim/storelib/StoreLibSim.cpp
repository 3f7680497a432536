// The storelib double: one source built as each storelib variant. It answers
// commands from the scenario file of the working directory and journals every
// record it receives. Written from the record layouts alone; test code only.
//
// Build definitions: STORELIBSIM_LIB, the variant's name in the journal and
// the scenario; STORELIBSIM_ENTRY, the entry symbol (absent in the build that
// lacks its entry).
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "StoreLibSim.h"

// Plays a storelib library from text files. The exported entry passes each command record to
// handleCommand, which decodes it, loads the scenario, picks a status, journals one line and, on
// status zero only, has an answer function fill the caller's data buffer through Answer. Nothing
// is kept in memory from one command to the next, so a scenario edited between two calls takes
// effect at the second. A constructor and a destructor journal load and unload, and an environment
// variable set at process exit tells the destructor to stay silent.
extern "C" int __cxa_atexit(void (*fn)(void*), void* arg, void* dso);

namespace {

const char* const kLib = STORELIBSIM_LIB;
// Must equal the name part of kMarker in onLoad, since the destructor looks the variable up by
// this name.
const char* const kExitingVar = "STORELIBSIM_EXITING";

// The command record as the double reads it.
const size_t kRecCmdType = 0x00;
const size_t kRecCmd = 0x01;
const size_t kRecInitOption = 0x02;
const size_t kRecCtrlId = 0x04;
const size_t kRecDeviceRef = 0x08;
const size_t kRecCmdParam = 0x10;
const size_t kRecDataSize = 0x1C;
// A native pointer, so the part of the record that is read ends at 36 bytes with 4-byte pointers
// and at 40 with 8-byte ones.
const size_t kRecData = 0x20;

// Controller information answer.
const size_t kInfoVendor = 0;
const size_t kInfoDevice = 2;
const size_t kInfoSubVendor = 4;
const size_t kInfoSubDevice = 6;
const size_t kInfoComponentCount = 180;
// Entry i starts at 184 + 72 * i, so entry 1 is at 256; its name and version offsets count from
// there.
const size_t kInfoComponents = 184;
const size_t kInfoComponentSize = 72;
const size_t kInfoComponentName = 0;
const size_t kInfoComponentNameSize = 8;
const size_t kInfoComponentVersion = 8;
const size_t kInfoComponentVersionSize = 32;
const size_t kInfoProduct = 1344;
const size_t kInfoProductSize = 256;
const size_t kInfoFirmware = 1600;
const size_t kInfoFirmwareSize = 96;

// PCI information and driver version answers.
const size_t kPciBus = 0;
const size_t kPciDevice = 4;
const size_t kPciFunction = 5;
const size_t kDriverVersion = 60;
const size_t kDriverVersionSize = 52;

// Controller list.
const size_t kListIds = 4;
// Ids the list can hold: 4 + 64 * 4 makes 260 bytes in all.
const size_t kListRoom = 64;

// Pass-through record.
const size_t kPtScsiStatus = 0x0A;
const size_t kPtSense = 0x1C;
const size_t kPtSenseSize = 32;
const size_t kPtDataLength = 0x3C;
const size_t kPtData = 0x40;

uint32_t get32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

std::string hex(const unsigned char* p, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 0x0F];
    }
    return out;
}

std::string hex32(uint32_t value)
{
    // Two characters of prefix, eight digits and the terminating zero.
    char text[11];
    std::snprintf(text, sizeof(text), "0x%08x", value);
    return text;
}

// Base 0 accepts decimal, 0x and leading-zero octal, so "0x10" is 16 and "010" is 8. Empty text
// leaves value alone; any other text overwrites it, even when trailing characters make the result
// false.
bool parseNumber(const std::string& text, unsigned long& value)
{
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    value = std::strtoul(text.c_str(), &end, 0);
    return end != nullptr && *end == '\0';
}

// A file that cannot be opened reads as empty text, so without a scenario file each lookup misses
// and each command succeeds with its buffer unfilled.
std::string readFile(const char* path)
{
    std::string text;
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return text;
    }
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof(buf))) > 0) {
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

void journal(const std::string& line)
{
    // Opened and closed for each line, with O_APPEND putting every write at the current end, so
    // several variants can add to one journal without overwriting each other.
    int fd = ::open(storelibsim::kJournalFile, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    std::string text = line + "\n";
    ssize_t ignored = ::write(fd, text.data(), text.size());
    (void)ignored;
    ::close(fd);
}

// The scenario: "key=value" lines, read again for every command; the last
// line of a key holds. Values are taken as written, blanks included.
class Scenario {
public:
    Scenario()
    {
        std::istringstream in(readFile(storelibsim::kScenarioFile));
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            // Splits at the first '=', so a value may itself contain that character.
            size_t eq = line.find('=');
            if (line.empty() || line[0] == '#' || eq == std::string::npos) {
                continue;
            }
            m_entries.emplace_back(line.substr(0, eq), line.substr(eq + 1));
        }
    }

    bool find(const std::string& key, std::string& value) const
    {
        // Walks backwards so the last line of a key wins. The test comes before the decrement,
        // which also ends the loop at once for an empty list.
        for (size_t i = m_entries.size(); i-- > 0;) {
            if (m_entries[i].first == key) {
                value = m_entries[i].second;
                return true;
            }
        }
        return false;
    }

    // The value of "<prefix><id><suffix>" with id read as a number equal to
    // ctrlId, else of "<prefix>*<suffix>".
    bool findCtrl(const std::string& prefix, uint32_t ctrlId, const std::string& suffix,
                  std::string& value) const
    {
        // A numbered key wins over the "*" key wherever the two stand in the file; among numbered
        // keys the last one wins.
        for (size_t i = m_entries.size(); i-- > 0;) {
            const std::string& key = m_entries[i].first;
            // The key must be longer than prefix and suffix together; this leaves at least one
            // character for the id and keeps the subtraction below from wrapping.
            if (key.size() <= prefix.size() + suffix.size() || key.compare(0, prefix.size(), prefix) != 0 ||
                key.compare(key.size() - suffix.size(), suffix.size(), suffix) != 0) {
                continue;
            }
            // With prefix "ctrl." and suffix ".bus", the key "ctrl.0x10.bus" leaves "0x10", which
            // matches controller 16. An id of "*" does not parse and is left to the fallback.
            std::string id = key.substr(prefix.size(), key.size() - prefix.size() - suffix.size());
            unsigned long number = 0;
            if (parseNumber(id, number) && number == ctrlId) {
                value = m_entries[i].second;
                return true;
            }
        }
        return find(prefix + "*" + suffix, value);
    }

    bool number(const std::string& key, unsigned long& value) const
    {
        std::string text;
        return find(key, text) && parseNumber(text, value);
    }

    // The field is named without its leading dot, unlike the suffix that findCtrl takes.
    bool ctrlNumber(uint32_t ctrlId, const std::string& field, unsigned long& value) const
    {
        std::string text;
        return findCtrl("ctrl.", ctrlId, "." + field, text) && parseNumber(text, value);
    }

private:
    std::vector<std::pair<std::string, std::string>> m_entries;
};

// The answer buffer of one command; writes never pass its end.
class Answer {
public:
    // A null buffer counts as size 0, which turns every write into a no-op whatever size the
    // record claims.
    Answer(unsigned char* data, size_t size) : m_data(data), m_size(data != nullptr ? size : 0) {}

    size_t size() const { return m_size; }
    // Not checked against the size; the caller must compare size() first, as answerPassThrough
    // does.
    unsigned char* at(size_t offset) const { return m_data + offset; }

    // Stores the low width bytes, lowest first: 0x0102 with width 2 becomes 02 01. A value that
    // straddles the buffer's end is cut there.
    void put(size_t offset, uint64_t value, size_t width)
    {
        for (size_t i = 0; i < width && offset + i < m_size; ++i) {
            m_data[offset + i] = static_cast<unsigned char>(value >> (8 * i));
        }
    }
    // The text's bytes, then a zero byte when the field has room for it.
    void text(size_t offset, const std::string& value, size_t field)
    {
        // Zeroes the whole rest of the field: "FW" in an 8-byte field writes two letters and six
        // zeros. A value as long as the field gets no terminator.
        for (size_t i = 0; i < field && offset + i < m_size; ++i) {
            m_data[offset + i] = i < value.size() ? static_cast<unsigned char>(value[i]) : 0;
        }
    }
    // Unlike text, leaves the field's bytes beyond the value as the caller had them.
    void bytes(size_t offset, const std::vector<unsigned char>& value, size_t field)
    {
        for (size_t i = 0; i < value.size() && i < field && offset + i < m_size; ++i) {
            m_data[offset + i] = value[i];
        }
    }

private:
    unsigned char* m_data;
    size_t m_size;
};

// Drops separators, so "70 00 05" gives three bytes. A "0x" prefix is not dropped whole, because
// its 0 counts as a digit.
std::vector<unsigned char> parseHexBytes(const std::string& text)
{
    std::vector<unsigned char> out;
    std::string digits;
    for (char c : text) {
        if (std::isxdigit(static_cast<unsigned char>(c))) {
            digits += c;
        }
    }
    // Takes digits in pairs; an odd one at the end is ignored.
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
        out.push_back(static_cast<unsigned char>(std::strtoul(digits.substr(i, 2).c_str(), nullptr, 16)));
    }
    return out;
}

// Controller ids of "<lib>.controllers": numbers and ranges "a..b", comma separated.
std::vector<uint32_t> controllerIds(const Scenario& scenario)
{
    std::vector<uint32_t> ids;
    std::string text;
    if (!scenario.find(std::string(kLib) + ".controllers", text)) {
        return ids;
    }
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        size_t dots = item.find("..");
        unsigned long first = 0;
        unsigned long last = 0;
        if (dots == std::string::npos) {
            if (parseNumber(item, first)) {
                ids.push_back(static_cast<uint32_t>(first));
            }
        } else if (parseNumber(item.substr(0, dots), first) && parseNumber(item.substr(dots + 2), last)) {
            // Both ends are included, so "0..3" gives four ids; a range whose first number is
            // larger gives none.
            for (unsigned long id = first; id <= last; ++id) {
                ids.push_back(static_cast<uint32_t>(id));
            }
        }
    }
    return ids;
}

void answerInit(const Scenario& scenario, Answer& answer)
{
    std::vector<uint32_t> ids = controllerIds(scenario);
    unsigned long count = ids.size();
    // Replaces the counted ids when the key exists, so a scenario can report a count that differs
    // from the list.
    scenario.number(std::string(kLib) + ".controllers.count", count);
    answer.put(0, count, 2);
    // Only the ids are capped, not the count: "0..99" reports 100 controllers and lists the first
    // 64.
    for (size_t i = 0; i < ids.size() && i < kListRoom; ++i) {
        answer.put(kListIds + 4 * i, ids[i], 4);
    }
}

void answerCtrlInfo(const Scenario& scenario, uint32_t ctrlId, Answer& answer)
{
    unsigned long value = 0;
    const std::pair<const char*, size_t> ids[] = {
        {"vendor", kInfoVendor}, {"device", kInfoDevice}, {"subvendor", kInfoSubVendor}, {"subdevice", kInfoSubDevice}};
    for (const auto& id : ids) {
        // A field without a usable scenario value is skipped, so the caller's bytes stay in place.
        if (scenario.ctrlNumber(ctrlId, id.first, value)) {
            answer.put(id.second, value, 2);
        }
    }
    std::string text;
    if (scenario.findCtrl("ctrl.", ctrlId, ".product", text)) {
        answer.text(kInfoProduct, text, kInfoProductSize);
    }
    if (scenario.findCtrl("ctrl.", ctrlId, ".firmware", text)) {
        answer.text(kInfoFirmware, text, kInfoFirmwareSize);
    }
    unsigned long count = 0;
    // Bounded by the buffer: an entry is tried only if it fits whole, so a buffer under 256 bytes
    // gets none.
    for (size_t i = 0; kInfoComponents + kInfoComponentSize * (i + 1) <= answer.size(); ++i) {
        size_t entry = kInfoComponents + kInfoComponentSize * i;
        std::string field = "component." + std::to_string(i);
        bool any = false;
        if (scenario.findCtrl("ctrl.", ctrlId, "." + field + ".name", text)) {
            answer.text(entry + kInfoComponentName, text, kInfoComponentNameSize);
            any = true;
        }
        if (scenario.findCtrl("ctrl.", ctrlId, "." + field + ".version", text)) {
            answer.text(entry + kInfoComponentVersion, text, kInfoComponentVersionSize);
            any = true;
        }
        if (any) {
            // Highest entry given plus one, gaps included: components 0 and 2 alone give a count
            // of 3.
            count = i + 1;
        }
    }
    scenario.ctrlNumber(ctrlId, "components", count);
    answer.put(kInfoComponentCount, count, 4);
}

void answerPciInfo(const Scenario& scenario, uint32_t ctrlId, Answer& answer)
{
    unsigned long value = 0;
    if (scenario.ctrlNumber(ctrlId, "bus", value)) {
        answer.put(kPciBus, value, 4);
    }
    // Named "pcidevice" because "device" already supplies the device id in answerCtrlInfo.
    if (scenario.ctrlNumber(ctrlId, "pcidevice", value)) {
        answer.put(kPciDevice, value, 1);
    }
    if (scenario.ctrlNumber(ctrlId, "function", value)) {
        answer.put(kPciFunction, value, 1);
    }
}

void answerPassThrough(const Scenario& scenario, Answer& answer)
{
    unsigned long value = 0;
    if (scenario.number("scsi.status", value)) {
        answer.put(kPtScsiStatus, value, 1);
    }
    std::string text;
    if (scenario.find("scsi.sense", text)) {
        answer.bytes(kPtSense, parseHexBytes(text), kPtSenseSize);
    }
    // The size test must come first: the length field read below occupies the last four bytes
    // before kPtData. The data is then limited by that length as well as by the buffer's end.
    if (answer.size() >= kPtData && scenario.find("scsi.data", text)) {
        answer.bytes(kPtData, parseHexBytes(text), get32(answer.at(kPtDataLength)));
    }
}

// "status.<lib>.<cmdType>.<cmd>[.<ctrlId>]", lib or "*"; the most specific holds.
unsigned int statusFor(const Scenario& scenario, unsigned cmdType, unsigned cmd, uint32_t ctrlId)
{
    std::string command = "." + std::to_string(cmdType) + "." + std::to_string(cmd);
    const std::string libs[] = {std::string("status.") + kLib, "status.*"};
    std::string text;
    unsigned long value = 0;
    // The library is weighed before the controller: "status.<lib>.1.3" beats "status.*.1.3.2".
    // Within one library the order is numbered controller, "*" controller, then no controller; a
    // value that does not parse moves on to the next library.
    for (const std::string& lib : libs) {
        if (scenario.findCtrl(lib + command + ".", ctrlId, "", text) ||
            scenario.find(lib + command, text)) {
            if (parseNumber(text, value)) {
                return static_cast<unsigned int>(value);
            }
        }
    }
    return 0;
}

unsigned int handleCommand(void* record)
{
    const unsigned char* rec = static_cast<const unsigned char*>(record);
    unsigned cmdType = rec[kRecCmdType];
    unsigned cmd = rec[kRecCmd];
    uint32_t ctrlId = get32(rec + kRecCtrlId);
    uint32_t dataSize = get32(rec + kRecDataSize);
    void* data = nullptr;
    // Copied bytewise, as the record is handled as plain bytes with no promise of pointer
    // alignment.
    std::memcpy(&data, rec + kRecData, sizeof(data));

    Scenario scenario;
    std::string digestSetting;
    const bool withDigest = !scenario.find("digest", digestSetting) || digestSetting != "off";
    std::ostringstream line;
    // "bytes" stops before the data pointer, so it can be compared between runs; "record" includes
    // the pointer.
    line << "cmd lib=" << kLib << " cmdType=" << cmdType << " cmd=" << cmd
         << " initOption=" << static_cast<unsigned>(rec[kRecInitOption]) << " ctrlId=" << hex32(ctrlId)
         << " deviceRef=" << hex(rec + kRecDeviceRef, 8) << " cmdParam=" << hex(rec + kRecCmdParam, 12)
         << " dataSize=" << dataSize << " data=" << (data != nullptr ? "set" : "null")
         << " bytes=" << hex(rec, kRecData) << " record=" << hex(rec, kRecData + sizeof(void*));
    bool flash = cmdType == 1 && cmd == 3;
    bool passThrough = cmdType == 6 && cmd == 0;
    // Taken before any answer is written, so the digest covers what the caller sent. It reads
    // dataSize bytes, which the caller must really own.
    if ((flash || passThrough) && data != nullptr && withDigest) {
        line << " digest=" << storelibsim::digest(data, dataSize);
    }
    if (passThrough && data != nullptr && dataSize >= kPtData && withDigest) {
        const unsigned char* pt = static_cast<const unsigned char*>(data);
        uint32_t length = get32(pt + kPtDataLength);
        // Keeps the digest inside the buffer: with dataSize 100 and a stated length of 50, only
        // 100 - 64 = 36 bytes are read.
        if (length > dataSize - kPtData) {
            length = dataSize - kPtData;
        }
        line << " pt=" << hex(pt, kPtData) << " ptdata=" << storelibsim::digest(pt + kPtData, length);
    }

    unsigned int status = statusFor(scenario, cmdType, cmd, ctrlId);
    line << " status=" << hex32(status);
    // Journaled ahead of the status check so that refused commands show up too; a nonzero status
    // then returns with the data buffer untouched.
    journal(line.str());
    if (status != 0) {
        return status;
    }

    Answer answer(static_cast<unsigned char*>(data), dataSize);
    if (cmdType == 0 && cmd == 0) {
        answerInit(scenario, answer);
    } else if (cmdType == 1 && cmd == 0) {
        answerCtrlInfo(scenario, ctrlId, answer);
    } else if (cmdType == 1 && cmd == 0x0B) {
        answerPciInfo(scenario, ctrlId, answer);
    } else if (cmdType == 1 && cmd == 0x13) {
        std::string text;
        if (scenario.find("driver.version", text)) {
            answer.text(kDriverVersion, text, kDriverVersionSize);
        }
    } else if (passThrough) {
        answerPassThrough(scenario, answer);
    }
    // Commands with no answer function also end here, successful and with their buffer unchanged.
    return 0;
}

// Exists for its address, which dladdr resolves to the file this copy of the library was loaded
// from.
void onLoadMarker() {}

__attribute__((constructor)) void onLoad()
{
    Dl_info info;
    std::string file = dladdr(reinterpret_cast<void*>(&onLoadMarker), &info) != 0 && info.dli_fname != nullptr
                           ? info.dli_fname
                           : "";
    journal(std::string("load lib=") + kLib + " file=" + file);
    // At process exit the loader also runs this library's destructor; mark the
    // exit first so that only a real unload is journaled. A libc function and
    // a mapped page outlive any unload; the page is no heap block to report.
    static const char kMarker[] = "STORELIBSIM_EXITING=1";
    void* page = mmap(nullptr, sizeof(kMarker), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page != MAP_FAILED) {
        std::memcpy(page, kMarker, sizeof(kMarker));
        // The null dso ties the handler to the process instead of this library, so an unload does
        // not run it. putenv keeps the pointer it is given, hence the page is never unmapped.
        __cxa_atexit(reinterpret_cast<void (*)(void*)>(reinterpret_cast<void (*)()>(&putenv)), page, nullptr);
    }
}

__attribute__((destructor)) void onUnload()
{
    // Only the variable's presence counts. If the page could not be mapped it is never set, and
    // the exit is journaled as an unload too.
    if (std::getenv(kExitingVar) == nullptr) {
        journal(std::string("unload lib=") + kLib);
    }
}

}  // namespace

#ifdef STORELIBSIM_ENTRY
extern "C" __attribute__((visibility("default"))) unsigned int STORELIBSIM_ENTRY(void* record)
{
    return handleCommand(record);
}
#else
// Keeps the command code in this build too, so both builds differ only in the entry.
extern "C" __attribute__((visibility("default"))) unsigned int StoreLibSimNoEntry(void* record)
{
    return handleCommand(record);
}
#endif
