// The engine's pseudo-random generator. Scripts, noise tables and colours were tuned against a
// runtime whose rand() yields 15-bit values from a linear congruential sequence; this reproduces
// that sequence exactly (seed*214013+2531011, value (seed>>16)&0x7fff) on every platform.
#pragma once

#include <cstdint>

namespace Facet {

class RandomGenerator {
public:
    static constexpr int MAX_VALUE = 32767;

    // Restarts the sequence; the generator starts as if seeded with 1.
    static void seed(uint32_t value);
    // The next value, 0 to MAX_VALUE.
    static int next();

private:
    static uint32_t state;
};

} // namespace Facet
