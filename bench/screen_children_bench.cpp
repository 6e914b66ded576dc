// The cost of many top-level entities on one screen, at n and 4n: adding them one by one (as a room
// of sibling elements is loaded), deleting them one by one, first added first (as a room is closed),
// and deleting a screen that owns them all, on a plain screen and on a physics screen that tracks
// each of them with a body. Linear work gives the same time per entity at both sizes.
// Runs on the engine alone: the screen's renderer draws nothing.

#include <benchmark/benchmark.h>

#include <vector>

#include "BenchCore.h"
#include "FacetCoreServices.h"
#include "FacetScreen.h"
#include "FacetScreenEntity.h"
#include "physics/FacetPhysicsScreen.h"

namespace {

void perEntity(benchmark::State& state, int count) {
    state.counters["ns/entity"] = FacetBench::timePerItem(state, count);
}

std::vector<Facet::ScreenEntity*> makeEntities(int count) {
    std::vector<Facet::ScreenEntity*> entities(static_cast<size_t>(count));
    for (Facet::ScreenEntity*& entity : entities) entity = new Facet::ScreenEntity();
    return entities;
}

void BM_ScreenAddSiblings(benchmark::State& state) {
    Facet::CoreServices::getInstance();
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto* screen = new Facet::Screen();
        screen->ownsChildren = true;
        std::vector<Facet::ScreenEntity*> entities = makeEntities(count);
        state.ResumeTiming();
        for (Facet::ScreenEntity* entity : entities) screen->addEntity(entity);
        benchmark::DoNotOptimize(screen->getHighestZIndex());
        state.PauseTiming();
        delete screen;
        state.ResumeTiming();
    }
    perEntity(state, count);
}
BENCHMARK(BM_ScreenAddSiblings)->Arg(25000)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScreenDeleteSiblings(benchmark::State& state) {
    Facet::CoreServices::getInstance();
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto* screen = new Facet::Screen();
        std::vector<Facet::ScreenEntity*> entities = makeEntities(count);
        for (Facet::ScreenEntity* entity : entities) screen->addEntity(entity);
        state.ResumeTiming();
        for (Facet::ScreenEntity* entity : entities) delete entity;
        benchmark::DoNotOptimize(screen->getNumChildren());
        state.PauseTiming();
        delete screen;
        state.ResumeTiming();
    }
    perEntity(state, count);
}
BENCHMARK(BM_ScreenDeleteSiblings)->Arg(25000)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScreenDeleteOwning(benchmark::State& state) {
    Facet::CoreServices::getInstance();
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto* screen = new Facet::Screen();
        screen->ownsChildren = true;
        for (Facet::ScreenEntity* entity : makeEntities(count)) screen->addEntity(entity);
        state.ResumeTiming();
        delete screen;
    }
    perEntity(state, count);
}
BENCHMARK(BM_ScreenDeleteOwning)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every entity tracked with a body, spread out so that no two touch, on a world that has stepped.
void BM_PhysicsScreenDeleteTracked(benchmark::State& state) {
    Facet::CoreServices::getInstance();
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto* screen = new Facet::PhysicsScreen();
        std::vector<Facet::ScreenEntity*> entities = makeEntities(count);
        for (size_t i = 0; i < entities.size(); i++) {
            entities[i]->setPosition(static_cast<double>(i % 1000) * 50, static_cast<double>(i / 1000) * 50);
            screen->addPhysicsChild(entities[i], 1, true, 0.1, 1, 0, false, false);
        }
        // One step, as every drawn frame makes: Box2D's list of newly moved bodies is then empty (a
        // body deleted before any step is searched for in it).
        screen->Update();
        state.ResumeTiming();
        for (Facet::ScreenEntity* entity : entities) delete entity;
        benchmark::DoNotOptimize(screen->getNumPhysicsChildren());
        state.PauseTiming();
        delete screen;
        state.ResumeTiming();
    }
    perEntity(state, count);
}
BENCHMARK(BM_PhysicsScreenDeleteTracked)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
