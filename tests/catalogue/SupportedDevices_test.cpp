#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libxml/xpath.h>

#include <algorithm>

#include "CatalogueTestSupport.h"
#include "FreshProcess.h"
#include "SoftwareComponentInfo.h"

using ::testing::ElementsAre;

namespace {

// Wraps Device markup in the two enclosing elements. The text goes in unescaped, so callers must
// pass well-formed XML; an empty string gives a SupportedDevices element with no Device in it.
std::string catalogue(const std::string& devices)
{
    return "<SoftwareComponent><SupportedDevices>" + devices + "</SupportedDevices></SoftwareComponent>";
}

// componentID|deviceID|subDeviceID|vendorID|subVendorID|display
std::vector<std::string> flat(const std::vector<SPCIInfo>& list)
{
    // An empty field leaves nothing between its bars, so 5|0001||||Both is component 5, device
    // 0001, no subdevice, vendor or subvendor, and the name Both. List order is kept, which lets
    // ElementsAre check the order of entries too.
    std::vector<std::string> out;
    for (const SPCIInfo& e : list) {
        out.push_back(e.strComponentID + "|" + e.strDeviceID + "|" + e.strSubDeviceID + "|" + e.strVendorID +
                      "|" + e.strSubVendorID + "|" + e.strDisplay);
    }
    return out;
}

// Builds a lookup key from the four PCI ids and leaves the component id and display name unset.
// The ids are copied as given, with no zero filling, and a null pointer must not be passed because
// each is assigned to a string.
SPCIInfo ids(const char* device, const char* subDevice, const char* vendor, const char* subVendor)
{
    SPCIInfo info;
    info.strDeviceID = device;
    info.strSubDeviceID = subDevice;
    info.strVendorID = vendor;
    info.strSubVendorID = subVendor;
    return info;
}

// Short ids are filled on the left, giving 0073 or 001f. Filling is by length and not by value:
// 01000 keeps its five characters, and 0x1F already has four and keeps its prefix. The component
// id 104 is not filled at all.
TEST(SupportedDevices, IdsAreZeroFilledToFourCharacters)
{
    CatalogueDir dir;
    dir.install("devices_zero_fill.xml");
    CSoftwareComponentInfo reader;
    EXPECT_THAT(flat(reader.GetSupportedDevices()),
                ElementsAre("104|0073|001f|1000|0028|Zero Fill HBA",
                            "104|0abc|0000|01000|0x1F|Zero Fill HBA"));
}

// The walk behaves as if one record were updated by each PCIInfo and then copied to the list, so
// an attribute that is absent keeps its previous value. The last entry shows it: 00aa, 30e0 and
// 1001 come from the Device before, while 8086 replaces 1028.
TEST(SupportedDevices, WorkingRecordCarriesIdsAndNamesAcrossEntries)
{
    CatalogueDir dir;
    dir.install("devices_carry.xml");
    CSoftwareComponentInfo reader;
    EXPECT_THAT(flat(reader.GetSupportedDevices()),
                ElementsAre(
                    // A Display before the PCIInfo is not seen.
                    "1|0097|30e0|1000|1028|",
                    // Empty Display passed over; child names in other case.
                    "2|0087|30e0|1000|1028|Named Two",
                    // No Display after it: name and missing ids carried over.
                    "2|00aa|30e0|1001|1028|Named Two",
                    // Carried into the next Device as well; componentID is not.
                    "3|00aa|30e0|1001|8086|Named Two"));
}

// A Display has to reach back to entries already listed. After both PCIInfo elements it names the
// two of them; between them it names the first and is carried forward into the second. Ids that
// were never given stay empty and do not become 0000.
TEST(SupportedDevices, DisplayAfterOrBetweenPCIInfoNamesBothEntries)
{
    struct Case {
        const char* name;
        std::string device;
    } const cases[] = {
        {"after both",
         "<Device componentID=\"5\"><PCIInfo deviceID=\"1\"/><PCIInfo deviceID=\"2\"/><Display>Both</Display></Device>"},
        {"between",
         "<Device componentID=\"5\"><PCIInfo deviceID=\"1\"/><Display>Both</Display><PCIInfo deviceID=\"2\"/></Device>"},
    };
    for (const Case& c : cases) {
        // Puts the case name into the failure message, since the cases share one expectation.
        SCOPED_TRACE(c.name);
        CatalogueDir dir;
        dir.write("package.xml", catalogue(c.device));
        CSoftwareComponentInfo reader;
        EXPECT_THAT(flat(reader.GetSupportedDevices()),
                    ElementsAre("5|0001||||Both", "5|0002||||Both"));
    }
}

// A processing instruction or an entity reference carries a name too, but
// only elements are PCIInfo or Display.
TEST(SupportedDevices, OnlyElementsCountAsPCIInfoOrDisplay)
{
    // The package is written out in full here because the DOCTYPE must stand before the root
    // element, outside what catalogue can wrap. It declares the entity, without which the
    // reference to it would not be well formed.
    CatalogueDir dir;
    dir.write("package.xml",
              "<!DOCTYPE SoftwareComponent [<!ENTITY Display \"From an entity\">]>"
              "<SoftwareComponent><SupportedDevices>"
              "<Device componentID=\"1\">&Display;<?Display not an element?><PCIInfo deviceID=\"1\"/>"
              "<?PCIInfo deviceID=\"2\"?>&Display;<Display>Real</Display></Device>"
              "<Device componentID=\"2\"><Display>Opens</Display></Device>"
              "</SupportedDevices></SoftwareComponent>");
    CSoftwareComponentInfo reader;
    // One entry only: the processing instruction with deviceID 2 adds none, and the name comes
    // from the Display element, not from the entity text.
    EXPECT_THAT(flat(reader.GetSupportedDevices()), ElementsAre("1|0001||||Real"));
    // The name map also covers component 2, which has no PCIInfo and so is absent from the device
    // list above.
    EXPECT_EQ(reader.getCompIDMarkNameInfo(),
              (std::map<std::string, std::string>{{"1", "Real"}, {"2", "Opens"}}));
    // The first Device begins with an entity reference called Display, which does not count as an
    // opening Display, so the answer comes from the second Device.
    EXPECT_EQ(reader.GetComponentDisplayString(), "Opens");
}

// What the payload lookup asks about the list: known from the last walk,
// and only while that walk's document is current.
TEST(SupportedDevices, LookupFactsComeFromTheLastWalkAndEndWithItsDocument)
{
    CatalogueDir dir;
    dir.write("package.xml",
              catalogue("<Device componentID=\"1\"><PCIInfo deviceID=\"a\" subDeviceID=\"b\" vendorID=\"c\" "
                        "subVendorID=\"d\"/><pciinfo deviceID=\"e\" subDeviceID=\"f\"/></Device>"
                        "<Device componentID=\"2\"><PCIInfo deviceID=\"9\"/></Device>"
                        "<Device componentID=\"2\"/>"
                        "<Device componentID=\"3\"><SoftwareComponent><SupportedDevices><Device componentID=\"3\">"
                        "<PCIInfo deviceID=\"1\" subDeviceID=\"1\" vendorID=\"1\" subVendorID=\"1\"/></Device>"
                        "</SupportedDevices></SoftwareComponent></Device>"));
    CSoftwareComponentInfo reader;
    ASSERT_EQ(reader.GetSupportedDevices().size(), 4u);
    EXPECT_EQ(reader.CountSelectedDevices("1"), 1);
    EXPECT_EQ(reader.CountSelectedDevices("2"), 2);
    EXPECT_EQ(reader.CountSelectedDevices("3"), 1);
    EXPECT_EQ(reader.CountSelectedDevices("4"), 0);
    EXPECT_TRUE(reader.IsEntrySelected(1, "1"));
    EXPECT_FALSE(reader.IsEntrySelected(1, "2"));
    EXPECT_TRUE(reader.IsEntrySelected(2, "2"));
    // The nested Device is not where the query looks.
    EXPECT_FALSE(reader.IsEntrySelected(3, "3"));
    EXPECT_FALSE(reader.IsEntrySelected(4, "1"));

    SPCIInfo own;
    // Carried over within the Device: its own.
    ASSERT_TRUE(reader.GetOwnPCIInfo(1, own));
    EXPECT_EQ(own.strDeviceID + own.strSubDeviceID + own.strVendorID + own.strSubVendorID, "efcd");
    // Carried over from the Device before: not its own.
    EXPECT_FALSE(reader.GetOwnPCIInfo(2, own));
    EXPECT_TRUE(reader.GetOwnPCIInfo(3, own));
    EXPECT_FALSE(reader.GetOwnPCIInfo(4, own));

    // A query that parses again ends what the walk knew.
    EXPECT_EQ(reader.GetComponentType(), "");
    EXPECT_EQ(reader.CountSelectedDevices("2"), 0);
    EXPECT_FALSE(reader.IsEntrySelected(1, "1"));
    EXPECT_FALSE(reader.GetOwnPCIInfo(1, own));
}

// A componentID written with entities is counted as the lookup's query
// compares it, also where that comparison misses a Device whose value reads
// the same: the count and the entry's own Device are what the query selects.
TEST(SupportedDevices, SelectedDevicesAreThoseTheLookupQuerySelects)
{
    const char* const spellings[] = {"20741",   "&whole;",    "&head;41", "207&tail;",
                                     "2&mid;1", "&#x32;0741", "&empty;",  ""};
    std::string devices;
    for (const char* spelling : spellings) {
        devices += std::string("<Device componentID=\"") + spelling + "\"><PCIInfo deviceID=\"1\"/></Device>";
    }
    CatalogueDir dir;
    dir.write("package.xml", "<!DOCTYPE SoftwareComponent [<!ENTITY whole \"20741\"><!ENTITY head \"207\">"
                             "<!ENTITY tail \"41\"><!ENTITY mid \"074\"><!ENTITY empty \"\">]>" +
                                 catalogue(devices));
    CSoftwareComponentInfo reader;
    const std::vector<SPCIInfo> list = reader.GetSupportedDevices();
    const size_t nSpellings = sizeof(spellings) / sizeof(spellings[0]);
    ASSERT_EQ(list.size(), nSpellings);

    xmlDocPtr doc = xmlReadFile("package.xml", nullptr, 0);
    ASSERT_NE(doc, nullptr);
    xmlXPathContextPtr context = xmlXPathNewContext(doc);
    auto select = [&](const std::string& query) {
        std::vector<xmlNodePtr> nodes;
        xmlXPathObjectPtr result = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(query.c_str()), context);
        for (int n = 0; result != nullptr && result->nodesetval != nullptr && n < result->nodesetval->nodeNr; ++n) {
            nodes.push_back(result->nodesetval->nodeTab[n]);
        }
        xmlXPathFreeObject(result);
        return nodes;
    };
    const std::vector<xmlNodePtr> all = select("/SoftwareComponent/SupportedDevices/Device");
    ASSERT_EQ(all.size(), nSpellings);
    for (size_t i = 0; i < nSpellings; ++i) {
        for (size_t j = 0; j < nSpellings; ++j) {
            const std::string& id = list[j].strComponentID;
            SCOPED_TRACE(std::string("entry ") + spellings[i] + ", id of " + spellings[j] + " read as '" + id + "'");
            const std::vector<xmlNodePtr> selected =
                select("/SoftwareComponent/SupportedDevices/Device[@componentID = \"" + id + "\"]");
            EXPECT_EQ(reader.CountSelectedDevices(id), static_cast<int>(selected.size()));
            EXPECT_EQ(reader.IsEntrySelected(i, id),
                      std::find(selected.begin(), selected.end(), all[i]) != selected.end());
        }
    }
    xmlXPathFreeContext(context);
    xmlFreeDoc(doc);
}

// When no Device has a PCIInfo, the list gets a single entry holding just the component id of the
// last Device; its Display x is not copied. If that last Device has no id the list stays empty,
// even though an earlier one had 7. One PCIInfo anywhere turns the fallback off, so 8 is not added
// in the third case.
TEST(SupportedDevices, AllSupportedDevicesFallsBackToTheLastComponentID)
{
    struct Case {
        const char* name;
        std::string devices;
        std::vector<std::string> expected;
    } const cases[] = {
        {"no PCIInfo anywhere", "<Device componentID=\"7\"/><Device componentID=\"8\"><Display>x</Display></Device>",
         {"8|||||"}},
        {"last Device without componentID", "<Device componentID=\"7\"/><Device/>", {}},
        {"with PCIInfo", "<Device componentID=\"7\"><PCIInfo deviceID=\"1\"/></Device><Device componentID=\"8\"/>",
         {"7|0001||||"}},
        {"no Device", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogueDir dir;
        dir.write("package.xml", catalogue(c.devices));
        CSoftwareComponentInfo reader;
        EXPECT_EQ(flat(reader.GetAllSupportedDevices()), c.expected);
    }
}

// Listed ids are zero filled but the key is not, so 0087 matches and 87 does not. Letter case is
// ignored: 00AA finds 00aa. An empty answer has two meanings: 0097 with subvendor 1028 matches an
// entry that has no name, while 1029 matches nothing.
TEST(SupportedDevices, MarketingNameForPCIDeviceComparesZeroFilledIdsWithoutCase)
{
    CatalogueDir dir;
    dir.install("devices_carry.xml");
    CSoftwareComponentInfo reader;
    struct Case {
        SPCIInfo device;
        const char* expected;
    } cases[] = {
        {ids("0087", "30e0", "1000", "1028"), "Named Two"},
        {ids("87", "30e0", "1000", "1028"), ""},
        {ids("00AA", "30E0", "1001", "1028"), "Named Two"},
        {ids("0097", "30e0", "1000", "1028"), ""},
        {ids("0097", "30e0", "1000", "1029"), ""},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.device.strDeviceID + "/" + c.device.strSubVendorID);
        EXPECT_EQ(reader.getMarketingNameForPCIDevice(c.device), c.expected);
    }
}

// Both devices yield the same four ids, 0001 and three empty ones, so both match the key and the
// later name B replaces A. The empty ids in the key must equal the empty ids in the entries.
TEST(SupportedDevices, MarketingNameForPCIDeviceTakesTheLastMatch)
{
    CatalogueDir dir;
    dir.write("package.xml", catalogue("<Device componentID=\"1\"><PCIInfo deviceID=\"1\"/><Display>A</Display></Device>"
                                       "<Device componentID=\"2\"><PCIInfo deviceID=\"1\"/><Display>B</Display></Device>"));
    CSoftwareComponentInfo reader;
    SPCIInfo device = ids("0001", "", "", "");
    EXPECT_EQ(reader.getMarketingNameForPCIDevice(device), "B");
}

// The map keeps AB and ab as separate keys, but the lookup ignores case, so Ab matches both. Upper
// case sorts before lower case in a std::map of strings, which makes ab the last match and gives
// lower. An id without a name and an unknown id both give an empty string.
TEST(SupportedDevices, MarketingNamesByComponentID)
{
    CatalogueDir dir;
    dir.install("devices_names.xml");
    CSoftwareComponentInfo reader;
    std::map<std::string, std::string> names = reader.getCompIDMarkNameInfo();
    EXPECT_EQ(names, (std::map<std::string, std::string>{
                         {"10", "Second Ten"}, {"20", "Twenty"}, {"AB", "upper"}, {"ab", "lower"}}));
    struct Case {
        std::string id;
        const char* expected;
    } cases[] = {
        {"10", "Second Ten"},
        {"Ab", "lower"},  // keys in byte order, the last match decides
        {"30", ""},
        {"99", ""},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(reader.getMarketingNameForNonPCIDevice(c.id), c.expected);
    }
}

// The answer is the text of the first Display that is the first element in its Device. A Device
// opening with PCIInfo is skipped and the search goes on, but an opening Display without text ends
// it: the result is empty and Two is never reached. The element name is matched without regard to
// case.
TEST(SupportedDevices, ComponentDisplayIsTheDisplayThatOpensADevice)
{
    struct Case {
        const char* name;
        std::string devices;
        const char* expected;
    } const cases[] = {
        {"devices open with PCIInfo", "<Device><PCIInfo/><Display>late</Display></Device>", ""},
        {"second device opens with Display",
         "<Device><PCIInfo/><Display>late</Display></Device><Device><Display>Two</Display></Device>", "Two"},
        {"first opening Display has no text",
         "<Device><Display/></Device><Device><Display>Two</Display></Device>", ""},
        {"name in other case", "<Device><display>low</display></Device>", "low"},
        {"empty device", "<Device/>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogueDir dir;
        dir.write("package.xml", catalogue(c.devices));
        CSoftwareComponentInfo reader;
        EXPECT_EQ(reader.GetComponentDisplayString(), c.expected);
    }
}

// Ids are compared as numbers and the winner is printed afresh: among 0010, 7 and 12 the answer is
// 7, and a leading space is dropped from 5. A missing id counts as 0, while x does not displace
// -3. Values too large for a signed 64-bit integer stop at its limits. With no Device at all the
// answer is an empty string, not 0.
TEST(SupportedDevices, MinComponentIDReadsDecimalNumbers)
{
    struct Case {
        std::string devices;
        const char* expected;
    } const cases[] = {
        {"<Device componentID=\"12\"/><Device componentID=\"-3\"/><Device componentID=\"x\"/>", "-3"},
        {"<Device/>", "0"},
        {"<Device componentID=\"0010\"/><Device componentID=\"7\"/><Device componentID=\"12\"/>", "7"},
        {"<Device componentID=\" 5\"/><Device componentID=\"+6\"/>", "5"},
        {"<Device componentID=\"99999999999999999999\"/>", "9223372036854775807"},
        {"<Device componentID=\"-99999999999999999999\"/><Device componentID=\"1\"/>", "-9223372036854775808"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.devices);
        CatalogueDir dir;
        dir.write("package.xml", catalogue(c.devices));
        CSoftwareComponentInfo reader;
        EXPECT_EQ(reader.GetMinComponentID(), c.expected);
    }
}

// Unlike Display, this element name is matched with its exact case, so the all lower case spelling
// is not found.
TEST(SupportedDevices, RollbackInformationPresence)
{
    CatalogueDir dir;
    dir.write("package.xml", catalogue("<Device><RollbackInformation/></Device>"));
    CSoftwareComponentInfo reader;
    EXPECT_TRUE(reader.getPresenceOfRollbackInfo());
    // The same reader is asked again after the file is replaced, so the answer must follow the
    // current package and not a remembered one.
    dir.write("package.xml", catalogue("<Device><rollbackinformation/></Device>"));
    EXPECT_FALSE(reader.getPresenceOfRollbackInfo());
}

// The directory is left without a package. Every query must then return its empty value, and the
// lowest component id is an empty string here, not the 0 that a Device without an id gives.
TEST(SupportedDevices, MissingPackageGivesEmptyAnswers)
{
    CatalogueDir dir;
    CSoftwareComponentInfo reader;
    EXPECT_TRUE(reader.GetSupportedDevices().empty());
    EXPECT_TRUE(reader.GetAllSupportedDevices().empty());
    SPCIInfo device = ids("0001", "", "", "");
    EXPECT_EQ(reader.getMarketingNameForPCIDevice(device), "");
    EXPECT_TRUE(reader.getCompIDMarkNameInfo().empty());
    std::string id = "1";
    EXPECT_EQ(reader.getMarketingNameForNonPCIDevice(id), "");
    EXPECT_EQ(reader.GetComponentDisplayString(), "");
    EXPECT_EQ(reader.GetMinComponentID(), "");
    EXPECT_FALSE(reader.getPresenceOfRollbackInfo());
}

// ---- Log lines ----

const std::string G = R + "CSoftwareComponentInfo::GetSupportedDevices() ";

// The four lines about finding the component id stand for four Devices, and the four about a PCI
// device match the four entries this package gives in the carry test. The Display ahead of the
// first PCIInfo leaves no line. In the second Device the empty Display is logged as found, but
// only the next one produces a name line.
TEST(SupportedDevicesLog, WalkOfDevicesPCIInfoAndDisplays)
{
    inFreshProcess([] {
        CatalogueDir dir;
        dir.install("devices_carry.xml");
        CSoftwareComponentInfo reader;
        CatalogueLog log(dir);
        reader.GetSupportedDevices();
        EXPECT_THAT(log.take(),
                    ElementsAre(G + "Entering",
                                R + "CSoftwareComponentInfo::GetNodeSet() Entering",
                                R + "CSoftwareComponentInfo::GetNodeSet() Exiting",
                                G + "Found Some Device Nodes",
                                G + "Finding the Component ID and PCI Info",
                                G + "Found a PCI Device",
                                G + "Finding the Component ID and PCI Info",
                                G + "Found a PCI Device",
                                G + "Found a Display element under Device element",
                                G + "Found a Display element under Device element",
                                G + "Got the marketing name/Display name for a PCI Device as Named Two",
                                G + "Found a PCI Device",
                                G + "Finding the Component ID and PCI Info",
                                G + "Found a PCI Device",
                                G + "Finding the Component ID and PCI Info",
                                G + "Exiting"));
    });
}

// GetAllSupportedDevices logs under the GetSupportedDevices prefix, so G serves for both queries.
// The line about pushing the component id comes after the walk over the devices, just before the
// exit line.
TEST(SupportedDevicesLog, NoDevicesAndTheBareComponentFallback)
{
    inFreshProcess([] {
        CatalogueDir dir;
        dir.write("package.xml", catalogue("<Device componentID=\"8\"/>"));
        CSoftwareComponentInfo reader;
        CatalogueLog log(dir);
        reader.GetAllSupportedDevices();
        EXPECT_THAT(log.take(),
                    ElementsAre(G + "Entering",
                                R + "CSoftwareComponentInfo::GetNodeSet() Entering",
                                R + "CSoftwareComponentInfo::GetNodeSet() Exiting",
                                G + "Found Some Device Nodes",
                                G + "Finding the Component ID and PCI Info",
                                G + "No PCI Info present.Pushing ComponentID 8",
                                G + "Exiting"));
        // With no Device the node set is empty: an error line replaces the walk, yet the exit line
        // is still written. The lines of the first query are already taken, so only those of the
        // second are compared.
        dir.write("package.xml", catalogue(""));
        reader.GetSupportedDevices();
        EXPECT_THAT(log.take(),
                    ElementsAre(G + "Entering",
                                R + "CSoftwareComponentInfo::GetNodeSet() Entering",
                                R + "CSoftwareComponentInfo::GetNodeSet() Empty nodeset",
                                G + "Error during calculating xpath expression",
                                G + "Exiting"));
    });
}

// The lines nest in call order: the lookup by component id builds the name map, which parses the
// package, which fetches the node set. The empty Display is logged as found and passed over, and
// the second one supplies Seven. Component 7 is found this way although it has a PCIInfo.
TEST(SupportedDevicesLog, MarketingNameQueries)
{
    inFreshProcess([] {
        CatalogueDir dir;
        dir.write("package.xml",
                  catalogue("<Device componentID=\"7\"><PCIInfo deviceID=\"1\"/><Display/><Display>Seven</Display></Device>"));
        CSoftwareComponentInfo reader;
        CatalogueLog log(dir);
        std::string id = "7";
        EXPECT_EQ(reader.getMarketingNameForNonPCIDevice(id), "Seven");
        EXPECT_THAT(
            log.take(),
            ElementsAre(R + "Entering CSoftwareComponentInfo::getMarketingNameForNonPCIDevice()",
                        R + "Entering CSoftwareComponentInfo::GetCompIDMarkNameInfo()",
                        R + "CSoftwareComponentInfo::ParseXmlUsingXpath() Entering",
                        found("<dir>/package.xml"),
                        R + "CSoftwareComponentInfo::GetNodeSet() Entering",
                        R + "CSoftwareComponentInfo::GetNodeSet() Exiting",
                        R + "CSoftwareComponentInfo::ParseXmlUsingXpath() Exiting",
                        R + "GetCompIDMarkNameInfo() Found the Component ID as 7",
                        R + "GetCompIDMarkNameInfo() Finding the Marketing name for device with component id 7",
                        R + "GetCompIDMarkNameInfo() Found a Display element under Device element",
                        R + "GetCompIDMarkNameInfo() Found a Display element under Device element",
                        R + "GetCompIDMarkNameInfo() Got the marketing name/Display name for a Non-PCI Device with Component ID  7 as Seven",
                        R + "Leaving CSoftwareComponentInfo::GetCompIDMarkNameInfo()",
                        R + "getMarketingNameForNonPCIDevice() Finding a match with PCI Device",
                        R + "getMarketingNameForNonPCIDevice() Found a match with Non-PCI Devices from package.xml",
                        R + "Leaving CSoftwareComponentInfo::getMarketingNameForNonPCIDevice()"));
        SPCIInfo device = ids("0001", "", "", "");
        EXPECT_EQ(reader.getMarketingNameForPCIDevice(device), "Seven");
        std::vector<std::string> lines = log.take();
        // Fourteen is one entry line, ten lines that fit the device walk for this package (entry,
        // two for the node set, nodes found, component id, PCI device, two Displays, name, exit)
        // and the three closing lines. The assertion also guards the front and end() - 3 accesses
        // below, which need enough lines.
        ASSERT_EQ(lines.size(), 14u);
        EXPECT_EQ(lines.front(), R + "CSoftwareComponentInfo::getMarketingNameForPCIDevice() Entering");
        EXPECT_THAT(std::vector<std::string>(lines.end() - 3, lines.end()),
                    ElementsAre(R + "CSoftwareComponentInfo::getMarketingNameForPCIDevice() Finding a match with PCI Device",
                                R + "CSoftwareComponentInfo::getMarketingNameForPCIDevice() Found a match with PCI Devices from package.xml",
                                R + "CSoftwareComponentInfo::getMarketingNameForPCIDevice() Exiting"));
    });
}

TEST(SupportedDevicesLog, DisplayMinimumAndRollbackQueries)
{
    inFreshProcess([] {
        CatalogueDir dir;
        dir.write("package.xml", catalogue("<Device componentID=\"4\"><Display>Two</Display></Device>"));
        CSoftwareComponentInfo reader;
        CatalogueLog log(dir);
        // Lines shared by the display and lowest id queries, which both parse the package for its
        // Device nodes. Each expectation below starts from a copy and adds the lines particular to
        // that query.
        const std::vector<std::string> deviceQuery = {
            R + "CSoftwareComponentInfo::ParseXmlUsingXpath() Entering",
            found("<dir>/package.xml"),
            R + "CSoftwareComponentInfo::GetNodeSet() Entering",
            R + "CSoftwareComponentInfo::GetNodeSet() Exiting",
            R + "CSoftwareComponentInfo::ParseXmlUsingXpath() Exiting",
        };
        EXPECT_EQ(reader.GetComponentDisplayString(), "Two");
        std::vector<std::string> expected = deviceQuery;
        // The double space and the trailing newline are part of the logged message and must match
        // exactly.
        expected.push_back(R + "CSoftwareComponentInfo::GetComponentDisplayString()  Two\n");
        EXPECT_EQ(log.take(), expected);

        EXPECT_EQ(reader.GetMinComponentID(), "4");
        // Assigning again drops the display line added above. This query logs its entry before the
        // shared lines and its exit after them.
        expected = deviceQuery;
        expected.insert(expected.begin(), R + "Entering CSoftwareComponentInfo::GetMinComponentID()");
        expected.push_back(R + "Leaving CSoftwareComponentInfo::GetMinComponentID()");
        EXPECT_EQ(log.take(), expected);

        EXPECT_FALSE(reader.getPresenceOfRollbackInfo());
        // The rollback query writes getPresenceOfGuid in its entry and exit lines, and has no line
        // for the package path. An absent element is logged as a failed parse, while the caller
        // just gets false.
        EXPECT_THAT(log.take(), ElementsAre(R + "Entering getPresenceOfGuid function",
                                            R + "CSoftwareComponentInfo::GetNodeSet() Entering",
                                            R + "CSoftwareComponentInfo::GetNodeSet() Empty nodeset",
                                            R + "ParseXmlUsingXpath failed",
                                            R + "Leaving getPresenceOfGuid function"));
        dir.write("package.xml", catalogue("<Device><Display/></Device>"));
        EXPECT_EQ(reader.GetComponentDisplayString(), "");
        std::vector<std::string> lines = log.take();
        // Calling back on an empty vector is undefined, so a missing log must stop here. A failed
        // ASSERT returns from the enclosing lambda, which skips the rollback check below as well.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), R + "CSoftwareComponentInfo::GetComponentDisplayString() failed to get the Display info from package.xml for device");
        // The element is now present, so the node set is not empty and the found line takes the
        // place of the failure line. The entry and exit lines stay the same.
        dir.write("package.xml", catalogue("<Device><RollbackInformation/></Device>"));
        EXPECT_TRUE(reader.getPresenceOfRollbackInfo());
        EXPECT_THAT(log.take(), ElementsAre(R + "Entering getPresenceOfGuid function",
                                            R + "CSoftwareComponentInfo::GetNodeSet() Entering",
                                            R + "CSoftwareComponentInfo::GetNodeSet() Exiting",
                                            R + "GUID Tag found in package.xml",
                                            R + "Leaving getPresenceOfGuid function"));
    });
}

}  // namespace
