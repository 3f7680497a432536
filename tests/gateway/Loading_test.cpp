// Loading: the package file first, the versioned name through the loader's
// search second, both missing, and a library without its entry.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "FreshProcess.h"
#include "GatewayCommands.h"
#include "GatewayPackage.h"
#include "ZEBStoreLibTalker.h"

namespace {

// Sends the first command to ZEBStoreLibTalker for five storelib variants and checks which names
// are opened, in what order, and what is logged. A test places builds of the double, sends the
// controller information command, then compares the host double's dlopen journal, the storelib
// double's own journal and the debug log. The expected log is put together from a Variant row:
// head() first, then afterOpen or failure. The package is declared before the talker, so its
// folder still exists when the talker is destroyed and releases what it loaded.
const std::string T = "ZEBStoreLibTalker.cpp: ";
// Built from T, so T has to stay above it: constants of one source file are initialised in the
// order they are written.
const std::string P = "ZEBStoreLibTalker::ProcessLibCommand: ";

// Expected ahead of the first open attempt, whether or not a library is found afterwards. The
// m_NeedRemoveUtilsRpm line stands at both ends because the router logs it before and after the
// install step.
std::vector<std::string> utilitiesLines()
{
    return {T + P + "m_NeedRemoveUtilsRpm is false",
            T + "ZEBStoreLibTalker::installStorelibLibUtils: begin",
            T + "ZEBStoreLibTalker::installStorelibLibUtils: After doRPM",
            T + "ZEBStoreLibTalker::installStorelibLibUtils: RPM already installed, Returning false",
            T + P + "m_NeedRemoveUtilsRpm is false"};
}

// Extends its own copy of the first list, so the lists of a Variant stay unchanged and calls can
// be nested.
std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One row per library: what to place, the two names to be tried, and the log text in which the
// libraries differ.
struct Variant {
    // The rows differ in the top byte alone, so that byte must be what selects the library.
    unsigned int ctrlId;
    // The name the double reports as lib= in its journal.
    std::string lib;
    std::string build;       // build of the double in the package folder
    std::string at;          // where the package holds it
    std::string firstOpen;   // name of the first attempt
    // Has no slash, so dlopen looks it up along its search path instead of opening a file relative
    // to the working directory.
    std::string versioned;
    std::vector<std::string> beforeOpen;  // log lines between the utilities lines and the attempts
    std::vector<std::string> afterOpen;   // log lines once a handle is obtained
    std::vector<std::string> failure;     // log lines after the attempts when both fail
};

std::vector<Variant> variants()
{
    // Kept exactly as the loader passes it to dlopen, doubled slash included, because the journals
    // are compared as text. The "at" path of the same file can be written plainly.
    const std::string it = "enumerator//./libstorelibit.so";
    return {
        {0x00000000, "storelib", "libstorelib.so", "libstorelib.so", "./libstorelib.so", "libstorelib.so.4",
         {T + P + "loading library: .\\storelib.dll"}, {},
         {T + P + "Unable to Load Library: libstorelib.so.4"}},
        {0x01000000, "storelibir", "libstorelibir.so", "libstorelibir.so", "./libstorelibir.so",
         "libstorelibir.so.5", {}, {},
         {T + P + "Unable to Load Library: libstorelibir.so.5", T + P + "Init failed"}},
        {0x02000000, "storelibir-2", "libstorelibir-2.so", "libstorelibir-2.so", "./libstorelibir-2.so",
         "libstorelibir-2.so.15", {}, {},
         {T + P + "Unable to Load Library: libstorelibir-2.so.15", T + P + "Init ir gen 2 failed"}},
        {0x04000000, "storelibir-3", "libstorelibir-3.so", "libstorelibir-3.so", "./libstorelibir-3.so",
         "libstorelibir-3.so.3", {}, {},
         {T + P + "Unable to Load Library: libstorelibir-3.so.3", T + P + "Init ir gen 3 failed "}},
        {0x05000000, "storelibit", "libstorelibit.so", "enumerator/libstorelibit.so", it,
         "libstorelibit.so.07",
         {T + P + "loading standard library: ", T + P + "Trying to load library from " + it},
         {T + "m_handleSLIT is not NULL", T + "GetProcAddressbyOS is called"},
         {T + P + "Unable to Load Library: libstorelibit.so.07", T + P + "Init IT failed"}},
    };
}

// Builds the log up to the first open attempt, which is the same whether that attempt succeeds or
// not. The order is fixed: the controller line for storelibit, the loading line, the utilities
// lines, then beforeOpen.
std::vector<std::string> head(const Variant& v)
{
    std::vector<std::string> lines;
    if (v.ctrlId == 0x05000000) {
        lines.push_back(T + P + "Ctrl ID : Storelib IT");
    }
    lines.push_back(T + P + "Loading a StoreLib");
    return join(join(lines, utilitiesLines()), v.beforeOpen);
}

TEST(GatewayLoading, PackageFileComesFirst)
{
    for (const Variant& v : variants()) {
        SCOPED_TRACE(v.lib);
        inFreshProcess([&] {
            GatewayPackage pkg;
            // Both candidates are present, so a single name in the dlopen journal proves that the
            // versioned one is not tried once the package file has opened.
            pkg.place(v.build, v.at);
            pkg.placeSearched(v.versioned);
            ZEBStoreLibTalker talker;
            EXPECT_EQ(sendCtrlInfo(talker, v.ctrlId), 0u);
            EXPECT_EQ(pkg.host().journal("dlopen: "), (std::vector<std::string>{v.firstOpen}));
            EXPECT_EQ(pkg.loads(), (std::vector<std::string>{"load lib=" + v.lib +
                                                               " file=" + v.firstOpen}));
            std::vector<std::string> log = join(head(v), v.afterOpen);
            // Written out from T because this line has no blank after the colon, which P would
            // add.
            log.push_back(T + "ZEBStoreLibTalker::ProcessLibCommand:RC will be called");
            log.push_back(T + P + "Init Library failed XX rc= 0");
            EXPECT_EQ(pkg.log(), log);
        });
    }
}

TEST(GatewayLoading, VersionedNameThroughTheLoadersSearchComesSecond)
{
    for (const Variant& v : variants()) {
        SCOPED_TRACE(v.lib);
        inFreshProcess([&] {
            GatewayPackage pkg;
            pkg.placeSearched(v.versioned);
            ZEBStoreLibTalker talker;
            EXPECT_EQ(sendCtrlInfo(talker, v.ctrlId), 0u);
            // The dlopen journal holds the names asked for, while the load line below holds the
            // path the loader found, here inside the search folder.
            EXPECT_EQ(pkg.host().journal("dlopen: "), (std::vector<std::string>{v.firstOpen, v.versioned}));
            EXPECT_EQ(pkg.loads(), (std::vector<std::string>{"load lib=" + v.lib + " file=" +
                                                               kLoaderSearchDir + "/" + v.versioned}));
            // An init command sent ahead of the request would show up as a second entry.
            EXPECT_EQ(pkg.commands().size(), 1u);
            std::vector<std::string> log = head(v);
            // Of the five libraries, storelibit alone logs the failed first attempt, and does so
            // before the versioned name is tried.
            if (v.ctrlId == 0x05000000) {
                log.push_back(T + P + "First Load Failed");
            }
            log = join(log, v.afterOpen);
            log.push_back(T + "ZEBStoreLibTalker::ProcessLibCommand:RC will be called");
            log.push_back(T + P + "Init Library failed XX rc= 0");
            EXPECT_EQ(pkg.log(), log);
        });
    }
}

TEST(GatewayLoading, BothMissingGive8002AndTheNextCommandTriesAgain)
{
    for (const Variant& v : variants()) {
        SCOPED_TRACE(v.lib);
        inFreshProcess([&] {
            GatewayPackage pkg;
            {
                ZEBStoreLibTalker talker;
                EXPECT_EQ(sendCtrlInfo(talker, v.ctrlId), 0x8002u);
                std::vector<std::string> log = head(v);
                if (v.ctrlId == 0x05000000) {
                    log.push_back(T + P + "First Load Failed");
                }
                log = join(log, v.failure);
                // Compared before the second command, since the log keeps growing and would then
                // hold two attempts.
                EXPECT_EQ(pkg.log(), log);

                EXPECT_EQ(sendCtrlInfo(talker, v.ctrlId), 0x8002u);
                // Two names for each command: a failed load is not remembered, and the utilities
                // script runs again with it.
                EXPECT_EQ(pkg.host().journal("dlopen: "),
                          (std::vector<std::string>{v.firstOpen, v.versioned, v.firstOpen, v.versioned}));
                EXPECT_EQ(pkg.host().journal("doRPM.sh: ").size(), 2u);
            }
            // Read after the inner scope has destroyed the talker, so a load, command or unload
            // during release would be caught as well.
            EXPECT_TRUE(pkg.journal().empty());
        });
    }
}

TEST(GatewayLoading, LibraryWithoutEntryIsClosedWithoutExitCommand)
{
    inFreshProcess([] {
        GatewayPackage pkg;
        // The double without an entry goes under the regular package name, so opening succeeds and
        // the failure comes from the missing entry.
        pkg.place("libstorelib_noentry.so", "libstorelibir.so");
        {
            ZEBStoreLibTalker talker;
            EXPECT_EQ(sendCtrlInfo(talker, 0x01000000), 0x8002u);
            std::vector<std::string> log = pkg.log();
            ASSERT_FALSE(log.empty());
            EXPECT_EQ(log.back(), T + P + "Init Library failed 2");
            // A retry opens the library again; it must not keep a second reference.
            EXPECT_EQ(sendCtrlInfo(talker, 0x01000000), 0x8002u);
            EXPECT_EQ(pkg.host().journal("dlopen: ").size(), 2u);
        }
        // One unload line after two opens shows that the references balance: dlopen counts them,
        // and a leftover one would keep the library loaded past the talker's end.
        EXPECT_EQ(pkg.loads(), (std::vector<std::string>{"load lib=noentry file=./libstorelibir.so",
                                                          "unload lib=noentry"}));
        EXPECT_TRUE(pkg.commands().empty());
        std::vector<std::string> log = pkg.log();
        // Release is the last thing logged, so its four lines are taken from the end. Just the
        // storelibir handle is freed, as no other library was opened.
        std::vector<std::string> release(log.end() - 4, log.end());
        EXPECT_EQ(release, (std::vector<std::string>{
                               T + "ZEBStoreLibTalker::ExitLibrary: Exiting libraries",
                               T + "ZEBStoreLibTalker::ExitLibrary: Freeing dlls",
                               T + "ZEBStoreLibTalker::ExitLibrary: Freeing storelibir dll",
                               T + "ZEBStoreLibTalker::ExitLibrary: no need to remove utils RPM",
                           }));
    });
}

}  // namespace
