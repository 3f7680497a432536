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
// Usage: update_run_bench [runs]   (default 9: the memory copies of the
// image vary from run to run, so fewer medians stray by some per cent)
#include <libxml/parser.h>
#include <libxml/tree.h>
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

std::string packageXml()
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<SoftwareComponent vendorVersion=\"16.00.10.00\">SAS HBA firmware package\n"
                      "  <ComponentType value=\"FRMW\"><Display>Firmware</Display></ComponentType>\n"
                      "  <SupportedDevices>\n";
    for (int i = 0; i < kControllers; ++i) {
        xml += "    <Device componentID=\"" + std::to_string(30000 + i) + "\"><Display>SAS HBA " +
               std::to_string(i) + "</Display>\n      <PCIInfo deviceID=\"" + hex(0x100 + i, 4) +
               "\" subDeviceID=\"0c01\" vendorID=\"1f3a\" subVendorID=\"1f3a\"/>\n"
               "      <PayloadConfiguration><Image filename=\"" +
               kImageName + "\"/></PayloadConfiguration>\n    </Device>\n";
    }
    return xml + "  </SupportedDevices>\n</SoftwareComponent>\n";
}

// Every configuration has the keys of all controllers, so that the double's
// scenario reads cost the same; only the listed count changes.
std::string storelibScenario(int listed, bool digests)
{
    std::string scenario = "storelib.controllers=" + (listed > 0 ? "0.." + std::to_string(listed - 1) : "") + "\n";
    for (const char* line : {"vendor=0x1f3a", "subvendor=0x1f3a", "subdevice=0x0c01", "product=SAS HBA 8-port",
                             "firmware=16.00.01.00", "component.0.name=BIOS", "component.0.version=8.37.00.00",
                             "component.1.name=APP", "component.1.version=16.00.01.00", "pcidevice=0",
                             "function=0"}) {
        scenario += std::string("ctrl.*.") + line + "\n";
    }
    for (int i = 0; i < kControllers; ++i) {
        const std::string key = "ctrl.0x" + hex(0x01000000 + i, 8) + ".";
        scenario += key + "device=0x" + hex(0x100 + i, 4) + "\n" + key + "bus=0x" + hex(busOf(i), 2) + "\n";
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

void layOut(const fs::path& pkg, const fs::path& host)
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
    writeFile(pkg / "package.xml", packageXml());
    writeFile(host / "host.scenario", hostScenario());
}

void configure(const fs::path& pkg, int listed, const Image& image, bool digests)
{
    writeFile(pkg / storelibsim::kScenarioFile, storelibScenario(listed, digests));
    std::error_code ec;
    fs::remove(pkg / "payload", ec);
    fs::create_directory_symlink(image.payload, pkg / "payload");
}

// A run of "ctrlpkg -u" on fresh journals.
Run runUpdate(const fs::path& pkg, const fs::path& host)
{
    for (const fs::path& p : {pkg / storelibsim::kJournalFile, host / "host.journal", pkg / "rpm_rc",
                              pkg / "update.xml", pkg / "debug_update.log", pkg / "zebdebuglog"}) {
        std::error_code ec;
        fs::remove(p, ec);
    }
    return bench::spawn(pkg, {"./ctrlpkg", "-u", "-o", "update.xml"}, host);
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
    int listed;
    const Image& image;
};

// One run with the double's digests: every listed controller gets a record,
// succeeds, is flashed with the image's bytes and reset.
bool verify(const fs::path& pkg, const fs::path& host, const Config& c)
{
    configure(pkg, c.listed, c.image, true);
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
std::vector<std::string> commandsPerRecord(const std::string& hostJournal, int records)
{
    const std::vector<std::string> all = bench::commandsOf(hostJournal).toShell;
    std::vector<std::string> perRecord;
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (std::find(all.begin(), it, *it) == it) {
            perRecord.insert(perRecord.end(), std::count(it, all.end(), *it) / records, *it);
        }
    }
    return perRecord;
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
    configure(pkg, c.listed, c.image, false);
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

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 5 && std::strcmp(argv[1], "--floor") == 0) {
        return floorOfRecords(argv[2], argv[3], std::atoi(argv[4]), std::vector<std::string>(argv + 5, argv + argc));
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const fs::path work = bench::makeWorkFolder("update-bench");
    if (work.empty()) {
        return 1;
    }
    const fs::path pkg = work / "package";
    const fs::path host = work / "host";
    // The floor's commands journal to a folder of their own.
    const fs::path floorHost = work / "floor-host";
    layOut(pkg, host);
    fs::create_directories(floorHost);
    writeFile(floorHost / "host.scenario", hostScenario());
    const Image big = makeImage(work / "payload-64MiB", kImageSize);
    const Image tiny = makeImage(work / "payload-4KiB", kTinyImageSize);
    const Config configs[] = {{"0 controllers", 0, big},
                              {"64 controllers, 4 KiB image", kControllers, tiny},
                              {"64 controllers, 64 MiB image", kControllers, big}};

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

    if (!ok) {
        std::printf("\nsome run did not end as expected (exit status 0, every controller flashed with the "
                    "image and reset, the floor measured); folder kept: %s\n",
                    work.c_str());
        return 1;
    }
    fs::remove_all(work);
    return 0;
}
