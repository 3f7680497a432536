// Times whole runs of "ctrlpkg -u" in a package folder on the doubles: 64
// controllers, each flashed with the same 64 MiB image. Prints the time per
// record beyond the doubles' own share, the image load beside cat of the same
// file and beside a plain read of it into memory, and the peak memory of the
// run. One run per configuration checks the flashed bytes through the storelib
// double's digests; the timed runs turn the digests off.
//
// Controller i is listed by libstorelib as i and read through libstorelibir
// as 0x01000000 + i; it has device id 0x100 + i and sits at bus 0x40 + i % 32,
// device 0, function 0, the location of mpt adapter i % 32. Adapter numbers
// end at 31, so controllers i and i + 32 share an adapter.
//
// Usage: update_run_bench [runs]   (default 5)
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "StoreLibSim.h"

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::countOf;
using bench::hex;
using bench::msSince;
using bench::readFile;
using bench::writeFile;

const int kControllers = 64;
const int kAdapters = 32;
const size_t kImageSize = size_t(64) << 20;
const size_t kTinyImageSize = 4096;
const char kImageName[] = "HBA.rom";
const double kMiB = 1024.0 * 1024.0;

struct Run {
    double ms = 0;
    long maxRssKiB = 0;
    int status = -1;
};

// Median and fastest of a set of runs; the fastest is the least disturbed by
// other load on the machine.
struct Figure {
    double median = 0;
    double fastest = 0;
};

Figure figureOf(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front()};
}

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

// Runs a program in a folder with standard output and error on /dev/null and,
// when a host folder is given, the host double preloaded; timed from fork to
// reaped exit.
Run spawn(const fs::path& dir, std::vector<std::string> args, const fs::path& host)
{
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    Run run;
    auto start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) {
            _exit(127);
        }
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        if (!host.empty()) {
            setenv("HOSTSIM_DIR", host.c_str(), 1);
            setenv("LD_PRELOAD", HOSTSIM_LIB, 1);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    run.ms = msSince(start);
    run.maxRssKiB = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// One warm-up run, then the measured ones.
std::vector<Run> repeat(int runs, const std::function<Run()>& once)
{
    once();
    std::vector<Run> measured;
    for (int i = 0; i < runs; ++i) {
        measured.push_back(once());
    }
    return measured;
}

Figure timeOf(const std::vector<Run>& runs)
{
    std::vector<double> ms;
    for (const Run& r : runs) {
        ms.push_back(r.ms);
    }
    return figureOf(ms);
}

// One configuration of the package folder: the listed controllers and the
// image they are flashed with.
struct Config {
    const char* title;
    int listed;
    const Image& image;
};

// A run of "ctrlpkg -u" on fresh journals.
Run runUpdate(const fs::path& pkg, const fs::path& host)
{
    for (const fs::path& p : {pkg / storelibsim::kJournalFile, host / "host.journal", pkg / "rpm_rc",
                              pkg / "update.xml", pkg / "debug_update.log", pkg / "zebdebuglog"}) {
        std::error_code ec;
        fs::remove(p, ec);
    }
    return spawn(pkg, {"./ctrlpkg", "-u", "-o", "update.xml"}, host);
}

int flashesIn(const std::string& journal, const std::string& digest)
{
    return linesWith(journal, {" cmdType=1 cmd=3 ", digest + " status=0x00000000"});
}

int resetsIn(const std::string& hostJournal)
{
    return linesWith(hostJournal, {"mpt: hardreset /dev/mpt3ctl ", " -> 0"});
}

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

struct Measured {
    Figure ms;
    long maxRssKiB = 0;
    int shellRuns = 0;
    bool ok = true;
};

// Timed runs with digest=off; the checks read the last one.
Measured measureUpdate(const fs::path& pkg, const fs::path& host, int runs, const Config& c)
{
    configure(pkg, c.listed, c.image, false);
    const std::vector<Run> measured = repeat(runs, [&] { return runUpdate(pkg, host); });
    Measured m;
    m.ms = timeOf(measured);
    const int status = measured.front().status;
    bool sameStatus = true;
    for (const Run& r : measured) {
        m.maxRssKiB = std::max(m.maxRssKiB, r.maxRssKiB);
        sameStatus = sameStatus && r.status == status;
    }
    const std::string journal = readFile(pkg / storelibsim::kJournalFile);
    const std::string hostJournal = readFile(host / "host.journal");
    const int flashes = flashesIn(journal, "");
    const int digests = countOf(journal, " digest=");
    const int resets = resetsIn(hostJournal);
    m.shellRuns = countOf(hostJournal, "system: ./doRPM.sh");
    m.ok = sameStatus && status == 0 && flashes == c.listed && digests == 0 && resets == c.listed;

    std::printf("%s, digest=off (%d runs): exit status %d%s, %d flashes, %d digests, %d resets, "
                "%d shell runs of ./doRPM.sh\n",
                c.title, runs, status, sameStatus ? "" : " (varies)", flashes, digests, resets, m.shellRuns);
    std::printf("  time: median %.1f ms, fastest %.1f ms; peak memory %.1f MiB\n", m.ms.median, m.ms.fastest,
                static_cast<double>(m.maxRssKiB) / 1024.0);
    return m;
}

Figure measureProgram(const char* title, const fs::path& dir, const std::vector<std::string>& args,
                      const fs::path& host, int runs)
{
    const Figure f = timeOf(repeat(runs, [&] { return spawn(dir, args, host); }));
    std::printf("%s (%d runs): median %.2f ms, fastest %.2f ms\n", title, runs, f.median, f.fastest);
    return f;
}

// Reads of the whole file into one buffer, allocated once and reused, as the
// product loads an image; freed on return, before any later fork.
Figure measureRead(const char* title, const Image& image, int runs)
{
    std::vector<char> buffer(image.size);
    bool whole = true;
    const Figure f = timeOf(repeat(runs, [&] {
        Run run;
        auto start = Clock::now();
        FILE* file = std::fopen(image.file().c_str(), "rb");
        const size_t got = file != nullptr ? std::fread(buffer.data(), 1, buffer.size(), file) : 0;
        if (file != nullptr) {
            std::fclose(file);
        }
        run.ms = msSince(start);
        whole = whole && got == image.size;
        return run;
    }));
    std::printf("%s (%d runs): median %.2f ms, fastest %.2f ms%s\n", title, runs, f.median, f.fastest,
                whole ? "" : " (short read)");
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    char templ[] = "/tmp/update-bench.XXXXXX";
    if (mkdtemp(templ) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path work = templ;
    const fs::path pkg = work / "package";
    const fs::path host = work / "host";
    layOut(pkg, host);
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
    const Measured none = measureUpdate(pkg, host, runs, configs[0]);
    const Measured small = measureUpdate(pkg, host, runs, configs[1]);
    const Measured full = measureUpdate(pkg, host, runs, configs[2]);
    ok = ok && none.ok && small.ok && full.ok;

    const Figure shell = measureProgram("one shell run of the empty doRPM.sh", pkg, {"/bin/sh", "-c", "./doRPM.sh"},
                                        fs::path(), runs);
    const Figure shellPreloaded = measureProgram("the same with the host double preloaded, as in the runs", pkg,
                                                 {"/bin/sh", "-c", "./doRPM.sh"}, host, runs);
    const Figure cat = measureProgram("cat of the 64 MiB image", work, {"cat", big.file().string()}, fs::path(), runs);
    const Figure read = measureRead("read of the 64 MiB image into one reused buffer, here", big, runs);

    // The shell runs go through the host double's system, which preloads
    // the double into the shell as well; that share is the double's.
    const double shellsPerRecord = static_cast<double>(full.shellRuns - none.shellRuns) / kControllers;
    const double preloadMedian = shellPreloaded.median - shell.median;
    const double preloadFastest = shellPreloaded.fastest - shell.fastest;
    std::printf("\n1. time per record beyond the doubles (target < 20 ms)\n"
                "   = (64-controller run - 0-controller run) / 64\n"
                "     - the host double's preload into the %.2f shell runs of doRPM.sh per record\n"
                "   kept in, as the product's: the shell runs themselves (%.2f ms each without the double)\n",
                shellsPerRecord, shell.median);
    const double perMedian = (full.ms.median - none.ms.median) / kControllers - shellsPerRecord * preloadMedian;
    const double perFastest = (full.ms.fastest - none.ms.fastest) / kControllers - shellsPerRecord * preloadFastest;
    std::printf("   median:  (%.1f - %.1f) / 64 - %.2f x %.2f = %.1f ms\n", full.ms.median, none.ms.median,
                shellsPerRecord, preloadMedian, perMedian);
    std::printf("   fastest: (%.1f - %.1f) / 64 - %.2f x %.2f = %.1f ms\n", full.ms.fastest, none.ms.fastest,
                shellsPerRecord, preloadFastest, perFastest);

    // cat cycles a small buffer; the product fills 64 MiB of memory, as the
    // read here does.
    std::printf("2. image load beside cat (target within 1.5x of cat)\n"
                "   = (64 MiB run - 4 KiB run) / 64\n");
    const double loadMedian = (full.ms.median - small.ms.median) / kControllers;
    const double loadFastest = (full.ms.fastest - small.ms.fastest) / kControllers;
    std::printf("   median:  %.2f ms per record; cat %.2f ms: %.2fx; read into memory %.2f ms: %.2fx\n", loadMedian,
                cat.median, loadMedian / cat.median, read.median, loadMedian / read.median);
    std::printf("   fastest: %.2f ms per record; cat %.2f ms: %.2fx; read into memory %.2f ms: %.2fx\n",
                loadFastest, cat.fastest, loadFastest / cat.fastest, read.fastest, loadFastest / read.fastest);

    const double target = static_cast<double>(kImageSize) / kMiB + 20.0;
    std::printf("3. peak memory of the ctrlpkg run (target < %.0f MiB): %.1f MiB (4 KiB image: %.1f MiB)\n", target,
                static_cast<double>(full.maxRssKiB) / 1024.0, static_cast<double>(small.maxRssKiB) / 1024.0);

    if (!ok) {
        std::printf("\nsome run did not end as expected (exit status 0, every controller flashed with the "
                    "image and reset); folder kept: %s\n",
                    work.c_str());
        return 1;
    }
    fs::remove_all(work);
    return 0;
}
