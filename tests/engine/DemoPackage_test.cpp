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

// The demo folder as tools/demo.sh lays it out.
class DemoPackage : public ::testing::Test {
protected:
    DemoPackage()
    {
        const std::string strFixture = std::string(CTRL_SOURCE_DIR) + "/tests/fixtures/demo";
        // The fixture's config.xml is a link to the one the package installs.
        std::filesystem::copy(strFixture + "/package", m_pkg.path(), std::filesystem::copy_options::recursive);
        m_pkg.link(CTRLSCAN_LIB, "libCtrlScan.so");
        m_pkg.link(CTRLFLASH_LIB, "libCtrlFlash.so");
        for (const char* pszLib : {"libstorelib.so", "libstorelibir.so", "libstorelibir-2.so", "libstorelibir-3.so"}) {
            m_pkg.link(std::string(STORELIBSIM_PACKAGE_DIR) + "/" + pszLib, pszLib);
        }
        // The gateway loads libstorelibit from the enumerator folder.
        m_pkg.link(std::string(STORELIBSIM_PACKAGE_DIR) + "/libstorelibit.so", "enumerator/libstorelibit.so");
        std::filesystem::copy_file(strFixture + "/host.scenario", m_host.path() + "/host.scenario");
        m_pkg.environment("LD_PRELOAD", HOSTSIM_LIB);
    }

    // The first record, in the order the enumerator folder lists the names,
    // is the libstorelib controller exactly when its name comes first.
    bool irListedFirst() const
    {
        bool bIrFirst = false;
        bool bSeen = false;
        DIR* pDir = opendir(m_pkg.file("enumerator").c_str());
        for (dirent* pEntry = pDir != nullptr ? readdir(pDir) : nullptr; pEntry != nullptr && !bSeen;
             pEntry = readdir(pDir)) {
            const std::string strName = pEntry->d_name;
            if (strName == "libstorelib.so.4" || strName == "libstorelibit.so") {
                bIrFirst = strName == "libstorelib.so.4";
                bSeen = true;
            }
        }
        if (pDir != nullptr) {
            closedir(pDir);
        }
        return bIrFirst;
    }

    HostScenario m_host;
    PackageFolder m_pkg;
};

TEST_F(DemoPackage, InventoryReportsTheScenariosControllers)
{
    const std::string strIR =
        "<Device  vendorID=\"1f3a\" deviceID=\"e2\" subVendorID=\"1f3a\" subDeviceID=\"c01\"  display=\"\" >"
        "<Application componentType=\"FRMW\"  version=\"16.00.01.00\"  display=\"SAS HBA 8-port Controller 0\"/>"
        "</Device>";
    const std::string strIT =
        "<Device  vendorID=\"1f3a\" deviceID=\"e4\" subVendorID=\"1f3a\" subDeviceID=\"c02\"  display=\"\" >"
        "<Application componentType=\"FRMW\"  version=\"16.00.02.00\"  display=\"SAS HBA 16-port Controller 0\"/>"
        "</Device>";

    RunResult result = m_pkg.run({"-i"});
    EXPECT_EQ(result.nExitStatus, 0);
    EXPECT_EQ(result.strStdout, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NXBInventory lang=\"en\">" +
                                    (irListedFirst() ? strIR + strIT : strIT + strIR) + "</NXBInventory>");
    EXPECT_TRUE(wellFormed(result.strStdout));
}

// Both controllers are flashed with their own image and reset at their own adapter.
TEST_F(DemoPackage, UpdateFlashesAndResetsBothControllers)
{
    const std::string strIR =
        "<Device  vendorID=\"1f3a\" deviceID=\"e2\" subVendorID=\"1f3a\" subDeviceID=\"c01\" display=\"\" >"
        "<Application componentType=\"FRMW\" version=\"16.00.01.00\" display=\"SAS HBA 8-port Controller 0\" >"
        "<SPStatus result = \"true\" ><Message id=\"0\" >The operation was successful.</Message></SPStatus>"
        "</Application></Device>";
    const std::string strIT =
        "<Device  vendorID=\"1f3a\" deviceID=\"e4\" subVendorID=\"1f3a\" subDeviceID=\"c02\" display=\"\" >"
        "<Application componentType=\"FRMW\" version=\"16.00.02.00\" display=\"SAS HBA 16-port Controller 0\" >"
        "<SPStatus result = \"true\" ><Message id=\"0\" >The operation was successful.</Message></SPStatus>"
        "</Application></Device>";
    // Adapter 0 is the 8-port controller, adapter 1 the 16-port one.
    const std::string strResetIR = "/dev/mpt3ctl adapter=0 port=0 size=12 maxsize=0 -> 0";
    const std::string strResetIT = "/dev/mpt3ctl adapter=1 port=0 size=12 maxsize=0 -> 0";
    const bool bIrFirst = irListedFirst();

    RunResult result = m_pkg.run({"-u"});
    EXPECT_EQ(result.nExitStatus, 0);
    EXPECT_EQ(result.strStdout, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NXBExecution lang=\"en\">" +
                                    (bIrFirst ? strIR + strIT : strIT + strIR) + "</NXBExecution>");
    EXPECT_TRUE(wellFormed(result.strStdout));
    EXPECT_EQ(m_host.journal("mpt: hardreset "),
              (std::vector<std::string>{bIrFirst ? strResetIR : strResetIT, bIrFirst ? strResetIT : strResetIR}));
}

}  // namespace
