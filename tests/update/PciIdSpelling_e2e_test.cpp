// How ctrlpkg -u reads the PCI ids of package.xml: hexadecimal digits after
// leading white space and an optional 0x. A signed id reads as 0, so its
// device is no match and the next device's image is flashed; checked on the
// bytes the storelib double received.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "UpdatePackage.h"

namespace {

// kPort16 with the device id 0xaa.
const SimController kPortAA{0x05000000, "0x1f3a", "0x00aa", "0x1f3a", "0x0c02", "SAS HBA 16-port",
                            "16.00.02.00", "0x82", "0", "0"};

TEST(UpdatePciIdSpelling, ASignedIdMatchesNothingAndBlanksOrPrefixStillMatch)
{
    struct Case {
        const char* title;
        // The seventh device's id, as written.
        std::string CatalogueDevice::*id;
        std::string spelling;
        // The image flashed: the seventh device's a.rom or the eighth's b.rom.
        std::string flashed;
    };
    const Case cases[] = {
        {"a plus sign", &CatalogueDevice::device, "+00AA", "b.rom"},
        {"a plus sign before the prefix", &CatalogueDevice::device, "+0x00AA", "b.rom"},
        {"a minus sign that wraps to the id in 64 bits", &CatalogueDevice::device, "-FFFFFFFFFFFFFF56", "b.rom"},
        {"a sign after the prefix", &CatalogueDevice::device, "0x+00AA", "b.rom"},
        {"a plus sign on the sub-vendor id", &CatalogueDevice::subvendor, "+1f3a", "b.rom"},
        {"leading blanks", &CatalogueDevice::device, "  00AA", "a.rom"},
        {"a prefix", &CatalogueDevice::device, "0x00AA", "a.rom"},
        {"a prefix in upper case after a tab", &CatalogueDevice::device, "&#9;0X00aa", "a.rom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        UpdatePackage pkg;
        pkg.enumerate("libstorelibit.so");
        pkg.scenario("storelibit.controllers", "0");
        pkg.controller(kPortAA);
        pkg.adapters({"0x8200"});

        // Six devices with other device ids, then the seventh as spelt and
        // the eighth with the controller's ids as written plainly.
        std::vector<CatalogueDevice> devices;
        for (int n = 1; n <= 6; ++n) {
            devices.push_back({"2070" + std::to_string(n), "1f3a", "00a" + std::to_string(n), "1f3a", "0c02",
                               "decoy.rom"});
        }
        CatalogueDevice seventh{"20707", "1f3a", "00aa", "1f3a", "0c02", "a.rom"};
        seventh.*c.id = c.spelling;
        devices.push_back(seventh);
        devices.push_back({"20708", "1f3a", "00AA", "1f3a", "0c02", "b.rom"});
        pkg.catalogue(devices);
        pkg.image("decoy.rom", 3000);
        const std::string a = pkg.image("a.rom", 3100);
        const std::string b = pkg.image("b.rom", 3200);
        const std::string& bytes = c.flashed == "a.rom" ? a : b;

        RunResult result = pkg.run({"-u", "-o", "update.xml", "-d"});
        EXPECT_EQ(result.nExitStatus, 0);
        const std::string doc = pkg.read("update.xml");
        EXPECT_EQ(doc, updateDocument({updateRecord(kPortAA, 0, true)}));
        std::vector<std::string> statuses;
        EXPECT_TRUE(parsedUpdate(doc, &statuses));
        EXPECT_EQ(statuses, std::vector<std::string>{parsedStatus(true)});
        EXPECT_EQ(pkg.flashes({"lib", "ctrlId", "dataSize", "digest"}),
                  std::vector<std::string>{"lib=storelibit ctrlId=0x05000000 dataSize=" +
                                           std::to_string(bytes.size()) +
                                           " digest=" + storelibsim::digest(bytes.data(), bytes.size())});
        EXPECT_EQ(pkg.hardResets(),
                  std::vector<std::string>{"hardreset /dev/mpt3ctl adapter=0 port=0 size=12 maxsize=0 -> 0"});
        const std::vector<std::string> own = pkg.log("CtrlFlash.cpp");
        EXPECT_NE(std::find(own.begin(), own.end(), "Payload file Name fetched :" + c.flashed + "\n"), own.end());
    }
}

}  // namespace
