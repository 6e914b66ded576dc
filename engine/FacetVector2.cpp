/*
 * Vector2's length and normalisation go through the shared single-precision root, and angle folds
 * an atan2 difference back into one turn.
 */
#include "FacetVector2.h"

#include <cmath>

namespace Facet {

double singlePrecisionSqrt(double value) {
    // Both the argument and the root are 32-bit, so 2 gives about 1.41421354, not 1.41421356.
    return std::sqrt(static_cast<float>(value));
}

double Vector2::length() const {
    return singlePrecisionSqrt(x * x + y * y);
}

double Vector2::angle(const Vector2& v) const {
    double difference = std::atan2(v.y, v.x) - std::atan2(y, x);
    while (difference > 3.14159265) difference -= 6.2831853;
    while (difference < -3.14159265) difference += 6.2831853;
    return difference;
}

void Vector2::Normalize() {
    double len = length();
    if (len > 1e-8) {
        double inverse = 1.0 / len;
        x *= inverse;
        y *= inverse;
    }
}

} // namespace Facet
