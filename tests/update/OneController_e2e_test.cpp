// ctrlpkg -u where the enumerator folder names a library twice or a library
// lists a controller id more than once: each controller gets one record, one
// flash and one adapter reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "UpdatePackage.h"

namespace {

// The expected records, flashes and resets are built from the folder's own listing order, then
// compared whole with what one run leaves.
TEST(UpdateOneController, EachControllerIsFlashedAndResetOnce)
{
    struct Case {
        const char* title;
        std::vector<std::string> names;
        std::vector<std::pair<std::string, std::string>> scenario;
        // Whether the folder names libstorelib, through which kPort8 is reached. The first two
        // cases name libstorelibit alone.
        bool withPort8;
    };
    const Case cases[] = {
        {"two names of libstorelibit", {"libstorelibit.so", "libstorelibit.so.07"},
         {{"storelibit.controllers", "0"}}, false},
        {"a count of 64 over the one id 0", {"libstorelibit.so"},
         {{"storelibit.controllers", "0"}, {"storelibit.controllers.count", "64"}}, false},
        {"both libraries named twice, each listing its controller twice",
         {"libstorelib.so.4", ".\\storelib.dll", "libstorelibit.so", "storelibit.dll"},
         {{"storelib.controllers", "0,0x01000000"}, {"storelibit.controllers", "0,0"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        UpdatePackage pkg;
        for (const std::string& name : c.names) {
            pkg.enumerate(name);
        }
        for (const auto& key : c.scenario) {
            pkg.scenario(key.first, key.second);
        }
        // Both controllers, both adapters and both images exist in each case, so only the names in
        // the folder and the listed ids decide which controllers are updated.
        pkg.controller(kPort8);
        pkg.controller(kPort16);
        pkg.adapters({"0x300", "0x8200"});
        pkg.catalogue({kPort8Image, kPort16Image});
        const std::string image8 = pkg.image("HBA8P.rom", 3000);
        const std::string image16 = pkg.image("HBA16P.rom", 5000);

        // Records follow the first name of each library in the folder.
        std::vector<std::string> records;
        // Filled in step with the records, because flashes and resets must come in the same order
        // as the records.
        std::vector<std::string> flashes;
        std::vector<std::string> resets;
        bool seen8 = false;
        bool seen16 = false;
        // The order comes from the folder and not from the order of the enumerate calls, so the
        // expectation holds whichever library is listed first.
        for (const std::string& name : pkg.enumeratorOrder()) {
            // A name outside these three counts as libstorelib, so a new case with another
            // spelling of libstorelibit has to be added here.
            const bool it = name == "libstorelibit.so" || name == "libstorelibit.so.07" || name == "storelibit.dll";
            // A reference, so that the assignment below marks the flag of the library just met. A
            // later name of the same library is then skipped and adds no second record, flash or
            // reset.
            bool& seen = it ? seen16 : seen8;
            if (seen) {
                continue;
            }
            seen = true;
            const SimController& ctrl = it ? kPort16 : kPort8;
            const std::string& image = it ? image16 : image8;
            records.push_back(updateRecord(ctrl, 0, true));
            // The 8-port flash is expected from storelibir, although the folder names libstorelib.
            // The digest ties each flash to its own image, so swapped images would fail even if
            // the sizes agreed.
            flashes.push_back(std::string("lib=") + (it ? "storelibit" : "storelibir") + " ctrlId=" + hex8(ctrl.id) +
                              " dataSize=" + std::to_string(image.size()) +
                              " digest=" + storelibsim::digest(image.data(), image.size()));
            // The adapter number is the position in the adapters call above: 0x300 is 0 and goes
            // with kPort8, 0x8200 is 1 and goes with kPort16.
            resets.push_back(std::string("hardreset /dev/mpt3ctl adapter=") + (it ? "1" : "0") +
                             " port=0 size=12 maxsize=0 -> 0");
        }
        // Checks the expectation itself before the run: the listing must have contained
        // libstorelib exactly when the case says so. A mismatch ends the whole test, later cases
        // included.
        ASSERT_EQ(seen8, c.withPort8);

        RunResult result = pkg.run({"-u", "-o", "update.xml"});
        EXPECT_EQ(result.nExitStatus, 0);
        const std::string doc = pkg.read("update.xml");
        EXPECT_EQ(doc, updateDocument(records));
        std::vector<std::string> statuses;
        EXPECT_TRUE(parsedUpdate(doc, &statuses));
        EXPECT_EQ(statuses, std::vector<std::string>(records.size(), parsedStatus(true)));
        // Vectors compare by length and order too, so a repeated flash of one controller fails
        // here even when its record appears once.
        EXPECT_EQ(pkg.flashes({"lib", "ctrlId", "dataSize", "digest"}), flashes);
        EXPECT_EQ(pkg.hardResets(), resets);
    }
}

// libstorelib's id 0x04000000 with its selector OR-ed in is 0x05000000,
// libstorelibit's own controller: one adapter, whichever library the folder
// names first.
TEST(UpdateOneController, TwoLibrariesThatGiveOneIdMakeOneRecord)
{
    UpdatePackage pkg;
    pkg.enumerate("libstorelib.so.4");
    pkg.enumerate("libstorelibit.so");
    // The selector ORed in here is 0x01000000: 0x04000000 | 0x01000000 = 0x05000000. Id 0 of
    // libstorelibit also becomes 0x05000000, so the two lists collide only after the selectors are
    // added.
    pkg.scenario("storelib.controllers", "0x04000000");
    pkg.scenario("storelibit.controllers", "0");
    pkg.controller(kPort16);
    pkg.adapters({"0x300", "0x8200"});
    pkg.catalogue({kPort16Image});
    const std::string image = pkg.image("HBA16P.rom", 5000);

    RunResult result = pkg.run({"-u", "-o", "update.xml", "-d"});
    EXPECT_EQ(result.nExitStatus, 0);
    const std::string doc = pkg.read("update.xml");
    EXPECT_EQ(doc, updateDocument({updateRecord(kPort16, 0, true)}));
    std::vector<std::string> statuses;
    EXPECT_TRUE(parsedUpdate(doc, &statuses));
    EXPECT_EQ(statuses, std::vector<std::string>{parsedStatus(true)});
    // The flash goes through storelibit whichever list supplied the id that was kept, since the
    // final id is the same.
    EXPECT_EQ(pkg.flashes({"lib", "ctrlId", "dataSize", "digest"}),
              std::vector<std::string>{"lib=storelibit ctrlId=0x05000000 dataSize=5000 digest=" +
                                       storelibsim::digest(image.data(), image.size())});
    EXPECT_EQ(pkg.hardResets(),
              std::vector<std::string>{"hardreset /dev/mpt3ctl adapter=1 port=0 size=12 maxsize=0 -> 0"});
    const std::vector<std::string> own = pkg.log("EnumStoreLibDevices.cpp");
    // Exactly one skip: the id arrives twice, the first is kept and the second is logged.
    EXPECT_EQ(std::count(own.begin(), own.end(),
                         "EnumStoreLibDevices::PopulateCtrlDevices: controller id 0x05000000 listed twice, skipping"),
              1);
}

}  // namespace

namespace {

// Ids that differ only in bits 28-31 reach one controller, since the router
// clears those bits after choosing the library: one record, one flash, one
// reset, and the later id is logged as listed twice.
TEST(UpdateOneController, IdsThatReachOneControllerOfOneLibraryMakeOneRecord)
{
    struct Case {
        const char* title;
        std::string irIds;  // libstorelib's list; empty: not in the folder
        std::string itIds;  // libstorelibit's list; empty: not in the folder
        // Must point at kPort8 or kPort16 themselves, not at a copy, because the image name below
        // is chosen by comparing addresses.
        const SimController* ctrl;
        // Final ids of the twins in the order of each library's list (libstorelib first).
        std::vector<unsigned int> finalIds;
        // Index of the controller's adapter in the adapters call, as it appears in the hardreset
        // line.
        unsigned int adapter;
    };
    // In the first case 0x10000000 and 0x20000000 become 0x11000000 and 0x21000000, and both give
    // 0x01000000 once bits 28-31 are cleared. In the second, 0x24000000 from libstorelib becomes
    // 0x25000000 and 0x10000000 from libstorelibit becomes 0x15000000, and both give 0x05000000.
    const Case cases[] = {
        {"one list", "0x10000000,0x20000000", "", &kPort8, {0x11000000, 0x21000000}, 0},
        {"one id from each library's list", "0x24000000", "0x10000000", &kPort16, {0x25000000, 0x15000000}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        UpdatePackage pkg;
        pkg.listControllers(c.irIds, c.itIds);
        // Answered by libstorelib, which receives the id with bits 28-31 cleared.
        pkg.controller(*c.ctrl);
        pkg.adapters({"0x300", "0x8200"});
        pkg.catalogue({kPort8Image, kPort16Image});
        const std::string image = pkg.image(c.ctrl == &kPort8 ? "HBA8P.rom" : "HBA16P.rom", 4000);

        // The id met first is kept and the later one is skipped. This start assumes that
        // libstorelib is listed first, or that one list holds both ids.
        unsigned int kept = c.finalIds[0];
        unsigned int skipped = c.finalIds[1];
        const std::vector<std::string> order = pkg.enumeratorOrder();
        // With two libraries the folder order decides which id comes first, so the roles swap when
        // libstorelibit leads. With a single library the order inside its list stands.
        if (order.size() == 2 && order[0] == "libstorelibit.so") {
            std::swap(kept, skipped);
        }

        RunResult result = pkg.run({"-u", "-o", "update.xml", "-d"});
        EXPECT_EQ(result.nExitStatus, 0);
        const std::string doc = pkg.read("update.xml");
        EXPECT_EQ(doc, updateDocument({updateRecord(*c.ctrl, 0, true)}));
        std::vector<std::string> statuses;
        EXPECT_TRUE(parsedUpdate(doc, &statuses));
        EXPECT_EQ(statuses, std::vector<std::string>{parsedStatus(true)});
        // The flash carries the controller's own id with bits 28-31 cleared, not the kept id, so
        // this expectation is the same for either order.
        EXPECT_EQ(pkg.flashes({"lib", "ctrlId", "dataSize", "digest"}),
                  std::vector<std::string>{"lib=storelib ctrlId=" + hex8(c.ctrl->id) + " dataSize=4000 digest=" +
                                           storelibsim::digest(image.data(), image.size())});
        EXPECT_EQ(pkg.hardResets(), std::vector<std::string>{"hardreset /dev/mpt3ctl adapter=" +
                                                             std::to_string(c.adapter) +
                                                             " port=0 size=12 maxsize=0 -> 0"});
        const std::vector<std::string> own = pkg.log("EnumStoreLibDevices.cpp");
        // The skipped id is logged in full, high bits included, which shows which of the twins was
        // dropped.
        EXPECT_EQ(std::count(own.begin(), own.end(),
                             "EnumStoreLibDevices::PopulateCtrlDevices: controller id " + hex8(skipped) +
                                 " listed twice, skipping"),
                  1);
        const std::vector<std::string> flash = pkg.log("CtrlFlash.cpp");
        // 28 is the length of the prefix "UpdateDevice CntrlID sent : ", so this counts such lines
        // for any id and proves that the skipped twin was not sent as well.
        EXPECT_EQ(std::count_if(flash.begin(), flash.end(),
                                [](const std::string& t) { return t.compare(0, 28, "UpdateDevice CntrlID sent : ") == 0; }),
                  1);
        // The log prints the id in decimal with its high bits still set: a kept 0x11000000 appears
        // as 285212672.
        EXPECT_NE(std::find(flash.begin(), flash.end(), "UpdateDevice CntrlID sent : " + std::to_string(kept)),
                  flash.end());
    }
}

}  // namespace
