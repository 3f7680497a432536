// Times whole runs of "ctrlpkg -u" in a package folder on the doubles: 64
// controllers, each flashed with the same 64 MiB image. One run per
// configuration checks the flashed bytes through the storelib double's
// digests; the timed runs turn the digests off.
//
// Between the timed runs of the 64 MiB image, one after each, so that load on
// the machine weighs on both alike, it measures a floor per record in a fresh
// process started like the runs (in the package folder, the host double
// preloaded): a read(2) of the image into one buffer that all records reuse,
// the shell commands of a record (read from the host journal of a run) through
// system, and one plain libxml2 parse of package.xml. It prints the run's time
// per record (the whole run over its records) beside that floor, and their
// ratio; the image load (64 MiB runs against runs with a 4 KiB image) beside
// the floor's read; and the peak memory of the run.
//
// Controller i is listed by libstorelib as i and read through libstorelibir
// as 0x01000000 + i; it has device id 0x100 + i and sits at bus 0x40 + i % 32,
// device 0, function 0, the location of mpt adapter i % 32. Adapter numbers
// end at 31, so controllers i and i + 32 share an adapter.
//
// Then the catalogue workload, in a package folder of its own: 32 controllers
// (adapters 0 to 31), a package.xml of 1000 devices, one 4 KiB image for all;
// controller i has the ids of device i (device id 0x1000 + i). Its floor, a
// fresh process started like the runs after each timed run, does all the work
// that the design fixes for such a run:
// - outside the records: 6 parses of package.xml (the engine's reader at its
//   construction and, at the end, for the component version, type and id;
//   the inventory plug-in's reader at its construction and for its supported
//   devices) and 2 of config.xml (the engine's reader and its context query),
//   two catalogue trees kept to the end as those two readers keep them; the
//   inventory's loads of libstorelib and libstorelibir, which stay loaded;
//   the run's own shell commands;
// - per record: 2 parses of package.xml (the update plug-in's reader at its
//   construction and for GetSupportedDevices, the second tree replacing the
//   first); the lookup's two XPath queries on it (the Device list, and
//   Device[@componentID = ...]/PayloadConfiguration/Image, whose filename
//   names the image); a fresh load of both storelib libraries (dlopen and the
//   entry's dlsym, dlclose at the record's end); one read(2) of the image
//   into a buffer of its own; the record's three shell commands; the adapter
//   scan and the hard reset through the host double's mpt control devices.
// The shell commands are read from the host journal of a run. Left out: the
// storelib commands (the storelib double answers them), the walk that builds
// the supported-device list and compares its ids, and the result document.
// One run with the debug log (-d) checks, by its log and journals, that the
// run parses, queries (as far as the log shows queries), loads, runs shell
// commands and resets as the floor does.
//
// It prints the run's ratio to the floor, whole and per record: in wall and
// CPU time (medians; run and floor timed from fork to exit; the run's record
// is the run with 32 controllers less the run with 0, over 32; the floor's,
// the time of its records over 32) and, where valgrind is installed, in
// instructions (one run of each under callgrind, each process alone, per
// record again 32 less 0 controllers; then with the processes of the shell
// commands added, each command measured once), with the run's instructions
// by object beside the floor's.
//
// Usage: update_run_bench [runs] [image|catalogue]   (default 9 runs and both
// workloads: the memory copies of the 64 MiB image vary from run to run, so
// fewer medians stray by some per cent)
#include <dlfcn.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "StoreLibSim.h"

namespace {

namespace fs = std::filesystem;
using bench::countOf;
using bench::fastest;
using bench::hex;
using bench::median;
using bench::msOf;
using bench::readFile;
using bench::Run;
using bench::Series;
using bench::writeFile;

const int kControllers = 64;
const int kAdapters = 32;
const size_t kImageSize = size_t(64) << 20;
const size_t kTinyImageSize = 4096;
const char kImageName[] = "HBA.rom";
const double kMiB = 1024.0 * 1024.0;
const int kCatalogueControllers = 32;
const int kCatalogueDevices = 1000;

// The catalogue of a package folder and its controllers: device d of the
// catalogue has componentID 30000 + d and device id firstDeviceId + d;
// controller i has the ids of device i.
struct Layout {
    int controllers;
    int devices;
    unsigned int firstDeviceId;

    unsigned int deviceIdOf(int controller) const { return firstDeviceId + static_cast<unsigned int>(controller); }
    std::string componentIdOf(int controller) const { return std::to_string(30000 + controller); }
};

const Layout kImageLayout = {kControllers, kControllers, 0x100};
const Layout kCatalogueLayout = {kCatalogueControllers, kCatalogueDevices, 0x1000};

// Lines of a journal that hold every one of the texts.
int linesWith(const std::string& journal, std::initializer_list<std::string> texts)
{
    std::istringstream in(journal);
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        n += std::all_of(texts.begin(), texts.end(),
                         [&](const std::string& t) { return line.find(t) != std::string::npos; });
    }
    return n;
}

unsigned int busOf(int controller)
{
    return 0x40 + controller % kAdapters;
}

// The image file in a payload folder of its own, with the digest the storelib
// double journals for it.
struct Image {
    fs::path payload;
    size_t size = 0;
    std::string digest;

    fs::path file() const { return payload / kImageName; }
};

// The bytes live only in here: a forked child counts in its peak memory
// whatever the bench holds at the fork.
Image makeImage(const fs::path& payload, size_t size)
{
    std::vector<unsigned char> bytes(size);
    uint64_t x = 0x9e3779b97f4a7c15u;
    for (unsigned char& b : bytes) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        b = static_cast<unsigned char>(x >> 56);
    }
    fs::create_directories(payload);
    std::ofstream(payload / kImageName, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(size));

    return {payload, size, storelibsim::digest(bytes.data(), bytes.size())};
}

std::string packageXml(const Layout& layout)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<SoftwareComponent vendorVersion=\"16.00.10.00\">SAS HBA firmware package\n"
                      "  <ComponentType value=\"FRMW\"><Display>Firmware</Display></ComponentType>\n"
                      "  <SupportedDevices>\n";
    for (int i = 0; i < layout.devices; ++i) {
        xml += "    <Device componentID=\"" + std::to_string(30000 + i) + "\"><Display>SAS HBA " +
               std::to_string(i) + "</Display>\n      <PCIInfo deviceID=\"" +
               hex(layout.firstDeviceId + static_cast<unsigned int>(i), 4) +
               "\" subDeviceID=\"0c01\" vendorID=\"1f3a\" subVendorID=\"1f3a\"/>\n"
               "      <PayloadConfiguration><Image filename=\"" +
               kImageName + "\"/></PayloadConfiguration>\n    </Device>\n";
    }
    return xml + "  </SupportedDevices>\n</SoftwareComponent>\n";
}

// Every configuration has the keys of all controllers, so that the double's
// scenario reads cost the same; only the listed count changes.
std::string storelibScenario(const Layout& layout, int listed, bool digests)
{
    std::string scenario = "storelib.controllers=" + (listed > 0 ? "0.." + std::to_string(listed - 1) : "") + "\n";
    for (const char* line : {"vendor=0x1f3a", "subvendor=0x1f3a", "subdevice=0x0c01", "product=SAS HBA 8-port",
                             "firmware=16.00.01.00", "component.0.name=BIOS", "component.0.version=8.37.00.00",
                             "component.1.name=APP", "component.1.version=16.00.01.00", "pcidevice=0",
                             "function=0"}) {
        scenario += std::string("ctrl.*.") + line + "\n";
    }
    for (int i = 0; i < layout.controllers; ++i) {
        const std::string key = "ctrl.0x" + hex(0x01000000 + i, 8) + ".";
        scenario += key + "device=0x" + hex(layout.deviceIdOf(i), 4) + "\n" + key + "bus=0x" + hex(busOf(i), 2) +
                    "\n";
    }
    return digests ? scenario : scenario + "digest=off\n";
}

std::string hostScenario()
{
    std::string scenario = "uname.sysname=Linux\nmpt2ctl=present\nmpt3ctl=present\n";
    for (int a = 0; a < kAdapters; ++a) {
        // PCI location word: bits 0-4 device, 5-7 function, 8-31 bus.
        scenario += "mpt.adapter." + std::to_string(a) + "=" + std::to_string(busOf(a) << 8) + "\n";
    }
    return scenario;
}

void layOut(const fs::path& pkg, const fs::path& host, const Layout& layout)
{
    fs::create_directories(pkg / "enumerator");
    fs::create_directories(host);
    fs::create_symlink(CTRLPKG_EXE, pkg / "ctrlpkg");
    fs::create_symlink(CTRLSCAN_LIB, pkg / "libCtrlScan.so");
    fs::create_symlink(CTRLFLASH_LIB, pkg / "libCtrlFlash.so");
    const fs::path sim = STORELIBSIM_PACKAGE_DIR;
    fs::create_symlink(sim / "libstorelib.so", pkg / "libstorelib.so");
    fs::create_symlink(sim / "libstorelibir.so", pkg / "libstorelibir.so");
    writeFile(pkg / "enumerator/libstorelib.so.4", "");
    fs::copy_file(fs::path(CTRL_SOURCE_DIR) / "DerarirOVAzed/config.xml", pkg / "config.xml");
    bench::writeIdleUtilitiesScript(pkg);
    writeFile(pkg / "package.xml", packageXml(layout));
    writeFile(host / "host.scenario", hostScenario());
}

void configure(const fs::path& pkg, const Layout& layout, int listed, const Image& image, bool digests)
{
    writeFile(pkg / storelibsim::kScenarioFile, storelibScenario(layout, listed, digests));
    std::error_code ec;
    fs::remove(pkg / "payload", ec);
    fs::create_directory_symlink(image.payload, pkg / "payload");
}

// A run of "ctrlpkg -u" on fresh journals; with `prefix`, under that program.
Run runUpdate(const fs::path& pkg, const fs::path& host, bool debug = false,
              const std::vector<std::string>& prefix = {})
{
    for (const fs::path& p : {pkg / storelibsim::kJournalFile, host / "host.journal", pkg / "rpm_rc",
                              pkg / "update.xml", pkg / "debug_update.log", pkg / "zebdebuglog"}) {
        std::error_code ec;
        fs::remove(p, ec);
    }
    std::vector<std::string> args = prefix;
    args.insert(args.end(), {"./ctrlpkg", "-u", "-o", "update.xml"});
    if (debug) {
        args.push_back("-d");
    }
    return bench::spawn(pkg, args, host);
}

int flashesIn(const std::string& journal, const std::string& digest)
{
    return linesWith(journal, {" cmdType=1 cmd=3 ", digest + " status=0x00000000"});
}

int resetsIn(const std::string& hostJournal)
{
    return linesWith(hostJournal, {"mpt: hardreset /dev/mpt3ctl ", " -> 0"});
}

// One configuration of the package folder: the listed controllers and the
// image they are flashed with.
struct Config {
    const char* title;
    const Layout& layout;
    int listed;
    const Image& image;
};

// One run with the double's digests: every listed controller gets a record,
// succeeds, is flashed with the image's bytes and reset.
bool verify(const fs::path& pkg, const fs::path& host, const Config& c)
{
    configure(pkg, c.layout, c.listed, c.image, true);
    const int status = runUpdate(pkg, host).status;
    const std::string doc = readFile(pkg / "update.xml");
    const int records = countOf(doc, "<Device ");
    const int successes = countOf(doc, "result = \"true\"");
    const int flashes = flashesIn(readFile(pkg / storelibsim::kJournalFile), " digest=" + c.image.digest);
    const int resets = resetsIn(readFile(host / "host.journal"));
    std::printf("check, %s, with digests: exit status %d, %d records (%d successful), %d flashes of the image, "
                "%d resets\n",
                c.title, status, records, successes, flashes, resets);
    return status == 0 && records == c.listed && successes == c.listed && flashes == c.listed &&
           resets == c.listed;
}

// The shell commands of one record: those of a run's host journal that reach
// a shell, each as often as it comes per record, in the order of their first
// appearance; what is left over (fewer than one a record) is the run's own.
std::vector<std::string> commandsPerRecord(const std::vector<std::string>& all, int records)
{
    std::vector<std::string> perRecord;
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (std::find(all.begin(), it, *it) == it) {
            perRecord.insert(perRecord.end(), std::count(it, all.end(), *it) / records, *it);
        }
    }
    return perRecord;
}

std::vector<std::string> commandsPerRecord(const std::string& hostJournal, int records)
{
    return commandsPerRecord(bench::commandsOf(hostJournal).toShell, records);
}

// Wall and CPU time of a part of the floor, added up over the records.
struct Lap {
    double ms = 0;
    double cpuMs = 0;
};

// CPU time of this process and of the children it has reaped: the shell
// commands count, as they count in a run's.
double cpuMsNow()
{
    struct rusage self {};
    struct rusage children {};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    return msOf(self.ru_utime) + msOf(self.ru_stime) + msOf(children.ru_utime) + msOf(children.ru_stime);
}

class Stopwatch {
public:
    // Adds the time since the last lap (or the start) to the lap.
    void lap(Lap& into)
    {
        const bench::Clock::time_point now = bench::Clock::now();
        const double cpu = cpuMsNow();
        into.ms += std::chrono::duration<double, std::milli>(now - m_wall).count();
        into.cpuMs += cpu - m_cpu;
        m_wall = now;
        m_cpu = cpu;
    }

private:
    bench::Clock::time_point m_wall = bench::Clock::now();
    double m_cpu = cpuMsNow();
};

// The whole file into the buffer through read(2); false unless all size
// bytes came.
bool readWhole(const char* file, char* buffer, size_t size)
{
    bench::Fd fd(open(file, O_RDONLY | O_CLOEXEC));
    size_t got = 0;
    while (fd.get() >= 0 && got < size) {
        const ssize_t n = read(fd.get(), buffer + got, size - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    return got == size;
}

bool parseOnce(const char* catalogue)
{
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> tree(xmlReadFile(catalogue, nullptr, bench::kPlainParseOptions),
                                                      xmlFreeDoc);
    return tree != nullptr;
}

// A status of system that says the shell ran the command, whatever its exit.
bool shellRan(int status)
{
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) != 127;
}

// The parts of the floor of a record, in their order.
enum FloorPart { kRead, kShell, kParse, kFloorParts };

// The floor of a number of records, in this fresh process: per record the
// image read into the one buffer, the record's shell commands and a parse of
// the catalogue. Prints wall and CPU milliseconds of the whole, then of each
// part.
int floorOfRecords(const char* image, const char* catalogue, int records, const std::vector<std::string>& commands)
{
    std::error_code ec;
    const size_t size = fs::file_size(image, ec);
    if (ec) {
        return 1;
    }
    // Not touched here: the first read faults its pages in, as the first
    // load of a run does.
    std::unique_ptr<char[]> buffer(new char[size]);
    bool ok = true;
    Lap whole;
    Lap parts[kFloorParts];
    Stopwatch all;
    Stopwatch part;
    for (int r = 0; r < records; ++r) {
        ok = readWhole(image, buffer.get(), size) && ok;
        part.lap(parts[kRead]);
        for (const std::string& command : commands) {
            ok = shellRan(std::system(command.c_str())) && ok;
        }
        part.lap(parts[kShell]);
        ok = parseOnce(catalogue) && ok;
        part.lap(parts[kParse]);
    }
    all.lap(whole);
    std::printf("%.6f %.6f", whole.ms, whole.cpuMs);
    for (const Lap& p : parts) {
        std::printf(" %.6f %.6f", p.ms, p.cpuMs);
    }
    std::printf("\n");
    std::fflush(stdout);
    return ok ? 0 : 1;
}

// The floor's figures per record, as floorOfRecords measured them.
struct FloorRun {
    Run whole;
    Run parts[kFloorParts];
};

// Runs floorOfRecords in a fresh process of this program, started like the
// runs; its host journal goes to a folder of its own.
FloorRun timeFloor(const fs::path& pkg, const fs::path& host, const Image& image, int records,
                   const std::vector<std::string>& commands)
{
    std::error_code ec;
    fs::remove(host / "host.journal", ec);
    std::vector<std::string> args = {"/proc/self/exe", "--floor", image.file().string(),
                                     (pkg / "package.xml").string(), std::to_string(records)};
    args.insert(args.end(), commands.begin(), commands.end());
    const Run run = bench::spawn(pkg, args, host, true);
    FloorRun floor;
    std::istringstream in(run.out);
    bool read = static_cast<bool>(in >> floor.whole.ms >> floor.whole.cpuMs);
    for (Run& p : floor.parts) {
        read = read && static_cast<bool>(in >> p.ms >> p.cpuMs);
    }
    auto perRecord = [&](Run& r) {
        r.ms /= records;
        r.cpuMs /= records;
        r.status = read ? run.status : -1;
    };
    perRecord(floor.whole);
    for (Run& p : floor.parts) {
        perRecord(p);
    }
    return floor;
}

// The floor per record over the measured runs.
struct Floor {
    Series whole;
    Series parts[kFloorParts];

    void add(const FloorRun& run)
    {
        whole.add(run.whole);
        for (int i = 0; i < kFloorParts; ++i) {
            parts[i].add(run.parts[i]);
        }
    }
};

struct Measured {
    Series runs;
    bool ok = true;
};

// Timed runs with digest=off after a warm-up one, each followed by `beside`,
// which measures what is set beside the runs; the checks read the last run.
Measured measureUpdate(const fs::path& pkg, const fs::path& host, int runs, const Config& c,
                       const std::function<void(bool warmUp)>& beside = nullptr)
{
    configure(pkg, c.layout, c.listed, c.image, false);
    Measured m;
    for (int i = -1; i < runs; ++i) {
        const Run run = runUpdate(pkg, host);
        if (i >= 0) {
            m.runs.add(run);
        }
        if (beside) {
            beside(i < 0);
        }
    }
    const std::string journal = readFile(pkg / storelibsim::kJournalFile);
    const std::string hostJournal = readFile(host / "host.journal");
    const int flashes = flashesIn(journal, "");
    const int digests = countOf(journal, " digest=");
    const int resets = resetsIn(hostJournal);
    m.ok = m.runs.ok && flashes == c.listed && digests == 0 && resets == c.listed;

    std::printf("%s, digest=off (%d runs): exit status %s, %d flashes, %d digests, %d resets\n", c.title, runs,
                m.runs.ok ? "0" : "NOT 0", flashes, digests, resets);
    std::printf("  time: median %.1f ms, fastest %.1f ms; peak memory %.1f MiB\n", median(m.runs.ms),
                fastest(m.runs.ms), static_cast<double>(m.runs.maxRssKiB) / 1024.0);
    return m;
}

void printFloor(const Floor& floor, int runs, size_t commands)
{
    const std::string title = "floor per record (medians of " + std::to_string(runs) + ", measured between the runs)" +
                              (floor.whole.ok ? "" : " NOT MEASURED") + ":";
    std::printf("%-71s%s\n", title.c_str(), "wall       CPU");
    auto line = [](const std::string& what, const Series& s) {
        std::printf("  %-66s %6.2f ms %6.2f ms\n", what.c_str(), median(s.ms), median(s.cpuMs));
    };
    line("read(2) of the image into one reused buffer", floor.parts[kRead]);
    line("the record's " + std::to_string(commands) + " shell commands (system, host double preloaded)",
         floor.parts[kShell]);
    line("one plain libxml2 parse of package.xml", floor.parts[kParse]);
    line("sum, timed as one in a fresh process started like the runs", floor.whole);
}


// The catalogue workload's parses and queries as the design fixes them.
const int kEngineStartParses = 1;    // the record manager's reader
const int kInventoryParses = 2;      // the inventory plug-in's reader and its supported devices
const int kEngineEndParses = 3;      // component version, type and id
const int kOwnPackageParses = kEngineStartParses + kInventoryParses + kEngineEndParses;
const int kOwnConfigParses = 2;      // the reader and its context query
const int kRecordPackageParses = 2;  // the update plug-in's reader and GetSupportedDevices
const int kRecordQueries = 2;        // the Device list and the image of the matched Device
const char kDeviceListQuery[] = "//SoftwareComponent/SupportedDevices/Device";

// The storelib libraries as the gateway loads them, with their entries.
struct StoreLib {
    const char* file;
    const char* entry;
};
const StoreLib kStoreLibs[] = {{"./libstorelib.so", "ProcessLibCommand"}, {"./libstorelibir.so", "ProcessLibCommandIR"}};

// The mpt control devices' requests and records, little-endian.
const unsigned long kIocInfoRequest = 0xC05C4C11UL;
const unsigned long kHardResetRequest = 0xC00C4C18UL;
const size_t kIocInfoSize = 92;
const size_t kIocInfoMaxSize = 8;
const size_t kIocInfoPciLocation = 84;
const size_t kHardResetSize = 12;
const uint32_t kMaxAdapters = 32;

using Tree = std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)>;
using XPathResult = std::unique_ptr<xmlXPathObject, void (*)(xmlXPathObjectPtr)>;

Tree parseTree(const char* file)
{
    return Tree(xmlReadFile(file, nullptr, bench::kPlainParseOptions), xmlFreeDoc);
}

XPathResult query(xmlDocPtr tree, const std::string& expression)
{
    XPathResult result(nullptr, xmlXPathFreeObject);
    std::unique_ptr<xmlXPathContext, void (*)(xmlXPathContextPtr)> context(xmlXPathNewContext(tree),
                                                                          xmlXPathFreeContext);
    if (context) {
        result.reset(xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression.c_str()), context.get()));
    }
    return result;
}

int nodesOf(const XPathResult& result)
{
    return result && result->nodesetval != nullptr ? result->nodesetval->nodeNr : 0;
}

// The payload lookup's query: the filename of the first Image of the device
// with that componentID.
std::string imageName(xmlDocPtr tree, const std::string& componentId)
{
    const XPathResult images = query(tree, "/SoftwareComponent/SupportedDevices/Device[@componentID = \"" +
                                               componentId + "\"]/PayloadConfiguration/Image");
    if (nodesOf(images) == 0) {
        return "";
    }
    xmlChar* name = xmlGetProp(images->nodesetval->nodeTab[0], reinterpret_cast<const xmlChar*>("filename"));
    const std::string text = name != nullptr ? reinterpret_cast<const char*>(name) : "";
    xmlFree(name);
    return text;
}

// dlopen of both storelib libraries with their entries; false unless all
// loaded. The handles go into `handles`.
bool loadStoreLibs(std::vector<void*>& handles)
{
    bool ok = true;
    for (const StoreLib& lib : kStoreLibs) {
        void* handle = dlopen(lib.file, RTLD_LAZY);
        ok = handle != nullptr && dlsym(handle, lib.entry) != nullptr && ok;
        if (handle != nullptr) {
            handles.push_back(handle);
        }
    }
    return ok;
}

void put32(unsigned char* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

uint32_t get32(const unsigned char* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// The adapter scan and hard reset of the design for a controller at the bus,
// device 0, function 0: both control devices opened, adapters asked in turn
// up to the one at that location, which is reset.
bool resetAdapter(unsigned int bus)
{
    bench::Fd mpt2(open("/dev/mpt2ctl", O_RDWR | O_CLOEXEC));
    if (mpt2.get() < 0) {
        return false;
    }
    mpt2.reset();
    bench::Fd mpt3(open("/dev/mpt3ctl", O_RDWR | O_CLOEXEC));
    if (mpt3.get() < 0) {
        return false;
    }
    unsigned char info[kIocInfoSize] = {};
    put32(info + kIocInfoMaxSize, kIocInfoSize);
    for (uint32_t adapter = 0; adapter < kMaxAdapters; ++adapter) {
        put32(info, adapter);
        if (ioctl(mpt3.get(), kIocInfoRequest, info) == 0 && get32(info + kIocInfoPciLocation) == bus << 8) {
            unsigned char reset[kHardResetSize] = {};
            put32(reset, adapter);
            return ioctl(mpt3.get(), kHardResetRequest, reset) == 0;
        }
    }
    return false;
}

// The floor of the catalogue workload (see the top of the file), in this
// fresh process. Prints wall and CPU milliseconds of the whole and of the
// records.
int catalogueFloor(const char* catalogue, const char* config, int records, const std::vector<std::string>& ownCommands,
                   const std::vector<std::string>& recordCommands)
{
    bool ok = true;
    Lap whole;
    Lap inRecords;
    Stopwatch all;
    Stopwatch part;
    Tree engineTree = parseTree(catalogue);
    for (int i = 0; i < kOwnConfigParses; ++i) {
        ok = parseTree(config) != nullptr && ok;
    }
    // Never released, as the inventory plug-in keeps what it made.
    Tree inventoryTree = parseTree(catalogue);
    for (int i = 1; i < kInventoryParses; ++i) {
        inventoryTree = parseTree(catalogue);
    }
    ok = inventoryTree != nullptr && ok;
    // The inventory's libraries stay loaded, so the records' loads find them.
    std::vector<void*> kept;
    ok = loadStoreLibs(kept) && ok;
    for (const std::string& command : ownCommands) {
        ok = shellRan(std::system(command.c_str())) && ok;
    }
    part.lap(whole);
    for (int r = 0; r < records; ++r) {
        Tree tree = parseTree(catalogue);
        for (int i = 1; i < kRecordPackageParses; ++i) {
            tree = parseTree(catalogue);
        }
        ok = tree != nullptr && nodesOf(query(tree.get(), kDeviceListQuery)) == kCatalogueLayout.devices && ok;
        const std::string name = tree ? imageName(tree.get(), kCatalogueLayout.componentIdOf(r)) : "";
        std::vector<void*> loaded;
        ok = loadStoreLibs(loaded) && ok;
        const std::string image = "payload/" + name;
        std::error_code ec;
        const size_t size = fs::file_size(image, ec);
        std::unique_ptr<char[]> buffer(new char[ec ? 1 : size]);
        ok = !name.empty() && !ec && readWhole(image.c_str(), buffer.get(), size) && ok;
        for (const std::string& command : recordCommands) {
            ok = shellRan(std::system(command.c_str())) && ok;
        }
        ok = resetAdapter(busOf(r)) && ok;
        for (void* handle : loaded) {
            dlclose(handle);
        }
    }
    part.lap(inRecords);
    for (int i = 0; i < kEngineEndParses; ++i) {
        engineTree = parseTree(catalogue);
    }
    ok = engineTree != nullptr && ok;
    all.lap(whole);
    inventoryTree.release();
    std::printf("%.6f %.6f %.6f %.6f\n", whole.ms, whole.cpuMs, inRecords.ms, inRecords.cpuMs);
    std::fflush(stdout);
    return ok ? 0 : 1;
}

// This program's own path, for starting it under another program.
std::string selfPath()
{
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("/proc/self/exe") : self.string();
}

// The catalogue floor's figures: from fork to exit, and the records alone.
struct CatalogueFloorRun {
    Run whole;
    Run records;
};

std::vector<std::string> catalogueFloorArgs(const fs::path& pkg, int records, const std::vector<std::string>& own,
                                            const std::vector<std::string>& perRecord)
{
    std::vector<std::string> args = {selfPath(), "--catalogue-floor", (pkg / "package.xml").string(),
                                     (pkg / "config.xml").string(), std::to_string(records),
                                     std::to_string(own.size())};
    args.insert(args.end(), own.begin(), own.end());
    args.insert(args.end(), perRecord.begin(), perRecord.end());
    return args;
}

// Runs catalogueFloor in a fresh process of this program, started like the
// runs; its host journal goes to a folder of its own.
CatalogueFloorRun timeCatalogueFloor(const fs::path& pkg, const fs::path& host, int records,
                                     const std::vector<std::string>& own, const std::vector<std::string>& perRecord)
{
    std::error_code ec;
    fs::remove(host / "host.journal", ec);
    CatalogueFloorRun floor;
    floor.whole = bench::spawn(pkg, catalogueFloorArgs(pkg, records, own, perRecord), host, true);
    Run inProcess;
    std::istringstream in(floor.whole.out);
    const bool read = static_cast<bool>(in >> inProcess.ms >> inProcess.cpuMs >> floor.records.ms >>
                                        floor.records.cpuMs);
    floor.records.status = read ? floor.whole.status : -1;
    floor.whole.status = floor.records.status;
    return floor;
}

// Instructions of one process as callgrind counts them, in all and by the
// part of the program they ran in.
struct Instructions {
    unsigned long long total = 0;
    std::map<std::string, unsigned long long> byPart;
    // The parts add up to the total.
    bool split = false;
};

// The parts the instructions are told by, in the order printed.
const char* const kParts[] = {"the program itself", "libxml2", "C and C++ libraries", "loader", "host double",
                              "storelib double", "other"};

std::string partOf(const std::string& object)
{
    const std::string name = fs::path(object).filename().string();
    auto starts = [&](const char* prefix) { return name.compare(0, std::strlen(prefix), prefix) == 0; };
    if (name == "ctrlpkg" || starts("libCtrlScan") || starts("libCtrlFlash") || name == "update_run_bench") {
        return kParts[0];
    }
    if (starts("libxml2")) {
        return kParts[1];
    }
    if (starts("libc.") || starts("libc-") || starts("libstdc++") || starts("libm.") || starts("libgcc_s")) {
        return kParts[2];
    }
    if (starts("ld-linux")) {
        return kParts[3];
    }
    if (starts("libhostsim")) {
        return kParts[4];
    }
    if (starts("libstorelib")) {
        return kParts[5];
    }
    return kParts[6];
}

// A callgrind output file written without string and position compression:
// each cost line counts for the object of the last "ob=" line, except the
// line after "calls=", which is a callee's inclusive cost.
Instructions readCallgrind(const fs::path& file)
{
    std::ifstream in(file);
    Instructions counted;
    std::string part = kParts[6];
    bool callCost = false;
    unsigned long long totals = 0;
    unsigned long long sum = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 3, "ob=") == 0) {
            part = partOf(line.substr(3));
        } else if (line.compare(0, 6, "calls=") == 0) {
            callCost = true;
        } else if (line.compare(0, 7, "totals:") == 0) {
            totals = std::strtoull(line.c_str() + 7, nullptr, 10);
        } else if (!line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) != 0 || line[0] == '+' ||
                                     line[0] == '-' || line[0] == '*')) {
            if (callCost) {
                callCost = false;
                continue;
            }
            std::istringstream cost(line);
            std::string position;
            unsigned long long n = 0;
            cost >> position >> n;
            counted.byPart[part] += n;
            sum += n;
        }
    }
    counted.total = totals;
    counted.split = totals > 0 && sum == totals;
    return counted;
}

std::vector<std::string> callgrindPrefix(const fs::path& out)
{
    return {"valgrind", "--tool=callgrind", "-q", "--compress-strings=no", "--compress-pos=no",
            "--callgrind-out-file=" + (out / "callgrind.out.%p").string()};
}

// The instructions of a run that exited 0, or none.
Instructions instructionsOf(const Run& run, const fs::path& out)
{
    return run.status == 0 ? readCallgrind(out / ("callgrind.out." + std::to_string(run.pid))) : Instructions();
}

// The instructions of the processes that shell commands start through
// system(3) (the shell and what it runs), each distinct command measured
// once under callgrind with all its processes.
class CommandCosts {
public:
    CommandCosts(const fs::path& dir, const fs::path& host, const fs::path& out) : m_dir(dir), m_host(host), m_out(out)
    {
    }

    // The commands' instructions, each as often as listed; 0 when one was
    // not measured.
    unsigned long long of(const std::vector<std::string>& commands)
    {
        unsigned long long sum = 0;
        for (const std::string& command : commands) {
            auto it = m_costs.find(command);
            if (it == m_costs.end()) {
                it = m_costs.emplace(command, measure(command)).first;
            }
            if (it->second == 0) {
                return 0;
            }
            sum += it->second;
        }
        return sum;
    }

private:
    unsigned long long measure(const std::string& command)
    {
        const fs::path out = m_out / ("command." + std::to_string(m_costs.size()));
        fs::create_directories(out);
        // The command's own status does not matter: rm fails where no marker was left.
        bench::spawn(m_dir,
                     {"valgrind", "--tool=callgrind", "-q", "--trace-children=yes",
                      "--callgrind-out-file=" + (out / "callgrind.out.%p").string(), "/bin/sh", "-c", command},
                     m_host);
        unsigned long long sum = 0;
        std::error_code ec;
        for (const fs::directory_entry& file : fs::directory_iterator(out, ec)) {
            sum += readCallgrind(file.path()).total;
        }
        return sum;
    }

    fs::path m_dir;
    fs::path m_host;
    fs::path m_out;
    std::map<std::string, unsigned long long> m_costs;
};

std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string>& second, int times = 1)
{
    for (int i = 0; i < times; ++i) {
        first.insert(first.end(), second.begin(), second.end());
    }
    return first;
}

// What one run did as its debug log and journals show it: outside its
// records (before UpdateDevice begins and after it ends; in the host journal,
// before the update plug-in is loaded) and in them.
struct RunWork {
    int packageParses = 0;
    int configParses = 0;
    int queries = 0;
    int storelibOpens = 0;
    std::vector<std::string> commands;
    int controlOpens = 0;
    int adapterQueries = 0;
    int resets = 0;
};

struct Split {
    std::string own;
    std::string records;
};

// The text between the two markers, and the rest.
Split splitAt(const std::string& text, const std::string& begin, const std::string& end)
{
    const size_t from = text.find(begin);
    if (from == std::string::npos) {
        return {text, ""};
    }
    const size_t to = end.empty() ? std::string::npos : text.find(end, from);
    if (to == std::string::npos) {
        return {text.substr(0, from), text.substr(from)};
    }
    return {text.substr(0, from) + text.substr(to), text.substr(from, to - from)};
}

// The log's parses: each construction of a package.xml reader parses, and so
// does every query but the context query (config.xml) and GetValue's.
void countLog(const std::string& log, RunWork& work)
{
    const int contexts = countOf(log, "GetSupportedDevices() Found Some Context Nodes");
    const int values = countOf(log, "Entering GetStringFromPackageXML function");
    work.queries = countOf(log, "CSoftwareComponentInfo::GetNodeSet() Entering");
    work.packageParses = countOf(log, "CSoftwareComponentInfo() Entering Constructor Method") + work.queries -
                         contexts - values;
    work.configParses = countOf(log, "/config.xml exist") + contexts;
}

void countHostJournal(const std::string& journal, RunWork& work)
{
    for (const StoreLib& lib : kStoreLibs) {
        work.storelibOpens += countOf(journal, std::string("dlopen: ") + lib.file + "\n");
    }
    work.commands = bench::commandsOf(journal).toShell;
    work.controlOpens = countOf(journal, "mpt: open ");
    work.adapterQueries = countOf(journal, "mpt: iocinfo ");
    work.resets = countOf(journal, "mpt: hardreset ");
}

// The run's work outside its records and in them, from one run's debug log
// and host journal.
void countRun(const std::string& log, const std::string& hostJournal, RunWork& own, RunWork& records)
{
    const Split logParts = splitAt(log, "CTRLFLASH_API : UpdateDevice Begin", "CTRLFLASH_API : UpdateDevice End");
    countLog(logParts.own, own);
    countLog(logParts.records, records);
    const Split journalParts = splitAt(hostJournal, "dlopen: ./libCtrlFlash.so\n", "");
    countHostJournal(journalParts.own, own);
    countHostJournal(journalParts.records, records);
}

double millions(unsigned long long n)
{
    return static_cast<double>(n) / 1e6;
}

// The catalogue workload: checks, the debug-log check, the timed runs with
// their floor and the instruction counts. False when a run or the floor did
// not end as expected, or the run's work differs from the floor's.
bool catalogueWorkload(const fs::path& work, int runs, const Image& image)
{
    const Layout& layout = kCatalogueLayout;
    const fs::path pkg = work / "catalogue";
    const fs::path host = work / "catalogue-host";
    const fs::path idlePkg = work / "catalogue-idle";
    const fs::path idleHost = work / "catalogue-idle-host";
    const fs::path floorHost = work / "catalogue-floor-host";
    layOut(pkg, host, layout);
    layOut(idlePkg, idleHost, layout);
    fs::create_directories(floorHost);
    writeFile(floorHost / "host.scenario", hostScenario());
    const Config full = {"32 controllers, 1000-device catalogue, 4 KiB image", layout, layout.controllers, image};
    const Config idle = {"0 controllers, 1000-device catalogue", layout, 0, image};

    std::printf("ctrlpkg -u, catalogue workload: %d controllers on %d mpt adapters, package.xml of %d devices "
                "(%.0f KiB), one %zu-byte %s for all; controller i has the ids of device i\n",
                layout.controllers, kAdapters, layout.devices,
                static_cast<double>(fs::file_size(pkg / "package.xml")) / 1024.0, image.size, kImageName);
    bool ok = verify(pkg, host, full);
    ok = verify(idlePkg, idleHost, idle) && ok;

    // One run with the debug log tells the run's work; its host journal the
    // shell commands that the floor runs.
    runUpdate(pkg, host, true);
    RunWork runOwn;
    RunWork runRecords;
    countRun(readFile(pkg / "debug_update.log"), readFile(host / "host.journal"), runOwn, runRecords);
    const std::string storelibJournal = readFile(pkg / storelibsim::kJournalFile);
    // "load lib=" is found in "unload lib=" too.
    const int unloads = countOf(storelibJournal, "unload lib=");
    const int loads = countOf(storelibJournal, "load lib=") - unloads;
    const int records = layout.controllers;
    const std::vector<std::string> recordCommands = commandsPerRecord(runRecords.commands, records);

    // One floor, its host journal beside the run's.
    const CatalogueFloorRun check = timeCatalogueFloor(pkg, floorHost, records, runOwn.commands, recordCommands);
    RunWork floorWork;
    countHostJournal(readFile(floorHost / "host.journal"), floorWork);

    const int libraries = static_cast<int>(std::size(kStoreLibs));
    const size_t runCommands = runOwn.commands.size() + runRecords.commands.size();
    std::printf("one run with the debug log (-d), beside the floor (debug log, storelib and host journals):\n");
    std::printf("  outside the records: package.xml parsed %d times (floor %d), config.xml %d (floor %d); "
                "%d storelib libraries loaded, %d unloaded (floor %d, kept); shell commands %s\n",
                runOwn.packageParses, kOwnPackageParses, runOwn.configParses, kOwnConfigParses, loads, unloads,
                libraries, bench::summary(runOwn.commands).c_str());
    std::printf("  in the %d records: package.xml parsed %d times (floor %d), %d queries in the log (floor %d), "
                "%d dlopens of storelib (floor %d), %d control-device opens (floor %d), %d adapter queries "
                "(floor %d), %d resets (floor %d)\n",
                records, runRecords.packageParses, kRecordPackageParses * records, runRecords.queries,
                kRecordQueries * records, runRecords.storelibOpens, floorWork.storelibOpens - libraries,
                runRecords.controlOpens, floorWork.controlOpens, runRecords.adapterQueries, floorWork.adapterQueries,
                runRecords.resets, floorWork.resets);
    std::printf("  shell commands per record (host journal): %s; in all %zu (floor %zu)\n",
                bench::summary(recordCommands).c_str(), runCommands, floorWork.commands.size());
    const bool same =
        check.whole.status == 0 && runOwn.packageParses == kOwnPackageParses &&
        runOwn.configParses == kOwnConfigParses && loads == libraries && unloads == 0 &&
        runOwn.storelibOpens == libraries && runRecords.packageParses == kRecordPackageParses * records &&
        runRecords.queries == kRecordQueries * records &&
        runOwn.storelibOpens + runRecords.storelibOpens == floorWork.storelibOpens &&
        recordCommands.size() == 3 && runRecords.commands.size() == recordCommands.size() * records &&
        floorWork.commands.size() == runCommands && runRecords.controlOpens == floorWork.controlOpens &&
        runRecords.adapterQueries == floorWork.adapterQueries && runRecords.resets == floorWork.resets &&
        runRecords.resets == records;
    std::printf("  %s\n", same ? "the run's work as these show it is the floor's"
                               : "THE RUN'S WORK DIFFERS FROM THE FLOOR'S (or the floor failed)");
    ok = ok && same;

    configure(idlePkg, layout, 0, image, false);
    Series idleRuns;
    Series floorWhole;
    Series floorRecordsTime;
    const Measured measured = measureUpdate(pkg, host, runs, full, [&](bool warmUp) {
        const CatalogueFloorRun f =
            timeCatalogueFloor(pkg, floorHost, layout.controllers, runOwn.commands, recordCommands);
        const Run r = runUpdate(idlePkg, idleHost);
        if (!warmUp) {
            floorWhole.add(f.whole);
            floorRecordsTime.add(f.records);
            idleRuns.add(r);
        }
    });
    ok = ok && measured.ok && idleRuns.ok && floorWhole.ok;
    std::printf("%s (%d runs): median %.1f ms wall, %.1f ms CPU\n", idle.title, runs, median(idleRuns.ms),
                median(idleRuns.cpuMs));
    const std::string title = "catalogue floor (medians of " + std::to_string(runs) + ", measured between the runs)" +
                              (floorWhole.ok ? "" : " NOT MEASURED") + ":";
    std::printf("%-71s%s\n", title.c_str(), "wall       CPU");
    std::printf("  %-66s %6.2f ms %6.2f ms\n", "one record (its records' time / 32)",
                median(floorRecordsTime.ms) / records, median(floorRecordsTime.cpuMs) / records);
    std::printf("  %-66s %6.1f ms %6.1f ms\n", "the whole, fork to exit (a fresh process started like the runs)",
                median(floorWhole.ms), median(floorWhole.cpuMs));
    const double runMs = median(measured.runs.ms);
    const double runCpuMs = median(measured.runs.cpuMs);
    const double recordMs = (runMs - median(idleRuns.ms)) / records;
    const double recordCpuMs = (runCpuMs - median(idleRuns.cpuMs)) / records;
    const double floorRecordMs = median(floorRecordsTime.ms) / records;
    const double floorRecordCpuMs = median(floorRecordsTime.cpuMs) / records;
    std::printf("ratio of the run to the floor, catalogue workload, in time (medians):\n");
    std::printf("  whole:      %.2f wall (run %.1f ms, floor %.1f ms), %.2f CPU (run %.1f ms, floor %.1f ms)\n",
                runMs / median(floorWhole.ms), runMs, median(floorWhole.ms), runCpuMs / median(floorWhole.cpuMs),
                runCpuMs, median(floorWhole.cpuMs));
    std::printf("  per record: %.2f wall (run %.2f ms, floor %.2f ms), %.2f CPU (run %.2f ms, floor %.2f ms); "
                "the run's record is the run with %d controllers less the run with 0, over %d\n",
                recordMs / floorRecordMs, recordMs, floorRecordMs, recordCpuMs / floorRecordCpuMs, recordCpuMs,
                floorRecordCpuMs, records, records);

    // Instructions: one run of each under callgrind.
    const fs::path out = work / "callgrind";
    fs::create_directories(out);
    const bool valgrind = bench::spawn(work, {"valgrind", "--version"}, fs::path()).status == 0;
    Instructions run;
    Instructions idleRun;
    Instructions floor;
    Instructions idleFloor;
    std::vector<std::string> idleCommands;
    if (valgrind) {
        configure(pkg, layout, layout.controllers, image, false);
        run = instructionsOf(runUpdate(pkg, host, false, callgrindPrefix(out)), out);
        const bool flashedAll = countOf(readFile(pkg / "update.xml"), "result = \"true\"") == records &&
                                resetsIn(readFile(host / "host.journal")) == records;
        idleRun = instructionsOf(runUpdate(idlePkg, idleHost, false, callgrindPrefix(out)), out);
        idleCommands = bench::commandsOf(readFile(idleHost / "host.journal")).toShell;
        auto floorUnder = [&](int n) {
            std::vector<std::string> args = callgrindPrefix(out);
            const std::vector<std::string> floorArgs = catalogueFloorArgs(pkg, n, runOwn.commands, recordCommands);
            args.insert(args.end(), floorArgs.begin(), floorArgs.end());
            return instructionsOf(bench::spawn(pkg, args, floorHost, true), out);
        };
        floor = floorUnder(records);
        idleFloor = floorUnder(0);
        if (!flashedAll) {
            run = Instructions();
        }
    }
    if (run.total == 0 || idleRun.total == 0 || floor.total == 0 || idleFloor.total == 0) {
        std::printf("instructions: not measured (%s)\n",
                    valgrind ? "a run under callgrind did not end as expected" : "no valgrind");
        return ok;
    }
    const double recordRun = static_cast<double>(run.total - idleRun.total) / records;
    const double recordFloor = static_cast<double>(floor.total - idleFloor.total) / records;
    std::printf("ratio of the run to the floor, catalogue workload, in instructions (callgrind, one run of each, "
                "each process alone):\n");
    std::printf("  whole:      %.3f (run %.1f M, floor %.1f M)\n",
                static_cast<double>(run.total) / static_cast<double>(floor.total), millions(run.total),
                millions(floor.total));
    std::printf("  per record: %.3f (run %.2f M, floor %.2f M; each with %d controllers less with 0, over %d)\n",
                recordRun / recordFloor, recordRun / 1e6, recordFloor / 1e6, records, records);
    std::printf("  the run beyond the floor: %.2f M per record\n",
                (static_cast<double>(run.total) - static_cast<double>(floor.total)) / records / 1e6);
    CommandCosts costs(pkg, floorHost, out);
    const unsigned long long runShell = costs.of(joined(runOwn.commands, runRecords.commands));
    const unsigned long long idleShell = costs.of(idleCommands);
    const unsigned long long floorShell = costs.of(joined(runOwn.commands, recordCommands, records));
    const unsigned long long idleFloorShell = costs.of(runOwn.commands);
    if (runShell > 0 && floorShell > 0 && idleFloorShell > 0 && (idleShell > 0 || idleCommands.empty())) {
        const double allRun = static_cast<double>(run.total + runShell);
        const double allFloor = static_cast<double>(floor.total + floorShell);
        const double allRecordRun = (allRun - static_cast<double>(idleRun.total + idleShell)) / records;
        const double allRecordFloor = (allFloor - static_cast<double>(idleFloor.total + idleFloorShell)) / records;
        std::printf("  with the processes of the shell commands (%.1f M in the run, %.1f M in the floor; each "
                    "command once under callgrind, counted as often as made): whole %.3f (run %.1f M, floor %.1f M), "
                    "per record %.3f (run %.2f M, floor %.2f M)\n",
                    millions(runShell), millions(floorShell), allRun / allFloor, allRun / 1e6, allFloor / 1e6,
                    allRecordRun / allRecordFloor, allRecordRun / 1e6, allRecordFloor / 1e6);
    }
    if (run.split && floor.split) {
        std::printf("  %-28s %12s %12s %22s\n", "by part (M instructions)", "run", "floor", "beyond, per record");
        for (const char* part : kParts) {
            const double r = static_cast<double>(run.byPart[part]);
            const double f = static_cast<double>(floor.byPart[part]);
            std::printf("    %-26s %12.1f %12.1f %22.2f\n", part, r / 1e6, f / 1e6, (r - f) / records / 1e6);
        }
    }
    return ok;
}

bool imageWorkload(const fs::path& work, int runs, const Image& tiny);

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 5 && std::strcmp(argv[1], "--floor") == 0) {
        return floorOfRecords(argv[2], argv[3], std::atoi(argv[4]), std::vector<std::string>(argv + 5, argv + argc));
    }
    if (argc >= 6 && std::strcmp(argv[1], "--catalogue-floor") == 0) {
        const int own = std::min(std::max(0, std::atoi(argv[5])), argc - 6);
        return catalogueFloor(argv[2], argv[3], std::atoi(argv[4]), std::vector<std::string>(argv + 6, argv + 6 + own),
                              std::vector<std::string>(argv + 6 + own, argv + argc));
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const std::string only = argc > 2 ? argv[2] : "";
    if (!only.empty() && only != "image" && only != "catalogue") {
        std::fprintf(stderr, "usage: update_run_bench [runs] [image|catalogue]\n");
        return 2;
    }
    const fs::path work = bench::makeWorkFolder("update-bench");
    if (work.empty()) {
        return 1;
    }
    const Image tiny = makeImage(work / "payload-4KiB", kTinyImageSize);
    bool ok = true;
    if (only != "catalogue") {
        ok = imageWorkload(work, runs, tiny) && ok;
    }
    if (only.empty()) {
        std::printf("\n");
    }
    if (only != "image") {
        ok = catalogueWorkload(work, runs, tiny) && ok;
    }
    if (!ok) {
        std::printf("\nsome run did not end as expected (exit status 0, every controller flashed with the "
                    "image and reset, the floor measured); folder kept: %s\n",
                    work.c_str());
        return 1;
    }
    fs::remove_all(work);
    return 0;
}

namespace {

// The 64 MiB workload and its 4 KiB companion: checks, timed runs, the floor
// per record, the image load and the peak memory.
bool imageWorkload(const fs::path& work, int runs, const Image& tiny)
{
    const fs::path pkg = work / "package";
    const fs::path host = work / "host";
    // The floor's commands journal to a folder of their own.
    const fs::path floorHost = work / "floor-host";
    layOut(pkg, host, kImageLayout);
    fs::create_directories(floorHost);
    writeFile(floorHost / "host.scenario", hostScenario());
    const Image big = makeImage(work / "payload-64MiB", kImageSize);
    const Config configs[] = {{"0 controllers", kImageLayout, 0, big},
                              {"64 controllers, 4 KiB image", kImageLayout, kControllers, tiny},
                              {"64 controllers, 64 MiB image", kImageLayout, kControllers, big}};

    std::printf("ctrlpkg -u: %d controllers on %d mpt adapters, package.xml of %d devices, one %s for all\n",
                kControllers, kAdapters, kControllers, kImageName);
    bool ok = true;
    for (const Config& c : configs) {
        ok = verify(pkg, host, c) && ok;
    }
    // The last check flashed every controller.
    const std::vector<std::string> commands = commandsPerRecord(readFile(host / "host.journal"), kControllers);
    std::printf("shell commands per record (host journal): %s\n", bench::summary(commands).c_str());

    const Measured small = measureUpdate(pkg, host, runs, configs[1]);
    Floor floor;
    const Measured full = measureUpdate(pkg, host, runs, configs[2], [&](bool warmUp) {
        const FloorRun f = timeFloor(pkg, floorHost, big, kControllers, commands);
        if (!warmUp) {
            floor.add(f);
        }
    });
    ok = ok && small.ok && full.ok && floor.whole.ok;

    printFloor(floor, runs, commands.size());
    const double runMs = median(full.runs.ms) / kControllers;
    const double runCpuMs = median(full.runs.cpuMs) / kControllers;
    const double floorMs = median(floor.whole.ms);
    const double floorCpuMs = median(floor.whole.cpuMs);
    std::printf("ratio of the run to the floor, per record: %.2f wall (run %.2f ms, floor %.2f ms), "
                "%.2f CPU (run %.2f ms, floor %.2f ms) (medians)\n",
                runMs / floorMs, runMs, floorMs, runCpuMs / floorCpuMs, runCpuMs, floorCpuMs);
    std::printf("the run beyond the floor, per record: %.2f ms wall, %.2f ms CPU (medians)\n", runMs - floorMs,
                runCpuMs - floorCpuMs);

    // The product fills 64 MiB of memory per record, as the floor's read does.
    const Series& read = floor.parts[kRead];
    std::printf("image load beside the floor's read = (64 MiB run - 4 KiB run) / 64\n");
    const double loadMedian = (median(full.runs.ms) - median(small.runs.ms)) / kControllers;
    const double loadFastest = (fastest(full.runs.ms) - fastest(small.runs.ms)) / kControllers;
    std::printf("  median:  %.2f ms per record; the floor's read %.2f ms: %.2fx\n", loadMedian, median(read.ms),
                loadMedian / median(read.ms));
    std::printf("  fastest: %.2f ms per record; the floor's read %.2f ms: %.2fx\n", loadFastest, fastest(read.ms),
                loadFastest / fastest(read.ms));

    const double target = static_cast<double>(kImageSize) / kMiB + 20.0;
    std::printf("peak memory of the ctrlpkg run (target < %.0f MiB): %.1f MiB (4 KiB image: %.1f MiB)\n", target,
                static_cast<double>(full.runs.maxRssKiB) / 1024.0, static_cast<double>(small.runs.maxRssKiB) / 1024.0);
    return ok;
}

}  // namespace
