/*
 * Vector3's length, the angle between two vectors, and normalisation, all resting on
 * singlePrecisionSqrt.
 */
#include "FacetVector3.h"

#include <cmath>

#include "FacetVector2.h"

namespace Facet {

double Vector3::length() const {
    return singlePrecisionSqrt(x * x + y * y + z * z);
}

double Vector3::angleBetween(const Vector3& v) const {
    const double smallest = 1e-6f;
    double product = length() * v.length();
    // With a zero vector, the floor makes the cosine 0/1e-6 = 0, and acos gives pi/2.
    if (product < smallest) product = smallest;
    double cosine = dot(v) / product;
    // Rounding can push the cosine just past 1 or -1, where acos has no real result.
    if (cosine > 1.0) cosine = 1.0;
    if (cosine < -1.0) cosine = -1.0;
    return std::acos(static_cast<float>(cosine));
}

void Vector3::Normalize() {
    double len = length();
    if (len > 1e-8) {
        double inverse = 1.0 / len;
        x *= inverse;
        y *= inverse;
        z *= inverse;
    }
}

} // namespace Facet
