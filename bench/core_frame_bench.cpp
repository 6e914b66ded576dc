// The engine's own cost per frame of the Win32 core: one empty frame (the queue drain, the joystick
// poll, the renderer's frame and the core's bookkeeping with the services' update, without the buffer
// swap and the limiter's sleep), the dispatch of one input event to ten listeners, and deliveries
// during which 40,000 listeners join or leave. Runs headless (offscreen video, Mesa's software GL)
// unless the environment picks other drivers.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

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

constexpr int kManyListeners = 40000;
constexpr int kEventCode = 1;

// A spawner whose spawned objects listen to the event it hears.
class SpawningListener : public Facet::EventHandler {
public:
    explicit SpawningListener(std::vector<CountingListener>& spawned) : spawned(spawned) {}
    void handleEvent(Facet::Event* event) override {
        for (CountingListener& listener : spawned)
            event->getDispatcher()->addEventListener(&listener, event->getEventCode());
    }
    std::vector<CountingListener>& spawned;
};

// Hears the event once, then leaves.
class OneShotListener : public CountingListener {
public:
    void handleEvent(Facet::Event* event) override {
        CountingListener::handleEvent(event);
        event->getDispatcher()->removeEventListener(this, event->getEventCode());
    }
};

// One listener registers 40,000 listeners for the code being delivered, and each of them hears it;
// then the dispatcher goes.
void BM_FortyThousandListenersAddedDuringADelivery(benchmark::State& state) {
    std::vector<CountingListener> listeners(kManyListeners);
    SpawningListener spawner(listeners);
    for (auto _ : state) {
        Facet::EventDispatcher dispatcher;
        dispatcher.addEventListener(&spawner, kEventCode);
        dispatcher.dispatchEvent(new Facet::Event(), kEventCode);
    }
    benchmark::DoNotOptimize(listeners.back().count);
}
BENCHMARK(BM_FortyThousandListenersAddedDuringADelivery)->Unit(benchmark::kMillisecond);

// The same registrations made before the delivery, for comparison.
void BM_FortyThousandListenersAddedBeforeADelivery(benchmark::State& state) {
    std::vector<CountingListener> listeners(kManyListeners);
    for (auto _ : state) {
        Facet::EventDispatcher dispatcher;
        for (CountingListener& listener : listeners) dispatcher.addEventListener(&listener, kEventCode);
        dispatcher.dispatchEvent(new Facet::Event(), kEventCode);
    }
    benchmark::DoNotOptimize(listeners.back().count);
}
BENCHMARK(BM_FortyThousandListenersAddedBeforeADelivery)->Unit(benchmark::kMillisecond);

// 40,000 one-shot listeners hear one event, each removing itself when it hears it.
void BM_FortyThousandOneShotListeners(benchmark::State& state) {
    std::vector<OneShotListener> listeners(kManyListeners);
    for (auto _ : state) {
        Facet::EventDispatcher dispatcher;
        for (OneShotListener& listener : listeners) dispatcher.addEventListener(&listener, kEventCode);
        dispatcher.dispatchEvent(new Facet::Event(), kEventCode);
    }
    benchmark::DoNotOptimize(listeners.back().count);
}
BENCHMARK(BM_FortyThousandOneShotListeners)->Unit(benchmark::kMillisecond);

} // namespace
