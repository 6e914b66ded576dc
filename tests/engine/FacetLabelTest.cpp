#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "FacetFont.h"
#include "FacetLabel.h"
#include "FacetRenderer.h"
#include "TestFolder.h"

using Facet::Color;
using Facet::Font;
using Facet::Label;
using FacetTest::TestFolder;

namespace {

constexpr int kSize = 16;

// The installed FreeType's own answers for the test font, independent of the label: glyph indices,
// advances and kerning in whole pixels, and rendered bitmaps.
class Reference {
public:
    struct Glyph {
        int left = 0;
        int top = 0;
        int width = 0;
        int rows = 0;
        // Row by row from the top, 0..255.
        std::vector<int> coverage;
        int at(int row, int column) const { return coverage[static_cast<size_t>(row * width + column)]; }
    };

    Reference(const std::string& path, int size) {
        EXPECT_EQ(FT_Init_FreeType(&library), 0);
        EXPECT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0) << path;
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        FT_Set_Pixel_Sizes(face, 0, size);
    }
    ~Reference() {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }

    FT_UInt index(char c) { return FT_Get_Char_Index(face, static_cast<unsigned char>(c)); }
    int advance(FT_UInt glyph) {
        FT_Load_Glyph(face, glyph, FT_LOAD_TARGET_LIGHT);
        return static_cast<int>(std::floor(face->glyph->advance.x / 64.0));
    }
    int advance(char c) { return advance(index(c)); }
    int kerning(char a, char b) {
        FT_Vector k;
        FT_Get_Kerning(face, index(a), index(b), FT_KERNING_DEFAULT, &k);
        return static_cast<int>(std::floor(k.x / 64.0));
    }
    Glyph render(FT_UInt glyph, FT_Render_Mode mode) {
        Glyph g;
        FT_Load_Glyph(face, glyph, FT_LOAD_TARGET_LIGHT);
        if (FT_Render_Glyph(face->glyph, mode) != 0) return g;
        const FT_Bitmap& b = face->glyph->bitmap;
        g.left = face->glyph->bitmap_left;
        g.top = face->glyph->bitmap_top;
        g.width = static_cast<int>(b.width);
        g.rows = static_cast<int>(b.rows);
        for (int r = 0; r < g.rows; r++)
            for (int k = 0; k < g.width; k++) {
                const unsigned char* row = b.buffer + r * b.pitch;
                g.coverage.push_back(mode == FT_RENDER_MODE_MONO ? ((row[k / 8] >> (7 - k % 8)) & 1) * 255
                                                                 : row[k]);
            }
        return g;
    }
    Glyph render(char c, FT_Render_Mode mode) { return render(index(c), mode); }

private:
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

struct Pixel {
    int r, g, b, a;
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

std::ostream& operator<<(std::ostream& out, const Pixel& p) {
    return out << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

// A glyph the way the label should place it: at a pen position, in a colour given as bytes.
struct Placed {
    Reference::Glyph glyph;
    int pen;
    Pixel color;
};

// The expected picture: each glyph's whole box written in turn over transparent black, the baseline
// on row kSize, pixels outside the image dropped. Anti-aliased alpha adds up (opaque colours only);
// monochrome alpha is replaced.
std::vector<Pixel> compose(unsigned int width, unsigned int height, const std::vector<Placed>& glyphs,
                           bool monochrome) {
    std::vector<Pixel> out(static_cast<size_t>(width) * height, Pixel{0, 0, 0, 0});
    for (const Placed& p : glyphs)
        for (int r = 0; r < p.glyph.rows; r++)
            for (int k = 0; k < p.glyph.width; k++) {
                const int x = p.pen + p.glyph.left + k, y = kSize - p.glyph.top + r;
                if (x < 0 || y < 0 || x >= static_cast<int>(width) || y >= static_cast<int>(height)) continue;
                Pixel& px = out[static_cast<size_t>(y) * width + x];
                const int coverage = p.glyph.at(r, k);
                const int alpha = monochrome ? (coverage ? 255 : 0) : std::min(255, px.a + coverage);
                px = Pixel{p.color.r, p.color.g, p.color.b, alpha};
            }
    return out;
}

Pixel pixelOf(Label& label, unsigned int x, unsigned int y) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(label.getPixels()) +
                             (static_cast<size_t>(y) * label.getWidth() + x) * 4;
    return Pixel{p[0], p[1], p[2], p[3]};
}

// Compares every pixel and reports the first few that differ.
void expectPixels(Label& label, const std::vector<Pixel>& expected) {
    ASSERT_NE(label.getPixels(), nullptr);
    ASSERT_EQ(expected.size(), static_cast<size_t>(label.getWidth()) * label.getHeight());
    int mismatches = 0;
    for (unsigned int y = 0; y < label.getHeight(); y++)
        for (unsigned int x = 0; x < label.getWidth(); x++) {
            const Pixel want = expected[static_cast<size_t>(y) * label.getWidth() + x];
            const Pixel got = pixelOf(label, x, y);
            if (!(got == want) && mismatches++ < 5)
                ADD_FAILURE() << "text \"" << label.getText().c_str() << "\" pixel (" << x << ", " << y
                              << "): expected " << want << ", got " << got;
        }
    EXPECT_EQ(mismatches, 0);
}

const Pixel kWhite{255, 255, 255, 0};
const Pixel kRed{255, 0, 0, 0};
const Pixel kBlue{0, 0, 255, 0};

// The font file with one table's bytes changed by the function; false when the table is missing.
bool changeTable(std::string& font, const std::string& tag,
                 const std::function<void(char*, uint32_t)>& change) {
    auto u16 = [&](size_t at) {
        return static_cast<uint32_t>((static_cast<unsigned char>(font[at]) << 8) |
                                     static_cast<unsigned char>(font[at + 1]));
    };
    auto u32 = [&](size_t at) { return (u16(at) << 16) | u16(at + 2); };
    for (uint32_t table = 0; table < u16(4); table++) {
        const size_t entry = 12 + 16 * static_cast<size_t>(table);
        if (font.compare(entry, 4, tag) != 0) continue;
        change(&font[u32(entry + 8)], u32(entry + 12));
        return true;
    }
    return false;
}

class FacetLabelTest : public testing::Test {
protected:
    FacetLabelTest()
        : fontPath((std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                               folder.path() + "/sans.ttf"),
                    folder.path() + "/sans.ttf")),
          font("sans.ttf"), ref(fontPath, kSize) {}

    TestFolder folder;
    std::string fontPath;
    Font font;
    Reference ref;
};

} // namespace

// The image is as wide as the advances (a tab counting four spaces) plus 5 and as high as the
// highest monochrome glyph top plus the size; the text width adds the kerning.
TEST_F(FacetLabelTest, SizesFollowAdvancesTabsAndKerning) {
    ASSERT_TRUE(font.isValid());
    const FT_Render_Mode mono = FT_RENDER_MODE_MONO, light = FT_RENDER_MODE_LIGHT;
    const int space = ref.advance(' ');
    ASSERT_NE(ref.kerning('T', 'o'), 0) << "the kerning case needs a kerned pair";
    const int missing = ref.advance(FT_UInt{0});
    struct Case {
        std::string text;
        int imageWidth;
        int textWidth;
        int maxMonoTop;
        int textHeight;
    };
    const std::vector<Case> cases = {
        {"A\tB", ref.advance('A') + 4 * space + ref.advance('B') + 5,
         ref.advance('A') + 4 * space + ref.kerning(' ', 'B') + ref.advance('B'),
         std::max({ref.render('A', mono).top, ref.render('\t', mono).top, ref.render('B', mono).top}),
         std::max(ref.render('A', light).top, ref.render('B', light).top)},
        {"To", ref.advance('T') + ref.advance('o') + 5,
         ref.advance('T') + ref.kerning('T', 'o') + ref.advance('o'),
         std::max(ref.render('T', mono).top, ref.render('o', mono).top),
         std::max(ref.render('T', light).top, ref.render('o', light).top)},
        // Each byte of a two-byte character is one missing-character glyph, not kerned.
        {"\xC3\xA9", 2 * missing + 5, 2 * missing, ref.render(FT_UInt{0}, mono).top,
         ref.render(FT_UInt{0}, light).top},
        {"", 5, 0, 0, 0},
        // A glyph wholly below the baseline has no height.
        {"_", ref.advance('_') + 5, ref.advance('_'), 0, 0},
    };
    for (const Case& c : cases) {
        Label label(&font, c.text, kSize, 0);
        EXPECT_EQ(label.getWidth(), static_cast<unsigned int>(c.imageWidth)) << c.text;
        EXPECT_EQ(label.getHeight(), static_cast<unsigned int>(c.maxMonoTop + kSize)) << c.text;
        EXPECT_EQ(label.getTextWidth(), static_cast<double>(c.textWidth)) << c.text;
        EXPECT_EQ(label.getTextHeight(), static_cast<double>(c.textHeight)) << c.text;
        EXPECT_EQ(Label::getTextWidth(&font, c.text, kSize), c.imageWidth) << c.text;
        EXPECT_EQ(Label::getTextHeight(&font, c.text, kSize), c.maxMonoTop) << c.text;
    }

    Label empty(&font, "", kSize, 0);
    expectPixels(empty, std::vector<Pixel>(5 * kSize, Pixel{0, 0, 0, 0}));
}

TEST_F(FacetLabelTest, AntiAliasedAlphaIsFreeTypesCoverage) {
    Label label(&font, "A\tB", kSize, 0);
    const int penB = ref.advance('A') + 4 * ref.advance(' ') + ref.kerning(' ', 'B');
    expectPixels(label, compose(label.getWidth(), label.getHeight(),
                                {{ref.render('A', FT_RENDER_MODE_LIGHT), 0, kWhite},
                                 {ref.render('B', FT_RENDER_MODE_LIGHT), penB, kWhite}},
                                false));
}

TEST_F(FacetLabelTest, MonochromeAlphaIsEmptyOrSolidWhateverTheColourAlpha) {
    Label label(&font, "", kSize, 1);
    label.setColorForRange(Color(1.0, 0.0, 0.0, 0.5), 0, 10);
    label.setText("A\tB");
    const int penB = ref.advance('A') + 4 * ref.advance(' ') + ref.kerning(' ', 'B');
    expectPixels(label, compose(label.getWidth(), label.getHeight(),
                                {{ref.render('A', FT_RENDER_MODE_MONO), 0, kRed},
                                 {ref.render('B', FT_RENDER_MODE_MONO), penB, kRed}},
                                true));
}

TEST_F(FacetLabelTest, OtherAntiAliasModesDrawNothing) {
    Label label(&font, "A\tB", kSize, 2);
    EXPECT_EQ(label.getWidth(), static_cast<unsigned int>(Label::getTextWidth(&font, "A\tB", kSize)));
    EXPECT_EQ(label.getTextHeight(), 0);
    expectPixels(label, std::vector<Pixel>(static_cast<size_t>(label.getWidth()) * label.getHeight(),
                                           Pixel{0, 0, 0, 0}));
}

// Rows above the image (a glyph taller anti-aliased than monochrome), columns left of it (a
// negative bitmap left at the start) and rows below it (a glyph under the baseline) are dropped.
TEST_F(FacetLabelTest, GlyphPixelsOutsideTheImageAreClipped) {
    for (const char* text : {"-", "J", "_"}) {
        Label label(&font, text, kSize, 0);
        const Reference::Glyph glyph = ref.render(text[0], FT_RENDER_MODE_LIGHT);
        const bool reachesOut = glyph.top > ref.render(text[0], FT_RENDER_MODE_MONO).top || glyph.left < 0 ||
                                kSize - glyph.top + glyph.rows > static_cast<int>(label.getHeight());
        ASSERT_TRUE(reachesOut) << "the glyph of \"" << text << "\" fits its image";
        expectPixels(label, compose(label.getWidth(), label.getHeight(), {{glyph, 0, kWhite}}, false));
    }

    // With every advance zero the image is 5 pixels wide and a wide glyph reaches past its right edge.
    std::string bytes = folder.readFile("sans.ttf");
    ASSERT_TRUE(changeTable(bytes, "hmtx",
                            [](char* table, uint32_t length) { std::fill(table, table + length, 0); }));
    folder.writeFile("narrow.ttf", bytes);
    Font narrow("narrow.ttf");
    Reference narrowRef(folder.path() + "/narrow.ttf", kSize);
    const Reference::Glyph glyph = narrowRef.render('W', FT_RENDER_MODE_LIGHT);
    Label label(&narrow, "W", kSize, 0);
    ASSERT_EQ(label.getWidth(), 5u);
    ASSERT_GT(glyph.left + glyph.width, 5) << "the glyph fits its image";
    expectPixels(label, compose(label.getWidth(), label.getHeight(), {{glyph, 0, kWhite}}, false));
}

TEST_F(FacetLabelTest, ColourRangesColourTheirBytesFirstAddedFirst) {
    Label label(&font, "ABC", kSize, 0);
    label.setColorForRange(Color(1.0, 0.0, 0.0, 1.0), 0, 1);
    label.setColorForRange(Color(0.0, 0.0, 1.0, 1.0), 1, 2);
    const std::vector<std::pair<unsigned int, unsigned int>> indexColours = {
        {0, Color(1.0, 0.0, 0.0, 1.0).getUint()},
        {1, Color(1.0, 0.0, 0.0, 1.0).getUint()},
        {2, Color(0.0, 0.0, 1.0, 1.0).getUint()},
        {3, Color(1.0, 1.0, 1.0, 1.0).getUint()},
        {0xFFFFFFFFu, Color(1.0, 1.0, 1.0, 1.0).getUint()}};
    for (const auto& [index, colour] : indexColours)
        EXPECT_EQ(label.getColorForIndex(index).getUint(), colour) << "index " << index;

    const FT_Render_Mode light = FT_RENDER_MODE_LIGHT;
    const int penB = ref.advance('A') + ref.kerning('A', 'B');
    const int penC = penB + ref.advance('B') + ref.kerning('B', 'C');
    auto expected = [&](Pixel a, Pixel b, Pixel c) {
        return compose(label.getWidth(), label.getHeight(),
                       {{ref.render('A', light), 0, a},
                        {ref.render('B', light), penB, b},
                        {ref.render('C', light), penC, c}},
                       false);
    };
    expectPixels(label, expected(kWhite, kWhite, kWhite));
    label.setText("ABC");
    expectPixels(label, expected(kRed, kRed, kBlue));

    label.clearColors();
    EXPECT_EQ(label.getColorForIndex(0).getUint(), 0xFFFFFFFFu);
    label.setText("ABC");
    expectPixels(label, expected(kWhite, kWhite, kWhite));
}

// Where two glyph boxes overlap, the later glyph adds its coverage to the alpha there and replaces
// the colour in its whole box.
TEST_F(FacetLabelTest, OverlappingGlyphsAddTheirCoverage) {
    Label label(&font, "", kSize, 0);
    label.setColorForRange(Color(1.0, 0.0, 0.0, 1.0), 0, 0);
    label.setColorForRange(Color(0.0, 0.0, 1.0, 1.0), 1, 1);
    label.setText("AV");
    const Reference::Glyph a = ref.render('A', FT_RENDER_MODE_LIGHT),
                           v = ref.render('V', FT_RENDER_MODE_LIGHT);
    const int penV = ref.advance('A') + ref.kerning('A', 'V');
    ASSERT_GT(a.left + a.width, penV + v.left) << "the boxes of A and V must overlap";
    expectPixels(label,
                 compose(label.getWidth(), label.getHeight(), {{a, 0, kRed}, {v, penV, kBlue}}, false));
}

// Bytes are cut, never rounded: the colour's alpha scales the coverage, and premultiplying scales
// the colour by the resulting alpha.
TEST_F(FacetLabelTest, ColourAlphaAndPremultiplyingScaleThePixels) {
    struct Case {
        const char* what;
        Color color;
        bool premultiply;
        std::function<Pixel(int)> pixelFor;
    };
    const std::vector<Case> cases = {
        {"opaque red", Color(1.0, 0.0, 0.0, 1.0), false,
         [](int c) {
             return Pixel{255, 0, 0, c};
         }},
        {"half-transparent red", Color(1.0, 0.0, 0.0, 0.5), false,
         [](int c) {
             return Pixel{255, 0, 0, c / 2};
         }},
        {"premultiplied white", Color(1.0, 1.0, 1.0, 1.0), true,
         [](int c) {
             return Pixel{c, c, c, c};
         }},
        {"premultiplied half-transparent grey", Color(0.5, 0.5, 0.5, 0.5), true,
         [](int c) {
             const int a = c / 2;
             const int g = static_cast<int>(127.5 * a / 255.0);
             return Pixel{g, g, g, a};
         }},
    };
    const Reference::Glyph glyph = ref.render('A', FT_RENDER_MODE_LIGHT);
    ASSERT_NE(std::find(glyph.coverage.begin(), glyph.coverage.end(), 255), glyph.coverage.end())
        << "the glyph needs solid pixels, where half alpha gives 127";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Label label(&font, "", kSize, 0, c.premultiply);
        label.setColorForRange(c.color, 0, 0);
        label.setText("A");
        std::vector<Pixel> expected(static_cast<size_t>(label.getWidth()) * label.getHeight(),
                                    Pixel{0, 0, 0, 0});
        for (int r = 0; r < glyph.rows; r++)
            for (int k = 0; k < glyph.width; k++)
                expected[static_cast<size_t>(kSize - glyph.top + r) * label.getWidth() + glyph.left + k] =
                    c.pixelFor(glyph.at(r, k));
        expectPixels(label, expected);
    }
}

// Without a face nothing is measured or drawn; only the text changes.
TEST_F(FacetLabelTest, FontsWithoutAFaceDrawNothing) {
    folder.writeFile("broken.ttf", "not a font");
    testing::internal::CaptureStderr();
    Font broken("broken.ttf");
    testing::internal::GetCapturedStderr();
    ASSERT_FALSE(broken.isValid());
    for (Font* f : {static_cast<Font*>(nullptr), &broken}) {
        Label label(f, "AB", kSize, 0);
        label.setText("ABC");
        EXPECT_EQ(label.getText(), "ABC");
        EXPECT_EQ(label.getFont(), f);
        EXPECT_EQ(label.getPixels(), nullptr);
        EXPECT_EQ(label.getWidth(), 0u);
        EXPECT_EQ(label.getTextWidth(), 0);
        EXPECT_EQ(label.getTextHeight(), 0);
        EXPECT_EQ(Label::getTextWidth(f, "ABC", kSize), 0);
        EXPECT_EQ(Label::getTextHeight(f, "ABC", kSize), 0);
    }
}

// A font whose tables open but whose outlines are garbage still gives an image, drawn within it.
TEST_F(FacetLabelTest, DamagedOutlinesStayInsideTheImage) {
    std::string bytes = folder.readFile("sans.ttf");
    ASSERT_TRUE(changeTable(bytes, "glyf", [](char* table, uint32_t length) {
        for (uint32_t i = 0; i < length; i += 7) table[i] = static_cast<char>(0xFF - i % 13);
    }));
    folder.writeFile("damaged.ttf", bytes);
    Font damaged("damaged.ttf");
    ASSERT_TRUE(damaged.isValid());
    for (int mode : {0, 1}) {
        Label label(&damaged, "AV\tjg_-", kSize, mode);
        EXPECT_GE(label.getWidth(), 5u);
        EXPECT_GE(label.getHeight(), static_cast<unsigned int>(kSize));
    }
}

// A label's image is never wider or higher than the largest texture side (without a renderer, the
// engine's limit) and holds no more pixels than a label may: a text past them is drawn as far as the
// image reaches, exactly as far as it is drawn whole, and the text is kept whole. A size whose em
// square alone would hold more pixels than that, or a negative one, draws nothing, with one log line.
TEST_F(FacetLabelTest, ImagesStayWithinTheLargestSideAndArea) {
    const int side = Facet::Renderer::kLargestTextureSide;
    struct Case {
        std::string text;
        int size;
        // Bytes of the text whose rendering is compared with the label's left part.
        size_t prefix;
    } cases[] = {
        // 1200 glyphs 15 pixels apart: wider than any texture.
        {std::string(1200, 'W'), kSize, 10},
        // Within the side both ways, but twice the pixels a label may have.
        {std::string(12, 'W'), 1024, 3},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        Label label(&font, c.text, c.size, 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.size;
        EXPECT_EQ(label.getText(), c.text);
        const unsigned int height =
            static_cast<unsigned int>(Label::getTextHeight(&font, "W", c.size) + c.size);
        ASSERT_EQ(label.getHeight(), height) << c.size;
        const unsigned int width =
            static_cast<unsigned int>(std::min<int64_t>(side, Label::kLargestImageArea / height));
        ASSERT_EQ(label.getWidth(), width) << c.size;
        ASSERT_LT(width, static_cast<unsigned int>(Label::getTextWidth(&font, c.text, c.size))) << c.size;
        // Glyphs reach the right edge, and the pen stops once past it.
        bool inkAtTheEdge = false;
        for (unsigned int y = 0; y < height; y++)
            inkAtTheEdge = inkAtTheEdge || pixelOf(label, width - 2, y).a > 0;
        EXPECT_TRUE(inkAtTheEdge) << c.size;
        EXPECT_GE(label.getTextWidth(), width) << c.size;
        EXPECT_LT(label.getTextWidth(), width + 2.0 * c.size + 5) << c.size;
        // The left part is what the text's first bytes draw on their own.
        Label start(&font, c.text.substr(0, c.prefix), c.size, 0);
        Label before(&font, c.text.substr(0, c.prefix - 1), c.size, 0);
        const unsigned int compared = static_cast<unsigned int>(before.getTextWidth());
        ASSERT_EQ(start.getHeight(), height);
        int mismatches = 0;
        for (unsigned int y = 0; y < height; y++)
            for (unsigned int x = 0; x < compared; x++)
                if (!(pixelOf(label, x, y) == pixelOf(start, x, y))) mismatches++;
        EXPECT_EQ(mismatches, 0) << c.size;
    }

    for (int size : {4097, -3}) {
        testing::internal::CaptureStderr();
        Label label(&font, ".", size, 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Label: a text size of " + std::to_string(size) +
                      " pixels is outside 0 to 4096; nothing drawn\n");
        EXPECT_EQ(label.getText(), ".");
        EXPECT_EQ(label.getWidth(), 1u) << size;
        EXPECT_EQ(label.getHeight(), 1u) << size;
        EXPECT_EQ(pixelOf(label, 0, 0), (Pixel{0, 0, 0, 0})) << size;
        EXPECT_EQ(label.getTextWidth(), 0) << size;
    }
}
