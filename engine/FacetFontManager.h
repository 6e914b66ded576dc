// The registry of fonts by name. The resource manager registers every font file its folder scans
// find; screen and scene labels and scripts look fonts up by name. The core services own the one
// font manager, which owns the fonts. A script may still delete a registered font itself: the manager
// then forgets it (its entry stays, reading null) and never deletes it again.
#pragma once

#include <vector>

#include "FacetLifetime.h"
#include "FacetString.h"

namespace Facet {

class Font;

class FontEntry {
public:
    String fontName;
    // Owned by the manager; null once deleted.
    Watched<Font> font;
};

class FontManager {
public:
    FontManager();
    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;
    // Deletes every registered font that was not deleted already.
    virtual ~FontManager();

    // Loads the font file and appends it under the name; names need not be unique. A file that
    // cannot be opened is logged by the font and nothing is registered; a file that opens but is
    // not a font is registered as a font that is not valid.
    void registerFont(const String& fontName, const String& fileName);

    // The font of the first entry whose name matches byte for byte; else the first registered font;
    // null when none is registered (entries whose font was deleted are passed over).
    Font* getFontByName(const String& fontName);

    // In registration order.
    std::vector<FontEntry> fonts;
};

} // namespace Facet
