// A particle emitter placed in a 3D scene: a scene entity whose particles are scene meshes (billboard
// quads or a shared mesh) added to the scene it is given. Its constructor and behaviour are
// PlacedParticleEmitter's.
#pragma once

#include "FacetParticleEmitter.h"
#include "FacetSceneEntity.h"

namespace Facet {

class Scene;
class SceneMesh;

class SceneParticleEmitter : public PlacedParticleEmitter<SceneEntity, Scene, SceneMesh> {
public:
    using PlacedParticleEmitter::PlacedParticleEmitter;

    // Puts every body of the pool back at the end of the scene, respawns it at a random age, then
    // updates once.
    void respawnSceneParticles();
};

} // namespace Facet
