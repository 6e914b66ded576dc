#include "FacetFontManager.h"

namespace Facet {

FontManager::FontManager() {}

FontManager::~FontManager() {}

void FontManager::registerFont(const String& fontName, const String& fileName) {
    fonts.push_back(FontEntry{fontName, fileName});
}

} // namespace Facet
