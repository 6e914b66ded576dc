// Rendering a 100-character label into its image: the measuring passes, the image allocation and
// the glyph drawing of one setText, anti-aliased and monochrome, with the system's DejaVu Sans.
// Beside it, loading a drawing with text as a room does: its texts measured, bounded and made into
// screen labels with their textures, on a renderer that draws nothing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "FacetCoreServices.h"
#include "FacetFont.h"
#include "FacetFontManager.h"
#include "FacetLabel.h"
#include "FacetScreen.h"
#include "FacetTemplateApp.h"
#include "StubRenderer.h"
#include "TestCore.h"
#include "svgloader.h"

namespace {

const char* const kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kMonoPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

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

// A drawing 640 x 400, centred on a 1280 x 800 surface, with texts of 16 to 40 units: captions,
// a title and a line of prose, as a room's drawing has them.
std::string drawingWithText(int texts) {
    std::string body;
    for (int i = 0; i < texts; i++) {
        const int size = 16 + (i % 4) * 8;
        body += "<text id=\"t" + std::to_string(i) + "\" x=\"" + std::to_string(10 + (i % 3) * 200) +
                "\" y=\"" + std::to_string(20 + (i * 37) % 380) + "\" style=\"font-size:" +
                std::to_string(size) + "px;fill:#203040\">" +
                (i % 2 ? "Press the door to leave" : "Room " + std::to_string(i) + ": the lab") + "</text>";
        body += "<rect x=\"" + std::to_string(i * 10) + "\" y=\"300\" width=\"8\" height=\"8\"/>";
    }
    return "<svg width=\"640\" height=\"400\" facet:xrule=\"center\">" + body + "</svg>";
}

void loadDrawingWithText(benchmark::State& state) {
    FacetTest::StubRenderer renderer;
    renderer.Resize(1280, 800);
    FacetTest::TestCore core;
    core.useRenderer(&renderer);
    core.getServices()->getFontManager()->registerFont("mono", kMonoPath);
    app::surface_width = 1280;
    app::surface_height = 800;
    const int texts = static_cast<int>(state.range(0));
    const std::string drawing = drawingWithText(texts);
    for (auto _ : state) {
        Facet::Screen screen;
        screen.ownsChildren = true;
        svgloader loader(&screen);
        if (!loader.loadText(drawing, "bench.svg")) state.SkipWithError("the drawing did not load");
        renderer.clearCalls();
    }
    state.SetItemsProcessed(state.iterations() * texts);
}

} // namespace

BENCHMARK(renderLabel)->ArgNames({"size", "mode"})->Args({16, 0})->Args({16, 1})->Args({32, 0});
BENCHMARK(loadDrawingWithText)->ArgNames({"texts"})->Arg(3)->Arg(40)->Unit(benchmark::kMicrosecond);
