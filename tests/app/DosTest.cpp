// The pixel buffer's operations and clipping at every edge, the character display's cells, placement
// and glyph quads (on the recording renderer), and the keyboard editor with its file "ascii.obj".
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "FacetCoreInput.h"
#include "FacetCoreServices.h"
#include "FacetImage.h"
#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetResourceManager.h"
#include "FacetVertex.h"
#include "StubRenderer.h"
#include "TestCore.h"
#include "TestFolder.h"
#include "dos.h"
#include "program.h"

namespace {

// A buffer whose pixel (x, y) holds 1 + x + 100 * y, so a copied pixel tells where it came from.
gfxcontainer numbered(int w, int h) {
    gfxcontainer buffer(w, h);
    // Values start at 1 so that 0 can mark a pixel no copy reached; for example pixel (3, 2) holds
    // 204, and origins turns it back into "3,2". The scheme reads back correctly only while x
    // stays below 100.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) buffer.px(x, y) = 1 + x + 100 * y;
    return buffer;
}

// The source pixel a destination pixel holds, as "x,y", or "." for an untouched one (0).
std::vector<std::string> origins(const gfxcontainer& buffer) {
    std::vector<std::string> rows;
    for (int y = 0; y < buffer.h; y++) {
        std::string row;
        for (int x = 0; x < buffer.w; x++) {
            uint32_t v = buffer.px(x, y);
            if (x) row += " ";
            // Subtracting 1 undoes the offset from numbered: 204 becomes 203, whose remainder by
            // 100 is the column 3 and whose quotient is the row 2.
            row += v == 0 ? "." : std::to_string((v - 1) % 100) + "," + std::to_string((v - 1) / 100);
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace

TEST(PixelBuffer, SinglePixels) {
    // A fresh buffer holds w times h pixels, here 12, and starts marked dirty.
    gfxcontainer buffer(4, 3);
    EXPECT_EQ(buffer.pixels.size(), 12u);
    EXPECT_TRUE(buffer.gfx_dirty);
    buffer.gfx_dirty = false;
    // The outside point writes no pixel, since the first row still reads empty, yet it raises the
    // dirty flag.
    buffer.pxset(-1, 0, true);
    EXPECT_TRUE(buffer.gfx_dirty) << "a point outside still marks the buffer";
    EXPECT_EQ(origins(buffer)[0], ". . . .");

    buffer.pxset(1, 1, true);
    buffer.pxset(2, 1, false);
    EXPECT_EQ(buffer.px(1, 1), gfxcontainer::kOn);
    EXPECT_EQ(buffer.px(2, 1), gfxcontainer::kOff);
    EXPECT_TRUE(buffer.pxhas(1, 1));
    EXPECT_FALSE(buffer.pxhas(2, 1)) << "alpha 0 is not set";
    for (auto [x, y] : std::vector<std::pair<int, int>>{{-1, 0}, {4, 0}, {0, -1}, {0, 3}}) {
        EXPECT_FALSE(buffer.within(x, y)) << x << "," << y;
        EXPECT_FALSE(buffer.pxhas(x, y)) << x << "," << y;
        EXPECT_EQ(buffer.px(x, y), 0u) << x << "," << y;
    }

    // The word's lowest byte is red and its highest byte is alpha: 0xFF8040C0 splits into red 0xC0
    // = 192, green 0x40 = 64, blue 0x80 = 128 and alpha 0xFF, each scaled by 1/255.
    buffer.px(0, 0) = 0xFF8040C0;
    Facet::Color c = buffer.pxc(0, 0);
    EXPECT_DOUBLE_EQ(c.r, 192 / 255.0);
    EXPECT_DOUBLE_EQ(c.g, 64 / 255.0);
    EXPECT_DOUBLE_EQ(c.b, 128 / 255.0);
    EXPECT_DOUBLE_EQ(c.a, 1.0);
}

TEST(PixelBuffer, CopyClipsAtEveryEdge) {
    struct Case {
        const char* name;
        // x and y place the destination corner, sx and sy the source corner, and a width or height
        // of -1 stands for the whole source.
        int x, y, sx, sy, w, h;
        std::vector<std::string> expected; // the 4 by 3 destination
    };
    // The source is 5 by 4.
    const std::vector<Case> cases = {
        {"whole source from the corner",
         0,
         0,
         0,
         0,
         -1,
         -1,
         {"0,0 1,0 2,0 3,0", "0,1 1,1 2,1 3,1", "0,2 1,2 2,2 3,2"}},
        {"destination left of the buffer moves the source corner",
         -3,
         0,
         0,
         0,
         2,
         1,
         {"3,0 4,0 . .", ". . . .", ". . . ."}},
        {"destination above the buffer", 0, -2, 0, 0, 1, 3, {"0,2 . . .", "0,3 . . .", ". . . ."}},
        {"source left of the source shortens the rectangle",
         1,
         0,
         -2,
         0,
         4,
         1,
         {". 0,0 1,0 .", ". . . .", ". . . ."}},
        {"source above the source", 0, 1, 0, -1, 1, 3, {". . . .", "0,0 . . .", "0,1 . . ."}},
        {"destination's right and bottom edges", 2, 1, 0, 0, 9, 9, {". . . .", ". . 0,0 1,0", ". . 0,1 1,1"}},
        {"source's right and bottom edges", 0, 0, 3, 2, 9, 9, {"3,2 4,2 . .", "3,3 4,3 . .", ". . . ."}},
    };
    // The two kinds of negative corner clip differently. A destination at x = -3 keeps the width 2
    // and moves the source corner to 3, so source columns 3 and 4 land on destination columns 0
    // and 1. A source at sx = -2 keeps the destination at 1 and shortens the width from 4 to 2.
    // The right and bottom edges of either buffer only cut the rectangle.
    const gfxcontainer source = numbered(5, 4);
    for (const Case& c : cases) {
        gfxcontainer destination(4, 3);
        destination.pxcopy(&source, c.x, c.y, c.sx, c.sy, c.w, c.h);
        EXPECT_EQ(origins(destination), c.expected) << c.name;
    }

    // Rectangles that fall wholly outside either buffer change nothing, the dirty flag included.
    const std::vector<std::vector<int>> outside = {
        {4, 0, 0, 0, 2, 2},  {0, 3, 0, 0, 2, 2},
        {-5, 0, 0, 0, 2, 2}, {0, -4, 0, 0, 2, 2},
        {0, 0, 5, 0, 2, 2},  {0, 0, 0, 4, 2, 2},
        {0, 0, -2, 0, 2, 2}, {0, 0, 0, -2, 2, 2},
        {0, 0, 0, 0, 0, 1},  {-2000000000, 0, 2000000000, 0, 1, 1}};
    // Among these, width 0 copies nothing rather than meaning the whole source. The last rectangle
    // pairs a destination corner of -2000000000 with a source corner of 2000000000, whose moved
    // sum would lie past the int range.
    for (const auto& o : outside) {
        gfxcontainer destination(4, 3);
        // Cleared first so the check sees only what the plain copy and the xor copy below do to
        // the flag.
        destination.gfx_dirty = false;
        destination.pxcopy(&source, o[0], o[1], o[2], o[3], o[4], o[5]);
        destination.pxcopy_xor(&source, o[0], o[1], o[2], o[3], o[4], o[5]);
        EXPECT_FALSE(destination.gfx_dirty) << o[0] << " " << o[1] << " " << o[2] << " " << o[3];
        EXPECT_EQ(origins(destination)[0], ". . . .");
    }
    gfxcontainer destination(4, 3);
    // A null source, even with the whole-source size, leaves the destination untouched.
    destination.pxcopy(nullptr, 0, 0, 0, 0, -1, -1);
    EXPECT_EQ(origins(destination)[0], ". . . .");
}

TEST(PixelBuffer, CopyOntoItselfOneRowLowerRepeatsTheFirstRow) {
    gfxcontainer buffer = numbered(3, 4);
    // The expected rows are what a top-down row order gives: row 1 takes row 0, then row 2 takes
    // the new row 1, which already holds row 0, and so on.
    buffer.pxcopy(&buffer, 0, 1, 0, 0, -1, -1);
    EXPECT_EQ(origins(buffer), std::vector<std::string>(4, "0,0 1,0 2,0"));
    // Within a row the move is overlap-safe.
    gfxcontainer row = numbered(5, 1);
    // Shifting five pixels right by one keeps column 0 and gives columns 1 to 4 the old columns 0
    // to 3; a plain left-to-right copy would have spread 0,0 along the row.
    row.pxcopy(&row, 1, 0, 0, 0, 4, 1);
    EXPECT_EQ(origins(row)[0], "0,0 0,0 1,0 2,0 3,0");
}

TEST(PixelBuffer, FillClipsAndShows) {
    struct Case {
        const char* name;
        int x, y, w, h;
        std::vector<std::string> expected; // 4 by 2, "#" filled
    };
    const std::vector<Case> cases = {
        {"inside", 1, 0, 2, 1, {".##.", "...."}},
        {"negative width fills whole rows from x", 1, 1, -1, 1, {"....", ".###"}},
        {"negative height fills every row", 2, 0, 1, -1, {"..#.", "..#."}},
        {"left edge cuts the width", -3, 0, 5, 1, {"##..", "...."}},
        {"top edge cuts the height", 0, -1, 1, 2, {"#...", "...."}},
        {"right and bottom edges", 3, 1, 9, 9, {"....", "...#"}},
        {"clipped away at the left fills nothing", -3, 0, 2, 2, {"....", "...."}},
        {"clipped away at the top fills nothing", 0, -5, 2, 2, {"....", "...."}},
        {"clipped away at the right", 4, 0, 2, 2, {"....", "...."}},
        {"clipped away at the bottom", 0, 2, 2, 2, {"....", "...."}},
        {"far outside", -2000000000, -2000000000, 2000000000, 2000000000, {"....", "...."}},
    };
    for (const Case& c : cases) {
        // In "left edge cuts the width", x = -3 with width 5 fills only columns 0 and 1, because
        // the part left of the buffer comes off the width. A copy from a negative destination
        // corner instead keeps its width and moves the source corner.
        gfxcontainer buffer(4, 2);
        // Unlike the copies above, a fill raises the dirty flag in every case, including those
        // clipped to nothing.
        buffer.gfx_dirty = false;
        // 0xFF0000FF is opaque red in this byte order.
        buffer.pxfill(0xFF0000FF, c.x, c.y, c.w, c.h);
        std::vector<std::string> got;
        for (int y = 0; y < 2; y++) {
            std::string row;
            for (int x = 0; x < 4; x++) row += buffer.px(x, y) == 0xFF0000FF ? '#' : '.';
            got.push_back(row);
        }
        EXPECT_EQ(got, c.expected) << c.name;
        EXPECT_TRUE(buffer.gfx_dirty) << c.name << ": a fill must reach the screen";
    }
}

TEST(PixelBuffer, CombiningCopies) {
    gfxcontainer source(4, 1), destination(4, 1);
    source.pixels = {0xFFFFFFFF, 0x00000000, 0x80123456, 0x00FFFFFF};
    destination.pixels = {0x00000000, 0xFFFFFFFF, 0x7F0F0F0F, 0xFFFFFFFF};

    gfxcontainer x = destination;
    // The colour bytes are xored while the alpha byte stays the destination's. For example
    // 0x80123456 over 0x7F0F0F0F gives 0x123456 ^ 0x0F0F0F = 0x1D3B59 with alpha 0x7F, and opaque
    // white over 0 gives 0x00FFFFFF.
    x.pxcopy_xor(&source, 0, 0, 0, 0, -1, -1);
    EXPECT_EQ(x.pixels, (std::vector<uint32_t>{0x00FFFFFF, 0xFFFFFFFF, 0x7F1D3B59, 0xFF000000}));

    gfxcontainer inv = destination;
    // Each result is the source with its colour bytes inverted and its own alpha, whatever the
    // destination held: 0x80123456 becomes 0x80EDCBA9, and 0x00FFFFFF becomes 0.
    inv.pxcopy_invert(&source, 0, 0, 0, 0, -1, -1);
    EXPECT_EQ(inv.pixels, (std::vector<uint32_t>{0xFF000000, 0x00FFFFFF, 0x80EDCBA9, 0x00000000}));

    // Opaque white over cleared: 254s with alpha 255; over white: white; alpha 0 leaves it.
    gfxcontainer blend(3, 1), white(3, 1);
    blend.pixels = {0x00000000, 0xFFFFFFFF, 0x12345678};
    white.pixels = {0xFFFFFFFF, 0xFFFFFFFF, 0x00FFFFFF};
    blend.pxcopy_blend(&white, 0, 0, 0, 0, -1, -1);
    EXPECT_EQ(blend.pixels, (std::vector<uint32_t>{0xFFFEFEFE, 0xFFFFFFFF, 0x12345678}));

    gfxcontainer colours(3, 1);
    colours.pixels = {0x00000000, 0x00000001, 0xFFFFFFFF};
    for (auto [t, expected] : std::vector<std::pair<double, std::vector<uint32_t>>>{
             {0.0, {gfxcontainer::kOff, gfxcontainer::kOn, gfxcontainer::kOn}},
             {1.0, {gfxcontainer::kOff, gfxcontainer::kOff, gfxcontainer::kOff}}}) {
        gfxcontainer out(3, 1);
        // At t = 0, even 0x00000001 becomes kOn, though only its red byte is set and its alpha is
        // 0. At t = 1, opaque white also becomes kOff.
        out.pxcopy_threshold(&colours, t, 0, 0, 0, 0, -1, -1);
        EXPECT_EQ(out.pixels, expected) << "t = " << t;
    }
}

TEST(PixelBuffer, SwapMarksOnlyTheDestination) {
    gfxcontainer a = numbered(2, 1), b(2, 1);
    a.gfx_dirty = b.gfx_dirty = false;
    // b receives a's pixels and a ends with b's former ones, here all 0; only the buffer the call
    // runs on is marked dirty.
    b.pxswap(&a, 0, 0, 0, 0, -1, -1);
    EXPECT_EQ(origins(b)[0], "0,0 1,0");
    EXPECT_EQ(origins(a)[0], ". .");
    EXPECT_TRUE(b.gfx_dirty);
    EXPECT_FALSE(a.gfx_dirty);
}

TEST(PixelBuffer, SizeChangesKeepTheArrayConsistent) {
    gfxcontainer buffer = numbered(2, 2);
    // init keeps the pixel array in its order and only changes how it is cut into rows. The four
    // values of the 2 by 2 buffer fill the first four of the 3 by 2 buffer's six places, and the
    // last two are 0.
    buffer.init(3, 2);
    EXPECT_EQ(buffer.pixels.size(), 6u);
    EXPECT_EQ(origins(buffer), (std::vector<std::string>{"0,0 1,0 0,1", "1,1 . ."})) << "re-wrapped in place";

    buffer.set_w(5);
    EXPECT_EQ(buffer.pixels.size(), 10u);
    buffer.set_h(7);
    EXPECT_EQ(buffer.pixels.size(), 35u);
    // A negative width clamps to 0 and empties the array, 0 times 7 pixels.
    buffer.set_w(-4);
    EXPECT_EQ(buffer.w, 0);
    EXPECT_TRUE(buffer.pixels.empty());

    // Widths and heights written around init never lead an access outside the array.
    gfxcontainer loose(2, 2);
    // w and h are written directly, so they no longer agree with the four-element array that the
    // constructor made.
    loose.w = 50;
    loose.h = 50;
    gfxcontainer big(50, 50);
    loose.px(49, 49) = 7;
    loose.pxset(10, 1, true);
    loose.pxfill(1, 0, 0, -1, -1);
    loose.pxcopy(&big, 0, 0, 0, 0, -1, -1);
    big.pxcopy(&loose, 0, 0, 0, 0, -1, -1);
    big.pxswap(&loose, 0, 0, 0, 0, -1, -1);
    // The write through px(49, 49) leaves nothing that reads back there, and none of the calls
    // above resized the array.
    EXPECT_EQ(loose.px(49, 49), 0u);
    EXPECT_EQ(loose.pixels.size(), 4u);
}

TEST(PixelBuffer, LoadImageStandsUpright) {
    FacetTest::TestFolder folder;
    FacetTest::TestCore core;
    core.getServices()->getResourceManager()->addArchive(folder.path());
    // 280 by 96: red top row, blue bottom row (the image keeps its bottom row first).
    {
        Facet::Image image(280, 96, 1);
        for (int x = 0; x < 280; x++) {
            image.setPixel(x, 95, 1, 0, 0, 1);
            image.setPixel(x, 0, 0, 0, 1, 1);
        }
        ASSERT_TRUE(image.savePNG("short.png"));
    }
    gfxcontainer plane(280, 192);
    // Filling the plane white first shows that the loader also writes the rows the image does not
    // cover.
    plane.pxfill(0xFFFFFFFF, 0, 0, -1, -1);
    plane.gfx_dirty = false;
    // With false the plane keeps its 192 rows, and rows 96 to 191 come out 0 instead of white.
    plane.load_image(std::string("short.png"), false);
    EXPECT_TRUE(plane.gfx_dirty);
    EXPECT_EQ(plane.px(5, 0), 0xFF0000FFu);
    EXPECT_EQ(plane.px(5, 95), 0xFFFF0000u);
    EXPECT_EQ(plane.px(5, 96), 0u);
    EXPECT_EQ(plane.px(5, 191), 0u);

    // With true the plane takes the image's height of 96.
    plane.load_image(std::string("short.png"), true);
    EXPECT_EQ(plane.h, 96);
    EXPECT_EQ(plane.px(5, 0), 0xFF0000FFu);

    plane.pxset(0, 1, true);
    plane.gfx_dirty = false;
    // The failing load still marks the plane dirty.
    plane.load_image(std::string("missing.png"), false);
    EXPECT_TRUE(plane.gfx_dirty);
    EXPECT_EQ(plane.px(0, 1), gfxcontainer::kOn) << "a missing file keeps the pixels";
}

// ---- The character display ----

namespace {

std::string row(const type_automaton& display, int r) {
    // The cells are stored row after row, 40 per row over 24 rows, 960 in all.
    return std::string(reinterpret_cast<const char*>(display.cells) + r * 40, 40);
}

std::string padded(const std::string& text) {
    return text + std::string(40 - text.size(), ' ');
}

} // namespace

TEST(CharacterDisplay, Cells) {
    type_automaton display;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(display.cells), 960), std::string(960, ' '));

    // Cell (39, 23) is index 23 * 40 + 39 = 959, the last cell.
    display.set(39, 23, static_cast<unsigned char>('Z'), false);
    EXPECT_EQ(display.cells[959], 'Z');
    display.text_dirty = false;
    // Column 40 is outside the grid: the call still marks the text dirty, but it writes nothing
    // and spills nothing into the next row.
    display.set(40, 0, static_cast<unsigned char>('Q'), false);
    EXPECT_TRUE(display.text_dirty);
    EXPECT_EQ(row(display, 0), padded(""));

    // Inverse adds 0x80 to each code, so 'A' (0x41) becomes 0xC1, and the 'C' that would fall past
    // column 39 is dropped.
    display.set(38, 0, "ABC", true);
    EXPECT_EQ(display.cells[38], 0xC1);
    EXPECT_EQ(display.cells[39], 0xC2);
    EXPECT_EQ(row(display, 1), padded("")) << "no wrap";
    display.set(0, 24, "XY", false);
    // From column -1 the 'X' falls outside and only 'Y' lands in column 0; the call on row 24
    // writes nothing.
    display.set(-1, 3, "XY", false);
    EXPECT_EQ(row(display, 3), padded("Y"));

    // A cell holding code 0 reads back as an empty string, like any position outside the grid.
    display.set(0, 4, static_cast<unsigned char>(0), false);
    EXPECT_EQ(display.get(0, 4).getSTLString(), "");
    EXPECT_EQ(display.get(38, 0).getSTLString(), "\xC1");
    EXPECT_EQ(display.get(1, 4).getSTLString(), " ");
    for (auto [x, y] : std::vector<std::pair<int, int>>{{-1, 0}, {40, 0}, {0, -1}, {0, 24}, {1000, 1000}})
        EXPECT_EQ(display.get(x, y).getSTLString(), "") << x << "," << y;

    display.set(0, 5, "##########", false);
    // With the fifth argument true the whole 10-cell field is blanked first, so the '#' marks in
    // columns 7 to 9 go too. Five letters in ten cells start at column 2.
    display.set_centered(0, 5, 10, "HELLO", true, false);
    EXPECT_EQ(row(display, 5), padded("  HELLO"));
    display.set_centered(0, 6, 10, "[0123456789]", false, false);
    EXPECT_EQ(row(display, 6), padded("[01234567]"));
    // With both flags set, the padding is written as inverse spaces, 0x20 + 0x80 = 0xA0, around
    // 'a' and 'b' stored as 0xE1 and 0xE2. Column 4 lies outside the 4-cell field and stays a
    // plain space.
    display.set_centered(0, 7, 4, "ab", true, true);
    EXPECT_EQ(row(display, 7).substr(0, 5), "\xA0\xE1\xE2\xA0 ");

    display.clear();
    for (int r = 0; r < 24; r++) display.set(0, r, std::to_string(r), false);
    // scroll moves every row up one and blanks row 23. rscroll then moves them down one, blanks
    // row 0 and drops the row that held "23".
    display.scroll();
    EXPECT_EQ(row(display, 0), padded("1"));
    EXPECT_EQ(row(display, 23), padded(""));
    display.rscroll();
    EXPECT_EQ(row(display, 0), padded(""));
    EXPECT_EQ(row(display, 1), padded("1"));
    EXPECT_EQ(row(display, 22), padded("22"));
}

class DisplayOnStub : public testing::Test {
protected:
    DisplayOnStub() {
        renderer.Resize(1280, 800);
        core.useRenderer(&renderer);
        savedWidth = app::surface_width;
        savedHeight = app::surface_height;
        app::surface_width = 1280;
        app::surface_height = 800;
        app::cor = &core;
    }
    ~DisplayOnStub() override {
        TypeScene::forget_english();
        // Every automaton a test left alive is told to die, and run_automata runs while app::cor
        // still points at this core.
        for (automaton* a : app::automata)
            if (a) a->die();
        run_automata();
        app::cor = nullptr;
        app::surface_width = savedWidth;
        app::surface_height = savedHeight;
    }

    // The corners of the quad of one glyph mesh polygon: x0, y0, x1, y1, then s and t of the top-left
    // and bottom-right vertices.
    static std::vector<double> quad(Facet::Mesh* mesh, unsigned int index) {
        // Vertex 0 is the top-left corner and vertex 2 the bottom-right corner of the quad, as the
        // expected numbers below show.
        Facet::Polygon* p = mesh->getPolygon(index);
        Facet::Vertex* a = p->getVertex(0);
        Facet::Vertex* c = p->getVertex(2);
        return {a->x, a->y, c->x, c->y, a->texCoord.x, a->texCoord.y, c->texCoord.x, c->texCoord.y};
    }

    FacetTest::TestFolder folder;
    FacetTest::TestCore core;
    FacetTest::StubRenderer renderer;
    int savedWidth = 0;
    int savedHeight = 0;
};

TEST_F(DisplayOnStub, GlyphQuadsAtThePlacement) {
    type_automaton* display = new type_automaton();
    display->insert();
    EXPECT_EQ(type_automaton::singleton(), display);
    // On 1280 by 800 the 280 by 192 grid times 4 is 1120 by 768; factor 5 would need 960 rows.
    EXPECT_EQ(display->factor(), 4);
    // The grid is centred: (1280 - 1120) / 2 = 80 and (800 - 768) / 2 = 16.
    EXPECT_EQ(app::col40xo, 80);
    EXPECT_EQ(app::col40yo, 16);

    display->set(1, 2, static_cast<unsigned char>(0x41), false);
    display->set(2, 2, static_cast<unsigned char>(0xC1), false);
    display->displayScene()->Render();
    Facet::Mesh* glyphs = display->displayScene()->glyphMesh;
    // Only the two non-space cells produce polygons; the 958 spaces add none.
    ASSERT_EQ(glyphs->getPolygonCount(), 2u);
    // Cell (1, 2) starts at x = 80 + 7 * 4 * 1 = 108 and y = 16 + 8 * 4 * 2 = 80, and spans 28 by
    // 32. Code 0x41 = 65 sits in atlas column 65 % 16 = 1 and row 65 / 16 = 4 of 8-pixel cells on
    // a 128-pixel atlas. So s runs from 8 / 128 = 0.0625 over 7 pixels to 0.1171875, and t runs
    // from 1 - 32 / 128 = 0.75 down to 0.6875.
    EXPECT_EQ(quad(glyphs, 0), (std::vector<double>{108, 80, 136, 112, 0.0625, 0.75, 0.1171875, 0.6875}));
    // 0xC1 = 193 lies in atlas column 1 and row 12, so t runs from 1 - 96 / 128 = 0.25 down to
    // 0.1875.
    EXPECT_EQ(quad(glyphs, 1), (std::vector<double>{136, 80, 164, 112, 0.0625, 0.25, 0.1171875, 0.1875}));

    // An offset moves glyphs and plane on the next frame, without a change of the cells.
    display->apply_offset(10, 0);
    display->displayScene()->Render();
    // The quad moves from 108 to 108 + 10.
    EXPECT_EQ(quad(glyphs, 0)[0], 118);
    Facet::Mesh* plane = display->displayScene()->planeMesh;
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->getPolygon(0)->getVertex(0)->x, 90);
    // The plane's bottom edge lies 192 rows times factor 4 below the top offset of 16.
    EXPECT_EQ(plane->getPolygon(0)->getVertex(2)->y, 16 + 192 * 4);

    // So does a new surface size.
    app::surface_width = 640;
    app::surface_height = 480;
    display->displayScene()->Render();
    // At 640 by 480 the factor is 2 and the grid 560 by 384, centred at ((640 - 560) / 2, (480 -
    // 384) / 2) = (40, 48). The offset of 10 and one cell of 7 * 2 = 14 are then added.
    EXPECT_EQ(quad(glyphs, 0)[0], (640 - 560) / 2 + 10 + 14);
    EXPECT_EQ(plane->getPolygon(0)->getVertex(0)->y, 48);

    delete display;
    EXPECT_EQ(type_automaton::singleton(), nullptr);
}

TEST_F(DisplayOnStub, APlaneWithoutAVisiblePixelIsNotDrawn) {
    type_automaton* display = new type_automaton();
    display->insert();
    auto planeDraws = [&] {
        // The recorded calls are cleared first, so only this frame's drawArrays are counted.
        renderer.calls.clear();
        display->displayScene()->Render();
        int draws = 0;
        for (const FacetTest::RendererCall& call : renderer.calls) draws += call.name == "drawArrays";
        return draws;
    };
    // No cell but spaces, so any draw is the plane's.
    EXPECT_EQ(planeDraws(), 0) << "a cleared plane";
    display->pxset(5, 5, true);
    EXPECT_EQ(planeDraws(), 1) << "one pixel on";
    EXPECT_EQ(planeDraws(), 1) << "and on the next frame, without an upload";
    display->pxset(5, 5, false);
    // Turning the only lit pixel off hides the plane again, so whether the plane is drawn rests on
    // alpha, not colour.
    EXPECT_EQ(planeDraws(), 0) << "the pixel off again: white with alpha 0";
    // Alpha 1 in the top byte is enough for a draw even with a black colour, here at the plane's
    // last pixel (279, 191).
    display->pxfill(0x01000000, 279, 191, 1, 1);
    EXPECT_EQ(planeDraws(), 1) << "the last pixel, black with alpha 1";
    delete display;
}

TEST_F(DisplayOnStub, AtlasLoadGivesBackTheFilteringMode) {
    // The mode is set before insert, which loads the atlas; the check after it expects the
    // renderer's mode to be unchanged.
    renderer.setTextureFilteringMode(1);
    type_automaton* display = new type_automaton();
    display->insert();
    EXPECT_EQ(renderer.getTextureFilteringMode(), 1);
}

// ---- The editor ----

namespace {

struct Key {
    int code;
    // The UTF-16 unit the key produced, or 0 when it produced none.
    char16_t character;
    bool down;
};

} // namespace

class Editor : public DisplayOnStub {
protected:
    void press(int code, char16_t character = 0) {
        core.getInput()->setKeyState(static_cast<Facet::FacetKEY>(code), character, true, 0);
    }
    void release(int code) { core.getInput()->setKeyState(static_cast<Facet::FacetKEY>(code), 0, false, 0); }
    void type(const std::vector<Key>& keys) {
        // Entries with down set are presses; the others are releases.
        for (const Key& k : keys) k.down ? press(k.code, k.character) : release(k.code);
    }
};

TEST_F(Editor, KeysMoveTheCursorAndWriteCells) {
    freetype_automaton editor;
    struct Case {
        const char* name;
        int x, y;
        std::vector<Key> keys;
        int endX, endY;
        int cell; // value of the start cell afterwards, -1 for a space
    };
    // In the control cases, the digits typed form a number whose low byte ends in the start cell,
    // and the cursor advances one cell. For example 6 then 5 gives 65, and 9, 9, 9 gives 999 - 3 *
    // 256 = 231. Other keys are ignored while control is held, so in the third such case only the
    // 7 counts.
    const int kLCtrl = Facet::KEY_LCTRL, kRCtrl = Facet::KEY_RCTRL;
    const std::vector<Case> cases = {
        {"typing at the last cell wraps to the first", 39, 23, {{'q', u'q', true}}, 0, 0, 'q'},
        {"backspace at the first cell", 0, 0, {{Facet::KEY_BACKSPACE, 8, true}}, 39, 23, -1},
        {"return on the last row", 12, 23, {{Facet::KEY_RETURN, 13, true}}, 0, 0, -1},
        {"arrows",
         5,
         5,
         {{Facet::KEY_UP, 0, true},
          {Facet::KEY_LEFT, 0, true},
          {Facet::KEY_DOWN, 0, true},
          {Facet::KEY_DOWN, 0, true},
          {Facet::KEY_RIGHT, 0, true}},
         5,
         6,
         -1},
        {"left control, 6, 5",
         3,
         3,
         {{kLCtrl, 0, true}, {'6', u'6', true}, {'5', u'5', true}, {kLCtrl, 0, false}},
         4,
         3,
         65},
        {"right control, 9, 9, 9 wraps",
         3,
         3,
         {{kRCtrl, 0, true}, {'9', u'9', true}, {'9', u'9', true}, {'9', u'9', true}, {kRCtrl, 0, false}},
         4,
         3,
         231},
        {"letters, arrows, function and keypad keys do nothing while control is held",
         3,
         3,
         {{kLCtrl, 0, true},
          {'a', u'a', true},
          {Facet::KEY_LEFT, 0, true},
          {Facet::KEY_F1, 0, true},
          {256, u'0', true},
          {'7', u'7', true},
          {kLCtrl, 0, false}},
         4,
         3,
         7},
        {"shift, lock keys, escape and tab",
         3,
         3,
         {{303, 0, true},
          {304, 0, true},
          {301, 0, true},
          {Facet::KEY_ESCAPE, 27, true},
          {Facet::KEY_TAB, 9, true}},
         3,
         3,
         -1},
        {"a character above 255 stores its low byte", 0, 1, {{'x', 0x141, true}}, 1, 1, 0x41},
        {"a lone surrogate stands for U+FFFD", 0, 1, {{'x', 0xD800, true}}, 1, 1, 0xFD},
        {"a key without a character", 0, 1, {{'x', 0, true}}, 0, 1, -1},
    };
    for (const Case& c : cases) {
        editor.clear();
        editor.x = c.x;
        editor.y = c.y;
        type(c.keys);
        // Typing past the last cell wraps to (0, 0), backspace at (0, 0) wraps back to (39, 23),
        // and return on row 23 goes to the top row.
        EXPECT_EQ(editor.x, c.endX) << c.name;
        EXPECT_EQ(editor.y, c.endY) << c.name;
        EXPECT_EQ(editor.cells[c.y * 40 + c.x], c.cell < 0 ? ' ' : c.cell) << c.name;
        // Every case ends with control released, so no flag carries into the next case.
        EXPECT_FALSE(editor.lctrl || editor.rctrl) << c.name;
    }

    editor.clear();
    editor.x = editor.y = 0;
    // F3 switches on inverse typing, so 'a' (0x61) is stored as 0xE1.
    press(Facet::KEY_F3);
    press('a', u'a');
    EXPECT_EQ(editor.cells[0], 0xE1);
    EXPECT_TRUE(editor.autoinv);
    press(Facet::KEY_F4);
    EXPECT_FALSE(editor.cursor);

    // A cursor a script put outside the grid: the control keys touch no cell.
    editor.clear();
    editor.x = 50;
    editor.y = 0;
    // x = 50 is past the grid. Rows 0 and 1 staying blank shows the code was not written at index
    // 50, which would be row 1, column 10.
    type({{kLCtrl, 0, true}, {'5', u'5', true}});
    EXPECT_EQ(row(editor, 0), padded(""));
    EXPECT_EQ(row(editor, 1), padded(""));
    // Released so the control flag does not stay set.
    release(kLCtrl);
}

TEST_F(Editor, StepsWrapOnce) {
    freetype_automaton editor;
    editor.x = 5;
    // The step of 100 from column 5 wraps a single time, to column 0 of the next row, not to 105 %
    // 40 = 25. The upward step of 30 from row 3 likewise stops at row 23.
    editor.next(100, 0);
    EXPECT_EQ(std::make_pair(editor.x, editor.y), std::make_pair(0, 1));
    editor.x = 0;
    editor.y = 3;
    editor.next(0, -30);
    EXPECT_EQ(std::make_pair(editor.x, editor.y), std::make_pair(0, 23));
}

TEST_F(Editor, F1SavesAndF2LoadsAsciiObj) {
    core.getServices()->getResourceManager()->addArchive(folder.path());
    freetype_automaton editor;
    editor.set(0, 0, "FIRST", false);
    editor.set(39, 23, static_cast<unsigned char>(0xC1), false);
    // F1 writes the 960 cell bytes as they are, row after row, into ascii.obj in the folder added
    // as an archive.
    press(Facet::KEY_F1);
    std::string saved = folder.readFile("ascii.obj");
    ASSERT_EQ(saved.size(), 960u);
    EXPECT_EQ(saved.substr(0, 6), "FIRST ");
    EXPECT_EQ(static_cast<unsigned char>(saved[959]), 0xC1);

    editor.clear();
    editor.text_dirty = false;
    // F2 reads the file back over the cells and marks the text dirty.
    press(Facet::KEY_F2);
    EXPECT_TRUE(editor.text_dirty);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(editor.cells), 960), saved);

    // A shorter file fills the first cells only.
    folder.writeFile("ascii.obj", "ab");
    press(Facet::KEY_F2);
    // The two bytes replace only cells 0 and 1, and the rest of the loaded "FIRST" remains.
    EXPECT_EQ(row(editor, 0), padded("abRST"));
}

TEST_F(Editor, AFailedSaveIsLogged) {
    freetype_automaton editor;
    // A directory under the file's name makes the write fail.
    std::filesystem::create_directory(folder.path() + "/ascii.obj");
    testing::internal::CaptureStderr();
    press(Facet::KEY_F1);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Could not write ascii.obj"), std::string::npos) << log;
}

TEST_F(Editor, ListensAgainAfterARoomChange) {
    freetype_automaton editor;
    room_auto* room = new room_auto("", true);
    room->insert();
    room->die();
    press('k', u'k');
    EXPECT_EQ(editor.cells[0], 'k');
    // One registration each for key-up and key-down, not more.
    release(Facet::KEY_LCTRL);
    // 'k' moves the cursor from 0 to 1, and releasing control moves it to 2. A handler registered
    // twice would step twice per event.
    EXPECT_EQ(editor.x, 2);

    // A dead editor is not registered again.
    editor.die();
    room_auto* second = new room_auto("", true);
    second->insert();
    second->die();
    // After die, the second room change adds no entry for the editor.
    for (const Facet::EventEntry& entry : core.getInput()->handlerEntries)
        EXPECT_NE(entry.handler, static_cast<Facet::EventHandler*>(&editor));
}

// ---- Offsets of any size ----

// Every offset places the display without overflow: an ordinary one shifts the centred grid, and one
// that would take the grid past what a 32-bit position holds leaves it at the nearest position that
// does. Glyphs and plane follow the placement.
TEST_F(DisplayOnStub, AnyOffsetKeepsThePlacementInRange) {
    struct Case {
        // ox and oy are the offset applied; x and y are the expected grid corner.
        int ox, oy;
        int x, y;
    };
    const Case cases[] = {
        {0, 0, 80, 16},
        {10, -4, 90, 12},
        {-100, 30, -20, 46},
        {INT_MAX, 0, INT_MAX, 16},
        {0, INT_MAX, 80, INT_MAX},
        {INT_MAX - 81, INT_MAX - 16, INT_MAX - 1, INT_MAX},
        {INT_MIN, INT_MIN, INT_MIN + 80, INT_MIN + 16},
        {INT_MIN, INT_MAX, INT_MIN + 80, INT_MAX},
    };
    type_automaton* display = new type_automaton();
    display->insert();
    // This is the only non-space cell, so polygon 0 is cell (39, 23), the grid's far corner.
    display->set(39, 23, static_cast<unsigned char>('A'), false);
    for (const Case& c : cases) {
        // Each offset is added to the centred corner (80, 16), so -100 gives -20. 80 + INT_MAX -
        // 81 is INT_MAX - 1, still in range, while 80 + INT_MAX would exceed it and stays at
        // INT_MAX. INT_MIN plus 80 needs no limit.
        display->apply_offset(c.ox, c.oy);
        EXPECT_EQ(display->factor(), 4);
        EXPECT_EQ(app::col40xo, c.x) << c.ox;
        EXPECT_EQ(app::col40yo, c.y) << c.oy;
        display->displayScene()->Render();
        Facet::Polygon* glyph = display->displayScene()->glyphMesh->getPolygon(0);
        // The expected positions are computed in double, so a glyph beyond INT_MAX is compared
        // without overflow. Column 39 starts 7 * 4 * 39 = 1092 right of the corner, and the grid's
        // bottom is 8 * 4 * 24 = 768 below it.
        EXPECT_EQ(glyph->getVertex(0)->x, 7.0 * 4 * 39 + c.x) << c.ox;
        EXPECT_EQ(glyph->getVertex(2)->y, 8.0 * 4 * 24 + c.y) << c.oy;
        Facet::Polygon* plane = display->displayScene()->planeMesh->getPolygon(0);
        EXPECT_EQ(plane->getVertex(0)->x, double(c.x)) << c.ox;
        EXPECT_EQ(plane->getVertex(2)->y, 192.0 * 4 + c.y) << c.oy;
    }
    delete display;
}
