// Makes the character display's glyph atlas from a monospaced TrueType font: a 128 by 128 PNG of 16 by
// 16 cells of 8 by 8 pixels, code k in column k mod 16 and row k div 16 from the top. The 96 codes 32
// to 127 hold the glyphs in white on transparent; codes 160 to 255 hold the same glyphs inverted (a white
// cell with the glyph cut out). Only the left 7 columns of a cell are shown by the display.
// Usage: make_atlas <font.ttf> <out.png>
#include <cstdio>

#include "FacetFont.h"
#include "FacetImage.h"
#include "FacetLabel.h"

namespace {

constexpr int kCell = 8;
constexpr int kGlyphWidth = 7;
constexpr int kFontSize = 8;

// Row y of a cell counted from the top, in the image's rows (whose last row is the picture's top).
int imageRow(int code, int y) {
    return 127 - ((code / 16) * kCell + y);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_atlas <font.ttf> <out.png>\n");
        return 2;
    }
    Facet::Font font(argv[1]);
    if (!font.isValid()) {
        std::fprintf(stderr, "make_atlas: cannot read the font %s\n", argv[1]);
        return 1;
    }
    Facet::Image atlas(128, 128, 1);
    for (int code = 32; code < 128; code++) {
        char text[2] = {static_cast<char>(code), '\0'};
        Facet::Label glyph(&font, text, kFontSize, 1);
        int width = static_cast<int>(glyph.getWidth());
        int height = static_cast<int>(glyph.getHeight());
        int left = (code % 16) * kCell;
        for (int y = 0; y < kCell; y++) {
            // The label's baseline lies on its pixel row kFontSize: its rows 1..8 fill the cell.
            int labelRow = y + 1;
            for (int x = 0; x < kGlyphWidth; x++) {
                bool on = false;
                if (labelRow < height && x < width) on = glyph.getPixel(x, labelRow).a > 0.5;
                atlas.setPixel(left + x, imageRow(code, y), 1, 1, 1, on ? 1 : 0);
                atlas.setPixel(left + x, imageRow(code + 128, y), 1, 1, 1, on ? 0 : 1);
            }
        }
    }
    if (!atlas.savePNG(argv[2])) {
        std::fprintf(stderr, "make_atlas: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
