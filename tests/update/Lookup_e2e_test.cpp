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
const char kNoComponentID[] =
    "HBACtrlUpdate::FetchPayloadFileName - the matched device of package.xml has no componentID, no image is chosen";
const char kSelectsNone[] =
    "HBACtrlUpdate::FetchPayloadFileName - the componentID, as the query reads it, selects no device of package.xml, "
    "no image is chosen";
const char kSelectsAnother[] =
    "HBACtrlUpdate::FetchPayloadFileName - the componentID selects another device of package.xml than the matched "
    "one, no image is chosen";
const char kNotOwnIds[] =
    "HBACtrlUpdate::FetchPayloadFileName - the matched device of package.xml does not write the controller's PCI ids "
    "itself, no image is chosen";
const char kNamePartly[] =
    "HBACtrlUpdate::FetchPayloadFileName - the image name read is not the whole name that package.xml writes, no "
    "image is chosen";
const char kUnidentified[] =
    "HBACtrlUpdate::FetchPayloadFileName - the controller's PCI ids were not read (all 0), no image is chosen";
const char* const kReasons[] = {kTwoDevicesOneId, kTwoFiles,  kNoComponentID, kSelectsNone,
                                kSelectsAnother,  kNotOwnIds, kNamePartly,    kUnidentified};

// package.xml written by hand: an optional internal DTD subset, then the
// Device elements as given.
std::string handWritten(const std::string& subset, const std::string& devices, const std::string& rootAttributes = "")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" +
           (subset.empty() ? std::string() : "<!DOCTYPE SoftwareComponent [" + subset + "]>\n") +
           "<SoftwareComponent vendorVersion=\"16.00.10.00\"" + rootAttributes + ">\n"
           "  <ComponentType value=\"FRMW\"><Display>Firmware</Display></ComponentType>\n"
           "  <SupportedDevices>\n" + devices + "  </SupportedDevices>\n</SoftwareComponent>\n";
}

// One Device: its attributes as written, a PCIInfo with these attributes and
// an image.
std::string deviceXml(const std::string& attributes, const std::string& pciInfo, const std::string& image)
{
    return "    <Device" + attributes + "><Display>SAS HBA</Display>\n      <PCIInfo " + pciInfo +
           "/>\n      <PayloadConfiguration><Image filename=\"" + image + "\"/></PayloadConfiguration>\n"
           "    </Device>\n";
}

// A Device with kPort16's ids whose PayloadConfiguration holds this Image
// element, written as given.
std::string imageDevice(const std::string& image)
{
    return "    <Device componentID=\"20742\"><Display>SAS HBA</Display>\n      <PCIInfo deviceID=\"00e4\" "
           "subDeviceID=\"0c02\" vendorID=\"1f3a\" subVendorID=\"1f3a\"/>\n      <PayloadConfiguration>" +
           image + "</PayloadConfiguration>\n    </Device>\n";
}

// kPort16's ids, and another controller's.
const char kPort16Ids[] = "deviceID=\"00e4\" subDeviceID=\"0c02\" vendorID=\"1f3a\" subVendorID=\"1f3a\"";
const char kOtherIds[] = "deviceID=\"0099\" subDeviceID=\"0001\" vendorID=\"1f3a\" subVendorID=\"1f3a\"";

// kPort16 when its controller-information query failed: every id 0.
const char kUnidentifiedRecord[] =
    "<Device  vendorID=\"0\" deviceID=\"0\" subVendorID=\"0\" subDeviceID=\"0\" display=\"\" ><Application "
    "componentType=\"FRMW\" version=\"Not Defined\" display=\"\" ><SPStatus result = \"false\" ><Message id=\"0\" "
    ">The operation Failed</Message></SPStatus></Application></Device>";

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
    // package.xml as written, in place of `catalogue`.
    std::string packageXml = {};
    // The record of the update document, when it is not kPort16's.
    std::string record = {};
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
        // The reader and the query read componentID differently: the image
        // would come from the other device.
        {"the matched device has no componentID, another an empty one", {}, {"HBA16P.rom", "wrong.rom"}, "",
         kNoComponentID, {},
         handWritten("", deviceXml("", kPort16Ids, "HBA16P.rom") +
                             deviceXml(" componentID=\"\"", kOtherIds, "wrong.rom"))},
        {"the matched device's componentID is a DTD default", {}, {"HBA16P.rom", "wrong.rom"}, "", kSelectsAnother, {},
         handWritten("<!ATTLIST Device componentID CDATA \"20742\">",
                     deviceXml("", kPort16Ids, "HBA16P.rom") +
                         deviceXml(" componentID=\"20742\"", kOtherIds, "wrong.rom"))},
        {"the matched device's componentID is in a namespace", {}, {"HBA16P.rom", "wrong.rom"}, "", kSelectsAnother,
         {},
         handWritten("", deviceXml(" v:componentID=\"20742\"", kPort16Ids, "HBA16P.rom") +
                             deviceXml(" componentID=\"20742\"", kOtherIds, "wrong.rom"),
                     " xmlns:v=\"urn:example:v\"")},
        {"the matched device's componentID ends in an entity", {}, {"HBA16P.rom", "wrong.rom"}, "", kSelectsAnother,
         {},
         handWritten("<!ENTITY rev \"-b\">", deviceXml(" componentID=\"20742&rev;\"", kPort16Ids, "HBA16P.rom") +
                                                  deviceXml(" componentID=\"20742\"", kOtherIds, "wrong.rom"))},
        {"the matched device stands in a nested catalogue beside a top-level one with its id", {},
         {"HBA16P.rom", "wrong.rom"}, "", kSelectsAnother, {},
         handWritten("", deviceXml(" componentID=\"20742\"", kOtherIds, "wrong.rom") +
                             "    <Device componentID=\"20700\"><SoftwareComponent><SupportedDevices>\n" +
                             deviceXml(" componentID=\"20742\"", kPort16Ids, "HBA16P.rom") +
                             "    </SupportedDevices></SoftwareComponent></Device>\n")},
        {"the matched device's sub-vendor id is carried over from the device before", {},
         {"HBA16P.rom", "wrong.rom"}, "", kNotOwnIds, {},
         handWritten("", deviceXml(" componentID=\"20700\"",
                                   "deviceID=\"00e5\" subDeviceID=\"0c02\" vendorID=\"1f3a\" subVendorID=\"1f3a\"",
                                   "wrong.rom") +
                             deviceXml(" componentID=\"20742\"",
                                       "deviceID=\"00e4\" subDeviceID=\"0c02\" vendorID=\"1f3a\"", "HBA16P.rom"))},
        {"the match is its device's second PCIInfo, after a device without any", {}, {"HBA16P.rom", "wrong.rom"},
         "HBA16P.rom", "", {},
         handWritten("", "    <Device componentID=\"20700\"><Display>No PCI</Display></Device>\n" +
                             deviceXml(" componentID=\"20742\"",
                                       std::string(kOtherIds) + "/>\n      <pciinfo " + kPort16Ids, "HBA16P.rom") +
                             deviceXml(" componentID=\"20743\"", kOtherIds, "wrong.rom"))},
        {"the matched device's componentID is a DTD default and no device writes it", {}, {"HBA16P.rom"}, "",
         kSelectsNone, {},
         handWritten("<!ATTLIST Device componentID CDATA \"20742\">", deviceXml("", kPort16Ids, "HBA16P.rom"))},
        {"the matched device's componentID is only in a namespace", {}, {"HBA16P.rom"}, "", kSelectsNone, {},
         handWritten("", deviceXml(" v:componentID=\"20742\"", kPort16Ids, "HBA16P.rom"), " xmlns:v=\"urn:example:v\"")},
        // The query's comparison does not see an entity at the start of the value.
        {"the matched device's componentID is one entity", {}, {"HBA16P.rom"}, "", kSelectsNone, {},
         handWritten("<!ENTITY id \"20742\">", deviceXml(" componentID=\"&id;\"", kPort16Ids, "HBA16P.rom"))},
        // Ids carried over along the matched device's own PCIInfo elements are its own.
        {"the vendor ids are carried over from the matched device's first PCIInfo", {}, {"HBA16P.rom", "wrong.rom"},
         "HBA16P.rom", "", {},
         handWritten("", deviceXml(" componentID=\"20700\"", kOtherIds, "wrong.rom") +
                             deviceXml(" componentID=\"20742\"",
                                       std::string(kOtherIds) + "/>\n      <PCIInfo deviceID=\"00e4\" subDeviceID=\"0c02\"",
                                       "HBA16P.rom"))},
        {"the vendor id carried over within the device is written only in a namespace", {},
         {"HBA16P.rom", "wrong.rom"}, "", kNotOwnIds, {},
         handWritten("", deviceXml(" componentID=\"20742\"",
                                   "deviceID=\"0099\" subDeviceID=\"0001\" v:vendorID=\"1f3a\" subVendorID=\"1f3a\""
                                   "/>\n      <PCIInfo deviceID=\"00e4\" subDeviceID=\"0c02\"",
                                   "HBA16P.rom"),
                     " xmlns:v=\"urn:example:v\"")},
        // The image name is used only as XPath reads it from the same Image.
        {"the image name ends in an entity", {}, {"wrong.rom"}, "", kNamePartly, {},
         handWritten("<!ENTITY sfx \"_a.rom\">", imageDevice("<Image filename=\"*&sfx;\"/>"))},
        {"a filename attribute in a namespace comes first", {}, {"b.rom", "wrong.rom"}, "", kNamePartly, {},
         handWritten("", imageDevice("<Image xmlns:p=\"urn:x\" p:filename=\"wrong.rom\" filename=\"b.rom\"/>"))},
        {"the filename is a DTD default", {}, {"wrong.rom"}, "", kNamePartly, {},
         handWritten("<!ATTLIST Image filename CDATA \"wrong.rom\">", imageDevice("<Image/>"))},
        {"a comment stands before the image's text", {}, {"b.rom", "wrong.rom"}, "", kNamePartly, {},
         handWritten("", imageDevice("<Image><!--wrong.rom-->b.rom</Image>"))},
        {"a processing instruction stands before the image's text", {}, {"b.rom", "wrong.rom"}, "", kNamePartly, {},
         handWritten("", imageDevice("<Image><?pi wrong.rom?>b.rom</Image>"))},
        {"the image holds only a comment", {}, {"wrong.rom"}, "", kNamePartly, {},
         handWritten("", imageDevice("<Image><!--wrong.rom--></Image>"))},
        {"the image's text goes on after an entity", {}, {"b", "b_a.rom"}, "", kNamePartly, {},
         handWritten("<!ENTITY b \"b\">", imageDevice("<Image>&b;_a.rom</Image>"))},
        {"an escaped ampersand in the filename", {}, {"b&c.rom", "b.rom"}, "b&c.rom", "", {},
         handWritten("", imageDevice("<Image filename=\"b&amp;c.rom\"/>"))},
        {"a character reference in the filename", {}, {"b.rom", "wrong.rom"}, "b.rom", "", {},
         handWritten("", imageDevice("<Image filename=\"&#x62;.rom\"/>"))},
        {"a character reference in the image's text", {}, {"b.rom", "wrong.rom"}, "b.rom", "", {},
         handWritten("", imageDevice("<Image>&#x62;.rom</Image>"))},
        {"an entity is the whole filename", {}, {"b.rom", "wrong.rom"}, "b.rom", "", {},
         handWritten("<!ENTITY img \"b.rom\">", imageDevice("<Image filename=\"&img;\"/>"))},
        {"an entity is the image's whole text", {}, {"b.rom", "wrong.rom"}, "b.rom", "", {},
         handWritten("<!ENTITY img \"b.rom\">", imageDevice("<Image>&img;</Image>"))},
        {"the image's text is one CDATA section", {}, {"b.rom", "wrong.rom"}, "b.rom", "", {},
         handWritten("", imageDevice("<Image><![CDATA[b.rom]]></Image>"))},
        {"a comment after the image's text", {}, {"b.rom", "wrong.rom"}, "b.rom", "", {},
         handWritten("", imageDevice("<Image>b.rom<!--wrong.rom--></Image>"))},
        {"an unidentified controller matches no entry whose ids read as 0", {}, {"HBA16P.rom"}, "", kUnidentified,
         {{"status.storelibit.1.0", "0x8000"}},
         handWritten("", deviceXml(" componentID=\"20742\"",
                                   "deviceID=\"0000\" subDeviceID=\"zz\" vendorID=\"\" subVendorID=\"0\"",
                                   "HBA16P.rom")),
         kUnidentifiedRecord},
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
        if (c.packageXml.empty()) {
            pkg.catalogue(c.catalogue);
        } else {
            pkg.write("package.xml", c.packageXml);
        }
        // Any read of this file shows in the host journal.
        if (c.reason == kTwoFiles) {
            pkg.host().set("fread.short", c.payload[0] + ":0");
        }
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
        EXPECT_EQ(doc, updateDocument({c.record.empty() ? updateRecord(kPort16, 0, flashed) : c.record}));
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
                  std::count_if(c.scenario.begin(), c.scenario.end(),
                                [](const std::pair<std::string, std::string>& key) {
                                    return key.first == "status.storelib.1.19";
                                }));
        EXPECT_EQ(pkg.hardResets().size(), flashed ? 1u : 0u);

        const std::vector<std::string> reads = pkg.host().journal("fread.short ");
        EXPECT_EQ(reads, std::vector<std::string>{});

        const std::vector<std::string> own = pkg.log("CtrlFlash.cpp");
        for (const char* reason : kReasons) {
            EXPECT_EQ(std::count(own.begin(), own.end(), std::string(reason)), c.reason == reason ? 1 : 0) << reason;
        }
    }
}

}  // namespace
