#include "FacetMaterial.h"

namespace Facet {

Material::Material(const String& name)
    : Resource(RESOURCE_MATERIAL), fp16RenderTargets(false), blendingMode(0), name(name) {}

Material::~Material() {}

} // namespace Facet
