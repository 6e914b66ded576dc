/*
 * An owned, ordered vertex list for one face. It derives the face normal and tangent from its
 * first three vertices, copies them into each vertex and measures its x-y extent.
 */
#include "FacetPolygon.h"

#include <cstddef>

#include "FacetVertex.h"

namespace Facet {

Polygon::Polygon() : useVertexNormals(true) {}

Polygon::~Polygon() {
    for (Vertex* vertex : vertices) delete vertex;
}

Vertex* Polygon::addVertex(double x, double y, double z) {
    Vertex* vertex = new Vertex(x, y, z);
    addVertex(vertex);
    return vertex;
}

Vertex* Polygon::addVertex(double x, double y, double z, double u, double v) {
    Vertex* vertex = new Vertex(x, y, z, u, v);
    addVertex(vertex);
    return vertex;
}

void Polygon::addVertex(Vertex* vertex) {
    // Marks the vertex as owned by a polygon; the destructor and removeVertex delete it.
    vertex->heldByPolygon = true;
    vertices.push_back(vertex);
}

Vertex* Polygon::getVertex(unsigned int index) const {
    return index < vertices.size() ? vertices[index] : nullptr;
}

void Polygon::removeVertex(int index) {
    if (index < 0 || static_cast<size_t>(index) >= vertices.size()) return;
    delete vertices[index];
    vertices.erase(vertices.begin() + index);
}

void Polygon::calculateNormal() {
    if (vertices.size() < 3) return;
    const Vector3& p0 = *vertices[0];
    const Vector3& p1 = *vertices[1];
    const Vector3& p2 = *vertices[2];
    // Cross product of the edges from vertex 0 to vertices 1 and 2, so the winding of those three
    // vertices sets the normal's direction.
    faceNormal = (p1 - p0).crossProduct(p2 - p0);
    faceNormal.Normalize();
    for (Vertex* vertex : vertices) vertex->normal = faceNormal;
}

void Polygon::calculateTangent() {
    if (vertices.size() < 3) return;
    const Vertex& v0 = *vertices[0];
    const Vertex& v1 = *vertices[1];
    const Vertex& v2 = *vertices[2];
    Vector3 e1 = v0 - v1;
    Vector3 e2 = v2 - v0;
    Vector3 n = e2.crossProduct(e1);
    n.Normalize();

    double dv1 = v0.texCoord.y - v1.texCoord.y;
    double dv2 = v2.texCoord.y - v0.texCoord.y;
    double du1 = v0.texCoord.x - v1.texCoord.x;
    double du2 = v2.texCoord.x - v0.texCoord.x;

    // The edges weighted by the v differences give the direction of growing u, and weighted by the
    // u differences the direction of growing v; both are normalised before the sign check.
    Vector3 t = e1 * dv2 - e2 * dv1;
    t.Normalize();
    Vector3 b = e1 * du2 - e2 * du1;
    b.Normalize();
    // Mirrored texture coordinates would otherwise give a tangent pointing along falling u.
    if (t.crossProduct(b).dot(n) < 0) t = t * -1;

    faceTangent = t;
    for (Vertex* vertex : vertices) vertex->tangent = faceTangent;
}

Rectangle Polygon::getBounds2D() const {
    // Two passes: the minimum first, then the largest distance from it; vertices (2, 5) and (6, 1)
    // give origin (2, 1), width 4 and height 4.
    double minX = 1e9;
    double minY = 1e9;
    for (const Vertex* vertex : vertices) {
        if (vertex->x < minX) minX = vertex->x;
        if (vertex->y < minY) minY = vertex->y;
    }
    double width = 0;
    double height = 0;
    for (const Vertex* vertex : vertices) {
        if (vertex->x - minX > width) width = vertex->x - minX;
        if (vertex->y - minY > height) height = vertex->y - minY;
    }
    Rectangle bounds;
    bounds.setRect(minX, minY, width, height);
    return bounds;
}

void Polygon::flipUVY() {
    for (Vertex* vertex : vertices) vertex->texCoord.y = 1 - vertex->texCoord.y;
}

} // namespace Facet
