// What a drawn object is drawn with, registered as a resource of type 1 under its name: one or more
// shaders, each with the binding of values the material gives it, a blending mode and off-screen render
// targets for multi-pass effects. The material manager builds materials from material files; the
// renderer applies them.
//
// Ownership: the bindings and the render target records are owned (a script must not delete a binding
// it reads with getShaderBinding); the shaders are borrowed, except those made for the material alone
// (takeShaderOwnership). A script may delete any shader: its place in the list then reads null, so that
// every other shader keeps its index and its binding.
#pragma once

#include <vector>

#include "FacetLifetime.h"
#include "FacetResource.h"

namespace Facet {

class FacetShaderModule;
class Shader;
class ShaderBinding;
class ShaderRenderTarget;

class Material : public Resource {
public:
    explicit Material(const String& name);
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;
    // Deletes the bindings, the render target records and the shaders it owns; other shaders and the
    // targets' textures stay.
    virtual ~Material();

    const String& getName() const { return name; }
    void setName(const String& newName) { name = newName; }

    // Appends the shader and its binding (whose ownership passes, marked in ShaderBinding::heldBy),
    // gives the binding the shader's defaults for the parameters it does not hold yet and lets the
    // renderer add the automatic ones.
    void addShader(Shader* shader, ShaderBinding* binding);
    // Deleted shaders still count: their places read null.
    unsigned int getNumShaders() const { return static_cast<unsigned int>(shaders.size()); }
    // Null when the index is not below the count, and once the shader was deleted.
    Shader* getShader(unsigned int index) const;
    // The material's own binding of the shader of that index (a script must not delete it); null when
    // the index is not below the count.
    ShaderBinding* getShaderBinding(unsigned int index) const;
    // Whether it lists a shader and none of its shaders was deleted: what a chain of filter passes,
    // which needs every pass, asks before drawing.
    bool shadersLive() const;

    // Takes the record over and marks it held (ShaderRenderTarget::heldByMaterial).
    void addShaderRenderTarget(ShaderRenderTarget* target);
    unsigned int getNumShaderRenderTargets() const { return static_cast<unsigned int>(renderTargets.size()); }
    // The index must be below the count.
    ShaderRenderTarget* getShaderRenderTarget(unsigned int index) const {
        return index < renderTargets.size() ? renderTargets[index] : nullptr;
    }

    // Forgets the shaders and deletes the bindings and render target records.
    void clearShaders();
    // The material becomes the owner of a shader that nothing else holds (a fixed-function shader made
    // for one of its shader references): it is deleted with the material, unless a script deleted it
    // first.
    void takeShaderOwnership(Shader* shader);
    // Materials are read by the material manager: this does nothing.
    void loadMaterial(const String& fileName);

    bool fp16RenderTargets;
    // The module owning the material's shader, recorded by the renderer on first use.
    FacetShaderModule* shaderModule;
    int blendingMode;

protected:
    std::vector<Watched<Shader>> shaders;
    std::vector<ShaderBinding*> shaderBindings;
    std::vector<ShaderRenderTarget*> renderTargets;
    std::vector<Watched<Shader>> ownedShaders;
    String name;
};

} // namespace Facet
