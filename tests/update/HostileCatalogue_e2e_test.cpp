// ctrlpkg -i and -u on a package.xml or config.xml that is missing, empty,
// not XML, cut short, nested too deep, an entity bomb or an external entity
// naming a local file, or that is no regular file (a FIFO, a folder): the
// documents, the exit status, the debug logs and both journals. The named
// file's content never reaches any of them, and no run waits on a FIFO.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "LogLines.h"
#include "UpdatePackage.h"

namespace {

const char kSecret[] = "marker-5c1e-only-in-the-secret-file";

// What a run makes of the file: read as written (with or without a name of
// the controller's image), not parsed, or absent.
enum class Outcome { Read, ReadNoImage, NotParsed, Missing };

// What stands in the package folder under the file's name: the text, nothing,
// a FIFO, a folder, or a link to a file elsewhere that holds the text or is a
// FIFO.
enum class Form { Text, Absent, Fifo, Folder, LinkToText, LinkToFifo };

struct Case {
    const char* title;
    const char* file;  // "package.xml" or "config.xml"
    std::string text;
    Outcome outcome;
    Form form = Form::Text;
};

// A run that is still going after this long hangs: it is killed and fails.
const unsigned int kRunTimeLimitSeconds = 10;

// The catalogue of the tests' controller (kPort16) with its image, the
// parts that the cases replace given.
struct CatalogueParts {
    std::string doctype;
    std::string componentType = "FRMW";
    std::string componentID = "20742";
    std::string display = "SAS HBA";
    std::string vendorID = "1f3a";
    std::string imageElement = "<Image filename=\"HBA16P.rom\"/>";
    std::string extra;  // more content of the Device, after PayloadConfiguration
};

std::string catalogueText(const CatalogueParts& p)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + p.doctype +
           "<SoftwareComponent vendorVersion=\"16.00.10.00\">\n"
           "  <ComponentType value=\"" + p.componentType + "\"><Display>Firmware</Display></ComponentType>\n"
           "  <SupportedDevices>\n"
           "    <Device componentID=\"" + p.componentID + "\">\n"
           "      <PCIInfo deviceID=\"00e4\" subDeviceID=\"0c02\" vendorID=\"" + p.vendorID +
           "\" subVendorID=\"1f3a\"/>\n"
           "      <Display>" + p.display + "</Display>\n"
           "      <PayloadConfiguration>" + p.imageElement + "</PayloadConfiguration>\n" +
           p.extra +
           "    </Device>\n"
           "  </SupportedDevices>\n"
           "</SoftwareComponent>\n";
}

// The engine configuration of the tests: one context with both plug-ins.
struct ConfigParts {
    std::string doctype;
    std::string invModule = "./libCtrlScan.so";
    std::string extra;  // more content of the context, before its children
};

std::string configText(const ConfigParts& p)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + p.doctype +
           "<CONFIG>\n"
           "  <CONTEXT>\n"
           "    <CONTEXT_TYPE name=\"SASController\">" + p.extra + "\n"
           "      <Priority value=\"1\"/>\n"
           "      <INV_MODULE value=\"" + p.invModule + "\"/>\n"
           "      <INV_INTERFACE value=\"GetSelectiveInventory\"/>\n"
           "      <UPDATE_MODULE value=\"./libCtrlFlash.so\"/>\n"
           "      <UPDATE_INTERFACE value=\"UpdateDevice\"/>\n"
           "    </CONTEXT_TYPE>\n"
           "  </CONTEXT>\n"
           "</CONFIG>\n";
}

std::string nested(size_t depth)
{
    std::string text;
    text.reserve(depth * 7);
    for (size_t i = 0; i < depth; ++i) {
        text += "<n>";
    }
    for (size_t i = 0; i < depth; ++i) {
        text += "</n>";
    }
    return text + "\n";
}

// Ten entities of ten references each: 10^9 copies of "lol" when expanded.
std::string bombDoctype(const std::string& root)
{
    std::string text = "<!DOCTYPE " + root + " [\n  <!ENTITY lol0 \"lol\">\n";
    for (int i = 1; i <= 9; ++i) {
        text += "  <!ENTITY lol" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) {
            text += "&lol" + std::to_string(i - 1) + ";";
        }
        text += "\">\n";
    }
    return text + "]>\n";
}

std::string externalDoctype(const std::string& root, const std::string& path)
{
    return "<!DOCTYPE " + root + " [\n  <!ENTITY e SYSTEM \"file://" + path + "\">\n]>\n";
}

std::string externalParameterDoctype(const std::string& root, const std::string& path)
{
    return "<!DOCTYPE " + root + " [\n  <!ENTITY % p SYSTEM \"file://" + path + "\">\n  %p;\n]>\n";
}

std::vector<Case> packageCases(const std::string& secret)
{
    const std::string whole = catalogueText(CatalogueParts());
    CatalogueParts deep;
    deep.extra = nested(100000);
    // Within the parser's default depth limit.
    CatalogueParts deepButRead;
    deepButRead.extra = nested(200);
    CatalogueParts bombText;
    bombText.doctype = bombDoctype("SoftwareComponent");
    bombText.display = "&lol9;";
    CatalogueParts bombType = bombText;
    bombType.display = "SAS HBA";
    bombType.componentType = "&lol9;";
    const std::string external = externalDoctype("SoftwareComponent", secret);
    CatalogueParts inDisplay;
    inDisplay.doctype = external;
    inDisplay.display = "&e;";
    CatalogueParts inComponentID;
    inComponentID.doctype = external;
    inComponentID.componentID = "&e;";
    CatalogueParts inImage;
    inImage.doctype = external;
    inImage.imageElement = "<Image filename=\"&e;\"/>";
    // The text that names the image when the filename is absent.
    CatalogueParts inImageText;
    inImageText.doctype = external;
    inImageText.imageElement = "<Image>&e;</Image>";
    CatalogueParts inPCIInfo;
    inPCIInfo.doctype = external;
    inPCIInfo.vendorID = "&e;";
    CatalogueParts inType;
    inType.doctype = external;
    inType.componentType = "&e;";
    CatalogueParts parameter;
    parameter.doctype = externalParameterDoctype("SoftwareComponent", secret);

    return {
        {"missing", "package.xml", "", Outcome::Missing, Form::Absent},
        {"a FIFO", "package.xml", "", Outcome::Missing, Form::Fifo},
        {"a link to a FIFO", "package.xml", "", Outcome::Missing, Form::LinkToFifo},
        {"a folder", "package.xml", "", Outcome::Missing, Form::Folder},
        {"a link to the file", "package.xml", whole, Outcome::Read, Form::LinkToText},
        {"empty", "package.xml", "", Outcome::NotParsed},
        {"not XML", "package.xml", std::string("catalogue\x01\xff\0\x7f<<", 15), Outcome::NotParsed},
        {"cut short", "package.xml", whole.substr(0, whole.size() / 2), Outcome::NotParsed},
        {"nested 100000 deep", "package.xml", catalogueText(deep), Outcome::NotParsed},
        {"nested 200 deep", "package.xml", catalogueText(deepButRead), Outcome::Read},
        {"entity bomb in a Display text", "package.xml", catalogueText(bombText), Outcome::NotParsed},
        {"entity bomb in the component type", "package.xml", catalogueText(bombType), Outcome::NotParsed},
        {"external entity in a Display text", "package.xml", catalogueText(inDisplay), Outcome::Read},
        {"external entity in a componentID", "package.xml", catalogueText(inComponentID), Outcome::NotParsed},
        {"external entity in an Image filename", "package.xml", catalogueText(inImage), Outcome::NotParsed},
        {"external entity as an Image text", "package.xml", catalogueText(inImageText), Outcome::ReadNoImage},
        {"external entity in a PCIInfo id", "package.xml", catalogueText(inPCIInfo), Outcome::NotParsed},
        {"external entity in the component type", "package.xml", catalogueText(inType), Outcome::NotParsed},
        {"external parameter entity", "package.xml", catalogueText(parameter), Outcome::Read},
    };
}

std::vector<Case> configCases(const std::string& secret)
{
    const std::string whole = configText(ConfigParts());
    ConfigParts deep;
    deep.extra = nested(100000);
    ConfigParts bomb;
    bomb.doctype = bombDoctype("CONFIG");
    bomb.invModule = "&lol9;";
    ConfigParts inModule;
    inModule.doctype = externalDoctype("CONFIG", secret);
    inModule.invModule = "&e;";
    // A text that no setting reads.
    ConfigParts inText;
    inText.doctype = externalDoctype("CONFIG", secret);
    inText.extra = "&e;";

    return {
        {"missing", "config.xml", "", Outcome::Missing, Form::Absent},
        {"a FIFO", "config.xml", "", Outcome::Missing, Form::Fifo},
        {"a link to a FIFO", "config.xml", "", Outcome::Missing, Form::LinkToFifo},
        {"a folder", "config.xml", "", Outcome::Missing, Form::Folder},
        {"a link to the file", "config.xml", whole, Outcome::Read, Form::LinkToText},
        {"empty", "config.xml", "", Outcome::NotParsed},
        {"not XML", "config.xml", "[contexts]\nscan=./libCtrlScan.so\n", Outcome::NotParsed},
        {"cut short", "config.xml", whole.substr(0, whole.size() / 2), Outcome::NotParsed},
        {"nested 100000 deep", "config.xml", configText(deep), Outcome::NotParsed},
        {"entity bomb in a module name", "config.xml", configText(bomb), Outcome::NotParsed},
        {"external entity in a module name", "config.xml", configText(inModule), Outcome::NotParsed},
        {"external entity in a context's text", "config.xml", configText(inText), Outcome::Read},
    };
}

// The regular files of a folder tree that hold the text, the two inputs aside.
std::vector<std::string> holding(const std::string& folder, const std::string& text)
{
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename();
        if (entry.is_regular_file() && !entry.is_symlink() && name != "package.xml" && name != "config.xml" &&
            TempDir::readFile(entry.path()).find(text) != std::string::npos) {
            out.push_back(entry.path());
        }
    }
    return out;
}

bool contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The lines of a journal after its first `from`: the last run's.
std::vector<std::string> after(const std::vector<std::string>& lines, size_t from)
{
    const auto first = lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size()));
    return std::vector<std::string>(first, lines.end());
}

const std::vector<std::string> kInventoryCommands = {
    "lib=storelibit cmdType=0 cmd=0 initOption=1 ctrlId=0x05000000 dataSize=260",
    "lib=storelibit cmdType=1 cmd=0 initOption=0 ctrlId=0x05000000 dataSize=2384",
    "lib=storelibit cmdType=1 cmd=11 initOption=0 ctrlId=0x05000000 dataSize=112",
};
const std::vector<std::string> kFlashCommands = {
    "lib=storelib cmdType=0 cmd=0 initOption=1 ctrlId=0x00000000 dataSize=260",
    "lib=storelib cmdType=1 cmd=19 initOption=0 ctrlId=0x00000000 dataSize=112",
    "lib=storelibit cmdType=0 cmd=0 initOption=1 ctrlId=0x00000000 dataSize=260",
    "lib=storelibit cmdType=1 cmd=3 initOption=0 ctrlId=0x05000000 dataSize=3000",
    "lib=storelib cmdType=0 cmd=9 initOption=0 ctrlId=0x00000000 dataSize=0",
    "lib=storelibit cmdType=0 cmd=9 initOption=0 ctrlId=0x00000000 dataSize=0",
};
// No image: the driver-version query only.
const std::vector<std::string> kNoFlashCommands = {
    "lib=storelib cmdType=0 cmd=0 initOption=1 ctrlId=0x00000000 dataSize=260",
    "lib=storelib cmdType=1 cmd=19 initOption=0 ctrlId=0x00000000 dataSize=112",
    "lib=storelib cmdType=0 cmd=9 initOption=0 ctrlId=0x00000000 dataSize=0",
};
const std::vector<std::string> kReset = {
    "open /dev/mpt2ctl rdwr ok",
    "close /dev/mpt2ctl",
    "open /dev/mpt3ctl rdwr ok",
    "iocinfo /dev/mpt3ctl adapter=0 port=0 size=92 maxsize=92 -> 0",
    "hardreset /dev/mpt3ctl adapter=0 port=0 size=12 maxsize=0 -> 0",
    "close /dev/mpt3ctl",
};

// The lines of mpt requests in a host journal.
std::vector<std::string> mptLines(const std::vector<std::string>& journal)
{
    std::vector<std::string> out;
    for (const std::string& line : journal) {
        if (line.compare(0, 5, "mpt: ") == 0) {
            out.push_back(line.substr(5));
        }
    }
    return out;
}

// Puts the case's file into the package folder in its form; a link's target
// lies in a folder of its own.
void place(const UpdatePackage& pkg, const Case& c)
{
    const std::string name = pkg.file(c.file);
    const std::string target = pkg.file(std::string("elsewhere/") + c.file);
    std::filesystem::remove(name);
    switch (c.form) {
    case Form::Text:
        pkg.write(c.file, c.text);
        break;
    case Form::Absent:
        break;
    case Form::Fifo:
        ASSERT_EQ(mkfifo(name.c_str(), 0644), 0);
        break;
    case Form::Folder:
        std::filesystem::create_directory(name);
        break;
    case Form::LinkToText:
        pkg.write(std::string("elsewhere/") + c.file, c.text);
        std::filesystem::create_symlink(target, name);
        break;
    case Form::LinkToFifo:
        std::filesystem::create_directories(pkg.file("elsewhere"));
        ASSERT_EQ(mkfifo(target.c_str(), 0644), 0);
        std::filesystem::create_symlink(target, name);
        break;
    }
}

// One -i and one -u run over the case's file in an otherwise sound package
// of one controller with its image.
void runCase(const Case& c)
{
    UpdatePackage pkg;
    pkg.timeLimit(kRunTimeLimitSeconds);
    pkg.oneController();
    pkg.catalogue({kPort16Image});
    pkg.write("config.xml", configText(ConfigParts()));
    const std::string image = pkg.image("HBA16P.rom", 3000);
    place(pkg, c);
    if (::testing::Test::HasFatalFailure()) {
        return;
    }
    const bool config = std::string(c.file) == "config.xml";
    const bool read = c.outcome == Outcome::Read || c.outcome == Outcome::ReadNoImage;
    // Without contexts no module runs; without a catalogue the records carry
    // no component type and no device is supported.
    const bool modules = !config || read;
    const bool catalogue = config || read;
    const bool flashed = modules && catalogue && c.outcome != Outcome::ReadNoImage;
    // A configuration that cannot be read fails both runs.
    const bool unreadConfig = config && !read;
    const std::string type = catalogue ? "FRMW" : "";
    const std::vector<std::string> none;

    RunResult inventory = pkg.run({"-i", "-o", "inventory.xml", "-d"});
    EXPECT_EQ(inventory.nExitStatus, unreadConfig ? 1 : 0);
    const std::string inventoryDoc = pkg.read("inventory.xml");
    EXPECT_EQ(inventoryDoc, inventoryDocument(modules ? std::vector<std::string>{pciRecord(
                                                            "1f3a", "e4", "1f3a", "c02", "16.00.02.00",
                                                            "SAS HBA 16-port Controller 0", type)}
                                                      : none));
    EXPECT_TRUE(parsedInventory(inventoryDoc));
    EXPECT_EQ(pkg.commands(kCommandFields), modules ? kInventoryCommands : none);
    if (!modules) {
        EXPECT_EQ(pkg.host().commands(), none);
    }
    const size_t commandsBefore = pkg.commands(kCommandFields).size();
    const size_t journalBefore = pkg.host().journal().size();

    const std::vector<std::string> inventoryLog = logLines(pkg.file("debug_inv.log"));
    const std::string notParsed = "SoftwareComponentInfo.cpp: CSoftwareComponentInfo::Init() Document " + pkg.path() +
                                  "/" + c.file + " not parsed successfully ";
    EXPECT_EQ(contains(inventoryLog, notParsed), c.outcome == Outcome::NotParsed);
    if (config) {
        EXPECT_EQ(contains(inventoryLog, "SoftwareComponentInfo.cpp: CSoftwareComponentInfo::GetSupportedDevices() "
                                         "Error during calculating xpath expression"),
                  !modules);
    }

    RunResult update = pkg.run({"-u", "-o", "update.xml", "-d"});
    EXPECT_EQ(update.nExitStatus, (modules && !flashed) || unreadConfig ? 1 : 0);
    const std::string updateDoc = pkg.read("update.xml");
    EXPECT_EQ(updateDoc, updateDocument(modules ? std::vector<std::string>{updateRecord(kPort16, 0, flashed, type)}
                                                : none));
    EXPECT_TRUE(parsedUpdate(updateDoc));
    std::vector<std::string> commands;
    if (modules) {
        commands = kInventoryCommands;
        const std::vector<std::string>& own = flashed ? kFlashCommands : kNoFlashCommands;
        commands.insert(commands.end(), own.begin(), own.end());
    }
    EXPECT_EQ(after(pkg.commands(kCommandFields), commandsBefore), commands);
    EXPECT_EQ(mptLines(after(pkg.host().journal(), journalBefore)), flashed ? kReset : none);
    if (!modules) {
        EXPECT_EQ(pkg.host().commands(), none);
    }
    EXPECT_EQ(pkg.flashes({"ctrlId", "dataSize", "digest", "status"}),
              flashed ? std::vector<std::string>{"ctrlId=0x05000000 dataSize=3000 digest=" +
                                                 storelibsim::digest(image.data(), image.size()) + " status=0x00000000"}
                      : none);
    if (modules) {
        const std::vector<std::string> own = pkg.log("CtrlFlash.cpp");
        EXPECT_EQ(contains(own, "PayloadFileName - Could not find any devies from package.xml or package.xml is not "
                                "present \n"),
                  !catalogue);
        EXPECT_TRUE(contains(own, "HBACtrlUpdate::ExecuteDeviceUpdate Update Payload Name  :" +
                                      std::string(flashed ? "HBA16P.rom" : "")));
    }

    // Nothing that the runs wrote holds the secret: documents, debug logs,
    // the storelib journal, the host journal.
    EXPECT_TRUE(pkg.exists("debug_inv.log") && pkg.exists("debug_update.log"));
    EXPECT_EQ(pkg.exists("storelib.journal"), modules);
    EXPECT_EQ(holding(pkg.path(), kSecret), none);
    EXPECT_EQ(holding(pkg.host().path(), kSecret), none);
}

class HostileCatalogue : public ::testing::Test {
protected:
    HostileCatalogue() { m_secret.write("secret.txt", kSecret); }
    std::string secret() const { return m_secret.file("secret.txt"); }

private:
    TempDir m_secret;
};

// Without a readable catalogue the inventory still lists the controller,
// with no component type, and -u finds no image: status 1 and exit 1.
TEST_F(HostileCatalogue, PackageXml)
{
    for (const Case& c : packageCases(secret())) {
        SCOPED_TRACE(c.title);
        runCase(c);
    }
}

// Without a readable configuration no module runs: empty documents, no
// command to storelib or the host, exit 1.
TEST_F(HostileCatalogue, ConfigXml)
{
    for (const Case& c : configCases(secret())) {
        SCOPED_TRACE(c.title);
        runCase(c);
    }
}

}  // namespace
