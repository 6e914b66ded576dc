#include "FacetRenderer.h"

namespace Facet {

Renderer::Renderer() {}

Renderer::~Renderer() {}

void Renderer::addShaderModule(FacetShaderModule* module) {
    shaderModules.push_back(module);
}

} // namespace Facet
