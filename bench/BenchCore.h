// The windowed core that drawing benchmarks run on: offscreen SDL video with a real GL context on the
// software rasteriser, silent sound. The core and its window live as long as the process. Also the
// counter that benchmarks of many items report their time per item with.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "win32/FacetView.h"
#include "win32/FacetWinCore.h"

namespace FacetBench {

// A frame rate of 1000 gives a limiter interval of 1 ms, which never sleeps at these frame times.
// With allThreads the rasteriser uses every hardware thread unless LP_NUM_THREADS says otherwise.
inline Facet::Win32Core* offscreenCore(const char16_t* title, int width, int height, int frameRate = 1000,
                                       bool allThreads = false) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    if (allThreads) setenv("LP_NUM_THREADS", std::to_string(std::thread::hardware_concurrency()).c_str(), 0);
    auto* view = new Facet::FacetView(GetModuleHandleW(nullptr), SW_SHOW, title);
    return new Facet::Win32Core(view, width, height, false, false, 0, 0, frameRate, -1);
}

// A counter of the time per item, for a benchmark that handles count items in each iteration.
inline benchmark::Counter timePerItem(const benchmark::State& state, double count) {
    return benchmark::Counter(static_cast<double>(state.iterations()) * count,
                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace FacetBench
