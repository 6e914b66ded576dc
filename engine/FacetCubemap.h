// One cube-map texture made from six textures, registered as a resource of type 6; materials bind
// cube maps by name. Cube maps are made only through the renderer, as back-end cube maps. A script may
// delete a cube map it reaches: the shader bindings that draw with one follow it by its lifetime token.
#pragma once

#include "FacetResource.h"

namespace Facet {

class Texture;

class Cubemap : public Resource {
public:
    // The faces in the order +X, -X, +Y, -Y, +Z, -Z; none of them is kept.
    Cubemap(Texture* t0, Texture* t1, Texture* t2, Texture* t3, Texture* t4, Texture* t5);
    virtual ~Cubemap();
};

} // namespace Facet
