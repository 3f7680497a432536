#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <sstream>
#include <vector>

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

// The queries of the reader in three groups, none of which may find anything.
// Most of them parse the file again.
void expectNoComponent(CSoftwareComponentInfo& reader)
{
    EXPECT_EQ(reader.GetComponentVersion(), "");
    EXPECT_EQ(reader.GetComponentType(), "");
    EXPECT_EQ(reader.GetComponentID(), "");
    EXPECT_EQ(reader.GetPackageID(), "");
    EXPECT_EQ(reader.GetComponentTypeDisplayString(), "");
    EXPECT_EQ(reader.GetValue("//SoftwareComponent/SupportedDevices/Device/PayloadConfiguration/Image", "filename"), "");
}

void expectNoDevices(CSoftwareComponentInfo& reader)
{
    EXPECT_TRUE(reader.GetSupportedDevices().empty());
    EXPECT_TRUE(reader.GetAllSupportedDevices().empty());
    EXPECT_TRUE(reader.getCompIDMarkNameInfo().empty());
    EXPECT_EQ(reader.GetComponentDisplayString(), "");
    EXPECT_EQ(reader.GetMinComponentID(), "");
    EXPECT_FALSE(reader.getPresenceOfRollbackInfo());
}

void expectNoDependenciesOrContexts(CSoftwareComponentInfo& reader)
{
    EXPECT_TRUE(reader.getDependencyInfo().empty());
    EXPECT_FALSE(reader.GetSupportedContextTypes());
    EXPECT_TRUE(reader.m_mapContextList.empty());
}

struct SQueryGroup {
    const char* name;
    void (*expectNothing)(CSoftwareComponentInfo&);
};

const SQueryGroup kQueryGroups[] = {
    {"component", expectNoComponent},
    {"devices", expectNoDevices},
    {"dependencies_and_contexts", expectNoDependenciesOrContexts},
};

// The hostile files, each built only by the test that reads it.
struct SHostileCase {
    const char* name;
    std::string (*text)();
    // libxml2 refuses the text node when it reads a file, not from memory.
    bool parsesFromMemory;
};

const std::string kDevice =
    "<Device componentID=\"1\"><PCIInfo deviceID=\"1\"/><Dependency/><RollbackInformation/></Device>";

const SHostileCase kHostileCases[] = {
    {"empty", [] { return std::string(); }, false},
    {"blank", [] { return std::string("  \n\t\n"); }, false},
    {"not_XML", [] { return std::string("vendorVersion=1\nComponentType=FRMW\n"); }, false},
    {"binary", [] { return std::string("\x00\x01\xff\xfe<\x00S", 7); }, false},
    {"malformed", [] { return "<SoftwareComponent vendorVersion=\"1\"><SupportedDevices>" + kDevice; }, false},
    {"two_roots", [] { return std::string("<SoftwareComponent/><SoftwareComponent vendorVersion=\"1\"/>"); }, false},
    {"undeclared_entity", [] { return std::string("<SoftwareComponent vendorVersion=\"&v;\"/>"); }, false},
    {"deeply_nested",
     [] {
         return "<SoftwareComponent vendorVersion=\"1\"><SupportedDevices>" + kDevice + repeat("<a>", 50000) +
                repeat("</a>", 50000) + "</SupportedDevices></SoftwareComponent>";
     },
     false},
    {"huge_text_node",
     [] {
         return "<SoftwareComponent vendorVersion=\"1\"><ComponentType value=\"FRMW\"><Display>" +
                std::string(12000000, 'x') + "</Display></ComponentType><SupportedDevices>" + kDevice +
                "</SupportedDevices></SoftwareComponent>";
     },
     true},
    {"huge_attribute",
     [] {
         return "<SoftwareComponent vendorVersion=\"" + std::string(12000000, 'v') + "\"><SupportedDevices>" + kDevice +
                "</SupportedDevices></SoftwareComponent>";
     },
     false},
};

// Each reader over one hostile case, and each group of queries of a reader
// over a file, is a test of its own, so that the large cases run side by side.
enum class EReader { package, config, text };

struct SHostileTest {
    size_t nCase;
    EReader reader;
    // A query group for the file readers; the text reader has its own checks.
    size_t nGroup;
};

std::string nameOf(const SHostileTest& t)
{
    static const char* const kReaders[] = {"package", "config", "text"};
    std::string name = std::string(kHostileCases[t.nCase].name) + "_" + kReaders[static_cast<int>(t.reader)];
    return t.reader == EReader::text ? name : name + "_" + kQueryGroups[t.nGroup].name;
}

void PrintTo(const SHostileTest& t, std::ostream* os)
{
    *os << nameOf(t);
}

class HostileFiles : public ::testing::TestWithParam<SHostileTest> {};

TEST_P(HostileFiles, GiveEmptyAnswers)
{
    const SHostileCase& c = kHostileCases[GetParam().nCase];
    const std::string text = c.text();
    CatalogueDir dir;
    dir.write("package.xml", text);
    dir.write("config.xml", text);
    switch (GetParam().reader) {
    case EReader::package: {
        CSoftwareComponentInfo package;
        kQueryGroups[GetParam().nGroup].expectNothing(package);
        break;
    }
    case EReader::config: {
        CSoftwareComponentInfo config("config.xml");
        kQueryGroups[GetParam().nGroup].expectNothing(config);
        break;
    }
    case EReader::text: {
        // The file readers come first, so the text parses with blank nodes off.
        CSoftwareComponentInfo package;
        CSoftwareComponentInfo config("config.xml");
        CSoftwareComponentInfo fromText(text);
        EXPECT_EQ(fromText.GetValue("//SoftwareComponent", "vendorVersion"), "");
        std::stringstream in(text);
        std::stringstream out;
        EXPECT_FALSE(fromText.GetInvFromQMB("1", out, in));
        EXPECT_EQ(out.str(), "");
        break;
    }
    }
}

// Every case for each reader, but no text reader where the text parses.
std::vector<SHostileTest> hostileTests()
{
    std::vector<SHostileTest> tests;
    for (size_t i = 0; i < sizeof(kHostileCases) / sizeof(kHostileCases[0]); ++i) {
        for (EReader reader : {EReader::package, EReader::config}) {
            for (size_t g = 0; g < sizeof(kQueryGroups) / sizeof(kQueryGroups[0]); ++g) {
                tests.push_back({i, reader, g});
            }
        }
        if (!kHostileCases[i].parsesFromMemory) {
            tests.push_back({i, EReader::text, 0});
        }
    }
    return tests;
}

std::string hostileTestName(const ::testing::TestParamInfo<SHostileTest>& info)
{
    return nameOf(info.param);
}

INSTANTIATE_TEST_SUITE_P(ReaderRobustness, HostileFiles, ::testing::ValuesIn(hostileTests()), hostileTestName);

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
