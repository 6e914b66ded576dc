/*
 * Pins the generator's first five draws after seeding with 1 and with 0 to fixed values, then
 * checks that 100000 draws after seeding with 12345 all lie between 0 and MAX_VALUE.
 */
#include <gtest/gtest.h>

#include "FacetRandomGenerator.h"

using Facet::RandomGenerator;

TEST(FacetRandomGenerator, ReproducesTheFifteenBitRuntimeSequence) {
    // The well-known first draws after seeding with 1, and with 0.
    RandomGenerator::seed(1);
    const int afterOne[] = {41, 18467, 6334, 26500, 19169};
    for (int expected : afterOne) EXPECT_EQ(RandomGenerator::next(), expected);
    // Seeding again restarts the sequence, and seed 0 is not treated as seed 1.
    RandomGenerator::seed(0);
    const int afterZero[] = {38, 7719, 21238, 2437, 8855};
    for (int expected : afterZero) EXPECT_EQ(RandomGenerator::next(), expected);

    RandomGenerator::seed(12345);
    for (int i = 0; i < 100000; i++) {
        int value = RandomGenerator::next();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, RandomGenerator::MAX_VALUE);
    }
}
