// The one flattening of a mesh's vertices into 32-bit floats per render data array kind, shared by the
// renderer's render data arrays and the vertex buffers so that both hold the same values in the same
// order: polygon by polygon in mesh order, each polygon's vertices in order.
#pragma once

namespace Facet {

class Mesh;

// Floats per vertex of the kind: 3 positions, 4 colours, 3 normals, 2 texture coordinates, 3 tangents;
// 0 for any other kind.
int meshArrayComponentCount(int arrayType);

// A block of the C heap (free it with std::free) holding the kind's floats for every vertex of the mesh;
// *vertexCount receives the number of vertices. A kind without components gives a one-byte block and
// no vertices. Null, with a log line, when the block cannot be allocated.
float* flattenMeshArray(const Mesh* mesh, int arrayType, int* vertexCount);

} // namespace Facet
