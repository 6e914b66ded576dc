#include "StubRenderer.h"

#include <cstdlib>

#include "FacetRenderDataArray.h"

namespace FacetTest {

Facet::RenderDataArray* StubRenderer::createRenderDataArrayForMesh(Facet::Mesh*, int arrayType) {
    arraysBuilt++;
    return createRenderDataArray(arrayType);
}

Facet::RenderDataArray* StubRenderer::createRenderDataArray(int arrayType) {
    auto* array = new Facet::RenderDataArray();
    array->arrayType = arrayType;
    array->data = static_cast<float*>(std::malloc(1));
    return array;
}

} // namespace FacetTest
