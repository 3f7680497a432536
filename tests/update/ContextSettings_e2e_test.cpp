// config.xml children that only look like a context's settings: a name in a
// namespace, a value attribute in a namespace, a value split by an entity or
// given by a DTD default. The plain context still takes the inventory through
// libCtrlScan.so and flashes through libCtrlFlash.so; no other module runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "UpdatePackage.h"

namespace {

// Runs `-u` over configurations that carry decoy settings and expects each to end like the plain
// one. configXml wraps context bodies into a whole document, and the test gives each resulting
// text to a fresh UpdatePackage with one controller and one image. The update document, the flash
// and reset records and the debug log must then all agree that the plain modules did the work. A
// decoy that counted would show up as a failed load, a missing flash or a leftover probe file.
const char kPlainSettings[] =
    "<Priority value=\"1\"/>"
    "<INV_MODULE value=\"./libCtrlScan.so\"/><INV_INTERFACE value=\"GetSelectiveInventory\"/>"
    "<UPDATE_MODULE value=\"./libCtrlFlash.so\"/><UPDATE_INTERFACE value=\"UpdateDevice\"/>";

// A second context that fails the inventory if it ever runs first.
const char kNopeSettings[] =
    "<INV_MODULE value=\"./nope.so\"/><INV_INTERFACE value=\"GetSelectiveInventory\"/>"
    "<UPDATE_MODULE value=\"./nope.so\"/><UPDATE_INTERFACE value=\"UpdateDevice\"/>";

// Contexts keep the order of the vector and are named from 1, so two bodies become ctx1 and ctx2.
// The doctype goes in unescaped between the XML declaration and the root, so it must bring its own
// line end; an empty one adds nothing. The prefix p is bound on CONFIG, which lets any body use p:
// names and stay namespace-well-formed.
std::string configXml(const std::string& doctype, const std::vector<std::string>& contexts)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + doctype +
                       "<CONFIG xmlns:p=\"urn:x\">\n  <CONTEXT>\n";
    for (size_t i = 0; i < contexts.size(); ++i) {
        text += "    <CONTEXT_TYPE name=\"ctx" + std::to_string(i + 1) + "\">" + contexts[i] + "</CONTEXT_TYPE>\n";
    }
    return text + "  </CONTEXT>\n</CONFIG>\n";
}

struct SettingsCase {
    const char* title;
    std::string config;
};

TEST(ContextSettings, OnlyThePlainSettingsOfAContextCount)
{
    const std::string plain = kPlainSettings;
    // Two cases turn on order: the second context has priority 2, and its decoy 0, prefixed or
    // from the DTD default, would put it ahead of the plain context's 1 and bring in ./nope.so. In
    // the entity case ./libCtrl&kind;.so must be joined to ./libCtrlFlash.so; its first piece
    // alone names no module.
    const SettingsCase cases[] = {
        {"a prefixed UPDATE_MODULE after the plain one",
         configXml("", {plain + "<p:UPDATE_MODULE value=\"./nope.so\"/>"})},
        {"a prefixed UPDATE_MODULE naming a module that does nothing",
         configXml("", {plain + "<p:UPDATE_MODULE value=\"./libUpdateProbe.so\"/>"})},
        {"an UPDATE_MODULE in a default namespace after the plain one",
         configXml("", {plain + "<UPDATE_MODULE xmlns=\"urn:x\" value=\"./nope.so\"/>"})},
        {"a prefixed Priority in a later context",
         configXml("", {plain, "<Priority value=\"2\"/><p:Priority value=\"0\"/>" + std::string(kNopeSettings)})},
        {"a prefixed value written before the plain one",
         configXml("", {"<Priority value=\"1\"/>"
                        "<INV_MODULE p:value=\"./nope.so\" value=\"./libCtrlScan.so\"/>"
                        "<INV_INTERFACE value=\"GetSelectiveInventory\"/>"
                        "<UPDATE_MODULE value=\"./libCtrlFlash.so\"/><UPDATE_INTERFACE value=\"UpdateDevice\"/>"})},
        {"a module name split by an entity",
         configXml("<!DOCTYPE CONFIG [<!ENTITY kind \"Flash\">]>\n",
                   {"<Priority value=\"1\"/>"
                    "<INV_MODULE value=\"./libCtrlScan.so\"/><INV_INTERFACE value=\"GetSelectiveInventory\"/>"
                    "<UPDATE_MODULE value=\"./libCtrl&kind;.so\"/><UPDATE_INTERFACE value=\"UpdateDevice\"/>"})},
        {"a Priority without value under a DTD default",
         configXml("<!DOCTYPE CONFIG [<!ATTLIST Priority value CDATA \"0\">]>\n",
                   {plain, "<Priority value=\"2\"/><Priority/>" + std::string(kNopeSettings)})},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.title);
        // Built anew for each case, so the journals and log compared below hold one run only.
        UpdatePackage pkg;
        pkg.write("config.xml", c.config);
        pkg.oneController();
        pkg.catalogue({kPort16Image});
        const std::string image = pkg.image("HBA16P.rom");

        const RunResult result = pkg.run({"-u", "-o", "update.xml", "-d"});
        EXPECT_EQ(result.nExitStatus, 0);
        const std::string doc = pkg.read("update.xml");
        EXPECT_EQ(doc, updateDocument({updateRecord(kPort16, 0, true)}));
        std::vector<std::string> statuses;
        EXPECT_TRUE(parsedUpdate(doc, &statuses));
        EXPECT_EQ(statuses, std::vector<std::string>{parsedStatus(true)});

        // Comparing the whole list also rejects a second flash; size and digest tie the record to
        // the image written above.
        EXPECT_EQ(pkg.flashes({"ctrlId", "dataSize", "digest", "status"}),
                  std::vector<std::string>{"ctrlId=0x05000000 dataSize=" + std::to_string(image.size()) +
                                           " digest=" + storelibsim::digest(image.data(), image.size()) +
                                           " status=0x00000000"});
        EXPECT_EQ(pkg.hardResets(),
                  std::vector<std::string>{"hardreset /dev/mpt3ctl adapter=0 port=0 size=12 maxsize=0 -> 0"});

        // Neither stage tried another module.
        EXPECT_FALSE(pkg.exists("update.probe"));
        const std::vector<std::string> log = pkg.log();
        EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const std::string& entry) {
            return entry.find("Failed to load library") != std::string::npos;
        }));
        // none_of also holds for an empty log, so this exact entry shows that the log was written
        // and the plain update module reached its end.
        EXPECT_NE(std::find(log.begin(), log.end(), "CtrlFlash.cpp: CTRLFLASH_API : UpdateDevice End"), log.end());
    }
}

}  // namespace
