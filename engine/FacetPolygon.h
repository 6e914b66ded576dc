// An ordered list of vertices that a mesh holds as one face, with the face's normal and tangent.
// Screen shapes and scene meshes build them; the renderer flattens them with the rest of the mesh.
#pragma once

#include <vector>

#include "FacetRectangle.h"
#include "FacetVector3.h"

namespace Facet {

class Vertex;

class Polygon {
public:
    Polygon();
    Polygon(const Polygon&) = delete;
    Polygon& operator=(const Polygon&) = delete;
    virtual ~Polygon();

    // Creates a vertex, appends it and returns it; the polygon owns it.
    Vertex* addVertex(double x, double y, double z);
    Vertex* addVertex(double x, double y, double z, double u, double v);
    // Takes the vertex over and marks it held (Vertex::heldByPolygon).
    void addVertex(Vertex* vertex);
    unsigned int getVertexCount() const { return static_cast<unsigned int>(vertices.size()); }
    // Null when the index is not below the count.
    Vertex* getVertex(unsigned int index) const;
    // Deletes the vertex at the index; later vertices move down. An index out of range does nothing.
    void removeVertex(int index);

    // From the first three vertices (counter-clockwise seen from the side the normal points to);
    // copied to every vertex's normal. Fewer than three vertices change nothing.
    void calculateNormal();
    // From the first three vertices' positions and texture coordinates, pointing along growing u;
    // copied to every vertex's tangent. Fewer than three vertices change nothing.
    void calculateTangent();
    Vector3 getFaceNormal() const { return faceNormal; }
    // Sets faceNormal only; vertex normals are left alone.
    void setNormal(const Vector3& normal) { faceNormal = normal; }
    Vector3 getFaceTangent() const { return faceTangent; }
    // The x and y extent of the vertices; (1e9, 1e9, 0, 0) without vertices.
    Rectangle getBounds2D() const;
    // Every v becomes 1 - v.
    void flipUVY();

    // True: the normals array takes each vertex's normal; false: faceNormal for all of them.
    bool useVertexNormals;
    // Set by the mesh that takes the polygon over (Mesh::addPolygon), which deletes it and never gives
    // it back: the binding refuses a script's deletion or second handover of it.
    bool heldByMesh = false;
    // Owned.
    std::vector<Vertex*> vertices;
    Vector3 faceNormal;
    Vector3 faceTangent;
};

} // namespace Facet
