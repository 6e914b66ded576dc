#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FacetFont.h"
#include "FacetFontManager.h"
#include "TestFolder.h"
#include "ZipWriter.h"

using Facet::Font;
using Facet::FontManager;
using FacetTest::TestFolder;

namespace {

const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// A system font's bytes; tests write them into their own folder, as a game ships its fonts.
std::string fontBytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    EXPECT_GT(bytes.str().size(), 1000u) << "the test font " << path << " is missing";
    return bytes.str();
}

std::string familyOf(Font* font) {
    if (!font) return "(null)";
    return font->isValid() ? font->getFace()->family_name : "(no face)";
}

} // namespace

TEST(FacetFontTest, OpensTheFaceWithItsUnicodeMap) {
    TestFolder folder;
    folder.writeFile("sans.ttf", fontBytes(kSans));
    Font font("sans.ttf");
    EXPECT_TRUE(font.loaded);
    ASSERT_TRUE(font.isValid());
    EXPECT_EQ(familyOf(&font), "DejaVu Sans");
    ASSERT_NE(font.getFace()->charmap, nullptr);
    EXPECT_EQ(font.getFace()->charmap->encoding, FT_ENCODING_UNICODE);
    EXPECT_NE(FT_Get_Char_Index(font.getFace(), 0x263A), 0u) << "a character beyond Latin-1 is found";
}

TEST(FacetFontTest, ReadsFromTheArchiveSearchPath) {
    TestFolder folder;
    FacetTest::ZipWriter zip;
    zip.addFile("fonts/mono.ttf", fontBytes(kMono), FacetTest::ZipWriter::Method::Deflated);
    ASSERT_TRUE(zip.writeTo(folder.path() + "/game.pak"));
    FacetTest::SearchPathSession searchPath;
    ASSERT_TRUE(searchPath.mount(folder.path() + "/game.pak")) << searchPath.error();

    Font font("fonts/mono.ttf");
    EXPECT_TRUE(font.loaded);
    EXPECT_EQ(familyOf(&font), "DejaVu Sans Mono");
}

// A damaged entry once came back as the bytes before the damage, and FreeType opens a face on the
// first part of a font.
TEST(FacetFontTest, ADamagedArchiveEntryIsNotReadAsAFont) {
    TestFolder folder;
    FacetTest::ZipWriter zip;
    zip.addDamagedFile("fonts/cut.ttf", fontBytes(kSans), FacetTest::ZipWriter::Damage::Cut);
    zip.addDamagedFile("fonts/bad-block.ttf", fontBytes(kSans), FacetTest::ZipWriter::Damage::BadBlock);
    ASSERT_TRUE(zip.writeTo(folder.path() + "/game.pak"));
    FacetTest::SearchPathSession searchPath;
    ASSERT_TRUE(searchPath.mount(folder.path() + "/game.pak")) << searchPath.error();

    for (const std::string name : {"fonts/cut.ttf", "fonts/bad-block.ttf"}) {
        testing::internal::CaptureStderr();
        Font font(name.c_str());
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(font.loaded) << name;
        EXPECT_FALSE(font.isValid()) << name;
        EXPECT_EQ(log.find("Could not read " + name + ": "), 0u) << log;
        EXPECT_NE(log.find("Error loading font " + name + "\n"), std::string::npos) << log;
    }
}

// Files that are not fonts give a log line and a font without a face; only a file that cannot be
// opened leaves the font unloaded.
TEST(FacetFontTest, BadFilesLogAndGiveNoFace) {
    TestFolder folder;
    const std::string sans = fontBytes(kSans);
    struct Case {
        const char* name;
        std::string bytes;
        bool create;
        bool loaded;
        std::string log;
    };
    const std::vector<Case> cases = {
        {"missing.ttf", "", false, false, "Invalid font file specified (missing.ttf)\n"},
        {"folder", "", false, false, "Invalid font file specified (folder)\n"},
        {"empty.ttf", "", true, true, "Error loading font empty.ttf\n"},
        {"text.ttf", "not a font at all", true, true, "Error loading font text.ttf\n"},
        {"header.ttf", sans.substr(0, 12), true, true, "Error loading font header.ttf\n"},
        {"tables.ttf", sans.substr(0, 1000), true, true, "Error loading font tables.ttf\n"},
        {"half.ttf", sans.substr(0, sans.size() / 2), true, true, "Error loading font half.ttf\n"},
    };
    folder.writeFile("folder/inside.txt", "x");
    for (const Case& c : cases) {
        if (c.create) folder.writeFile(c.name, c.bytes);
        testing::internal::CaptureStderr();
        Font font(c.name);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(log, c.log) << c.name;
        EXPECT_EQ(font.loaded, c.loaded) << c.name;
        EXPECT_FALSE(font.isValid()) << c.name;
        EXPECT_EQ(font.getFace(), nullptr) << c.name;
    }
}

TEST(FacetFontManagerTest, LooksFontsUpByExactNameElseGivesTheFirst) {
    TestFolder folder;
    folder.writeFile("sans.ttf", fontBytes(kSans));
    folder.writeFile("mono.ttf", fontBytes(kMono));
    FontManager manager;
    EXPECT_EQ(manager.getFontByName("sans"), nullptr) << "no font registered yet";

    manager.registerFont("sans", "sans.ttf");
    manager.registerFont("mono", "mono.ttf");
    manager.registerFont("mono", "sans.ttf");
    ASSERT_EQ(manager.fonts.size(), 3u);

    const std::vector<std::pair<const char*, const char*>> lookups = {
        {"mono", "DejaVu Sans Mono"}, {"sans", "DejaVu Sans"},  {"Mono", "DejaVu Sans"},
        {"mono ", "DejaVu Sans"},     {"serif", "DejaVu Sans"}, {"", "DejaVu Sans"},
    };
    for (const auto& [name, family] : lookups)
        EXPECT_EQ(familyOf(manager.getFontByName(name)), family) << "looking up \"" << name << "\"";
    EXPECT_EQ(manager.getFontByName("sans"), manager.fonts[0].font);
}

TEST(FacetFontManagerTest, RegistersUnreadableFontsButNotMissingFiles) {
    TestFolder folder;
    folder.writeFile("broken.ttf", "not a font");
    FontManager manager;

    testing::internal::CaptureStderr();
    manager.registerFont("gone", "gone.ttf");
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "Invalid font file specified (gone.ttf)\n");
    EXPECT_TRUE(manager.fonts.empty());
    EXPECT_EQ(manager.getFontByName("gone"), nullptr);

    testing::internal::CaptureStderr();
    manager.registerFont("broken", "broken.ttf");
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "Error loading font broken.ttf\n");
    ASSERT_EQ(manager.fonts.size(), 1u);
    EXPECT_EQ(manager.fonts[0].fontName, "broken");
    Font* font = manager.getFontByName("anything");
    ASSERT_EQ(font, manager.fonts[0].font);
    EXPECT_TRUE(font->loaded);
    EXPECT_FALSE(font->isValid());
}
