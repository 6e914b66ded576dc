// Input routing of the 2D screens: one mouse press offered to a screen of 1,000 top-level 32 x 32
// entities scattered over 800 x 600, the pointer over a few of them. Offered to the screen directly,
// with the entities taking mouse input (each one hit-tested) and with their input off (the guard
// alone), and through the core services' dispatcher and the manager's fan-out. No window or GL
// context is needed.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "FacetCoreServices.h"
#include "FacetInputEvent.h"
#include "FacetScreen.h"
#include "FacetScreenEntity.h"

namespace {

constexpr int kEntities = 1000;

// The services of the process, made once; the screen registers with their manager.
Facet::CoreServices* services() {
    static Facet::CoreServices* instance = [] {
        setenv("ALSOFT_DRIVERS", "null", 0);
        return Facet::CoreServices::getInstance();
    }();
    return instance;
}

struct EntityField {
    explicit EntityField(bool takeInput) {
        services();
        screen = std::make_unique<Facet::Screen>();
        std::mt19937 random(7);
        std::uniform_real_distribution<double> x(0, 800 - 32), y(0, 600 - 32);
        for (int i = 0; i < kEntities; i++) {
            auto entity = std::make_unique<Facet::ScreenEntity>();
            entity->setWidth(32);
            entity->setHeight(32);
            entity->setPosition(x(random), y(random));
            entity->processInputEvents = takeInput;
            screen->addChild(entity.get());
            entities.push_back(std::move(entity));
        }
    }
    ~EntityField() {
        entities.clear();
        screen.reset();
    }

    std::unique_ptr<Facet::Screen> screen;
    std::vector<std::unique_ptr<Facet::ScreenEntity>> entities;
};

void offerPresses(benchmark::State& state, bool takeInput) {
    EntityField field(takeInput);
    Facet::InputEvent event(Facet::Vector2(400, 300), 0);
    event.mouseButton = 0;
    event.setEventCode(Facet::InputEvent::EVENT_MOUSEDOWN);
    int hits = 0;
    for (auto _ : state) {
        // Far apart in time: no double clicks.
        event.timestamp += 1000;
        field.screen->handleInputEvent(&event);
    }
    for (auto& entity : field.entities) hits += entity->lastClickTime != 0;
    state.counters["entities hit"] = hits;
    state.counters["ns/entity"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kEntities,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PressOfferedToAThousandEntities(benchmark::State& state) {
    offerPresses(state, true);
}
BENCHMARK(BM_PressOfferedToAThousandEntities);

void BM_PressOfferedToAThousandEntitiesWithInputOff(benchmark::State& state) {
    offerPresses(state, false);
}
BENCHMARK(BM_PressOfferedToAThousandEntitiesWithInputOff);

// Through the services' dispatcher, as the services pass the input object's events on: a new event,
// the screen manager's fan-out, the screen's walk, and the event's deletion.
void BM_PressThroughTheServicesToAThousandEntities(benchmark::State& state) {
    EntityField field(true);
    int ticks = 0;
    for (auto _ : state) {
        ticks += 1000;
        services()->dispatchEvent(new Facet::InputEvent(Facet::Vector2(400, 300), ticks),
                                  Facet::InputEvent::EVENT_MOUSEDOWN);
    }
    state.counters["ns/entity"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kEntities,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PressThroughTheServicesToAThousandEntities);

} // namespace
