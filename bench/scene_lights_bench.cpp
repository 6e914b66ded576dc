// Frames per second of a scene of 1,000 lit boxes on a floor at 800 x 600 through the OpenGL
// renderer: lit by one area light, and lit by one spot light that casts shadows (a 512 x 512 depth
// pass of the whole scene every frame before it is drawn). The material's shader lights per fragment;
// the shadowed one also samples the depth map. Each frame waits for the rasteriser (glFinish). Runs
// headless (offscreen video, Mesa's software GL) unless the environment picks other drivers.

#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "FacetCamera.h"
#include "FacetCoreServices.h"
#include "FacetResourceManager.h"
#include "FacetScene.h"
#include "FacetSceneLight.h"
#include "FacetScenePrimitive.h"
#include "opengl/FacetGLRenderer.h"
#include "win32/FacetView.h"
#include "win32/FacetWinCore.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kBoxes = 1000;

const char* const kLitVert = R"(varying vec3 eyePosition;
varying vec3 eyeNormal;
void main() {
    eyePosition = vec3(gl_ModelViewMatrix * gl_Vertex);
    eyeNormal = gl_NormalMatrix * gl_Normal;
    gl_FrontColor = gl_Color;
    gl_Position = ftransform();
}
)";
const char* const kLitFrag = R"(varying vec3 eyePosition;
varying vec3 eyeNormal;
void main() {
    vec3 toLight = normalize(gl_LightSource[0].position.xyz - eyePosition);
    float lambert = max(dot(normalize(eyeNormal), toLight), 0.0);
    gl_FragColor = vec4(gl_Color.rgb * gl_LightSource[0].diffuse.rgb * lambert, 1.0);
}
)";
const char* const kShadowVert = R"(uniform mat4 modelMatrix;
uniform mat4 shadowMatrix0;
varying vec3 eyePosition;
varying vec3 eyeNormal;
varying vec4 shadowCoord;
void main() {
    eyePosition = vec3(gl_ModelViewMatrix * gl_Vertex);
    eyeNormal = gl_NormalMatrix * gl_Normal;
    shadowCoord = shadowMatrix0 * (modelMatrix * gl_Vertex);
    gl_FrontColor = gl_Color;
    gl_Position = ftransform();
}
)";
const char* const kShadowFrag = R"(uniform sampler2D shadowMap0;
varying vec3 eyePosition;
varying vec3 eyeNormal;
varying vec4 shadowCoord;
void main() {
    vec3 toLight = normalize(gl_LightSource[0].position.xyz - eyePosition);
    float lambert = max(dot(normalize(eyeNormal), toLight), 0.0);
    vec3 coord = shadowCoord.xyz / shadowCoord.w;
    float lit = texture2D(shadowMap0, coord.xy).r + 0.002 < coord.z ? 0.2 : 1.0;
    gl_FragColor = vec4(gl_Color.rgb * gl_LightSource[0].diffuse.rgb * lambert * lit, 1.0);
}
)";
const char* const kMaterials = R"(<library>
  <shaders>
    <shader type="glsl" name="Lit" numAreaLights="1">
      <vp source="lit.vert"/>
      <fp source="lit.frag"/>
    </shader>
    <shader type="glsl" name="Shadowed" numSpotLights="1">
      <vp source="shadow.vert"/>
      <fp source="shadow.frag"/>
    </shader>
  </shaders>
  <materials>
    <material name="Lit"><shader name="Lit"/></material>
    <material name="Shadowed"><shader name="Shadowed"/></material>
  </materials>
</library>
)";

void writeFile(const std::string& path, const char* text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The core, once per process, with the two materials loaded from a fresh temporary folder.
Facet::Win32Core* benchCore() {
    static Facet::Win32Core* core = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        char folder[] = "/tmp/scene_lights_bench_XXXXXX";
        if (!mkdtemp(folder) || chdir(folder) != 0) std::abort();
        writeFile("lit.vert", kLitVert);
        writeFile("lit.frag", kLitFrag);
        writeFile("shadow.vert", kShadowVert);
        writeFile("shadow.frag", kShadowFrag);
        writeFile("lighting.mat", kMaterials);
        auto* view = new Facet::FacetView(GetModuleHandleW(nullptr), SW_SHOW, u"Scene lights benchmark");
        auto* newCore = new Facet::Win32Core(view, kWidth, kHeight, false, false, 0, 0, 1000, -1);
        newCore->getServices()->getResourceManager()->addDirResource(folder, false);
        return newCore;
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
