// A scene mesh whose mesh is built at construction from a primitive type and its size and segment
// values: box, planes, sphere, cylinders, cone or torus. Scene labels and scripts build on it.
//
// Ownership: as for SceneMesh (the built mesh is owned).
#pragma once

#include "FacetSceneMesh.h"

namespace Facet {

class ScenePrimitive : public SceneMesh {
public:
    // The primitive types and what the values a, b, c, d of the constructor mean for each.
    static constexpr int TYPE_BOX = 0;               // width (x), height (y), depth (z)
    static constexpr int TYPE_PLANE = 1;             // x size, z size: a horizontal quad
    static constexpr int TYPE_SPHERE = 2;            // radius, two segment counts
    static constexpr int TYPE_CYLINDER = 3;          // height, radius, segment count; capped
    static constexpr int TYPE_CONE = 4;              // height, radius, segment count
    static constexpr int TYPE_VPLANE = 5;            // x size, y size: a quad in the xy plane
    static constexpr int TYPE_TORUS = 6;             // ring radius, tube radius, two segment counts
    static constexpr int TYPE_UNCAPPED_CYLINDER = 7; // as the cylinder, without caps

    // Builds the primitive into a new mesh of type 0 (the builders of the round shapes switch it to
    // triangles) and sets bBox to the primitive's extent; bBoxRadius stays 0. Segment counts are the
    // values truncated toward zero. e is not used. Any other type leaves the mesh empty.
    ScenePrimitive(int type, double a = 1, double b = 1, double c = 1, double d = 0, double e = 0);
    virtual ~ScenePrimitive();
};

} // namespace Facet
