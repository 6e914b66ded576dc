/*
 * Samples a Bézier curve into a custom shape's points from t = 1 downwards; the polygon goes into
 * the mesh even when it is empty.
 */
#include "FacetScreenCurve.h"

#include "FacetBezierCurve.h"
#include "FacetMesh.h"
#include "FacetPolygon.h"

namespace Facet {

ScreenCurve::ScreenCurve(BezierCurve* curve, int numVertices) : ScreenShape(SHAPE_CUSTOM, 0, 0, 0, 0) {
    Polygon* points = new Polygon();
    if (curve && numVertices > 0) {
        // numVertices 4 gives a step of 0.25, so t takes 1, 0.75, 0.5 and 0.25.
        const double step = 1.0 / numVertices;
        // A running subtraction: the later samples carry its rounding.
        double t = 1.0;
        for (int i = 0; i < numVertices; i++) {
            const Vector3 point = curve->getPointAt(t);
            points->addVertex(point.x, point.y, 0);
            t -= step;
        }
    }
    mesh->addPolygon(points);
}

} // namespace Facet
