#include "FacetScenePrimitive.h"

#include <cmath>
#include <limits>

#include "FacetMesh.h"

namespace Facet {

namespace {

// A size value as a segment count: truncated toward zero; a value outside the integer range is held
// at its end and one that is not a number gives 0, where a plain conversion would be undefined.
int segmentCount(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

} // namespace

ScenePrimitive::ScenePrimitive(int type, double a, double b, double c, double d, double /*e*/)
    : SceneMesh(0) {
    Mesh* shape = getMesh();
    switch (type) {
    case TYPE_BOX:
        shape->createBox(a, b, c);
        bBox.set(a, b, c);
        break;
    case TYPE_PLANE:
        shape->createPlane(a, b);
        bBox.set(a, 0, b);
        break;
    case TYPE_SPHERE:
        shape->createSphere(a, segmentCount(b), segmentCount(c));
        bBox.set(2 * a, 2 * a, 2 * a);
        break;
    case TYPE_CYLINDER:
        shape->createCylinder(a, b, segmentCount(c), true);
        bBox.set(2 * b, a, 2 * b);
        break;
    case TYPE_CONE:
        shape->createCone(a, b, segmentCount(c));
        bBox.set(2 * b, a, 2 * b);
        break;
    case TYPE_VPLANE:
        shape->createVPlane(a, b);
        bBox.set(a, b, 0);
        break;
    case TYPE_TORUS:
        shape->createTorus(a, b, segmentCount(c), segmentCount(d));
        bBox.set(2 * a, b, 2 * a);
        break;
    case TYPE_UNCAPPED_CYLINDER:
        shape->createCylinder(a, b, segmentCount(c), false);
        bBox.set(2 * b, a, 2 * b);
        break;
    default:
        break;
    }
}

ScenePrimitive::~ScenePrimitive() {}

} // namespace Facet
