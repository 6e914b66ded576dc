// CPU skinning of a 5,000-vertex scene mesh by a skeleton of 30 bones, per frame: every vertex is
// blended from two bones through their rest and final matrices, then the position and normal arrays
// are rebuilt and drawn. The same mesh drawn without a skeleton gives the cost of the drawing alone.
// The bones form a binary tree (depth 5), and each frame first moves them, as an animation would.
// Runs headless (offscreen video, Mesa's software GL) unless the environment picks other drivers.

#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "FacetBone.h"
#include "FacetCoreServices.h"
#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetQuaternion.h"
#include "FacetSceneMesh.h"
#include "FacetSkeleton.h"
#include "FacetVertex.h"
#include "SkeletonFileWriter.h"
#include "opengl/FacetGLRenderer.h"
#include "win32/FacetWinCore.h"

#include "BenchCore.h"

namespace {

constexpr int kBones = 30;
constexpr int kQuads = 1250; // 5,000 vertices

Facet::Win32Core* skinningCore() {
    static Facet::Win32Core* core = FacetBench::offscreenCore(u"Skinning benchmark", 640, 480, 1000, true);
    return core;
}

// A skeleton file of kBones bones, bone i the child of bone (i - 1) / 2, each one unit along x from
// its parent and slightly turned; written to a temporary file whose name is returned.
std::string writeSkeletonFile() {
    std::vector<FacetTest::SkeletonFileWriter::BoneRecord> records(kBones);
    for (int i = 0; i < kBones; i++) {
        FacetTest::SkeletonFileWriter::BoneRecord& record = records[i];
        record.name = "bone" + std::to_string(i);
        record.parent = i == 0 ? -1 : (i - 1) / 2;
        record.position[0] = i ? 1.0f : 0.0f;
        const float turn = 0.1f * i;
        record.rotation[0] = std::cos(turn);
        record.rotation[3] = std::sin(turn);
        record.restPosition[0] = -float(i);
    }
    const std::string bytes = FacetTest::SkeletonFileWriter().skeleton(records).bytes;
    char name[] = "/tmp/skinning-bench-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    close(fd);
    return name;
}

// kQuads quads in a strip; each vertex weighted between two neighbouring bones.
Facet::Mesh* makeMesh() {
    auto* mesh = new Facet::Mesh(0);
    for (int q = 0; q < kQuads; q++) {
        auto* quad = new Facet::Polygon();
        for (int corner = 0; corner < 4; corner++) {
            const double x = q * 0.02 + (corner == 1 || corner == 2 ? 0.02 : 0);
            const double y = corner >= 2 ? 1 : 0;
            Facet::Vertex* vertex = quad->addVertex(x, y, 0);
            vertex->restNormal = Facet::Vector3(0, 0, 1);
            const int index = q * 4 + corner;
            const uint32_t bone = static_cast<uint32_t>(index % (kBones - 1));
            const double weight = (index % 7) / 7.0;
            vertex->addBoneAssignment(bone, 1 - weight);
            vertex->addBoneAssignment(bone + 1, weight);
        }
        mesh->addPolygon(quad);
    }
    return mesh;
}

void runFrames(benchmark::State& state, bool skinned) {
    Facet::Win32Core* core = skinningCore();
    Facet::Renderer* renderer = core->getServices()->getRenderer();
    const std::string file = writeSkeletonFile();
    Facet::Skeleton skeleton(file.c_str());
    std::remove(file.c_str());
    if (skeleton.getNumBones() != kBones) {
        state.SkipWithError("the skeleton file was not read");
        return;
    }
    Facet::SceneMesh mesh(makeMesh());
    mesh.setRenderer(renderer);
    if (skinned) mesh.setSkeleton(&skeleton);
    double angle = 0;
    for (auto _ : state) {
        angle += 0.01;
        const Facet::Matrix4 turn = Facet::Quaternion(std::cos(angle), 0, 0, std::sin(angle)).createMatrix();
        for (int i = 0; i < kBones; i++) {
            Facet::Matrix4 pose = skeleton.getBone(i)->baseMatrix;
            skeleton.getBone(i)->setBoneMatrix(turn * pose);
        }
        renderer->BeginRender();
        mesh.renderMeshLocally();
        glFinish();
    }
    mesh.setSkeleton(nullptr);
    state.counters["vertices"] = kQuads * 4;
    state.counters["bones"] = kBones;
}

void BM_SkinnedMesh5000Vertices30Bones(benchmark::State& state) {
    runFrames(state, true);
}

void BM_SameMeshWithoutSkeleton(benchmark::State& state) {
    runFrames(state, false);
}

} // namespace

BENCHMARK(BM_SkinnedMesh5000Vertices30Bones)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SameMeshWithoutSkeleton)->Unit(benchmark::kMillisecond)->UseRealTime();
