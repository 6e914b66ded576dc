/*
 * Holds shader descriptions and their per-user bindings. A fixed shader makes fixed bindings that
 * keep textures and cube maps in the order they are added. Base bindings keep only local params
 * and render target links.
 */
#include "FacetShader.h"

#include <cstdio>

#include "FacetCubemap.h"

namespace Facet {

Shader::Shader(int type)
    : Resource(RESOURCE_SHADER), numSpotLights(0), numAreaLights(0), screenShader(false), type(type) {}

Shader::~Shader() {}

void Shader::reload() {}

ShaderBinding::ShaderBinding(Shader* shader) : shader(shader) {}

ShaderBinding::~ShaderBinding() {
    // The params' data pointers stay alive; only the records go.
    for (LocalShaderParam* param : localParams) delete param;
    // The in and out lists hold the same records as the list of all bindings.
    for (RenderTargetBinding* binding : renderTargetBindings) delete binding;
}

// Only subclasses keep textures, so the base finds none for any name.
Texture* ShaderBinding::getTexture(const String&) {
    return nullptr;
}

void ShaderBinding::clearTexture(const String&) {}

void ShaderBinding::addTexture(const String&, Texture*) {}

void ShaderBinding::addParam(const String&, const String&, const String&) {}

void ShaderBinding::addCubemap(const String&, Cubemap*) {}

// The data pointer is kept as given; adding a name twice appends a second record that lookups
// never reach.
void ShaderBinding::addLocalParam(const String& name, void* data) {
    LocalShaderParam* param = new LocalShaderParam();
    param->name = name;
    param->data = data;
    localParams.push_back(param);
}

// A linear search in insertion order, so the earliest record of a duplicated name wins.
LocalShaderParam* ShaderBinding::getLocalParamByName(const String& name) const {
    for (LocalShaderParam* param : localParams) {
        if (param->name == name) return param;
    }
    return nullptr;
}

void ShaderBinding::addRenderTargetBinding(RenderTargetBinding* binding) {
    // Marked before it is listed so the binding refuses a second handover; the record then sits in
    // the list of all bindings and in exactly one of in or out.
    binding->heldByBinding = true;
    renderTargetBindings.push_back(binding);
    // Any mode but MODE_IN counts as out: mode 2 joins the out list too.
    if (binding->mode != RenderTargetBinding::MODE_IN) {
        outTargetBindings.push_back(binding);
        std::printf("Adding out target binding [%s]\n", binding->id.c_str());
    } else {
        inTargetBindings.push_back(binding);
        std::printf("Adding in target binding [%s] [%s]\n", binding->id.c_str(), binding->name.c_str());
    }
}

FixedShader::FixedShader() : Shader(FIXED_SHADER) {}

FixedShader::~FixedShader() {}

ShaderBinding* FixedShader::createBinding() {
    return new FixedShaderBinding(this);
}

FixedShaderBinding::FixedShaderBinding(FixedShader* shader) : ShaderBinding(shader) {}

FixedShaderBinding::~FixedShaderBinding() {}

void FixedShaderBinding::addTexture(const String&, Texture* texture) {
    textures.push_back(texture);
}

void FixedShaderBinding::addCubemap(const String&, Cubemap* cubemap) {
    // Held as a watched pointer, so a cube map deleted elsewhere reads as null here.
    cubemaps.emplace_back(cubemap);
}

Texture* FixedShaderBinding::getDiffuseTexture() const {
    // Index 0 is the first texture added, whatever name it was given.
    return textures.empty() ? nullptr : textures[0];
}

} // namespace Facet
