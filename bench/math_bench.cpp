// Cost of the two math operations that run per entity and per bone every frame: the matrix product
// that concatenates transforms and the slerp that blends rotations.
#include <benchmark/benchmark.h>

#include "FacetMatrix4.h"
#include "FacetQuaternion.h"

namespace {

void BM_Matrix4Multiply(benchmark::State& state) {
    Facet::Quaternion turn;
    turn.createFromAxisAngle(0.48, 0.6, 0.64, 35);
    Facet::Matrix4 a = turn.createMatrix();
    a.setPosition(1, 2, 3);
    Facet::Matrix4 b(1, 0.1, 0, 0, 0.2, 1, 0, 0, 0, 0.3, 1, 0, 4, 5, 6, 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        Facet::Matrix4 product = a * b;
        benchmark::DoNotOptimize(product);
    }
}
BENCHMARK(BM_Matrix4Multiply);

void BM_QuaternionSlerp(benchmark::State& state) {
    Facet::Quaternion from;
    from.createFromAxisAngle(0, 1, 0, 20);
    Facet::Quaternion to;
    to.createFromAxisAngle(0.6, 0, 0.8, 110);
    double t = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(from);
        benchmark::DoNotOptimize(to);
        Facet::Quaternion blended = Facet::Quaternion::Slerp(t, from, to, true);
        benchmark::DoNotOptimize(blended);
        t = t < 1.0 ? t + 0.001 : 0.0;
    }
}
BENCHMARK(BM_QuaternionSlerp);

} // namespace
