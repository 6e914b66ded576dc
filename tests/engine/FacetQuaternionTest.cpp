/*
 * Checks Facet::Quaternion, stored w first, against values worked out by hand or by the local
 * helper `rotation`, which does not use the class. The tests cover Hamilton products, inverse and
 * normalisation, axis-angle forms in degrees and radians, the approximate InvSqrt, Euler angles,
 * matrix conversions both ways, Log and Exp, Slerp and Squad. Where a result may come back as
 * either sign, sameRotation accepts q or -q, since both stand for the same rotation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "FacetQuaternion.h"
#include "NearMatchers.h"

using Facet::Matrix4;
using Facet::Quaternion;
using Facet::Vector3;
using FacetTest::near;

namespace {

// The rotation by `degrees` about the unit axis, computed independently of the class.
Quaternion rotation(double degrees, double ax, double ay, double az) {
    const double half = degrees * M_PI / 360.0;
    // The axis is expected to be unit length; each component is scaled by sin of the half angle.
    return Quaternion(std::cos(half), ax * std::sin(half), ay * std::sin(half), az * std::sin(half));
}

// The same rotation: q or -q.
::testing::AssertionResult sameRotation(const Quaternion& actual, const Quaternion& expected,
                                        double tolerance) {
    if (near(actual, expected, tolerance)) return ::testing::AssertionSuccess();
    // Tries -expected only after expected fails, so a failure reports the -expected comparison.
    return near(actual, -expected, tolerance);
}

} // namespace

TEST(FacetQuaternion, ConstructedWFirstAndMultipliedAsHamilton) {
    const Quaternion identity(1, 0, 0, 0);
    EXPECT_EQ(identity, Quaternion());
    EXPECT_EQ(identity.w, 1.0);
    const Quaternion i(0, 1, 0, 0), j(0, 0, 1, 0), k(0, 0, 0, 1);
    // Hamilton rules: ij = k, ji = -k, jk = i, and i squared is -1.
    EXPECT_EQ(i * j, k);
    EXPECT_EQ(j * i, -k);
    EXPECT_EQ(j * k, i);
    EXPECT_EQ(i * i, Quaternion(-1, 0, 0, 0));
    EXPECT_EQ(2.0 * Quaternion(1, 2, 3, 4), Quaternion(2, 4, 6, 8));
    // 1*5 + 2*6 + 3*7 + 4*8 = 70.
    EXPECT_EQ(Quaternion(1, 2, 3, 4).Dot(Quaternion(5, 6, 7, 8)), 70.0);
    // Norm is the sum of squares, 1 + 4 + 9 + 16 = 30, not the length.
    EXPECT_EQ(Quaternion(1, 2, 3, 4).Norm(), 30.0);
}

TEST(FacetQuaternion, InverseAndNormalize) {
    // A zero quaternion inverts to zero rather than dividing by its zero norm.
    EXPECT_EQ(Quaternion(0, 0, 0, 0).Inverse(), Quaternion(0, 0, 0, 0));
    // The conjugate (2, 0, -2, 0) divided by the norm 8 gives (0.25, 0, -0.25, 0); the lower-case
    // inverse agrees.
    EXPECT_EQ(Quaternion(2, 0, 2, 0).Inverse(), Quaternion(0.25, 0, -0.25, 0));
    EXPECT_EQ(Quaternion(2, 0, 2, 0).inverse(), Quaternion(0.25, 0, -0.25, 0));
    Quaternion q(0, 3, 0, 4);
    // normalize returns the norm before scaling, 9 + 16 = 25, then divides by the length 5.
    EXPECT_EQ(q.normalize(), 25.0);
    EXPECT_EQ(q, Quaternion(0, 0.6, 0, 0.8));
}

TEST(FacetQuaternion, AxisAngleFormsDifferInUnit) {
    Quaternion degrees;
    // createFromAxisAngle takes the axis first and the angle in degrees; FromAngleAxis takes
    // radians first.
    degrees.createFromAxisAngle(0, 0, 1, 90);
    EXPECT_TRUE(near(degrees, Quaternion(std::cos(M_PI / 4), 0, 0, std::sin(M_PI / 4)), 1e-8));
    Quaternion radians;
    radians.FromAngleAxis(M_PI / 2, Vector3(0, 0, 1));
    EXPECT_TRUE(near(radians, degrees, 1e-8));
    // The axis is not normalised.
    degrees.createFromAxisAngle(0, 0, 2, 90);
    // An axis of length 2 doubles the vector part: z = 2 sin 45°.
    EXPECT_NEAR(degrees.z, 2 * std::sin(M_PI / 4), 1e-8);

    double angle = 0;
    Vector3 axis;
    rotation(60, 0, 0.6, 0.8).ToAngleAxis(angle, axis);
    // ToAngleAxis returns the full angle, 60° = pi / 3, while the axis is only checked within
    // 2e-3.
    EXPECT_NEAR(angle, M_PI / 3, 1e-12);
    EXPECT_NEAR(axis.y, 0.6, 2e-3);
    EXPECT_NEAR(axis.z, 0.8, 2e-3);
    // The identity has no axis of its own; the angle is 0 and the axis comes back as the x axis.
    Quaternion().ToAngleAxis(angle, axis);
    EXPECT_EQ(angle, 0.0);
    EXPECT_EQ(axis, Vector3(1, 0, 0));
}

TEST(FacetQuaternion, InvSqrtIsWithinItsApproximation) {
    for (double n : {0.25, 1.0, 2.0, 4.0, 100.0, 12345.0}) {
        // InvSqrt(n) times sqrt(n) must be within 0.2 % of 1.
        EXPECT_NEAR(Quaternion::InvSqrt(n) * std::sqrt(n), 1.0, 2e-3) << "n = " << n;
    }
}

TEST(FacetQuaternion, FromAxesIsYawThenRollThenPitch) {
    Quaternion q;
    q.fromAxes(0, 90, 0);
    EXPECT_TRUE(near(q, rotation(90, 0, 1, 0), 1e-8));
    q.fromAxes(30, 40, 50);
    // fromAxes(30, 40, 50) equals the y-axis turn by 40, times the z-axis turn by 50, times the
    // x-axis turn by 30.
    const Quaternion expected = rotation(40, 0, 1, 0) * rotation(50, 0, 0, 1) * rotation(30, 1, 0, 0);
    EXPECT_TRUE(near(q, expected, 1e-8));
}

TEST(FacetQuaternion, MatrixAndApplyToRotateRowVectorsAlike) {
    const Quaternion quarter = rotation(90, 0, 0, 1);
    // A quarter turn about z maps the x axis to the y axis.
    const Vector3 turned = quarter.createMatrix() * Vector3(1, 0, 0);
    EXPECT_NEAR(turned.x, 0, 1e-15);
    EXPECT_NEAR(turned.y, 1, 1e-15);

    const Quaternion q = rotation(70, 0.48, 0.6, 0.64);
    const Vector3 v(1, -2, 3);
    const Vector3 byMatrix = q.createMatrix().rotateVector(v);
    const Vector3 byQuaternion = q.applyTo(v);
    // The matrix's rotateVector and applyTo must agree for an arbitrary axis and vector.
    EXPECT_NEAR(byMatrix.x, byQuaternion.x, 1e-12);
    EXPECT_NEAR(byMatrix.y, byQuaternion.y, 1e-12);
    EXPECT_NEAR(byMatrix.z, byQuaternion.z, 1e-12);
    // The rotation matrix carries no translation and keeps 1 in its corner.
    EXPECT_EQ(q.createMatrix().getPosition(), Vector3());
    EXPECT_EQ(q.createMatrix().m[3][3], 1.0);
}

TEST(FacetQuaternion, MatrixRoundTripsGiveTheRotationAndItsInverse) {
    // Small turns take the trace branch; half turns about each axis take the diagonal branch with
    // every choice of the largest diagonal element.
    const Quaternion cases[] = {
        rotation(0, 1, 0, 0),       rotation(40, 0.6, 0, 0.8),  rotation(-75, 0, 1, 0),
        rotation(180, 1, 0, 0),     rotation(180, 0, 1, 0),     rotation(180, 0, 0, 1),
        rotation(160, 0.8, 0.6, 0), rotation(170, 0, 0.6, 0.8), rotation(150, 0.6, 0, -0.8),
    };
    for (const Quaternion& q : cases) {
        // Round trips through a matrix: createFromMatrix gives back q, and setFromMatrix gives
        // back q's inverse, each up to sign.
        const Matrix4 m = q.createMatrix();
        Quaternion created;
        created.createFromMatrix(m);
        EXPECT_TRUE(sameRotation(created, q, 1e-6)) << "createFromMatrix of " << ::testing::PrintToString(q);
        Quaternion set;
        set.setFromMatrix(m);
        EXPECT_TRUE(sameRotation(set, q.Inverse(), 1e-6))
            << "setFromMatrix of " << ::testing::PrintToString(q);
    }
}

TEST(FacetQuaternion, LogAndExpAreInverse) {
    // The log of the identity is zero.
    EXPECT_EQ(Quaternion().Log(), Quaternion(0, 0, 0, 0));
    // Log gives the axis times the half angle: a 60° turn about z becomes (0, 0, 0, pi / 6).
    EXPECT_TRUE(near(rotation(60, 0, 0, 1).Log(), Quaternion(0, 0, 0, M_PI / 6), 1e-6));
    // Exp of (0, 0, 0, pi / 4) gives back a 90° turn about z.
    EXPECT_TRUE(near(Quaternion(0, 0, 0, M_PI / 4).Exp(), rotation(90, 0, 0, 1), 1e-6));
    const Quaternion q = rotation(123, 0.48, 0.6, 0.64);
    EXPECT_TRUE(near(q.Log().Exp(), q, 1e-6));
}

TEST(FacetQuaternion, SlerpFollowsTheArcAndTakesTheShortWayWhenAsked) {
    const Quaternion from;
    const Quaternion to = rotation(90, 0, 0, 1);
    EXPECT_TRUE(near(Quaternion::Slerp(0, from, to), from, 1e-7));
    EXPECT_TRUE(near(Quaternion::Slerp(1, from, to), to, 1e-7));
    // Halfway between the identity and a 90° turn lies the 45° turn.
    EXPECT_TRUE(near(Quaternion::Slerp(0.5, from, to), rotation(45, 0, 0, 1), 1e-7));
    EXPECT_TRUE(near(Quaternion::Slerp(0.25, from, to, true), rotation(22.5, 0, 0, 1), 1e-7));

    // -q is the same rotation the long way round: only shortestPath goes through -(-q).
    const Quaternion flipped = -rotation(45, 0, 0, 1);
    EXPECT_TRUE(near(Quaternion::Slerp(1, from, flipped, true), rotation(45, 0, 0, 1), 1e-7));
    EXPECT_TRUE(near(Quaternion::Slerp(0.5, from, flipped, true), rotation(22.5, 0, 0, 1), 1e-7));
    // Without shortestPath, Slerp ends exactly on the flipped quaternion.
    EXPECT_TRUE(near(Quaternion::Slerp(1, from, flipped, false), flipped, 1e-6));

    // Nearly parallel rotations are blended linearly and renormalised.
    EXPECT_TRUE(near(Quaternion::Slerp(0.5, from, rotation(1, 0, 0, 1)), rotation(0.5, 0, 0, 1), 1e-6));
}

TEST(FacetQuaternion, SquadBlendsTheOuterAndInnerArcs) {
    const Quaternion p, q = rotation(90, 0, 0, 1), inner = rotation(30, 0, 0, 1);
    EXPECT_TRUE(near(Quaternion::Squad(0, p, inner, inner, q, false), p, 1e-7));
    EXPECT_TRUE(near(Quaternion::Squad(1, p, inner, inner, q, false), q, 1e-7));
    // At t = 0.5: half way between the outer midpoint (45 degrees) and the inner one (30 degrees).
    EXPECT_TRUE(near(Quaternion::Squad(0.5, p, inner, inner, q, false), rotation(37.5, 0, 0, 1), 1e-7));
    // With the handles on the end points squad is plain slerp.
    EXPECT_TRUE(near(Quaternion::Squad(0.3, p, p, q, q, false), rotation(27, 0, 0, 1), 1e-7));
}
