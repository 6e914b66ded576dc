/*
 * Builds a screen particle emitter by forwarding every setting to PlacedParticleEmitter and
 * keeping the screen mesh the emitter was given.
 */
#include "FacetScreenParticleEmitter.h"

namespace Facet {

// The particle mesh moves ahead of the particle and emitter types in the base constructor's
// argument order; emitterMesh is only stored here.
ScreenParticleEmitter::ScreenParticleEmitter(const String& imageFile, Screen* particleParentScreen,
                                             int particleType, int emitterType, double lifespan,
                                             unsigned int particleCount, Vector3 direction, Vector3 gravity,
                                             Vector3 deviation, Vector3 emitterRadius, Mesh* particleMesh,
                                             ScreenMesh* emitterMesh)
    : PlacedParticleEmitter(imageFile, particleParentScreen, particleMesh, particleType, emitterType,
                            lifespan, particleCount, direction, gravity, deviation, emitterRadius),
      emitterMesh(emitterMesh) {}

} // namespace Facet
