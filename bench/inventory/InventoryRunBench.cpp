// Times whole runs of "ctrlpkg -i" in a package folder on the doubles: 128
// controllers (64 listed by libstorelib, 64 by libstorelibit), a package.xml
// of a given number of devices and a doRPM.sh that does nothing, so that the
// figures are the product's. Prints the time beyond the one-second pause and
// the peak memory of the run.
//
// Beside the runs, interleaved with them, it measures a lower bound for a run:
// the parses of package.xml and config.xml that a run makes (counted in the
// debug log of a run), done by a plain program in a fresh process with the
// two trees that the readers keep alive; plus a trivial process start and the
// shell commands the run makes (read from the host journal of a run). It
// prints the run's ratio to that bound.
//
// The host double stands in for the pause (it journals "sleep: 1" and returns
// at once), so the measured time is the time beyond the pause; the wall time
// of a real run adds the second back.
//
// Usage: inventory_run_bench [runs] [devices]   (default 20 runs, 1000 devices)
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "StoreLibSim.h"

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::Commands;
using bench::countOf;
using bench::fastest;
using bench::hex;
using bench::kPlainParseOptions;
using bench::median;
using bench::msSince;
using bench::readFile;
using bench::Run;
using bench::Series;
using bench::summary;
using bench::writeFile;

const int kControllersPerLibrary = 64;

double cpuMsNow()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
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

void layOut(const fs::path& pkg, const fs::path& host, int devices)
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
    // It leaves no marker, so it runs at every library load, as the host
    // journal shows.
    bench::writeIdleUtilitiesScript(pkg);
    writeFile(host / "host.scenario", "");

    writeFile(pkg / "package.xml", packageXml(devices));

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

// One run with fresh journals.
Run runOnce(const fs::path& pkg, const fs::path& host, bool debug)
{
    for (const fs::path& p : {pkg / storelibsim::kJournalFile, host / "host.journal", pkg / "rpm_rc",
                              pkg / "inventory.xml", pkg / "debug_inv.log", pkg / "zebdebuglog"}) {
        std::error_code ec;
        fs::remove(p, ec);
    }
    std::vector<std::string> argv = {"./ctrlpkg", "-i", "-o", "inventory.xml"};
    if (debug) {
        argv.push_back("-d");
    }
    return bench::spawn(pkg, argv, host);
}

// The parses of a run as a plain program makes them, in this fresh process:
// the first package.xml parse belongs to the engine's reader, which keeps its
// tree to the end; the next two to the plug-in's reader, which keeps its own;
// the rest to the engine's reader again, each freeing the tree it replaces.
// Prints the milliseconds the parses took, wall and CPU.
int parseLikeARun(const char* package, int packageParses, const char* config, int configParses)
{
    auto start = Clock::now();
    const double cpuStart = cpuMsNow();
    xmlDocPtr trees[2] = {nullptr, nullptr};
    bool parsed = true;
    for (int i = 0; i < packageParses; ++i) {
        xmlDocPtr& tree = trees[(i == 1 || i == 2) ? 1 : 0];
        xmlFreeDoc(tree);
        tree = xmlReadFile(package, nullptr, kPlainParseOptions);
        parsed = parsed && tree != nullptr;
    }
    for (int i = 0; i < configParses; ++i) {
        xmlDocPtr tree = xmlReadFile(config, nullptr, kPlainParseOptions);
        parsed = parsed && tree != nullptr;
        xmlFreeDoc(tree);
    }
    const double ms = msSince(start);
    const double cpuMs = cpuMsNow() - cpuStart;
    std::printf("%.6f %.6f\n", ms, cpuMs);
    std::fflush(stdout);
    _exit(parsed ? 0 : 1);
}

// Runs parseLikeARun in a fresh process of this program; the milliseconds of
// the parses alone, status 0 unless a parse failed.
Run timeParses(const fs::path& pkg, int packageParses, int configParses)
{
    Run run = bench::spawn(pkg,
                           {"/proc/self/exe", "--parses", (pkg / "package.xml").string(), std::to_string(packageParses),
                            (pkg / "config.xml").string(), std::to_string(configParses)},
                           fs::path(), true);
    // The figures are the child's own: the parses without its start.
    const bool measured = run.status == 0 && std::sscanf(run.out.c_str(), "%lf %lf", &run.ms, &run.cpuMs) == 2;
    run.status = measured ? 0 : -1;
    return run;
}

void printRun(const char* title, const Series& s, const fs::path& pkg, const fs::path& host)
{
    const std::string doc = readFile(pkg / "inventory.xml");
    const bool paused = readFile(host / "host.journal").find("sleep: 1\n") != std::string::npos;
    std::printf("%s (%zu runs, exit status %s, %d records, pause %s):\n", title, s.ms.size(), s.ok ? "0" : "NOT 0",
                countOf(doc, "<Device "), paused ? "stood in" : "NOT SEEN");
    std::printf("  time beyond the one-second pause: median %.1f ms, min %.1f ms, max %.1f ms\n", median(s.ms),
                fastest(s.ms), *std::max_element(s.ms.begin(), s.ms.end()));
    std::printf("  CPU time (user + system):         median %.1f ms, min %.1f ms\n", median(s.cpuMs),
                fastest(s.cpuMs));
    std::printf("  peak memory (max RSS):            %.1f MiB\n", static_cast<double>(s.maxRssKiB) / 1024.0);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 6 && std::strcmp(argv[1], "--parses") == 0) {
        return parseLikeARun(argv[2], std::atoi(argv[3]), argv[4], std::atoi(argv[5]));
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const int devices = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000;
    const fs::path work = bench::makeWorkFolder("inventory-bench");
    if (work.empty()) {
        return 1;
    }
    const fs::path pkg = work / "package";
    const fs::path host = work / "host";
    // The commands of the lower bound journal to a folder of their own.
    const fs::path spareHost = work / "spare-host";
    layOut(pkg, host, devices);
    fs::create_directories(spareHost);
    writeFile(spareHost / "host.scenario", "");

    std::printf("ctrlpkg -i: %d controllers (%d per library), package.xml of %d devices (%.0f KiB), "
                "doRPM.sh that does nothing\n",
                2 * kControllersPerLibrary, kControllersPerLibrary, devices,
                static_cast<double>(fs::file_size(pkg / "package.xml")) / 1024.0);

    // One run with the debug log tells the parses; its host journal tells the
    // shell commands.
    runOnce(pkg, host, true);
    const std::string log = readFile(pkg / "debug_inv.log");
    const int contextQueries = countOf(log, "GetSupportedDevices() Found Some Context Nodes");
    const int configParses = countOf(log, "/config.xml exist") + contextQueries;
    // Every query of an inventory run parses its file again and then evaluates
    // one expression; each default construction parses package.xml.
    const int packageParses = countOf(log, "CSoftwareComponentInfo() Entering Constructor Method") +
                              countOf(log, "GetNodeSet() Entering") - contextQueries;
    const Commands commands = bench::commandsOf(readFile(host / "host.journal"));
    std::printf("parses per run (debug log): %d of package.xml, %d of config.xml\n", packageParses, configParses);
    std::printf("shell commands per run (host journal): to the shell %s; answered by the host double %s\n",
                summary(commands.toShell).c_str(), summary(commands.answered).c_str());

    Series plain;
    Series debug;
    Series start;
    Series shell;
    Series parses;
    runOnce(pkg, host, false);
    for (int i = 0; i < runs; ++i) {
        plain.add(runOnce(pkg, host, false));
        debug.add(runOnce(pkg, host, true));
        start.add(bench::spawn(pkg, {"/bin/true"}, spareHost));
        Run commandsRun;
        commandsRun.status = 0;
        for (const std::string& command : commands.toShell) {
            Run r = bench::spawn(pkg, {"/bin/sh", "-c", command}, spareHost);
            commandsRun.ms += r.ms;
            commandsRun.cpuMs += r.cpuMs;
            commandsRun.status = r.status == 0 ? commandsRun.status : r.status;
        }
        shell.add(commandsRun);
        parses.add(timeParses(pkg, packageParses, configParses));
    }
    runOnce(pkg, host, false);
    printRun("the run", plain, pkg, host);
    runOnce(pkg, host, true);
    printRun("the run with the debug log (-d)", debug, pkg, host);

    Series bound;
    bound.add(start);
    bound.add(shell);
    bound.add(parses);
    std::printf("lower bound (medians of %d, measured between the runs)%s:           wall      CPU\n", runs,
                bound.ok ? "" : " NOT MEASURED");
    auto line = [](const std::string& what, const Series& s) {
        std::printf("  %-62s %6.1f ms %6.1f ms\n", what.c_str(), median(s.ms), median(s.cpuMs));
    };
    line("a trivial process start (/bin/true, host double preloaded)", start);
    line("the shell commands to the shell (/bin/sh -c each)", shell);
    line(std::to_string(packageParses) + " + " + std::to_string(configParses) +
             " plain libxml2 parses in a fresh process, two trees kept",
         parses);
    line("sum", bound);
    std::printf("  peak memory of the plain parses' process (max RSS): %.1f MiB\n",
                static_cast<double>(parses.maxRssKiB) / 1024.0);
    std::printf("ratio of the run to the lower bound: %.2f wall, %.2f CPU (medians)\n",
                median(plain.ms) / median(bound.ms), median(plain.cpuMs) / median(bound.cpuMs));
    std::printf("the run beyond the lower bound: %.1f ms wall, %.1f ms CPU (medians)\n",
                median(plain.ms) - median(bound.ms), median(plain.cpuMs) - median(bound.cpuMs));

    fs::remove_all(work);
    return 0;
}
