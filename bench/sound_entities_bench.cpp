// The per-frame work of the sound entities and the listener entities: one Update of each, with the
// services' context current (the usual case) and with a script's own manager current (each entity
// then reaches the services' context through a switch). Silent sound on OpenAL's null driver. For
// instruction counts per call, run under callgrind with a fixed number of iterations, e.g.
//   valgrind --tool=callgrind build/bench/sound_entities_bench --benchmark_min_time=0.01
// and divide a function's inclusive count by its calls (callgrind_annotate --inclusive=yes).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "FacetCoreServices.h"
#include "FacetSceneSound.h"
#include "FacetSceneSoundListener.h"
#include "FacetScreenSound.h"
#include "FacetScreenSoundListener.h"
#include "FacetSoundManager.h"
#include "TestFolder.h"

namespace {

std::string le16(uint16_t v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
std::string le32(uint32_t v) {
    return le16(static_cast<uint16_t>(v & 0xFFFF)) + le16(static_cast<uint16_t>(v >> 16));
}

// A tenth of a second of 8 kHz 16-bit mono silence.
std::string silentWav() {
    const uint32_t rate = 8000, dataBytes = 1600;
    std::string fmt = le16(1) + le16(1) + le32(rate) + le32(rate * 2) + le16(2) + le16(16);
    std::string body = "WAVE" + std::string("fmt ") + le32(static_cast<uint32_t>(fmt.size())) + fmt + "data" +
                       le32(dataBytes) + std::string(dataBytes, '\0');
    return "RIFF" + le32(static_cast<uint32_t>(body.size())) + body;
}

// The services (with their manager open on the null driver) and a folder with "tone.wav".
struct SoundWorld {
    SoundWorld() {
        setenv("ALSOFT_DRIVERS", "null", 0);
        Facet::CoreServices::getInstance();
        folder.writeFile("tone.wav", silentWav());
    }
    FacetTest::TestFolder folder;
};

SoundWorld& world() {
    static SoundWorld* made = new SoundWorld();
    return *made;
}

// With a script's own manager made (and so current) before the entity, or not.
template <class Entity>
void updates(benchmark::State& state, std::unique_ptr<Entity> (*make)(), bool scriptManager) {
    world();
    std::unique_ptr<Facet::SoundManager> mine;
    if (scriptManager) mine = std::make_unique<Facet::SoundManager>();
    std::unique_ptr<Entity> entity = make();
    entity->position.x = 3;
    for (auto _ : state) entity->Update();
    entity.reset();
}

std::unique_ptr<Facet::ScreenSound> screenSound() {
    return std::make_unique<Facet::ScreenSound>("tone.wav", 1, 100);
}
std::unique_ptr<Facet::SceneSound> sceneSound() {
    return std::make_unique<Facet::SceneSound>("tone.wav", 1, 100, true);
}
std::unique_ptr<Facet::ScreenSoundListener> screenListener() {
    return std::make_unique<Facet::ScreenSoundListener>();
}
std::unique_ptr<Facet::SceneSoundListener> sceneListener() {
    return std::make_unique<Facet::SceneSoundListener>();
}

void BM_ScreenSoundUpdate(benchmark::State& state) {
    updates(state, screenSound, state.range(0) != 0);
}
void BM_SceneSoundUpdate(benchmark::State& state) {
    updates(state, sceneSound, state.range(0) != 0);
}
void BM_ScreenSoundListenerUpdate(benchmark::State& state) {
    updates(state, screenListener, state.range(0) != 0);
}
void BM_SceneSoundListenerUpdate(benchmark::State& state) {
    updates(state, sceneListener, state.range(0) != 0);
}
// Argument 0: the services' context current; 1: a script's manager current.
BENCHMARK(BM_ScreenSoundUpdate)->Arg(0)->Arg(1);
BENCHMARK(BM_SceneSoundUpdate)->Arg(0)->Arg(1);
BENCHMARK(BM_ScreenSoundListenerUpdate)->Arg(0)->Arg(1);
BENCHMARK(BM_SceneSoundListenerUpdate)->Arg(0)->Arg(1);

} // namespace
