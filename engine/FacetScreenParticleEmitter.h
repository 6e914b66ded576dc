// A particle emitter placed on a 2D screen: a screen entity whose particles are 10 by 10 textured
// rectangles added to the screen it is given, moving in the screen's plane. The emitter's behaviour is
// PlacedParticleEmitter's.
//
// Ownership: as PlacedParticleEmitter; the emitter mesh is borrowed and not used.
#pragma once

#include "FacetParticleEmitter.h"
#include "FacetScreenEntity.h"

namespace Facet {

class Screen;
class ScreenMesh;

class ScreenParticleEmitter : public PlacedParticleEmitter<ScreenEntity, Screen> {
public:
    // The emitter part from the first ten arguments (the mesh in second place), then the whole pool.
    ScreenParticleEmitter(const String& imageFile, Screen* particleParentScreen, int particleType,
                          int emitterType, double lifespan, unsigned int particleCount, Vector3 direction,
                          Vector3 gravity, Vector3 deviation, Vector3 emitterRadius,
                          Mesh* particleMesh = nullptr, ScreenMesh* emitterMesh = nullptr);

    ScreenMesh* emitterMesh;
};

} // namespace Facet
