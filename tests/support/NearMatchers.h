// Component-wise comparisons with a tolerance for the engine's vector and quaternion values; a
// failure prints both values.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "FacetQuaternion.h"
#include "FacetVector3.h"

namespace Facet {
// Lets failing checks print quaternions as (w; x, y, z).
inline void PrintTo(const Quaternion& q, std::ostream* out) {
    *out << "(" << q.w << "; " << q.x << ", " << q.y << ", " << q.z << ")";
}
} // namespace Facet

namespace FacetTest {

// Passes only when each of x, y and z lies within tolerance of the expected coordinate, the bound
// included. For example, an actual x of 1.0000000005 against 1 is 5e-10 off and passes at the
// default 1e-9, while 1.000000002 fails.
inline testing::AssertionResult near(const Facet::Vector3& actual, const Facet::Vector3& expected,
                                     double tolerance = 1e-9) {
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance)
        return testing::AssertionSuccess();
    // The message shows both triples, so a test only needs EXPECT_TRUE(near(a, b)).
    return testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") instead of (" << expected.x
           << ", " << expected.y << ", " << expected.z << ")";
}

// Compares the four components one by one, so q and -q, which are the same rotation, fail unless
// both are near zero. The default tolerance of 1e-7 is looser than the vectors' 1e-9.
inline testing::AssertionResult near(const Facet::Quaternion& actual, const Facet::Quaternion& expected,
                                     double tolerance = 1e-7) {
    // The failure message reports the largest of the four absolute differences as the distance
    // between the two values.
    const double worst =
        std::fmax(std::fmax(std::fabs(actual.w - expected.w), std::fabs(actual.x - expected.x)),
                  std::fmax(std::fabs(actual.y - expected.y), std::fabs(actual.z - expected.z)));
    if (worst <= tolerance) return testing::AssertionSuccess();
    // Both quaternions print through the PrintTo above, as (w; x, y, z).
    return testing::AssertionFailure() << testing::PrintToString(actual) << " differs from "
                                       << testing::PrintToString(expected) << " by " << worst;
}

} // namespace FacetTest
