// The character display drawn by the core's frame on a real GL context (SDL's offscreen driver with
// Mesa's software rasteriser), with the sample game's glyph atlas: text reads back as the atlas's
// glyphs at the display's placement, pixel-plane fills show on the next frame, and an offset moves
// glyphs and plane together.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <memory>
#include <sstream>
#include <string>

#include "FacetCoreServices.h"
#include "FacetImage.h"
#include "FacetMaterialManager.h"
#include "FacetRenderer.h"
#include "FacetResourceManager.h"
#include "GLDriverPinning.h"
#include "Win32CoreHarness.h"
#include "dos.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// On 640 by 480 each glyph pixel is 2 by 2 and the grid's corner is at (40, 48).
constexpr int kScale = 2;
constexpr int kLeft = 40;
constexpr int kTop = 48;

class DisplayDraw : public testing::Test {
protected:
    DisplayDraw() : harness(FacetTest::CoreOptions{kWidth, kHeight}) {
        app::cor = harness.core;
        savedWidth = app::surface_width;
        savedHeight = app::surface_height;
        app::surface_width = kWidth;
        app::surface_height = kHeight;
        harness.core->getServices()->getResourceManager()->addArchive(BRINDLEWICK_GAME_DIR
                                                                      "/Internal/media.pak");
        harness.core->getServices()->getRenderer()->setClearColor(0, 0, 0);
        atlas = std::make_unique<Facet::Image>(Facet::String("media/english.png"));
        display = new type_automaton();
        display->insert();
    }
    ~DisplayDraw() override {
        delete display;
        run_automata();
        // The material manager keeps the atlas it loaded; it goes with the test.
        harness.core->getServices()->getMaterialManager()->deleteTexture(TypeScene::english());
        TypeScene::forget_english();
        app::cor = nullptr;
        app::surface_width = savedWidth;
        app::surface_height = savedHeight;
    }

    // One frame of the services' drawing, left in the back buffer for reading.
    void drawFrame() {
        harness.core->getServices()->getRenderer()->BeginRender();
        harness.core->getServices()->Update(0);
    }
    // The colour at a surface position (origin top left) as 0xRRGGBB.
    static unsigned int colourAt(int x, int y) {
        unsigned char p[4] = {0, 0, 0, 0};
        glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2];
    }
    // Whether the atlas pixel (px, py) of the code's cell (py from the cell's top) is part of the glyph.
    bool atlasInk(unsigned char code, int px, int py) const {
        int x = (code % 16) * 8 + px;
        int pictureRow = (code / 16) * 8 + py;
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(atlas->getPixels());
        return bytes[((127 - pictureRow) * 128 + x) * 4 + 3] > 127;
    }
    // Compares the drawn cell (column, row) with the atlas's glyph at the placement shifted by (dx, dy);
    // describes every pixel that differs.
    std::string cellDifferences(int column, int row, unsigned char code, int dx = 0, int dy = 0) const {
        std::ostringstream out;
        for (int py = 0; py < 8; py++)
            for (int px = 0; px < 7; px++) {
                int x = kLeft + dx + kScale * (7 * column + px) + kScale / 2;
                int y = kTop + dy + kScale * (8 * row + py) + kScale / 2;
                unsigned int expected = atlasInk(code, px, py) ? 0xFFFFFF : 0x000000;
                unsigned int got = colourAt(x, y);
                if (got != expected)
                    out << " (" << px << "," << py << ") got " << std::hex << got << std::dec;
            }
        return out.str();
    }

    FacetTest::Win32CoreHarness harness;
    std::unique_ptr<Facet::Image> atlas;
    type_automaton* display = nullptr;
    int savedWidth = 0;
    int savedHeight = 0;
};

} // namespace

TEST_F(DisplayDraw, TextReadsBackAsTheAtlasGlyphsAtThePlacement) {
    ASSERT_TRUE(atlas->isLoaded());
    const std::string text = "HELLO";
    display->set(3, 5, text, false);
    display->set(10, 5, "HI", true);
    drawFrame();
    int inked = 0;
    for (size_t i = 0; i < text.size(); i++) {
        unsigned char code = static_cast<unsigned char>(text[i]);
        EXPECT_EQ(cellDifferences(3 + static_cast<int>(i), 5, code), "") << "letter " << text[i];
        for (int py = 0; py < 8; py++)
            for (int px = 0; px < 7; px++) inked += atlasInk(code, px, py);
    }
    EXPECT_GT(inked, 20) << "the atlas holds glyphs";
    EXPECT_EQ(cellDifferences(10, 5, 0xC8), "") << "inverse H";
    EXPECT_EQ(cellDifferences(11, 5, 0xC9), "") << "inverse I";
    EXPECT_EQ(colourAt(kLeft - 1, kTop + kScale * 8 * 5 + 1), 0u) << "nothing left of the grid";
}

TEST_F(DisplayDraw, AFillShowsOnTheNextFrameAndAnOffsetMovesGlyphsAndPlaneTogether) {
    display->set(0, 0, "H", false);
    drawFrame();
    // Plane pixel (110, 55) lies on no glyph.
    int planeX = kLeft + kScale * 110 + 1, planeY = kTop + kScale * 55 + 1;
    EXPECT_EQ(colourAt(planeX, planeY), 0u);

    display->pxfill(0xFF0000FF, 100, 50, 20, 10);
    drawFrame();
    EXPECT_EQ(colourAt(planeX, planeY), 0xFF0000u) << "the fill shows";
    EXPECT_EQ(colourAt(kLeft + kScale * 99 + 1, planeY), 0u);

    display->apply_offset(10, 4);
    drawFrame();
    EXPECT_EQ(cellDifferences(0, 0, 'H', 10, 4), "") << "glyphs moved without a cell change";
    EXPECT_EQ(colourAt(planeX + 10, planeY + 4), 0xFF0000u);
    EXPECT_EQ(colourAt(kLeft + kScale * 119 + 1 + 10, planeY + 4), 0xFF0000u) << "plane moved as far";
    EXPECT_EQ(colourAt(kLeft + kScale * 120 + 1 + 10, planeY + 4), 0u);
}

TEST_F(DisplayDraw, GlyphsDrawUntexturedOnceAScriptDeletedTheAtlas) {
    display->set(0, 0, "H", false);
    drawFrame();
    // The atlas is a managed texture, which a script reaches and may delete (delete_Texture).
    delete TypeScene::english();
    drawFrame();
    EXPECT_EQ(TypeScene::english(), nullptr);
    int px = 0, py = 0;
    while (atlasInk('H', px, py) && ++px < 7) {
    }
    ASSERT_LT(px, 7) << "the glyph's top row has a pixel without ink";
    EXPECT_EQ(colourAt(kLeft + kScale * px + 1, kTop + kScale * py + 1), 0xFFFFFFu)
        << "the cell's quad in its own white";
}

TEST_F(DisplayDraw, OnlyTheShownDisplayDraws) {
    display->set(0, 0, "H", false);
    type_automaton* second = new type_automaton();
    second->insert();
    drawFrame();
    EXPECT_EQ(cellDifferences(0, 0, ' '), "") << "the second display shows, and it is empty";
    delete second;
    EXPECT_EQ(type_automaton::singleton(), nullptr);
    drawFrame();
    EXPECT_EQ(cellDifferences(0, 0, ' '), "") << "with the shown display deleted nothing is drawn";
}
