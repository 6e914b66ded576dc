/*
 * Keeps the control points of a piecewise cubic curve with a normalised arc-length position for
 * each, and evaluates points by that position. Each add re-samples every segment, so building an
 * n-point curve costs on the order of n squared samples. getPointAt maps a position to a segment
 * and a parameter in it; getHeightAt reads a table that rebuildBuffers fills from getPointAt,
 * rebuilt only after an add has set buffersDirty.
 */
#include "FacetBezierCurve.h"

namespace Facet {

namespace {

// The cubic from start (s = 0) to end (s = 1) through the two handles; one evaluation serves both
// the segments and getPointBetween.
Vector3 cubic(const Vector3& start, const Vector3& startHandle, const Vector3& endHandle, const Vector3& end,
              double s) {
    // Cubic Bernstein weights, which sum to 1 for any s; at s = 0.5 they are 0.125, 0.375, 0.375
    // and 0.125.
    const double u = 1.0 - s;
    const double c0 = u * u * u;
    const double c1 = 3.0 * s * u * u;
    const double c2 = 3.0 * s * s * u;
    const double c3 = s * s * s;
    return Vector3(c0 * start.x + c1 * startHandle.x + c2 * endHandle.x + c3 * end.x,
                   c0 * start.y + c1 * startHandle.y + c2 * endHandle.y + c3 * end.y,
                   c0 * start.z + c1 * startHandle.z + c2 * endHandle.z + c3 * end.z);
}

// Clamps a position to 0..1; NaN becomes 0 so that it never reaches an index.
double clampPosition(double a) {
    // Written as !(a >= 0) because every comparison with NaN is false.
    if (!(a >= 0.0)) return 0.0;
    return a > 1.0 ? 1.0 : a;
}

} // namespace

BezierPoint::BezierPoint(double p1x, double p1y, double p1z, double p2x, double p2y, double p2z, double p3x,
                         double p3y, double p3z)
    : p1(p1x, p1y, p1z), p2(p2x, p2y, p2z), p3(p3x, p3y, p3z) {}

// heightBuffer() zero-fills the table, so getHeightAt on a curve without points reads 0.
BezierCurve::BezierCurve() : heightBuffer(), buffersDirty(false) {}

BezierCurve::~BezierCurve() {
    for (BezierPoint* point : controlPoints) delete point;
}

void BezierCurve::addControlPoint(double p1x, double p1y, double p1z, double p2x, double p2y, double p2z,
                                  double p3x, double p3y, double p3z) {
    controlPoints.push_back(new BezierPoint(p1x, p1y, p1z, p2x, p2y, p2z, p3x, p3y, p3z));
    // Keeps distances the same length as controlPoints; recalculateDistances fills the new slot.
    distances.push_back(0.0);
    recalculateDistances();
    buffersDirty = true;
}

void BezierCurve::addControlPoint3dWithHandles(double p1x, double p1y, double p1z, double p2x, double p2y,
                                               double p2z, double p3x, double p3y, double p3z) {
    addControlPoint(p1x, p1y, p1z, p2x, p2y, p2z, p3x, p3y, p3z);
}

void BezierCurve::addControlPoint3d(double x, double y, double z) {
    addControlPoint(x, y, z, x, y, z, x, y, z);
}

void BezierCurve::addControlPoint2dWithHandles(double p1x, double p1y, double p2x, double p2y, double p3x,
                                               double p3y) {
    addControlPoint(p1x, p1y, 0, p2x, p2y, 0, p3x, p3y, 0);
}

void BezierCurve::addControlPoint2d(double x, double y) {
    addControlPoint(x, y, 0, x, y, 0, x, y, 0);
}

BezierPoint* BezierCurve::getControlPoint(unsigned int index) const {
    return index < controlPoints.size() ? controlPoints[index] : nullptr;
}

Vector3 BezierCurve::segmentPoint(size_t segment, double s) const {
    const BezierPoint& from = *controlPoints[segment];
    const BezierPoint& to = *controlPoints[segment + 1];
    // A segment runs from a point through its outgoing handle and the next point's incoming handle
    // to the next point; segment + 1 must be a valid index.
    return cubic(from.p2, from.p3, to.p1, to.p2, s);
}

void BezierCurve::recalculateDistances() {
    const size_t count = controlPoints.size();
    if (count < 2) return;
    distances[0] = 0.0;
    double total = 0.0;
    for (size_t segment = 0; segment + 1 < count; ++segment) {
        Vector3 previous = segmentPoint(segment, 0.0);
        double s = 0.0;
        // Chords at steps of 0.01, the first of length 0; segments of length 3 and 1 give
        // distances 0, 3, 4, normalised to 0, 0.75, 1.
        for (int sample = 0; sample < 100; ++sample) {
            const Vector3 point = segmentPoint(segment, s);
            total += (point - previous).length();
            previous = point;
            s += 0.01;
        }
        distances[segment + 1] = total;
    }
    if (total > 0.0) {
        for (double& distance : distances) distance /= total;
    } else {
        // A curve gathered at one place has no arc length to share out; spacing its points evenly
        // keeps every position defined.
        for (size_t i = 0; i < count; ++i) distances[i] = static_cast<double>(i) / (count - 1);
    }
}

Vector3 BezierCurve::getPointAt(double a) const {
    a = clampPosition(a);
    const size_t count = controlPoints.size();
    if (count < 2) return Vector3();
    Vector3 result;
    for (size_t segment = 0; segment + 1 < count; ++segment) {
        const double from = distances[segment];
        const double to = distances[segment + 1];
        // No break: on a boundary the later segment wins at s = 0, the same point. With distances
        // 0, 0.75, 1, a = 0.9 gives segment 1 and s = (0.9 - 0.75) / 0.25 = 0.6.
        if (from <= a && a <= to) {
            // A segment of no length sits at its start.
            const double s = (to > from) ? (a - from) / (to - from) : 0.0;
            result = segmentPoint(segment, s);
        }
    }
    return result;
}

Vector3 BezierCurve::getPointBetween(double a, const BezierPoint* first, const BezierPoint* second) const {
    if (!first || !second) return Vector3();
    // With first before second on the curve, this is the segment between them run backwards, at s
    // = 1 - a.
    return cubic(second->p2, second->p1, first->p3, first->p2, a);
}

double BezierCurve::getHeightAt(double a) {
    a = clampPosition(a);
    if (buffersDirty) rebuildBuffers();
    // a = 0.257 reads entry 25; a = 1 gives 100, clamped to the last entry.
    int index = static_cast<int>(a * HEIGHT_BUFFER_SIZE);
    if (index > HEIGHT_BUFFER_SIZE - 1) index = HEIGHT_BUFFER_SIZE - 1;
    return heightBuffer[index];
}

void BezierCurve::rebuildBuffers() {
    for (int i = 0; i < HEIGHT_BUFFER_SIZE; ++i) {
        // Entry i holds position i / 100, so the last entry is position 0.99.
        heightBuffer[i] = getPointAt(static_cast<double>(i) / HEIGHT_BUFFER_SIZE).y;
    }
    buffersDirty = false;
}

} // namespace Facet
