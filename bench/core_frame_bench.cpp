// The engine's own cost per frame of the Win32 core: one empty frame (the queue drain, the joystick
// poll, the renderer's frame and the core's bookkeeping with the services' update, without the buffer
// swap and the limiter's sleep), and the dispatch of one input event to ten listeners. Runs headless
// (offscreen video, Mesa's software GL) unless the environment picks other drivers.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "FacetCoreInput.h"
#include "FacetCoreServices.h"
#include "opengl/FacetGLRenderer.h"
#include "win32/FacetWinCore.h"

#include "BenchCore.h"

namespace {

Facet::Win32Core* frameCore() {
    static Facet::Win32Core* core = FacetBench::offscreenCore(u"Frame benchmark", 640, 480, 30);
    return core;
}

// GL work is only queued here; the software rasteriser runs it when the swap flushes.
void BM_EmptyFrameWithoutSwapOrSleep(benchmark::State& state) {
    Facet::Win32Core* core = frameCore();
    auto* renderer = static_cast<Facet::OpenGLRenderer*>(core->getServices()->getRenderer());
    for (auto _ : state) {
        core->checkEvents();
        core->Gamepad_processEvents();
        renderer->BeginRender();
        core->updateCore();
        renderer->EndRender();
    }
}
BENCHMARK(BM_EmptyFrameWithoutSwapOrSleep);

class CountingListener : public Facet::EventHandler {
public:
    void handleEvent(Facet::Event* event) override {
        benchmark::DoNotOptimize(event);
        count++;
    }
    long count = 0;
};

// One key press: the event is made, delivered in registration order and deleted.
void BM_DispatchInputEventToTenListeners(benchmark::State& state) {
    Facet::CoreInput input;
    CountingListener listeners[10];
    for (CountingListener& listener : listeners)
        input.addEventListener(&listener, Facet::InputEvent::EVENT_KEYDOWN);
    int ticks = 0;
    for (auto _ : state) input.setKeyState(Facet::KEY_a, u'a', true, ticks++);
    benchmark::DoNotOptimize(listeners[9].count);
}
BENCHMARK(BM_DispatchInputEventToTenListeners);

} // namespace
