// A custom shape whose drawn points sample a Bézier curve once, when it is built; scripts make them.
#pragma once

#include "FacetScreenShape.h"

namespace Facet {

class BezierCurve;

class ScreenCurve : public ScreenShape {
public:
    // A triangle fan of numVertices points of the curve, from its end towards its start: t = 1, then
    // 1/numVertices less each time, so t = 0 is not sampled. The curve is borrowed only while the
    // constructor runs; a null curve or a count of 0 or less gives no points. The points form a second
    // polygon after the shape's empty custom polygon, so addShapePoint does not extend the curve.
    ScreenCurve(BezierCurve* curve, int numVertices);
};

} // namespace Facet
