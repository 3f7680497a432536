// The demo package of the README's run command: the package config.xml,
// the fixture folder and the simulated storelib, run on the host double.
#include <dirent.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Documents.h"
#include "HostScenario.h"
#include "PackageFolder.h"

namespace {

TEST(DemoPackage, InventoryReportsTheScenariosControllers)
{
    const std::string strFixture = std::string(CTRL_SOURCE_DIR) + "/tests/fixtures/demo";
    PackageFolder pkg;
    // The fixture's config.xml is a link to the one the package installs.
    std::filesystem::copy(strFixture + "/package", pkg.path(), std::filesystem::copy_options::recursive);
    pkg.link(CTRLSCAN_LIB, "libCtrlScan.so");
    pkg.link(CTRLFLASH_LIB, "libCtrlFlash.so");
    for (const char* pszLib : {"libstorelib.so", "libstorelibir.so", "libstorelibir-2.so", "libstorelibir-3.so"}) {
        pkg.link(std::string(STORELIBSIM_PACKAGE_DIR) + "/" + pszLib, pszLib);
    }
    // The gateway loads libstorelibit from the enumerator folder.
    pkg.link(std::string(STORELIBSIM_PACKAGE_DIR) + "/libstorelibit.so", "enumerator/libstorelibit.so");
    HostScenario host;
    std::filesystem::copy_file(strFixture + "/host.scenario", host.path() + "/host.scenario");
    pkg.environment("LD_PRELOAD", HOSTSIM_LIB);

    // One controller per library, in the order the folder lists the names.
    const std::string strIR =
        "<Device  vendorID=\"1f3a\" deviceID=\"e2\" subVendorID=\"1f3a\" subDeviceID=\"c01\"  display=\"\" >"
        "<Application componentType=\"FRMW\"  version=\"16.00.01.00\"  display=\"SAS HBA 8-port Controller 0\"/>"
        "</Device>";
    const std::string strIT =
        "<Device  vendorID=\"1f3a\" deviceID=\"e4\" subVendorID=\"1f3a\" subDeviceID=\"c02\"  display=\"\" >"
        "<Application componentType=\"FRMW\"  version=\"16.00.02.00\"  display=\"SAS HBA 16-port Controller 0\"/>"
        "</Device>";
    std::string strRecords;
    DIR* pDir = opendir(pkg.file("enumerator").c_str());
    ASSERT_NE(pDir, nullptr);
    for (dirent* pEntry = readdir(pDir); pEntry != nullptr; pEntry = readdir(pDir)) {
        const std::string strName = pEntry->d_name;
        strRecords += strName == "libstorelib.so.4" ? strIR : strName == "libstorelibit.so" ? strIT : "";
    }
    closedir(pDir);

    RunResult result = pkg.run({"-i"});
    EXPECT_EQ(result.nExitStatus, 0);
    EXPECT_EQ(result.strStdout,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NXBInventory lang=\"en\">" + strRecords +
              "</NXBInventory>");
    EXPECT_TRUE(wellFormed(result.strStdout));
}

}  // namespace
