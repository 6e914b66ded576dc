/*
 * Keeps a material's shader list, the bindings and render target records it owns, and the shaders
 * it owns outright. addShader fills a new binding with the shader's defaults before the renderer
 * adds its automatic parameters. clearShaders and the destructor release what is owned. Lookups by
 * index answer null out of range or for a deleted shader.
 */
#include "FacetMaterial.h"

#include <algorithm>

#include "FacetCoreServices.h"
#include "FacetLogger.h"
#include "FacetRenderer.h"
#include "FacetShader.h"

namespace Facet {

namespace {

// The shader's defaults for the parameters the binding does not hold; automatic ones come from the
// renderer instead.
void addDefaultParams(ShaderBinding* binding, const std::vector<ProgramParam>& params) {
    for (const ProgramParam& param : params) {
        // A name the binding already holds keeps its value. Fragment parameters are added before
        // vertex ones, so a name in both lists takes the fragment default.
        if (param.isAuto || binding->getLocalParamByName(param.name)) continue;
        binding->addParam(param.typeString, param.name, param.valueString);
    }
}

} // namespace

Material::Material(const String& name)
    : Resource(RESOURCE_MATERIAL), fp16RenderTargets(false), shaderModule(nullptr), blendingMode(0),
      name(name) {}

Material::~Material() {
    Logger::log("deleting material (%s)\n", name.c_str());
    // clearShaders runs first, so the bindings and targets go before the owned shaders. An owned
    // shader that a script already deleted reads null here, and deleting null does nothing.
    clearShaders();
    for (const Watched<Shader>& shader : ownedShaders) delete shader.get();
}

void Material::takeShaderOwnership(Shader* shader) {
    ownedShaders.emplace_back(shader);
}

void Material::addShader(Shader* shader, ShaderBinding* binding) {
    shaders.emplace_back(shader);
    binding->heldBy = "Material";
    shaderBindings.push_back(binding);
    addDefaultParams(binding, shader->expectedFragmentParams);
    addDefaultParams(binding, shader->expectedVertexParams);
    if (Renderer* renderer = CoreServices::getInstance()->getRenderer()) {
        renderer->setRendererShaderParams(shader, binding);
    }
}

Shader* Material::getShader(unsigned int index) const {
    return index < shaders.size() ? shaders[index].get() : nullptr;
}

bool Material::shadersLive() const {
    if (shaders.empty()) return false;
    for (const Watched<Shader>& shader : shaders) {
        if (!shader.get()) return false;
    }
    return true;
}

ShaderBinding* Material::getShaderBinding(unsigned int index) const {
    return index < shaderBindings.size() ? shaderBindings[index] : nullptr;
}

void Material::addShaderRenderTarget(ShaderRenderTarget* target) {
    target->heldByMaterial = true;
    renderTargets.push_back(target);
}

void Material::clearShaders() {
    shaders.clear();
    for (ShaderBinding* binding : shaderBindings) delete binding;
    shaderBindings.clear();
    for (ShaderRenderTarget* target : renderTargets) delete target;
    renderTargets.clear();
}

void Material::loadMaterial(const String&) {}

} // namespace Facet
