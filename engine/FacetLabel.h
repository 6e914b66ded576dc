// One line of text rasterised with a font into an RGBA image. Screen and scene labels own one and
// turn its pixels into a texture after every setText; scripts make them and measure text with them.
#pragma once

#include <cstdint>
#include <vector>

#include "FacetColor.h"
#include "FacetFont.h"
#include "FacetImage.h"
#include "FacetString.h"

namespace Facet {

// A colour for the characters first..last (both inclusive), counted in bytes of the UTF-8 text.
class ColorRange {
public:
    ColorRange(const Color& color, unsigned int rangeStart, unsigned int rangeEnd)
        : color(color), rangeStart(rangeStart), rangeEnd(rangeEnd) {}

    Color color;
    unsigned int rangeStart;
    unsigned int rangeEnd;
};

class Label : public Image {
public:
    // The most pixels a label's image may hold: 64 MB of RGBA.
    static constexpr int64_t kLargestImageArea = int64_t{4096} * 4096;

    // Anti-alias mode 0 draws 8-bit coverage, 1 monochrome pixels, any other value nothing. The font
    // is borrowed and may be null; once a script deletes it the label has none. The text is rendered
    // at once.
    Label(Font* font, const String& text, int size, int antiAliasMode, bool premultiply = false);
    virtual ~Label();

    // Stores the text and renders it, every byte of its UTF-8 form one glyph, the baseline on pixel
    // row size. Without a font with a face only the text changes. Glyph pixels falling outside the
    // image are clipped.
    // The image is never wider or higher than the largest texture side, nor holds more pixels than
    // kLargestImageArea: a text that would pass them is drawn as far as it fits, the image as large as
    // may be and the glyphs past its right edge left out. A size below 0, above the largest side or
    // above 4096 (whose em square alone would pass kLargestImageArea) draws nothing: the image is one
    // transparent pixel, with one log line.
    void setText(const String& text);
    const String& getText() const { return text; }
    // Null without one, and once it was deleted.
    Font* getFont() const { return font.get(); }

    // Of the last rendering: the pen position after the last glyph, and the highest glyph top above
    // the baseline (never below 0).
    double getTextWidth() const { return textWidth; }
    double getTextHeight() const { return textHeight; }

    // What the image is sized from: the glyph advances (a tab counts four spaces, no kerning) plus 5,
    // and the highest monochrome glyph top. 0 when the font has no face.
    static int getTextWidth(Font* font, const String& text, int size);
    static int getTextHeight(Font* font, const String& text, int size);

    // Ranges take effect at the next setText. A character outside every range is opaque white; where
    // ranges overlap, the one added first wins.
    void setColorForRange(const Color& color, unsigned int rangeStart, unsigned int rangeEnd);
    void clearColors();
    Color getColorForIndex(unsigned int index) const;

    // The class of the entity that made the label and deletes it with itself (ScreenLabel,
    // SceneLabel); null for a label nobody holds. The binding refuses a script's deletion of a held one.
    const char* heldBy = nullptr;

private:
    // Writes every pixel of the rendered glyph's box, its origin at the pen on the baseline.
    void drawGlyph(FT_GlyphSlot glyph, int64_t penX, const Color& color);

    std::vector<ColorRange> colorRanges;
    bool premultiply;
    double textWidth;
    double textHeight;
    int antiAliasMode;
    int size;
    String text;
    Watched<Font> font;
};

} // namespace Facet
