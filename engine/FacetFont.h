// A TrueType font file held whole in memory with a FreeType face opened on it. The font manager
// owns the fonts; text labels render with their face, and screen and scene labels reach them by name.
// A script may delete a font it reaches: the font manager and the labels then forget it.
#pragma once

#include <memory>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "FacetLifetime.h"
#include "FacetString.h"

namespace Facet {

class Font {
public:
    // Reads the file through the file layer and opens a face on its bytes. A file that cannot be
    // opened logs "Invalid font file specified" and leaves the font not loaded; one that FreeType
    // cannot read, or whose glyphs are only colour bitmaps, logs "Error loading font" and leaves it
    // loaded but not valid.
    Font(const String& fileName);
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    virtual ~Font();

    // Whether the face was created; a font without one must never hand its face to FreeType.
    bool isValid() const { return valid; }
    // Null when the font is not valid.
    FT_Face getFace() { return face; }

    // A token that expires when the font is destroyed.
    std::weak_ptr<const void> getLifetime() { return lifetime.watch(); }

    // The file was opened and read. Scripts read and write it.
    bool loaded;

private:
    FT_Library library;
    FT_Face face;
    // The face reads these in place, so they live as long as the font.
    char* fileBytes;
    bool valid;
    Lifetime lifetime;
};

} // namespace Facet
