/*
 * Provides three layers of a retro display. The first is a pixel buffer of 32-bit pixels with
 * clipped fill, copy and combine operations. The second is a character display that keeps a grid
 * of character cells on top of a 280 by 192 pixel plane, placed on the surface at an integer scale
 * and an offset held in the app::col40 values. The third is a key-driven editor that writes into
 * those cells at a cursor. Mutators only set text_dirty, offset_dirty or gfx_dirty;
 * TypeScene::Render reads the flags each frame, rebuilds or uploads what changed and clears them.
 * Only the display last inserted is drawn.
 */
#include "dos.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <physfs.h>

#include "FacetCore.h"
#include "FacetCoreInput.h"
#include "FacetCoreServices.h"
#include "FacetImage.h"
#include "FacetInputEvent.h"
#include "FacetLogger.h"
#include "FacetMaterialManager.h"
#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetRenderDataArray.h"
#include "FacetRenderer.h"
#include "FacetTexture.h"

// Null gives an empty string instead of constructing std::string from a null pointer.
std::string S(const char* text) {
    return text ? std::string(text) : std::string();
}

namespace {

// Saturates, so 64-bit coordinate arithmetic never wraps when narrowed back to int.
int clampToInt(long long value) {
    return static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, value)));
}

// Byte k of the pixel, counting from the low byte; the code treats byte 3 as alpha, e.g.
// 0x80FF0000 has alpha 0x80.
uint8_t channel(uint32_t pixel, int k) {
    return static_cast<uint8_t>(pixel >> (8 * k));
}

// The inverse of channel: c[0] becomes the low byte, so four bytes in memory order give one pixel.
uint32_t fromChannels(const uint8_t c[4]) {
    return uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 24;
}

} // namespace

// ---- Pixel buffer ----

gfxcontainer::gfxcontainer(int w, int h) : w(0), h(0), gfx_dirty(false) {
    // pxclear also sets gfx_dirty, so the first render uploads the plane.
    init(w, h);
    pxclear();
}

// Negative sizes become 0, and entries added by the resize start at 0.
void gfxcontainer::init(int newW, int newH) {
    w = std::max(newW, 0);
    h = std::max(newH, 0);
    pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
}

// Rows actually backed by storage, which can be fewer than h; returns 0 when either side is 0,
// which also keeps the division safe.
int gfxcontainer::stored_rows() const {
    if (w <= 0 || h <= 0) return 0;
    return static_cast<int>(std::min<size_t>(static_cast<size_t>(h), pixels.size() / static_cast<size_t>(w)));
}

bool gfxcontainer::stored(int x, int y) const {
    return x >= 0 && x < w && y >= 0 && y < stored_rows();
}

// Outside the stored area this returns the zeroed scratch word, so stray writes are discarded and
// callers need no bounds check.
uint32_t& gfxcontainer::px(int x, int y) {
    if (stored(x, y)) return pixels[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(w)];
    scratch = 0;
    return scratch;
}

uint32_t gfxcontainer::px(int x, int y) const {
    if (!stored(x, y)) return 0;
    return pixels[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(w)];
}

// Tests against the declared h, not the stored rows.
bool gfxcontainer::within(int x, int y) const {
    return x >= 0 && x < w && y >= 0 && y < h;
}

// A pixel counts as set when its alpha byte is nonzero.
bool gfxcontainer::pxhas(int x, int y) const {
    return stored(x, y) && channel(px(x, y), 3) != 0;
}

Facet::Color gfxcontainer::pxc(int x, int y) const {
    return Facet::Color(static_cast<unsigned int>(px(x, y)));
}

// Marks the buffer dirty even when the point is outside.
void gfxcontainer::pxset(int x, int y, bool on) {
    if (stored(x, y)) px(x, y) = on ? kOn : kOff;
    gfx_dirty = true;
}

void gfxcontainer::pxclear() {
    std::fill(pixels.begin(), pixels.end(), 0u);
    gfx_dirty = true;
}

void gfxcontainer::pxfill(unsigned int colour, int x, int y, int w, int h) {
    // A negative size as given selects the whole width or height; one that clipping at the left or top
    // edge makes empty or negative leaves nothing to fill.
    long long X = x, Y = y, W = w, H = h;
    // Example on a buffer 280 wide: x=-3, w=10 fills columns 0..6; x=100, w=-1 takes W=280 and is
    // then cut to 180.
    bool wholeWidth = W < 0, wholeHeight = H < 0;
    if (X < 0) {
        if (!wholeWidth) W += X;
        X = 0;
    }
    if (Y < 0) {
        if (!wholeHeight) H += Y;
        Y = 0;
    }
    if (wholeWidth) W = this->w;
    if (wholeHeight) H = this->h;
    // Clip the right and bottom edges; rows are limited to the stored rows.
    W = std::min<long long>(W, this->w - X);
    H = std::min<long long>(H, stored_rows() - Y);
    // Set before the empty check, so an empty fill still causes a re-upload.
    gfx_dirty = true;
    if (W <= 0 || H <= 0) return;
    for (long long row = Y; row < Y + H; row++) {
        uint32_t* start = &pixels[static_cast<size_t>(X + row * this->w)];
        std::fill(start, start + W, static_cast<uint32_t>(colour));
    }
}

// Clips a destination rectangle and a source rectangle together and writes the results back
// through the references, even when they come out empty. A negative size takes the source's full
// size, and a negative destination origin moves the source origin by the same amount. Example:
// x=-5, sx=0, w=20 gives x=0, sx=5, with w capped by both widths. Returns whether anything
// remains.
bool gfxcontainer::fix(const gfxcontainer* src, int& x, int& y, int& sx, int& sy, int& w, int& h) const {
    if (!src) return false;
    long long X = x, Y = y, SX = sx, SY = sy, W = w, H = h;
    if (W < 0) W = src->w;
    if (H < 0) H = src->h;
    if (X < 0) {
        SX -= X;
        X = 0;
    }
    if (Y < 0) {
        SY -= Y;
        Y = 0;
    }
    if (SX < 0) {
        W += SX;
        SX = 0;
    }
    if (SY < 0) {
        H += SY;
        SY = 0;
    }
    W = std::min<long long>(W, this->w - X);
    H = std::min<long long>(H, stored_rows() - Y);
    W = std::min<long long>(W, src->w - SX);
    H = std::min<long long>(H, src->stored_rows() - SY);
    // Clamped because shifting the source origin by a negative destination origin can pass
    // INT_MAX.
    x = clampToInt(X);
    y = clampToInt(Y);
    sx = clampToInt(SX);
    sy = clampToInt(SY);
    w = clampToInt(W);
    h = clampToInt(H);
    return W > 0 && H > 0;
}

// Calls combine(destination, source) for each pixel of the clipped rectangle, row by row; nothing
// is marked dirty when the clip is empty.
template <typename Combine>
void gfxcontainer::combine_rect(const gfxcontainer* src, int x, int y, int sx, int sy, int w, int h,
                                Combine combine) {
    if (!fix(src, x, y, sx, sy, w, h)) return;
    for (int i = 0; i < h; i++)
        for (int j = 0; j < w; j++) combine(px(x + j, y + i), src->px(sx + j, sy + i));
    gfx_dirty = true;
}

void gfxcontainer::pxcopy(const gfxcontainer* src, int x, int y, int sx, int sy, int w, int h) {
    if (!fix(src, x, y, sx, sy, w, h)) return;
    for (int i = 0; i < h; i++) {
        const uint32_t* from = &src->pixels[static_cast<size_t>(sx) + static_cast<size_t>(sy + i) * src->w];
        uint32_t* to = &pixels[static_cast<size_t>(x) + static_cast<size_t>(y + i) * this->w];
        // memmove, so the source and destination ranges may overlap when src is this buffer.
        std::memmove(to, from, static_cast<size_t>(w) * sizeof(uint32_t));
    }
    gfx_dirty = true;
}

void gfxcontainer::pxcopy_xor(const gfxcontainer* src, int x, int y, int sx, int sy, int w, int h) {
    // Only the three colour bytes are XORed; the destination alpha stays.
    combine_rect(src, x, y, sx, sy, w, h, [](uint32_t& d, uint32_t s) { d ^= s & 0x00FFFFFFu; });
}

void gfxcontainer::pxcopy_invert(const gfxcontainer* src, int x, int y, int sx, int sy, int w, int h) {
    // The destination becomes the source with its colour bytes inverted, keeping the source alpha.
    combine_rect(src, x, y, sx, sy, w, h, [](uint32_t& d, uint32_t s) { d = s ^ 0x00FFFFFFu; });
}

void gfxcontainer::pxcopy_blend(const gfxcontainer* src, int x, int y, int sx, int sy, int w, int h) {
    combine_rect(src, x, y, sx, sy, w, h, [](uint32_t& d, uint32_t s) {
        // Channels are scaled by 1/256, so 255 gives about 0.996. Opaque 255 over 0 gives
        // 255/256·255/256·256 ≈ 254.004, stored as 254. The alpha is da·(1−sa)+sa, which stays
        // below 1 and so fits a byte.
        float sa = channel(s, 3) / 256.0f;
        float keep = 1.0f - sa;
        uint8_t out[4];
        for (int k = 0; k < 3; k++) {
            float dk = channel(d, k) / 256.0f;
            float sk = channel(s, k) / 256.0f;
            float kept = dk * keep;
            float added = sk * sa;
            float sum = kept + added;
            out[k] = static_cast<uint8_t>(static_cast<int>(sum * 256.0f));
        }
        float da = channel(d, 3) / 256.0f;
        float kept = da * keep;
        float sum = kept + sa;
        out[3] = static_cast<uint8_t>(static_cast<int>(sum * 256.0f));
        d = fromChannels(out);
    });
}

void gfxcontainer::pxcopy_threshold(const gfxcontainer* src, double t, int x, int y, int sx, int sy, int w,
                                    int h) {
    // 765 is three times 255, the largest channel sum, so t acts as a fraction. For t=0.5 the
    // limit is 382.5, and a source pixel whose channels are 200, 100 and 90 (sum 390) turns on.
    double limit = t * 765;
    combine_rect(src, x, y, sx, sy, w, h, [limit](uint32_t& d, uint32_t s) {
        int sum = channel(s, 0) + channel(s, 1) + channel(s, 2);
        d = sum > limit ? kOn : kOff;
    });
}

// Swaps pixels between two buffers; other may be this buffer, which load_image uses to swap rows.
void gfxcontainer::pxswap(gfxcontainer* other, int x, int y, int sx, int sy, int w, int h) {
    if (!fix(other, x, y, sx, sy, w, h)) return;
    for (int i = 0; i < h; i++)
        for (int j = 0; j < w; j++) std::swap(px(x + j, y + i), other->px(sx + j, sy + i));
    gfx_dirty = true;
}

void gfxcontainer::load_image(const std::string& file, bool resize) {
    Facet::Image image{Facet::String(file)};
    // A failed load leaves the pixels as they were but still marks the buffer dirty.
    if (!image.isLoaded()) {
        gfx_dirty = true;
        return;
    }
    if (resize) init(image.getWidth(), image.getHeight());
    pxclear();
    size_t imagePixels = static_cast<size_t>(image.getWidth()) * image.getHeight();
    size_t n = std::min(pixels.size(), imagePixels);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(image.getPixels());
    // The image's pixels fill the end of the buffer. Example: a 280×100 image in a 280×192 buffer
    // lands in rows 92..191, bottom row first; the flip below then puts the image's top row at row
    // 0 and its bottom row at row 99.
    size_t first = pixels.size() - n;
    for (size_t i = 0; i < n; i++) pixels[first + i] = fromChannels(bytes + 4 * i);
    // The image keeps its bottom row first; row 0 of the buffer is the top.
    int rows = stored_rows();
    // Swaps row i with row rows−1−i for the upper half of the stored rows.
    for (int i = 0; i < rows / 2; i++) pxswap(this, 0, i, 0, rows - 1 - i, w, 1);
    gfx_dirty = true;
}

// ---- Character display ----

namespace app {
// The placement shared by the display and its scene: the integer scale, then the pixel offset of
// the display's top-left corner.
int col40factor = 0;
int col40xo = 0;
int col40yo = 0;
} // namespace app

namespace {
// The surface size the placement was last computed for.
int placedForWidth = -1;
// Starting at -1 makes the first rinse_offset compute.
int placedForHeight = -1;

// A blank cell: cleared cells hold it, and the scene draws no glyph for it.
constexpr unsigned char kSpace = 0x20;
} // namespace

// The display last inserted; TypeScene draws only for this one.
type_automaton* type_automaton::_singleton = nullptr;

type_automaton::type_automaton()
    : gfxcontainer(280, 192), text_dirty(true), offset_dirty(true), offx(0), offy(0) {
    clear();
}

type_automaton::~type_automaton() {
    // The display owns its scene; the singleton is cleared only when it still points here.
    delete display_scene.get();
    if (_singleton == this) _singleton = nullptr;
}

void type_automaton::insert() {
    automaton::insert();
    // The scene is made once; inserting again only makes this display current again.
    if (!display_scene.get()) display_scene.reset(new TypeScene(this, false));
    _singleton = this;
}

void type_automaton::BackOut() {
    app::Quit();
}

void type_automaton::set(int x, int y, unsigned char code, bool inverse) {
    if (x >= 0 && x < kColumns && y >= 0 && y < kRows)
        cells[y * kColumns + x] = static_cast<unsigned char>(inverse ? code | 0x80 : code);
    text_dirty = true;
}

void type_automaton::set(int x, int y, const std::string& text, bool inverse) {
    if (y >= 0 && y < kRows) {
        for (size_t i = 0; i < text.size(); i++) {
            // Computed in 64 bits so a large x cannot wrap; a negative x drops the leading
            // characters.
            long long column = static_cast<long long>(x) + static_cast<long long>(i);
            if (column >= kColumns) break;
            if (column >= 0) set(static_cast<int>(column), y, static_cast<unsigned char>(text[i]), inverse);
        }
    }
    text_dirty = true;
}

void type_automaton::set_centered(int x, int y, int width, std::string text, bool blank, bool inverse) {
    // With blank set, the whole field is spaced first, clipped to the grid.
    if (blank)
        for (long long column = x; column < static_cast<long long>(x) + width; column++)
            if (column >= 0 && column < kColumns) set(static_cast<int>(column), y, kSpace, inverse);
    if (width < 0) {
        text_dirty = true;
        return;
    }
    // Text too long for the field is cut to width and keeps a closing ']', so "[abcdef]" at width
    // 5 becomes "[abc]".
    if (text.size() > static_cast<size_t>(width)) {
        bool closed = !text.empty() && text.back() == ']';
        text.resize(static_cast<size_t>(width));
        if (closed && width >= 1) text.back() = ']';
    }
    // Centering rounds toward zero: x=0, width 10, "abcd" starts at column 3.
    long long start = static_cast<long long>(x) + (width - static_cast<long long>(text.size())) / 2;
    if (start < INT_MIN || start > INT_MAX) {
        text_dirty = true;
        return;
    }
    set(static_cast<int>(start), y, text, inverse);
}

Facet::String type_automaton::get(int x, int y) const {
    if (x < 0 || x >= kColumns || y < 0 || y >= kRows) return Facet::String();
    // The raw cell, inverse bit included; a zero cell gives empty text.
    unsigned char code = cells[y * kColumns + x];
    if (code == 0) return Facet::String();
    char byte = static_cast<char>(code);
    return Facet::String(&byte, 1);
}

void type_automaton::clear() {
    std::memset(cells, kSpace, sizeof(cells));
    text_dirty = true;
}

void type_automaton::scroll() {
    // Moves every row up one and blanks the bottom row; rscroll does the reverse.
    std::memmove(cells, cells + kColumns, kCells - kColumns);
    std::memset(cells + kCells - kColumns, kSpace, kColumns);
    text_dirty = true;
}

void type_automaton::rscroll() {
    std::memmove(cells + kColumns, cells, kCells - kColumns);
    std::memset(cells, kSpace, kColumns);
    text_dirty = true;
}

void type_automaton::load_text(const std::string& file) {
    text_dirty = true;
    // Reads raw cell bytes through PhysicsFS; a short or missing file leaves the remaining cells
    // as they were, and the dirty flag is set either way.
    PHYSFS_File* in = PHYSFS_openRead(file.c_str());
    if (!in) return;
    PHYSFS_sint64 got = PHYSFS_readBytes(in, cells, sizeof(cells));
    (void)got;
    PHYSFS_close(in);
}

bool type_automaton::save_text(const std::string& file) const {
    // Writes through stdio, not PhysicsFS, so the path is a native one. Open, write and close
    // failures each return false and are logged.
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) {
        Facet::Logger::log("Could not write %s: %s\n", file.c_str(), std::strerror(errno));
        return false;
    }
    bool written = std::fwrite(cells, 1, sizeof(cells), out) == sizeof(cells);
    if (std::fclose(out) != 0) written = false;
    if (!written) Facet::Logger::log("Could not write %s: %s\n", file.c_str(), std::strerror(errno));
    return written;
}

void type_automaton::apply_offset(int ox, int oy) {
    // Only records the offset; the placement is recomputed lazily by rinse_offset.
    offx = ox;
    offy = oy;
    offset_dirty = true;
}

void type_automaton::rinse_offset() {
    using namespace app;
    // Recomputes only when the offset changed or the surface size differs from the last size
    // placed for.
    if (!offset_dirty && placedForWidth == surface_width && placedForHeight == surface_height) return;
    // The largest whole scale at which 280×192 fits. A 1280×800 surface gives 4, x offset
    // (1280−1120)/2=80 and y offset (800−768)/2=16, each plus the applied offset. A surface
    // narrower than 280 gives 0.
    col40factor = std::min(surface_width / 280, surface_height / 192);
    // Worked out in 64 bits: an offset far off the surface keeps the display there, at the nearest
    // position a 32-bit placement can hold, rather than overflowing.
    auto place = [](int side, int cell, int offset) {
        const int64_t centred = (int64_t(side) - int64_t(cell) * col40factor) / 2;
        return static_cast<int>(std::clamp<int64_t>(centred + offset, INT_MIN, INT_MAX));
    };
    col40xo = place(surface_width, 280, offx);
    col40yo = place(surface_height, 192, offy);
    placedForWidth = surface_width;
    placedForHeight = surface_height;
    offset_dirty = false;
}

double type_automaton::factor() {
    rinse_offset();
    return app::col40factor;
}

// ---- The display's scene ----

namespace {
// The atlas is only tried once: a failed load is not retried until forget_english.
bool atlasLoaded = false;
// The material manager's; a script may delete it (it reaches every managed texture), and the glyphs
// are then drawn untextured.
Facet::BorrowedTexture atlas;
} // namespace

TypeScene::TypeScene(type_automaton* display, bool virtualScene)
    : Facet::Scene(virtualScene), display(display), glyphMesh(new Facet::Mesh(0)), planeMesh(nullptr),
      planeTexture(nullptr) {
    // Loads the shared glyph atlas now, if it is not loaded yet.
    english();
}

TypeScene::~TypeScene() {
    // The scene owns its meshes and plane texture, but not the atlas.
    delete glyphMesh;
    delete planeMesh;
    delete planeTexture;
}

Facet::Texture* TypeScene::english() {
    if (atlasLoaded) return atlas;
    atlasLoaded = true;
    Facet::CoreServices* services = Facet::CoreServices::getInstance();
    Facet::Renderer* renderer = services->getRenderer();
    // The atlas loads with filtering mode 0 so glyphs stay sharp, then the renderer's previous
    // mode is restored.
    int filtering = renderer ? renderer->getTextureFilteringMode() : 0;
    if (renderer) renderer->setTextureFilteringMode(0);
    atlas = services->getMaterialManager()->createTextureFromFile("media/english.png", true, false);
    if (renderer) renderer->setTextureFilteringMode(filtering);
    return atlas;
}

void TypeScene::forget_english() {
    // The next english() call loads the atlas again.
    atlasLoaded = false;
    atlas = nullptr;
}

TypeScene::Placement TypeScene::current() {
    return {app::col40factor, app::col40xo, app::col40yo};
}

void TypeScene::clipush(int column, int row, unsigned char code) {
    // In floating point, as the vertices are: the grid may lie anywhere a placement can.
    double f = app::col40factor;
    // Each cell is 7×8 pixels at the current scale.
    double x0 = 7 * f * column + app::col40xo;
    double y0 = 8 * f * row + app::col40yo;
    double x1 = x0 + 7 * f;
    double y1 = y0 + 8 * f;
    // The atlas is read as a 16×16 grid of 1/16 squares. The width 0.0546875 is 7/8 of a square; t
    // counts rows up from the bottom, hence 15 − code/16. Example: code 0x41 gives s0=0.0625,
    // t0=0.6875.
    double s0 = (code % 16) * 0.0625;
    double s1 = s0 + 0.0546875;
    double t0 = (15 - code / 16) * 0.0625;
    double t1 = t0 + 0.0625;
    Facet::Polygon* quad = new Facet::Polygon();
    // The top edge y0 takes t1, so the atlas row is not drawn upside down.
    quad->addVertex(x0, y0, 0, s0, t1);
    quad->addVertex(x1, y0, 0, s1, t1);
    quad->addVertex(x1, y1, 0, s1, t0);
    quad->addVertex(x0, y1, 0, s0, t0);
    glyphMesh->addPolygon(quad);
}

void TypeScene::place_plane() {
    int f = app::col40factor;
    double x0 = app::col40xo, y0 = app::col40yo;
    // One quad covering the whole plane at the current scale; v=0 is at the top, matching buffer
    // row 0 as the first uploaded row.
    double x1 = x0 + 280.0 * f, y1 = y0 + 192.0 * f;
    planeMesh->clearMesh();
    Facet::Polygon* quad = new Facet::Polygon();
    quad->addVertex(x0, y0, 0, 0, 0);
    quad->addVertex(x1, y0, 0, 1, 0);
    quad->addVertex(x1, y1, 0, 1, 1);
    quad->addVertex(x0, y1, 0, 0, 1);
    planeMesh->addPolygon(quad);
    planeAt = current();
}

void TypeScene::Render(Facet::Camera*) {
    // Only the current display is drawn, so a display left behind by another insert draws nothing.
    if (display != type_automaton::singleton()) return;
    Facet::Renderer* renderer = Facet::CoreServices::getInstance()->getRenderer();
    if (!renderer) return;
    renderer->loadIdentity();
    // Orthographic in renderer pixels, matching the placement; perspective mode is restored at the
    // end.
    renderer->setOrthoMode(renderer->getXRes(), renderer->getYRes());
    display->rinse_offset();

    // The glyphs are rebuilt when the cells change and, so that they move together with the plane,
    // when the placement changes.
    if (display->text_dirty || glyphsAt != current()) {
        glyphMesh->clearMesh();
        for (int row = 0; row < type_automaton::kRows; row++)
            for (int column = 0; column < type_automaton::kColumns; column++) {
                unsigned char code = display->cells[row * type_automaton::kColumns + column];
                // Inverse codes use their own atlas cells; only spaces are skipped.
                if (code != kSpace) clipush(column, row, code);
            }
        display->text_dirty = false;
        glyphsAt = current();
    }
    if (glyphMesh->getPolygonCount() > 0) {
        renderer->setVertexColor(1, 1, 1, 1);
        renderer->setTexture(english());
        renderer->pushDataArrayForMesh(glyphMesh, Facet::RenderDataArray::VERTEX_DATA_ARRAY);
        renderer->pushDataArrayForMesh(glyphMesh, Facet::RenderDataArray::TEXCOORD_DATA_ARRAY);
        renderer->drawArrays(glyphMesh->getMeshType());
    }

    gfxcontainer* plane = display->toGfx();
    if (plane->gfx_dirty) {
        int rows = plane->stored_rows();
        // A plane of the same size is shown in the texture it has, without a new texture object.
        if (planeTexture && rows > 0 && planeTexture->getWidth() == plane->w &&
            planeTexture->getHeight() == rows) {
            // setTextureData assumes the same size, which the check above ensures.
            planeTexture->setTextureData(reinterpret_cast<char*>(plane->pixels.data()));
        } else {
            delete planeTexture;
            planeTexture = nullptr;
        }
        // Pixels stay sharp at any scale, as the glyphs do; the renderer's mode is given back.
        int filtering = renderer->getTextureFilteringMode();
        renderer->setTextureFilteringMode(0);
        // A plane with no stored rows gets no texture and is not drawn.
        if (rows > 0 && !planeTexture)
            planeTexture =
                renderer->createTexture(static_cast<unsigned int>(plane->w), static_cast<unsigned int>(rows),
                                        reinterpret_cast<char*>(plane->pixels.data()), true, false, 1);
        renderer->setTextureFilteringMode(filtering);
        planeShows = false;
        if (planeTexture) {
            size_t uploaded = static_cast<size_t>(plane->w) * static_cast<size_t>(rows);
            // An upload where every pixel has zero alpha is not drawn at all.
            planeShows = std::any_of(plane->pixels.begin(), plane->pixels.begin() + uploaded,
                                     [](uint32_t pixel) { return channel(pixel, 3) != 0; });
        }
        if (!planeMesh) planeMesh = new Facet::Mesh(0);
        plane->gfx_dirty = false;
    }
    // The plane quad is rebuilt whenever the placement has moved since it was last placed.
    if (planeMesh && planeAt != current()) place_plane();
    if (planeTexture && planeShows) {
        renderer->setVertexColor(1, 1, 1, 1);
        renderer->setTexture(planeTexture);
        renderer->pushDataArrayForMesh(planeMesh, Facet::RenderDataArray::VERTEX_DATA_ARRAY);
        renderer->pushDataArrayForMesh(planeMesh, Facet::RenderDataArray::TEXCOORD_DATA_ARRAY);
        renderer->drawArrays(planeMesh->getMeshType());
    }
    renderer->setPerspectiveMode();
}

// ---- Character editor ----

namespace {
// The editors alive, so that they can listen again after a room's death.
std::vector<freetype_automaton*> editors;

bool isControl(int key) {
    return key == Facet::KEY_LCTRL || key == Facet::KEY_RCTRL;
}
} // namespace

freetype_automaton::freetype_automaton()
    : x(0), y(0), autoinv(false), cursor(true), lctrl(false), rctrl(false) {
    editors.push_back(this);
    // Listens for key up and key down on the core input, if the core exists yet.
    setup_events();
}

freetype_automaton::~freetype_automaton() {
    editors.erase(std::remove(editors.begin(), editors.end(), this), editors.end());
    // Removes its handlers so the input never calls a deleted editor.
    if (app::cor) app::cor->getInput()->removeAllHandlersForListener(this);
}

void freetype_automaton::setup_events() {
    if (!app::cor) return;
    app::cor->getInput()->addEventListener(this, Facet::InputEvent::EVENT_KEYUP);
    app::cor->getInput()->addEventListener(this, Facet::InputEvent::EVENT_KEYDOWN);
}

// Adds the listeners again for every editor that is not done.
void freetype_automaton::setup_all_events() {
    for (freetype_automaton* editor : editors)
        if (!editor->done) editor->setup_events();
}

void freetype_automaton::next(int dx, int dy) {
    // Moves the cursor and wraps: past the last column it goes to column 0 of the next row, and
    // past the last row back to row 0, and the reverse going back.
    x = clampToInt(static_cast<long long>(x) + dx);
    y = clampToInt(static_cast<long long>(y) + dy);
    if (x > kColumns - 1) {
        x = 0;
        y = clampToInt(static_cast<long long>(y) + 1);
    }
    if (x < 0) {
        x = kColumns - 1;
        y = clampToInt(static_cast<long long>(y) - 1);
    }
    if (y > kRows - 1) y = 0;
    if (y < 0) y = kRows - 1;
}

void freetype_automaton::handleEvent(Facet::Event* event) {
    // Ignores events that come from other dispatchers or arrive after the editor is done.
    if (done || !app::cor || event->getDispatcher() != app::cor->getInput()) return;
    Facet::InputEvent* input = Facet::CoreInput::createEvent(event);
    if (!input) return;
    int key = input->keyCode();
    if (event->getEventCode() == Facet::InputEvent::EVENT_KEYUP) {
        // Releasing Control ends a numeric entry and advances the cursor.
        if (!isControl(key)) return;
        next(1, 0);
        (key == Facet::KEY_LCTRL ? lctrl : rctrl) = false;
    } else if (event->getEventCode() == Facet::InputEvent::EVENT_KEYDOWN) {
        key_down(key, input->charCode);
    }
}

void freetype_automaton::key_down(int key, char16_t character) {
    bool inside = x >= 0 && x < kColumns && y >= 0 && y < kRows;
    if (isControl(key)) {
        // Pressing Control zeroes the cell and starts a decimal code. Digits typed while it is
        // held append to the code modulo 256, so Control, 6, 5 stores 65.
        if (inside) set(x, y, static_cast<unsigned char>(0), false);
        (key == Facet::KEY_LCTRL ? lctrl : rctrl) = true;
        return;
    }
    if (lctrl || rctrl) {
        if (key >= '0' && key <= '9' && inside) {
            unsigned char& cell = cells[y * kColumns + x];
            cell = static_cast<unsigned char>((cell * 10 + (key - '0')) % 256);
            text_dirty = true;
        }
        return;
    }
    switch (key) {
    case Facet::KEY_F1:
        // Saves with stdio and loads through PhysicsFS, so both name "ascii.obj" but resolve it
        // differently.
        save_text(std::string("ascii.obj"));
        return;
    case Facet::KEY_F2:
        load_text(std::string("ascii.obj"));
        return;
    case Facet::KEY_F3:
        autoinv = !autoinv;
        return;
    case Facet::KEY_F4:
        cursor = !cursor;
        return;
    case Facet::KEY_LEFT:
    case Facet::KEY_BACKSPACE:
        next(-1, 0);
        return;
    case Facet::KEY_RIGHT:
        next(1, 0);
        return;
    case Facet::KEY_UP:
        next(0, -1);
        return;
    case Facet::KEY_DOWN:
        next(0, 1);
        return;
    case Facet::KEY_RETURN:
        next(0, 1);
        x = 0;
        return;
    case Facet::KEY_ESCAPE:
    case Facet::KEY_TAB:
        return;
    default:
        break;
    }
    // Key codes 300..314 and keys without a character write nothing.
    if ((key >= 300 && key <= 314) || character == 0) return;
    // A lone surrogate is no character: it stands for U+FFFD, as in any UTF-16 decoding.
    if (character >= 0xD800 && character <= 0xDFFF) character = 0xFFFD;
    set(x, y, static_cast<unsigned char>(character & 0xFF), autoinv);
    next(1, 0);
}
