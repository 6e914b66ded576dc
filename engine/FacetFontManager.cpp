#include "FacetFontManager.h"

#include "FacetFont.h"

namespace Facet {

FontManager::FontManager() {}

FontManager::~FontManager() {
    for (FontEntry& entry : fonts) delete entry.font;
}

void FontManager::registerFont(const String& fontName, const String& fileName) {
    Font* font = new Font(fileName);
    if (!font->loaded) {
        delete font;
        return;
    }
    fonts.push_back(FontEntry{fontName, font});
}

Font* FontManager::getFontByName(const String& fontName) {
    for (FontEntry& entry : fonts)
        if (entry.fontName == fontName) return entry.font;
    return fonts.empty() ? nullptr : fonts.front().font;
}

} // namespace Facet
