#include <gtest/gtest.h>

#include <memory>

#include "CatalogueTestSupport.h"
#include "SoftwareComponentInfo.h"

namespace {

std::string repeat(const std::string& piece, int times)
{
    std::string out;
    out.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// Every query of the reader, none of which may find anything.
void expectNothingFound(CSoftwareComponentInfo& reader)
{
    EXPECT_EQ(reader.GetComponentVersion(), "");
    EXPECT_EQ(reader.GetComponentType(), "");
    EXPECT_EQ(reader.GetComponentID(), "");
    EXPECT_EQ(reader.GetPackageID(), "");
    EXPECT_EQ(reader.GetComponentTypeDisplayString(), "");
    EXPECT_EQ(reader.GetValue("//SoftwareComponent/SupportedDevices/Device/PayloadConfiguration/Image", "filename"), "");
    EXPECT_TRUE(reader.GetSupportedDevices().empty());
    EXPECT_TRUE(reader.GetAllSupportedDevices().empty());
    EXPECT_TRUE(reader.getCompIDMarkNameInfo().empty());
    EXPECT_EQ(reader.GetComponentDisplayString(), "");
    EXPECT_EQ(reader.GetMinComponentID(), "");
    EXPECT_FALSE(reader.getPresenceOfRollbackInfo());
    EXPECT_TRUE(reader.getDependencyInfo().empty());
    EXPECT_FALSE(reader.GetSupportedContextTypes());
    EXPECT_TRUE(reader.m_mapContextList.empty());
}

TEST(ReaderRobustness, HostileFilesGiveEmptyAnswers)
{
    const std::string device =
        "<Device componentID=\"1\"><PCIInfo deviceID=\"1\"/><Dependency/><RollbackInformation/></Device>";
    struct Case {
        const char* name;
        std::string text;
        bool parsesFromMemory = false;
    } const cases[] = {
        {"empty", ""},
        {"blank", "  \n\t\n"},
        {"not XML", "vendorVersion=1\nComponentType=FRMW\n"},
        {"binary", std::string("\x00\x01\xff\xfe<\x00S", 7)},
        {"malformed", "<SoftwareComponent vendorVersion=\"1\"><SupportedDevices>" + device},
        {"two roots", "<SoftwareComponent/><SoftwareComponent vendorVersion=\"1\"/>"},
        {"undeclared entity", "<SoftwareComponent vendorVersion=\"&v;\"/>"},
        {"deeply nested",
         "<SoftwareComponent vendorVersion=\"1\"><SupportedDevices>" + device + repeat("<a>", 50000) +
             repeat("</a>", 50000) + "</SupportedDevices></SoftwareComponent>"},
        {"huge text node",
         "<SoftwareComponent vendorVersion=\"1\"><ComponentType value=\"FRMW\"><Display>" +
             std::string(12000000, 'x') + "</Display></ComponentType><SupportedDevices>" + device +
             "</SupportedDevices></SoftwareComponent>",
         // libxml2 refuses the text node when it reads a file, not from memory.
         true},
        {"huge attribute",
         "<SoftwareComponent vendorVersion=\"" + std::string(12000000, 'v') + "\"><SupportedDevices>" + device +
             "</SupportedDevices></SoftwareComponent>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogueDir dir;
        dir.write("package.xml", c.text);
        dir.write("config.xml", c.text);
        CSoftwareComponentInfo package;
        expectNothingFound(package);
        CSoftwareComponentInfo config("config.xml");
        expectNothingFound(config);
        if (c.parsesFromMemory) {
            continue;
        }
        CSoftwareComponentInfo text(c.text);
        EXPECT_EQ(text.GetValue("//SoftwareComponent", "vendorVersion"), "");
        std::stringstream in(c.text);
        std::stringstream out;
        EXPECT_FALSE(text.GetInvFromQMB("1", out, in));
        EXPECT_EQ(out.str(), "");
    }
}

TEST(ReaderRobustness, LargeCatalogueIsReadWhole)
{
    CatalogueDir dir;
    dir.write("package.xml", "<SoftwareComponent><SupportedDevices>" +
                                 repeat("<Device componentID=\"7\"><PCIInfo deviceID=\"1\"/><Dependency/></Device>", 20000) +
                                 "</SupportedDevices></SoftwareComponent>");
    CSoftwareComponentInfo reader;
    EXPECT_EQ(reader.GetSupportedDevices().size(), 20000u);
    std::vector<CDeviceInfo*> records = reader.getDependencyInfo();
    // All are equal and declared under the same component id.
    EXPECT_EQ(records.size(), 1u);
    for (CDeviceInfo* r : records) {
        delete r;
    }
}

// Destroying one reader must not disturb the documents of the others, nor
// later parses, nor the process-wide blank-node setting.
TEST(ReaderLifetime, DestroyingOneReaderLeavesTheOthersWorking)
{
    CatalogueDir dir;
    dir.install("indented.xml");
    CSoftwareComponentInfo held;
    xmlXPathObjectPtr devices = held.ParseXmlUsingXpath("//SoftwareComponent/SupportedDevices/Device");
    ASSERT_NE(devices, nullptr);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        {
            CSoftwareComponentInfo other;
            EXPECT_EQ(other.GetComponentType(), "FRMW");
            CSoftwareComponentInfo config("indented.xml");
        }
        // Nodes found before stay readable.
        EXPECT_STREQ(held.GetAttributeValue(devices->nodesetval->nodeTab[0], "componentID"), "104");
        // The live document answers without parsing again.
        EXPECT_EQ(held.GetComponentTypeDisplayString(), "Firmware");
        EXPECT_EQ(held.GetValue("//Device/PayloadConfiguration/Image", "filename"), "fw_97.rom");
        // New parses work, from file and from text, blank nodes still dropped.
        CSoftwareComponentInfo fresh;
        EXPECT_EQ(fresh.GetPackageID(), "");
        EXPECT_EQ(fresh.GetComponentVersion(), "21.00.00.00");
        CSoftwareComponentInfo text(std::string("<SoftwareComponent>\n  <ComponentType value=\"T\"/>\n</SoftwareComponent>"));
        EXPECT_EQ(text.GetPackageID(), "");
        std::stringstream in("<NXBInventory><Device componentID=\"5\"/></NXBInventory>");
        std::stringstream out;
        EXPECT_TRUE(text.GetInvFromQMB("5", out, in));
        EXPECT_EQ(out.str(), "<Device componentID=\"5\"/>");
    }
    xmlXPathFreeObject(devices);
    EXPECT_EQ(held.GetComponentID(), "104");
}

TEST(ReaderLifetime, ReaderWithoutADocumentIsDestroyedQuietly)
{
    CatalogueDir dir;
    std::unique_ptr<CSoftwareComponentInfo> none(new CSoftwareComponentInfo());
    std::unique_ptr<CSoftwareComponentInfo> named(new CSoftwareComponentInfo("config.xml"));
    std::unique_ptr<CSoftwareComponentInfo> bad(new CSoftwareComponentInfo(std::string("<a>")));
    dir.install("indented.xml");
    CSoftwareComponentInfo held;
    none.reset();
    named.reset();
    bad.reset();
    EXPECT_EQ(held.GetComponentTypeDisplayString(), "Firmware");
}

}  // namespace
