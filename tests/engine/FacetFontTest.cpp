/*
 * Checks how Font opens font files and how FontManager registers and finds them. Each test writes
 * bytes into a TestFolder, or into a zip archive mounted on the search path, then builds a Font by
 * path and inspects its loaded flag, isValid, its FreeType face and the lines it writes to stderr.
 * Font bytes come either from the installed DejaVu files or from a minimal font that sfnt
 * assembles out of be16 and be32 fields. The manager tests rely on registration order, because a
 * lookup that matches no name falls back to the first font registered.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <cstdint>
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

// These paths require the DejaVu fonts to be installed on the machine that runs the tests.
const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// A system font's bytes; tests write them into their own folder, as a game ships its fonts.
std::string fontBytes(const char* path) {
    // The whole file is read in binary. A missing file gives an empty string, which fails the size
    // check below but still lets the test run on.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    EXPECT_GT(bytes.str().size(), 1000u) << "the test font " << path << " is missing";
    return bytes.str();
}

// Writes the value most significant byte first and drops bits above 16: be16(0x1234) gives the
// bytes 0x12 then 0x34.
std::string be16(unsigned v) {
    return {static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
}
// Splits the value into a high half and a low half, so be32(0x00010000) gives the bytes 00 01 00
// 00.
std::string be32(uint32_t v) {
    return be16(v >> 16) + be16(v & 0xFFFF);
}

// A font file of the given tables, each padded to four bytes; checksums are left 0, which FreeType
// does not check.
std::string sfnt(const std::vector<std::pair<std::string, std::string>>& tables) {
    // The header holds the version 0x00010000 and the table count. The three binary-search fields
    // are left 0.
    std::string directory =
        be32(0x00010000) + be16(static_cast<unsigned>(tables.size())) + be16(0) + be16(0) + be16(0);
    std::string data;
    // Table data begins after the 12-byte header and one 16-byte directory entry per table: with
    // eight tables that is 12 + 128 = 140.
    uint32_t offset = static_cast<uint32_t>(12 + 16 * tables.size());
    for (const auto& [tag, body] : tables) {
        // Each tag must be exactly four characters. The recorded length is the body's length
        // before padding.
        directory += tag + be32(0) + be32(offset + static_cast<uint32_t>(data.size())) +
                     be32(static_cast<uint32_t>(body.size()));
        // A 5-byte body gets 3 zero bytes, and a 4-byte body gets none because (4 - 0) % 4 is 0.
        data += body + std::string((4 - body.size() % 4) % 4, '\0');
    }
    return directory + data;
}

// A font whose only glyphs are colour bitmaps at one size, as colour emoji fonts ship them: no
// outlines, one 16-pixel strike of PNG images for '.notdef' and 'A'.
std::string colourBitmapFont() {
    const std::vector<unsigned char> pixels(16 * 16 * 4, 200);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 16;
    image.height = 16;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t bytes = 0;
    // The first call passes no buffer, so it only reports the size needed. The second call writes
    // the image, and the resize keeps just the bytes actually written.
    png_image_write_to_memory(&image, nullptr, &bytes, 0, pixels.data(), 0, nullptr);
    std::string png(bytes, '\0');
    EXPECT_TRUE(png_image_write_to_memory(&image, png.data(), &bytes, 0, pixels.data(), 0, nullptr));
    png.resize(bytes);

    // This size is used for the glyph metrics and the strike alike, so both describe the same
    // 16-pixel images.
    const int ppem = 16;
    // 2048 units to the em, a 2048-unit square box.
    std::string head = be32(0x00010000) + be32(0x00010000) + be32(0) + be32(0x5F0F3CF5) + be16(0) +
                       be16(2048) + std::string(16, '\0') + be16(0) + be16(0) + be16(2048) + be16(2048) +
                       be16(0) + be16(8) + be16(2) + be16(0) + be16(0);
    // The descender of -500 is stored as its 16-bit two's complement, 0xFE0C. The last field gives
    // two horizontal metrics, one for each glyph.
    std::string hhea = be32(0x00010000) + be16(1900) + be16(static_cast<unsigned>(-500) & 0xFFFF) + be16(0) +
                       be16(2048) + std::string(22, '\0') + be16(2);
    // Two glyphs, each advancing a whole em.
    std::string maxp = be32(0x00005000) + be16(2);
    // Glyphs 0 and 1 each get an advance of 2048 and a left side bearing of 0.
    std::string hmtx = be16(2048) + be16(0) + be16(2048) + be16(0);
    // Format 4: 'A' is glyph 1.
    std::string segments = be16(0x41) + be16(0xFFFF) + be16(0) + be16(0x41) + be16(0xFFFF) +
                           be16((1 - 0x41) & 0xFFFF) + be16(1) + be16(0) + be16(0);
    // segCountX2 is 4 for two segments: 'A' and the required 0xFFFF end segment. 'A''s delta of (1
    // - 0x41) & 0xFFFF adds to 0x41 to give glyph 1 modulo 65536, and the end segment's delta of 1
    // takes 0xFFFF round to glyph 0.
    std::string format4 = be16(4) + be16(static_cast<unsigned>(14 + segments.size())) + be16(0) + be16(4) +
                          be16(4) + be16(1) + be16(0) + segments;
    // One encoding record, platform 3 encoding 1, points 12 bytes in, to the format 4 subtable.
    std::string cmap = be16(0) + be16(1) + be16(3) + be16(1) + be32(12) + format4;
    // A naming table with no records, its string storage starting right after the 6-byte header.
    std::string name = be16(0) + be16(0) + be16(6);
    // Each glyph: small metrics, then the PNG (image format 17).
    std::string glyph = std::string{static_cast<char>(ppem), static_cast<char>(ppem), 0,
                                    static_cast<char>(ppem), static_cast<char>(ppem)} +
                        be32(static_cast<uint32_t>(png.size())) + png;
    // After the 4-byte version header, glyph 0 sits at offset 4 and glyph 1 follows it
    // immediately.
    std::string cbdt = be16(3) + be16(0) + glyph + glyph;
    // One strike of 16 pixels to the em with 32-bit colour, indexing glyphs 0 and 1 in the CBDT table.
    std::string lineMetrics =
        std::string{static_cast<char>(ppem), 0, static_cast<char>(ppem), 1, 0, 0, 0, 0, 0, 0, 0, 0};
    // The index subtable covers both glyphs: format 1, image format 17, image data starting at
    // offset 4 of the data table. Its offsets 0, glyph size and twice the glyph size bound the two
    // glyph records.
    std::string indexSubTable = be16(1) + be16(17) + be32(4) + be32(0) +
                                be32(static_cast<uint32_t>(glyph.size())) +
                                be32(static_cast<uint32_t>(2 * glyph.size()));
    // The subtable array names glyphs 0 through 1, and its offset of 8 skips the array's own 8
    // bytes to reach the subtable.
    std::string indexArray = be16(0) + be16(1) + be32(8);
    // The subtable array begins after the 8-byte table header and this 48-byte size record, hence
    // 8 + 48. The record ends with glyphs 0 to 1, 16 pixels on each axis, 32-bit depth and
    // horizontal flags.
    std::string strike = be32(8 + 48) +
                         be32(static_cast<uint32_t>(indexArray.size() + indexSubTable.size())) + be32(1) +
                         be32(0) + lineMetrics + lineMetrics + be16(0) + be16(1) +
                         std::string{static_cast<char>(ppem), static_cast<char>(ppem), 32, 1};
    // Version 3.0 with a single strike, followed by that strike's subtable array and its subtable.
    std::string cblc = be16(3) + be16(0) + be32(1) + strike + indexArray + indexSubTable;
    // The tags are listed in ascending byte order, capitals before lower case, because the table
    // directory is searched in sorted order.
    return sfnt({{"CBDT", cbdt},
                 {"CBLC", cblc},
                 {"cmap", cmap},
                 {"head", head},
                 {"hhea", hhea},
                 {"hmtx", hmtx},
                 {"maxp", maxp},
                 {"name", name}});
}

// Keeps a missing font, a faceless font and a loaded family apart in failure messages.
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
    // A code point above 0xFF can only be found if the Unicode charmap was selected.
    EXPECT_NE(FT_Get_Char_Index(font.getFace(), 0x263A), 0u) << "a character beyond Latin-1 is found";
}

TEST(FacetFontTest, ReadsFromTheArchiveSearchPath) {
    TestFolder folder;
    FacetTest::ZipWriter zip;
    // The entry is deflated, so Font must read it through the mounted archive rather than as a
    // plain file.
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
    // One entry is cut short and one has a bad compressed block, so each returns only part of the
    // font or fails partway.
    zip.addDamagedFile("fonts/cut.ttf", fontBytes(kSans), FacetTest::ZipWriter::Damage::Cut);
    zip.addDamagedFile("fonts/bad-block.ttf", fontBytes(kSans), FacetTest::ZipWriter::Damage::BadBlock);
    ASSERT_TRUE(zip.writeTo(folder.path() + "/game.pak"));
    FacetTest::SearchPathSession searchPath;
    ASSERT_TRUE(searchPath.mount(folder.path() + "/game.pak")) << searchPath.error();

    for (const std::string name : {"fonts/cut.ttf", "fonts/bad-block.ttf"}) {
        // Capturing around the constructor alone keeps only this font's lines in the log.
        testing::internal::CaptureStderr();
        Font font(name.c_str());
        const std::string log = testing::internal::GetCapturedStderr();
        // loaded only says that the file could be opened; the failed read shows up in isValid and
        // in the log instead.
        EXPECT_TRUE(font.loaded) << name;
        EXPECT_FALSE(font.isValid()) << name;
        // The read error must come first, at position 0, before the generic loading error.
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
    // Only the missing file and the folder fail to open and stay unloaded. Every truncated or
    // foreign byte string opens but gives no face.
    const std::vector<Case> cases = {
        {"missing.ttf", "", false, false, "Invalid font file specified (missing.ttf)\n"},
        {"folder", "", false, false, "Invalid font file specified (folder)\n"},
        {"empty.ttf", "", true, true, "Error loading font empty.ttf\n"},
        {"text.ttf", "not a font at all", true, true, "Error loading font text.ttf\n"},
        {"header.ttf", sans.substr(0, 12), true, true, "Error loading font header.ttf\n"},
        {"tables.ttf", sans.substr(0, 1000), true, true, "Error loading font tables.ttf\n"},
        {"half.ttf", sans.substr(0, sans.size() / 2), true, true, "Error loading font half.ttf\n"},
    };
    // Writing a file inside it is what creates the folder, so the constructor meets a directory
    // rather than a missing path.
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

// FreeType opens such a face, but it has no size but its strikes' and labels drop colour glyphs:
// every label drawn with it would be empty.
TEST(FacetFontTest, AFontOfOnlyColourBitmapsIsRefusedWithALogLine) {
    TestFolder folder;
    folder.writeFile("emoji.ttf", colourBitmapFont());
    testing::internal::CaptureStderr();
    Font font("emoji.ttf");
    const std::string log = testing::internal::GetCapturedStderr();
    // The message must name the reason, not just report a generic failure to load.
    EXPECT_EQ(log,
              "Error loading font emoji.ttf: it has only colour bitmap glyphs, which labels cannot draw\n");
    EXPECT_TRUE(font.loaded);
    EXPECT_FALSE(font.isValid());
    EXPECT_EQ(font.getFace(), nullptr);
}

TEST(FacetFontManagerTest, LooksFontsUpByExactNameElseGivesTheFirst) {
    TestFolder folder;
    folder.writeFile("sans.ttf", fontBytes(kSans));
    folder.writeFile("mono.ttf", fontBytes(kMono));
    FontManager manager;
    EXPECT_EQ(manager.getFontByName("sans"), nullptr) << "no font registered yet";

    manager.registerFont("sans", "sans.ttf");
    manager.registerFont("mono", "mono.ttf");
    // A second registration under an existing name is kept as a separate entry, as the count of 3
    // shows. Looking up "mono" still returns Sans Mono, so the first match wins.
    manager.registerFont("mono", "sans.ttf");
    ASSERT_EQ(manager.fonts.size(), 3u);

    // Matching is exact and case-sensitive, so "Mono", "mono " and the empty name all fall back to
    // the first font registered, DejaVu Sans.
    const std::vector<std::pair<const char*, const char*>> lookups = {
        {"mono", "DejaVu Sans Mono"}, {"sans", "DejaVu Sans"},  {"Mono", "DejaVu Sans"},
        {"mono ", "DejaVu Sans"},     {"serif", "DejaVu Sans"}, {"", "DejaVu Sans"},
    };
    for (const auto& [name, family] : lookups)
        EXPECT_EQ(familyOf(manager.getFontByName(name)), family) << "looking up \"" << name << "\"";
    // The fallback and an exact hit return the very same stored pointer, not a new Font.
    EXPECT_EQ(manager.getFontByName("sans"), manager.fonts[0].font.get());
}

TEST(FacetFontManagerTest, RegistersUnreadableFontsButNotMissingFiles) {
    TestFolder folder;
    folder.writeFile("broken.ttf", "not a font");
    FontManager manager;

    testing::internal::CaptureStderr();
    // A file that cannot be opened is logged and never added to the list.
    manager.registerFont("gone", "gone.ttf");
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "Invalid font file specified (gone.ttf)\n");
    EXPECT_TRUE(manager.fonts.empty());
    EXPECT_EQ(manager.getFontByName("gone"), nullptr);

    testing::internal::CaptureStderr();
    // An unreadable font is still registered, and since it is the only entry, any unknown name
    // returns it even though it has no face.
    manager.registerFont("broken", "broken.ttf");
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "Error loading font broken.ttf\n");
    ASSERT_EQ(manager.fonts.size(), 1u);
    EXPECT_EQ(manager.fonts[0].fontName, "broken");
    Font* font = manager.getFontByName("anything");
    ASSERT_EQ(font, manager.fonts[0].font.get());
    EXPECT_TRUE(font->loaded);
    EXPECT_FALSE(font->isValid());
}
