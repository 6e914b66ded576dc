/*
 * Gradient noise in two and three dimensions summed over octaves, plus a single one-dimensional
 * octave. The first noise call fills a shuffled permutation table and random unit gradients from
 * the engine's generator, seeded with the object's seed, so equal seeds give equal noise. Each
 * octave finds the lattice cell around the point (latticeOf) and looks up permuted gradients at
 * its corners (cornersOf). It takes each gradient's dot product with the offset to that corner and
 * blends the results with fade weights.
 */
#include "FacetPerlin.h"

#include <cmath>

#include "FacetRandomGenerator.h"

namespace Facet {

namespace {

// Smoothstep 3t^2 - 2t^3: 0 at 0, 1 at 1 and flat at both ends, so neighbouring cells join without
// a crease.
double fade(double t) {
    return t * t * (3.0 - 2.0 * t);
}

double lerp(double t, double a, double b) {
    return a + t * (b - a);
}

// The lattice cells either side of one coordinate and the offsets from them.
struct Lattice {
    int b0;
    int b1;
    double r0;
    double r1;
};

Lattice latticeOf(double coordinate) {
    // Adding N makes coordinates above -N positive, so truncation rounds down as a floor would;
    // for -0.25, t is 4095.75, whole 4095, b0 = 4095 mod 1024 = 1023, b1 wraps to 0, r0 = 0.75 and
    // r1 = -0.25.
    const double t = coordinate + Perlin::N;
    const double whole = std::trunc(t);
    // The remainder gives the truncated value's low bits without converting a coordinate that does
    // not fit an int (or is not a number).
    const double wrapped = std::fmod(whole, Perlin::B);
    Lattice cell;
    // wrapped == wrapped is false only for NaN, which then lands in cell 0.
    cell.b0 = (wrapped == wrapped) ? static_cast<int>(wrapped) & Perlin::BM : 0;
    cell.b1 = (cell.b0 + 1) & Perlin::BM;
    cell.r0 = t - whole;
    cell.r1 = cell.r0 - 1.0;
    return cell;
}

// The permuted lattice indexes of the four corners of a cell in the x-y plane.
struct Corners {
    int b00;
    int b10;
    int b01;
    int b11;
};

Corners cornersOf(const int* p, const Lattice& cx, const Lattice& cy) {
    const int i = p[cx.b0];
    const int j = p[cx.b1];
    // Permuted values are at most BM and cell indexes below B, so every sum stays inside the
    // doubled tables that init fills.
    return Corners{p[i + cy.b0], p[j + cy.b0], p[i + cy.b1], p[j + cy.b1]};
}

double randomGradientComponent() {
    return static_cast<double>((RandomGenerator::next() % (2 * Perlin::B)) - Perlin::B) / Perlin::B;
}

} // namespace

Perlin::Perlin(int octaves, double frequency, double amplitude, int seed)
    : octaves(octaves), frequency(frequency), amplitude(amplitude), seed(seed), start(true) {}

double Perlin::Get(double x, double y) {
    double vec[2] = {x, y};
    return perlin_noise_2D(vec);
}

double Perlin::Get2D(double x, double y) {
    return Get(x, y);
}

double Perlin::Get3D(double x, double y, double z) {
    double vec[3] = {x, y, z};
    return perlin_noise_3D(vec);
}

double Perlin::Get2DTiledX(double x, double y, double w) {
    // Weights the noise at x and at x - w by x's distance from each end, so x = 0 and x = w both
    // give Get(0, y); at x = w/4 the weights are 3/4 and 1/4.
    return ((w - x) * Get(x, y) + x * Get(x - w, y)) / w;
}

double Perlin::perlin_noise_2D(double vec[2]) {
    double result = 0.0;
    double weight = amplitude;
    vec[0] *= frequency;
    vec[1] *= frequency;
    // Each octave doubles the coordinates and halves the weight: with amplitude 1 and three
    // octaves the weights are 1, 0.5 and 0.25.
    for (int i = 0; i < octaves; ++i) {
        result += noise2(vec) * weight;
        vec[0] *= 2.0;
        vec[1] *= 2.0;
        weight *= 0.5;
    }
    return result;
}

double Perlin::perlin_noise_3D(double vec[3]) {
    double result = 0.0;
    double weight = amplitude;
    vec[0] *= frequency;
    vec[1] *= frequency;
    vec[2] *= frequency;
    for (int i = 0; i < octaves; ++i) {
        result += noise3(vec) * weight;
        vec[0] *= 2.0;
        vec[1] *= 2.0;
        vec[2] *= 2.0;
        weight *= 0.5;
    }
    return result;
}

double Perlin::noise1(double arg) {
    if (start) init();
    const Lattice cx = latticeOf(arg);
    const double u = cx.r0 * g1[p[cx.b0]];
    const double v = cx.r1 * g1[p[cx.b1]];
    return lerp(fade(cx.r0), u, v);
}

double Perlin::noise2(const double vec[2]) {
    if (start) init();
    const Lattice cx = latticeOf(vec[0]);
    const Lattice cy = latticeOf(vec[1]);
    const Corners c = cornersOf(p, cx, cy);
    const double sx = fade(cx.r0);
    const double sy = fade(cy.r0);
    auto at = [this](int corner, double rx, double ry) { return rx * g2[corner][0] + ry * g2[corner][1]; };
    const double a = lerp(sx, at(c.b00, cx.r0, cy.r0), at(c.b10, cx.r1, cy.r0));
    const double b = lerp(sx, at(c.b01, cx.r0, cy.r1), at(c.b11, cx.r1, cy.r1));
    // At a lattice point r0 is 0 on both axes, so every dot product there is 0 and so is the
    // octave.
    return lerp(sy, a, b);
}

double Perlin::noise3(const double vec[3]) {
    if (start) init();
    const Lattice cx = latticeOf(vec[0]);
    const Lattice cy = latticeOf(vec[1]);
    const Lattice cz = latticeOf(vec[2]);
    const Corners c = cornersOf(p, cx, cy);
    const double sx = fade(cx.r0);
    const double sy = fade(cy.r0);
    const double sz = fade(cz.r0);
    auto at = [this](int corner, double rx, double ry, double rz) {
        return rx * g3[corner][0] + ry * g3[corner][1] + rz * g3[corner][2];
    };
    // The z cell index is added to each x-y corner index to reach the near and far faces of the
    // cube; each face is blended as in noise2, then the faces are blended by sz.
    double a = lerp(sx, at(c.b00 + cz.b0, cx.r0, cy.r0, cz.r0), at(c.b10 + cz.b0, cx.r1, cy.r0, cz.r0));
    double b = lerp(sx, at(c.b01 + cz.b0, cx.r0, cy.r1, cz.r0), at(c.b11 + cz.b0, cx.r1, cy.r1, cz.r0));
    const double near = lerp(sy, a, b);
    a = lerp(sx, at(c.b00 + cz.b1, cx.r0, cy.r0, cz.r1), at(c.b10 + cz.b1, cx.r1, cy.r0, cz.r1));
    b = lerp(sx, at(c.b01 + cz.b1, cx.r0, cy.r1, cz.r1), at(c.b11 + cz.b1, cx.r1, cy.r1, cz.r1));
    const double far = lerp(sy, a, b);
    return lerp(sz, near, far);
}

void Perlin::init() {
    // Reseeds the engine's shared generator, so its later draws elsewhere follow on from this
    // sequence.
    RandomGenerator::seed(static_cast<uint32_t>(seed));
    start = false;
    for (int i = 0; i < B; ++i) {
        p[i] = i;
        g1[i] = randomGradientComponent();
        for (int k = 0; k < 2; ++k) g2[i][k] = randomGradientComponent();
        normalize2(g2[i]);
        for (int k = 0; k < 3; ++k) g3[i][k] = randomGradientComponent();
        normalize3(g3[i]);
    }
    for (int i = B - 1; i > 0; --i) {
        const int j = RandomGenerator::next() % B;
        const int kept = p[i];
        p[i] = p[j];
        p[j] = kept;
    }
    // Copies the first B + 2 entries to B..2B+1 so that the unmasked index sums in cornersOf and
    // noise3 read the same values as their wrapped indexes.
    for (int i = 0; i < B + 2; ++i) {
        p[B + i] = p[i];
        g1[B + i] = g1[i];
        for (int k = 0; k < 2; ++k) g2[B + i][k] = g2[i][k];
        for (int k = 0; k < 3; ++k) g3[B + i][k] = g3[i][k];
    }
}

void Perlin::normalize2(double v[2]) {
    const double len = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    // A zero draw would otherwise turn into a NaN gradient and poison every value near it.
    if (len == 0.0) return;
    v[0] /= len;
    v[1] /= len;
}

void Perlin::normalize3(double v[3]) {
    const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len == 0.0) return;
    v[0] /= len;
    v[1] /= len;
    v[2] /= len;
}

} // namespace Facet
