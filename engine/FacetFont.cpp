#include "FacetFont.h"

#include "FacetLogger.h"
#include "OSBasics.h"

namespace Facet {

Font::Font(const String& fileName)
    : loaded(false), library(nullptr), face(nullptr), fileBytes(nullptr), valid(false) {
    // One library instance per font keeps fonts independent of each other's lifetime.
    if (FT_Init_FreeType(&library) != 0) library = nullptr;

    OSFILE* file = OSBasics::open(fileName, "rb");
    if (!file) {
        Logger::log("Invalid font file specified (%s)\n", fileName.c_str());
        return;
    }
    int32_t size = 0;
    fileBytes = OSBasics::readWholeFile(file, size);
    OSBasics::close(file);

    if (library && fileBytes &&
        FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(fileBytes), size, 0, &face) == 0) {
        if (!FT_IS_SCALABLE(face) && FT_HAS_COLOR(face)) {
            // Colour emoji fonts hold colour bitmaps at a few fixed sizes and no outlines: a label
            // cannot size them to its text and would come out empty, so the font is refused here.
            FT_Done_Face(face);
            face = nullptr;
            Logger::log("Error loading font %s: it has only colour bitmap glyphs, which labels cannot draw\n",
                        fileName.c_str());
        } else {
            valid = true;
            // Labels look glyphs up by Unicode code point; a font without a Unicode map keeps its
            // default.
            FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        }
    } else {
        face = nullptr;
        Logger::log("Error loading font %s\n", fileName.c_str());
    }
    loaded = true;
}

Font::~Font() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
    delete[] fileBytes;
}

} // namespace Facet
