// The shared description of one shader, registered as a resource of type 2: its kind (0 fixed
// function, 1 made by a shader module), its own name and the lights it reads. Materials draw with
// shaders. Bindings, expected parameters and reloading are completed by the rendering code.
#pragma once

#include "FacetResource.h"

namespace Facet {

class Shader : public Resource {
public:
    static constexpr int FIXED_SHADER = 0;
    static constexpr int MODULE_SHADER = 1;

    explicit Shader(int type);
    virtual ~Shader();

    int getType() const { return type; }
    const String& getName() const { return name; }
    void setName(const String& newName) { name = newName; }

    int numSpotLights;
    int numAreaLights;
    bool screenShader;

protected:
    String name;
    int type;
};

} // namespace Facet
