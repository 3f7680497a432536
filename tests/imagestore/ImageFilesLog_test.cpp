/*
 * Checks the store's log word for word: the expected text is put together first, then the calls
 * are made with the log on and the file is compared with its time stamps masked. Texts for folder
 * entries are generated from listed(), because the store goes through the names in directory
 * order. Each test runs in a fresh process and keeps the log outside the folder being listed, so
 * neither other tests' use of the shared log nor the log file itself changes the expected text.
 */
#include <gtest/gtest.h>

#include <string>

#include "FreshProcess.h"
#include "ImageFiles.h"
#include "LogText.h"
#include "TempDir.h"

namespace {

// s() is for entries whose newline is added here, t() for texts given with their own newline or
// with none, as several entries can share a line.
std::string s(const std::string& text) { return "<T>" + text + "\n"; }
std::string t(const std::string& text) { return "<T>" + text; }

// The texts of one store's whole life, for a folder holding one image file.
TEST(ImageFilesLog, LifeOfAStoreWritesItsTextsInOrder)
{
    inFreshProcess([] {
        TempDir dir;
        dir.write("payload/fw.rom", "abcd");
        const std::string folder = dir.file("payload");
        const std::string path = folder + "/fw.rom";

        std::string expected = s("ImageFiles::ImageFiles: begin") + s("ImageFiles::ImageFiles: calling loadFileVector") +
                               s("ImageFiles::loadFileVector: begin") +
                               s("ImageFiles::loadFileVector: m_srcDir=" + folder) +
                               t("ImageFiles: Start loading file vector\n") + s("The source dir is:" + folder) +
                               s("The source path is:" + folder) + s("The source path is:" + folder + "/");
        for (const std::string& name : listed(folder)) {
            expected += s("Adding file:" + name);
        }
        expected += t("loadImageFile: Begin\n");
        // The listing also holds "." and "..", which go through the matcher too and add its
        // failure texts before or after those of fw.rom.
        for (const std::string& name : listed(folder)) {
            expected += s("loadImageFile: Match: name:FW.ROM dirfilename:" + name) +
                        t("ImageFiles::DoesFilenameMatchTemplate: Begin\n") +
                        s("DoesFilenameMatchTemplate:filename=" + name + " filepattern=FW.ROM") +
                        s("DoesFilenameMatchTemplate:lowercase_filename=" + name + " lowercase_filepattern=fw.rom");
            if (name != "fw.rom") {
                expected += t("DoesFilenameMatchTemplate: Does not match\n");
                continue;
            }
            // Only the match goes on to the load. The path is logged first as the bare folder and
            // then with separator and name, FWSize=4 is the length of "abcd", and the list is
            // created once, as a single image is added.
            expected += t("DoesFilenameMatchTemplate: Filename matches without wildcards\n") + s("filename=" + folder) +
                        s("adding file seperator charatcter") + s("filename=" + path) +
                        s("loadImageFile: filename=" + path) + s("FWSize=4") + s("dirFileName=fw.rom") +
                        s("filename=" + path) + s("loadImageFile: imageFile.m_size=4") +
                        s("loadImageFile: imageFile.m_name=fw.rom") + s("loadImageFile: imageFile.m_fullPath=" + path) +
                        t("addImage: Creating m_imageFileVector\n");
        }
        expected += t("loadImageFile: End\n");
        // Name and size are written as four entries without a newline, each with its own stamp.
        // For *.ROM the star at index 0 leaves an empty front, so no "have front" appears; the
        // last part .rom takes 4 of the name's 6 characters.
        expected += t("getImage: Begin\n") + s("getImage: filepattern:*.ROM") + t("getImage: filename:[") + t("fw.rom") +
                    t("]  size") + t("4") + t("ImageFiles::DoesFilenameMatchTemplate: Begin\n") +
                    s("DoesFilenameMatchTemplate:filename=fw.rom filepattern=*.ROM") +
                    s("DoesFilenameMatchTemplate:lowercase_filename=fw.rom lowercase_filepattern=*.rom") +
                    s("ImageFiles:DoesFilenameMatchTemplate: filepattern length = 5") +
                    s("ImageFiles:DoesFilenameMatchTemplate: wildcard index = 0") +
                    s("ImageFiles:DoesFilenameMatchTemplate: have last part") +
                    s("ImageFiles:DoesFilenameMatchTemplate: FPart=") +
                    s("ImageFiles:DoesFilenameMatchTemplate: LPart=.rom") +
                    s("ImageFiles:DoesFilenameMatchTemplate: lowercase_filename.length()6") +
                    s("ImageFiles:DoesFilenameMatchTemplate: pLPart.length()4") + t("getImage: End - Found\n");
        expected += s("ImageFiles::getCount count = 1");
        // Written by the destructor, so the store below has to go out of scope before the log is
        // read.
        expected += s("ImageFiles::Deleting m_filenameVector") + s("ImageFiles::Clearing vector") +
                    s("ImageFiles::deleting vector") + s("ImageFiles::Finished deleting m_filenameVector") +
                    s("ImageFiles::Deleting m_imageFileVector") + s("ImageFiles::Finished deleting m_imageFileVector");

        DebugLog::getInstance()->enable(dir.file("image.log"));
        {
            ImageFiles store(folder);
            EXPECT_EQ(store.loadImageFile("FW.ROM"), 0);
            EXPECT_NE(store.getImage("*.ROM"), nullptr);
            EXPECT_EQ(store.getCount(), 1);
        }
        // Read while the log is still on: the entries must reach the file as they are written.
        EXPECT_EQ(withoutStamps(dir.read("image.log")), expected);
    });
}

TEST(ImageFilesLog, LookupsWithoutImagesOrMatches)
{
    inFreshProcess([] {
        TempDir dir;
        dir.write("store/fw.rom", "x");
        const std::string folder = dir.file("store");
        ImageFiles store(folder);
        DebugLog::getInstance()->enable(dir.file("image.log"));
        EXPECT_EQ(store.getImage("x"), nullptr);
        EXPECT_EQ(withoutStamps(dir.read("image.log")),
                  t("getImage: Begin\n") + s("getImage: filepattern:x") + t("getImage: m_imageFileVector = NULL\n"));

        // Keeps addImage out of the log. Enabling the same file again starts it empty, as the
        // comparison below covers only the texts written after that.
        DebugLog::getInstance()->disable();
        store.addImage(nullptr);
        DebugLog::getInstance()->enable(dir.file("image.log"));
        EXPECT_EQ(store.getImage("x"), nullptr);
        EXPECT_FALSE(store.DoesFileExist("none"));
        std::string expected = t("getImage: Begin\n") + s("getImage: filepattern:x") + t("getImage: End - Not found\n") +
                               t("doesFileExist: Begin\n") + s("doesFileExist: filepattern:none");
        for (const std::string& name : listed(folder)) {
            expected += s("doesFileExist: filename:" + name) + t("ImageFiles::DoesFilenameMatchTemplate: Begin\n") +
                        s("DoesFilenameMatchTemplate:filename=" + name + " filepattern=none") +
                        s("DoesFilenameMatchTemplate:lowercase_filename=" + name + " lowercase_filepattern=none") +
                        t("DoesFilenameMatchTemplate: Does not match\n");
        }
        expected += t("DoesFileExist: End False\n");
        EXPECT_EQ(withoutStamps(dir.read("image.log")), expected);

        DebugLog::getInstance()->enable(dir.file("ignored.log"));
        DebugLog::getInstance()->disable();
        DebugLog::getInstance()->enable(dir.file("image.log"));
        EXPECT_EQ(store.getTargetDeviceFromImageFiles(), 9);
        std::string log = withoutStamps(dir.read("image.log"));
        // With position 0, rfind tests only the start of the log. The texts between the first and
        // the last are left unchecked.
        EXPECT_EQ(log.rfind(s("ImageFiles::getTargetDeviceFromImageFiles begin"), 0), 0u) << log;
        const std::string end = s("ImageFiles::getTargetDeviceFromImageFiles end");
        // Without this check the subtraction below would wrap round for a log shorter than the end
        // text.
        ASSERT_GE(log.size(), end.size());
        EXPECT_EQ(log.substr(log.size() - end.size()), end);
    });
}

}  // namespace
