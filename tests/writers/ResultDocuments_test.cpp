// The exact bytes of both result documents for every kind of record.
#include <gtest/gtest.h>

#include <string>

#include "InventoryXMLWriter.h"
#include "TempDir.h"
#include "UpdateXMLWriter.h"
#include "WriterTestSupport.h"

namespace {

// Runs one writer on the list into a file and returns the file once the
// writer is gone, checked by libxml2.
template <class Writer>
std::string writeDocument(const std::vector<CDeviceInfo*>& vList)
{
    // Declared outside the inner block because the folder must outlive the writer: the file is
    // read back only after that block ends.
    TempDir dir;
    {
        Writer writer;
        // EXPECT rather than ASSERT, since a gtest ASSERT returns without a value and cannot stand
        // in a function that returns a string. After a false result the file is still read, so the
        // caller's comparison runs too and shows what was written.
        EXPECT_TRUE(writer.GetXML(vList, dir.file("result.xml")));
    }
    const std::string strDoc = dir.read("result.xml");
    EXPECT_TRUE(parseDocument(strDoc)) << "not well-formed: " << strDoc;
    return strDoc;
}

// Wraps a body in the declaration and root element of the inventory form. The body is pasted in as
// it stands, so it must already be escaped; an empty body gives a start tag followed at once by
// its end tag.
std::string inventoryDocument(const std::string& strBody)
{
    return std::string(kXMLDecl) + "<NXBInventory lang=\"en\">" + strBody + "</NXBInventory>";
}

// Does the same for the update form, with one difference: the reboot element goes after the whole
// body and before the end tag, once for the document and not once for each device. With bReboot
// false nothing takes its place.
std::string updateDocument(const std::string& strBody, bool bReboot)
{
    return std::string(kXMLDecl) + "<NXBExecution lang=\"en\">" + strBody +
           (bReboot ? "<RebootRequired>1</RebootRequired>" : "") + "</NXBExecution>";
}

// A type value made by a cast, which both writers must treat as neither PCI nor non-PCI. In the
// table below it writes nothing with status 0 and the bare failure element with status 1.
const CDeviceInfo::eDeviceType eType3 = static_cast<CDeviceInfo::eDeviceType>(3);

// One record and what each writer must make of it. The fields are given as type, inventory status,
// flash status, enum id, reboot flag, message id and message, so {ePCIDevice, 0, 22, "e9", false,
// -3, ...} is a PCI device whose inventory worked and whose flash ended with 22.
struct RecordCase {
    const char* pszName;
    RecordFields fields;
    // Both expected texts hold only what stands between the root tags. That lets one test wrap a
    // single case and another join all of them under one root.
    const char* pszInventory;
    const char* pszUpdate;
    // Whether this record, alone in the list, brings in the reboot element. It is not a copy of
    // the reboot flag in the fields: it is true just where the type is PCI or non-PCI, both
    // statuses are 0 and the flag is set.
    bool bUpdateReboot;
};

// Type and the two statuses pick the output. Inventory ignores the flash status: inventory status
// 0 gives a Device, the non-zero values here give the bare SPStatus. Update keeps the Device for a
// failed PCI record and puts result "false" inside it, while a failed non-PCI record shrinks to
// the bare SPStatus. Types 0 and 3 write nothing on inventory status 0, even with flash status 1.
// Blanks count too: the PCI inventory form has two before display and version where the update
// form has one.
const RecordCase kRecordCases[] = {
    {"PCI, inventory and flash good",
     {CDeviceInfo::ePCIDevice, 0, 0, "", false, 0, "The operation was successful."},
     R"(<Device  vendorID="1000" deviceID="97" subVendorID="1000" subDeviceID="c01"  display="Disp" ><Application componentType="FRMW"  version="1.2.3"  display="Ctrl HBA8P"/></Device>)",
     R"(<Device  vendorID="1000" deviceID="97" subVendorID="1000" subDeviceID="c01" display="Disp" ><Application componentType="FRMW" version="1.2.3" display="Ctrl HBA8P" ><SPStatus result = "true" ><Message id="0" >The operation was successful.</Message></SPStatus></Application></Device>)",
     false},
    {"PCI with enum id and reboot",
     {CDeviceInfo::ePCIDevice, 0, 0, "7", true, 12, "Adapter Inventory : Success"},
     R"(<Device  vendorID="1000" deviceID="97" subVendorID="1000" subDeviceID="c01"  display="Disp" enum = "7" ><Application componentType="FRMW"  version="1.2.3"  display="Ctrl HBA8P"/></Device>)",
     R"(<Device  vendorID="1000" deviceID="97" subVendorID="1000" subDeviceID="c01" display="Disp" enum = "7" ><Application componentType="FRMW" version="1.2.3" display="Ctrl HBA8P" ><SPStatus result = "true" ><Message id="12" >Adapter Inventory : Success</Message></SPStatus></Application></Device>)",
     true},
    {"PCI, flash failed after good inventory, reboot asked",
     {CDeviceInfo::ePCIDevice, 0, 1, "", true, 0, "The operation Failed"},
     R"(<Device  vendorID="1000" deviceID="97" subVendorID="1000" subDeviceID="c01"  display="Disp" ><Application componentType="FRMW"  version="1.2.3"  display="Ctrl HBA8P"/></Device>)",
     R"(<Device  vendorID="1000" deviceID="97" subVendorID="1000" subDeviceID="c01" display="Disp" ><Application componentType="FRMW" version="1.2.3" display="Ctrl HBA8P" ><SPStatus result = "false" ><Message id="0" >The operation Failed</Message></SPStatus></Application></Device>)",
     false},
    {"PCI, flash failed with status 22 and enum id",
     {CDeviceInfo::ePCIDevice, 0, 22, "e9", false, -3, "The operation Failed"},
     R"(<Device  vendorID="1000" deviceID="97" subVendorID="1000" subDeviceID="c01"  display="Disp" enum = "e9" ><Application componentType="FRMW"  version="1.2.3"  display="Ctrl HBA8P"/></Device>)",
     R"(<Device  vendorID="1000" deviceID="97" subVendorID="1000" subDeviceID="c01" display="Disp" enum = "e9" ><Application componentType="FRMW" version="1.2.3" display="Ctrl HBA8P" ><SPStatus result = "false" ><Message id="-3" >The operation Failed</Message></SPStatus></Application></Device>)",
     false},
    {"PCI, inventory failed",
     {CDeviceInfo::ePCIDevice, 4, 0, "", true, 7, "Adapter Inventory : Failed"},
     R"(<SPStatus result = "false" ><Message id="7" >Adapter Inventory : Failed</Message></SPStatus>)",
     R"(<Device  vendorID="1000" deviceID="97" subVendorID="1000" subDeviceID="c01" display="Disp" ><Application componentType="FRMW" version="1.2.3" display="Ctrl HBA8P" ><SPStatus result = "false" ><Message id="7" >Adapter Inventory : Failed</Message></SPStatus></Application></Device>)",
     false},
    {"PCI, status -1",
     {CDeviceInfo::ePCIDevice, -1, 1, "", false, 0, ""},
     R"(<SPStatus result = "false" ><Message id="0" ></Message></SPStatus>)",
     R"(<Device  vendorID="1000" deviceID="97" subVendorID="1000" subDeviceID="c01" display="Disp" ><Application componentType="FRMW" version="1.2.3" display="Ctrl HBA8P" ><SPStatus result = "false" ><Message id="0" ></Message></SPStatus></Application></Device>)",
     false},
    {"non-PCI, inventory and flash good",
     {CDeviceInfo::eNonPCIDevice, 0, 0, "", false, 0, "ok"},
     R"(<Device  componentID="104" display="Disp" ><Application componentType="FRMW" version="1.2.3" display="Ctrl HBA8P"/></Device>)",
     R"(<Device  componentID="104" display="Disp" ><Application componentType="FRMW" version="1.2.3" display="Ctrl HBA8P" ><SPStatus result = "true" ><Message id="0" >ok</Message></SPStatus></Application></Device>)",
     false},
    {"non-PCI with enum id and reboot",
     {CDeviceInfo::eNonPCIDevice, 0, 0, "e1", true, 5, "ok"},
     R"(<Device  componentID="104" display="Disp" enum = "e1" ><Application componentType="FRMW" version="1.2.3" display="Ctrl HBA8P"/></Device>)",
     R"(<Device  componentID="104" display="Disp" enum = "e1" ><Application componentType="FRMW" version="1.2.3" display="Ctrl HBA8P" ><SPStatus result = "true" ><Message id="5" >ok</Message></SPStatus></Application></Device>)",
     true},
    {"non-PCI, flash failed after good inventory, reboot asked",
     {CDeviceInfo::eNonPCIDevice, 0, 2, "e1", true, -9, "The operation Failed"},
     R"(<Device  componentID="104" display="Disp" enum = "e1" ><Application componentType="FRMW" version="1.2.3" display="Ctrl HBA8P"/></Device>)",
     R"(<SPStatus result = "false" ><Message id="-9" >The operation Failed</Message></SPStatus>)",
     false},
    {"non-PCI, inventory failed",
     {CDeviceInfo::eNonPCIDevice, 2, 0, "e1", true, 3, "bad"},
     R"(<SPStatus result = "false" ><Message id="3" >bad</Message></SPStatus>)",
     R"(<SPStatus result = "false" ><Message id="3" >bad</Message></SPStatus>)",
     false},
    {"type 0, status 0", {CDeviceInfo::eUnknownDevice, 0, 0, "e1", true, 1, "x"}, "", "", false},
    {"type 0, status 0, flash failed", {CDeviceInfo::eUnknownDevice, 0, 1, "", false, 1, "x"}, "", "", false},
    {"type 0, status -1 as a new record",
     {CDeviceInfo::eUnknownDevice, -1, 0, "", false, 0, ""},
     R"(<SPStatus result = "false" ><Message id="0" ></Message></SPStatus>)",
     R"(<SPStatus result = "false" ><Message id="0" ></Message></SPStatus>)",
     false},
    {"type 3, status 0", {eType3, 0, 0, "", true, 0, "x"}, "", "", false},
    {"type 3, status 1",
     {eType3, 1, 0, "", true, 8, "m"},
     R"(<SPStatus result = "false" ><Message id="8" >m</Message></SPStatus>)",
     R"(<SPStatus result = "false" ><Message id="8" >m</Message></SPStatus>)",
     false},
};

// Gives every case a list of its own, so a mismatch points to one record and one writer.
TEST(ResultDocuments, EachRecordAloneGivesItsExactText)
{
    for (const RecordCase& c : kRecordCases) {
        SCOPED_TRACE(c.pszName);
        // A new list each round keeps earlier records out. It owns the record and lends raw
        // pointers to the writers, so it has to live until both calls are done.
        RecordList records;
        records.add(makeRecord(c.fields));
        EXPECT_EQ(writeDocument<CInventoryXMLWriter>(records.list()), inventoryDocument(c.pszInventory));
        EXPECT_EQ(writeDocument<CUpdateXMLWriter>(records.list()), updateDocument(c.pszUpdate, c.bUpdateReboot));
    }
}

// The expected text is the single-record bodies joined in table order. It matches only if the
// writers keep the list order and no record changes the text of its neighbours.
TEST(ResultDocuments, AllRecordsInListOrderWithOneRebootElement)
{
    RecordList records;
    std::string strInventory;
    std::string strUpdate;
    for (const RecordCase& c : kRecordCases) {
        records.add(makeRecord(c.fields));
        strInventory += c.pszInventory;
        strUpdate += c.pszUpdate;
    }
    EXPECT_EQ(writeDocument<CInventoryXMLWriter>(records.list()), inventoryDocument(strInventory));
    // Two cases, one PCI and one non-PCI, ask for a reboot with both statuses 0, yet the expected
    // text has a single element at the end. The failed and skipped records around them must not
    // cancel it.
    EXPECT_EQ(writeDocument<CUpdateXMLWriter>(records.list()), updateDocument(strUpdate, true));
}

// A record straight from its constructor, with no setter called, has to come out as a failure with
// id 0 and an empty message in both forms. It must not be passed over like a type 0 record with
// status 0.
TEST(ResultDocuments, NewRecordGivesTheBareFailureElement)
{
    RecordList records;
    records.add(std::unique_ptr<CDeviceInfo>(new CDeviceInfo()));
    const char* pszFailure = R"(<SPStatus result = "false" ><Message id="0" ></Message></SPStatus>)";
    EXPECT_EQ(writeDocument<CInventoryXMLWriter>(records.list()), inventoryDocument(pszFailure));
    EXPECT_EQ(writeDocument<CUpdateXMLWriter>(records.list()), updateDocument(pszFailure, false));
}

TEST(ResultDocuments, EmptyListIsDeclarationAndRootOnly)
{
    RecordList records;
    // Spelled out in full instead of going through inventoryDocument, so this also pins kXMLDecl
    // and the root tags that the other comparisons take from the helpers.
    EXPECT_EQ(writeDocument<CInventoryXMLWriter>(records.list()),
              R"(<?xml version="1.0" encoding="UTF-8"?><NXBInventory lang="en"></NXBInventory>)");
    EXPECT_EQ(writeDocument<CUpdateXMLWriter>(records.list()),
              R"(<?xml version="1.0" encoding="UTF-8"?><NXBExecution lang="en"></NXBExecution>)");
}

// Reserved characters in every value of both Device forms.
std::unique_ptr<CDeviceInfo> reservedRecord(CDeviceInfo::eDeviceType eType)
{
    std::unique_ptr<CDeviceInfo> p = makeRecord({eType, 0, 0, "e\"&<", false, -42, "a & b < c ]]> d > \"e\""});
    // The component id appears in the non-PCI form and the four PCI ids in the PCI form. Both sets
    // are filled in whatever the type, so one builder serves both records.
    p->setComponentID("c\"1&<2>");
    p->setDisplay("D&\"<");
    p->setComponentType("T<1>");
    p->setVersion("1&2\"");
    // Ends up as display of the Application element, while setDisplay above feeds display of the
    // Device.
    p->setDeviceName("N \"x\" & <y>");
    // This is a copy, so the changes count only once setPCIInfo hands it back. Fields not touched
    // here keep what makeRecord gave them.
    SPCIInfo pci = p->getPCIInfo();
    pci.strVendorID = "10&0";
    pci.strDeviceID = "9<7";
    pci.strSubVendorID = "\"10\"";
    pci.strSubDeviceID = "30>90";
    p->setPCIInfo(pci);
    return p;
}

// Checks the text twice: byte for byte against the escaped form, then by parsing the update
// document and comparing with the raw values. The second pass would expose an expected string that
// is itself escaped wrongly.
TEST(ResultDocuments, ReservedCharactersAreEscapedAndReadBack)
{
    RecordList records;
    records.add(reservedRecord(CDeviceInfo::ePCIDevice));
    records.add(reservedRecord(CDeviceInfo::eNonPCIDevice));

    // In an attribute &, < and the double quote are replaced and > stays, so 9<7 becomes 9&lt;7
    // while 30>90 is unchanged.
    const std::string strInventory = writeDocument<CInventoryXMLWriter>(records.list());
    EXPECT_EQ(strInventory, inventoryDocument(
        R"(<Device  vendorID="10&amp;0" deviceID="9&lt;7" subVendorID="&quot;10&quot;" subDeviceID="30>90"  display="D&amp;&quot;&lt;" enum = "e&quot;&amp;&lt;" ><Application componentType="T&lt;1>"  version="1&amp;2&quot;"  display="N &quot;x&quot; &amp; &lt;y>"/></Device>)"
        R"(<Device  componentID="c&quot;1&amp;&lt;2>" display="D&amp;&quot;&lt;" enum = "e&quot;&amp;&lt;" ><Application componentType="T&lt;1>" version="1&amp;2&quot;" display="N &quot;x&quot; &amp; &lt;y>"/></Device>)"));

    // The message is element text, where quotes stay as they are. A > is replaced only where it
    // ends ]]>, which XML does not allow in text, so "c ]]> d > " becomes "c ]]&gt; d > ".
    const std::string strUpdate = writeDocument<CUpdateXMLWriter>(records.list());
    EXPECT_EQ(strUpdate, updateDocument(
        R"(<Device  vendorID="10&amp;0" deviceID="9&lt;7" subVendorID="&quot;10&quot;" subDeviceID="30>90" display="D&amp;&quot;&lt;" enum = "e&quot;&amp;&lt;" ><Application componentType="T&lt;1>" version="1&amp;2&quot;" display="N &quot;x&quot; &amp; &lt;y>" ><SPStatus result = "true" ><Message id="-42" >a &amp; b &lt; c ]]&gt; d > "e"</Message></SPStatus></Application></Device>)"
        R"(<Device  componentID="c&quot;1&amp;&lt;2>" display="D&amp;&quot;&lt;" enum = "e&quot;&amp;&lt;" ><Application componentType="T&lt;1>" version="1&amp;2&quot;" display="N &quot;x&quot; &amp; &lt;y>" ><SPStatus result = "true" ><Message id="-42" >a &amp; b &lt; c ]]&gt; d > "e"</Message></SPStatus></Application></Device>)",
        false));

    // A second parser reads every value back as the record holds it.
    XmlDocPtr doc = parseDocument(strUpdate);
    // ASSERT, because the lines below walk the tree through raw pointers. The nodes belong to doc,
    // which must stay in scope until the last check.
    ASSERT_TRUE(doc);
    xmlNode* pPci = firstElement(xmlDocGetRootElement(doc.get())->children);
    ASSERT_NE(pPci, nullptr);
    EXPECT_EQ(attribute(pPci, "vendorID"), "10&0");
    EXPECT_EQ(attribute(pPci, "deviceID"), "9<7");
    EXPECT_EQ(attribute(pPci, "subVendorID"), "\"10\"");
    EXPECT_EQ(attribute(pPci, "subDeviceID"), "30>90");
    EXPECT_EQ(attribute(pPci, "display"), "D&\"<");
    EXPECT_EQ(attribute(pPci, "enum"), "e\"&<");
    // Starts at the next sibling because the search includes the node it is given; starting at
    // pPci would find the PCI device again.
    xmlNode* pNonPci = firstElement(pPci->next);
    ASSERT_NE(pNonPci, nullptr);
    EXPECT_EQ(attribute(pNonPci, "componentID"), "c\"1&<2>");
    xmlNode* pApplication = firstElement(pNonPci->children);
    ASSERT_NE(pApplication, nullptr);
    EXPECT_EQ(attribute(pApplication, "componentType"), "T<1>");
    EXPECT_EQ(attribute(pApplication, "version"), "1&2\"");
    EXPECT_EQ(attribute(pApplication, "display"), "N \"x\" & <y>");
    // Goes down two levels: the first element inside Application is SPStatus, and Message is
    // inside that.
    xmlNode* pMessage = firstElement(firstElement(pApplication->children)->children);
    ASSERT_NE(pMessage, nullptr);
    EXPECT_EQ(attribute(pMessage, "id"), "-42");
    EXPECT_EQ(content(pMessage), "a & b < c ]]> d > \"e\"");
}

// Line ends in every value of both Device forms and of the message.
std::unique_ptr<CDeviceInfo> lineEndRecord(CDeviceInfo::eDeviceType eType)
{
    std::unique_ptr<CDeviceInfo> p = makeRecord({eType, 0, 0, "e\r1", false, 3, "line\r\nend\n\r"});
    p->setComponentID("1\n04");
    p->setDisplay("\rD");
    p->setComponentType("FR\nMW");
    p->setVersion("2.0\r1");
    p->setDeviceName("N\r\n");
    SPCIInfo pci = p->getPCIInfo();
    pci.strVendorID = "\n1000";
    pci.strDeviceID = "9\r7";
    pci.strSubVendorID = "10\n\n00";
    pci.strSubDeviceID = "c01\r";
    p->setPCIInfo(pci);
    return p;
}

TEST(ResultDocuments, LineEndsAreReferencesAndReadBack)
{
    RecordList records;
    records.add(lineEndRecord(CDeviceInfo::ePCIDevice));
    records.add(lineEndRecord(CDeviceInfo::eNonPCIDevice));

    EXPECT_EQ(writeDocument<CInventoryXMLWriter>(records.list()), inventoryDocument(
        R"(<Device  vendorID="&#10;1000" deviceID="9&#13;7" subVendorID="10&#10;&#10;00" subDeviceID="c01&#13;"  display="&#13;D" enum = "e&#13;1" ><Application componentType="FR&#10;MW"  version="2.0&#13;1"  display="N&#13;&#10;"/></Device>)"
        R"(<Device  componentID="1&#10;04" display="&#13;D" enum = "e&#13;1" ><Application componentType="FR&#10;MW" version="2.0&#13;1" display="N&#13;&#10;"/></Device>)"));

    const std::string strUpdate = writeDocument<CUpdateXMLWriter>(records.list());
    EXPECT_EQ(strUpdate, updateDocument(
        R"(<Device  vendorID="&#10;1000" deviceID="9&#13;7" subVendorID="10&#10;&#10;00" subDeviceID="c01&#13;" display="&#13;D" enum = "e&#13;1" ><Application componentType="FR&#10;MW" version="2.0&#13;1" display="N&#13;&#10;" ><SPStatus result = "true" ><Message id="3" >line&#13;&#10;end&#10;&#13;</Message></SPStatus></Application></Device>)"
        R"(<Device  componentID="1&#10;04" display="&#13;D" enum = "e&#13;1" ><Application componentType="FR&#10;MW" version="2.0&#13;1" display="N&#13;&#10;" ><SPStatus result = "true" ><Message id="3" >line&#13;&#10;end&#10;&#13;</Message></SPStatus></Application></Device>)",
        false));

    XmlDocPtr doc = parseDocument(strUpdate);
    ASSERT_TRUE(doc);
    xmlNode* pPci = firstElement(xmlDocGetRootElement(doc.get())->children);
    ASSERT_NE(pPci, nullptr);
    EXPECT_EQ(attribute(pPci, "vendorID"), "\n1000");
    EXPECT_EQ(attribute(pPci, "deviceID"), "9\r7");
    EXPECT_EQ(attribute(pPci, "subVendorID"), "10\n\n00");
    EXPECT_EQ(attribute(pPci, "subDeviceID"), "c01\r");
    EXPECT_EQ(attribute(pPci, "display"), "\rD");
    EXPECT_EQ(attribute(pPci, "enum"), "e\r1");
    xmlNode* pNonPci = firstElement(pPci->next);
    ASSERT_NE(pNonPci, nullptr);
    EXPECT_EQ(attribute(pNonPci, "componentID"), "1\n04");
    xmlNode* pApplication = firstElement(pNonPci->children);
    ASSERT_NE(pApplication, nullptr);
    EXPECT_EQ(attribute(pApplication, "componentType"), "FR\nMW");
    EXPECT_EQ(attribute(pApplication, "version"), "2.0\r1");
    EXPECT_EQ(attribute(pApplication, "display"), "N\r\n");
    xmlNode* pMessage = firstElement(firstElement(pApplication->children)->children);
    ASSERT_NE(pMessage, nullptr);
    EXPECT_EQ(content(pMessage), "line\r\nend\n\r");
}

// A byte that XML cannot carry becomes U+FFFD, written as EF BF BD. The first record's message
// shows only in the update document, since a good inventory prints no message; its device name
// shows in both.
TEST(ResultDocuments, ForbiddenCharactersBecomeReplacementCharacters)
{
    RecordList records;
    // 0x02 is a forbidden control character and 0xC3 opens a two-byte sequence that never gets its
    // second byte, so each becomes one replacement. As 0xC3 stands last, it must not swallow the <
    // of the end tag either.
    std::unique_ptr<CDeviceInfo> p = makeRecord({CDeviceInfo::eNonPCIDevice, 0, 0, "", false, 1, "m\x02\xC3"});
    // The explicit length 4 is needed because the second byte is NUL, where a plain literal would
    // end. NUL, 0x1B and 0xFF give the three replacements after the N.
    p->setDeviceName(std::string("N\0\x1b\xFF", 4));
    records.add(std::move(p));
    // 0x7F is legal in XML 1.0 and E2 82 AC is a complete sequence, so both pass; 0xF8 cannot
    // start a UTF-8 sequence and is the one byte replaced.
    records.add(makeRecord({CDeviceInfo::eNonPCIDevice, 1, 0, "", false, 2, "f\x7f\xE2\x82\xAC\xF8"}));

    EXPECT_EQ(writeDocument<CInventoryXMLWriter>(records.list()), inventoryDocument(
        "<Device  componentID=\"104\" display=\"Disp\" ><Application componentType=\"FRMW\" version=\"1.2.3\" "
        "display=\"N\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"/></Device>"
        "<SPStatus result = \"false\" ><Message id=\"2\" >f\x7f\xE2\x82\xAC\xEF\xBF\xBD</Message></SPStatus>"));
    EXPECT_EQ(writeDocument<CUpdateXMLWriter>(records.list()), updateDocument(
        "<Device  componentID=\"104\" display=\"Disp\" ><Application componentType=\"FRMW\" version=\"1.2.3\" "
        "display=\"N\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\" ><SPStatus result = \"true\" ><Message id=\"1\" >"
        "m\xEF\xBF\xBD\xEF\xBF\xBD</Message></SPStatus></Application></Device>"
        "<SPStatus result = \"false\" ><Message id=\"2\" >f\x7f\xE2\x82\xAC\xEF\xBF\xBD</Message></SPStatus>",
        false));
}

}  // namespace
