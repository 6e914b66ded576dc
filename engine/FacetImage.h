// The engine's pixel buffer in main memory, rows stored bottom-up, loaded from PNG through the file
// layer and saved as 8-bit RGBA PNG. Textures, screen captures, text labels and scripts use it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "FacetColor.h"
#include "FacetString.h"

namespace Facet {

class Image {
public:
    // Bytes per pixel of a pixel type: 3 for RGB, 16 for float RGBA, else 4.
    static int pixelSizeForType(int type);

    // An 8-bit RGBA image without pixels, for a user that makes its buffer with createEmpty.
    Image();
    // A copy of width x height pixels of the given type from data (the caller keeps data; null gives
    // transparent black). A negative or unallocatable size gives an empty image.
    Image(char* data, int width, int height, int type);
    // Same type, size and pixels as the other image.
    explicit Image(Image* copyImage);
    // Loads the PNG file; on failure logs "Error loading <name>" and stays empty and unloaded.
    Image(const String& fileName);
    // Width x height pixels of the type, all transparent black.
    Image(int width, int height, int type);
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    virtual ~Image();

    // Pixel types: 0 8-bit RGB (3 bytes), 1 8-bit RGBA (4 bytes), 2 four 32-bit floats RGBA (16 bytes);
    // any other value lays its pixels out as type 1. Pixels of a different size no longer fit the new
    // layout, so an image holding them is emptied to 0 x 0.
    void setPixelType(int type);
    int getType() const { return pixelType; }
    // True once the file-name constructor loaded its PNG; a later failed load clears it.
    bool isLoaded() const { return loaded; }
    char* getPixels() { return pixels; }
    unsigned int getWidth() const { return width; }
    unsigned int getHeight() const { return height; }

    // Replaces the pixels with width x height transparent black ones; a size too large for memory
    // leaves the image empty.
    void createEmpty(unsigned int width, unsigned int height);

    // The operations on 32-bit RGBA words below do nothing (reads give transparent black) on an
    // image whose pixels are not 4 bytes wide. Coordinates outside the image are ignored.
    void fill(double r, double g, double b, double a);
    void setPixel(int x, int y, const Color& col);
    void setPixel(int x, int y, double r, double g, double b, double a);
    Color getPixel(int x, int y);

    // A new malloc'd buffer (the caller frees it) of w x h zeroed pixels holding a copy of that
    // rectangle; a rectangle reaching past the image is copied at its clipped width, rows packed at
    // the start of the buffer. Nothing is copied when x or y lies in the last column or row or
    // beyond. Null when the buffer cannot be allocated.
    char* getPixelsInRect(unsigned int x, unsigned int y, unsigned int w, unsigned int h);

    void moveTo(int x, int y);
    void move(int x, int y);
    int getBrushX() const { return brushX; }
    int getBrushY() const { return brushY; }
    // A line from the brush to brush + (x, y); the brush stays where it is.
    void lineTo(int x, int y, const Color& col);
    // The end point itself is not drawn.
    void line(int x0, int y0, int x1, int y1, const Color& col);
    void drawRect(int x, int y, int w, int h, const Color& col);
    // Blends the source onto this image with its pixel (0, 0) at (x, y), through Color::blendColor.
    void pasteImage(Image* image, int x, int y, int blendingMode = 0, double blendAmount = 1.0,
                    const Color& blendColor = Color());

    // Channel filters on R, G, B (colour) and A (alpha); each result stays within 0..255.
    void multiply(double amt, bool color, bool alpha);
    void darken(double amt, bool color, bool alpha);
    void lighten(double amt, bool color, bool alpha);
    void premultiplyAlpha();

    // Box blur passes over the integer average of a window of 2 x blurSize + 1 pixels; the first
    // column (row) is never sampled. A pixel whose window holds no sample keeps its value.
    void fastBlurHor(int blurSize);
    void fastBlurVert(int blurSize);
    void fastBlur(int blurSize);

    // A new malloc'd array (the caller frees it): element 0 the tap count n = trunc(radius) x 2 + 1,
    // then n normalised gaussian weights at -radius, -radius + 1, ... A deviation of 0 picks one that
    // weighs a tap at radius + 1 as 1/255 of the centre. A negative radius counts as 0; null when the
    // radius is too large to allocate.
    float* createKernel(float radius, float deviation);
    // Separable gaussian blur for every pixel type; samples outside the image count as 0.
    void gaussianBlur(float radius, float deviation);

    // Fractal noise in grey (and in alpha too when the flag is set, else opaque).
    void perlinNoise(int seed, bool alpha);

    // Replaces the image with the PNG file's pixels as 8-bit RGBA (pixel type 1), the picture's
    // bottom row first. On failure logs the file and the reason, returns false and leaves the
    // image empty (0 x 0, no pixels). A picture wider or taller than the renderer's largest texture
    // (Renderer::getMaxTextureSize, the fixed limit without a renderer) fails before it is decoded.
    bool loadPNG(const String& fileName);
    bool loadImage(const String& fileName);
    // Writes an 8-bit RGBA PNG, the buffer's last row as the picture's top row. False when the file
    // cannot be written or the image does not hold 4-byte pixels.
    bool savePNG(const String& fileName);
    bool saveImage(const String& fileName);
    // Kept for the scripts' interface: writes nothing.
    void writeBMP(const String& fileName);

    // Exchanges the two integers; the image is not involved.
    void swap(int* v1, int* v2);

protected:
    int pixelType;
    int pixelSize;
    bool loaded;
    int brushX;
    int brushY;
    char* pixels;
    unsigned int width;
    unsigned int height;

private:
    // A zeroed buffer for width x height pixels of the current pixel size replaces the pixels;
    // false (and an empty image) when that size is too large for memory.
    bool allocatePixels(int64_t newWidth, int64_t newHeight);
    void releasePixels();
    // The pixels when they are 4 bytes wide, else null.
    char* wordPixels() const { return pixelSize == 4 ? pixels : nullptr; }

    void drawLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1, const Color& col);
    // Applies change to the selected channel bytes of every pixel.
    template <typename ChannelChange> void filterChannels(bool color, bool alpha, ChannelChange change);
};

} // namespace Facet
