// Records for which no image is found or read: update status 1 and "The
// operation Failed", no flash command and no adapter reset; the
// driver-version query has run all the same and its library is exited.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "UpdatePackage.h"

namespace {

// One run with a single controller, kPort16, under a catalogue and payload that leave it without a
// usable image. The last three fields hold what the log and the host journal must show for that
// reason.
struct NoImageCase {
    const char* title;
    std::vector<CatalogueDevice> catalogue;
    std::vector<std::string> payload;
    // Passed to the host double before the run; empty in each case but the short read.
    std::vector<std::pair<std::string, std::string>> hostKeys;
    // What the payload-name line shows after its colon.
    std::string payloadName;
    // Whether the log must report a catalogue match. It is false in the first case alone: a device
    // can match and still have no image to flash.
    bool matched;
    // The expected "fread.short " journal, compared whole, so an empty list also requires that no
    // short read took place.
    std::vector<std::string> readJournal;
};

TEST(UpdateNoImage, NoFlashAndNoResetWhenTheImageIsNotFoundOrNotRead)
{
    // A copy of the matching device, so that blanking the image leaves everything else equal and
    // the match still succeeds.
    CatalogueDevice withoutImage = kPort16Image;
    withoutImage.image = "";
    // An id that ends the literal early when it is pasted between quotes: it
    // would then select every device's image.
    CatalogueDevice quoted = withoutImage;
    // Between double quotes this reads "6" or "1"="1", a condition that holds for each device. A
    // lookup built that way would reach kPort8Image and its HBA8P.rom, which that case puts in the
    // payload folder.
    quoted.componentID = "6\" or \"1\"=\"1";

    const std::vector<NoImageCase> cases = {
        {"no supported device matches", {kPort8Image}, {"HBA8P.rom", "HBA16P.rom"}, {}, "", false, {}},
        {"the matching device names no image", {withoutImage, kPort8Image}, {"HBA8P.rom", "HBA16P.rom"}, {}, "", true,
         {}},
        {"the image file is missing", {kPort16Image}, {"HBA8P.rom"}, {}, "HBA16P.rom", true, {}},
        {"the image reads short", {kPort16Image}, {"HBA16P.rom"}, {{"fread.short", "HBA16P.rom:100"}}, "HBA16P.rom",
         true, {"HBA16P.rom 100 of 3000"}},
        {"a quote in the matching device's id selects no other image", {kPort8Image, quoted}, {"HBA8P.rom"}, {}, "",
         true, {}},
    };
    for (const NoImageCase& c : cases) {
        SCOPED_TRACE(c.title);
        UpdatePackage pkg;
        pkg.withProbe();
        pkg.oneController();
        pkg.catalogue(c.catalogue);
        for (const std::string& name : c.payload) {
            // The 3000 bytes are the total in the short-read journal line "100 of 3000".
            pkg.image(name, 3000);
        }
        for (const auto& key : c.hostKeys) {
            pkg.host().set(key.first, key.second);
        }

        // The trailing -d turns on the debug log, which the checks on CtrlFlash.cpp below read.
        RunResult result = pkg.run({"-u", "-o", "update.xml", "-d"});
        EXPECT_EQ(result.nExitStatus, 1);
        const std::string doc = pkg.read("update.xml");
        // A failed update still writes a complete document with one record for the controller.
        EXPECT_EQ(doc, updateDocument({updateRecord(kPort16, 0, false)}));
        std::vector<std::string> statuses;
        EXPECT_TRUE(parsedUpdate(doc, &statuses));
        EXPECT_EQ(statuses, std::vector<std::string>{parsedStatus(false)});
        EXPECT_EQ(pkg.probed(), std::vector<std::string>{"0x05000000 update=1 msg=The operation Failed"});

        EXPECT_TRUE(pkg.flashes({"ctrlId"}).empty());
        // The list is compared whole and in order, so a flash or any other extra command fails the
        // test.
        const std::vector<std::string> commands = {
            "lib=storelib cmdType=0 cmd=0 initOption=1 ctrlId=0x00000000 dataSize=260",
            "lib=storelib cmdType=1 cmd=19 initOption=0 ctrlId=0x00000000 dataSize=112",
            "lib=storelib cmdType=0 cmd=9 initOption=0 ctrlId=0x00000000 dataSize=0",
        };
        EXPECT_EQ(pkg.updateCommands(), commands);
        EXPECT_EQ(pkg.mpt(), std::vector<std::string>{});
        EXPECT_EQ(pkg.host().journal("fread.short "), c.readJournal);

        const std::vector<std::string> own = pkg.log("CtrlFlash.cpp");
        auto has = [&](const std::string& text) { return std::find(own.begin(), own.end(), text) != own.end(); };
        EXPECT_TRUE(has("HBACtrlUpdate::ExecuteDeviceUpdate Update Payload Name  :" + c.payloadName));
        // Compared with c.matched instead of being required, so the first case also proves that
        // the line is absent.
        EXPECT_EQ(has("Match Found with package.xml for device for element 0 in device vector \n"), c.matched);
        EXPECT_FALSE(has("HBACtrlUpdate::ExecuteDeviceUpdate - Reached 2"));
        // 83886080 is 0x05000000 in decimal, the same id as in the probe line above. The line must
        // be absent because the run stops before the id is sent.
        EXPECT_FALSE(has("UpdateDevice CntrlID sent : 83886080"));
        EXPECT_TRUE(has("CTRLFLASH_API : UpdateDevice End"));
    }
}

}  // namespace
