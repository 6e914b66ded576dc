/*
 * Checks Facet::QuaternionCurve, which reads its keys from four BezierCurve objects, one per
 * quaternion component. Each key takes its incoming, central and outgoing rotations from the y
 * values of a control point and its two handles. interpolate maps a global t in [0, 1], or a key
 * index with a local t, onto a segment and blends it with squad. Requests out of range give the
 * identity Quaternion(). recalcTangents works on the separate `points` list rather than on the
 * keys.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "FacetBezierCurve.h"
#include "FacetQuaternionCurve.h"
#include "NearMatchers.h"

using Facet::BezierCurve;
using Facet::Quaternion;
using Facet::QuaternionCurve;
using FacetTest::near;

namespace {

Quaternion aboutZ(double degrees) {
    // Half the angle in radians: degrees / 2 * pi / 180.
    const double half = degrees * M_PI / 360.0;
    return Quaternion(std::cos(half), 0, 0, std::sin(half));
}

// The four component curves of a list of keys; each key's handles are its incoming and outgoing
// rotations, carried in the y values of the control point's handles.
struct ComponentCurves {
    BezierCurve w, x, y, z;

    // The time is the number of points already added, so keys sit at x = 0, 1, 2 and only the y
    // values carry the quaternion components.
    void add(const Quaternion& in, const Quaternion& at, const Quaternion& out) {
        const double time = w.getNumControlPoints();
        w.addControlPoint2dWithHandles(time, in.w, time, at.w, time, out.w);
        x.addControlPoint2dWithHandles(time, in.x, time, at.x, time, out.x);
        y.addControlPoint2dWithHandles(time, in.y, time, at.y, time, out.y);
        z.addControlPoint2dWithHandles(time, in.z, time, at.z, time, out.z);
    }
    // A plain key has both handles equal to the key itself.
    void add(const Quaternion& key) { add(key, key, key); }
};

} // namespace

TEST(FacetQuaternionCurve, KeysComeFromTheYValuesOfPointsAndHandles) {
    ComponentCurves curves;
    const Quaternion in(0.1, 0.2, 0.3, 0.4), at(0.5, 0.6, 0.7, 0.8), out(0.9, 1.0, 1.1, 1.2);
    curves.add(in, at, out);
    QuaternionCurve curve(&curves.w, &curves.x, &curves.y, &curves.z);
    ASSERT_EQ(curve.tPoints.size(), 1u);
    EXPECT_EQ(curve.tPoints[0].q1, in);
    EXPECT_EQ(curve.tPoints[0].q2, at);
    EXPECT_EQ(curve.tPoints[0].q3, out);
    // A single key is the whole curve.
    EXPECT_EQ(curve.interpolate(0.0, true), at);
    EXPECT_EQ(curve.interpolate(1.0, true), at);

    // Reading the same curves again appends to tPoints instead of replacing it.
    curve.generatePointsFromCurves(&curves.w, &curves.x, &curves.y, &curves.z);
    EXPECT_EQ(curve.tPoints.size(), 2u) << "keys are appended";
}

TEST(FacetQuaternionCurve, ShorterComponentCurvesLimitTheKeys) {
    ComponentCurves curves;
    for (int i = 0; i < 3; ++i) curves.add(aboutZ(10 * i));
    BezierCurve shortX;
    shortX.addControlPoint2d(0, 0);
    // The key count follows the shortest component curve: x has one point, so only one key is
    // read.
    QuaternionCurve curve(&curves.w, &shortX, &curves.y, &curves.z);
    EXPECT_EQ(curve.tPoints.size(), 1u);
    // A null component curve gives no keys at all.
    QuaternionCurve missing(&curves.w, nullptr, &curves.y, &curves.z);
    EXPECT_TRUE(missing.tPoints.empty());
}

TEST(FacetQuaternionCurve, InterpolatesKeySegmentsWithSquad) {
    ComponentCurves curves;
    curves.add(aboutZ(0));
    curves.add(aboutZ(60), aboutZ(90), aboutZ(120));
    curves.add(aboutZ(180));
    QuaternionCurve curve(&curves.w, &curves.x, &curves.y, &curves.z);
    ::testing::internal::CaptureStderr();
    struct Case {
        double t;
        Quaternion expected;
    } cases[] = {
        {0, aboutZ(0)},
        // Segment 0 at 0.5: between the keys' midpoint (45) and the handles' (0 and 60: 30).
        {0.25, aboutZ(37.5)},
        {0.5, aboutZ(90)},
        // Segment 1 at 0.5: keys 90 and 180 give 135, handles 120 and 180 give 150.
        {0.75, aboutZ(142.5)},
        {1, aboutZ(180)},
    };
    // With three keys there are two segments, so global t = 0.25 is segment 0 at local 0.5 and t =
    // 0.75 is segment 1 at local 0.5.
    for (const Case& c : cases) EXPECT_TRUE(near(curve.interpolate(c.t, false), c.expected)) << "t = " << c.t;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(FacetQuaternionCurve, LastKeyThatDiffersEverywhereFromTheFirstIsLogged) {
    ComponentCurves curves;
    curves.add(Quaternion(1, 0.1, 0.2, 0.3));
    curves.add(Quaternion(0.5, 0.4, 0.5, 0.6));
    QuaternionCurve curve(&curves.w, &curves.x, &curves.y, &curves.z);
    ::testing::internal::CaptureStderr();
    // The last key differs from the first in all four components, and asking for t = 1 logs "size"
    // while still returning that last key.
    const Quaternion result = curve.interpolate(1.0, true);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "size\n");
    EXPECT_EQ(result, Quaternion(0.5, 0.4, 0.5, 0.6));
}

TEST(FacetQuaternionCurve, OutOfRangeRequestsGiveNeutralRotations) {
    ComponentCurves none;
    QuaternionCurve empty(&none.w, &none.x, &none.y, &none.z);
    // With no keys, both the global-t and the index overloads return the identity.
    EXPECT_EQ(empty.interpolate(0.5, true), Quaternion());
    EXPECT_EQ(empty.interpolate(0u, 0.5, true), Quaternion());

    ComponentCurves curves;
    curves.add(aboutZ(0));
    curves.add(aboutZ(90));
    QuaternionCurve curve(&curves.w, &curves.x, &curves.y, &curves.z);
    // With two keys, t = 3 lands past the last key and t = -2 lands before the first, so both give
    // the identity.
    EXPECT_EQ(curve.interpolate(3.0, true), Quaternion()) << "past the last key";
    EXPECT_EQ(curve.interpolate(-2.0, true), Quaternion()) << "before the first key";
    // Index 5 does not exist among two keys.
    EXPECT_EQ(curve.interpolate(5u, 0.5, true), Quaternion());
    // From the last key there is nothing to move toward.
    EXPECT_EQ(curve.interpolate(1u, 0.5, true), aboutZ(90));
    // t = 1.2 on a one-segment curve lands on index 1, the last key, so it returns that key like
    // the explicit index-1 request above.
    EXPECT_EQ(curve.interpolate(1.2, true), aboutZ(90));
}

TEST(FacetQuaternionCurve, TangentsOfTheKeyList) {
    ComponentCurves curves;
    QuaternionCurve curve(&curves.w, &curves.x, &curves.y, &curves.z);
    // The curve was built from component curves, so `points` is empty and recalcTangents produces
    // nothing.
    curve.recalcTangents();
    EXPECT_TRUE(curve.tangents.empty()) << "built from curves, the key list stays empty";

    // Open: the end keys use themselves as the missing neighbour; an inner key on an even arc has
    // neighbours that cancel.
    curve.points = {aboutZ(0), aboutZ(40), aboutZ(80)};
    curve.recalcTangents();
    ASSERT_EQ(curve.tangents.size(), 3u);
    // The end tangents are at -10 and 90 degrees, each 10 degrees beyond its key, and the middle
    // tangent equals its own key.
    EXPECT_TRUE(near(curve.tangents[0], aboutZ(-10), 1e-6));
    EXPECT_TRUE(near(curve.tangents[1], aboutZ(40), 1e-6));
    EXPECT_TRUE(near(curve.tangents[2], aboutZ(90), 1e-6));

    // Closed: the first key looks back to the key before the last.
    curve.points = {aboutZ(0), aboutZ(40), aboutZ(0)};
    curve.recalcTangents();
    // When the first key equals the last, the curve counts as closed, and both end tangents come
    // out at -20 degrees.
    EXPECT_TRUE(near(curve.tangents[0], aboutZ(-20), 1e-6));
    EXPECT_TRUE(near(curve.tangents[2], aboutZ(-20), 1e-6));
}
