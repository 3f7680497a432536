#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CatalogueTestSupport.h"
#include "FreshProcess.h"
#include "SoftwareComponentInfo.h"

using ::testing::ElementsAre;

namespace {

// The arguments go into the XML unescaped, so a quote in the name or a stray < in the children
// would make the file malformed.
std::string context(const std::string& name, const std::string& children)
{
    return "<CONTEXT_TYPE name=\"" + name + "\">" + children + "</CONTEXT_TYPE>";
}

std::string priority(const std::string& value)
{
    return "<Priority value=\"" + value + "\"/>";
}

// Keys of the map, each with its context's name.
std::vector<std::string> keysAndNames(const CSoftwareComponentInfo& reader)
{
    // Entries come out in the map's own order, so the expected lists check the sorting as well:
    // 1:one, 3:three, 5:five, although the file lists five first.
    std::vector<std::string> out;
    for (const auto& entry : reader.m_mapContextList) {
        out.push_back(std::to_string(entry.first) + ":" + entry.second.m_strName);
    }
    return out;
}

TEST(ContextTypes, FieldsComeFromTheValueAttributes)
{
    CatalogueDir dir;
    dir.install("config.xml", "config.xml");
    CSoftwareComponentInfo reader("config.xml");
    EXPECT_TRUE(reader.GetSupportedContextTypes());
    // Stops the test on a wrong size, because at() below would throw for a key that is not there.
    ASSERT_EQ(reader.m_mapContextList.size(), 2u);
    const CContextList& scan = reader.m_mapContextList.at(1);
    EXPECT_EQ(scan.m_strName, "Storelib");
    EXPECT_EQ(scan.m_strInvModule, "./libCtrlScan.so");
    EXPECT_EQ(scan.m_strInvInterface, "GetSelectiveInventory");
    EXPECT_EQ(scan.m_strUpdateModule, "./libCtrlFlash.so");
    EXPECT_EQ(scan.m_strUpdateInterface, "UpdateDevice");
    const CContextList& spare = reader.m_mapContextList.at(2);
    EXPECT_EQ(spare.m_strName, "Spare");
    EXPECT_EQ(spare.m_strInvModule, "spare.so ");          // trailing blank kept
    EXPECT_EQ(spare.m_strInvInterface, "Later");           // the later child wins
    EXPECT_EQ(spare.m_strUpdateModule, "");                // absent value
    EXPECT_EQ(spare.m_strUpdateInterface, "");
}

TEST(ContextTypes, PriorityOrderAndDuplicates)
{
    // A context's key starts at 0 and changes when a Priority value yields a number: " 10" and
    // "10a" both give 10, while "abc" leaves 0. A key already taken keeps its first context, so of
    // "word" and "empty", both under 0, only "word" remains. In "twice", storing the failed read
    // of "x" would wrongly replace 7.
    struct Case {
        const char* name;
        std::string contexts;
        bool result;
        std::vector<std::string> expected;
    } const cases[] = {
        {"ascending order",
         context("five", priority("5")) + context("one", priority("1")) + context("three", priority("3")),
         true, {"1:one", "3:three", "5:five"}},
        {"duplicate priority keeps the first",
         context("first", priority("1")) + context("second", priority("1")), true, {"1:first"}},
        {"missing priority stands under 0, a second one is dropped",
         context("a", "<INV_MODULE value=\"a.so\"/>") + context("b", "") + context("c", priority("4")),
         true, {"0:a", "4:c"}},
        {"child names match exactly",
         context("lower", "<priority value=\"4\"/><Inv_Module value=\"x.so\"/>"), true, {"0:lower"}},
        {"leading blank is skipped", context("blank", priority(" 10")), true, {"10:blank"}},
        {"extraction stops at the first non-digit", context("suffix", priority("10a")), true, {"10:suffix"}},
        {"no number sets nothing", context("word", priority("abc")) + context("empty", priority("")),
         true, {"0:word"}},
        {"a later priority without a number keeps the earlier",
         context("twice", priority("7") + priority("x")), true, {"7:twice"}},
        {"missing name and value", "<CONTEXT_TYPE><Priority/></CONTEXT_TYPE>", true, {"0:"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Folder and reader are new for each case, since a reader keeps its map between calls and
        // would mix the cases.
        CatalogueDir dir;
        dir.write("config.xml", "<Config><CONTEXT>" + c.contexts + "</CONTEXT></Config>");
        CSoftwareComponentInfo reader("config.xml");
        EXPECT_EQ(reader.GetSupportedContextTypes(), c.result);
        EXPECT_EQ(keysAndNames(reader), c.expected);
    }
}

TEST(ContextTypes, ModuleNameInOtherCaseIsIgnored)
{
    CatalogueDir dir;
    // CONTEXT is the root element here and sits below Config in the table above; the reader
    // accepts both.
    dir.write("config.xml", "<CONTEXT>" + context("c", priority("1") + "<inv_module value=\"x.so\"/>") +
                                "</CONTEXT>");
    CSoftwareComponentInfo reader("config.xml");
    EXPECT_TRUE(reader.GetSupportedContextTypes());
    // The context itself is still stored under 1; the child in other case just sets no field.
    EXPECT_EQ(reader.m_mapContextList.at(1).m_strInvModule, "");
}

// Each setting as "<priority> <INV_MODULE>|<INV_INTERFACE>|<UPDATE_MODULE>|<UPDATE_INTERFACE>".
std::vector<std::string> settings(const CSoftwareComponentInfo& reader)
{
    std::vector<std::string> out;
    for (const auto& entry : reader.m_mapContextList) {
        const CContextList& c = entry.second;
        out.push_back(std::to_string(entry.first) + " " + c.m_strInvModule + "|" + c.m_strInvInterface + "|" +
                      c.m_strUpdateModule + "|" + c.m_strUpdateInterface);
    }
    return out;
}

// Only a child of exactly the setting's name in no namespace counts, and its
// value is the attribute value in no namespace as XPath reads it whole.
TEST(ContextTypes, SettingsAreReadAsXPathReadsThem)
{
    const std::string plain = "<Priority value=\"1\"/><INV_MODULE value=\"./libCtrlScan.so\"/>"
                              "<UPDATE_MODULE value=\"./libCtrlFlash.so\"/>";
    const std::string entities = "<!DOCTYPE Config [<!ENTITY scan \"Scan\"><!ENTITY mod \"./libCtrl&scan;.so\">]>";
    struct Case {
        const char* title;
        std::string doctype;
        std::string children;
        std::vector<std::string> expected;
    } const cases[] = {
        {"a prefixed name after the plain one", "", plain + "<p:UPDATE_MODULE value=\"./nope.so\"/>",
         {"1 ./libCtrlScan.so||./libCtrlFlash.so|"}},
        {"a name in a default namespace after the plain one", "",
         plain + "<UPDATE_MODULE xmlns=\"urn:x\" value=\"./nope.so\"/><INV_INTERFACE xmlns=\"urn:x\" value=\"X\"/>",
         {"1 ./libCtrlScan.so||./libCtrlFlash.so|"}},
        {"a name whose default namespace is undeclared counts", "",
         plain + "<UPDATE_INTERFACE xmlns=\"\" value=\"UpdateDevice\"/>",
         {"1 ./libCtrlScan.so||./libCtrlFlash.so|UpdateDevice"}},
        {"a prefixed priority moves nothing", "", plain + "<p:Priority value=\"0\"/>",
         {"1 ./libCtrlScan.so||./libCtrlFlash.so|"}},
        {"a prefixed value written first", "",
         "<Priority p:value=\"0\" value=\"2\"/><INV_MODULE p:value=\"./nope.so\" value=\"./libCtrlScan.so\"/>",
         {"2 ./libCtrlScan.so|||"}},
        {"a prefixed value alone reads as absent", "", plain + "<UPDATE_MODULE p:value=\"./nope.so\"/>",
         {"1 ./libCtrlScan.so|||"}},
        {"entity references are read whole", entities,
         "<Priority value=\"1&scan;\"/><INV_MODULE value=\"./libCtrl&scan;.so\"/><UPDATE_MODULE value=\"&mod;\"/>",
         {"1 ./libCtrlScan.so||./libCtrlScan.so|"}},
        {"character references and escapes", "",
         "<INV_MODULE value=\"&#x2E;/a&amp;b&lt;c.so\"/><INV_INTERFACE value=\"&#71;et\"/>", {"0 ./a&b<c.so|Get||"}},
        {"a default from the DTD is no value",
         "<!DOCTYPE Config [<!ATTLIST UPDATE_MODULE value CDATA \"./nope.so\">"
         "<!ATTLIST Priority value CDATA \"0\">]>",
         plain + "<Priority/><UPDATE_MODULE/>", {"1 ./libCtrlScan.so|||"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        CatalogueDir dir;
        dir.write("config.xml", c.doctype + "<Config xmlns:p=\"urn:p\"><CONTEXT>" + context("ctx", c.children) +
                                    "</CONTEXT></Config>");
        CSoftwareComponentInfo reader("config.xml");
        EXPECT_TRUE(reader.GetSupportedContextTypes());
        EXPECT_EQ(settings(reader), c.expected);
    }
}

TEST(ContextTypes, NoContextGivesFalseAndAnEmptyMap)
{
    // Each text fails at a different point: no file, a parse error, or a well-formed document
    // without a CONTEXT_TYPE inside CONTEXT in exactly that spelling. The unclosed document must
    // not yield its context "a" in part.
    struct Case {
        const char* name;
        const char* text;  // null: no config.xml at all
    } const cases[] = {
        {"missing file", nullptr},
        {"not well-formed", "<CONTEXT><CONTEXT_TYPE name=\"a\">"},
        {"context type outside CONTEXT", "<Config><CONTEXT_TYPE name=\"a\"><Priority value=\"1\"/></CONTEXT_TYPE></Config>"},
        {"names in other case", "<context><context_type name=\"a\"/></context>"},
        {"not XML", "Priority=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogueDir dir;
        if (c.text != nullptr) {
            dir.write("config.xml", c.text);
        }
        CSoftwareComponentInfo reader("config.xml");
        EXPECT_FALSE(reader.GetSupportedContextTypes());
        EXPECT_TRUE(reader.m_mapContextList.empty());
    }
}

// The same reader is used throughout, so the test shows that the file is read anew on each call
// while the map is carried over.
TEST(ContextTypes, SecondCallAddsOnlyNewPriorities)
{
    CatalogueDir dir;
    dir.write("config.xml", "<CONTEXT>" + context("one", priority("1")) + "</CONTEXT>");
    CSoftwareComponentInfo reader("config.xml");
    EXPECT_TRUE(reader.GetSupportedContextTypes());
    dir.write("config.xml", "<CONTEXT>" + context("uno", priority("1")) + context("two", priority("2")) +
                                "</CONTEXT>");
    EXPECT_TRUE(reader.GetSupportedContextTypes());
    // "uno" asks for priority 1, which "one" already holds, so it is dropped; "two" is added under
    // the free key 2.
    EXPECT_EQ(keysAndNames(reader), (std::vector<std::string>{"1:one", "2:two"}));
    // A file that yields nothing leaves the map as it was, and says false.
    dir.write("config.xml", "<CONTEXT/>");
    EXPECT_FALSE(reader.GetSupportedContextTypes());
    EXPECT_EQ(reader.m_mapContextList.size(), 2u);
}

TEST(ContextTypesLog, OneLinePerContextAndPerChildNode)
{
    inFreshProcess([] {
        CatalogueDir dir;
        dir.write("config.xml",
                  "<CONTEXT>" + context("a", priority("2") + "<!-- note --><Other/>") + context("b", "") +
                      "</CONTEXT>");
        // The reader is built before the log is opened, so nothing its constructor might log can
        // appear among the entries.
        CSoftwareComponentInfo reader("config.xml");
        CatalogueLog log(dir);
        EXPECT_TRUE(reader.GetSupportedContextTypes());
        const std::string G = R + "CSoftwareComponentInfo::GetSupportedDevices() ";
        // ElementsAre wants exactly these entries in this order. Context "a" has three child
        // nodes, the Priority, the XML comment and Other, and each gives one "Found a PCI Device"
        // line, whether or not the reader uses it. Context "b" has no children and gives just its
        // "Finding" line.
        EXPECT_THAT(log.take(), ElementsAre(G + "Entering",
                                            R + "CSoftwareComponentInfo::GetNodeSet() Entering",
                                            R + "CSoftwareComponentInfo::GetNodeSet() Exiting",
                                            G + "Found Some Context Nodes",
                                            G + "Finding the Component ID and PCI Info",
                                            G + "Found a PCI Device",
                                            G + "Found a PCI Device",
                                            G + "Found a PCI Device",
                                            G + "Finding the Component ID and PCI Info",
                                            G + "Exiting"));
    });
}

TEST(ContextTypesLog, MissingConfigLogsTheErrorLine)
{
    inFreshProcess([] {
        CatalogueDir dir;
        CSoftwareComponentInfo reader("config.xml");
        CatalogueLog log(dir);
        EXPECT_FALSE(reader.GetSupportedContextTypes());
        const std::string G = R + "CSoftwareComponentInfo::GetSupportedDevices() ";
        // With no file, GetNodeSet ends with "Empty nodeset" in place of its "Exiting" line, and
        // the caller adds the error line but still logs its own exit. The list is complete, so an
        // additional file-existence entry from the platform layer would fail the test.
        EXPECT_THAT(log.take(), ElementsAre(G + "Entering",
                                            R + "CSoftwareComponentInfo::GetNodeSet() Entering",
                                            R + "CSoftwareComponentInfo::GetNodeSet() Empty nodeset",
                                            G + "Error during calculating xpath expression",
                                            G + "Exiting"));
    });
}

}  // namespace
