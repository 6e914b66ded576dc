/*
 * Tests the Vector2 and Vector3 math and a default Rectangle. Lengths, distances and the arc
 * cosine in angleBetween are expected to be computed in single precision, so several results are
 * compared exactly against float library calls. Normalize is expected to leave very short vectors
 * unchanged, and the Vector2 angle is expected to be signed and to take the short way round.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "FacetRectangle.h"
#include "FacetVector2.h"
#include "FacetVector3.h"

using Facet::Vector2;
using Facet::Vector3;

TEST(FacetVector, LengthsAreTakenInSinglePrecision) {
    // sqrt(3) differs in its 9th digit between float and double, so this tells the two apart.
    const double single = std::sqrt(3.0f);
    EXPECT_EQ(Vector3(1, 1, 1).length(), single);
    EXPECT_NE(Vector3(1, 1, 1).length(), std::sqrt(3.0));
    EXPECT_EQ(Vector3(2, 2, 2).distance(Vector3(1, 1, 1)), single);
    EXPECT_EQ(Vector2(1, 1).length(), static_cast<double>(std::sqrt(2.0f)));
    // The offset (3, 4) has length exactly 5 even in single precision, so an exact comparison
    // holds here.
    EXPECT_EQ(Vector2(4, 6).distance(Vector2(1, 2)), 5.0);
}

TEST(FacetVector, NormalizeScalesToUnitLengthButLeavesTinyVectors) {
    Vector3 v(3, 0, 4);
    v.Normalize();
    // The tolerance allows for the length 5 being taken in single precision before the division
    // gives 0.6 and 0.8.
    EXPECT_NEAR(v.x, 0.6, 1e-7);
    EXPECT_NEAR(v.z, 0.8, 1e-7);
    Vector3 tiny(0, 0, 1e-9);
    tiny.Normalize();
    // A vector this short is expected back unchanged rather than scaled up to unit length.
    EXPECT_EQ(tiny, Vector3(0, 0, 1e-9));

    Vector2 flat(0, -2);
    flat.Normalize();
    EXPECT_EQ(flat, Vector2(0, -1));
    Vector2 tinyFlat(1e-9, 0);
    tinyFlat.Normalize();
    EXPECT_EQ(tinyFlat, Vector2(1e-9, 0));
}

TEST(FacetVector, Vector2AngleIsSignedAndWrappedIntoHalfTurn) {
    struct Case {
        Vector2 from, to;
        double expected;
    } cases[] = {
        {{1, 0}, {0, 1}, M_PI / 2},
        {{0, 1}, {1, 0}, -M_PI / 2},
        // Across the negative x axis: the short way round, not almost a full turn.
        {{-1, 0.001}, {-1, -0.001}, 0.002},
        {{1, 0}, {-1, -0.0001}, -M_PI + 0.0001},
    };
    for (const Case& c : cases) {
        // A tolerance of 1e-6 still separates the 0.002 case from the roughly two-turn error it
        // would show without wrapping.
        EXPECT_NEAR(c.from.angle(c.to), c.expected, 1e-6)
            << "from (" << c.from.x << ", " << c.from.y << ") to (" << c.to.x << ", " << c.to.y << ")";
    }
}

TEST(FacetVector, AngleBetweenUsesSinglePrecisionArcCosine) {
    struct Case {
        Vector3 a, b;
        double expected;
    } cases[] = {
        {{1, 0, 0}, {0, 0, 0}, std::acos(0.0f)}, // the zero vector gives a right angle
        {{1, 0, 0}, {0, 5, 0}, std::acos(0.0f)},
        {{2, 0, 0}, {3, 0, 0}, 0.0},
        {{1, 0, 0}, {-1, 0, 0}, std::acos(-1.0f)},
        {{1, 1, 0}, {1, 0, 0}, std::acos(static_cast<float>(1.0 / std::sqrt(2.0f)))},
    };
    for (const Case& c : cases) {
        // Exact equality holds only if the cosine is rounded to float before acos, as each
        // expected value is built.
        EXPECT_EQ(c.a.angleBetween(c.b), c.expected)
            << "(" << c.a.x << ", " << c.a.y << ", " << c.a.z << ") and (" << c.b.x << ", " << c.b.y << ", "
            << c.b.z << ")";
    }
}

TEST(FacetVector, ProductsAndComponentOperators) {
    EXPECT_EQ(Vector3(1, 0, 0).crossProduct(Vector3(0, 1, 0)), Vector3(0, 0, 1));
    // (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) gives (-3, 6, -3).
    EXPECT_EQ(Vector3(1, 2, 3).crossProduct(Vector3(4, 5, 6)), Vector3(-3, 6, -3));
    EXPECT_EQ(Vector3(1, 2, 3).dot(Vector3(4, 5, 6)), 32.0);
    // The 2D cross product is the scalar 1*4 - 2*3 = -2.
    EXPECT_EQ(Vector2(1, 2).crossProduct(Vector2(3, 4)), -2.0);
    EXPECT_EQ(Vector2(1, 2).dot(Vector2(3, 4)), 11.0);
    EXPECT_EQ(Vector2(5, 7) - Vector2(1, 2), Vector2(4, 5));
    EXPECT_EQ(Vector3(1, 2, 3) * 2.0, Vector3(2, 4, 6));
    EXPECT_EQ(Vector3(7), Vector3(7, 7, 7));
    Facet::Rectangle rect;
    EXPECT_EQ(rect.x + rect.y + rect.w + rect.h, 0.0);
    // The test expects the third and fourth arguments to land in w and h.
    rect.setRect(1, 2, 3, 4);
    EXPECT_EQ(rect.w, 3.0);
    EXPECT_EQ(rect.h, 4.0);
}
