// The character display and what it is made of: gfxcontainer, a buffer of RGBA pixels that scripts
// draw into; type_automaton, the 40 by 24 character display with a 280 by 192 pixel plane laid over
// it, drawn every frame by its TypeScene; freetype_automaton, a display that the keyboard edits.
// Scripts reach all three through the "Project" library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FacetColor.h"
#include "FacetScene.h"
#include "FacetString.h"
#include "FacetTemplateApp.h"

namespace Facet {
class Camera;
class Mesh;
class Texture;
} // namespace Facet

// The bytes of a zero-terminated string; null gives the empty string.
std::string S(const char* text);

// A rectangle of 32-bit pixels, row 0 at the top; pixel (x, y) is element x + y * w. A pixel's bytes in
// memory are red, green, blue, alpha (read as a little-endian integer: A << 24 | B << 16 | G << 8 | R),
// the layout of the engine's RGBA images. Every access is clipped to the buffer and to the pixels the
// array holds, so no coordinate reaches outside it.
class gfxcontainer {
public:
    // Opaque white, the value of a set pixel.
    static constexpr uint32_t kOn = 0xFFFFFFFF;
    // White with alpha 0, the value of a cleared pixel of pxset and of the threshold copy.
    static constexpr uint32_t kOff = 0x00FFFFFF;

    // All pixels 0 (black, alpha 0), gfx_dirty set.
    gfxcontainer(int w, int h);

    // Resizes the array to w * h elements: elements that exist keep their values at their indices,
    // new ones are 0. A negative size counts as 0. gfx_dirty is not touched.
    void init(int w, int h);
    // What scripts' writes of w and h go through: init with the new width or height, so that the array
    // always holds w * h pixels.
    void set_w(int newW) { init(newW, h); }
    void set_h(int newH) { init(w, newH); }

    // The pixel; outside the buffer a scratch value that reads 0 and whose writes go nowhere.
    uint32_t& px(int x, int y);
    uint32_t px(int x, int y) const;
    bool within(int x, int y) const;
    // Inside the buffer and the pixel's alpha is not 0.
    bool pxhas(int x, int y) const;
    // The pixel as a colour (each byte / 255); transparent black outside the buffer.
    Facet::Color pxc(int x, int y) const;
    // "on" or "off" when the point is inside; sets gfx_dirty in every case.
    void pxset(int x, int y, bool on);
    // Every pixel 0; sets gfx_dirty.
    void pxclear();
    // Fills the rectangle clipped to the buffer; a negative w or h (as given) means the whole width or
    // height. A rectangle clipped away entirely fills nothing. Sets gfx_dirty.
    void pxfill(unsigned int colour, int x, int y, int w, int h);

    // Clips a copy of the w by h rectangle at (sx, sy) of src to (x, y) of this buffer, in place; a
    // negative w or h means the source's whole width or height. A destination corner left of or above
    // the buffer moves the source corner along; a source corner left of or above the source shortens
    // the rectangle. True when something is left to copy; every pixel it names then lies inside both.
    bool fix(const gfxcontainer* src, int& x, int& y, int& sx, int& sy, int& w, int& h) const;
    // The copies: each clips with fix (nothing changes, gfx_dirty included, when nothing is left), then
    // combines the source pixels into this buffer row by row from the top, and sets gfx_dirty.
    void pxcopy(const gfxcontainer* src, int x, int y, int sx, int sy, int w, int h);
    // Colour bytes xor the source's; alpha kept.
    void pxcopy_xor(const gfxcontainer* src, int x, int y, int sx, int sy, int w, int h);
    // Complements of the source's colour bytes with the source's alpha.
    void pxcopy_invert(const gfxcontainer* src, int x, int y, int sx, int sy, int w, int h);
    // The source over this buffer by the source's alpha, in single precision, channels / 256.
    void pxcopy_blend(const gfxcontainer* src, int x, int y, int sx, int sy, int w, int h);
    // "on" where the source's R + G + B exceeds t * 765, else "off".
    void pxcopy_threshold(const gfxcontainer* src, double t, int x, int y, int sx, int sy, int w, int h);
    // Exchanges the rectangle with one of the other buffer (which may be this one); only this buffer's
    // gfx_dirty is set.
    void pxswap(gfxcontainer* other, int x, int y, int sx, int sy, int w, int h);

    // Loads a PNG from the search path: with resize the buffer takes the image's size; the image's
    // pixels fill the buffer from its end, then the rows are flipped, so an image of the buffer's size
    // stands upright. A file that does not load (the image class logs why) leaves the pixels as they
    // were. Sets gfx_dirty in every case.
    void load_image(const std::string& file, bool resize);
    void load_image(const Facet::String& file, bool resize) { load_image(file.getSTLString(), resize); }
    // Writes nothing.
    void save_image(const std::string& file) const { (void)file; }

    int w;
    int h;
    std::vector<uint32_t> pixels;
    // Set by every operation that changes pixels; cleared by the character display when it uploads
    // its plane.
    bool gfx_dirty;

    // The rows the array holds completely: h, unless w or h was written around init.
    int stored_rows() const;

private:
    bool stored(int x, int y) const;
    // Clips, then calls combine(destination, source) for every pixel pair, row by row.
    template <typename Combine>
    void combine_rect(const gfxcontainer* src, int x, int y, int sx, int sy, int w, int h, Combine combine);

    uint32_t scratch = 0;
};

class TypeScene;

namespace app {
// The placement shared by every display: the scale of a glyph cell and the surface position of the
// grid's top-left corner.
extern int col40factor;
extern int col40xo;
extern int col40yo;
} // namespace app

// The character display: 24 rows of 40 one-byte cells (bit 7 is the inverse bit) drawn with the glyph
// atlas "media/english.png", scaled by a whole number and centred on the surface, with its pixel plane
// (the gfxcontainer base, 280 by 192) over the glyphs. The display inserted last is the one shown.
class type_automaton : public automaton, public gfxcontainer {
public:
    static constexpr int kColumns = 40;
    static constexpr int kRows = 24;
    static constexpr int kCells = kColumns * kRows;

    // 960 spaces and a cleared plane; drawn only once inserted.
    type_automaton();
    // Deletes its scene; the display is no longer shown.
    ~type_automaton() override;

    // Lists the display, creates its scene and makes it the shown display.
    void insert() override;
    // Quits the program.
    virtual void BackOut();

    // The cell becomes code (with bit 7 when inverse) when (x, y) lies in the grid; text_dirty is set
    // in every case.
    void set(int x, int y, unsigned char code, bool inverse);
    // The text's bytes from (x, y) rightward, without wrapping; cells outside the grid are skipped.
    void set(int x, int y, const std::string& text, bool inverse);
    void set(int x, int y, const Facet::String& text, bool inverse) {
        set(x, y, text.getSTLString(), inverse);
    }
    void set(int x, int y, const char* text, bool inverse) { set(x, y, S(text), inverse); }
    // The text centred in the field of width cells from (x, y), after blanking the field when asked; a
    // text longer than the field is cut to it, keeping a closing "]".
    void set_centered(int x, int y, int width, std::string text, bool blank, bool inverse);
    void set_centered(int x, int y, int width, const Facet::String& text, bool blank, bool inverse) {
        set_centered(x, y, width, text.getSTLString(), blank, inverse);
    }
    void set_centered(int x, int y, int width, const char* text, bool blank, bool inverse) {
        set_centered(x, y, width, S(text), blank, inverse);
    }
    // The cell's byte as a one-byte string; empty for 0 and outside the grid.
    Facet::String get(int x, int y) const;
    void clear();
    // Rows up by one, a blank row at the bottom.
    void scroll();
    // Rows down by one, a blank row at the top.
    void rscroll();
    // Reads up to 960 bytes of the file on the archive search path into the cells from the first; a
    // missing file changes nothing. Sets text_dirty.
    void load_text(const std::string& file);
    void load_text(const Facet::String& file) { load_text(file.getSTLString()); }
    // Writes the 960 cells to the file on disk, relative to the working directory. A failure is logged
    // and false.
    bool save_text(const std::string& file) const;
    bool save_text(const Facet::String& file) const { return save_text(file.getSTLString()); }
    // Extra shift of the display in surface pixels; glyphs and plane move on the next frame.
    void apply_offset(int ox, int oy);
    // Recomputes the shared placement when the offset or the surface size changed.
    void rinse_offset();
    // The scale, after rinse_offset.
    double factor();
    // Null before insert, and once the scene is deleted (a script may delete it).
    TypeScene* displayScene() const { return display_scene.get(); }
    gfxcontainer* toGfx() { return this; }
    // No effect.
    void dump() {}

    static type_automaton* singleton() { return _singleton; }

    // Owned; null until insert. One a script deleted is forgotten, and the next insert makes another.
    Facet::Watched<TypeScene> display_scene;
    unsigned char cells[kCells];
    bool text_dirty;
    bool offset_dirty;
    int offx;
    int offy;

private:
    static type_automaton* _singleton;
};

// Draws its display, when that is the shown one, as flat textured quads over the frame: one quad per
// cell that is not a space, from the glyph atlas, then the pixel plane on top. A plane whose pixels
// are all fully transparent would leave every colour as it is, so it is not drawn. Registered with
// the scene manager as an ordinary scene.
class TypeScene : public Facet::Scene {
public:
    TypeScene(type_automaton* display, bool virtualScene);
    ~TypeScene() override;

    void Render(Facet::Camera* camera = nullptr) override;
    // Appends the glyph quad of one cell at the current placement.
    void clipush(int column, int row, unsigned char code);

    // The glyph atlas, loaded on the first call with nearest filtering (the renderer's filtering mode
    // is given back afterwards); what the material manager gives for a missing file otherwise. Null
    // once a script deleted it.
    static Facet::Texture* english();
    // Forgets the atlas, so that the next english() loads it again: for a new core, whose material
    // manager no longer holds the old texture.
    static void forget_english();

    // Borrowed.
    type_automaton* display;
    // Owned.
    Facet::Mesh* glyphMesh;
    Facet::Mesh* planeMesh;
    Facet::Texture* planeTexture;

private:
    struct Placement {
        int factor, x, y;
        bool operator!=(const Placement& o) const { return factor != o.factor || x != o.x || y != o.y; }
    };
    static Placement current();
    void place_plane();

    // Whether the uploaded plane has a pixel that is not fully transparent; found at each upload.
    bool planeShows = false;
    Placement glyphsAt{-1, 0, 0};
    Placement planeAt{-1, 0, 0};
};

// A character display edited by the keyboard: typed characters go into the cell under a cursor (x, y)
// that advances and wraps around the grid, arrows move it, a held control key enters a cell's code in
// decimal, F1 saves the grid to "ascii.obj" in the working directory and F2 reads it back from the
// search path, F3 toggles autoinv and F4 cursor. It listens to the core's input from construction to
// destruction, inserted or not, and draws no cursor.
class freetype_automaton : public type_automaton {
public:
    freetype_automaton();
    ~freetype_automaton() override;

    // Registers for key-up, then key-down events with the core's input object.
    void setup_events();
    // Registers every living editor again: a room's death removes every listener of the input object.
    static void setup_all_events();

    // Moves the cursor by (dx, dy), wrapping columns into the next or previous row and rows around.
    void next(int dx, int dy);
    void handleEvent(Facet::Event* event) override;

    int x;
    int y;
    bool autoinv;
    bool cursor;
    bool lctrl;
    bool rctrl;

private:
    void key_down(int key, char16_t character);
};
