// Decoding a 1024 x 1024 RGBA PNG through Image::loadPNG, next to libpng's simplified API reading the
// same file into the same layout, to keep the engine's loader as fast as libpng's own.
#include <benchmark/benchmark.h>

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "FacetImage.h"
#include "FacetRandomGenerator.h"

namespace {

constexpr int kSide = 1024;

// The picture: smooth gradients with some grain, so the file compresses like an ordinary texture
// rather than like a flat colour or pure noise. Made once in a temporary folder removed at exit.
struct Fixture {
    Fixture() {
        std::string pattern = (std::filesystem::temp_directory_path() / "facet-png-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        path = folder + "/picture.png";
        Facet::Image picture(kSide, kSide, 1);
        Facet::RandomGenerator::seed(17);
        unsigned char* bytes = reinterpret_cast<unsigned char*>(picture.getPixels());
        for (int y = 0; y < kSide; y++)
            for (int x = 0; x < kSide; x++) {
                unsigned char* pixel = bytes + (static_cast<size_t>(y) * kSide + x) * 4;
                const int grain = Facet::RandomGenerator::next() % 16;
                pixel[0] = static_cast<unsigned char>(x / 4 + grain);
                pixel[1] = static_cast<unsigned char>(y / 4 + grain);
                pixel[2] = static_cast<unsigned char>((x + y) / 8);
                pixel[3] = static_cast<unsigned char>(255 - grain);
            }
        if (!picture.savePNG(path.c_str())) std::abort();
        fileBytes = std::filesystem::file_size(path);
    }
    ~Fixture() {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    std::string folder;
    std::string path;
    uintmax_t fileBytes = 0;
};

const Fixture& fixture() {
    static Fixture instance;
    return instance;
}

void BM_ImageLoadPNG(benchmark::State& state) {
    const Fixture& data = fixture();
    for (auto _ : state) {
        Facet::Image image;
        if (!image.loadPNG(data.path.c_str())) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(image.getPixels());
    }
    state.counters["file_bytes"] = static_cast<double>(data.fileBytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide * 4);
}

void BM_LibpngSimplifiedRead(benchmark::State& state) {
    const Fixture& data = fixture();
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, data.path.c_str())) {
            state.SkipWithError(image.message);
            break;
        }
        image.format = PNG_FORMAT_RGBA;
        // A buffer made per picture and left uninitialised, as the engine's loader makes one.
        std::unique_ptr<png_byte[]> pixels(new png_byte[PNG_IMAGE_SIZE(image)]);
        // A negative row stride stores the rows bottom-up, as the engine keeps them.
        if (!png_image_finish_read(&image, nullptr, pixels.get(),
                                   -static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(image)), nullptr))
            state.SkipWithError(image.message);
        benchmark::DoNotOptimize(pixels.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide * 4);
}

} // namespace

BENCHMARK(BM_ImageLoadPNG)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngSimplifiedRead)->Unit(benchmark::kMillisecond);
