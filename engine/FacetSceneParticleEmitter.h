// A particle emitter placed in a 3D scene: a scene entity whose particles are scene meshes (billboard
// quads or a shared mesh) added to the scene it is given. The emitter's behaviour is
// PlacedParticleEmitter's.
//
// Ownership: as PlacedParticleEmitter; the emitter mesh is borrowed and not used.
#pragma once

#include "FacetParticleEmitter.h"
#include "FacetSceneEntity.h"

namespace Facet {

class Scene;
class SceneMesh;

class SceneParticleEmitter : public PlacedParticleEmitter<SceneEntity, Scene> {
public:
    // The emitter part from the first ten arguments (the mesh in second place), then the whole pool.
    SceneParticleEmitter(const String& materialName, Scene* particleParentScene, int particleType,
                         int emitterType, double lifespan, unsigned int particleCount, Vector3 direction,
                         Vector3 gravity, Vector3 deviation, Vector3 emitterRadius,
                         Mesh* particleMesh = nullptr, SceneMesh* emitterMesh = nullptr);

    // Puts every body of the pool back at the end of the scene, respawns it at a random age, then
    // updates once.
    void respawnSceneParticles();

    SceneMesh* emitterMesh;
};

} // namespace Facet
