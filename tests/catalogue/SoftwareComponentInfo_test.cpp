/*
 * Checks what CSoftwareComponentInfo answers, and what it logs on the way, over small catalogues
 * placed in a CatalogueDir. The constructors parse at once, so a catalogue is put in place before
 * its reader is made. A reader keeps its last document between calls: some queries parse the file
 * again and replace it, while GetValue answers from whatever is held, so the order of calls within
 * a test matters. The log tests run in a process of their own and compare the lines gathered since
 * the previous take().
 */
#include "SoftwareComponentInfo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "CatalogueTestSupport.h"
#include "FreshProcess.h"

using ::testing::ElementsAre;

namespace {

// Selects every Image of the device, in document order. The id is pasted between double quotes, so
// it must not contain one itself; payloadXpath("1") gives the predicate [@componentID = "1"].
std::string payloadXpath(const std::string& componentID)
{
    return "/SoftwareComponent/SupportedDevices/Device[@componentID = \"" + componentID +
           "\"]/PayloadConfiguration/Image";
}

TEST(CatalogueReader, TextIsTheFirstChildNodeOnly)
{
    struct Case {
        const char* fixture;
        const char* packageID;
        const char* typeDisplay;
        const char* version;
        const char* type;
        const char* componentID;
    } const cases[] = {
        // Blank nodes are dropped, so the root's first child is an element.
        {"indented.xml", "", "Firmware", "21.00.00.00", "FRMW", "104"},
        // Text before the first element is taken as written; a Display that
        // opens with an element has no text.
        {"root_text.xml", " PKG-7\n ", "", "3", "FRMW", ""},
        // Expressions match names exactly.
        {"root_lowercase.xml", "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        CatalogueDir dir;
        // The fixture ends up as package.xml, which is the file the default constructor looks for.
        dir.install(c.fixture);
        CSoftwareComponentInfo reader;
        EXPECT_EQ(reader.GetPackageID(), c.packageID);
        EXPECT_EQ(reader.GetComponentTypeDisplayString(), c.typeDisplay);
        EXPECT_EQ(reader.GetComponentVersion(), c.version);
        EXPECT_EQ(reader.GetComponentType(), c.type);
        EXPECT_EQ(reader.GetComponentID(), c.componentID);
    }
}

TEST(CatalogueReader, IndentedFileKeepsTextAcrossLines)
{
    CatalogueDir dir;
    dir.install("indented.xml");
    CSoftwareComponentInfo reader;
    EXPECT_EQ(reader.GetValue(payloadXpath("104"), "filename"), "fw_97.rom");
    std::vector<SPCIInfo> devices = reader.GetSupportedDevices();
    // An assertion rather than an expectation, because the next line indexes the vector.
    ASSERT_EQ(devices.size(), 1u);
    // The line break, the indentation after it and the trailing blanks are all part of the answer;
    // nothing is trimmed or folded.
    EXPECT_EQ(devices[0].strDisplay, "SAS HBA\n        External  ");
}

TEST(CatalogueReader, LastComponentTypeAndFirstDeviceDecide)
{
    CatalogueDir dir;
    dir.install("two_types.xml");
    CSoftwareComponentInfo reader;
    // The second ComponentType has no value, so the answer is empty.
    EXPECT_EQ(reader.GetComponentType(), "");
    EXPECT_EQ(reader.GetComponentVersion(), "1.0");
    // The first Device has no componentID; the second one's is not looked at.
    EXPECT_EQ(reader.GetComponentID(), "");
}

// The search goes node by node, and within a node the attribute comes before the text. The first
// node that has either one ends it, even if the attribute is empty, so a later node's attribute
// does not beat an earlier node's text.
TEST(CatalogueReader, GetValueTakesAttributeThenTextOfTheFirstNodeThatHasOne)
{
    CatalogueDir dir;
    dir.install("images.xml");
    CSoftwareComponentInfo reader;
    struct Case {
        std::string xpath;
        const char* attribute;
        const char* expected;
    } const cases[] = {
        {payloadXpath("1"), "filename", "text-one"},       // text of the first node wins
        {payloadXpath("2"), "filename", "file-two.rom"},   // first has neither
        {payloadXpath("3"), "filename", ""},               // present but empty attribute
        {payloadXpath("4"), "filename", "file-four.rom"},  // attribute before text
        {payloadXpath("4"), "", "text-four"},              // no name: texts only
        {payloadXpath("5"), "filename", ""},
        {payloadXpath("9"), "filename", ""},
        {"//Image[", "filename", ""},
        {"//Image/namespace::*", "filename", ""},  // a namespace node has no text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xpath + " @" + c.attribute);
        EXPECT_EQ(reader.GetValue(c.xpath, c.attribute), c.expected);
    }
}

// Where GetValue took the value, and whether it is what XPath reads there.
TEST(CatalogueReader, GetValueTellsWhichNodeGaveTheValueAndWhetherXPathReadsItSo)
{
    // GetValue takes just the first piece of a value, and asXPathReads tells whether XPath would
    // see the same. For "*&sfx;" the first piece is "*" while XPath reads "*_a.rom", so it is
    // false. With p:filename written before filename, GetValue ignores the prefix and returns
    // "w.rom", but @filename is "b.rom". A comment or processing instruction in front of the text
    // is returned as if it were text, which XPath would not do.
    struct Case {
        const char* image;
        const char* expected;
        bool fromAttribute;
        bool asXPathReads;
    } const cases[] = {
        {"<Image filename=\"a.rom\"/>", "a.rom", true, true},
        {"<Image filename=\"b&amp;c.rom\"/>", "b&c.rom", true, true},
        {"<Image filename=\"&#x62;.rom\"/>", "b.rom", true, true},
        {"<Image filename=\"&img;\"/>", "b.rom", true, true},
        {"<Image filename=\"*&sfx;\"/>", "*", true, false},
        {"<Image xmlns:p=\"urn:x\" p:filename=\"w.rom\" filename=\"b.rom\"/>", "w.rom", true, false},
        {"<Image filename=\"\">text</Image>", "", true, true},
        {"<Image>b.rom</Image>", "b.rom", false, true},
        {"<Image><![CDATA[b.rom]]></Image>", "b.rom", false, true},
        {"<Image>&img;</Image>", "b.rom", false, true},
        {"<Image>b.rom<!--w.rom--></Image>", "b.rom", false, true},
        {"<Image><!--w.rom-->b.rom</Image>", "w.rom", false, false},
        {"<Image><?pi w.rom?>b.rom</Image>", "w.rom", false, false},
        {"<Image><!--w.rom--></Image>", "w.rom", false, false},
        {"<Image>&sfx;b.rom</Image>", "_a.rom", false, false},
    };
    std::string devices;
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        // The index serves as the componentID, so payloadXpath(std::to_string(i)) leads back to
        // the Image of case i.
        devices += "<Device componentID=\"" + std::to_string(i) + "\"><PayloadConfiguration>" + cases[i].image +
                   "</PayloadConfiguration></Device>";
    }
    CatalogueDir dir;
    // Both entities have to be declared here, since a reference to an undeclared one would make
    // the whole document, and with it every case, fail to parse. The extra device "none" has an
    // Image with neither attribute nor content.
    dir.write("package.xml", "<!DOCTYPE SoftwareComponent [<!ENTITY img \"b.rom\"><!ENTITY sfx \"_a.rom\">]>"
                             "<SoftwareComponent><SupportedDevices>" + devices +
                                 "<Device componentID=\"none\"><PayloadConfiguration><Image/></PayloadConfiguration>"
                                 "</Device></SupportedDevices></SoftwareComponent>");
    CSoftwareComponentInfo reader;
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.image);
        // A new source for each case, so that a node left from the previous one cannot satisfy the
        // checks.
        CSoftwareComponentInfo::SValueSource source;
        EXPECT_EQ(reader.GetValue(payloadXpath(std::to_string(i)), "filename", source), c.expected);
        // The next line dereferences the node, so a null has to end the test here.
        ASSERT_NE(source.pNode, nullptr);
        // The source names the Image element even where the value came from its attribute or from
        // a comment inside it.
        EXPECT_STREQ(reinterpret_cast<const char*>(source.pNode->name), "Image");
        EXPECT_EQ(source.bAttribute, c.fromAttribute);
        EXPECT_EQ(CSoftwareComponentInfo::IsXPathReading(source, "filename", c.expected), c.asXPathReads);
    }
    CSoftwareComponentInfo::SValueSource source;
    EXPECT_EQ(reader.GetValue(payloadXpath("none"), "filename", source), "");
    // A null node is what sets "nothing found" apart from an empty value: the case filename=""
    // also returns "", but with its Image as the source.
    EXPECT_EQ(source.pNode, nullptr);
    // A source without a node is a permitted argument and counts as no reading, even though the
    // value compared is the empty string that GetValue returned.
    EXPECT_FALSE(CSoftwareComponentInfo::IsXPathReading(source, "filename", ""));
}

TEST(CatalogueReader, QueriesReadTheFileAgainButGetValueAnswersFromTheLastParse)
{
    CatalogueDir dir;
    dir.write("package.xml", "<SoftwareComponent><ComponentType value=\"OLD\"/></SoftwareComponent>");
    CSoftwareComponentInfo reader;
    // The constructor has already parsed the old text, so this change stays unseen until a query
    // reads the file again.
    dir.write("package.xml", "<SoftwareComponent><ComponentType value=\"NEW\"/></SoftwareComponent>");
    const std::string xpath = "//SoftwareComponent/ComponentType";
    EXPECT_EQ(reader.GetValue(xpath, "value"), "OLD");
    // This query parses the file again, and the new document replaces the one held; the GetValue
    // after it therefore sees "NEW".
    EXPECT_EQ(reader.GetComponentType(), "NEW");
    EXPECT_EQ(reader.GetValue(xpath, "value"), "NEW");
    unlink("package.xml");
    // GetValue does not touch the file, so its removal makes no difference yet.
    EXPECT_EQ(reader.GetValue(xpath, "value"), "NEW");
    EXPECT_EQ(reader.GetComponentType(), "");
    // The failed parse in GetComponentType has dropped the old document instead of keeping it,
    // which leaves GetValue nothing to search.
    EXPECT_EQ(reader.GetValue(xpath, "value"), "");
}

TEST(CatalogueReader, ReaderFromTextAnswersUntilAQueryParsesAgain)
{
    CatalogueDir dir;
    dir.install("indented.xml");
    // The std::string is needed: a bare literal would choose the constructor that takes a file
    // name.
    CSoftwareComponentInfo reader(std::string(
        "<SoftwareComponent><ComponentType value=\"T\"><Display>Shown</Display></ComponentType>"
        "</SoftwareComponent>"));
    // These two calls answer from the parsed text. They have to come before GetComponentType,
    // which replaces the document.
    EXPECT_EQ(reader.GetComponentTypeDisplayString(), "Shown");
    EXPECT_EQ(reader.GetValue("//SoftwareComponent/ComponentType", "value"), "T");
    // The reader has no file path: the query parses nothing, even though a
    // package.xml lies in the working folder.
    EXPECT_EQ(reader.GetComponentType(), "");
    // The same call returned "Shown" above; the query in between has left the reader without a
    // document.
    EXPECT_EQ(reader.GetComponentTypeDisplayString(), "");
}

TEST(CatalogueReader, AttributeValueIsNullWhenAbsentAndEmptyWhenEmpty)
{
    CatalogueDir dir;
    dir.write("package.xml", "<SoftwareComponent><Device a=\"\" b=\"x\"/></SoftwareComponent>");
    CSoftwareComponentInfo reader;
    // The caller owns the result object and frees it below, while the nodes in it belong to the
    // reader's document.
    xmlXPathObjectPtr res = reader.ParseXmlUsingXpath("//Device");
    ASSERT_NE(res, nullptr);
    xmlNodePtr node = res->nodesetval->nodeTab[0];
    // Null means that the attribute is absent, so a caller has to test the pointer before using it
    // as a string.
    EXPECT_EQ(reader.GetAttributeValue(node, "c"), nullptr);
    ASSERT_NE(reader.GetAttributeValue(node, "a"), nullptr);
    EXPECT_STREQ(reader.GetAttributeValue(node, "a"), "");
    EXPECT_STREQ(reader.GetAttributeValue(node, "b"), "x");
    // Names are matched with their case, so "B" does not find b="x".
    EXPECT_EQ(reader.GetAttributeValue(node, "B"), nullptr);
    xmlXPathFreeObject(res);
}

// The attribute an element does not write but its DTD gives a default for is
// present with that default; one declared without a default stays absent.
TEST(CatalogueReader, DefaultAttributeOfTheDocumentTypeIsRead)
{
    CatalogueDir dir;
    dir.write("package.xml",
              "<!DOCTYPE SoftwareComponent [<!ATTLIST Image filename CDATA \"default.rom\">"
              "<!ATTLIST ComponentType value CDATA #IMPLIED>]>"
              "<SoftwareComponent><ComponentType>typed</ComponentType><SupportedDevices>"
              "<Device componentID=\"1\"><PayloadConfiguration><Image/></PayloadConfiguration></Device>"
              "<Device componentID=\"2\"><PayloadConfiguration><Image filename=\"own.rom\"/></PayloadConfiguration></Device>"
              "</SupportedDevices></SoftwareComponent>");
    CSoftwareComponentInfo reader;
    EXPECT_EQ(reader.GetValue(payloadXpath("1"), "filename"), "default.rom");
    EXPECT_EQ(reader.GetValue(payloadXpath("2"), "filename"), "own.rom");
    // Without a default the attribute counts as absent, so GetValue moves on to the element's
    // text.
    EXPECT_EQ(reader.GetValue("//SoftwareComponent/ComponentType", "value"), "typed");
    // GetComponentType reads the attribute alone and has no such fallback to the text.
    EXPECT_EQ(reader.GetComponentType(), "");
}

TEST(CatalogueReader, InventoryExtractWritesEveryMatchingDevice)
{
    const std::string inventory =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NXBInventory>"
        "<Device componentID=\"5\" version=\"1\"/>"
        "<Device componentID=\"6\"/>"
        "<Device componentID=\"5\" version=\"2\"><Application name=\"a\"/></Device>"
        "</NXBInventory>";
    // XPath 1.0 has no escape for quotes inside a literal, so an id with both kinds cannot be
    // written as one literal. These devices make sure that such ids still match exactly.
    const std::string quoted =
        "<NXBInventory><Device componentID=\"a\"/><Device componentID=\"a&quot;b\"/>"
        "<Device componentID=\"it's &quot;x&quot;\"/></NXBInventory>";
    // The result tells whether the input parsed, not whether a device matched: "no match" is true
    // with nothing added. Put between double quotes in a predicate, 6" or "1"="1 would hold for
    // every Device; here the output has to stay "kept", because no componentID equals that text.
    struct Case {
        const char* name;
        std::string input;
        std::string id;
        bool result;
        std::string output;
    } const cases[] = {
        {"not XML", "this is not XML", "5", false, "kept"},
        {"empty input", "", "5", false, "kept"},
        {"no match", inventory, "7", true, "kept"},
        {"two matches", inventory, "5", true,
         "kept<Device componentID=\"5\" version=\"1\"/>"
         "<Device componentID=\"5\" version=\"2\">\n  <Application name=\"a\"/>\n</Device>"},
        // The id is compared as one value; it never becomes part of the query.
        {"id with a double quote", inventory, "5\"", true, "kept"},
        {"id that would widen the predicate", inventory, "6\" or \"1\"=\"1", true, "kept"},
        {"id that would select every element", inventory, "x\"] | //* | /a[\"", true, "kept"},
        {"id with a double quote matches as written", quoted, "a\"b", true,
         "kept<Device componentID=\"a&quot;b\"/>"},
        {"id with both kinds of quote", quoted, "it's \"x\"", true,
         "kept<Device componentID=\"it's &quot;x&quot;\"/>"},
        {"id with both quotes that would widen the predicate", quoted, "'\" or \"1\"=\"1", true, "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogueDir dir;
        // No such file exists, which shows that the extract works from the stream alone and needs
        // no document in the reader.
        CSoftwareComponentInfo reader("none.xml");
        std::stringstream out;
        // Text already in the stream shows that matches are appended and that a failure or a
        // missing match leaves it as it was.
        out << "kept";
        std::stringstream in;
        in << c.input;
        EXPECT_EQ(reader.GetInvFromQMB(c.id, out, in), c.result);
        EXPECT_EQ(out.str(), c.output);
        // The extract parses as XML again, node by node.
        std::string body = out.str().substr(4);
        // The body is what follows the four characters of "kept"; it is empty when nothing was
        // extracted.
        if (!body.empty()) {
            // Two matches stand side by side without a common root, which is not a well-formed
            // document, so one is put around them.
            std::string wrapped = "<r>" + body + "</r>";
            xmlDocPtr doc = xmlParseMemory(wrapped.data(), static_cast<int>(wrapped.size()));
            ASSERT_NE(doc, nullptr);
            xmlFreeDoc(doc);
        }
    }
}

// ---- Log lines of the main paths ----

TEST(CatalogueReaderLog, DefaultConstructorOverAGoodCatalogue)
{
    inFreshProcess([] {
        CatalogueDir dir;
        dir.install("indented.xml");
        // The log is opened before the reader is made, so the lines of the constructor are among
        // those taken.
        CatalogueLog log(dir);
        CSoftwareComponentInfo reader;
        // ElementsAre fixes the number, the order and the wording of the lines, so an added or
        // reworded log line breaks these tests. The first one is the look for the switch file
        // zebdebuglog.
        EXPECT_THAT(log.take(),
                    ElementsAre(missing("<dir>/zebdebuglog"),
                                R + "CSoftwareComponentInfo::CSoftwareComponentInfo() Entering Constructor Method",
                                R + "CSoftwareComponentInfo::Init() Entering",
                                found("<dir>/package.xml"),
                                R + "CSoftwareComponentInfo::Init() Exiting"));
        EXPECT_EQ(reader.GetComponentID(), "104");
        // The second found line for package.xml shows that GetComponentID goes back to the file.
        EXPECT_THAT(log.take(),
                    ElementsAre(R + "Entering CSoftwareComponentInfo::GetComponentID()",
                                R + "CSoftwareComponentInfo::ParseXmlUsingXpath() Entering",
                                found("<dir>/package.xml"),
                                R + "CSoftwareComponentInfo::GetNodeSet() Entering",
                                R + "CSoftwareComponentInfo::GetNodeSet() Exiting",
                                R + "CSoftwareComponentInfo::ParseXmlUsingXpath() Exiting",
                                R + "Found the component id as 104",
                                R + "Leaving CSoftwareComponentInfo::GetComponentID()"));
        EXPECT_EQ(reader.GetComponentType(), "FRMW");
        // GetComponentType also parses the file again, but without a line about looking for it, so
        // the missing found line does not mean that the old document was used.
        EXPECT_THAT(log.take(), ElementsAre(R + "CSoftwareComponentInfo::GetNodeSet() Entering",
                                            R + "CSoftwareComponentInfo::GetNodeSet() Exiting"));
    });
}

TEST(CatalogueReaderLog, FirstDeviceWithoutIdLogsAnEmptyId)
{
    inFreshProcess([] {
        CatalogueDir dir;
        dir.install("two_types.xml");
        CSoftwareComponentInfo reader;
        // Opened after the reader, so the constructor's lines are not counted below.
        CatalogueLog log(dir);
        EXPECT_EQ(reader.GetComponentID(), "");
        std::vector<std::string> lines = log.take();
        // The same eight lines as for a device with an id: entering, parsing, file found, two for
        // the node set, parsing done, the id, leaving. The id line is therefore at index 6.
        ASSERT_EQ(lines.size(), 8u);
        EXPECT_EQ(lines[6], R + "Found the component id as ");
    });
}

TEST(CatalogueReaderLog, WithoutPackageNothingIsParsedAndGettersAreEmpty)
{
    inFreshProcess([] {
        CatalogueDir dir;
        CatalogueLog log(dir);
        CSoftwareComponentInfo reader;
        // When the file is missing, Init() stops after looking for it and logs no Exiting line,
        // unlike with a malformed file.
        EXPECT_THAT(log.take(),
                    ElementsAre(missing("<dir>/zebdebuglog"),
                                R + "CSoftwareComponentInfo::CSoftwareComponentInfo() Entering Constructor Method",
                                R + "CSoftwareComponentInfo::Init() Entering",
                                missing("<dir>/package.xml")));
        EXPECT_EQ(reader.GetComponentType(), "");
        EXPECT_THAT(log.take(), ElementsAre(R + "CSoftwareComponentInfo::GetNodeSet() Entering",
                                            R + "CSoftwareComponentInfo::GetNodeSet() Empty nodeset"));
        EXPECT_EQ(reader.GetComponentVersion(), "");
        // Discards the lines of GetComponentVersion, so that the next check sees those of
        // GetComponentID alone.
        log.take();
        EXPECT_EQ(reader.GetComponentID(), "");
        // GetComponentID gives up once the file is missing and never reaches the node set, whereas
        // GetComponentType above goes on and reports an empty one.
        EXPECT_THAT(log.take(),
                    ElementsAre(R + "Entering CSoftwareComponentInfo::GetComponentID()",
                                R + "CSoftwareComponentInfo::ParseXmlUsingXpath() Entering",
                                missing("<dir>/package.xml"),
                                R + "Leaving CSoftwareComponentInfo::GetComponentID()"));
        EXPECT_EQ(reader.GetValue(payloadXpath("104"), "filename"), "");
        // Without a document GetValue evaluates no expression, hence no node set lines between
        // entering and exiting.
        EXPECT_THAT(log.take(), ElementsAre(R + "Entering GetStringFromPackageXML function",
                                            R + "Exiting GetStringFromPackageXML function"));
    });
}

TEST(CatalogueReaderLog, MalformedPackageIsReportedWithItsPath)
{
    inFreshProcess([] {
        CatalogueDir dir;
        dir.write("package.xml", "<SoftwareComponent><ComponentType value=\"FRMW\">");
        CatalogueLog log(dir);
        CSoftwareComponentInfo reader;
        // The file exists but does not parse: the message carries the full path and ends in a
        // blank, and Init() still logs its Exiting line.
        EXPECT_THAT(log.take(),
                    ElementsAre(missing("<dir>/zebdebuglog"),
                                R + "CSoftwareComponentInfo::CSoftwareComponentInfo() Entering Constructor Method",
                                R + "CSoftwareComponentInfo::Init() Entering",
                                found("<dir>/package.xml"),
                                R + "CSoftwareComponentInfo::Init() Document <dir>/package.xml not parsed successfully ",
                                R + "CSoftwareComponentInfo::Init() Exiting"));
        EXPECT_EQ(reader.GetComponentType(), "");
    });
}

TEST(CatalogueReaderLog, FileNameConstructorLogsOnlyWhenTheFileExists)
{
    inFreshProcess([] {
        CatalogueDir dir;
        CatalogueLog log(dir);
        {
            CSoftwareComponentInfo reader("config.xml");
            // This constructor neither looks for zebdebuglog nor logs an Entering line, so a
            // missing file leaves just one line.
            EXPECT_THAT(log.take(), ElementsAre(missing("<dir>/config.xml")));
            // Unlike with the default constructor, the query does not look for the file again; it
            // reports an empty node set and returns null.
            EXPECT_EQ(reader.ParseXmlUsingXpath("//CONTEXT/CONTEXT_TYPE"), nullptr);
            EXPECT_THAT(log.take(), ElementsAre(R + "CSoftwareComponentInfo::GetNodeSet() Entering",
                                                R + "CSoftwareComponentInfo::GetNodeSet() Empty nodeset"));
        }
        dir.write("config.xml", "<CONTEXT/>");
        CSoftwareComponentInfo good("config.xml");
        // The closing line carries the name of Init() although no line announced its start.
        EXPECT_THAT(log.take(), ElementsAre(found("<dir>/config.xml"),
                                            R + "CSoftwareComponentInfo::Init() Exiting"));
        dir.write("bad.xml", "<CONTEXT>");
        CSoftwareComponentInfo bad("bad.xml");
        EXPECT_THAT(log.take(),
                    ElementsAre(found("<dir>/bad.xml"),
                                R + "CSoftwareComponentInfo::Init() Document <dir>/bad.xml not parsed successfully ",
                                R + "CSoftwareComponentInfo::Init() Exiting"));
    });
}

TEST(CatalogueReaderLog, GetValueLogsTheTextItReturnsButNotAnAttribute)
{
    inFreshProcess([] {
        CatalogueDir dir;
        dir.install("images.xml");
        CSoftwareComponentInfo reader;
        CatalogueLog log(dir);
        EXPECT_EQ(reader.GetValue(payloadXpath("1"), "filename"), "text-one");
        // The fourth line is the returned text itself, logged just before the function's closing
        // line.
        EXPECT_THAT(log.take(), ElementsAre(R + "Entering GetStringFromPackageXML function",
                                            R + "CSoftwareComponentInfo::GetNodeSet() Entering",
                                            R + "CSoftwareComponentInfo::GetNodeSet() Exiting",
                                            R + "text-one",
                                            R + "Exiting GetStringFromPackageXML function"));
        EXPECT_EQ(reader.GetValue(payloadXpath("4"), "filename"), "file-four.rom");
        // A value found in an attribute is returned at once, so neither the value nor the Exiting
        // line appears.
        EXPECT_THAT(log.take(), ElementsAre(R + "Entering GetStringFromPackageXML function",
                                            R + "CSoftwareComponentInfo::GetNodeSet() Entering",
                                            R + "CSoftwareComponentInfo::GetNodeSet() Exiting"));
        EXPECT_EQ(reader.GetValue("//Image[", "filename"), "");
        // An invalid expression logs an error in place of the node set's Exiting line, and
        // GetValue then ends as it does when nothing is found.
        EXPECT_THAT(log.take(),
                    ElementsAre(R + "Entering GetStringFromPackageXML function",
                                R + "CSoftwareComponentInfo::GetNodeSet() Entering",
                                R + "CSoftwareComponentInfo::GetNodeSet() Error in xmlXPathEvalExpression",
                                R + "Exiting GetStringFromPackageXML function"));
    });
}

TEST(CatalogueReaderLog, TextConstructorLogsTheTextAndItsOutcome)
{
    inFreshProcess([] {
        CatalogueDir dir;
        CatalogueLog log(dir);
        CSoftwareComponentInfo good(std::string("<SoftwareComponent/>"));
        // The text is logged in full between the opening and closing lines. The opening line says
        // String and the closing one string, and both have to match exactly.
        EXPECT_THAT(log.take(),
                    ElementsAre(missing("<dir>/zebdebuglog"),
                                R + "CSoftwareComponentInfo::CSoftwareComponentInfo(String) Entering Constructor Method",
                                R + "<SoftwareComponent/>",
                                R + "CSoftwareComponentInfo::CSoftwareComponentInfo(string) Exiting"));
        CSoftwareComponentInfo bad(std::string("not xml"));
        // Each construction from text looks for the switch file again. The two blanks after
        // "Document" surround the place of a path, which is empty here.
        EXPECT_THAT(log.take(),
                    ElementsAre(missing("<dir>/zebdebuglog"),
                                R + "CSoftwareComponentInfo::CSoftwareComponentInfo(String) Entering Constructor Method",
                                R + "not xml",
                                R + "CSoftwareComponentInfo::CSoftwareComponentInfo(string) Document  not parsed successfully ",
                                R + "CSoftwareComponentInfo::CSoftwareComponentInfo(string) Exiting"));
    });
}

TEST(CatalogueReaderLog, InventoryExtractLogsWhetherTheIdWasFound)
{
    inFreshProcess([] {
        CatalogueDir dir;
        CatalogueLog log(dir);
        CSoftwareComponentInfo reader(std::string("<x/>"));
        // Drops the constructor's lines, so that each check below sees one call.
        log.take();
        std::stringstream in("<NXBInventory><Device componentID=\"5\"/></NXBInventory>");
        std::stringstream out;
        EXPECT_TRUE(reader.GetInvFromQMB("5", out, in));
        EXPECT_THAT(log.take(), ElementsAre(R + "CVelmarInventory::GetInvFromQMB:: component ID found"));
        // The same input stream serves three calls. Empty input gives false, so a first call that
        // used the stream up would make this one fail.
        EXPECT_TRUE(reader.GetInvFromQMB("6", out, in));
        EXPECT_THAT(log.take(), ElementsAre(R + "CVelmarInventory::GetInvFromQMB:: component ID not found"));
        EXPECT_TRUE(reader.GetInvFromQMB("5\" or \"1\"=\"1", out, in));
        EXPECT_THAT(log.take(), ElementsAre(R + "CVelmarInventory::GetInvFromQMB:: component ID not found"));
        std::stringstream notXml("plain text");
        EXPECT_FALSE(reader.GetInvFromQMB("5", out, notXml));
        // Input that does not parse is reported by the result alone; no line is logged.
        EXPECT_TRUE(log.take().empty());
    });
}

TEST(CatalogueReaderLog, SwitchFileOpensTheBaseUtilitiesLog)
{
    inFreshProcess([] {
        CatalogueDir dir;
        // The file is empty, so its presence is what switches the log on. It has to exist before
        // the reader is made, as the constructor looks for it.
        dir.write("zebdebuglog", "");
        CSoftwareComponentInfo reader;
        // Read while the reader is still alive, so its lines must already have reached the file by
        // then.
        std::string text = TempDir::readFile(dir.path() + "/baseutils.log");
        EXPECT_NE(text.find("CSoftwareComponentInfo::CSoftwareComponentInfo() Entering Constructor Method\n"),
                  std::string::npos)
            << text;
    });
    // The counterpart without the switch file, in a second process so that a log opened in the
    // first cannot carry over.
    inFreshProcess([] {
        CatalogueDir dir;
        CSoftwareComponentInfo reader;
        EXPECT_NE(access("baseutils.log", F_OK), 0);
    });
}

}  // namespace
