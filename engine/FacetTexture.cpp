/*
 * Keeps a main-memory copy of a texture's pixels, with its size and layout, which the back end's
 * setTextureData and recreateFromImageData turn into graphics data. The constructors and
 * setImageData fill the copy through copyPixels. The destructor cuts the record shared with
 * BorrowedTexture holders, so they read null afterwards.
 */
#include "FacetTexture.h"

#include <cstring>
#include <new>

#include "FacetImage.h"
#include "FacetLogger.h"

namespace Facet {

Texture::Texture(unsigned int width, unsigned int height, char* textureData, bool clamp, bool createMipmaps,
                 int type)
    : Resource(RESOURCE_TEXTURE), scrollSpeedX(0), scrollSpeedY(0), clamp(clamp), textureData(nullptr),
      pixelSize(pixelSizeForType(type)), createMipmaps(createMipmaps), width(static_cast<int>(width)),
      height(static_cast<int>(height)), scrollOffsetX(0), scrollOffsetY(0) {
    // Here textureData names the constructor's parameter, not the member, which was set to null
    // above.
    copyPixels(textureData);
}

Texture::Texture(Image* image)
    : Resource(RESOURCE_TEXTURE), scrollSpeedX(0), scrollSpeedY(0), clamp(false), textureData(nullptr),
      pixelSize(4), createMipmaps(false), width(0), height(0), scrollOffsetX(0), scrollOffsetY(0) {
    // A null image leaves a 0 x 0 texture with no pixel buffer at all.
    if (!image) return;
    pixelSize = pixelSizeForType(image->getType());
    width = static_cast<int>(image->getWidth());
    height = static_cast<int>(image->getHeight());
    copyPixels(image->getPixels());
}

Texture::~Texture() {
    if (borrowers) {
        // Borrowers read null from now on. The record itself is freed by whichever of the texture
        // and its borrowers lets go of it last.
        borrowers->texture = nullptr;
        BorrowedTexture::let(borrowers);
    }
    delete[] textureData;
}

BorrowedTexture::Link* BorrowedTexture::hold(Texture* texture) {
    if (!texture) return nullptr;
    // The texture holds the record too, until it is destroyed.
    if (!texture->borrowers) texture->borrowers = new Link{texture, 1};
    return hold(texture->borrowers);
}

void BorrowedTexture::let(Link* held) {
    if (held && --held->holders == 0) delete held;
}

int Texture::pixelSizeForType(int type) {
    return Image::pixelSizeForType(type);
}

void Texture::copyPixels(const char* data) {
    if (width < 0 || height < 0) width = height = 0;
    const size_t bytes =
        static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(pixelSize);
    // A 0 x 0 texture still gets one byte, so a successful copy never leaves textureData null.
    // Example: 2 x 3 RGBA pixels need 2*3*4 = 24 bytes.
    const size_t stored = bytes > 0 ? bytes : 1;
    if (!textureData || textureDataBytes != stored) {
        delete[] textureData;
        textureDataBytes = 0;
        textureData = new (std::nothrow) char[stored];
        if (!textureData) {
            Logger::log("Could not allocate %zu bytes of pixels for texture %s\n", bytes,
                        resourcePath.c_str());
            width = height = 0;
            return;
        }
        textureDataBytes = stored;
    }
    if (data && bytes > 0) {
        std::memcpy(textureData, data, bytes);
    } else {
        std::memset(textureData, 0, stored);
    }
}

void Texture::setImageData(Image* data) {
    if (!data) return;
    pixelSize = pixelSizeForType(data->getType());
    width = static_cast<int>(data->getWidth());
    height = static_cast<int>(data->getHeight());
    copyPixels(data->getPixels());
    // Passes the member buffer, which now holds the image's pixels, to the back end.
    setTextureData(textureData);
}

void Texture::updateScroll(int elapsed) {
    // Example: 500 ms at a speed of 0.2 per second adds 0.1 to the offset.
    double seconds = elapsed / 1000.0;
    scrollOffsetX += seconds * scrollSpeedX;
    scrollOffsetY += seconds * scrollSpeedY;
}

} // namespace Facet
