// Loading a config file of n keys and looking each one up, at n and 4n in one run: each key once took
// a walk through every entry made before it. Linear work gives the same time per key at both sizes.

#include <benchmark/benchmark.h>

#include <string>

#include "BenchCore.h"
#include "FacetConfig.h"
#include "TestFolder.h"

namespace {

void BM_ConfigLoadAndLookUpKeys(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    FacetTest::TestFolder folder;
    std::string text = "<FacetConfig>";
    for (int i = 0; i < count; i++) {
        std::string n = std::to_string(i);
        text += "<k" + n + ">" + n + "</k" + n + ">";
    }
    folder.writeFile("many.xml", text + "</FacetConfig>");
    for (auto _ : state) {
        Facet::Config config;
        config.loadConfig("ns", "many.xml");
        for (int i = 0; i < count; i++) config.getEntry("ns", "k" + std::to_string(i));
        benchmark::DoNotOptimize(config.entries.size());
    }
    state.counters["ns/key"] = FacetBench::timePerItem(state, count);
}
BENCHMARK(BM_ConfigLoadAndLookUpKeys)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
