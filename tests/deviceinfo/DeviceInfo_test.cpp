/*
 * Checks the CDeviceInfo record: its initial values, its setters and getters, the two comparisons,
 * the log lines of the numeric setters, the conversion of file paths and the ownership of
 * application entries. Ownership is checked through replaced global operator new and delete, which
 * count the deletes of addresses registered with watch(). Tests that read the log run in
 * inFreshProcess and collect the text through loggedBy; the expected lines are built by logLine,
 * which looks up the line number of each text in DeviceInfo.cpp at run time.
 */
#include "DeviceInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <new>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "FreshProcess.h"
#include "Logger.h"
#include "TempDir.h"

// Counts the deletes of a few watched addresses, so the test can tell a
// missing or a second delete of an application entry. An address handed
// out again by new is a new object and no longer watched.
namespace {
// Addresses past the eighth would be dropped by watch() without a word, so raise this before
// watching more.
const int kWatchSlots = 8;
// Plain arrays, because the functions below run inside operator new and delete: a container that
// allocated here would call them again without end. Slot i belongs to the i-th address passed to
// watch().
void* g_watched[kWatchSlots];
// The count outlives the watch: noteNew clears the address but leaves the number, so a test can
// still read it after the memory has been reused.
int g_deletes[kWatchSlots];

void noteDelete(void* p)
{
    for (int i = 0; i < kWatchSlots; ++i) {
        // Unused slots hold null, so without the first condition deleting a null pointer would
        // count in all of them.
        if (p != nullptr && g_watched[i] == p) {
            ++g_deletes[i];
        }
    }
}

// Needed because malloc may hand a freed block out again. In the copy test the entry released by
// the assignment could come back as the block of a new entry, and the delete of that one would
// raise the count to 2 without this step.
void noteNew(void* p)
{
    for (int i = 0; i < kWatchSlots; ++i) {
        // The address is let go only after a counted delete.
        if (g_watched[i] == p && g_deletes[i] > 0) {
            g_watched[i] = nullptr;
        }
    }
}

// Starts a new count; call it while the objects are alive, before the deletes of interest. An
// empty list clears all slots.
void watch(std::vector<void*> vAddresses)
{
    for (int i = 0; i < kWatchSlots; ++i) {
        g_watched[i] = i < static_cast<int>(vAddresses.size()) ? vAddresses[i] : nullptr;
        g_deletes[i] = 0;
    }
}
}  // namespace

// The replacements pair malloc with free, which the compiler cannot see.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n)
{
    // malloc(0) may return null, which the check below would take for lack of memory, while
    // operator new has to return a usable pointer even for size 0.
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    noteNew(p);
    return p;
}
// The delete is noted before the block is freed, while the address still belongs to the object.
// The sized form below does the same, since the compiler may choose either for a delete expression
// and a count in one alone could miss some.
void operator delete(void* p) noexcept
{
    noteDelete(p);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    noteDelete(p);
    std::free(p);
}

namespace {

std::string withoutStamps(const std::string& text)
{
    // With multiline, ^ matches at the start of each line, so a log of four entries has all four
    // stamps replaced and not just the first. The pattern is compiled once.
    static const std::regex stamp(R"(^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\] )", std::regex::multiline);
    return std::regex_replace(text, stamp, "[T] ");
}

// The source line that holds a fixed log text, as the log line must show it.
std::string lineField(const std::string& text)
{
    // The source tree has to be present where the test runs, as the file is read then and not at
    // build time.
    std::ifstream src(CTRL_SOURCE_DIR "/baseutils/src/DeviceInfo.cpp");
    std::string line;
    for (unsigned n = 1; std::getline(src, line); ++n) {
        // The search includes the quotes, so the text must be a whole string literal on one source
        // line: a longer literal that merely begins with it does not match. The first match
        // decides.
        if (line.find("\"" + text + "\"") != std::string::npos) {
            std::string num = std::to_string(n);
            return std::string(5 - num.size(), ' ') + num;
        }
    }
    // Does not end the test; the "?" then makes the comparison of the log line fail too.
    ADD_FAILURE() << "text not found in the source: " << text;
    return "?";
}

std::string logLine(const std::string& text, const std::string& value)
{
    // The source name is right-aligned in 25 columns, hence the eleven extra spaces before the 14
    // characters of DeviceInfo.cpp.
    return "[T] :            DeviceInfo.cpp:" + lineField(text) + ": " + text + value + "\n";
}

// Runs body with the logger writing to a fresh file and returns what it wrote.
std::string loggedBy(const std::function<void()>& body)
{
    TempDir dir;
    // The log name is relative, so the working directory must be changed before the logger is
    // initialized. Being declared after dir, cwd is also destroyed before it.
    ScopedCwd cwd(dir.path());
    CLogger::GetInstance()->Initialize("debug_inv.log");
    body();
    // The file is read without the logger being shut down, so an entry counts only if it has
    // reached the file by now.
    return withoutStamps(dir.read("debug_inv.log"));
}

// The device ids come before the vendor ids, and each is followed by its sub id. As all six are
// plain strings, a swapped pair would compile.
SPCIInfo pci(const char* comp, const char* dev, const char* subDev, const char* ven,
             const char* subVen, const char* display)
{
    SPCIInfo info;
    info.strComponentID = comp;
    info.strDeviceID = dev;
    info.strSubDeviceID = subDev;
    info.strVendorID = ven;
    info.strSubVendorID = subVen;
    info.strDisplay = display;
    return info;
}

// Compares field by field, so a failure names the field and the others are still checked.
void expectPCI(const SPCIInfo& got, const SPCIInfo& want)
{
    EXPECT_EQ(got.strComponentID, want.strComponentID);
    EXPECT_EQ(got.strDeviceID, want.strDeviceID);
    EXPECT_EQ(got.strSubDeviceID, want.strSubDeviceID);
    EXPECT_EQ(got.strVendorID, want.strVendorID);
    EXPECT_EQ(got.strSubVendorID, want.strSubVendorID);
    EXPECT_EQ(got.strDisplay, want.strDisplay);
}

TEST(DeviceInfo, NewRecordHoldsTheInitialValues)
{
    CDeviceInfo rec;
    EXPECT_EQ(rec.getDeviceType(), 0);
    EXPECT_EQ(rec.getParentDeviceType(), 0);
    EXPECT_EQ(rec.getDependencyType(), 1);
    EXPECT_EQ(rec.getMessageID(), 0);
    // The status starts at -1, not at 0 like the message id and the update status.
    EXPECT_EQ(rec.getStatus(), -1);
    EXPECT_EQ(rec.getUpdateStatus(), 0);
    EXPECT_FALSE(rec.getRebootRequired());
    EXPECT_EQ(rec.getDeviceUdpateID(), 0u);
    EXPECT_EQ(rec.getDeviceSpecificID(), 0u);
    EXPECT_EQ(rec.getBus(), 0);
    EXPECT_EQ(rec.get_DeviceBus(), 0);
    EXPECT_EQ(rec.get_DeviceBusFunction(), 0);
    EXPECT_EQ(rec.getBDFInfo().bus, 0);
    EXPECT_EQ(rec.getBDFInfo().device, 0);
    EXPECT_EQ(rec.getBDFInfo().function, 0);
    EXPECT_EQ(rec.getDeviceHandle(), nullptr);
    for (const std::string& text :
         {rec.getReleaseID(), rec.getComponentID(), rec.getParentComponentID(), rec.getComponentType(),
          rec.getDeviceName(), rec.getVersion(), rec.getDependencyContext(), rec.getErrorMsg(),
          rec.getDisplay(), rec.getDetail(), rec.getCurrentVersion(), rec.getEnumId(),
          rec.getDeviceIdentifier(), rec.getDVQNInfo()}) {
        EXPECT_EQ(text, "");
    }
    expectPCI(rec.getPCIInfo(), SPCIInfo());
    EXPECT_TRUE(rec.getDepenendencyPlatforms().empty());
    EXPECT_TRUE(rec.getParentPCIInfo().empty());
    EXPECT_TRUE(rec.getDependencyOS().empty());
    EXPECT_TRUE(rec.getApplicationInfo()->empty());
    const TRVCSystemInfo* sys = rec.getSystemInfo();
    // The joined text is empty only if all four members are.
    EXPECT_EQ(sys->strSystemID + sys->strSystemName + sys->strSystemModel + sys->strSystemVendor, "");
}

// Each setter must reach its own member: distinct values in, the same values out.
TEST(DeviceInfo, EverySetterReachesItsOwnGetter)
{
    CDeviceInfo rec;
    rec.setReleaseID("rel");
    rec.setComponentID("comp");
    rec.setParentComponentID("parent");
    rec.setParentDeviceType(CDeviceInfo::eNonPCIDevice);
    rec.setComponentType("type");
    rec.setDeviceName("name");
    rec.setVersion("ver");
    rec.setDeviceType(CDeviceInfo::ePCIDevice);
    rec.setDependencyType(CDeviceInfo::eSoftDependency);
    rec.setDependencyContext("ctx");
    std::vector<std::string> platforms{"0x1", "0x2"};
    rec.setDependencyPlatforms(platforms);
    std::vector<SPCIInfo> parents{pci("c", "d", "sd", "v", "sv", "disp")};
    rec.setParentPCIInfo(parents);
    SOSInfo os;
    os.strBuildNumber = "build";
    rec.setDependencyOS({os});
    rec.setMessageID(11);
    rec.setStatus(12);
    rec.setErrorMsg("err");
    rec.setUpdateStatus(22);
    rec.setDisplay("disp");
    rec.setDetail("detail");
    rec.setCurrentVersion("cur");
    rec.setEnumId("enum");
    rec.setRebootRequired(true);
    rec.setDeviceIdentifier("ident");
    rec.setDeviceUdpateID(0x05000003u);
    rec.setDeviceSpecificID(0xFFFE);
    rec.setBus(3);
    rec.setDeviceBus(4);
    rec.setDeviceBusFunctio(5);
    // Serves as an address to compare; the test never reads through it.
    int handle = 0;
    rec.setDeviceHandle(&handle);
    rec.setDVQNInfo("dvqn");
    rec.setFilePath("path");

    EXPECT_EQ(rec.getReleaseID(), "rel");
    EXPECT_EQ(rec.getComponentID(), "comp");
    EXPECT_EQ(rec.getParentComponentID(), "parent");
    EXPECT_EQ(rec.getParentDeviceType(), CDeviceInfo::eNonPCIDevice);
    EXPECT_EQ(rec.getComponentType(), "type");
    EXPECT_EQ(rec.getDeviceName(), "name");
    EXPECT_EQ(rec.getVersion(), "ver");
    EXPECT_EQ(rec.getDeviceType(), CDeviceInfo::ePCIDevice);
    EXPECT_EQ(rec.getDependencyType(), CDeviceInfo::eSoftDependency);
    EXPECT_EQ(rec.getDependencyContext(), "ctx");
    EXPECT_EQ(rec.getDepenendencyPlatforms(), platforms);
    ASSERT_EQ(rec.getParentPCIInfo().size(), 1u);
    expectPCI(rec.getParentPCIInfo()[0], parents[0]);
    ASSERT_EQ(rec.getDependencyOS().size(), 1u);
    EXPECT_EQ(rec.getDependencyOS()[0].strBuildNumber, "build");
    EXPECT_EQ(rec.getMessageID(), 11);
    EXPECT_EQ(rec.getStatus(), 12);
    EXPECT_EQ(rec.getErrorMsg(), "err");
    EXPECT_EQ(rec.getUpdateStatus(), 22);
    EXPECT_EQ(rec.getDisplay(), "disp");
    EXPECT_EQ(rec.getDetail(), "detail");
    EXPECT_EQ(rec.getCurrentVersion(), "cur");
    EXPECT_EQ(rec.getEnumId(), "enum");
    EXPECT_TRUE(rec.getRebootRequired());
    EXPECT_EQ(rec.getDeviceIdentifier(), "ident");
    EXPECT_EQ(rec.getDeviceUdpateID(), 0x05000003u);
    EXPECT_EQ(rec.getDeviceSpecificID(), 0xFFFE);
    EXPECT_EQ(rec.getBus(), 3);
    EXPECT_EQ(rec.get_DeviceBus(), 4);
    EXPECT_EQ(rec.get_DeviceBusFunction(), 5);
    EXPECT_EQ(rec.getDeviceHandle(), &handle);
    EXPECT_EQ(rec.getDVQNInfo(), "dvqn");
    // The getter puts the download address and a slash in front of the stored path, so it does not
    // give back the bare value that was set.
    EXPECT_EQ(rec.getFilePath(), "https://downloads.ctrlpkg.invalid/path");

    TRVCSystemInfo sys;
    sys.strSystemID = "1";
    sys.strSystemName = "2";
    sys.strSystemModel = "3";
    sys.strSystemVendor = "4";
    rec.setSystemInfo(&sys);
    // The record must keep a copy: its pointer differs from the caller's, while the values are the
    // same. The four digits also fix the order, as two swapped members would give "2134" or the
    // like.
    EXPECT_NE(rec.getSystemInfo(), &sys);
    EXPECT_EQ(rec.getSystemInfo()->strSystemID + rec.getSystemInfo()->strSystemName +
                  rec.getSystemInfo()->strSystemModel + rec.getSystemInfo()->strSystemVendor,
              "1234");
}

TEST(DeviceInfo, PCINumbersAreStoredAsBareLowercaseHexAndLogged)
{
    inFreshProcess([] {
        CDeviceInfo rec;
        // Fills all six fields first, so that the check below shows the numeric form clearing the
        // component id and the display name. It runs outside loggedBy and adds nothing to the
        // expected text.
        rec.setPCIInfo(pci("comp", "x", "x", "x", "x", "Marketing"));
        // The arguments are device, sub device, vendor and sub vendor, in the order in which the
        // four lines are logged.
        std::string log = loggedBy([&] { rec.setPCIInfo(0x97, 0x1f, 0xabc, 0); });
        expectPCI(rec.getPCIInfo(), pci("", "97", "1f", "abc", "0", ""));
        EXPECT_EQ(log, logLine("CDeviceInfo::setPCIInfo() Device id  ", "97") +
                           logLine("CDeviceInfo::setPCIInfo() SubDevice id  ", "1f") +
                           logLine("CDeviceInfo::setPCIInfo() Vendor id  ", "abc") +
                           logLine("CDeviceInfo::setPCIInfo() SubVendor id  ", "0"));
    });
}

TEST(DeviceInfo, PCINumberFormsHaveNoPrefixCaseOrLeadingZeros)
{
    struct Row {
        unsigned int nValue;
        // Expected as plain hex digits: 0x073 gives "73", zero still gives one digit, and
        // 0xFFFFFFFF must come out as eight f, not as a negative number.
        const char* pszText;
    } rows[] = {{0xAB, "ab"}, {0x073, "73"}, {0, "0"}, {0x1000, "1000"}, {0xFFFFFFFFu, "ffffffff"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pszText);
        CDeviceInfo rec;
        rec.setPCIInfo(row.nValue, 1, 2, 3);
        EXPECT_EQ(rec.getPCIInfo().strDeviceID, row.pszText);
        // Tries the same value in the last position, so both ends of the argument list are
        // covered.
        rec.setPCIInfo(1, 2, 3, row.nValue);
        EXPECT_EQ(rec.getPCIInfo().strSubVendorID, row.pszText);
    }
}

TEST(DeviceInfo, PCIRecordFormCopiesAllSixFieldsWithoutLogging)
{
    inFreshProcess([] {
        CDeviceInfo rec;
        // The device id "0097" has to survive with its zeros: the record form copies text and does
        // not bring it into the form that the numeric one produces.
        SPCIInfo info = pci("101", "0097", "1f", "1000", "8086", "Name");
        std::string log = loggedBy([&] { rec.setPCIInfo(info); });
        expectPCI(rec.getPCIInfo(), info);
        EXPECT_EQ(log, "");
    });
}

TEST(DeviceInfo, BDFBytesAreLoggedInDecimal)
{
    inFreshProcess([] {
        CDeviceInfo rec;
        // 255 must appear as three digits and 7 as a digit. A byte type written to a stream as a
        // character would show up here.
        std::string log = loggedBy([&] { rec.setBDFInfo(0, 255, 7); });
        EXPECT_EQ(rec.getBDFInfo().bus, 0);
        EXPECT_EQ(rec.getBDFInfo().device, 255);
        EXPECT_EQ(rec.getBDFInfo().function, 7);
        EXPECT_EQ(log, logLine("CDeviceInfo::setBDFInfo() Bus Number is  ", "0") +
                           logLine("CDeviceInfo::setBDFInfo() Device Number is  ", "255") +
                           logLine("CDeviceInfo::setBDFInfo() Function Number is  ", "7"));
    });
}

TEST(DeviceInfo, BDFRecordFormDoesNotLog)
{
    inFreshProcess([] {
        CDeviceInfo rec;
        _BDFInfo bdf;
        bdf.bus = 9;
        bdf.device = 8;
        bdf.function = 1;
        std::string log = loggedBy([&] { rec.setBDFInfo(bdf); });
        EXPECT_EQ(rec.getBDFInfo().bus, 9);
        EXPECT_EQ(rec.getBDFInfo().device, 8);
        EXPECT_EQ(rec.getBDFInfo().function, 1);
        EXPECT_EQ(log, "");
    });
}

// One member changed on an otherwise equal pair; which comparison notices it.
TEST(DeviceInfo, EachComparisonReadsOnlyItsOwnMembers)
{
    // The change is applied to the second of two equal records. The two flags tell whether
    // operator== and checkForEquality must still call the pair equal.
    struct Row {
        const char* pszWhat;
        std::function<void(CDeviceInfo&)> change;
        // By the table this reads component type and id, version, dependency type, display,
        // detail, file path and the five PCI ids. It passes over the enumeration id, the
        // descriptor and the BDF numbers.
        bool bOperatorEqual;
        // By the table this reads component type and id, version, enumeration id, descriptor, BDF
        // numbers and the five PCI ids, but not dependency type, display, detail or file path.
        // Neither comparison reads the marketing name inside the PCI record.
        bool bCheckEqual;
    } rows[] = {
        {"nothing", [](CDeviceInfo&) {}, true, true},
        {"component type", [](CDeviceInfo& r) { r.setComponentType("frmw"); }, false, false},
        {"component type case", [](CDeviceInfo& r) { r.setComponentType("FIRMWARE"); }, false, false},
        {"component id", [](CDeviceInfo& r) { r.setComponentID("102"); }, false, false},
        {"version", [](CDeviceInfo& r) { r.setVersion("2.0"); }, false, false},
        {"dependency type", [](CDeviceInfo& r) { r.setDependencyType(CDeviceInfo::eSoftDependency); }, false, true},
        {"display", [](CDeviceInfo& r) { r.setDisplay("other"); }, false, true},
        {"detail", [](CDeviceInfo& r) { r.setDetail("other"); }, false, true},
        {"file path", [](CDeviceInfo& r) { r.setFilePath("x\\y"); }, false, true},
        {"enumeration id", [](CDeviceInfo& r) { r.setEnumId("e2"); }, true, false},
        {"descriptor", [](CDeviceInfo& r) { r.setDVQNInfo("q2"); }, true, false},
        {"bdf bus", [](CDeviceInfo& r) { r.setBDFInfo(2, 0, 0); }, true, false},
        {"bdf device", [](CDeviceInfo& r) { r.setBDFInfo(1, 1, 0); }, true, false},
        {"bdf function", [](CDeviceInfo& r) { r.setBDFInfo(1, 0, 1); }, true, false},
        {"pci component id", [](CDeviceInfo& r) { r.setPCIInfo(pci("9", "97", "1f", "1000", "8086", "Card")); }, false, false},
        {"pci device id", [](CDeviceInfo& r) { r.setPCIInfo(pci("101", "98", "1f", "1000", "8086", "Card")); }, false, false},
        {"pci sub device id", [](CDeviceInfo& r) { r.setPCIInfo(pci("101", "97", "1e", "1000", "8086", "Card")); }, false, false},
        {"pci vendor id", [](CDeviceInfo& r) { r.setPCIInfo(pci("101", "97", "1f", "1001", "8086", "Card")); }, false, false},
        {"pci sub vendor id", [](CDeviceInfo& r) { r.setPCIInfo(pci("101", "97", "1f", "1000", "8087", "Card")); }, false, false},
        {"pci marketing name", [](CDeviceInfo& r) { r.setPCIInfo(pci("101", "97", "1f", "1000", "8086", "Other")); }, true, true},
        {"parent component id", [](CDeviceInfo& r) { r.setParentComponentID("p2"); }, true, true},
        {"release id", [](CDeviceInfo& r) { r.setReleaseID("r2"); }, true, true},
        {"context", [](CDeviceInfo& r) { r.setDependencyContext("c2"); }, true, true},
        {"device name", [](CDeviceInfo& r) { r.setDeviceName("n2"); }, true, true},
        {"device type", [](CDeviceInfo& r) { r.setDeviceType(CDeviceInfo::eNonPCIDevice); }, true, true},
        {"statuses", [](CDeviceInfo& r) { r.setStatus(0); r.setUpdateStatus(1); r.setMessageID(5); }, true, true},
        {"numbers", [](CDeviceInfo& r) { r.setBus(1); r.setDeviceUdpateID(7); r.setDeviceSpecificID(2); }, true, true},
        {"lists", [](CDeviceInfo& r) {
             // The base record leaves these lists empty, so one element in each is enough to make
             // the pair differ.
             std::vector<std::string> p{"0x1"};
             r.setDependencyPlatforms(p);
             std::vector<SPCIInfo> pp{SPCIInfo()};
             r.setParentPCIInfo(pp);
             r.setDependencyOS({SOSInfo()});
         }, true, true},
    };
    // The PCI and BDF rows above repeat these values with one field changed, for example bus 2 for
    // bus 1. If a base value changes here, those rows must change with it, or they would differ in
    // more than one field.
    auto base = [](CDeviceInfo& r) {
        r.setComponentType("firmware");
        r.setComponentID("101");
        r.setVersion("1.0");
        r.setDisplay("disp");
        r.setDetail("detail");
        r.setFilePath("a\\b");
        r.setEnumId("e1");
        r.setDVQNInfo("q1");
        r.setBDFInfo(1, 0, 0);
        r.setPCIInfo(pci("101", "97", "1f", "1000", "8086", "Card"));
        r.setParentComponentID("p1");
        r.setReleaseID("r1");
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pszWhat);
        CDeviceInfo a;
        CDeviceInfo b;
        base(a);
        base(b);
        row.change(b);
        EXPECT_EQ(a == b, row.bOperatorEqual);
        // Compared in both directions, so that a comparison which depends on the side of the
        // operands fails.
        EXPECT_EQ(b == a, row.bOperatorEqual);
        EXPECT_EQ(a.checkForEquality(&b), row.bCheckEqual);
        EXPECT_EQ(b.checkForEquality(&a), row.bCheckEqual);
    }
}

TEST(DeviceInfo, FilePathTurnsBackslashesIntoSlashesInTheRecord)
{
    struct Row {
        const char* pszPath;
        const char* pszResult;
        // The path as the record must hold it, without the address in front. Two leading
        // backslashes become two slashes, and with the one that ends the address the full result
        // shows three in a row.
        const char* pszStoredAfter;
    } rows[] = {
        {"a\\b\\c", "https://downloads.ctrlpkg.invalid/a/b/c", "a/b/c"},
        {"fw/x.bin", "https://downloads.ctrlpkg.invalid/fw/x.bin", "fw/x.bin"},
        {"\\\\lead\\", "https://downloads.ctrlpkg.invalid///lead/", "//lead/"},
        {"", "https://downloads.ctrlpkg.invalid/", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pszPath);
        CDeviceInfo rec;
        rec.setFilePath(row.pszPath);
        EXPECT_EQ(rec.getFilePath(), row.pszResult);
        CDeviceInfo stored;
        stored.setFilePath(row.pszStoredAfter);
        // The member has no getter for its bare value, so it is compared through operator==, which
        // reads the file path. Both records are otherwise in their initial state, and the path of
        // the second has no backslash to convert.
        EXPECT_TRUE(rec == stored) << "the member itself must hold the converted path";
        // A second read must give the same text, which it would not if the address were added to
        // the stored path.
        EXPECT_EQ(rec.getFilePath(), row.pszResult);
    }
}

TEST(DeviceInfo, ApplicationEntriesAreDeletedOnceAndNullIsNotKept)
{
    CDeviceApplicationInfo* first = new CDeviceApplicationInfo;
    CDeviceApplicationInfo* second = new CDeviceApplicationInfo;
    // Both entries are allocated before the counting starts, so slot 0 is first and slot 1 is
    // second.
    watch({first, second});
    {
        CDeviceInfo rec;
        rec.setApplicationInfo(first);
        // A null between two entries must leave no gap: the list has size 2 and second is at index
        // 1.
        rec.setApplicationInfo(nullptr);
        rec.setApplicationInfo(second);
        ASSERT_EQ(rec.getApplicationInfo()->size(), 2u);
        EXPECT_EQ((*rec.getApplicationInfo())[0], first);
        EXPECT_EQ((*rec.getApplicationInfo())[1], second);
        EXPECT_EQ(g_deletes[0] + g_deletes[1], 0);
    }
    // Read after the record's scope has ended. A count of 0 would mean that the entry was never
    // deleted, 2 that it was deleted twice.
    EXPECT_EQ(g_deletes[0], 1);
    EXPECT_EQ(g_deletes[1], 1);
    watch({});
}

TEST(DeviceInfo, CopyOwnsItsOwnApplicationEntries)
{
    CDeviceApplicationInfo* entry = new CDeviceApplicationInfo;
    entry->strName = "app";
    CDeviceApplicationInfo* replaced = new CDeviceApplicationInfo;
    watch({entry, replaced});
    {
        CDeviceInfo original;
        original.setComponentID("101");
        original.setApplicationInfo(entry);
        {
            CDeviceInfo copy(original);
            ASSERT_EQ(copy.getApplicationInfo()->size(), 1u);
            // A different pointer with the same name shows that the entry was duplicated; a shared
            // pointer would be deleted by both records.
            EXPECT_NE((*copy.getApplicationInfo())[0], entry);
            EXPECT_EQ((*copy.getApplicationInfo())[0]->strName, "app");
            EXPECT_EQ(copy.getComponentID(), "101");

            CDeviceInfo assigned;
            assigned.setApplicationInfo(replaced);
            // The record holds an entry of its own at this point, so the assignment has to delete
            // that one and duplicate the entry of the original.
            assigned = original;
            EXPECT_EQ(g_deletes[1], 1) << "assignment releases the entries it held";
            ASSERT_EQ(assigned.getApplicationInfo()->size(), 1u);
            EXPECT_NE((*assigned.getApplicationInfo())[0], entry);
            // Assignment to itself must not release the entries before they are copied, so the
            // list still has one.
            assigned = assigned;
            EXPECT_EQ(assigned.getApplicationInfo()->size(), 1u);
            EXPECT_TRUE(copy == original);
        }
        EXPECT_EQ(g_deletes[0], 0) << "the copies must not delete the original's entry";
    }
    EXPECT_EQ(g_deletes[0], 1);
    // Still 1 after all records are gone: the entry released by the assignment was not deleted
    // again.
    EXPECT_EQ(g_deletes[1], 1);
    watch({});
}

}  // namespace
