// The teardowns of many screen entities that the screen tests check for linear work, timed at n and 4n
// on one screen: a screen that does not own its children deleted (it stops listening to each), and a
// screen particle emitter deleted with its particles' bodies. Linear work gives the same time per
// entity at both sizes, or a little more at 4n where the larger set outgrows the caches. A screen that
// owns its children deleted, and the children deleted one by one, are timed in the screen children
// benchmark. Runs on the engine alone: the screen's renderer draws nothing.

#include <benchmark/benchmark.h>

#include <vector>

#include "BenchCore.h"
#include "FacetCoreServices.h"
#include "FacetParticle.h"
#include "FacetScreen.h"
#include "FacetScreenEntity.h"
#include "FacetScreenParticleEmitter.h"

namespace {

void perEntity(benchmark::State& state, int count) {
    state.counters["ns/entity"] = FacetBench::timePerItem(state, count);
}

void BM_ScreenDeleteNotOwning(benchmark::State& state) {
    Facet::CoreServices::getInstance();
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto* screen = new Facet::Screen();
        std::vector<Facet::ScreenEntity*> entities(static_cast<size_t>(count));
        for (Facet::ScreenEntity*& entity : entities) {
            entity = new Facet::ScreenEntity();
            screen->addEntity(entity);
        }
        state.ResumeTiming();
        delete screen;
        state.PauseTiming();
        for (Facet::ScreenEntity* entity : entities) delete entity;
        state.ResumeTiming();
    }
    perEntity(state, count);
}
BENCHMARK(BM_ScreenDeleteNotOwning)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScreenEmitterDelete(benchmark::State& state) {
    Facet::CoreServices::getInstance();
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto* screen = new Facet::Screen();
        auto* emitter = new Facet::ScreenParticleEmitter(
            "", screen, Facet::Particle::BILLBOARD_PARTICLE, Facet::ParticleEmitter::CONTINUOUS_EMITTER, 2.0,
            static_cast<unsigned int>(count), Facet::Vector3(0, 4, 0), Facet::Vector3(0, 1, 0),
            Facet::Vector3(2, 1, 2), Facet::Vector3(1, 0, 1));
        screen->addEntity(emitter);
        state.ResumeTiming();
        delete emitter;
        state.PauseTiming();
        delete screen;
        state.ResumeTiming();
    }
    perEntity(state, count);
}
BENCHMARK(BM_ScreenEmitterDelete)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
