// A copy of a mesh's vertex data in graphics memory, made once so that a mesh that does not change is
// drawn without sending its vertices again. The renderer's back end builds one for a mesh, which owns
// it from then on; scene meshes draw from it with the renderer's drawVertexBuffer.
#pragma once

#include <cstdint>

namespace Facet {

class VertexBuffer {
public:
    VertexBuffer() : verticesPerFace(0), meshType(0), vertexCount(0) {}
    virtual ~VertexBuffer() {}

    int getVertexCount() const { return vertexCount; }

    // 4 for a quad mesh, else 3; kept for scripts.
    int32_t verticesPerFace;
    // The mesh type at construction; the renderer picks the primitive from it.
    int32_t meshType;
    // Set by the mesh that takes the buffer over (Mesh::setVertexBuffer), which deletes it and never
    // gives it back: the binding refuses a script's deletion or second handover of it.
    bool heldByMesh = false;

protected:
    int32_t vertexCount;
};

} // namespace Facet
