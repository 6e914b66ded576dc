// Particle update cost: one continuous scene emitter with N live billboard particles (2 s life span,
// some respawning every frame), one 30 fps frame of updateEmitter per iteration, the clock driven
// from here. Plain motion; with colour and scale curves and noise motion on; and plain motion
// followed by the matrix pass a scene makes over its entities before drawing. Then the cost of
// deleting an emitter with N particles on a scene and on a screen, at N and 4N in one run: linear
// deletion shows as a ns/particle figure that stays put. No window or GL context is needed: the
// bodies are never drawn.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "BenchCore.h"
#include "FacetCoreServices.h"
#include "FacetParticle.h"
#include "FacetRandomGenerator.h"
#include "FacetScene.h"
#include "FacetSceneEntity.h"
#include "FacetSceneParticleEmitter.h"
#include "FacetScreen.h"
#include "FacetScreenParticleEmitter.h"
#include "FacetTimer.h"

namespace {

constexpr unsigned int kFrameMs = 33;

// The services of the process, made once; the scene registers with their manager.
Facet::CoreServices* services() {
    static Facet::CoreServices* instance = [] {
        setenv("ALSOFT_DRIVERS", "null", 0);
        return Facet::CoreServices::getInstance();
    }();
    return instance;
}

enum class Work { Motion, CurvesAndNoise, MotionAndMatrices };

void addLine(Facet::BezierCurve& curve, double from, double to) {
    curve.addControlPoint2d(0, from);
    curve.addControlPoint2d(1, to);
}

void runParticles(benchmark::State& state, Work work) {
    services();
    const unsigned int count = static_cast<unsigned int>(state.range(0));
    Facet::RandomGenerator::seed(1);
    Facet::Scene scene(true);
    auto emitter = std::make_unique<Facet::SceneParticleEmitter>(
        "", &scene, Facet::Particle::BILLBOARD_PARTICLE, Facet::ParticleEmitter::CONTINUOUS_EMITTER, 2.0,
        count, Facet::Vector3(0, 4, 0), Facet::Vector3(0, 1, 0), Facet::Vector3(2, 1, 2),
        Facet::Vector3(1, 0, 1));
    if (work == Work::CurvesAndNoise) {
        addLine(emitter->colorCurveR, 1, 0.2);
        addLine(emitter->colorCurveG, 0.8, 0.1);
        addLine(emitter->colorCurveB, 0.2, 0);
        addLine(emitter->colorCurveA, 1, 0);
        addLine(emitter->scaleCurve, 0.5, 2);
        emitter->useColorCurves = true;
        emitter->useScaleCurves = true;
        emitter->brightnessDeviation = 0.2;
        emitter->enablePerlin(true);
    }
    // The first update of the timer only starts it; from the second on it measures one frame.
    unsigned int ticks = 100000;
    emitter->timer->Update(ticks);
    ticks += kFrameMs;
    emitter->timer->Update(ticks);
    for (auto _ : state) {
        emitter->updateEmitter();
        if (work == Work::MotionAndMatrices) {
            for (int i = 0; i < scene.getNumEntities(); i++) scene.getEntity(i)->updateEntityMatrix();
        }
        ticks += kFrameMs;
        emitter->timer->Update(ticks);
    }
    benchmark::DoNotOptimize(emitter->particles.front()->life);
    state.counters["ns/particle"] = FacetBench::timePerItem(state, count);
}

void BM_SceneParticlesUpdate(benchmark::State& state) {
    runParticles(state, Work::Motion);
}
BENCHMARK(BM_SceneParticlesUpdate)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SceneParticlesUpdateWithCurvesAndNoise(benchmark::State& state) {
    runParticles(state, Work::CurvesAndNoise);
}
BENCHMARK(BM_SceneParticlesUpdateWithCurvesAndNoise)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SceneParticlesUpdateAndMatrices(benchmark::State& state) {
    runParticles(state, Work::MotionAndMatrices);
}
BENCHMARK(BM_SceneParticlesUpdateAndMatrices)->Arg(10000)->Unit(benchmark::kMillisecond);

// Made with the clock stopped; only the delete is measured.
template <class Emitter, class Holder> void deleteEmitters(benchmark::State& state) {
    services();
    const unsigned int count = static_cast<unsigned int>(state.range(0));
    Facet::RandomGenerator::seed(1);
    for (auto _ : state) {
        state.PauseTiming();
        auto holder = std::make_unique<Holder>();
        auto* emitter =
            new Emitter("", holder.get(), Facet::Particle::BILLBOARD_PARTICLE,
                        Facet::ParticleEmitter::CONTINUOUS_EMITTER, 2.0, count, Facet::Vector3(0, 4, 0),
                        Facet::Vector3(0, 1, 0), Facet::Vector3(2, 1, 2), Facet::Vector3(1, 0, 1));
        holder->addEntity(emitter);
        state.ResumeTiming();
        delete emitter;
        state.PauseTiming();
        holder.reset();
        state.ResumeTiming();
    }
    state.counters["ns/particle"] = FacetBench::timePerItem(state, count);
}

void BM_SceneEmitterDelete(benchmark::State& state) {
    deleteEmitters<Facet::SceneParticleEmitter, Facet::Scene>(state);
}
BENCHMARK(BM_SceneEmitterDelete)->Arg(20000)->Arg(80000)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ScreenEmitterDelete(benchmark::State& state) {
    deleteEmitters<Facet::ScreenParticleEmitter, Facet::Screen>(state);
}
BENCHMARK(BM_ScreenEmitterDelete)->Arg(20000)->Arg(80000)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
