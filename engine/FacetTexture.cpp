#include "FacetTexture.h"

namespace Facet {

Texture::Texture(unsigned int width, unsigned int height, char* textureData, bool clamp, bool createMipmaps,
                 int pixelType)
    : Resource(RESOURCE_TEXTURE), clamp(clamp), createMipmaps(createMipmaps), width(static_cast<int>(width)),
      height(static_cast<int>(height)), pixelType(pixelType) {
    (void)textureData;
}

Texture::~Texture() {}

} // namespace Facet
