/*
 * Checks the dependency records that the catalogue reader builds from package.xml, and the log
 * lines written on the way. A test puts a fixture or literal XML into a CatalogueDir, creates the
 * reader after it, because the constructor already parses the file, and then asks for the records.
 * The formatters at the top turn a record into one string, so a mismatch shows it whole. Records
 * come back as raw pointers that the caller has to delete. The log tests run through
 * inFreshProcess and open their CatalogueLog after the reader, which keeps the constructor's lines
 * out of the expected lists.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "CatalogueTestSupport.h"
#include "FreshProcess.h"
#include "SoftwareComponentInfo.h"

using ::testing::ElementsAre;

namespace {

// The sub device comes before the vendor. ":0073/1f/1000/28:" is device 0073, sub device 1f,
// vendor 1000 and sub vendor 28, with no component id and no display text. An entry with nothing
// set prints as ":///:".
std::string pci(const SPCIInfo& p)
{
    return p.strComponentID + ":" + p.strDeviceID + "/" + p.strSubDeviceID + "/" + p.strVendorID + "/" +
           p.strSubVendorID + ":" + p.strDisplay;
}

// Nine fields with a slash between neighbours, so an empty one still holds its place.
// "7//1/2/V/x86_64///77" reads as major 7, no minor, service pack 1 and 2, vendor V, x86_64, two
// empty reserved fields and build 77.
std::string os(const SOSInfo& o)
{
    return o.strMajorVersion + "/" + o.strMinorVersion + "/" + o.strSpMajorVersion + "/" + o.strSpMinorVersion +
           "/" + o.strOsVendor + "/" + o.strOsArch + "/" + o.strReserved1 + "/" + o.strReserved2 + "/" +
           o.strBuildNumber;
}

// Works with a plain function such as pci or with a lambda; show has to return a std::string,
// since the separator in front of it is only a character pointer. No items give "[]".
template <typename T, typename F>
std::string list(const std::vector<T>& items, F show)
{
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) {
        out += (i ? "," : "") + show(items[i]);
    }
    return out + "]";
}

// Every member a dependency record is made of, in one line.
std::string describe(CDeviceInfo* r)
{
    // A newly made record already has a file path. Its length is cut off the front of the record's
    // path, so the expected strings hold only the part that follows, such as "drivers/mpt.rpm".
    // The record's path must be at least that long, or substr throws.
    const std::string base = CDeviceInfo().getFilePath();
    return "type=" + std::to_string(r->getDeviceType()) + " dep=" + std::to_string(r->getDependencyType()) +
           " ctx=" + r->getDependencyContext() + " id=" + r->getComponentID() + " ctype=" + r->getComponentType() +
           " ver=" + r->getVersion() + " path=" + r->getFilePath().substr(base.size()) +
           " rel=" + r->getReleaseID() + " disp=" + r->getDisplay() + " det=" + r->getDetail() +
           " parent=" + r->getParentComponentID() + " ptype=" + std::to_string(r->getParentDeviceType()) +
           " ppci=" + list(r->getParentPCIInfo(), pci) + " pci=" + pci(r->getPCIInfo()) +
           " plat=" + list(r->getDepenendencyPlatforms(), [](const std::string& s) { return s; }) +
           " os=" + list(r->getDependencyOS(), os) + " status=" + std::to_string(r->getStatus()) +
           " msg=" + std::to_string(r->getMessageID());
}

// Reads the dependencies of the installed package.xml and releases them.
std::vector<std::string> dependencies(CSoftwareComponentInfo& reader)
{
    std::vector<CDeviceInfo*> records = reader.getDependencyInfo();
    std::vector<std::string> out;
    // Each record is turned into text before it is deleted, so the returned strings do not depend
    // on the records any more.
    for (CDeviceInfo* r : records) {
        out.push_back(describe(r));
        delete r;
    }
    return out;
}

// The first two records come from one device with two PCI entries: both repeat its id 100, ptype=1
// and the whole ppci list. The third comes from a device with neither an id nor PCI entries, hence
// the empty parent, ptype=2 and "ppci=[]". A missing context is reported as OS, while the other
// missing attributes stay empty.
TEST(Dependencies, HardSoftAndTheDeclaringDevice)
{
    CatalogueDir dir;
    dir.install("deps_kinds.xml");
    CSoftwareComponentInfo reader;
    EXPECT_THAT(
        dependencies(reader),
        ElementsAre(
            "type=2 dep=1 ctx=FW id=500 ctype=DRVR ver=2.1 path=drivers/mpt.rpm rel=R1 disp=Driver "
            "det=Needs the driver parent=100 ptype=1 ppci=[:0073/1f/1000/28:,:97/1f/1000/28:] pci=:///: "
            "plat=[] os=[] status=-1 msg=0",
            // The element in other case is not selected at all.
            "type=2 dep=2 ctx=OS id=501 ctype= ver= path= rel= disp= det= parent=100 ptype=1 "
            "ppci=[:0073/1f/1000/28:,:97/1f/1000/28:] pci=:///: plat=[] os=[] status=-1 msg=0",
            "type=2 dep=1 ctx=OS id= ctype= ver= path= rel= disp= det= parent= ptype=2 ppci=[] pci=:///: "
            "plat=[] os=[] status=-1 msg=0"));
}

// Dependency 7 names two PCI devices and becomes two records of type 1 that differ only in their
// own PCI info. Dependency 9 names none and becomes a record of type 2 with blank PCI info, once
// for each distinct declaring component.
TEST(Dependencies, OneRecordPerPCIEntryAndDuplicatesDropped)
{
    CatalogueDir dir;
    dir.install("deps_pci.xml");
    CSoftwareComponentInfo reader;
    std::vector<CDeviceInfo*> records = reader.getDependencyInfo();
    std::vector<std::string> got;
    // The records are read here and not through dependencies(), because four fields are enough to
    // tell them apart. They are deleted before the comparison, so a mismatch leaks nothing.
    for (CDeviceInfo* r : records) {
        got.push_back(r->getComponentID() + " parent=" + r->getParentComponentID() + " type=" +
                      std::to_string(r->getDeviceType()) + " pci=" + pci(r->getPCIInfo()));
        delete r;
    }
    EXPECT_THAT(got, ElementsAre("7 parent=1 type=1 pci=:10/1/1000/2:",
                                 "7 parent=1 type=1 pci=:11/1/1000/2:",
                                 // Two identical entries give one record.
                                 "8 parent=1 type=1 pci=:20/1/1000/2:",
                                 // Same dependency under other component ids is kept,
                                 // under the same one (absent included) dropped.
                                 "9 parent=2 type=2 pci=:///:",
                                 "9 parent=3 type=2 pci=:///:",
                                 "9 parent= type=2 pci=:///:"));
}

TEST(Dependencies, WorkingRecordsCarryOverTheWholeScan)
{
    CatalogueDir dir;
    dir.install("deps_carry.xml");
    CSoftwareComponentInfo reader;
    std::vector<CDeviceInfo*> records = reader.getDependencyInfo();
    // The count has to hold before the three records are indexed. After that the unique_ptrs own
    // them and free them when the test ends.
    ASSERT_EQ(records.size(), 3u);
    std::unique_ptr<CDeviceInfo> a(records[0]), b(records[1]), c(records[2]);
    // A first element without minorVersion gets it empty; the next ones keep
    // what the element before left, across dependencies and devices.
    EXPECT_EQ(list(a->getDependencyOS(), os), "[7//1/2/V/x86_64///77,7/4/1/2/V/x86_64///77]");
    EXPECT_EQ(list(b->getDependencyOS(), os), "[8/4/1/2/V/x86_64///77]");
    EXPECT_EQ(list(c->getDependencyOS(), os), "[8/9/1/2/V/x86_64///77]");
    EXPECT_EQ(pci(a->getPCIInfo()), ":10/1/1000/2:");
    EXPECT_EQ(pci(b->getPCIInfo()), ":30/1/1000/2:");
    // The carry does not reach the PCI info of a dependency that names no PCI device: c follows b,
    // which had 30/1/1000/2, and is still blank.
    EXPECT_EQ(c->getDeviceType(), CDeviceInfo::eNonPCIDevice);
    EXPECT_EQ(pci(c->getPCIInfo()), ":///:");
    // The declaring device's PCI entries start afresh for each dependency.
    EXPECT_EQ(list(a->getParentPCIInfo(), pci), "[:5/6/1000/7:]");
    EXPECT_EQ(list(b->getParentPCIInfo(), pci), "[:5/6/1000/7:]");
    // The device that declares c gives only 8. The 6, 1000 and 7 of the device before it do not
    // show up in the empty places.
    EXPECT_EQ(list(c->getParentPCIInfo(), pci), "[:8///:]");
}

// The record collects the platform ids of several child elements in one list: 0x04A3 and 0x come
// from Brand, 0x0B1C from DEPBRAND. So child names match in any case used here, unlike the name of
// the dependency element itself. An id without digits keeps its place as a bare 0x.
TEST(Dependencies, PlatformIdsTextsAndChildNamesInOtherCase)
{
    CatalogueDir dir;
    dir.install("deps_platform.xml");
    CSoftwareComponentInfo reader;
    EXPECT_THAT(dependencies(reader),
                ElementsAre("type=2 dep=1 ctx= id=p ctype=APP ver= path= rel= disp=Shown det=Det parent=1 "
                            "ptype=2 ppci=[] pci=:///: plat=[0x04A3,0x,0x0B1C] os=[] status=-1 msg=0"));
}

// Calls getPlatformInfo on single elements, to show which of them adds which ids to the joined
// list of the test above. The Dependency element gives none itself, although its record lists
// three: they are gathered child by child.
TEST(Dependencies, PlatformInfoOfOneElement)
{
    CatalogueDir dir;
    dir.install("deps_platform.xml");
    CSoftwareComponentInfo reader;
    struct Case {
        const char* xpath;
        std::vector<std::string> expected;
    } const cases[] = {
        {"//Brand", {"0x04A3", "0x"}},
        {"//DEPBRAND", {"0x0B1C"}},
        {"//Model", {}},
        {"//Dependency", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xpath);
        // An expression that selects nothing gives a null result, so once the check below has
        // passed there is a first node to take.
        xmlXPathObjectPtr res = reader.ParseXmlUsingXpath(c.xpath);
        ASSERT_NE(res, nullptr);
        EXPECT_EQ(reader.getPlatformInfo(res->nodesetval->nodeTab[0]), c.expected);
        // The caller owns the result object. Freeing it releases the node set but not the nodes,
        // which belong to the reader's document.
        xmlXPathFreeObject(res);
    }
}

TEST(Dependencies, AddDependencyInfoAppendsUnlessADuplicateIsListed)
{
    // The std::string selects the constructor that takes XML text; a bare literal would go to the
    // one that takes a file name. The content does not matter here, as only AddDependencyInfo is
    // called.
    CSoftwareComponentInfo reader(std::string("<x/>"));
    // This list must not be deleted element by element: the records in it belong to a unique_ptr
    // and to local variables.
    std::vector<CDeviceInfo*> records;
    std::unique_ptr<CDeviceInfo> first(new CDeviceInfo());
    first->setComponentID("9");
    first->setParentComponentID("1");
    CDeviceInfo* p = first.get();
    reader.AddDependencyInfo(records, p);
    ASSERT_EQ(records.size(), 1u);

    // Equal to the first record except for the parent component id, 2 in place of 1. That is
    // enough to make it a separate entry, so the list grows to two.
    CDeviceInfo other(*first);
    other.setParentComponentID("2");
    p = &other;
    reader.AddDependencyInfo(records, p);
    EXPECT_EQ(records.size(), 2u);

    CDeviceInfo same(*first);
    same.setDependencyContext("elsewhere");  // not compared
    p = &same;
    reader.AddDependencyInfo(records, p);
    EXPECT_EQ(records.size(), 2u);
    // A rejected record is neither freed nor is the caller's pointer changed, so its release stays
    // with the caller.
    EXPECT_EQ(p, &same);
}

// An empty list covers three different situations: nothing to find, a Dependency placed directly
// under SupportedDevices, and a text that breaks off. In the last one the Dependency has been
// opened before the end, yet no partial record may come out.
TEST(Dependencies, NoDependencyGivesAnEmptyList)
{
    struct Case {
        const char* name;
        const char* text;
    } const cases[] = {
        {"devices without dependencies", "<SoftwareComponent><SupportedDevices><Device/></SupportedDevices></SoftwareComponent>"},
        {"dependency outside a Device", "<SoftwareComponent><SupportedDevices><Dependency/></SupportedDevices></SoftwareComponent>"},
        {"not well-formed", "<SoftwareComponent><SupportedDevices><Device><Dependency>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogueDir dir;
        dir.write("package.xml", c.text);
        CSoftwareComponentInfo reader;
        EXPECT_TRUE(reader.getDependencyInfo().empty());
    }
}

// ---- Log lines ----

const std::string D = R + "CSoftwareComponentInfo::getDependencyInfo() ";
// Written for each child element that is not a platform element, as NoOS is for each that is not
// an operating system. Display therefore logs both, Brand only NoOS, and OperatingSystem only
// NoPlatform. Both constants are built from D, which must stay above them because constants at
// this level are initialised from top to bottom.
const std::string NoPlatform = D + "unable to get the Platform info from package.xml for dependent device";
// The spelling is that of the logged line, and the comparison is exact, so the words must stay as
// they are.
const std::string NoOS = D +
    "unable to get the Platform info from package.xml for dependent device or Opernating System Information Is "
    "not mentioned in the Dependency Node";

// The two dependencies are equally bare, but one is declared under component 1 and the other under
// a device without an id, so neither is dropped as a duplicate. Each logs its kind, the outcome
// for the parent id and the same six lines in the same order.
TEST(DependenciesLog, BareDependencyLogsSixMissingAttributes)
{
    inFreshProcess([] {
        CatalogueDir dir;
        dir.write("package.xml",
                  "<SoftwareComponent><SupportedDevices><Device componentID=\"1\"><SoftDependency/></Device>"
                  "<Device><Dependency/></Device></SupportedDevices></SoftwareComponent>");
        CSoftwareComponentInfo reader;
        CatalogueLog log(dir);
        EXPECT_EQ(dependencies(reader).size(), 2u);
        const std::vector<std::string> sixLines = {
            D + "failed to get the context info from package.xml for dependent device so setting Deafult as OS",
            D + "failed to get the componentID info from package.xml for dependent device",
            D + "failed to get the componentType info from package.xml for dependent device",
            D + "failed to get the version info from package.xml for dependent device",
            D + "failed to get the path info from package.xml for dependent device",
            D + "failed to get the releaseID info from package.xml for dependent device",
        };
        std::vector<std::string> expected = {
            R + "CSoftwareComponentInfo::GetNodeSet() Entering",
            R + "CSoftwareComponentInfo::GetNodeSet() Exiting",
            D + "Entered Method",
            D + "Found SoftDependecny",
            D + "got the parent componentID info from package.xml",
        };
        // The block is inserted once for each dependency, while the closing line comes once for
        // the whole call.
        expected.insert(expected.end(), sixLines.begin(), sixLines.end());
        expected.push_back(D + "Found HardDependency");
        expected.push_back(D + "failed to get the parent componentID info from package.xml");
        expected.insert(expected.end(), sixLines.begin(), sixLines.end());
        expected.push_back(D + "Exiting");
        EXPECT_EQ(log.take(), expected);
    });
}

// The fixture's two DepPCIInfo entries are equal, so two are found but one record remains. All
// children are tested first; the PCI records are added after that.
TEST(DependenciesLog, ChildTestsPerChildAndPerPCIEntry)
{
    inFreshProcess([] {
        CatalogueDir dir;
        dir.install("deps_log.xml");
        CSoftwareComponentInfo reader;
        CatalogueLog log(dir);
        EXPECT_EQ(dependencies(reader).size(), 1u);
        // The "Adding" line follows the call to AddDependencyInfo and is written for a rejected
        // record too. That is why the duplicate message stands between the two "Adding" lines and
        // not after them.
        EXPECT_THAT(log.take(),
                    ElementsAre(R + "CSoftwareComponentInfo::GetNodeSet() Entering",
                                R + "CSoftwareComponentInfo::GetNodeSet() Exiting",
                                D + "Entered Method",
                                D + "Found HardDependency",
                                D + "got the parent componentID info from package.xml",
                                NoPlatform, NoOS,                         // Display
                                NoPlatform, NoOS,                         // Detail
                                R + "CSoftwareComponentInfo::getPlatformInfo() Entering",
                                R + "CSoftwareComponentInfo::getPlatformInfo() Exiting",
                                NoOS,                                     // Brand
                                NoPlatform,                               // OperatingSystem
                                NoPlatform, NoOS, D + "Found a PCI Device",  // DepPCIInfo
                                NoPlatform, NoOS, D + "Found a PCI Device",  // DepPCIInfo
                                D + "Adding dependency info for a PCI Device",
                                R + "CSoftwareComponentInfo::AddDependencyInfo() Found a duplicate entry",
                                D + "Adding dependency info for a PCI Device",
                                D + "Exiting"));
    });
}

// A second, empty Display must not wipe out the text of the first. A Detail that opens with an
// element counts as having no text.
TEST(DependenciesLog, EmptyTextsAndMissingMajorVersion)
{
    inFreshProcess([] {
        CatalogueDir dir;
        dir.write("package.xml",
                  "<SoftwareComponent><SupportedDevices><Device componentID=\"1\">"
                  "<Dependency context=\"c\" componentID=\"9\" componentType=\"t\" version=\"v\" path=\"p\" releaseID=\"r\">"
                  "<Display>kept</Display><Display/><Detail><b/></Detail><OperatingSystem minorVersion=\"1\"/>"
                  "</Dependency></Device></SupportedDevices></SoftwareComponent>");
        CSoftwareComponentInfo reader;
        CatalogueLog log(dir);
        std::vector<std::string> got = dependencies(reader);
        ASSERT_EQ(got.size(), 1u);
        // The blanks on both sides tie the match to the whole field, so a longer text that merely
        // starts with "kept" would not pass.
        EXPECT_NE(got[0].find(" disp=kept "), std::string::npos) << got[0];
        // For one child the text failure comes first, then the platform line, then the operating
        // system line. The first pair belongs to the Display with text; the failure lines for the
        // empty Display and for Detail each stand before their own pair.
        EXPECT_THAT(log.take(),
                    ElementsAre(R + "CSoftwareComponentInfo::GetNodeSet() Entering",
                                R + "CSoftwareComponentInfo::GetNodeSet() Exiting",
                                D + "Entered Method",
                                D + "Found HardDependency",
                                D + "got the parent componentID info from package.xml",
                                NoPlatform, NoOS,
                                D + "failed to get the Display info from package.xml for dependent device",
                                NoPlatform, NoOS,
                                D + "failed to get the Detail info from package.xml for dependent device",
                                NoPlatform, NoOS,
                                NoPlatform,
                                D + "failed to get the MajorVersion info from package.xml for dependent device",
                                D + "Exiting"));
    });
}

// The query runs before the method logs its entry, so the GetNodeSet lines lead. A failed query
// leaves early, without the "Exiting" line.
TEST(DependenciesLog, NoDependencyLogsTheQueryFailure)
{
    inFreshProcess([] {
        CatalogueDir dir;
        dir.write("package.xml", "<SoftwareComponent/>");
        CSoftwareComponentInfo reader;
        CatalogueLog log(dir);
        EXPECT_TRUE(reader.getDependencyInfo().empty());
        EXPECT_THAT(log.take(), ElementsAre(R + "CSoftwareComponentInfo::GetNodeSet() Entering",
                                            R + "CSoftwareComponentInfo::GetNodeSet() Empty nodeset",
                                            D + "Entered Method",
                                            D + "ParseXmlUsingXpath failed"));
    });
}

}  // namespace
