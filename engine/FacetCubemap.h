// One cube-map texture made from six textures, registered as a resource of type 6; materials bind
// cube maps by name. Cube maps are made only through the renderer, as back-end cube maps.
#pragma once

#include <memory>

#include "FacetLifetime.h"
#include "FacetResource.h"

namespace Facet {

class Texture;

class Cubemap : public Resource {
public:
    // The faces in the order +X, -X, +Y, -Y, +Z, -Z; none of them is kept.
    Cubemap(Texture* t0, Texture* t1, Texture* t2, Texture* t3, Texture* t4, Texture* t5);
    virtual ~Cubemap();

    // A token that expires when the cube map is destroyed, for the shader bindings that draw with it
    // (a script may delete a cube map it reaches).
    std::weak_ptr<const void> getLifetime() { return lifetime.watch(); }

private:
    Lifetime lifetime;
};

} // namespace Facet
