// A particle emitter placed on a 2D screen: a screen entity whose particles are 10 by 10 textured
// rectangles added to the screen it is given, moving in the screen's plane. Its constructor and
// behaviour are PlacedParticleEmitter's.
#pragma once

#include "FacetParticleEmitter.h"
#include "FacetScreenEntity.h"

namespace Facet {

class Screen;
class ScreenMesh;

class ScreenParticleEmitter : public PlacedParticleEmitter<ScreenEntity, Screen, ScreenMesh> {
public:
    using PlacedParticleEmitter::PlacedParticleEmitter;
};

} // namespace Facet
