// ctrlpkg -u where the enumerator folder names a library twice or a library
// lists a controller id more than once: each controller gets one record, one
// flash and one adapter reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "UpdatePackage.h"

namespace {

TEST(UpdateOneController, EachControllerIsFlashedAndResetOnce)
{
    struct Case {
        const char* title;
        std::vector<std::string> names;
        std::vector<std::pair<std::string, std::string>> scenario;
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
        pkg.controller(kPort8);
        pkg.controller(kPort16);
        pkg.adapters({"0x300", "0x8200"});
        pkg.catalogue({kPort8Image, kPort16Image});
        const std::string image8 = pkg.image("HBA8P.rom", 3000);
        const std::string image16 = pkg.image("HBA16P.rom", 5000);

        // Records follow the first name of each library in the folder.
        std::vector<std::string> records;
        std::vector<std::string> flashes;
        std::vector<std::string> resets;
        bool seen8 = false;
        bool seen16 = false;
        for (const std::string& name : pkg.enumeratorOrder()) {
            const bool it = name == "libstorelibit.so" || name == "libstorelibit.so.07" || name == "storelibit.dll";
            bool& seen = it ? seen16 : seen8;
            if (seen) {
                continue;
            }
            seen = true;
            const SimController& ctrl = it ? kPort16 : kPort8;
            const std::string& image = it ? image16 : image8;
            records.push_back(updateRecord(ctrl, 0, true));
            flashes.push_back(std::string("lib=") + (it ? "storelibit" : "storelibir") + " ctrlId=" + hex8(ctrl.id) +
                              " dataSize=" + std::to_string(image.size()) +
                              " digest=" + storelibsim::digest(image.data(), image.size()));
            resets.push_back(std::string("hardreset /dev/mpt3ctl adapter=") + (it ? "1" : "0") +
                             " port=0 size=12 maxsize=0 -> 0");
        }
        ASSERT_EQ(seen8, c.withPort8);

        RunResult result = pkg.run({"-u", "-o", "update.xml"});
        EXPECT_EQ(result.nExitStatus, 0);
        const std::string doc = pkg.read("update.xml");
        EXPECT_EQ(doc, updateDocument(records));
        std::vector<std::string> statuses;
        EXPECT_TRUE(parsedUpdate(doc, &statuses));
        EXPECT_EQ(statuses, std::vector<std::string>(records.size(), parsedStatus(true)));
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
    EXPECT_EQ(pkg.flashes({"lib", "ctrlId", "dataSize", "digest"}),
              std::vector<std::string>{"lib=storelibit ctrlId=0x05000000 dataSize=5000 digest=" +
                                       storelibsim::digest(image.data(), image.size())});
    EXPECT_EQ(pkg.hardResets(),
              std::vector<std::string>{"hardreset /dev/mpt3ctl adapter=1 port=0 size=12 maxsize=0 -> 0"});
    const std::vector<std::string> own = pkg.log("EnumStoreLibDevices.cpp");
    EXPECT_EQ(std::count(own.begin(), own.end(),
                         "EnumStoreLibDevices::PopulateCtrlDevices: controller id 0x05000000 listed twice, skipping"),
              1);
}

}  // namespace
