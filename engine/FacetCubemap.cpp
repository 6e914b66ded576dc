/*
 * Registers a cube map under the cube-map resource type; the six face textures are not read here.
 */
#include "FacetCubemap.h"

namespace Facet {

Cubemap::Cubemap(Texture* t0, Texture* t1, Texture* t2, Texture* t3, Texture* t4, Texture* t5)
    : Resource(RESOURCE_CUBEMAP) {
    (void)t0, (void)t1, (void)t2, (void)t3, (void)t4, (void)t5;
}

Cubemap::~Cubemap() {}

} // namespace Facet
