// An image held for drawing, registered as a resource of type 0: a pixel copy in main memory with its
// size and flags, from which a back end builds its texture object (and rebuilds it on request). The
// material manager caches textures by their own resource path; materials, meshes and labels draw with
// them. Textures are made only through the renderer.
#pragma once

#include <cstddef>

#include "FacetLifetime.h"
#include "FacetResource.h"

namespace Facet {

class Image;
class Texture;

// A texture that an object draws with but does not own: a mesh's, an image's or a sprite's, a shader
// binding's, a render target's. A script may delete any texture it reaches (a render texture's, a
// managed one); the borrower then reads null and draws untextured, and never hands out or draws with
// the freed address. It is set and read like the plain pointer it stands for, and is one pointer in
// size: thousands of sprites borrow one texture, and each byte they grow by costs in every frame.
class BorrowedTexture {
public:
    BorrowedTexture(Texture* texture = nullptr) : link(hold(texture)) {}
    BorrowedTexture(const BorrowedTexture& other) : link(other.link ? hold(other.link) : nullptr) {}
    BorrowedTexture(BorrowedTexture&& other) noexcept : link(other.link) { other.link = nullptr; }
    BorrowedTexture& operator=(const BorrowedTexture& other) {
        return take(other.link ? hold(other.link) : nullptr);
    }
    BorrowedTexture& operator=(BorrowedTexture&& other) noexcept {
        if (this != &other) {
            let(link);
            link = other.link;
            other.link = nullptr;
        }
        return *this;
    }
    BorrowedTexture& operator=(Texture* texture) { return take(hold(texture)); }
    ~BorrowedTexture() { let(link); }

    // Null when none was given or it was deleted since.
    Texture* get() const { return link ? link->texture : nullptr; }
    operator Texture*() const { return get(); }
    Texture* operator->() const { return get(); }

private:
    // The record the borrowers of one texture share with it: the texture clears it when it is
    // destroyed, and the last of the texture and its borrowers to let go of it frees it.
    struct Link {
        Texture* texture;
        size_t holders;
    };
    friend class Texture;

    static Link* hold(Texture* texture);
    static Link* hold(Link* shared) {
        shared->holders++;
        return shared;
    }
    // Out of line: the holders are counted at run time, and GCC, seeing the delete inlined beside
    // other holders of the same record, takes their later use for a use after free.
    static void let(Link* held);
    BorrowedTexture& take(Link* held) {
        Link* before = link;
        link = held;
        let(before);
        return *this;
    }
    Link* link;
};

class Texture : public Resource {
public:
    // Pixel types: 0 RGB 8-bit, 1 RGBA 8-bit, 2 RGBA 32-bit float; any other lays pixels out as 1.
    // Copies width x height pixels from textureData (the caller keeps it); null gives zero bytes.
    Texture(unsigned int width, unsigned int height, char* textureData, bool clamp, bool createMipmaps,
            int type);
    // Size and pixels of the image, as setImageData takes them; no clamping, no mipmaps.
    explicit Texture(Image* image);
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    virtual ~Texture();

    // Shows the pixels (of the texture's size and pixel layout) in the texture.
    virtual void setTextureData(char* data) = 0;
    // Rebuilds the graphics data from the pixel copy.
    virtual void recreateFromImageData() = 0;

    // Takes size, pixel layout and a copy of the pixels from the image, then shows them.
    void setImageData(Image* data);

    // The texture's own path, the material manager's cache key; distinct from the Resource's path.
    const String& getResourcePath() const { return resourcePath; }
    void setResourcePath(const String& newPath) { resourcePath = newPath; }

    int getWidth() const { return width; }
    int getHeight() const { return height; }
    // Bytes per pixel: 3, 4 or 16.
    int getPixelSize() const { return pixelSize; }
    char* getTextureData() { return textureData; }

    // Advances the scroll offsets by the elapsed milliseconds at the scroll speeds; they never wrap.
    void updateScroll(int elapsed);
    double getScrollOffsetX() const { return scrollOffsetX; }
    double getScrollOffsetY() const { return scrollOffsetY; }

    // Bytes per pixel of a pixel type.
    static int pixelSizeForType(int type);

    // Added to the scroll offsets per second.
    double scrollSpeedX;
    double scrollSpeedY;
    bool clamp;

protected:
    // Replaces the pixel copy with width x height pixels of pixelSize bytes from data (zeroes for null);
    // an allocation failure leaves a 0 x 0 texture, with a log line. A copy of the same byte count keeps
    // its buffer: labels relabelled many times a second would otherwise churn the heap.
    void copyPixels(const char* data);

    char* textureData;
    // Bytes of the buffer textureData points to.
    size_t textureDataBytes = 0;
    int pixelSize;
    bool createMipmaps;
    int width;
    int height;
    String resourcePath;
    double scrollOffsetX;
    double scrollOffsetY;

private:
    friend class BorrowedTexture;
    // What the borrowers point to; made on the first borrow.
    BorrowedTexture::Link* borrowers = nullptr;
};

} // namespace Facet
