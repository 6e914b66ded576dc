// Reading XML documents of the shapes whose cost could grow faster than their size: one element with
// many attributes, one element with many children, one long text, elements nested to the limit
// the parse allows (and beyond it, refused) and many children below that limit. Each shape is read at n and 4n by the engine's parse
// and by Object::loadFromXMLString; a linear reader takes about 4 times as long for 4n.
#include <benchmark/benchmark.h>

#include <string>

#include "FacetObject.h"
#include "FacetXMLDocument.h"

namespace {

enum Shape { kAttributes, kChildren, kText, kNesting, kDeepChildren };

// A document of the shape with n repeated parts.
std::string document(Shape shape, int n) {
    std::string text = "<?xml version=\"1.0\" ?>\n<root";
    switch (shape) {
    case kAttributes:
        for (int i = 0; i < n; i++) text += " attribute" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
        text += "/>";
        break;
    case kChildren:
        text += ">";
        for (int i = 0; i < n; i++) text += "<child a=\"" + std::to_string(i) + "\">x</child>";
        text += "</root>";
        break;
    case kText:
        text += ">";
        for (int i = 0; i < n; i++) text += "some words &amp; ";
        text += "</root>";
        break;
    case kNesting:
        text += ">";
        for (int i = 0; i < n; i++) text += "<e>";
        for (int i = 0; i < n; i++) text += "</e>";
        text += "</root>";
        break;
    case kDeepChildren:
        text += ">";
        for (int i = 0; i < 990; i++) text += "<e>";
        for (int i = 0; i < n; i++) text += "<c a=\"" + std::to_string(i) + "\">x</c>";
        for (int i = 0; i < 990; i++) text += "</e>";
        text += "</root>";
        break;
    }
    return text;
}

void parse(benchmark::State& state, Shape shape) {
    const std::string text = document(shape, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Facet::XMLDocument xml;
        xml.ParseText(text, TIXML_ENCODING_UTF8);
        benchmark::DoNotOptimize(xml.RootElement());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}

void load(benchmark::State& state, Shape shape) {
    const Facet::String text(document(shape, static_cast<int>(state.range(0))));
    for (auto _ : state) {
        Facet::Object tree;
        benchmark::DoNotOptimize(tree.loadFromXMLString(text));
        tree.root.Clear();
    }
    state.counters["bytes"] = static_cast<double>(text.contents.size());
}

void BM_ParseAttributes(benchmark::State& state) { parse(state, kAttributes); }
void BM_ParseChildren(benchmark::State& state) { parse(state, kChildren); }
void BM_ParseText(benchmark::State& state) { parse(state, kText); }
void BM_ParseNesting(benchmark::State& state) { parse(state, kNesting); }
void BM_ParseDeepChildren(benchmark::State& state) { parse(state, kDeepChildren); }
void BM_LoadAttributes(benchmark::State& state) { load(state, kAttributes); }
void BM_LoadChildren(benchmark::State& state) { load(state, kChildren); }
void BM_LoadText(benchmark::State& state) { load(state, kText); }
void BM_LoadNesting(benchmark::State& state) { load(state, kNesting); }
void BM_LoadDeepChildren(benchmark::State& state) { load(state, kDeepChildren); }

// About 250 KB and 1 MB for the first three shapes; 990 levels stay within the parse's limit and
// 3960 are refused at it.
#define SIZES(name, n) BENCHMARK(name)->Arg(n)->Arg(4 * (n))->Unit(benchmark::kMillisecond)
SIZES(BM_ParseAttributes, 12500);
SIZES(BM_ParseChildren, 8000);
SIZES(BM_ParseText, 15000);
SIZES(BM_ParseNesting, 990);
SIZES(BM_ParseDeepChildren, 8000);
SIZES(BM_LoadAttributes, 12500);
SIZES(BM_LoadChildren, 8000);
SIZES(BM_LoadText, 15000);
SIZES(BM_LoadNesting, 990);
SIZES(BM_LoadDeepChildren, 8000);

} // namespace
