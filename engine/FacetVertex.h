// A mesh vertex: a position (the Vector3 it is) with its normal, tangent, colour, texture
// coordinate and the bones that move it. Polygons own their vertices; the renderer, vertex buffers,
// the mesh file and skinning read these fields directly.
#pragma once

#include <cstdint>
#include <vector>

#include "FacetColor.h"
#include "FacetVector2.h"
#include "FacetVector3.h"

namespace Facet {

// A bone of a 3D scene's skeleton; vertices only point at one.
class Bone;

// One bone's influence on a vertex; made only by Vertex::addBoneAssignment.
class BoneAssignment {
public:
    uint32_t boneID;
    // In 0..1.
    double weight;
    // Filled in when a scene mesh binds a skeleton; null until then.
    Bone* bone;
};

class Vertex : public Vector3 {
public:
    Vertex();
    Vertex(double x, double y, double z);
    Vertex(double x, double y, double z, double u, double v);
    Vertex(double x, double y, double z, double nx, double ny, double nz);
    Vertex(double x, double y, double z, double nx, double ny, double nz, double u, double v);
    // Copies carry their own bone assignment records.
    Vertex(const Vertex& other);
    Vertex& operator=(const Vertex& other);
    virtual ~Vertex();

    // Sets normal only; restNormal is left as it is.
    void setNormal(double x, double y, double z);
    Vector2 getTexCoord() const { return texCoord; }
    void setTexCoord(double u, double v);

    // Appends a record for the bone with the weight clamped into 0..1 (a weight that is not a
    // number becomes 0).
    void addBoneAssignment(uint32_t boneID, double weight);
    int getNumBoneAssignments() const { return static_cast<int>(boneAssignments.size()); }
    // The record at the index, or null when the index is not below the count.
    BoneAssignment* getBoneAssignment(unsigned int index) const;
    // Scales the weights so that they sum to 1; weights whose sum is not above 0 stay as they are.
    void normalizeWeights();

    Vector3 restNormal;
    Vector3 restPosition;
    Vector3 normal;
    Vector3 tangent;
    Color vertexColor;
    Vector2 texCoord;
    // Kept for scripts; drawing follows the mesh's useVertexColors.
    bool useVertexColor;
    // Set by the polygon that takes the vertex over (Polygon::addVertex), which deletes it and never
    // gives it back: the binding refuses a script's deletion of it. Not copied: a copy is nobody's.
    bool heldByPolygon = false;
    // Owned.
    std::vector<BoneAssignment*> boneAssignments;

private:
    void clearBoneAssignments();
};

} // namespace Facet
