/*
 * Flattens one kind of per-vertex data of a mesh into a block of floats on the C heap, walking the
 * polygons in mesh order and each polygon's vertices in order. It also reports how many floats per
 * vertex each kind takes. flattenMeshArray sizes its block with meshArrayComponentCount, so the
 * switch there and the writes here must agree for every kind.
 */
#include "FacetMeshArrays.h"

#include <cstdlib>

#include "FacetLogger.h"
#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetRenderDataArray.h"
#include "FacetVertex.h"

namespace Facet {

int meshArrayComponentCount(int arrayType) {
    switch (arrayType) {
    case RenderDataArray::VERTEX_DATA_ARRAY:
    case RenderDataArray::NORMAL_DATA_ARRAY:
    case RenderDataArray::TANGENT_DATA_ARRAY:
        return 3;
    case RenderDataArray::COLOR_DATA_ARRAY:
        return 4;
    case RenderDataArray::TEXCOORD_DATA_ARRAY:
        return 2;
    default:
        return 0;
    }
}

float* flattenMeshArray(const Mesh* mesh, int arrayType, int* vertexCount) {
    const int components = meshArrayComponentCount(arrayType);
    // A kind with no components counts as zero vertices, so the block size comes out as zero.
    const size_t vertices = components > 0 ? static_cast<size_t>(mesh->getVertexCount()) : 0;
    *vertexCount = static_cast<int>(vertices);
    const size_t bytes = vertices * static_cast<size_t>(components) * sizeof(float);
    // Asking for at least one byte keeps a successful allocation non-null at size zero, so null
    // means only a failed allocation. For example, 3 vertices of colour take 3 * 4 * 4 = 48 bytes.
    float* block = static_cast<float*>(std::malloc(bytes > 0 ? bytes : 1));
    if (!block) {
        Logger::log("Could not allocate %zu bytes for render data array %d\n", bytes, arrayType);
        *vertexCount = 0;
        return nullptr;
    }
    // For a kind with no components, the block is returned before the walk writes anything into
    // it.
    if (components == 0) return block;

    float* out = block;
    auto put = [&out](double a, double b, double c) {
        *out++ = static_cast<float>(a);
        *out++ = static_cast<float>(b);
        *out++ = static_cast<float>(c);
    };
    for (const Polygon* polygon : mesh->polygons) {
        for (const Vertex* vertex : polygon->vertices) {
            switch (arrayType) {
            case RenderDataArray::VERTEX_DATA_ARRAY:
                put(vertex->x, vertex->y, vertex->z);
                break;
            case RenderDataArray::COLOR_DATA_ARRAY:
                // Colours take four floats: r, g and b through put, then alpha written by hand.
                put(vertex->vertexColor.r, vertex->vertexColor.g, vertex->vertexColor.b);
                *out++ = static_cast<float>(vertex->vertexColor.a);
                break;
            case RenderDataArray::NORMAL_DATA_ARRAY: {
                // A polygon that uses vertex normals gives each vertex its own normal. Any other
                // polygon repeats its face normal for every one of its vertices.
                const Vector3& normal = polygon->useVertexNormals ? vertex->normal : polygon->faceNormal;
                put(normal.x, normal.y, normal.z);
                break;
            }
            case RenderDataArray::TEXCOORD_DATA_ARRAY:
                *out++ = static_cast<float>(vertex->texCoord.x);
                *out++ = static_cast<float>(vertex->texCoord.y);
                break;
            case RenderDataArray::TANGENT_DATA_ARRAY:
                put(vertex->tangent.x, vertex->tangent.y, vertex->tangent.z);
                break;
            }
        }
    }
    return block;
}

} // namespace Facet
