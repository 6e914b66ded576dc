// A piecewise cubic Bezier curve evaluated by normalised arc length, with a 100-entry table of
// heights for fast lookups. Particle emitters, skeleton animation channels, 2D curve shapes and path
// tweens sample it.
#pragma once

#include <cstddef>
#include <vector>

#include "FacetVector3.h"

namespace Facet {

// One control point with its incoming handle p1, the point p2 and its outgoing handle p3.
class BezierPoint {
public:
    BezierPoint(double p1x, double p1y, double p1z, double p2x, double p2y, double p2z, double p3x,
                double p3y, double p3z);

    Vector3 p1;
    Vector3 p2;
    Vector3 p3;
};

class BezierCurve {
public:
    static constexpr int HEIGHT_BUFFER_SIZE = 100;

    BezierCurve();
    virtual ~BezierCurve();
    BezierCurve(const BezierCurve&) = delete;
    BezierCurve& operator=(const BezierCurve&) = delete;

    // Nine numbers: incoming handle, point, outgoing handle.
    void addControlPoint(double p1x, double p1y, double p1z, double p2x, double p2y, double p2z, double p3x,
                         double p3y, double p3z);
    void addControlPoint3dWithHandles(double p1x, double p1y, double p1z, double p2x, double p2y, double p2z,
                                      double p3x, double p3y, double p3z);
    void addControlPoint3d(double x, double y, double z);
    void addControlPoint2dWithHandles(double p1x, double p1y, double p2x, double p2y, double p3x, double p3y);
    void addControlPoint2d(double x, double y);

    unsigned int getNumControlPoints() const { return static_cast<unsigned int>(controlPoints.size()); }
    // The curve's own point, or null when the index is out of range.
    BezierPoint* getControlPoint(unsigned int index) const;

    // The point at normalised arc-length position a, clamped to 0..1; (0, 0, 0) with fewer than two
    // control points.
    Vector3 getPointAt(double a) const;
    // The segment cubic from second's point (a = 0) to first's point (a = 1); (0, 0, 0) when either
    // point is missing.
    Vector3 getPointBetween(double a, const BezierPoint* first, const BezierPoint* second) const;
    // The height (y) at position a, clamped to 0..1, from the table; rebuilds the table when points
    // were added since it was last built.
    double getHeightAt(double a);
    void rebuildBuffers();
    // Arc-length position of every control point, 0 for the first and 1 for the last.
    void recalculateDistances();

    double heightBuffer[HEIGHT_BUFFER_SIZE];
    std::vector<BezierPoint*> controlPoints;
    std::vector<double> distances;
    bool buffersDirty;

private:
    Vector3 segmentPoint(size_t segment, double s) const;
};

} // namespace Facet
