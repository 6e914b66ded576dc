#include "FacetLabel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "FacetCoreServices.h"
#include "FacetLogger.h"
#include "FacetRenderer.h"

namespace Facet {

namespace {

constexpr unsigned char kTab = 9;
constexpr unsigned char kSpace = 32;
// A tab moves the pen by this many spaces.
constexpr int kSpacesPerTab = 4;
// Room the measured width leaves after the last glyph.
constexpr int kWidthMargin = 5;

// Whole pixels of a 26.6 fixed-point value, the fraction dropped towards minus infinity.
int64_t wholePixels(FT_Pos value) {
    const int64_t v = value;
    return v >= 0 ? v / 64 : -((-v + 63) / 64);
}

// A value in 0..255 units cut to a byte. Out of range (a colour channel beyond 0..1) the low byte of
// the truncated value is kept, as the engine's colour packing does; NaN and values beyond 32 bits give 0.
unsigned char truncatedByte(double value) {
    const double truncated = std::trunc(value);
    if (!(truncated > -2147483648.0 && truncated < 2147483648.0)) return 0;
    return static_cast<unsigned char>(static_cast<unsigned int>(static_cast<int>(truncated)) & 0xFFu);
}

int clampToInt(int64_t value) {
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

// The largest text size: the em square of a larger one alone would hold more pixels than a label
// may, and the font rasteriser would make glyph images of hundreds of megabytes.
constexpr int64_t kLargestSize = 4096;

// The largest side a texture can have: the renderer's while there is one, else the engine's limit.
int64_t largestTextureSide() {
    CoreServices* services = CoreServices::getExistingInstance();
    Renderer* renderer = services ? services->getRenderer() : nullptr;
    const int side = renderer ? renderer->getMaxTextureSize() : Renderer::kLargestTextureSide;
    return side > 0 ? side : Renderer::kLargestTextureSide;
}

// Each byte is one character. Bytes of multi-byte UTF-8 sequences name no character on their own,
// so they show the font's missing-character glyph.
FT_UInt glyphIndexOf(FT_Face face, unsigned char byte) {
    return byte < 0x80 ? FT_Get_Char_Index(face, byte) : 0;
}

bool loadGlyph(FT_Face face, FT_UInt glyph) {
    return FT_Load_Glyph(face, glyph, FT_LOAD_TARGET_LIGHT) == 0;
}

// The glyph that sets the pen's step for the byte (a tab steps by the space glyph); false when it
// cannot be loaded, so the byte takes no room.
bool loadStepGlyph(FT_Face face, unsigned char byte, FT_UInt& glyph) {
    glyph = byte == kTab ? FT_Get_Char_Index(face, kSpace) : glyphIndexOf(face, byte);
    return loadGlyph(face, glyph);
}

// The pen's step for the byte whose step glyph is loaded.
int64_t stepOf(FT_Face face, unsigned char byte) {
    const int64_t advance = wholePixels(face->glyph->advance.x);
    return byte == kTab ? kSpacesPerTab * advance : advance;
}

// A face of the font, with its pixel size set, or null when the font has none.
FT_Face sizedFace(Font* font, int size) {
    if (!font || !font->isValid()) return nullptr;
    FT_Face face = font->getFace();
    // Width 0 follows the height.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
    return face;
}

// Coverage 0..255 of bitmap pixel (row, column), whichever of the two bitmap formats FreeType gave.
unsigned int coverageAt(const FT_Bitmap& bitmap, const unsigned char* row, unsigned int column) {
    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
        return (row[column >> 3] >> (7 - (column & 7))) & 1 ? 255 : 0;
    return row[column];
}

// The glyph steps of the bytes plus the margin. The walk stops at the first byte whose pen position
// is limit or more; count is then the bytes walked, else all of them.
int64_t measureWidth(FT_Face face, const std::string& bytes, int64_t limit, size_t& count) {
    int64_t pen = 0;
    FT_UInt glyph;
    count = bytes.size();
    for (size_t i = 0; i < bytes.size(); i++) {
        if (pen >= limit) {
            count = i;
            break;
        }
        const unsigned char byte = static_cast<unsigned char>(bytes[i]);
        if (loadStepGlyph(face, byte, glyph)) pen += stepOf(face, byte);
    }
    return pen + kWidthMargin;
}

// The highest monochrome glyph top of the first count bytes, never below 0.
int measureTop(FT_Face face, const std::string& bytes, size_t count) {
    int top = 0;
    for (size_t i = 0; i < count; i++) {
        if (!loadGlyph(face, glyphIndexOf(face, static_cast<unsigned char>(bytes[i])))) continue;
        if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) == 0)
            top = std::max(top, face->glyph->bitmap_top);
    }
    return top;
}

} // namespace

Label::Label(Font* font, const String& text, int size, int antiAliasMode, bool premultiply)
    : Image(), premultiply(premultiply), textWidth(0), textHeight(0), antiAliasMode(antiAliasMode),
      size(size), font(font) {
    setText(text);
}

Label::~Label() {}

int Label::getTextWidth(Font* font, const String& text, int size) {
    FT_Face face = sizedFace(font, size);
    if (!face) return 0;
    size_t count;
    return clampToInt(measureWidth(face, text.getSTLString(), std::numeric_limits<int64_t>::max(), count));
}

int Label::getTextHeight(Font* font, const String& text, int size) {
    FT_Face face = sizedFace(font, size);
    if (!face) return 0;
    return measureTop(face, text.getSTLString(), text.getSTLString().size());
}

void Label::setText(const String& newText) {
    text = newText;
    Font* drawnWith = font.get();
    if (!drawnWith || !drawnWith->isValid()) return;

    textWidth = 0;
    textHeight = 0;
    const int64_t side = largestTextureSide();
    const int64_t largestSize = std::min(side, kLargestSize);
    if (size < 0 || size > largestSize) {
        Logger::log("Label: a text size of %d pixels is outside 0 to %lld; nothing drawn\n", size,
                    static_cast<long long>(largestSize));
        createEmpty(1, 1);
        return;
    }
    FT_Face face = sizedFace(drawnWith, size);
    const std::string& bytes = text.getSTLString();
    // Bytes whose pen position is past the largest side by the size or more are not measured: a glyph
    // reaches left of its pen by less than its size, so none of them could show.
    size_t measured;
    const int64_t width = measureWidth(face, bytes, side + size, measured);
    const int64_t height = int64_t{measureTop(face, bytes, measured)} + size;
    const int64_t imageHeight = std::min(height, side);
    const int64_t imageWidth = std::min({width, side, kLargestImageArea / std::max<int64_t>(imageHeight, 1)});
    // A text cut to the image stops where no later glyph can show.
    const bool cut = measured < bytes.size() || imageWidth < width;
    const int64_t penLimit = cut ? imageWidth + size : std::numeric_limits<int64_t>::max();
    // A text of the same size is drawn into the cleared pixels it has.
    if (pixels && this->width == imageWidth && this->height == imageHeight)
        std::memset(pixels, 0,
                    static_cast<size_t>(imageWidth * imageHeight) * static_cast<size_t>(pixelSize));
    else
        createEmpty(static_cast<unsigned int>(imageWidth), static_cast<unsigned int>(imageHeight));

    int64_t pen = 0;
    FT_UInt previous = 0;
    for (size_t i = 0; i < bytes.size() && pen < penLimit; i++) {
        const unsigned char byte = static_cast<unsigned char>(bytes[i]);
        FT_UInt glyph = 0;
        if (byte != kTab) {
            glyph = glyphIndexOf(face, byte);
            FT_Vector kerning;
            if (previous && glyph && FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &kerning) == 0)
                pen += wholePixels(kerning.x);
        }
        if (!loadStepGlyph(face, byte, glyph)) continue;
        if (byte != kTab) {
            const FT_Render_Mode mode = antiAliasMode == 0 ? FT_RENDER_MODE_LIGHT : FT_RENDER_MODE_MONO;
            if ((antiAliasMode == 0 || antiAliasMode == 1) && FT_Render_Glyph(face->glyph, mode) == 0) {
                drawGlyph(face->glyph, pen, getColorForIndex(static_cast<unsigned int>(i)));
                textHeight = std::max(textHeight, static_cast<double>(face->glyph->bitmap_top));
            }
        }
        pen += stepOf(face, byte);
        textWidth = static_cast<double>(pen);
        previous = glyph;
    }
}

void Label::drawGlyph(FT_GlyphSlot glyph, int64_t penX, const Color& color) {
    const FT_Bitmap& bitmap = glyph->bitmap;
    if (!pixels || (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO))
        return;
    // A negative pitch means the rows run upwards in memory, the buffer starting at the bottom row.
    const ptrdiff_t pitch = bitmap.pitch;
    const unsigned char* topRow = bitmap.buffer + (pitch < 0 ? -pitch * (ptrdiff_t{bitmap.rows} - 1) : 0);
    unsigned char* image = reinterpret_cast<unsigned char*>(pixels);
    const unsigned char red = truncatedByte(color.r * 255.0);
    const unsigned char green = truncatedByte(color.g * 255.0);
    const unsigned char blue = truncatedByte(color.b * 255.0);

    for (unsigned int r = 0; r < bitmap.rows; r++) {
        const int64_t y = int64_t{size} - glyph->bitmap_top + r;
        if (y < 0 || y >= int64_t{height}) continue;
        const unsigned char* row = topRow + pitch * static_cast<ptrdiff_t>(r);
        for (unsigned int k = 0; k < bitmap.width; k++) {
            const int64_t x = penX + glyph->bitmap_left + k;
            if (x < 0 || x >= int64_t{width}) continue;
            unsigned char* pixel = image + (static_cast<size_t>(y) * width + static_cast<size_t>(x)) * 4;
            const unsigned int coverage = coverageAt(bitmap, row, k);
            if (antiAliasMode == 1) {
                // Monochrome pixels are either empty or solid, whatever the colour's alpha.
                pixel[0] = red;
                pixel[1] = green;
                pixel[2] = blue;
                pixel[3] = coverage ? 255 : 0;
                continue;
            }
            // Alpha accumulates where glyph boxes overlap; the colour is the last glyph's.
            const unsigned char alpha = truncatedByte(std::min(255u, pixel[3] + coverage) * color.a);
            if (premultiply) {
                pixel[0] = truncatedByte(color.r * 255.0 * alpha / 255.0);
                pixel[1] = truncatedByte(color.g * 255.0 * alpha / 255.0);
                pixel[2] = truncatedByte(color.b * 255.0 * alpha / 255.0);
            } else {
                pixel[0] = red;
                pixel[1] = green;
                pixel[2] = blue;
            }
            pixel[3] = alpha;
        }
    }
}

void Label::setColorForRange(const Color& color, unsigned int rangeStart, unsigned int rangeEnd) {
    colorRanges.push_back(ColorRange(color, rangeStart, rangeEnd));
}

void Label::clearColors() {
    colorRanges.clear();
}

Color Label::getColorForIndex(unsigned int index) const {
    for (const ColorRange& range : colorRanges)
        if (range.rangeStart <= index && index <= range.rangeEnd) return range.color;
    return Color(1.0, 1.0, 1.0, 1.0);
}

} // namespace Facet
