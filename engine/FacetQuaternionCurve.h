// A rotation curve built from four Bezier curves, one per quaternion component, and interpolated
// with squad. Quaternion tweens move their target along one.
#pragma once

#include <vector>

#include "FacetQuaternion.h"

namespace Facet {

class BezierCurve;

// One key of the curve: the rotations from a control point's incoming handle, point and outgoing
// handle.
class QuatTriple {
public:
    Quaternion q1;
    Quaternion q2;
    Quaternion q3;
};

class QuaternionCurve {
public:
    QuaternionCurve(BezierCurve* wCurve, BezierCurve* xCurve, BezierCurve* yCurve, BezierCurve* zCurve);
    virtual ~QuaternionCurve() {}

    // Appends one key per control point, taking each component from the y values of the matching
    // curve's point and handles; stops at the shortest curve (a missing curve has no points).
    void generatePointsFromCurves(BezierCurve* wCurve, BezierCurve* xCurve, BezierCurve* yCurve,
                                  BezierCurve* zCurve);
    // The rotation at t in 0..1 over all keys, key segment (keys - 1) * t; the identity when the
    // curve has no keys or that segment lies outside it.
    Quaternion interpolate(double t, bool useShortestPath);
    // The rotation at t between key index and the next; the identity for an index past the end, the
    // last key where the next one would be needed. A last key that differs from the first in all
    // four components is returned at once, with the log line "size".
    Quaternion interpolate(unsigned int index, double t, bool useShortestPath);
    // Squad tangents of the key list `points`.
    void recalcTangents();

    std::vector<QuatTriple> tPoints;
    std::vector<Quaternion> points;
    std::vector<Quaternion> tangents;
};

} // namespace Facet
