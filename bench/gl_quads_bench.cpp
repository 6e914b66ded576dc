// Frames per second of drawing 10,000 textured quads per frame through the OpenGL renderer: one quad
// mesh pushed from its cached render data arrays, and the same mesh drawn from its vertex buffer. Each
// frame waits for the rasteriser (glFinish). Runs headless (offscreen video, Mesa's software GL) unless
// the environment picks other drivers.

#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>

#include "FacetCoreServices.h"
#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetRenderDataArray.h"
#include "FacetTexture.h"
#include "opengl/FacetGLRenderer.h"
#include "win32/FacetWinCore.h"

#include "BenchCore.h"

namespace {

// Draws 10,000 textured quads per frame through the OpenGL renderer on an offscreen window, two
// ways: the mesh's vertex and texture-coordinate arrays pushed each frame, or one vertex buffer
// built before timing. Both benchmarks share one renderer, made on first use, and build their own
// mesh and texture per run.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kQuads = 10000;

Facet::OpenGLRenderer* benchRenderer() {
    // Static, so the offscreen window and its GL context are made once per process and shared by
    // both benchmarks.
    static Facet::Win32Core* core = FacetBench::offscreenCore(u"Quads benchmark", kWidth, kHeight);
    return static_cast<Facet::OpenGLRenderer*>(core->getServices()->getRenderer());
}

// 100 x 100 quads of 8 x 8 pixels, overlapping a little, over a 640 x 480 window.
std::unique_ptr<Facet::Mesh> quadField() {
    auto mesh = std::make_unique<Facet::Mesh>(0);
    for (int i = 0; i < kQuads; i++) {
        // Steps of 6.3 and 4.7 under an 8-pixel side overlap neighbours; the last quad ends at
        // 631.7 by 473.3, inside 640 by 480.
        double x = (i % 100) * 6.3;
        double y = (i / 100) * 4.7;
        auto* polygon = new Facet::Polygon();
        // The v coordinate is 1 on the lower y edge and 0 on the upper, so the texture is flipped
        // vertically against screen y.
        polygon->addVertex(x, y, 0, 0, 1);
        polygon->addVertex(x + 8, y, 0, 1, 1);
        polygon->addVertex(x + 8, y + 8, 0, 1, 0);
        polygon->addVertex(x, y + 8, 0, 0, 0);
        mesh->addPolygon(polygon);
    }
    return mesh;
}

std::unique_ptr<Facet::Texture> checkerTexture(Facet::Renderer* renderer) {
    unsigned char pixels[16 * 16 * 4];
    for (int i = 0; i < 16 * 16; i++) {
        // 4 x 4 pixel cells, dark where the cell column plus cell row is even: pixel 20 is column
        // 4, row 1, cell sum 1, so light.
        bool dark = ((i % 16) / 4 + (i / 16) / 4) % 2 == 0;
        pixels[i * 4 + 0] = dark ? 40 : 220;
        pixels[i * 4 + 1] = dark ? 60 : 200;
        pixels[i * 4 + 2] = dark ? 90 : 180;
        pixels[i * 4 + 3] = 255;
    }
    return std::unique_ptr<Facet::Texture>(
        renderer->createTexture(16, 16, reinterpret_cast<char*>(pixels), false, true, 1));
}

void runFrames(benchmark::State& state, bool fromVertexBuffer) {
    Facet::OpenGLRenderer* renderer = benchRenderer();
    std::unique_ptr<Facet::Mesh> mesh = quadField();
    std::unique_ptr<Facet::Texture> texture = checkerTexture(renderer);
    // Built before the timing loop, so uploading the buffer is not counted in any frame.
    if (fromVertexBuffer) renderer->createVertexBufferForMesh(mesh.get());
    for (auto _ : state) {
        renderer->BeginRender();
        renderer->setOrthoMode();
        renderer->setVertexColor(1, 1, 1, 1);
        renderer->setTexture(texture.get());
        if (fromVertexBuffer) {
            renderer->drawVertexBuffer(mesh->getVertexBuffer(), false);
        } else {
            renderer->pushDataArrayForMesh(mesh.get(), Facet::RenderDataArray::VERTEX_DATA_ARRAY);
            renderer->pushDataArrayForMesh(mesh.get(), Facet::RenderDataArray::TEXCOORD_DATA_ARRAY);
            renderer->drawArrays(mesh->getMeshType());
        }
        // Restores perspective mode after the ortho draw.
        renderer->setPerspectiveMode();
        // Waits until GL has finished drawing, so each frame's real time includes the rasterising.
        glFinish();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // Each iteration is one frame of kQuads quads, so this is fps times 10,000.
    state.counters["quads/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kQuads, benchmark::Counter::kIsRate);
}

void BM_TenThousandTexturedQuadsFromClientArrays(benchmark::State& state) {
    runFrames(state, false);
}
BENCHMARK(BM_TenThousandTexturedQuadsFromClientArrays)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TenThousandTexturedQuadsFromVertexBuffer(benchmark::State& state) {
    runFrames(state, true);
}
BENCHMARK(BM_TenThousandTexturedQuadsFromVertexBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
