// An image held for drawing, registered as a resource of type 0; the material manager caches
// textures by the file path they were loaded from. Materials, meshes and labels draw with textures.
// Pixel storage and the graphics-library texture object are completed by the rendering code.
#pragma once

#include "FacetResource.h"

namespace Facet {

class Texture : public Resource {
public:
    // Pixel types: 0 RGB 8-bit, 1 RGBA 8-bit, 2 RGBA 32-bit float.
    Texture(unsigned int width, unsigned int height, char* textureData, bool clamp, bool createMipmaps,
            int pixelType);
    virtual ~Texture();

    // The texture's own path, the material manager's cache key; distinct from the Resource's path.
    const String& getResourcePath() const { return resourcePath; }
    void setResourcePath(const String& newPath) { resourcePath = newPath; }

    int getWidth() const { return width; }
    int getHeight() const { return height; }

    bool clamp;

protected:
    bool createMipmaps;
    int width;
    int height;
    int pixelType;
    String resourcePath;
};

} // namespace Facet
