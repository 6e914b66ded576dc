#include "FacetImage.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "FacetCoreServices.h"
#include "FacetLogger.h"
#include "FacetPerlin.h"
#include "FacetRenderer.h"
#include "OSBasics.h"

namespace Facet {

namespace {

// Pixel buffers stay below 2 GB: a 32-bit process could never hold more, and a PNG header may claim
// any size up to 4 billion pixels a side.
constexpr uint64_t kMaxPixelBytes = 0x7FFFFFFF;
// Keeps the tap count exact in the kernel's float element 0.
constexpr float kMaxKernelRadius = 1 << 20;
// The most memory libpng may take for the data of one chunk: the limit of its default build, set
// here so that no build of the library without one lets a chunk's claimed length decide.
constexpr png_alloc_size_t kMaxPngChunkBytes = 8000000;

// width x height x pixelSize, when it is a buffer size the engine accepts.
bool pixelBufferBytes(int64_t width, int64_t height, uint64_t pixelSize, size_t& bytes) {
    if (width < 0 || height < 0) return false;
    const uint64_t w = static_cast<uint64_t>(width), h = static_cast<uint64_t>(height);
    if (w != 0 && h > kMaxPixelBytes / pixelSize / w) return false;
    bytes = static_cast<size_t>(w * h * pixelSize);
    return true;
}

// Pixels are little-endian words: bytes R, G, B, A give 0xAABBGGRR, the packing of Color.
uint32_t loadWord(const char* at) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(at);
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

void storeWord(char* at, uint32_t word) {
    for (int i = 0; i < 4; i++) at[i] = static_cast<char>((word >> (8 * i)) & 0xFF);
}

// Brush arithmetic wraps at 32 bits, as the engine's original platform did.
int wrappingAdd(int a, int b) {
    return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// The step of darken and lighten: the low byte of trunc(amount x 255), the colour packing's rule.
unsigned char channelStep(double amt) {
    return static_cast<unsigned char>(Color(amt, 0.0, 0.0, 0.0).getUint() & 0xFF);
}

// Float accumulators clamped into a byte; what lies below 0 (or is not a number) gives 0.
unsigned char clampToByte(float value) {
    if (!(value > 0.0f)) return 0;
    if (value > 255.0f) return 255;
    return static_cast<unsigned char>(value);
}

// One box-blur pass over `lines` lines of `length` pixels: `step` bytes apart along a line,
// `lineStride` bytes from one line to the next. Averages come from running sums, so a large blur
// size costs no more than a small one.
void boxBlurLines(const char* source, char* target, uint64_t lines, uint64_t length, size_t step,
                  size_t lineStride, int64_t blurSize, uint64_t* sums) {
    for (uint64_t line = 0; line < lines; line++) {
        const unsigned char* in = reinterpret_cast<const unsigned char*>(source + line * lineStride);
        char* out = target + line * lineStride;
        for (uint64_t i = 0; i < length; i++)
            for (int c = 0; c < 4; c++) sums[(i + 1) * 4 + c] = sums[i * 4 + c] + in[i * step + c];
        const int64_t last = static_cast<int64_t>(length) - 1;
        for (int64_t i = 0; i <= last; i++) {
            // The first pixel of a line is never sampled.
            const int64_t low = std::max<int64_t>(1, i - blurSize);
            const int64_t high = std::min<int64_t>(last, i + blurSize);
            if (low > high) {
                std::memcpy(out + i * step, in + i * step, 4);
                continue;
            }
            const uint64_t count = static_cast<uint64_t>(high - low + 1);
            for (int c = 0; c < 4; c++)
                out[i * step + c] = static_cast<char>((sums[(high + 1) * 4 + c] - sums[low * 4 + c]) / count);
        }
    }
}

// A box-blurred copy of width x height RGBA pixels in a new malloc'd buffer, across the rows or down
// the columns; null when memory runs out.
char* boxBlurred(const char* words, uint64_t width, uint64_t height, bool acrossRows, int64_t blurSize) {
    const uint64_t length = acrossRows ? width : height;
    std::unique_ptr<uint64_t[]> sums(new (std::nothrow) uint64_t[(length + 1) * 4]());
    char* blurred = static_cast<char*>(std::malloc(std::max<size_t>(width * height * 4, 1)));
    if (!sums || !blurred) {
        std::free(blurred);
        return nullptr;
    }
    if (acrossRows)
        boxBlurLines(words, blurred, height, width, 4, width * 4, blurSize, sums.get());
    else
        boxBlurLines(words, blurred, width, height, width * 4, 4, blurSize, sums.get());
    return blurred;
}

// One gaussian pass, laid out as boxBlurLines. Samples outside the line are skipped without
// renormalising, so edges darken. Float pixels add each of their four floats, the others each of
// their channel bytes.
void gaussianLines(const char* source, char* target, uint64_t lines, uint64_t length, size_t step,
                   size_t lineStride, const float* weights, int taps, int pixelSize) {
    const bool floats = pixelSize == 16;
    const int channels = floats ? 4 : pixelSize;
    for (uint64_t line = 0; line < lines; line++) {
        const char* in = source + line * lineStride;
        char* out = target + line * lineStride;
        for (int64_t i = 0; i < static_cast<int64_t>(length); i++) {
            float sum[4] = {0, 0, 0, 0};
            for (int j = 0; j < taps; j++) {
                const int64_t at = i + j - taps / 2;
                if (at < 0 || at >= static_cast<int64_t>(length)) continue;
                const char* sample = in + at * step;
                for (int c = 0; c < channels; c++) {
                    float value;
                    if (floats)
                        std::memcpy(&value, sample + c * 4, 4);
                    else
                        value = static_cast<unsigned char>(sample[c]);
                    sum[c] += weights[j] * value;
                }
            }
            for (int c = 0; c < channels; c++) {
                if (floats)
                    std::memcpy(out + i * step + c * 4, &sum[c], 4);
                else
                    out[i * step + c] = static_cast<char>(clampToByte(sum[c]));
            }
        }
    }
}

// The largest side a texture can have: the renderer's while there is one; a program that only
// decodes gets the fixed limit.
png_uint_32 largestTextureSide() {
    CoreServices* services = CoreServices::getExistingInstance();
    Renderer* renderer = services ? services->getRenderer() : nullptr;
    const int side = renderer ? renderer->getMaxTextureSize() : Renderer::kLargestTextureSide;
    return static_cast<png_uint_32>(side > 0 ? side : Renderer::kLargestTextureSide);
}

// Everything one libpng run needs once an error has jumped back: it lives in the caller's frame,
// outside the function that calls setjmp, so no value is lost to the jump.
struct PngJob {
    OSFILE* in = nullptr;
    FILE* out = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    char* pixels = nullptr;
    png_bytep* rows = nullptr;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    // Neither side of a decoded picture may exceed it.
    png_uint_32 largestSide = 0;
    const char* failure = "";
    char reason[256] = "";
    // libpng's first warning and how many it gave, told in the one line that reports the load.
    char warning[128] = "";
    unsigned warnings = 0;
};

void failJob(PngJob& job, const char* failure, const char* reason) {
    job.failure = failure;
    std::snprintf(job.reason, sizeof job.reason, "%s", reason);
}

// Keeps libpng's reason for the log line, then returns to the job's setjmp.
void onPngError(png_structp png, png_const_charp message) {
    PngJob* job = static_cast<PngJob*>(png_get_error_ptr(png));
    std::snprintf(job->reason, sizeof job->reason, "%s", message ? message : "unknown error");
    png_longjmp(png, 1);
}

// Keeps the first warning for the line that reports the load, instead of a line of its own that
// would not name the file.
void onPngWarning(png_structp png, png_const_charp message) {
    PngJob* job = static_cast<PngJob*>(png_get_error_ptr(png));
    if (job->warnings++ == 0) std::snprintf(job->warning, sizeof job->warning, "%s", message ? message : "");
}

void user_read_data(png_structp png, png_bytep data, png_size_t length) {
    OSFILE* file = static_cast<OSFILE*>(png_get_io_ptr(png));
    if (length == 0) return;
    if (length > UINT32_MAX || OSBasics::read(data, static_cast<uint32_t>(length), 1, file) != 1)
        png_error(png, "the file ends early");
}

// Reads the open PNG (its 8 signature bytes already consumed) into job.pixels as 8-bit RGBA,
// the picture's top row last. On failure job.failure and job.reason say why.
bool decodePng(PngJob& job) {
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, onPngError, onPngWarning);
    if (!job.png) {
        failJob(job, "Error creating png struct", "out of memory");
        return false;
    }
    job.info = png_create_info_struct(job.png);
    if (!job.info) {
        failJob(job, "Error creating info struct", "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(job.png))) {
        job.failure = "Error setting jump thingie";
        return false;
    }
    png_set_read_fn(job.png, job.in, user_read_data);
    png_set_sig_bytes(job.png, 8);
    // A picture needs only its header, palette, transparency and image data. libpng reads each other
    // chunk it knows (text, palettes, calibration, profiles) whole into a zeroed buffer of the length
    // the chunk claims before it checks anything, which its chunk limit does not cover: a file of a
    // few dozen bytes could claim 2 GB and take seconds to fail. All of them are skipped unread, in
    // small pieces, so such a file ends at once where it ends. None of them changes the pixels
    // decoded here, as no gamma, background or colour conversion is asked for.
    png_set_keep_unknown_chunks(job.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_malloc_max(job.png, kMaxPngChunkBytes);
    png_read_info(job.png, job.info);
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(job.png, job.info, &job.width, &job.height, &bitDepth, &colorType, nullptr, nullptr,
                 nullptr);
    if (job.width > job.largestSide || job.height > job.largestSide) {
        char reason[128];
        std::snprintf(reason, sizeof reason, "%u x %u pixels, more than the largest texture side %u", job.width,
                      job.height, job.largestSide);
        failJob(job, "Image too large for a texture", reason);
        return false;
    }

    if (bitDepth > 8) png_set_strip_16(job.png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(job.png);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(job.png);
    // A tRNS chunk gives palette entries their alpha, or names the one grey level or RGB colour that
    // is transparent; either way it becomes the alpha channel, and only pictures without it get an
    // opaque one added. libpng compares the key with the samples before they are cut to 8 bits.
    if (png_get_valid(job.png, job.info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(job.png);
    else if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_RGB ||
             colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_add_alpha(job.png, 0xFFFF, PNG_FILLER_AFTER);
    // Interlaced files decode in full only with the passes combined by libpng.
    png_set_interlace_handling(job.png);
    png_read_update_info(job.png, job.info);
    const size_t rowBytes = png_get_rowbytes(job.png, job.info);
    if (rowBytes != static_cast<size_t>(job.width) * 4) png_error(job.png, "unexpected pixel layout");

    size_t bytes;
    if (!pixelBufferBytes(job.width, job.height, 4, bytes)) {
        char reason[96];
        std::snprintf(reason, sizeof reason, "%u x %u pixels are too large for memory", job.width,
                      job.height);
        failJob(job, "Error allocating image memory", reason);
        return false;
    }
    job.pixels = static_cast<char*>(std::malloc(std::max<size_t>(bytes, 1)));
    job.rows = static_cast<png_bytep*>(std::malloc(std::max<size_t>(job.height * sizeof(png_bytep), 1)));
    if (!job.pixels || !job.rows) {
        failJob(job, "Error allocating image memory", "out of memory");
        return false;
    }
    // Textures take their rows bottom-up: the file's top row goes last.
    for (png_uint_32 i = 0; i < job.height; i++)
        job.rows[job.height - 1 - i] = reinterpret_cast<png_bytep>(job.pixels + i * rowBytes);
    png_read_image(job.png, job.rows);
    return true;
}

// Writes width x height 8-bit RGBA pixels to job.out, the buffer's last row as the picture's top.
bool encodePng(PngJob& job, const char* pixels) {
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, onPngError, nullptr);
    if (!job.png) {
        failJob(job, "", "out of memory");
        return false;
    }
    job.info = png_create_info_struct(job.png);
    if (!job.info) {
        failJob(job, "", "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(job.png))) return false;
    png_init_io(job.png, job.out);
    png_set_IHDR(job.png, job.info, job.width, job.height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(job.png, job.info);
    if (job.height >= (1u << 30)) png_error(job.png, "Image is too tall to process in memory");
    job.rows = static_cast<png_bytep*>(std::malloc(job.height * sizeof(png_bytep)));
    if (!job.rows) png_error(job.png, "out of memory");
    const size_t rowBytes = static_cast<size_t>(job.width) * 4;
    for (png_uint_32 i = 0; i < job.height; i++)
        job.rows[job.height - 1 - i] =
            reinterpret_cast<png_bytep>(const_cast<char*>(pixels) + static_cast<size_t>(i) * rowBytes);
    png_write_image(job.png, job.rows);
    png_write_end(job.png, job.info);
    return true;
}

} // namespace

int Image::pixelSizeForType(int type) {
    switch (type) {
    case 0:
        return 3;
    case 2:
        return 16;
    default:
        return 4;
    }
}

Image::Image()
    : pixelType(1), pixelSize(4), loaded(false), brushX(0), brushY(0), pixels(nullptr), width(0), height(0) {}

Image::Image(char* data, int width, int height, int type) : Image() {
    setPixelType(type);
    if (allocatePixels(width, height) && data) {
        std::memcpy(pixels, data, static_cast<size_t>(this->width) * this->height * pixelSize);
    }
}

Image::Image(Image* copyImage) : Image() {
    if (!copyImage) return;
    setPixelType(copyImage->pixelType);
    if (copyImage->pixels && allocatePixels(copyImage->width, copyImage->height))
        std::memcpy(pixels, copyImage->pixels, static_cast<size_t>(width) * height * pixelSize);
}

Image::Image(const String& fileName) : Image() {
    if (loadPNG(fileName))
        loaded = true;
    else
        Logger::log("Error loading %s\n", fileName.c_str());
}

Image::Image(int width, int height, int type) : Image(static_cast<char*>(nullptr), width, height, type) {}

Image::~Image() {
    std::free(pixels);
}

bool Image::allocatePixels(int64_t newWidth, int64_t newHeight) {
    releasePixels();
    size_t bytes;
    char* buffer = nullptr;
    if (pixelBufferBytes(newWidth, newHeight, static_cast<uint64_t>(pixelSize), bytes))
        buffer = static_cast<char*>(std::calloc(std::max<size_t>(bytes, 1), 1));
    if (!buffer) {
        Logger::log("Could not allocate an image of %lld x %lld pixels\n", static_cast<long long>(newWidth),
                    static_cast<long long>(newHeight));
        return false;
    }
    pixels = buffer;
    width = static_cast<unsigned int>(newWidth);
    height = static_cast<unsigned int>(newHeight);
    return true;
}

void Image::releasePixels() {
    std::free(pixels);
    pixels = nullptr;
    width = 0;
    height = 0;
}

void Image::setPixelType(int type) {
    const int newSize = pixelSizeForType(type);
    if (pixels && newSize != pixelSize) releasePixels();
    pixelType = type;
    pixelSize = newSize;
}

void Image::createEmpty(unsigned int width, unsigned int height) {
    allocatePixels(width, height);
}

void Image::fill(double r, double g, double b, double a) {
    char* words = wordPixels();
    if (!words) return;
    const uint32_t word = Color(r, g, b, a).getUint();
    const size_t count = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < count; i++) storeWord(words + i * 4, word);
}

void Image::setPixel(int x, int y, const Color& col) {
    char* words = wordPixels();
    if (!words || x < 0 || y < 0 || static_cast<unsigned int>(x) >= width ||
        static_cast<unsigned int>(y) >= height)
        return;
    storeWord(words + (static_cast<size_t>(y) * width + x) * 4, col.getUint());
}

void Image::setPixel(int x, int y, double r, double g, double b, double a) {
    setPixel(x, y, Color(r, g, b, a));
}

Color Image::getPixel(int x, int y) {
    const char* words = wordPixels();
    if (!words || x < 0 || y < 0 || static_cast<unsigned int>(x) >= width ||
        static_cast<unsigned int>(y) >= height)
        return Color(0.0, 0.0, 0.0, 0.0);
    return Color(loadWord(words + (static_cast<size_t>(y) * width + x) * 4));
}

char* Image::getPixelsInRect(unsigned int x, unsigned int y, unsigned int w, unsigned int h) {
    size_t bytes;
    if (!pixelBufferBytes(w, h, static_cast<uint64_t>(pixelSize), bytes)) {
        Logger::log("Rectangle of %u x %u pixels is too large for memory\n", w, h);
        return nullptr;
    }
    char* result = static_cast<char*>(std::calloc(std::max<size_t>(bytes, 1), 1));
    if (!result || !pixels || width == 0 || height == 0) return result;
    if (x >= width - 1 || y >= height - 1) return result;
    const size_t copiedWidth = static_cast<uint64_t>(x) + w > width ? width - x : w;
    const size_t copiedHeight = static_cast<uint64_t>(y) + h > height ? height - y : h;
    const size_t rowBytes = copiedWidth * pixelSize;
    for (size_t r = 0; r < copiedHeight; r++)
        std::memcpy(result + r * rowBytes, pixels + ((y + r) * width + x) * pixelSize, rowBytes);
    return result;
}

void Image::moveTo(int x, int y) {
    brushX = x;
    brushY = y;
}

void Image::move(int x, int y) {
    brushX = wrappingAdd(brushX, x);
    brushY = wrappingAdd(brushY, y);
}

void Image::lineTo(int x, int y, const Color& col) {
    line(brushX, brushY, wrappingAdd(brushX, x), wrappingAdd(brushY, y), col);
}

void Image::line(int x0, int y0, int x1, int y1, const Color& col) {
    drawLine(x0, y0, x1, y1, col);
}

void Image::drawLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1, const Color& col) {
    char* words = wordPixels();
    if (!words) return;
    const bool steep = std::llabs(x1 - x0) < std::llabs(y1 - y0);
    if (steep) {
        std::swap(x0, y0);
        std::swap(x1, y1);
    }
    if (x1 < x0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    if (x1 == x0) return;
    const double slopeError = std::fabs(static_cast<double>(y1 - y0)) / static_cast<double>(x1 - x0);
    const int64_t yStep = y0 < y1 ? 1 : -1;
    const uint32_t word = col.getUint();
    // Past this x nothing can be plotted any more.
    const int64_t xLimit = std::min<int64_t>(x1, steep ? height : width);
    double error = 0.0;
    int64_t y = y0;
    for (int64_t x = x0; x < xLimit; x++) {
        const int64_t px = steep ? y : x, py = steep ? x : y;
        if (px >= 0 && py >= 0 && px < width && py < height)
            storeWord(words + (static_cast<size_t>(py) * width + static_cast<size_t>(px)) * 4, word);
        error += slopeError;
        if (static_cast<float>(error) >= 0.5f) {
            y += yStep;
            error -= 1.0;
        }
    }
}

void Image::drawRect(int x, int y, int w, int h, const Color& col) {
    char* words = wordPixels();
    if (!words) return;
    const uint32_t word = col.getUint();
    const int64_t left = std::max<int64_t>(x, 0), right = std::min<int64_t>(int64_t{x} + w, width);
    const int64_t top = std::max<int64_t>(y, 0), bottom = std::min<int64_t>(int64_t{y} + h, height);
    for (int64_t row = top; row < bottom; row++)
        for (int64_t column = left; column < right; column++)
            storeWord(words + (static_cast<size_t>(row) * width + static_cast<size_t>(column)) * 4, word);
}

void Image::pasteImage(Image* image, int x, int y, int blendingMode, double blendAmount,
                       const Color& blendColor) {
    char* words = wordPixels();
    const char* sourceWords = image ? image->wordPixels() : nullptr;
    if (!words || !sourceWords) return;
    for (int64_t r = 0; r < image->height; r++) {
        const int64_t row = y + r;
        if (row < 0 || row >= height) continue;
        for (int64_t c = 0; c < image->width; c++) {
            const int64_t column = x + c;
            if (column < 0 || column >= width) continue;
            char* target = words + (static_cast<size_t>(row) * width + static_cast<size_t>(column)) * 4;
            const Color source(loadWord(sourceWords + (static_cast<size_t>(r) * image->width + c) * 4));
            const Color blended =
                Color(loadWord(target)).blendColor(source, blendingMode, blendAmount, blendColor);
            storeWord(target, blended.getUint());
        }
    }
}

template <typename ChannelChange> void Image::filterChannels(bool color, bool alpha, ChannelChange change) {
    char* words = wordPixels();
    if (!words) return;
    const int first = color ? 0 : 3, last = alpha ? 3 : 2;
    const size_t count = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < count; i++) {
        unsigned char* pixel = reinterpret_cast<unsigned char*>(words + i * 4);
        for (int c = first; c <= last; c++) pixel[c] = change(pixel[c]);
    }
}

void Image::multiply(double amt, bool color, bool alpha) {
    filterChannels(color, alpha, [amt](unsigned char channel) -> unsigned char {
        const double value = amt * channel;
        if (!(value > 0.0)) return 0;
        if (value > 255.0) return 255;
        return static_cast<unsigned char>(value);
    });
}

void Image::darken(double amt, bool color, bool alpha) {
    const unsigned char step = channelStep(amt);
    filterChannels(color, alpha, [step](unsigned char channel) -> unsigned char {
        return channel >= step ? static_cast<unsigned char>(channel - step) : 0;
    });
}

void Image::lighten(double amt, bool color, bool alpha) {
    const unsigned char step = channelStep(amt);
    filterChannels(color, alpha, [step](unsigned char channel) -> unsigned char {
        return static_cast<unsigned char>(std::min(255, channel + step));
    });
}

void Image::premultiplyAlpha() {
    char* words = wordPixels();
    if (!words) return;
    const size_t count = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < count; i++) {
        Color c(loadWord(words + i * 4));
        c.r *= c.a;
        c.g *= c.a;
        c.b *= c.a;
        storeWord(words + i * 4, c.getUint());
    }
}

void Image::fastBlurHor(int blurSize) {
    char* words = wordPixels();
    if (!words || blurSize == 0) return;
    if (char* blurred = boxBlurred(words, width, height, true, blurSize)) {
        std::free(pixels);
        pixels = blurred;
    }
}

void Image::fastBlurVert(int blurSize) {
    char* words = wordPixels();
    if (!words || blurSize == 0) return;
    if (char* blurred = boxBlurred(words, width, height, false, blurSize)) {
        std::free(pixels);
        pixels = blurred;
    }
}

void Image::fastBlur(int blurSize) {
    fastBlurHor(blurSize);
    fastBlurVert(blurSize);
}

float* Image::createKernel(float radius, float deviation) {
    if (!(radius >= 0.0f)) radius = 0.0f;
    if (radius > kMaxKernelRadius) {
        Logger::log("Gaussian kernel radius %g is too large\n", static_cast<double>(radius));
        return nullptr;
    }
    const int taps = static_cast<int>(radius) * 2 + 1;
    float* kernel = static_cast<float*>(std::malloc(static_cast<size_t>(taps + 1) * sizeof(float)));
    if (!kernel) return nullptr;
    kernel[0] = static_cast<float>(taps);
    // 11.082527 = 2 ln 255: a tap at radius + 1 then weighs 1/255 of the centre.
    const float sigma = deviation == 0.0f
                            ? std::sqrt((std::fabs(radius) + 1.0f) * (std::fabs(radius) + 1.0f) / 11.082527f)
                            : deviation;
    const float scale = 1.0f / (sigma * 2.5066283f);
    float position = -radius;
    float sum = 0.0f;
    for (int i = 1; i <= taps; i++) {
        kernel[i] = std::exp(position * position / (sigma * sigma * -2.0f)) * scale;
        sum += kernel[i];
        position += 1.0f;
    }
    for (int i = 1; i <= taps; i++) kernel[i] /= sum;
    return kernel;
}

void Image::gaussianBlur(float radius, float deviation) {
    if (!pixels) return;
    float* kernel = createKernel(radius, deviation);
    if (!kernel) return;
    const int taps = static_cast<int>(kernel[0]);
    const size_t bytes = std::max<size_t>(static_cast<size_t>(width) * height * pixelSize, 1);
    char* across = static_cast<char*>(std::malloc(bytes));
    char* down = static_cast<char*>(std::malloc(bytes));
    if (across && down) {
        const size_t rowBytes = static_cast<size_t>(width) * pixelSize;
        gaussianLines(pixels, across, height, width, pixelSize, rowBytes, kernel + 1, taps, pixelSize);
        gaussianLines(across, down, width, height, rowBytes, pixelSize, kernel + 1, taps, pixelSize);
        std::swap(pixels, down);
    }
    std::free(down);
    std::free(across);
    std::free(kernel);
}

void Image::perlinNoise(int seed, bool alpha) {
    char* words = wordPixels();
    if (!words) return;
    Perlin perlin(12, 33.0, 1.0, seed);
    const float xScale = 0.9f / static_cast<float>(width);
    const float yScale = 1.0f / static_cast<float>(height);
    const size_t count = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < count; i++) {
        const size_t x = i % width;
        double at[2] = {xScale * static_cast<float>(x) + 0.1, yScale * static_cast<float>(i - x)};
        const double v = std::fabs(1.0 / perlin.perlin_noise_2D(at));
        storeWord(words + i * 4, Color(v, v, v, alpha ? v : 1.0).getUint());
    }
}

bool Image::loadPNG(const String& fileName) {
    PngJob job;
    bool decoded = false;
    job.largestSide = largestTextureSide();
    job.in = OSBasics::open(fileName, "rb");
    if (!job.in) {
        failJob(job, "Error opening png file", "the file cannot be opened");
    } else {
        png_byte signature[8];
        if (OSBasics::read(signature, 1, 8, job.in) != 8 || png_sig_cmp(signature, 0, 8) != 0)
            failJob(job, "Error reading png signature", "not a PNG file");
        else
            decoded = decodePng(job);
        if (job.png) png_destroy_read_struct(&job.png, job.info ? &job.info : nullptr, nullptr);
        std::free(job.rows);
        OSBasics::close(job.in);
    }
    releasePixels();
    if (!decoded) {
        std::free(job.pixels);
        loaded = false;
        if (job.warnings)
            Logger::log("%s: %s: %s (after the warning: %s)\n", job.failure, fileName.c_str(), job.reason,
                        job.warning);
        else
            Logger::log("%s: %s: %s\n", job.failure, fileName.c_str(), job.reason);
        return false;
    }
    if (job.warnings)
        Logger::log("Warning reading png file %s: %s%s\n", fileName.c_str(), job.warning,
                    job.warnings > 1 ? " (and more)" : "");
    pixelType = 1;
    pixelSize = 4;
    pixels = job.pixels;
    width = job.width;
    height = job.height;
    return true;
}

bool Image::loadImage(const String& fileName) {
    return loadPNG(fileName);
}

bool Image::savePNG(const String& fileName) {
    std::printf("Saving %dx%d image\n", static_cast<int>(width), static_cast<int>(height));
    const char* words = wordPixels();
    if (!words) {
        Logger::log("Could not save PNG %s: the image holds no 8-bit RGBA pixels\n", fileName.c_str());
        return false;
    }
    PngJob job;
    job.out = std::fopen(fileName.c_str(), "wb");
    if (!job.out) {
        Logger::log("Could not save PNG %s: %s\n", fileName.c_str(), std::strerror(errno));
        return false;
    }
    job.width = width;
    job.height = height;
    bool saved = encodePng(job, words);
    if (job.png) png_destroy_write_struct(&job.png, job.info ? &job.info : nullptr);
    std::free(job.rows);
    // A write lost at close must not pass for a saved file.
    if (std::fclose(job.out) != 0 && saved) {
        failJob(job, "", "the file could not be written");
        saved = false;
    }
    if (!saved) Logger::log("Could not save PNG %s: %s\n", fileName.c_str(), job.reason);
    return saved;
}

bool Image::saveImage(const String& fileName) {
    return savePNG(fileName);
}

void Image::writeBMP(const String&) {}

void Image::swap(int* v1, int* v2) {
    if (v1 && v2) std::swap(*v1, *v2);
}

} // namespace Facet
