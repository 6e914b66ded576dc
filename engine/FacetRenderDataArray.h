// One vertex attribute of a mesh flattened into 32-bit floats, as the renderer hands it to the
// graphics library. The renderer builds these records and a mesh caches them per kind, rebuilding a
// kind only when its data changed (Mesh::updateDataArray).
#pragma once

#include <cstdint>
#include <cstdlib>

namespace Facet {

class RenderDataArray {
public:
    // The kinds a mesh fills; a mesh keeps room for MAX_KINDS, of which these are the only ones built.
    static constexpr int32_t VERTEX_DATA_ARRAY = 0;
    static constexpr int32_t COLOR_DATA_ARRAY = 1;
    static constexpr int32_t NORMAL_DATA_ARRAY = 2;
    static constexpr int32_t TEXCOORD_DATA_ARRAY = 3;
    static constexpr int32_t TANGENT_DATA_ARRAY = 4;
    static constexpr int32_t MAX_KINDS = 16;

    int32_t arrayType;
    // Floats per element: 3 for positions, normals and tangents, 4 for colours, 2 for texture
    // coordinates.
    int32_t componentCount;
    // Elements one after another with no gap; a block of the C heap (malloc/realloc), so that the
    // renderer can grow it while it fills it.
    float* data;
    // Number of vertices; only the position array fills it.
    int32_t count;
};

// Frees the float block with the C heap, then the record. Null is ignored.
inline void releaseRenderDataArray(RenderDataArray* array) {
    if (!array) return;
    std::free(array->data);
    delete array;
}

} // namespace Facet
