// Which image ctrlpkg -u flashes onto a controller: the first supported device
// of package.xml whose four PCI ids all equal the controller's, its image
// from payload/, and no image at all when the catalogue or the payload folder
// leaves a choice to chance. Checked on the bytes the storelib double received.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "UpdatePackage.h"

namespace {

const char kTwoDevicesOneId[] =
    "HBACtrlUpdate::FetchPayloadFileName - more than one device of package.xml has this componentID, no image is "
    "chosen";
const char kTwoFiles[] =
    "HBACtrlUpdate::ExecuteDeviceUpdate - more than one payload file matches the image name, none is flashed";

// kPort16Image with other ids or another image name.
CatalogueDevice port16(const std::string& image, const std::string& componentID = "20742")
{
    CatalogueDevice d = kPort16Image;
    d.image = image;
    d.componentID = componentID;
    return d;
}

CatalogueDevice differing(std::string CatalogueDevice::*id, const std::string& value)
{
    CatalogueDevice d = port16("decoy.rom", "20700");
    d.*id = value;
    return d;
}

struct LookupCase {
    const char* title;
    std::vector<CatalogueDevice> catalogue;
    std::vector<std::string> payload;
    // The payload file flashed, or "" for none.
    std::string flashed;
    // The plug-in's line that says why no image was chosen, if any.
    std::string reason;
    std::vector<std::pair<std::string, std::string>> scenario;
};

TEST(UpdateLookup, TheImageIsTheFirstFullMatchAndNeverAMatterOfChance)
{
    CatalogueDevice upper = port16("HBA16P.rom");
    upper.vendor = "1F3A";
    upper.device = "00E4";
    upper.subvendor = "01F3A";
    upper.subdevice = "0C02";
    CatalogueDevice zeros = port16("HBA16P.rom");
    zeros.device = "0x0000e4";
    zeros.subdevice = "000c02";

    const std::vector<std::string> files = {"decoy.rom", "HBA16P.rom"};
    const std::vector<LookupCase> cases = {
        {"an entry before differs only in the device id",
         {differing(&CatalogueDevice::device, "00e5"), port16("HBA16P.rom")}, files, "HBA16P.rom", "", {}},
        {"an entry before differs only in the sub-device id",
         {differing(&CatalogueDevice::subdevice, "0c03"), port16("HBA16P.rom")}, files, "HBA16P.rom", "", {}},
        {"an entry before differs only in the vendor id",
         {differing(&CatalogueDevice::vendor, "1f3b"), port16("HBA16P.rom")}, files, "HBA16P.rom", "", {}},
        {"an entry before differs only in the sub-vendor id",
         {differing(&CatalogueDevice::subvendor, "1f3b"), port16("HBA16P.rom")}, files, "HBA16P.rom", "", {}},
        {"two entries match: the first one's image",
         {port16("HBA16P.rom", "20742"), port16("decoy.rom", "20743")}, files, "HBA16P.rom", "", {}},
        {"ids in upper case and with leading zeros", {upper}, files, "HBA16P.rom", "", {}},
        {"ids with a prefix and more leading zeros", {zeros}, files, "HBA16P.rom", "", {}},
        {"the one wildcard matches one file; . and .. do not count", {port16("*")}, {"HBA16P.rom"}, "HBA16P.rom",
         "", {}},
        {"the driver-version query fails: the flash still goes ahead", {port16("HBA16P.rom")}, files, "HBA16P.rom",
         "", {{"status.storelib.1.19", "0x8002"}}},
        {"another device with the same componentID comes first",
         {{"20742", "1f3a", "00e2", "1f3a", "0c01", "decoy.rom"}, port16("HBA16P.rom")}, files, "", kTwoDevicesOneId,
         {}},
        {"another device with the same componentID comes after",
         {port16("HBA16P.rom"), {"20742", "1f3a", "00e2", "1f3a", "0c01", "decoy.rom"}}, files, "", kTwoDevicesOneId,
         {}},
        {"a wildcard template matches two files", {port16("HBA16P*.rom")}, {"HBA16P_a.rom", "HBA16P_b.rom"}, "",
         kTwoFiles, {}},
        {"two files differ only in case", {port16("HBA16P.rom")}, {"HBA16P.rom", "hba16p.ROM"}, "", kTwoFiles, {}},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.title);
        UpdatePackage pkg;
        pkg.enumerate("libstorelibit.so");
        pkg.scenario("storelibit.controllers", "0");
        for (const auto& key : c.scenario) {
            pkg.scenario(key.first, key.second);
        }
        pkg.controller(kPort16);
        pkg.adapters({"0x8200"});
        pkg.catalogue(c.catalogue);
        std::string flashedBytes;
        // Sizes apart, so that no two files share their bytes.
        for (size_t i = 0; i < c.payload.size(); ++i) {
            const std::string bytes = pkg.image(c.payload[i], 3000 + 100 * i);
            if (c.payload[i] == c.flashed) {
                flashedBytes = bytes;
            }
        }
        const bool flashed = !c.flashed.empty();

        RunResult result = pkg.run({"-u", "-o", "update.xml", "-d"});
        EXPECT_EQ(result.nExitStatus, flashed ? 0 : 1);
        const std::string doc = pkg.read("update.xml");
        EXPECT_EQ(doc, updateDocument({updateRecord(kPort16, 0, flashed)}));
        std::vector<std::string> statuses;
        EXPECT_TRUE(parsedUpdate(doc, &statuses));
        EXPECT_EQ(statuses, std::vector<std::string>{parsedStatus(flashed)});

        EXPECT_EQ(pkg.flashes({"ctrlId", "dataSize", "digest"}),
                  flashed ? std::vector<std::string>{"ctrlId=0x05000000 dataSize=" +
                                                     std::to_string(flashedBytes.size()) + " digest=" +
                                                     storelibsim::digest(flashedBytes.data(), flashedBytes.size())}
                          : std::vector<std::string>{});
        const std::vector<std::string> journal = pkg.storelibJournal();
        EXPECT_EQ(std::count_if(journal.begin(), journal.end(),
                                [](const std::string& l) {
                                    return l.find(" cmdType=1 cmd=19 ") != std::string::npos &&
                                           l.find(" status=0x00008002") != std::string::npos;
                                }),
                  c.scenario.empty() ? 0 : 1);
        const std::vector<std::string> mpt = pkg.mpt();
        EXPECT_EQ(std::count_if(mpt.begin(), mpt.end(),
                                [](const std::string& l) { return l.compare(0, 10, "hardreset ") == 0; }),
                  flashed ? 1 : 0);

        const std::vector<std::string> own = pkg.log("CtrlFlash.cpp");
        for (const char* reason : {kTwoDevicesOneId, kTwoFiles}) {
            EXPECT_EQ(std::count(own.begin(), own.end(), std::string(reason)), c.reason == reason ? 1 : 0) << reason;
        }
    }
}

}  // namespace
