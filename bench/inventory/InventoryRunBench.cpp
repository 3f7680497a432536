// Times whole runs of "ctrlpkg -i" in a package folder on the doubles: 128
// controllers (64 listed by libstorelib, 64 by libstorelibit) and a
// package.xml of 1000 devices. Prints wall time, the time beyond the
// one-second pause and the peak memory of the run.
//
// The host double stands in for the pause (it journals "sleep: 1" and returns
// at once), so the measured time is the time beyond the pause; the wall time
// of a real run adds the second back.
//
// Usage: inventory_run_bench [runs]   (default 20)
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "StoreLibSim.h"

namespace {

namespace fs = std::filesystem;

const int kControllersPerLibrary = 64;
const int kPackageDevices = 1000;

struct Run {
    double ms = 0;
    long maxRssKiB = 0;
    int status = -1;
};

void writeFile(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string hex(unsigned int value, int width)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%0*x", width, value);
    return text;
}

std::string packageXml(int devices);

void layOut(const fs::path& pkg, const fs::path& host)
{
    fs::create_directories(pkg / "enumerator");
    fs::create_directories(host);
    fs::create_symlink(CTRLPKG_EXE, pkg / "ctrlpkg");
    fs::create_symlink(CTRLSCAN_LIB, pkg / "libCtrlScan.so");
    const fs::path sim = STORELIBSIM_PACKAGE_DIR;
    fs::create_symlink(sim / "libstorelib.so", pkg / "libstorelib.so");
    fs::create_symlink(sim / "libstorelibir.so", pkg / "libstorelibir.so");
    fs::create_symlink(sim / "libstorelibit.so", pkg / "enumerator/libstorelibit.so");
    writeFile(pkg / "enumerator/libstorelib.so.4", "");
    fs::copy_file(fs::path(CTRL_SOURCE_DIR) / "DerarirOVAzed/config.xml", pkg / "config.xml");
    fs::copy_file(fs::path(CTRL_SOURCE_DIR) / "tests/fixtures/storelib/doRPM.sh", pkg / "doRPM.sh");
    // The utilities script leaves its marker, so it runs once per run.
    writeFile(host / "host.scenario", "doRPM.rpm_rc=1\n");

    writeFile(pkg / "package.xml", packageXml(kPackageDevices));

    std::string scenario = "storelib.controllers=0.." + std::to_string(kControllersPerLibrary - 1) + "\n" +
                           "storelibit.controllers=0.." + std::to_string(kControllersPerLibrary - 1) + "\n";
    // One answer for every controller keeps the double's own lookups small,
    // so that the figures are the product's.
    const std::string key = "ctrl.*.";
    for (const char* line : {"vendor=0x1f3a", "device=0x00e2", "subvendor=0x1f3a", "subdevice=0x0c01",
                             "product=SAS HBA 16-port", "firmware=16.00.01.00", "component.0.name=BIOS",
                             "component.0.version=8.37.00.00", "component.1.name=APP",
                             "component.1.version=16.00.01.00", "bus=0x82", "pcidevice=0", "function=0"}) {
        scenario += key + line + "\n";
    }
    writeFile(pkg / storelibsim::kScenarioFile, scenario);
}

std::string packageXml(int devices)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<SoftwareComponent vendorVersion=\"16.00.10.00\">SAS HBA firmware package\n"
                      "  <ComponentType value=\"FRMW\"><Display>Firmware</Display></ComponentType>\n"
                      "  <SupportedDevices>\n";
    for (int i = 0; i < devices; ++i) {
        xml += "    <Device componentID=\"" + std::to_string(20000 + i) + "\"><Display>SAS HBA " +
               std::to_string(i) + "</Display>\n      <PCIInfo deviceID=\"" + hex(0x100 + i, 4) +
               "\" subDeviceID=\"" + hex(0x2000 + i, 4) +
               "\" vendorID=\"1f3a\" subVendorID=\"1f3a\"/>\n      <PayloadConfiguration><Image filename=\"fw" +
               std::to_string(i) + ".rom\"/></PayloadConfiguration>\n    </Device>\n";
    }
    return xml + "  </SupportedDevices>\n</SoftwareComponent>\n";
}

// One run in a fresh copy of the journals, timed from fork to reaped exit.
Run runOnce(const fs::path& pkg, const fs::path& host, bool debug)
{
    for (const fs::path& p : {pkg / storelibsim::kJournalFile, host / "host.journal", pkg / "rpm_rc",
                              pkg / "inventory.xml", pkg / "debug_inv.log", pkg / "zebdebuglog"}) {
        std::error_code ec;
        fs::remove(p, ec);
    }
    Run run;
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(pkg.c_str()) != 0) {
            _exit(127);
        }
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        setenv("HOSTSIM_DIR", host.c_str(), 1);
        setenv("LD_PRELOAD", HOSTSIM_LIB, 1);
        if (debug) {
            execl("./ctrlpkg", "./ctrlpkg", "-i", "-o", "inventory.xml", "-d", static_cast<char*>(nullptr));
        } else {
            execl("./ctrlpkg", "./ctrlpkg", "-i", "-o", "inventory.xml", static_cast<char*>(nullptr));
        }
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    auto end = std::chrono::steady_clock::now();
    run.ms = std::chrono::duration<double, std::milli>(end - start).count();
    run.maxRssKiB = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

int countOf(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double report(const char* title, std::vector<Run> runs, const fs::path& pkg, const fs::path& host)
{
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.ms < b.ms; });
    long rss = 0;
    bool ok = true;
    for (const Run& r : runs) {
        rss = std::max(rss, r.maxRssKiB);
        ok = ok && r.status == 0;
    }
    const double median = runs[runs.size() / 2].ms;
    const std::string doc = readFile(pkg / "inventory.xml");
    const bool paused = readFile(host / "host.journal").find("sleep: 1\n") != std::string::npos;
    std::printf("%s (%zu runs, exit status %s, %d records, pause %s):\n", title, runs.size(),
                ok ? "0" : "NOT 0", countOf(doc, "<Device "), paused ? "stood in" : "NOT SEEN");
    std::printf("  time beyond the one-second pause: median %.1f ms, min %.1f ms, max %.1f ms\n", median,
                runs.front().ms, runs.back().ms);
    std::printf("  wall time with the pause:         median %.1f ms\n", 1000.0 + median);
    std::printf("  peak memory (max RSS):            %.1f MiB\n", static_cast<double>(rss) / 1024.0);
    // The fastest run is the least disturbed by other load on the machine.
    return runs.front().ms;
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    char templ[] = "/tmp/inventory-bench.XXXXXX";
    if (mkdtemp(templ) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path work = templ;
    const fs::path pkg = work / "package";
    const fs::path host = work / "host";
    layOut(pkg, host);

    std::printf("ctrlpkg -i: %d controllers (%d per library), package.xml of %d devices\n",
                2 * kControllersPerLibrary, kControllersPerLibrary, kPackageDevices);
    auto measure = [&](const char* title, bool debug) {
        runOnce(pkg, host, debug);
        std::vector<Run> measured;
        for (int i = 0; i < runs; ++i) {
            measured.push_back(runOnce(pkg, host, debug));
        }
        return report(title, measured, pkg, host);
    };
    const double full = measure("the run", false);
    measure("the run with the debug log (-d)", true);

    // Where the time goes: the same run without the utilities script of the
    // test fixture, then also with a package.xml of one device.
    fs::rename(pkg / "doRPM.sh", work / "doRPM.sh");
    const double noScript = measure("without doRPM.sh", false);
    writeFile(pkg / "package.xml", packageXml(1));
    const double small = measure("without doRPM.sh, package.xml of 1 device", false);
    std::printf("share of the fastest run beyond the pause: doRPM.sh fixture %.1f ms, "
                "package.xml of %d devices %.1f ms, the rest %.1f ms\n",
                full - noScript, kPackageDevices, noScript - small, small);

    fs::remove_all(work);
    return 0;
}
