// Frames per second of a scene of 1,000 lit boxes on a floor at 800 x 600 through the OpenGL
// renderer: lit by one area light, and lit by one spot light that casts shadows (a 512 x 512 depth
// pass of the whole scene every frame before it is drawn). The materials are the lighting tests'
// (LightingShaders): the shader lights per fragment; the shadowed one also samples the depth map. Each frame waits for the rasteriser (glFinish). Runs
// headless (offscreen video, Mesa's software GL) unless the environment picks other drivers.

#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <memory>
#include <vector>

#include "BenchCore.h"
#include "FacetCamera.h"
#include "FacetCoreServices.h"
#include "FacetResourceManager.h"
#include "FacetScene.h"
#include "FacetSceneLight.h"
#include "FacetScenePrimitive.h"
#include "LightingShaders.h"
#include "TestFolder.h"
#include "opengl/FacetGLRenderer.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kBoxes = 1000;

// The core, once per process, with the two lighting materials loaded from a fresh temporary folder.
Facet::Win32Core* benchCore() {
    static Facet::Win32Core* core = [] {
        // The folder lives as long as the process, as the core does.
        auto* folder = new FacetTest::TestFolder();
        FacetTest::writeLightingShaders(*folder, "res");
        Facet::Win32Core* created = FacetBench::offscreenCore(u"Scene lights bench", kWidth, kHeight);
        created->getServices()->getResourceManager()->addDirResource("res", false);
        return created;
    }();
    return core;
}

void runFrames(benchmark::State& state, bool shadowedSpotLight) {
    Facet::Win32Core* core = benchCore();
    auto* renderer = static_cast<Facet::OpenGLRenderer*>(core->getServices()->getRenderer());
    const char* material = shadowedSpotLight ? "Shadowed" : "Lit";

    Facet::Scene scene(true);
    Facet::Camera* camera = scene.getDefaultCamera();
    camera->setPosition(0, 30, 40);
    camera->setPitch(-35);

    // 40 x 25 boxes of side 0.8 on a 2-unit grid, on a 90 x 60 floor.
    Facet::ScenePrimitive floor(Facet::ScenePrimitive::TYPE_PLANE, 90, 60);
    floor.setColor(0.9, 0.9, 0.9, 1);
    floor.setMaterialByName(material);
    scene.addEntity(&floor);
    std::vector<std::unique_ptr<Facet::ScenePrimitive>> boxes;
    for (int i = 0; i < kBoxes; i++) {
        auto box = std::make_unique<Facet::ScenePrimitive>(Facet::ScenePrimitive::TYPE_BOX, 0.8, 0.8, 0.8);
        box->setPosition((i % 40) * 2.0 - 39, 0.4 + (i % 3) * 0.5, (i / 40) * 2.0 - 24);
        box->setColor(0.3 + (i % 7) * 0.1, 0.5, 0.9 - (i % 5) * 0.1, 1);
        box->setMaterialByName(material);
        scene.addEntity(box.get());
        boxes.push_back(std::move(box));
    }

    Facet::SceneLight light(shadowedSpotLight ? 1 : 0, &scene, 1, 1, 0, 0);
    light.setPosition(0, 40, 0);
    light.setPitch(-90);
    light.setShadowMapFOV(110);
    if (shadowedSpotLight) light.enableShadows(true, 512);
    scene.addLight(&light);

    // The renderer finds each material's shader module at its first use.
    renderer->BeginRender();
    scene.Render();
    glFinish();

    for (auto _ : state) {
        renderer->BeginRender();
        scene.Render();
        glFinish();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ThousandPrimitivesOneAreaLight(benchmark::State& state) {
    runFrames(state, false);
}
BENCHMARK(BM_ThousandPrimitivesOneAreaLight)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ThousandPrimitivesShadowedSpotLight(benchmark::State& state) {
    runFrames(state, true);
}
BENCHMARK(BM_ThousandPrimitivesShadowedSpotLight)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
