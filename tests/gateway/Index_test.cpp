// The index table that maps storelib file names to library indexes.
#include <gtest/gtest.h>

#include "HostScenario.h"
#include "ZEBStoreLibTalker.h"

namespace {

TEST(GatewayIndex, KeysAndNearMisses)
{
    HostScenario host;
    ZEBStoreLibTalker talker;
    struct Case {
        const char* name;
        unsigned int index;
    };
    const Case cases[] = {
        {".\\storelib.dll", 0}, {"./libstorelib.so", 0}, {"ESX/libstorelib.so", 0}, {"libstorelib.so.4", 0},
        {".\\storelibir.dll", 1}, {"./libstorelibir.so", 1}, {"ESX/libstorelibir.so", 1},
        {"libstorelibir.so.5", 1},
        {".\\storelibir-2.dll", 2}, {"./libstorelibir-2.so", 2}, {"ESX/libstorelibir-2.so", 2},
        {"libstorelibir-2.so.15", 2},
        {".\\storelibir-3.dll", 3}, {"./libstorelibir-3.so", 3}, {"ESX/libstorelibir-3.so", 3},
        {"libstorelibir-3.so.3", 3},
        {"storelibit.dll", 4}, {"libstorelibit.so", 4}, {"ESX/libstorelibit.so", 4}, {"libstorelibit.so.07", 4},
        // Near misses: no folder where the key has one, a folder where it has none,
        // other letter case, other versions, other separators.
        {"libstorelib.so", 0xFFFFFFFF}, {"", 0xFFFFFFFF}, {"storelib.dll", 0xFFFFFFFF},
        {"./storelib.dll", 0xFFFFFFFF}, {"./libstorelibit.so", 0xFFFFFFFF},
        {".\\storelibit.dll", 0xFFFFFFFF}, {"libstorelibir.so", 0xFFFFFFFF},
        {"LIBSTORELIBIT.SO", 0xFFFFFFFF}, {"./LibStoreLib.so", 0xFFFFFFFF}, {"esx/libstorelib.so", 0xFFFFFFFF},
        {"libstorelibit.so.7", 0xFFFFFFFF}, {"libstorelib.so.4 ", 0xFFFFFFFF},
        {"ESX\\libstorelib.so", 0xFFFFFFFF}, {"enumerator/libstorelibit.so", 0xFFFFFFFF},
    };
    for (int round = 0; round < 2; ++round) {  // refilling the table changes nothing
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(talker.GetCtrlIndex(c.name), c.index);
        }
    }
}

}  // namespace
