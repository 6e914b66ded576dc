/*
 * Uploads a mesh into five GL array buffers, one per render data array kind, through the shared
 * flattening so the buffers hold the same values as the renderer's arrays. The destructor deletes
 * all five, and the GL context must be current for both.
 */
#include "FacetGLVertexBuffer.h"

#include <epoxy/gl.h>

#include <cstdlib>

#include "FacetMesh.h"
#include "FacetMeshArrays.h"
#include "FacetRenderDataArray.h"

namespace Facet {

namespace {

// Creates and binds one buffer object and uploads the mesh's floats of the kind into it; returns the
// number of vertices packed.
int uploadArray(Mesh* mesh, int arrayType, unsigned int* bufferID) {
    glGenBuffersARB(1, bufferID);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, *bufferID);
    int vertices = 0;
    // When the block cannot be allocated, this buffer stays created and bound but gets no storage,
    // and the count returned is zero.
    float* block = flattenMeshArray(mesh, arrayType, &vertices);
    if (!block) return 0;
    // The size is widened before multiplying: vertices times components times four-byte floats, so
    // 100 vertices of positions give 100 * 3 * 4 = 1200 bytes.
    const GLsizeiptrARB bytes = static_cast<GLsizeiptrARB>(vertices) * meshArrayComponentCount(arrayType) *
                                static_cast<GLsizeiptrARB>(sizeof(float));
    glBufferDataARB(GL_ARRAY_BUFFER_ARB, bytes, block, GL_STATIC_DRAW_ARB);
    std::free(block);
    return vertices;
}

} // namespace

OpenGLVertexBuffer::OpenGLVertexBuffer(Mesh* mesh)
    : vertexBufferID(0), texCoordBufferID(0), normalBufferID(0), colorBufferID(0), tangentBufferID(0) {
    meshType = mesh->getMeshType();
    // Mesh type 0 gives four vertices per face, and any other type gives three.
    verticesPerFace = meshType == 0 ? 4 : 3;
    // Only the position upload sets vertexCount. The other kinds flatten the same getVertexCount
    // vertices, so their returned counts are dropped.
    vertexCount = uploadArray(mesh, RenderDataArray::VERTEX_DATA_ARRAY, &vertexBufferID);
    uploadArray(mesh, RenderDataArray::TEXCOORD_DATA_ARRAY, &texCoordBufferID);
    uploadArray(mesh, RenderDataArray::NORMAL_DATA_ARRAY, &normalBufferID);
    uploadArray(mesh, RenderDataArray::TANGENT_DATA_ARRAY, &tangentBufferID);
    uploadArray(mesh, RenderDataArray::COLOR_DATA_ARRAY, &colorBufferID);
}

OpenGLVertexBuffer::~OpenGLVertexBuffer() {
    glDeleteBuffersARB(1, &vertexBufferID);
    glDeleteBuffersARB(1, &texCoordBufferID);
    glDeleteBuffersARB(1, &normalBufferID);
    glDeleteBuffersARB(1, &colorBufferID);
    glDeleteBuffersARB(1, &tangentBufferID);
}

} // namespace Facet
