/*
 * Checks BezierCurve against values worked out by hand. getPointAt takes a position along the
 * whole curve, clamped to 0..1. The `distances` table maps that position to a segment and to a
 * parameter inside it. getPointBetween evaluates one segment directly, with its parameter running
 * from the second point back to the first. getHeightAt reads a table that is rebuilt lazily.
 * Adding a point sets buffersDirty, and the next getHeightAt clears it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "FacetBezierCurve.h"
#include "NearMatchers.h"

using Facet::BezierCurve;
using Facet::BezierPoint;
using Facet::Vector3;
using FacetTest::near;

namespace {

// Height along a segment whose two points are their own handles, from 0 to `rise`, at parameter s.
double easedRise(double rise, double s) {
    // Cubic Bezier with handles on their own points: rise*(3s²(1-s) + s³), which simplifies to
    // this. At s = 0.25 it gives 10*(0.1875 - 0.03125) = 1.5625 for a rise of 10. At s = 0.5 it
    // gives exactly half the rise.
    return rise * (3 * s * s - 2 * s * s * s);
}

} // namespace

// With no points, or only one, there is no segment to evaluate. Every position gives the origin,
// and an out-of-range index gives nullptr.
TEST(FacetBezierCurve, FewerThanTwoPointsGiveTheOrigin) {
    BezierCurve curve;
    EXPECT_TRUE(near(curve.getPointAt(0.5), Vector3()));
    EXPECT_EQ(curve.getControlPoint(0), nullptr);
    curve.addControlPoint2d(4, 5);
    ASSERT_EQ(curve.getNumControlPoints(), 1u);
    // A lone point still gets its distance entry of 0.
    EXPECT_EQ(curve.distances, std::vector<double>{0.0});
    for (double a : {0.0, 0.5, 1.0}) EXPECT_TRUE(near(curve.getPointAt(a), Vector3())) << "a = " << a;
    EXPECT_EQ(curve.getControlPoint(0)->p2, Vector3(4, 5, 0));
    EXPECT_EQ(curve.getControlPoint(1), nullptr);
}

TEST(FacetBezierCurve, PositionsAreClampedToTheCurve) {
    BezierCurve curve;
    curve.addControlPoint3d(0, 0, 0);
    curve.addControlPoint3d(10, 0, 0);
    struct Case {
        double a, x;
    } cases[] = {
        {-1, 0},
        {0, 0},
        {0.25, easedRise(10, 0.25)},
        {0.5, 5},
        {1, 10},
        {2, 10},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    // Positions below 0 act as 0, and above 1 as 1. The NaN case is expected to give the start
    // point.
    for (const Case& c : cases) EXPECT_TRUE(near(curve.getPointAt(c.a), Vector3(c.x, 0, 0))) << "a = " << c.a;
}

// Segment lengths 1 and 2 over a total of 3 give cumulative positions 0, 1/3 and 1.
TEST(FacetBezierCurve, DistancesFollowArcLength) {
    BezierCurve curve;
    curve.addControlPoint2d(0, 0);
    curve.addControlPoint2d(1, 0);
    curve.addControlPoint2d(3, 0);
    ASSERT_EQ(curve.distances.size(), 3u);
    EXPECT_EQ(curve.distances[0], 0.0);
    // Only the inner entry is checked with a tolerance; the ends are compared exactly.
    EXPECT_NEAR(curve.distances[1], 1.0 / 3.0, 1e-6);
    EXPECT_EQ(curve.distances[2], 1.0);
    EXPECT_TRUE(near(curve.getPointAt(1.0 / 3.0), Vector3(1, 0, 0), 1e-5));
    // Half way along the second segment, in its own parameter.
    EXPECT_TRUE(near(curve.getPointAt(2.0 / 3.0), Vector3(2, 0, 0), 1e-5));
}

TEST(FacetBezierCurve, SegmentsLeaveThroughTheOutgoingHandleAndArriveThroughTheIncoming) {
    BezierCurve curve;
    // The first point's incoming and the last point's outgoing handles lie off the curve's path.
    curve.addControlPoint2dWithHandles(-5, -5, 0, 0, 0, 1);
    // The second point is (1,0), reached through its incoming handle (1,1).
    curve.addControlPoint2dWithHandles(1, 1, 1, 0, 9, 9);
    // (1/8)(0,0) + (3/8)(0,1) + (3/8)(1,1) + (1/8)(1,0)
    EXPECT_TRUE(near(curve.getPointAt(0.5), Vector3(0.5, 0.75, 0)));

    const BezierPoint* first = curve.getControlPoint(0);
    const BezierPoint* second = curve.getControlPoint(1);
    // The segment parameter runs from the second point at 0 to the first point at 1.
    EXPECT_TRUE(near(curve.getPointBetween(0, first, second), second->p2));
    EXPECT_TRUE(near(curve.getPointBetween(1, first, second), first->p2));
    EXPECT_TRUE(near(curve.getPointBetween(0.5, first, second), Vector3(0.5, 0.75, 0)));
    // (27/64)(0,0) + (27/64)(0,1) + (9/64)(1,1) + (1/64)(1,0): the parameter runs backwards.
    EXPECT_TRUE(near(curve.getPointBetween(0.75, first, second), Vector3(10.0 / 64, 36.0 / 64, 0)));
    // A null second point gives the origin instead of a segment point.
    EXPECT_TRUE(near(curve.getPointBetween(0.5, first, nullptr), Vector3()));
}

TEST(FacetBezierCurve, HeightTableIsRebuiltAfterPointsAreAdded) {
    BezierCurve curve;
    // A new curve starts clean, and with no points its height is 0.
    EXPECT_FALSE(curve.buffersDirty);
    EXPECT_EQ(curve.getHeightAt(0.5), 0.0);
    curve.addControlPoint2d(0, 0);
    curve.addControlPoint2d(10, 10);
    EXPECT_TRUE(curve.buffersDirty);
    // This call rebuilds the table and clears the dirty flag. The height is the y of the point at
    // that position, here (5,5).
    EXPECT_NEAR(curve.getHeightAt(0.5), 5.0, 1e-12);
    EXPECT_FALSE(curve.buffersDirty);
    struct Case {
        double a, height;
    } cases[] = {
        {-3, 0}, {0.505, 5}, {0.999, easedRise(10, 0.99)}, {1, easedRise(10, 0.99)}, {7, easedRise(10, 0.99)},
    };
    // The expectations read the table in hundredths from below. Position 0.505 gives the 0.5
    // entry. Positions 0.999, 1 and 7 all give the 0.99 entry, and -3 gives the first entry.
    for (const Case& c : cases) EXPECT_NEAR(curve.getHeightAt(c.a), c.height, 1e-9) << "a = " << c.a;

    // Down again over a second segment as long as the first: position 0.99 is its parameter 0.98.
    curve.addControlPoint2d(20, 0);
    // The second segment spans positions 0.5..1. Position 0.99 is therefore (0.99-0.5)/0.5 = 0.98
    // of the way down from 10.
    EXPECT_NEAR(curve.getHeightAt(1), 10 - easedRise(10, 0.98), 1e-6);
}

TEST(FacetBezierCurve, CurvesWithoutLengthStillGiveDefinedPoints) {
    BezierCurve gathered;
    for (int i = 0; i < 3; ++i) gathered.addControlPoint2d(2, 3);
    // With a total length of zero, the positions are spread evenly over the points instead.
    EXPECT_EQ(gathered.distances, (std::vector<double>{0.0, 0.5, 1.0}));
    for (double a : {0.0, 0.3, 1.0})
        EXPECT_TRUE(near(gathered.getPointAt(a), Vector3(2, 3, 0))) << "a = " << a;
    // Every point is at y = 3, so any position reads 3.
    EXPECT_EQ(gathered.getHeightAt(0.7), 3.0);

    // A repeated last point makes a segment of no length at position 1.
    BezierCurve repeated;
    repeated.addControlPoint2d(4, 0);
    repeated.addControlPoint2d(0, 0);
    repeated.addControlPoint2d(0, 0);
    // Lengths 4 and 0 give positions 0, 1 and 1.
    EXPECT_EQ(repeated.distances, (std::vector<double>{0.0, 1.0, 1.0}));
    EXPECT_TRUE(near(repeated.getPointAt(1), Vector3(0, 0, 0)));
    // Position 0.5 falls in the first segment at parameter 0.5, halfway from x = 4 to x = 0.
    EXPECT_TRUE(near(repeated.getPointAt(0.5), Vector3(2, 0, 0)));
}
