#include "FacetShader.h"

namespace Facet {

Shader::Shader(int type)
    : Resource(RESOURCE_SHADER), numSpotLights(0), numAreaLights(0), screenShader(false), type(type) {}

Shader::~Shader() {}

} // namespace Facet
