// The OpenGL half of a vertex buffer: five buffer objects (positions, texture coordinates, normals,
// colours, tangents) holding 32-bit floats, element i of each belonging to the mesh's vertex i, as in
// the render data arrays. The OpenGL renderer makes one per createVertexBufferForMesh.
#pragma once

#include "FacetVertexBuffer.h"

namespace Facet {

class Mesh;

class OpenGLVertexBuffer : public VertexBuffer {
public:
    // A snapshot of the mesh: later changes of the mesh do not reach the buffers. The GL context must be
    // current.
    explicit OpenGLVertexBuffer(Mesh* mesh);
    virtual ~OpenGLVertexBuffer();

    unsigned int getVertexBufferID() const { return vertexBufferID; }
    unsigned int getTextCoordBufferID() const { return texCoordBufferID; }
    unsigned int getNormalBufferID() const { return normalBufferID; }
    unsigned int getColorBufferID() const { return colorBufferID; }
    unsigned int getTangentBufferID() const { return tangentBufferID; }

protected:
    unsigned int vertexBufferID;
    unsigned int texCoordBufferID;
    unsigned int normalBufferID;
    unsigned int colorBufferID;
    unsigned int tangentBufferID;
};

} // namespace Facet
