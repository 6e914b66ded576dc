/*
 * Builds a list of keys from four per-component Bezier curves, each key holding three rotations,
 * and evaluates it by mapping a global t onto one key segment blended with squad.
 * generatePointsFromCurves only appends to tPoints, so calling it again adds keys after the
 * existing ones. recalcTangents works on the separate points list and fills tangents, which
 * neither interpolate reads.
 */
#include "FacetQuaternionCurve.h"

#include <algorithm>
#include <cmath>

#include "FacetBezierCurve.h"
#include "FacetLogger.h"

namespace Facet {

namespace {

// True only when all four components differ; a single equal component makes it false.
bool differsInEveryComponent(const Quaternion& a, const Quaternion& b) {
    return a.w != b.w && a.x != b.x && a.y != b.y && a.z != b.z;
}

} // namespace

QuaternionCurve::QuaternionCurve(BezierCurve* wCurve, BezierCurve* xCurve, BezierCurve* yCurve,
                                 BezierCurve* zCurve) {
    generatePointsFromCurves(wCurve, xCurve, yCurve, zCurve);
}

void QuaternionCurve::generatePointsFromCurves(BezierCurve* wCurve, BezierCurve* xCurve, BezierCurve* yCurve,
                                               BezierCurve* zCurve) {
    unsigned int count = 0;
    // Any null curve leaves count at 0, so nothing is appended.
    if (wCurve && xCurve && yCurve && zCurve) {
        count = std::min(std::min(wCurve->getNumControlPoints(), xCurve->getNumControlPoints()),
                         std::min(yCurve->getNumControlPoints(), zCurve->getNumControlPoints()));
    }
    for (unsigned int i = 0; i < count; ++i) {
        const BezierPoint& w = *wCurve->getControlPoint(i);
        const BezierPoint& x = *xCurve->getControlPoint(i);
        const BezierPoint& y = *yCurve->getControlPoint(i);
        const BezierPoint& z = *zCurve->getControlPoint(i);
        QuatTriple triple;
        triple.q1 = Quaternion(w.p1.y, x.p1.y, y.p1.y, z.p1.y);
        triple.q2 = Quaternion(w.p2.y, x.p2.y, y.p2.y, z.p2.y);
        triple.q3 = Quaternion(w.p3.y, x.p3.y, y.p3.y, z.p3.y);
        tPoints.push_back(triple);
    }
}

Quaternion QuaternionCurve::interpolate(double t, bool useShortestPath) {
    if (tPoints.empty()) return Quaternion();
    // With 5 keys and t = 0.6, v = 2.4, giving segment 2 at local t 0.4; t = 1 gives v = 4, the
    // last key.
    const double v = (tPoints.size() - 1) * t;
    const double index = std::trunc(v);
    // With 5 keys, t = -0.5 gives v = -2 and t = 1.5 gives v = 6, both outside, so the identity; a
    // NaN t fails this test too.
    if (!(index >= 0.0 && index < tPoints.size())) return Quaternion();
    return interpolate(static_cast<unsigned int>(index), v - index, useShortestPath);
}

Quaternion QuaternionCurve::interpolate(unsigned int index, double t, bool useShortestPath) {
    if (index >= tPoints.size()) return Quaternion();
    const QuatTriple& key = tPoints[index];
    const bool last = index + 1 == tPoints.size();
    if (last && differsInEveryComponent(tPoints[0].q2, key.q2)) {
        Logger::log("size\n");
        return key.q2;
    }
    if (t == 0.0) return key.q2;
    // There is no key after the last to move toward: the curve ends at its last key.
    if (last) return key.q2;
    const QuatTriple& next = tPoints[index + 1];
    if (t == 1.0) return next.q2;
    // Squad runs between the two key points, with this key's outgoing handle and the next key's
    // incoming handle as inner controls.
    return Quaternion::Squad(t, key.q2, key.q3, next.q1, next.q2, useShortestPath);
}

void QuaternionCurve::recalcTangents() {
    const size_t count = points.size();
    if (count < 2) return;
    tangents.resize(count);
    // The curve counts as closed only when the last point equals the first exactly, component by
    // component.
    const bool closed = points[count - 1] == points[0];
    for (size_t i = 0; i < count; ++i) {
        const Quaternion& current = points[i];
        const Quaternion inverse = current.Inverse();
        const Quaternion* next;
        const Quaternion* previous;
        if (i == 0) {
            next = &points[1];
            // At an open end the missing neighbour is the point itself; a closed curve wraps to
            // the point before the repeated last one.
            previous = closed ? &points[count - 2] : &points[0];
        } else if (i == count - 1) {
            previous = &points[count - 2];
            next = closed ? &points[1] : &points[count - 1];
        } else {
            next = &points[i + 1];
            previous = &points[i - 1];
        }
        // The tangent is current * exp(-(log(current^-1 * next) + log(current^-1 * previous)) /
        // 4).
        const Quaternion sum = (inverse * *next).Log() + (inverse * *previous).Log();
        tangents[i] = current * (sum * -0.25).Exp();
    }
}

} // namespace Facet
