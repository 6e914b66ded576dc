// The registry of fonts by name. The resource manager registers every font file its folder scans
// find; text labels look fonts up by name. The core services own the one font manager.
// Loading the font files is completed by the rendering code.
#pragma once

#include <vector>

#include "FacetString.h"

namespace Facet {

class FontEntry {
public:
    String fontName;
    String fileName;
};

class FontManager {
public:
    FontManager();
    virtual ~FontManager();

    // Registers the font file under the name; names need not be unique.
    void registerFont(const String& fontName, const String& fileName);

    // In registration order.
    std::vector<FontEntry> fonts;
};

} // namespace Facet
