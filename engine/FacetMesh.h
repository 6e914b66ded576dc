// The engine's geometry: an ordered list of polygons and a mesh type telling the renderer which
// primitive to draw from the flattened vertices. Every screen shape, scene mesh, label and particle
// draws through one. The renderer caches the flattened per-kind float arrays here, and the mesh
// reads and writes the binary mesh file that scene files also embed.
//
// Ownership: the polygons and the vertex buffer are owned; a script must not delete one it reads
// with getPolygon or getVertexBuffer. A script may delete a mesh it reaches, but for the billboard
// particles' shared quad (keptByEngine): whoever borrows one follows it by its lifetime token.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "FacetLifetime.h"
#include "FacetRenderDataArray.h"
#include "FacetString.h"
#include "FacetVector3.h"

class OSFILE;

namespace Facet {

class Polygon;
class SceneMesh;
class Vertex;
// A copy of a mesh in graphics memory, made by the renderer's back end.
class VertexBuffer;

class Mesh {
public:
    explicit Mesh(int meshType);
    // A mesh of type 1 filled from the mesh file (loadMesh); empty when the file cannot be read.
    explicit Mesh(const String& fileName);
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;
    virtual ~Mesh();

    int getMeshType() const { return meshType; }
    // Marks nothing dirty: the arrays do not depend on the type.
    void setMeshType(int newType) { meshType = newType; }

    // Takes the polygon over and marks it held (Polygon::heldByMesh).
    void addPolygon(Polygon* polygon);
    unsigned int getPolygonCount() const { return static_cast<unsigned int>(polygons.size()); }
    // The mesh's own polygon of that index (a script must not delete it); null when the index is not
    // below the count.
    Polygon* getPolygon(unsigned int index) const;
    int getVertexCount() const;
    // Deletes the polygons, the vertex buffer and the cached arrays; the mesh type and the dirty
    // flags stay.
    void clearMesh();

    // Face normals, then (smooth) each vertex the average of the face normals of every polygon
    // that has a vertex at exactly its position. The angle is accepted and not used.
    void calculateNormals(bool smooth = true, double angle = 90);
    void calculateTangents();
    // Sets every polygon's useVertexNormals.
    void useVertexNormals(bool use);
    // The polygons, in mesh order and each once, with a vertex at exactly the vertex's position.
    std::vector<Polygon*> getConnectedFaces(const Vertex* vertex) const;

    // Twice the largest |x|, |y| and |z| of the vertices: a box centred on the origin.
    Vector3 calculateBBox() const;
    // The largest distance of a vertex from the origin.
    double getRadius() const;
    // Moves the vertices so that the centre of their extent, widened to take in the origin, lies at
    // the origin; returns that centre.
    Vector3 recenterMesh();

    // The mesh owns the buffer from now on (VertexBuffer::heldByMesh); one held before is deleted, so
    // a rebuilt mesh frees the graphics memory of its old buffer.
    void setVertexBuffer(VertexBuffer* buffer);
    // The mesh's own: a script must not delete it.
    VertexBuffer* getVertexBuffer() const { return vertexBuffer; }
    bool hasVertexBuffer() const { return usesVertexBuffer; }

    // The cached render data array of the kind, first rebuilt with build when the kind's dirty flag
    // is set or its slot is empty (the array held before is released and the flag cleared). Null,
    // with a log line, for a kind outside 0..RenderDataArray::MAX_KINDS - 1.
    RenderDataArray* updateDataArray(int kind, const std::function<RenderDataArray*()>& build);

    // Writes the mesh as one mesh file block at the file's position. A polygon that does not hold
    // the type's number of vertices per record group (4 for type 0, 3 for type 1, else 1) is written
    // as consecutive groups of its vertices in order, the last group filled up with copies of the
    // polygon's last vertex. False, with a log line, when a write fails.
    bool saveToFile(OSFILE* file) const;
    // The same into a file created through the file layer.
    bool saveToFile(const String& fileName) const;
    // Appends the polygons of one mesh file block read at the file's position and takes its mesh
    // type; the file is left after the block. A block that is cut short or whose counts do not fit
    // in the rest of the file leaves the mesh as it was and is logged; the result is then false.
    bool loadFromFile(OSFILE* file);
    // The same from a file opened through the file layer.
    bool loadMesh(const String& fileName);
    // The file last given to loadMesh, read or not; empty for a mesh made in code. Log lines about
    // the mesh name it.
    const String& getLoadedFile() const { return loadedFile; }

    // A token that expires when the mesh is destroyed.
    std::weak_ptr<const void> getLifetime() { return lifetime.watch(); }

    // Standard shapes, appended to what the mesh holds; every vertex of the mesh is then moved by
    // the shape's centring offset, and normals (smooth) and tangents are recomputed. The box and
    // planes are quads and keep the mesh type; the others set type 1 (triangles).
    void createPlane(double width, double depth);
    void createVPlane(double width, double height);
    void createBox(double xSize, double ySize, double zSize);
    void createCone(double height, double radius, int segments);
    void createCylinder(double height, double radius, int segments, bool capped = true);
    void createSphere(double radius, int bands, int segments);
    void createTorus(double radius, double tubeRadius, int ringSegments, int tubeSegments);

    // Per kind: the kind's data changed since the renderer last built its array.
    bool dataArrayDirty[RenderDataArray::MAX_KINDS];
    // Per kind, owned; filled by the renderer through updateDataArray.
    RenderDataArray* dataArrays[RenderDataArray::MAX_KINDS];
    // The screen and scene meshes also draw the colour array when set.
    bool useVertexColors;
    // Owned.
    VertexBuffer* vertexBuffer;
    bool usesVertexBuffer;
    // Set on the one mesh the engine makes and shares for the program's whole run, the billboard
    // particles' quad: nothing may delete it, so the binding refuses a script's deletion of it and its
    // handover to an owner.
    bool keptByEngine = false;
    int32_t meshType;
    // Owned.
    std::vector<Polygon*> polygons;
    // The scene mesh that last pointed the bone assignments at its skeleton's bones; null when none
    // has, or it let go. Scene meshes that share this mesh each bind them to their own skeleton before
    // they skin: assignments bound by another may point at bones it let go of or that were deleted.
    const SceneMesh* bonesBoundBy = nullptr;

private:
    String loadedFile;
    Lifetime lifetime;
    // Sets the dirty flags of the five kinds the renderer builds.
    void setDataArraysDirty();
    // Moves every vertex object once by the offset.
    void translateVertices(const Vector3& offset);
    // Common end of the shape builders.
    void finishShape(const Vector3& offset);
    bool readBlock(OSFILE* file, const char*& failure);
};

} // namespace Facet
