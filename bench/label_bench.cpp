// Rendering a 100-character label into its image: the measuring passes, the image allocation and
// the glyph drawing of one setText, anti-aliased and monochrome, with the system's DejaVu Sans.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "FacetFont.h"
#include "FacetLabel.h"

namespace {

const char* const kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// 100 characters of ordinary text: letters, digits, spaces, punctuation and one tab.
std::string hundredCharacters() {
    const std::string line = "The quick brown fox jumps over the lazy dog.\t0123456789 ";
    std::string text;
    while (text.size() < 100) text += line;
    return text.substr(0, 100);
}

void renderLabel(benchmark::State& state) {
    Facet::Font font(kFontPath);
    if (!font.isValid()) {
        state.SkipWithError("the benchmark font could not be loaded");
        return;
    }
    const int size = static_cast<int>(state.range(0));
    const int mode = static_cast<int>(state.range(1));
    const Facet::String text = hundredCharacters();
    Facet::Label label(&font, "", size, mode);
    for (auto _ : state) {
        label.setText(text);
        benchmark::DoNotOptimize(label.getPixels());
    }
    state.SetItemsProcessed(state.iterations() * 100);
    state.counters["width"] = label.getWidth();
}

} // namespace

BENCHMARK(renderLabel)->ArgNames({"size", "mode"})->Args({16, 0})->Args({16, 1})->Args({32, 0});
