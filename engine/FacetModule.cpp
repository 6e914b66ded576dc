/*
 * Default module behaviour: a plain type with no per-frame call, and an Update that does nothing.
 */
#include "FacetModule.h"

namespace Facet {

FacetModule::FacetModule() : type(TYPE_GENERIC), _requiresUpdate(false) {}

FacetModule::~FacetModule() {}

void FacetModule::Update(double elapsed) {
    (void)elapsed;
}

FacetShaderModule::FacetShaderModule() {
    // Overwrites the TYPE_GENERIC that the base constructor has already set.
    type = TYPE_SHADER;
}

FacetShaderModule::~FacetShaderModule() {}

} // namespace Facet
