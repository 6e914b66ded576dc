// Feeds arbitrary bytes to the image loader as a PNG file: the input is written to a file in a
// private temporary folder and loaded. A loaded image is read in full, saved and loaded again, and
// must come back with the same pixels; a failed load must leave the image empty.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "FacetImage.h"
#include "FuzzScratch.h"

namespace {

// Saving prints a line per image; the round trip is kept to small pictures so that the fuzzer
// spends its time in the decoder.
constexpr uint64_t kRoundTripPixels = 64 * 64;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = FacetFuzz::scratchPath("input.png");
    const std::string output = FacetFuzz::scratchPath("output.png");
    if (!FacetFuzz::writeScratchFile(input, data, size)) return 0;

    Facet::Image image;
    if (!image.loadPNG(input.c_str())) {
        if (image.getPixels() || image.getWidth() || image.getHeight()) std::abort();
        return 0;
    }
    if (!image.getPixels() || image.getType() != 1) std::abort();
    const uint64_t pixels = uint64_t{image.getWidth()} * image.getHeight();
    // Every byte of the buffer must exist: the sanitizers catch a short one here.
    unsigned checksum = 0;
    for (uint64_t i = 0; i < pixels * 4; i++) checksum += static_cast<unsigned char>(image.getPixels()[i]);
    (void)checksum;

    if (pixels > kRoundTripPixels) return 0;
    if (!image.savePNG(output.c_str())) std::abort();
    Facet::Image again;
    if (!again.loadPNG(output.c_str())) std::abort();
    if (again.getWidth() != image.getWidth() || again.getHeight() != image.getHeight() ||
        std::memcmp(again.getPixels(), image.getPixels(), pixels * 4) != 0)
        std::abort();
    return 0;
}
