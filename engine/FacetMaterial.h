// What a drawn object is drawn with, registered as a resource of type 1 under its name: shaders with
// their values, a blending mode and render targets. Shaders, bindings and render targets are
// completed by the rendering code.
#pragma once

#include "FacetResource.h"

namespace Facet {

class Material : public Resource {
public:
    explicit Material(const String& name);
    virtual ~Material();

    const String& getName() const { return name; }
    void setName(const String& newName) { name = newName; }

    bool fp16RenderTargets;
    int blendingMode;

protected:
    String name;
};

} // namespace Facet
