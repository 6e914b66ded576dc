// Memory of one long filled path, built as the room loader builds an SVG path: one screen mesh
// holding one polygon drawn as a triangle fan. Reports the heap bytes per vertex once the mesh is
// built, and the resident bytes per vertex added by its first drawn frame (the renderer's arrays and
// the GL driver's copies), at n and 4n vertices.
// Runs headless (offscreen video, Mesa's software GL).

#include <benchmark/benchmark.h>

#include <epoxy/gl.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "FacetCoreServices.h"
#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetScreen.h"
#include "FacetScreenMesh.h"
#include "win32/FacetWinCore.h"

#include "BenchCore.h"

namespace {

constexpr int kTriangleFan = 2;

Facet::Win32Core* pathCore() {
    static Facet::Win32Core* core = FacetBench::offscreenCore(u"Path benchmark", 640, 400);
    return core;
}

double heapBytes() {
    return static_cast<double>(mallinfo2().uordblks);
}

double residentBytes() {
    long pages = 0, resident = 0;
    if (FILE* file = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(file);
    }
    return static_cast<double>(resident) * 4096;
}

// A zig-zag over the window, as a long path of line commands draws it.
Facet::ScreenMesh* pathMesh(int vertices) {
    auto* mesh = new Facet::ScreenMesh(kTriangleFan);
    auto* polygon = new Facet::Polygon();
    for (int i = 0; i < vertices; i++) polygon->addVertex(i % 397 - 200, (i * 7) % 391 - 200, 0);
    mesh->getMesh()->addPolygon(polygon);
    mesh->updateHitBox();
    mesh->setPosition(320, 200, 0);
    return mesh;
}

void BM_PathMeshBytesPerVertex(benchmark::State& state) {
    Facet::Win32Core* core = pathCore();
    const int vertices = static_cast<int>(state.range(0));
    double built = 0, drawn = 0, drawnHeap = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const double heapBefore = heapBytes();
        const double residentBefore = residentBytes();
        auto screen = std::make_unique<Facet::Screen>();
        Facet::ScreenMesh* mesh = pathMesh(vertices);
        screen->addChild(mesh);
        built = heapBytes() - heapBefore;
        core->Update();
        glFinish();
        drawn = residentBytes() - residentBefore;
        drawnHeap = heapBytes() - heapBefore;
        screen->removeChild(mesh);
        delete mesh;
        screen.reset();
    }
    state.counters["heap B/vertex"] = built / vertices;
    state.counters["RSS B/vertex"] = drawn / vertices;
    state.counters["heap after draw B/vertex"] = drawnHeap / vertices;
}
BENCHMARK(BM_PathMeshBytesPerVertex)
    ->Arg(250000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace
