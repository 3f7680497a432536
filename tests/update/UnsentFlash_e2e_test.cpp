// ctrlpkg -u where the library-init that the gateway sends before the flash
// fails: the flash is never sent, so the record fails whatever the init's
// status would read as in the flash's status table, and the adapter is still
// reset; a flash that was sent keeps the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "UpdatePackage.h"

namespace {

std::string lowerHex(unsigned int value)
{
    std::ostringstream oss;
    oss << std::hex << value;
    return oss.str();
}

TEST(UpdateUnsentFlash, AFlashThatWasNotSentFailsWhateverTheInitGave)
{
    struct Case {
        const char* title;
        bool it;              // the controller of libstorelibit, else of libstorelib (read through libstorelibir)
        unsigned int init;    // status of the library-init before the flash
        unsigned int flash;   // status of the flash, when it is sent
        bool updated;
    };
    const Case cases[] = {
        {"init 0x8114, a success status for a flash", true, 0x8114, 0, false},
        {"init 0x8160, a success status for a flash", true, 0x8160, 0, false},
        {"init 0x8160 before libstorelibir", false, 0x8160, 0, false},
        {"init 0x800F, status 2 for a flash", true, 0x800F, 0, false},
        {"init 0x810B, status 22 for a flash", true, 0x810B, 0, false},
        {"init 0x8001", true, 0x8001, 0, false},
        {"sent flash with 0x8114", true, 0, 0x8114, true},
        {"sent flash with 0x8160", false, 0, 0x8160, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        UpdatePackage pkg;
        pkg.withProbe();
        const SimController& ctrl = c.it ? kPort16 : kPort8;
        const std::string lib = c.it ? "storelibit" : "storelibir";
        if (c.it) {
            pkg.oneController();
        } else {
            pkg.enumerate("libstorelib.so.4");
            pkg.scenario("storelib.controllers", "0");
            pkg.controller(kPort8);
            pkg.adapters({"0x300"});
        }
        pkg.catalogue({kPort8Image, kPort16Image});
        const std::string image = pkg.image(c.it ? "HBA16P.rom" : "HBA8P.rom", 2000);
        // The router's init goes to controller 0; the enumerator's own init
        // of libstorelibit names 0x05000000 and still answers.
        pkg.scenario("status." + lib + ".0.0.0x00000000", hex8(c.init));
        pkg.scenario("status." + lib + ".1.3", hex8(c.flash));

        RunResult result = pkg.run({"-u", "-o", "update.xml", "-d"});
        EXPECT_EQ(result.nExitStatus, c.updated ? 0 : 1);
        const std::string doc = pkg.read("update.xml");
        EXPECT_EQ(doc, updateDocument({updateRecord(ctrl, 0, c.updated)}));
        std::vector<std::string> statuses;
        EXPECT_TRUE(parsedUpdate(doc, &statuses));
        EXPECT_EQ(statuses, std::vector<std::string>{parsedStatus(c.updated)});
        // The probe of the next context runs only after a failed record.
        EXPECT_EQ(pkg.probed(), c.updated ? std::vector<std::string>{}
                                          : std::vector<std::string>{hex8(ctrl.id) + " update=1 msg=" + kUpdateFailed});

        const std::vector<std::string> flashed =
            c.init == 0 ? std::vector<std::string>{"lib=" + lib + " ctrlId=" + hex8(ctrl.id) + " status=" + hex8(c.flash)}
                        : std::vector<std::string>{};
        EXPECT_EQ(pkg.flashes({"lib", "ctrlId", "status"}), flashed);
        // The init, then the flash only when the init answered 0.
        const std::vector<std::string> commands = pkg.updateCommands();
        auto init = std::find(commands.begin(), commands.end(),
                              "lib=" + lib + " cmdType=0 cmd=0 initOption=1 ctrlId=0x00000000 dataSize=260");
        ASSERT_NE(init, commands.end());
        ASSERT_NE(init + 1, commands.end());
        EXPECT_EQ((init + 1)->find(" cmdType=1 cmd=3 ") != std::string::npos, c.init == 0) << *(init + 1);

        // The adapter is reset after the unsent flash as after any failed one.
        EXPECT_EQ(pkg.hardResets(), std::vector<std::string>{"hardreset /dev/mpt3ctl adapter=0 port=0 size=12 maxsize=0 -> 0"});

        const std::vector<std::string> log = pkg.log();
        const std::string failedInit =
            "ZEBStoreLibTalker.cpp: ZEBStoreLibTalker::ProcessLibCommand: Init Library failed XX rc= " + lowerHex(c.init);
        const std::string notSent =
            "CtrlFlash.cpp: HBACtrlUpdate::ExecuteDeviceUpdate - the flash command was not sent to the library";
        auto calling = std::find(log.begin(), log.end(), "CtrlFlash.cpp: Calling m_ZEBStoreLibTalker->doProcessLibCommand");
        ASSERT_NE(calling, log.end());
        EXPECT_EQ(std::count(calling, log.end(), notSent), c.init == 0 ? 0 : 1);
        if (c.init != 0) {
            EXPECT_EQ(std::count(calling, std::find(calling, log.end(), notSent), failedInit), 1);
        }
    }
}

}  // namespace
