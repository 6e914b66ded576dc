/*
 * Owns loaded fonts in registration order: registration drops files that fail to load, and lookup
 * falls back from an exact name to the first surviving font.
 */
#include "FacetFontManager.h"

#include "FacetFont.h"

namespace Facet {

FontManager::FontManager() {}

FontManager::~FontManager() {
    // A font deleted elsewhere reads null here, and deleting null does nothing.
    for (FontEntry& entry : fonts) delete entry.font.get();
}

void FontManager::registerFont(const String& fontName, const String& fileName) {
    Font* font = new Font(fileName);
    if (!font->loaded) {
        delete font;
        return;
    }
    fonts.push_back(FontEntry{fontName, Watched<Font>(font)});
}

Font* FontManager::getFontByName(const String& fontName) {
    for (FontEntry& entry : fonts) {
        Font* font = entry.font.get();
        if (font && entry.fontName == fontName) return font;
    }
    for (FontEntry& entry : fonts) {
        if (Font* font = entry.font.get()) return font;
    }
    return nullptr;
}

} // namespace Facet
