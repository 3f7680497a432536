// ctrlpkg with config.xml and package.xml both gzip- or xz-compressed: the
// same run as with the plain files, for -i and -u (the image flashed, the
// adapter reset, the same document and the same debug log).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Compressed.h"
#include "UpdatePackage.h"

namespace {

// The debug log's entries with the package folder written "<dir>".
std::vector<std::string> logWithoutFolder(const UpdatePackage& pkg, const std::string& name)
{
    std::vector<std::string> entries = pkg.logEntries(name);
    for (std::string& entry : entries) {
        for (size_t at; (at = entry.find(pkg.path())) != std::string::npos;) {
            entry.replace(at, pkg.path().size(), "<dir>");
        }
    }
    return entries;
}

TEST(UpdateCompressedCatalogue, CompressedConfigAndPackageXmlRunAsPlainOnes)
{
    for (const Compression& how : {kGzip, kXz}) {
        for (const bool update : {false, true}) {
            SCOPED_TRACE(std::string(how.name) + (update ? ", -u" : ", -i"));
            const std::string logName = update ? "debug_update.log" : "debug_inv.log";
            const std::vector<std::string> args = {update ? "-u" : "-i", "-o", "result.xml", "-d"};
            // The same package twice, one after the other (each has the host
            // double to itself), the second with both files compressed.
            auto setUp = [](const UpdatePackage& pkg) {
                pkg.oneController();
                pkg.catalogue({kPort8Image, kPort16Image});
                return pkg.image("HBA16P.rom", 5000);
            };
            std::string plainDoc;
            std::vector<std::string> plainLog;
            {
                UpdatePackage plain;
                setUp(plain);
                EXPECT_EQ(plain.run(args).nExitStatus, 0);
                plainDoc = plain.read("result.xml");
                plainLog = logWithoutFolder(plain, logName);
                EXPECT_FALSE(plainLog.empty());
            }
            UpdatePackage compressed;
            const std::string image = setUp(compressed);
            for (const char* file : {"config.xml", "package.xml"}) {
                ASSERT_TRUE(compressInPlace(compressed.file(file), how)) << file;
            }

            RunResult result = compressed.run(args);
            EXPECT_EQ(result.nExitStatus, 0);
            const std::string doc = compressed.read("result.xml");
            EXPECT_EQ(doc, plainDoc);
            if (update) {
                EXPECT_EQ(doc, updateDocument({updateRecord(kPort16, 0, true)}));
                std::vector<std::string> statuses;
                EXPECT_TRUE(parsedUpdate(doc, &statuses));
                EXPECT_EQ(statuses, std::vector<std::string>{parsedStatus(true)});
            } else {
                EXPECT_EQ(doc, inventoryDocument({pciRecord("1f3a", "e4", "1f3a", "c02", kPort16.firmware,
                                                            kPort16.product + " Controller 0")}));
                std::vector<std::string> displays;
                EXPECT_TRUE(parsedInventory(doc, &displays));
                EXPECT_EQ(displays, std::vector<std::string>{kPort16.product + " Controller 0"});
            }
            EXPECT_EQ(compressed.flashes({"lib", "ctrlId", "dataSize", "digest"}),
                      update ? std::vector<std::string>{"lib=storelibit ctrlId=0x05000000 dataSize=5000 digest=" +
                                                        storelibsim::digest(image.data(), image.size())}
                             : std::vector<std::string>{});
            EXPECT_EQ(compressed.hardResets(),
                      update ? std::vector<std::string>{"hardreset /dev/mpt3ctl adapter=0 port=0 size=12 maxsize=0 -> 0"}
                             : std::vector<std::string>{});
            EXPECT_EQ(logWithoutFolder(compressed, logName), plainLog);
        }
    }
}

}  // namespace
