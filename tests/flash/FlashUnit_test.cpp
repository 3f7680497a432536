// The driver-version check and the PCI location split of the adapter reset.
#include <gtest/gtest.h>

#include <string>

#include "CtrlFlash.h"
#include "FreshProcess.h"
#include "GatewayPackage.h"
#include "MptCtlRecords.h"

namespace {

TEST(FlashDriverVersion, MinimumVersionComparesFourNumbers)
{
    struct Case {
        const char* version;  // the driver-version answer's text
        bool atLeast;
    };
    const Case cases[] = {
        {"1.24.4.40", true},
        {"1.25", true},
        {"2.0", true},
        {"1.24.4.41", true},
        {"v1.24.4.40-rc", true},
        {"1.24.4.39", false},
        {"1.24.4", false},
        {"1.3.99.99", false},
        {"", false},
        {"no digits", false},
        {"1.24.4.40.000000000", true},    // 19 characters
        {"1.24.4.40.0000000000", false},  // 20 characters are too long
        {"01.024.004.040", true},
        {"1.24.4.4294967335", true},   // 2^32 + 39: no wrap-around to 39
        {"1.24.4294967300", true},     // 2^32 + 4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        inFreshProcess([&] {
            GatewayPackage pkg;
            pkg.placeAll();
            pkg.scenario("driver.version", c.version);
            HBACtrlUpdate update;
            EXPECT_EQ(update.GetDriverVersion(), 0u);
            EXPECT_EQ(update.CheckMinDrvVersion(), c.atLeast);
        });
    }
}

// A failed query keeps the earlier text: none, so the check fails.
TEST(FlashDriverVersion, FailedQueryLeavesNoVersion)
{
    inFreshProcess([] {
        GatewayPackage pkg;
        pkg.placeAll();
        pkg.scenario("driver.version", "9.0");
        pkg.scenario("status.storelib.1.19", "0x8005");
        HBACtrlUpdate update;
        EXPECT_EQ(update.GetDriverVersion(), 0x8005u);
        EXPECT_FALSE(update.CheckMinDrvVersion());
    });
}

// A text that fills its 52 bytes ends at the buffer's end, not past it.
TEST(FlashDriverVersion, TextWithoutZeroByteEndsWithTheAnswer)
{
    inFreshProcess([] {
        GatewayPackage pkg;
        pkg.placeAll();
        pkg.scenario("driver.version", "1.24.4.40" + std::string(60, 'x'));
        HBACtrlUpdate update;
        EXPECT_EQ(update.GetDriverVersion(), 0u);
        // 52 characters: too long for the check.
        EXPECT_FALSE(update.CheckMinDrvVersion());
    });
}

TEST(FlashPciLocation, WordSplitsIntoUnsignedBusDeviceAndFunction)
{
    struct Case {
        std::uint32_t word;
        std::uint32_t bus;
        std::uint32_t device;
        std::uint32_t function;
    };
    const Case cases[] = {
        {0x00000001, 0, 1, 0},
        {0x000000E5, 0, 5, 7},
        {0x00000090, 0, 16, 4},
        {0x00000311, 3, 17, 0},
        {0x000004A0, 4, 0, 5},
        {0xFFFFFFFF, 0xFFFFFF, 31, 7},
        {0x12345600, 0x123456, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        MptCtl::SPciLocation location = MptCtl::splitPciLocation(c.word);
        EXPECT_EQ(location.bus, c.bus);
        EXPECT_EQ(location.device, c.device);
        EXPECT_EQ(location.function, c.function);
    }
}

}  // namespace
