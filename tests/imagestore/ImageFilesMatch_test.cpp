/*
 * Pins the template rules of DoesFilenameMatchTemplate, first the results in a table and then the
 * log texts that show which path was taken. Both sides are compared in lower case. Without a star
 * the whole name must be equal; with one, the template is split at its first star into a front and
 * a last part, and the name must be long enough to hold both without overlap. A later star counts
 * as a plain character. The matcher works on the two texts it is given, so the store's folder does
 * not matter.
 */
#include <gtest/gtest.h>

#include "FreshProcess.h"
#include "ImageFiles.h"
#include "LogText.h"
#include "TempDir.h"

namespace {

TEST(ImageFilesMatch, TemplateTable)
{
    // Worked rows: "axb*c" fits "a*b*c" because the first star splits it into "a" and "b*c", and
    // the second star must stand in the name. "aba" fails "ab*ba" since 2 + 2 characters do not
    // fit in 3, while "abba" has just enough and the star stands for nothing. An empty name fails
    // even "*".
    const struct {
        const char* name;
        const char* filePattern;
        bool matches;
    } cases[] = {
        {"fw123.rom", "FW*.ROM", true},
        {"FW.ROM", "FW*.ROM", true},
        {"fw123.bin", "FW*.ROM", false},
        {"xfw123.rom", "FW*.ROM", false},
        {"abc", "abc*", true},
        {"ABCdef", "abc*", true},
        {"ab", "abc*", false},
        {"x.BIN", "*.bin", true},
        {".bin", "*.bin", true},
        {"x.bin.old", "*.bin", false},
        {"axb*c", "a*b*c", true},
        {"axbyc", "a*b*c", false},
        {"ab*c", "a*b*c", true},
        {"aba", "ab*ba", false},
        {"abba", "ab*ba", true},
        {"abxba", "ab*ba", true},
        {"IMAGE.BIN", "Image.bin", true},
        {"image.bin2", "Image.bin", false},
        {"image.bi", "Image.bin", false},
        {"image.bin", "", false},
        {"", "image.bin", false},
        {"", "*", false},
        {".", "*", true},
        {"..", "*", true},
        {"anything", "*", true},
        {"**", "**", true},
        {"a", "**", false},
    };
    inFreshProcess([&] {
        ImageFiles store("");
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string("name '") + c.name + "' template '" + c.filePattern + "'");
            EXPECT_EQ(store.DoesFilenameMatchTemplate(c.name, c.filePattern), c.matches);
        }
    });
}

// The diagnostic texts of one match, with the time stamps masked.
std::string matchLog(const std::string& name, const std::string& filePattern, bool expected)
{
    TempDir dir;
    ImageFiles store(dir.path());
    // Enabled after the store is built and disabled before it is destroyed, so the texts of
    // constructor and destructor stay out.
    DebugLog::getInstance()->enable(dir.file("image.log"));
    EXPECT_EQ(store.DoesFilenameMatchTemplate(name, filePattern), expected);
    DebugLog::getInstance()->disable();
    return withoutStamps(dir.read("image.log"));
}

TEST(ImageFilesMatch, DiagnosticTexts)
{
    inFreshProcess([] {
        // Front "ab" and last part "ba" need 4 characters and the name has 3, so the match ends
        // before the split is logged.
        EXPECT_EQ(matchLog("aba", "ab*ba", false),
                  "<T>ImageFiles::DoesFilenameMatchTemplate: Begin\n"
                  "<T>DoesFilenameMatchTemplate:filename=aba filepattern=ab*ba\n"
                  "<T>DoesFilenameMatchTemplate:lowercase_filename=aba lowercase_filepattern=ab*ba\n"
                  "<T>Pattern longer than filename\n"
                  "<T>DoesFilenameMatchTemplate: return-false\n");
        // The front "fw" fits, so only the last part reports a failure. The star is at index 2 of
        // 7 characters and leaves .rom, 4 long, to be held against .bin.
        EXPECT_EQ(matchLog("fw1.BIN", "FW*.ROM", false),
                  "<T>ImageFiles::DoesFilenameMatchTemplate: Begin\n"
                  "<T>DoesFilenameMatchTemplate:filename=fw1.BIN filepattern=FW*.ROM\n"
                  "<T>DoesFilenameMatchTemplate:lowercase_filename=fw1.bin lowercase_filepattern=fw*.rom\n"
                  "<T>ImageFiles:DoesFilenameMatchTemplate: filepattern length = 7\n"
                  "<T>ImageFiles:DoesFilenameMatchTemplate: wildcard index = 2\n"
                  "<T>ImageFiles:DoesFilenameMatchTemplate: have front\n"
                  "<T>ImageFiles:DoesFilenameMatchTemplate: have last part\n"
                  "<T>ImageFiles:DoesFilenameMatchTemplate: FPart=fw\n"
                  "<T>ImageFiles:DoesFilenameMatchTemplate: LPart=.rom\n"
                  "<T>ImageFiles:DoesFilenameMatchTemplate: lowercase_filename.length()7\n"
                  "<T>ImageFiles:DoesFilenameMatchTemplate: pLPart.length()4\n"
                  "<T>ImageFiles:DoesFilenameMatchTemplate: LPart does not match\n");
        // Both parts are tested even when the front already failed.
        EXPECT_EQ(matchLog("xyz", "ab*", false),
                  "<T>ImageFiles::DoesFilenameMatchTemplate: Begin\n"
                  "<T>DoesFilenameMatchTemplate:filename=xyz filepattern=ab*\n"
                  "<T>DoesFilenameMatchTemplate:lowercase_filename=xyz lowercase_filepattern=ab*\n"
                  "<T>ImageFiles:DoesFilenameMatchTemplate: filepattern length = 3\n"
                  "<T>ImageFiles:DoesFilenameMatchTemplate: wildcard index = 2\n"
                  "<T>ImageFiles:DoesFilenameMatchTemplate: have front\n"
                  "<T>ImageFiles:DoesFilenameMatchTemplate: FPart=ab\n"
                  "<T>ImageFiles:DoesFilenameMatchTemplate: LPart=\n"
                  "<T>ImageFiles:DoesFilenameMatchTemplate: fPart does not match\n");
        // The same length check at its smallest: "x" and "y" need 2 characters and the name has 1.
        EXPECT_EQ(matchLog("x", "x*y", false),
                  "<T>ImageFiles::DoesFilenameMatchTemplate: Begin\n"
                  "<T>DoesFilenameMatchTemplate:filename=x filepattern=x*y\n"
                  "<T>DoesFilenameMatchTemplate:lowercase_filename=x lowercase_filepattern=x*y\n"
                  "<T>Pattern longer than filename\n"
                  "<T>DoesFilenameMatchTemplate: return-false\n");
        // No star, so no split is logged: the equal lower-case texts decide.
        EXPECT_EQ(matchLog("IMAGE.BIN", "Image.bin", true),
                  "<T>ImageFiles::DoesFilenameMatchTemplate: Begin\n"
                  "<T>DoesFilenameMatchTemplate:filename=IMAGE.BIN filepattern=Image.bin\n"
                  "<T>DoesFilenameMatchTemplate:lowercase_filename=image.bin lowercase_filepattern=image.bin\n"
                  "<T>DoesFilenameMatchTemplate: Filename matches without wildcards\n");
        EXPECT_EQ(matchLog("image.bin2", "Image.bin", false),
                  "<T>ImageFiles::DoesFilenameMatchTemplate: Begin\n"
                  "<T>DoesFilenameMatchTemplate:filename=image.bin2 filepattern=Image.bin\n"
                  "<T>DoesFilenameMatchTemplate:lowercase_filename=image.bin2 lowercase_filepattern=image.bin\n"
                  "<T>DoesFilenameMatchTemplate: Does not match\n");
        // An empty name is turned down before either text is logged, so only the first entry
        // appears.
        EXPECT_EQ(matchLog("", "*", false), "<T>ImageFiles::DoesFilenameMatchTemplate: Begin\n");
    });
}

}  // namespace
