/*
 * Checks Facet::Perlin against its seed, its lookup tables, its lattice zeros, its octave sum and
 * its tiling along x. Each test builds its own object through makePerlin. The tables are filled on
 * the first noise call, and `start` stays true until then. That fill draws from the static
 * RandomGenerator shared with other code, so one test counts the draws it takes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "FacetPerlin.h"
#include "FacetRandomGenerator.h"

using Facet::Perlin;
using Facet::RandomGenerator;

namespace {

// The tables make the object about 100 KB: kept off the stack.
std::unique_ptr<Perlin> makePerlin(int octaves, double frequency, double amplitude, int seed) {
    return std::make_unique<Perlin>(octaves, frequency, amplitude, seed);
}

} // namespace

TEST(FacetPerlin, SameSeedGivesTheSameNoise) {
    auto first = makePerlin(4, 0.1, 1.0, 1234);
    auto second = makePerlin(4, 0.1, 1.0, 1234);
    auto other = makePerlin(4, 0.1, 1.0, 99);
    // The points include negative and large coordinates, not just ones in the first cell.
    const double points[][3] = {{0.5, 0.25, 0.75}, {13.37, 2.5, -7.1}, {100.1, -50.7, 3.3}};
    std::vector<double> firstValues;
    for (const auto& p : points) {
        // firstValues interleaves results as 2D then 3D for each point, so the check loop below
        // advances index twice per point.
        firstValues.push_back(first->Get(p[0], p[1]));
        firstValues.push_back(first->Get3D(p[0], p[1], p[2]));
    }
    // Another generator user between the two must not matter: each object seeds for itself.
    RandomGenerator::seed(777);
    RandomGenerator::next();
    bool anyDiffers = false;
    size_t index = 0;
    for (const auto& p : points) {
        EXPECT_EQ(second->Get(p[0], p[1]), firstValues[index]) << "2D at " << p[0] << ", " << p[1];
        // Get2D must equal Get at the same point.
        EXPECT_EQ(second->Get2D(p[0], p[1]), firstValues[index]);
        // One differing point is enough; the other seed only fails if all six values match
        // exactly.
        anyDiffers = anyDiffers || other->Get(p[0], p[1]) != firstValues[index];
        ++index;
        EXPECT_EQ(second->Get3D(p[0], p[1], p[2]), firstValues[index]) << "3D at " << p[0] << ", " << p[1];
        ++index;
    }
    EXPECT_TRUE(anyDiffers) << "another seed gives other noise";
}

TEST(FacetPerlin, TablesAreUnitGradientsAndAPermutationDrawnInOneGo) {
    auto noise = makePerlin(1, 1.0, 1.0, 42);
    // Nothing is built at construction; the first noise1 call builds the tables and clears the
    // flag.
    EXPECT_TRUE(noise->start);
    noise->noise1(0.5);
    EXPECT_FALSE(noise->start);

    // The tables hold B entries plus B + 2 more, and the loop checks that the extra entries repeat
    // the first ones.
    const int size = Perlin::B + Perlin::B + 2;
    // Counts each value in the first B permutation entries; every count being 1 proves a
    // permutation.
    std::vector<int> seen(Perlin::B, 0);
    for (int i = 0; i < size; ++i) {
        const double* g2 = noise->g2[i];
        const double* g3 = noise->g3[i];
        EXPECT_NEAR(std::hypot(g2[0], g2[1]), 1.0, 1e-12) << "g2[" << i << "]";
        EXPECT_NEAR(std::sqrt(g3[0] * g3[0] + g3[1] * g3[1] + g3[2] * g3[2]), 1.0, 1e-12)
            << "g3[" << i << "]";
        EXPECT_TRUE(noise->g1[i] >= -1.0 && noise->g1[i] < 1.0) << "g1[" << i << "] = " << noise->g1[i];
        // ASSERT, not EXPECT, so an out-of-range entry stops the test before it indexes seen out
        // of bounds.
        ASSERT_TRUE(noise->p[i] >= 0 && noise->p[i] < Perlin::B) << "p[" << i << "] = " << noise->p[i];
        if (i < Perlin::B) {
            ++seen[noise->p[i]];
        } else {
            EXPECT_EQ(noise->p[i], noise->p[i - Perlin::B]) << "copy at " << i;
        }
    }
    for (int v = 0; v < Perlin::B; ++v) EXPECT_EQ(seen[v], 1) << "value " << v;

    // Six draws per entry and one per swap: the generator is left where the seed leads after them.
    RandomGenerator::seed(42);
    // Skips B * 7 - 1 draws, as many as the table build should take, so expected is the first draw
    // the build must leave unused.
    for (int i = 0; i < Perlin::B * 6 + Perlin::B - 1; ++i) RandomGenerator::next();
    const int expected = RandomGenerator::next();
    auto fresh = makePerlin(1, 1.0, 1.0, 42);
    // The first Get on the new object builds its tables, which should move the shared generator by
    // exactly that many draws.
    fresh->Get(0.5, 0.5);
    EXPECT_EQ(RandomGenerator::next(), expected);
}

TEST(FacetPerlin, NoiseVanishesOnLatticePoints) {
    auto noise = makePerlin(1, 1.0, 1.0, 5);
    // Lattice coordinates, including negative and large integers, where every corner offset is a
    // whole number and the noise must be exactly zero.
    for (double c : {0.0, 1.0, 7.0, -3.0, 1500.0}) {
        const double at2[2] = {c, c + 2};
        const double at3[3] = {c, 4, c - 1};
        EXPECT_EQ(noise->noise1(c), 0.0) << c;
        EXPECT_EQ(noise->noise2(at2), 0.0) << c;
        EXPECT_EQ(noise->noise3(at3), 0.0) << c;
    }
    const double between[2] = {0.3, 0.6};
    // Between lattice points the value is nonzero and stays below 1 in magnitude.
    EXPECT_NE(noise->noise2(between), 0.0);
    EXPECT_LT(std::fabs(noise->noise2(between)), 1.0);
    // Very large coordinates must still give a finite result.
    EXPECT_TRUE(std::isfinite(noise->Get(1e12, -1e15)));
}

TEST(FacetPerlin, OctavesScaleTheCoordinatesAndHalveTheWeight) {
    auto noise = makePerlin(3, 0.5, 2.0, 11);
    double vec[2] = {1.3, 2.1};
    // perlin_noise_2D scales vec in place and leaves it there, so the final values show the
    // scaling: 1.3 * 0.5 is doubled three times to 5.2.
    const double total = noise->perlin_noise_2D(vec);
    EXPECT_DOUBLE_EQ(vec[0], 1.3 * 0.5 * 8);
    EXPECT_DOUBLE_EQ(vec[1], 2.1 * 0.5 * 8);
    // The samples are taken at 0.65, 1.3 and 2.6, which is the frequency-scaled point doubled per
    // octave. Their weights are 2, 1 and 0.5, so the amplitude halves each octave.
    const double o1[2] = {0.65, 1.05}, o2[2] = {1.3, 2.1}, o3[2] = {2.6, 4.2};
    EXPECT_NEAR(total, 2.0 * noise->noise2(o1) + 1.0 * noise->noise2(o2) + 0.5 * noise->noise2(o3), 1e-12);

    auto silent = makePerlin(0, 1.0, 1.0, 11);
    // With zero octaves the sum is empty: the result is 0 and no table is built.
    EXPECT_EQ(silent->Get(0.3, 0.4), 0.0);
    EXPECT_TRUE(silent->start) << "no octave, no tables";
}

TEST(FacetPerlin, TiledNoiseRepeatsAlongX) {
    auto noise = makePerlin(2, 0.3, 1.0, 8);
    for (double y : {0.0, 0.37, 4.2}) {
        // With period 10, x = 0 and x = 10 give the same value; at x = 0 the tiled value also
        // matches plain Get.
        EXPECT_DOUBLE_EQ(noise->Get2DTiledX(0, y, 10), noise->Get2DTiledX(10, y, 10)) << "y = " << y;
        EXPECT_DOUBLE_EQ(noise->Get2DTiledX(0, y, 10), noise->Get(0, y)) << "y = " << y;
    }
}
