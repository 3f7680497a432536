/*
 * Runs the image store against real folders: a test writes files into a private payload folder,
 * builds a store on it, loads by name template and checks the result, the images held and the log.
 * The store lists the folder in its constructor, so files have to be written before it is built. A
 * load returns 0 or 9, and getImage then looks up what was loaded. The log is one shared object:
 * logOn() starts it just before the calls of interest, and logText() stops it again.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "FreshProcess.h"
#include "HostSim.h"
#include "ImageBuffer.h"
#include "ImageFiles.h"
#include "LogText.h"
#include "TempDir.h"

namespace {

// Built with the explicit size, so zero bytes inside an image are compared too and do not end the
// text. The image must not be null.
std::string bytesOf(const ImageFile* image)
{
    return std::string(reinterpret_cast<const char*>(image->getBuffer()), static_cast<size_t>(image->getSize()));
}

// A payload folder in a private temporary folder, and the store's log there.
class ImageStore : public testing::Test {
protected:
    std::string payload() const { return m_dir.file("payload"); }
    std::string inPayload(const std::string& name) const { return payload() + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const { m_dir.write("payload/" + name, bytes); }
    void SetUp() override { ASSERT_EQ(mkdir(payload().c_str(), 0755), 0); }

    void logOn() const { DebugLog::getInstance()->enable(m_dir.file("image.log")); }
    std::string logText() const
    {
        // Logging stops before the file is read, so a test that needs more texts must call logOn()
        // again.
        DebugLog::getInstance()->disable();
        return withoutStamps(m_dir.read("image.log"));
    }
    // The result the last matching listed name decides: 0 when it is loadable.
    int resultOfLastMatch(const std::string& filePattern, const std::string& loadable)
    {
        // A directory has no fixed order, so the expected result is worked out from the same
        // listing the store sees. The folder must not change in between, and only one entry may be
        // loadable: with fw_real.rom as the last match the result is 0, with another match after
        // it 9. No match leaves 9.
        ImageFiles probe(payload());
        int result = 9;
        for (const std::string& name : listed(payload())) {
            if (probe.DoesFilenameMatchTemplate(name, filePattern)) {
                result = name == loadable ? 0 : 9;
            }
        }
        return result;
    }

    TempDir m_dir;
};

TEST_F(ImageStore, LoadsTheMatchingFileWhole)
{
    // The length is given because the first byte is zero: four bytes and the six of " image" make
    // 10.
    std::string bytes("\x00\x01\xfe\xff image", 10);
    write("FW_A1.rom", bytes);
    write("other.bin", "x");
    ImageFiles store(payload());
    // Lookups search the images already loaded, not the folder, and the list itself does not exist
    // before the first image is added.
    EXPECT_EQ(store.getImage("fw_a1.ROM"), nullptr);
    EXPECT_EQ(store.getImageVector(), nullptr);
    EXPECT_EQ(store.getCount(), 0);

    EXPECT_EQ(store.loadImageFile("fw_*.ROM"), 0);
    ImageFile* image = store.getImage("fw_*.ROM");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getSize(), 10);
    EXPECT_EQ(bytesOf(image), bytes);
    EXPECT_EQ(image->getName(), "FW_A1.rom");
    EXPECT_EQ(image->getFullPath(), inPayload("FW_A1.rom"));
    // Found by name, so any template matching the name finds it.
    EXPECT_EQ(store.getImage("*.rom"), image);
    EXPECT_EQ(store.getImage("*.bin"), nullptr);
    EXPECT_EQ(store.getCount(), 1);

    // Loading again holds the file twice; the first stays the one found.
    EXPECT_EQ(store.loadImageFile("FW_A1.ROM"), 0);
    EXPECT_EQ(store.getCount(), 2);
    EXPECT_EQ(store.getImage("fw_a1.rom"), image);
    ASSERT_NE(store.getImageVector(), nullptr);
    EXPECT_EQ(store.getImageVector()->size(), 2u);
}

TEST_F(ImageStore, LastMatchDecidesTheResult)
{
    // The listing is taken once, so a file removed after it cannot be opened.
    for (int removed = 0; removed < 2; ++removed) {
        // Both positions are tried. Each round writes both files again, which brings back the one
        // removed by the round before.
        SCOPED_TRACE(removed == 0 ? "second listed match removed" : "first listed match removed");
        write("fw1.rom", "one");
        write("fw2.rom", "two");
        ImageFiles store(payload());
        std::vector<std::string> matches;
        for (const std::string& name : listed(payload())) {
            if (name.compare(0, 2, "fw") == 0) {
                matches.push_back(name);
            }
        }
        ASSERT_EQ(matches.size(), 2u);
        const std::string& gone = matches[removed == 0 ? 1 : 0];
        const std::string& kept = matches[removed == 0 ? 0 : 1];
        // Must come after the store is built: its listing still has the name, so the load tries it
        // and cannot open it.
        ASSERT_EQ(unlink(inPayload(gone).c_str()), 0);

        logOn();
        // With the second match gone, the first loads and the second fails, so the result is 9
        // although an image is held. With the first gone, the later success replaces the failure
        // and the result is 0.
        EXPECT_EQ(store.loadImageFile("FW*.rom"), removed == 0 ? 9 : 0);
        std::string log = logText();
        EXPECT_NE(log.find("<T>File non-existent or already open:  " + inPayload(gone) + "\n"), std::string::npos) << log;
        ImageFile* image = store.getImage("fw*.rom");
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->getName(), kept);
        EXPECT_EQ(bytesOf(image), kept == "fw1.rom" ? "one" : "two");
        EXPECT_EQ(store.getCount(), 1);
    }
}

TEST_F(ImageStore, NonRegularEntriesAreFailedLoadsWithoutReading)
{
    ASSERT_EQ(mkdir(inPayload("fw_dir.rom").c_str(), 0755), 0);
    // Opening a pipe without writer would block: it must not be opened at all.
    ASSERT_EQ(mkfifo(inPayload("fw_pipe.rom").c_str(), 0644), 0);
    // /dev/zero never reaches an end, so reading it as an image would not finish.
    ASSERT_EQ(symlink("/dev/zero", inPayload("fw_dev.rom").c_str()), 0);
    {
        ImageFiles store(payload());
        for (const char* name : {"fw_dir.rom", "fw_pipe.rom", "fw_dev.rom", "fw_*.rom"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(store.loadImageFile(name), 9);
            EXPECT_EQ(store.getImage(name), nullptr);
        }
        EXPECT_EQ(store.getCount(), 0);
    }

    // Beside a regular file: the folders "." and ".." match '*' too.
    write("fw_real.rom", "real");
    ImageFiles store(payload());
    logOn();
    // The template also matches the folders, the pipe and the device link, so the expected value
    // depends on the listing order. The probe's own matching can write to the log as well, which
    // is why the log is only searched below, not compared whole.
    EXPECT_EQ(store.loadImageFile("*"), resultOfLastMatch("*", "fw_real.rom"));
    std::string log = logText();
    EXPECT_NE(log.find("<T>not a regular file: " + inPayload("fw_pipe.rom") + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("<T>not a regular file: " + inPayload("..") + "\n"), std::string::npos) << log;
    EXPECT_EQ(store.getCount(), 1);
    ImageFile* image = store.getImage("*");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(bytesOf(image), "real");
}

TEST_F(ImageStore, EmptyFileIsAnImageOfSizeZero)
{
    write("empty.bin", "");
    ImageFiles store(payload());
    EXPECT_EQ(store.loadImageFile("empty.bin"), 0);
    ImageFile* image = store.getImage("EMPTY.BIN");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getSize(), 0);
}

TEST_F(ImageStore, NoMatchMissingFolderAndEmptyTemplateLoadNothing)
{
    write("fw.rom", "x");
    ImageFiles store(payload());
    EXPECT_EQ(store.loadImageFile("fw.bin"), 9);
    EXPECT_EQ(store.loadImageFile(""), 9);
    EXPECT_EQ(store.getImage(""), nullptr);
    EXPECT_EQ(store.getImage("fw.rom"), nullptr);
    EXPECT_EQ(store.getImageVector(), nullptr);

    // Turned on before the store is built, because its constructor already tries to read the
    // folder.
    logOn();
    ImageFiles missing(m_dir.file("no-such-folder"));
    EXPECT_EQ(missing.loadFileVector(), 9);
    EXPECT_EQ(missing.loadImageFile("*"), 9);
    EXPECT_EQ(missing.getImage("*"), nullptr);
    EXPECT_FALSE(missing.DoesFileExist("*"));
    std::string log = logText();
    EXPECT_NE(log.find("<T>pDir was NULL\n"), std::string::npos) << log;
}

TEST_F(ImageStore, EmptyFolderNameListsTheWorkingDirectory)
{
    write("image.bin", "cwd image");
    // The working directory has to change first, since the constructor takes the listing.
    ScopedCwd cwd(payload());
    ImageFiles store("");
    EXPECT_EQ(store.loadImageFile("IMAGE.BIN"), 0);
    ImageFile* image = store.getImage("image.bin");
    ASSERT_NE(image, nullptr);
    // No separator is put before the name: "/image.bin" would point to the root folder.
    EXPECT_EQ(image->getFullPath(), "image.bin");
    EXPECT_EQ(bytesOf(image), "cwd image");
}

TEST_F(ImageStore, TrailingSeparatorIsNotDoubledInTheLoadPath)
{
    write("fw.rom", "abc");
    logOn();
    ImageFiles store(payload() + "/");
    EXPECT_EQ(store.loadImageFile("fw.rom"), 0);
    std::string log = logText();
    // The path used for listing does get a second separator; only the load path below is kept to
    // one.
    EXPECT_NE(log.find("<T>The source path is:" + payload() + "//\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("adding file seperator charatcter"), std::string::npos) << log;
    ImageFile* image = store.getImage("fw.rom");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getFullPath(), inPayload("fw.rom"));
}

TEST_F(ImageStore, ShortReadIsAFailedLoad)
{
    write("fw.rom", std::string(100, 'f'));
    write("other.rom", std::string(100, 'o'));
    m_dir.write("sim/host.scenario", "fread.short=fw.rom:10\n");
    std::string sim = m_dir.file("sim");
    inFreshProcess([&] {
        // Set inside the fresh process and before the store is built, so the setting stays out of
        // the other tests.
        setenv("HOSTSIM_DIR", sim.c_str(), 1);
        ImageFiles store(payload());
        logOn();
        EXPECT_EQ(store.loadImageFile("FW.ROM"), 9);
        std::string log = logText();
        EXPECT_NE(log.find("<T>error reading " + inPayload("fw.rom") + "\n"), std::string::npos) << log;
        EXPECT_EQ(hostsim::journalCount("fread.short fw.rom 10 of 100"), 1);
        EXPECT_EQ(store.getImage("fw.rom"), nullptr);
        EXPECT_EQ(store.getCount(), 0);

        // Other files read through unchanged.
        EXPECT_EQ(store.loadImageFile("other.rom"), 0);
        ImageFile* image = store.getImage("*.rom");
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(bytesOf(image), std::string(100, 'o'));
        EXPECT_EQ(hostsim::journalCount("fread.short"), 1);
    });
}

TEST_F(ImageStore, TerabyteImageIsAFailedLoad)
{
    write("huge.rom", "");
    // Sets the length to 2^40 = 1099511627776 bytes without writing them.
    ASSERT_EQ(truncate(inPayload("huge.rom").c_str(), 1LL << 40), 0);
    write("small.rom", "s");
    ImageFiles store(payload());
    logOn();
    // The outer check matters: running out of memory has to come back as 9, not as an exception.
    EXPECT_NO_THROW(EXPECT_EQ(store.loadImageFile("huge.rom"), 9));
    std::string log = logText();
    if (sizeof(long) >= 8) {
        EXPECT_NE(log.find("<T>FWSize=1099511627776\n"), std::string::npos) << log;
        EXPECT_NE(log.find("<T>not enough memory for " + inPayload("huge.rom") + "\n"), std::string::npos) << log;
    } else {
        // A 32-bit size cannot hold it: the size reads as unknown.
        EXPECT_NE(log.find("<T>FWSize=-1\n"), std::string::npos) << log;
        EXPECT_NE(log.find("<T>error reading " + inPayload("huge.rom") + "\n"), std::string::npos) << log;
    }
    EXPECT_EQ(store.getImage("huge.rom"), nullptr);
    EXPECT_EQ(store.loadImageFile("small.rom"), 0);
    EXPECT_EQ(store.getCount(), 1);
}

TEST_F(ImageStore, DoesFileExistAndTargetDeviceByTemplateTable)
{
    const struct {
        std::vector<const char*> files;
        int kind;
    } cases[] = {
        {{}, 9},
        {{"readme.txt"}, 9},
        {{"exp36_a.fw"}, -7},
        {{"EXP36_B.FW"}, -7},
        {{"bpl_x.bin", "hba8i_1.rom"}, -5},
        {{"srv1u_7.rom", "bpl_x.bin"}, -1},
    };
    for (const auto& c : cases) {
        // A folder of its own for each row, since the result depends on the names listed.
        // bpl_x.bin stands in two rows with different results, -5 and -1, so the file beside it
        // makes the difference there.
        TempDir dir;
        std::string files;
        for (const char* name : c.files) {
            dir.write(name, "x");
            files += std::string(name) + " ";
        }
        SCOPED_TRACE("files: " + files);
        ImageFiles store(dir.path());
        EXPECT_EQ(store.getTargetDeviceFromImageFiles(), c.kind);
    }

    write("fw.rom", "x");
    ImageFiles store(payload());
    EXPECT_TRUE(store.DoesFileExist("FW.*"));
    EXPECT_TRUE(store.DoesFileExist(".."));
    EXPECT_FALSE(store.DoesFileExist("fw.bin"));
    EXPECT_FALSE(store.DoesFileExist(""));
}

TEST_F(ImageStore, AddImageCreatesTheListAlsoForNull)
{
    ImageFiles store(payload());
    // Null creates the list but adds no entry, so the count stays 0.
    store.addImage(nullptr);
    ASSERT_NE(store.getImageVector(), nullptr);
    EXPECT_EQ(store.getCount(), 0);
    unsigned char* bytes = ImageBuffer::allocate(2);
    ASSERT_NE(bytes, nullptr);
    bytes[0] = 'h';
    bytes[1] = 'i';
    store.addImage(new ImageFile(2, bytes, "hand.bin", "/x/hand.bin"));
    // Puts a null in front of the image, so the lookup has to step over it to find hand.bin.
    store.getImageVector()->insert(store.getImageVector()->begin(), nullptr);
    ImageFile* image = store.getImage("hand.bin");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(bytesOf(image), "hi");
}

}  // namespace
