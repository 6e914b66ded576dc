// The one drawing interface of the engine: screens, scenes and their entities draw only through it,
// and a back end implements it for one graphics library. The core services hold the renderer.
// The drawing state and the remaining operations are completed by the rendering code.
#pragma once

#include <vector>

namespace Facet {

class FacetShaderModule;

class Renderer {
public:
    Renderer();
    virtual ~Renderer();

    // Leaves any orthographic projection for the perspective one.
    virtual void setPerspectiveMode() = 0;
    // Clears colour and depth of the target bound at that moment.
    virtual void clearScreen() = 0;

    void addShaderModule(FacetShaderModule* module);

    // Registered shader modules, in order; not owned.
    std::vector<FacetShaderModule*> shaderModules;
};

} // namespace Facet
