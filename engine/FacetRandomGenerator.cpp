/*
 * One shared state serves every caller; seed replaces it and next advances it.
 */
#include "FacetRandomGenerator.h"

namespace Facet {

uint32_t RandomGenerator::state = 1;

void RandomGenerator::seed(uint32_t value) {
    state = value;
}

int RandomGenerator::next() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7fff);
}

} // namespace Facet
