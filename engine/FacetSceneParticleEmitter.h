// A particle emitter placed in a 3D scene: a scene entity whose particles are scene meshes (billboard
// quads or a shared mesh) added to the scene it is given.
//
// Ownership: the scene is borrowed; once it is deleted the emitter leaves it alone (no bodies are
// added, nothing is taken out on destruction). The emitter mesh is borrowed and not used. The bodies are the
// emitter's (ParticleEmitter): it takes them out of the scene and deletes them when it is destroyed.
#pragma once

#include "FacetLifetime.h"
#include "FacetParticleEmitter.h"
#include "FacetSceneEntity.h"

namespace Facet {

class Scene;
class SceneMesh;

class SceneParticleEmitter : public SceneEntity, public ParticleEmitter {
public:
    // The emitter part from the first ten arguments (the mesh in second place), then the whole pool.
    SceneParticleEmitter(const String& materialName, Scene* particleParentScene, int particleType,
                         int emitterType, double lifespan, unsigned int particleCount, Vector3 direction,
                         Vector3 gravity, Vector3 deviation, Vector3 emitterRadius,
                         Mesh* particleMesh = nullptr, SceneMesh* emitterMesh = nullptr);
    // Takes itself and every body out of the scene, then deletes the bodies and the particles.
    virtual ~SceneParticleEmitter();

    // One frame of the particles (updateEmitter).
    void Update() override;

    // Adds the body to the scene; nothing without a scene or for a body that is no scene entity.
    void addParticleBody(Entity* particleBody) override;
    // The entity's world matrix, rebuilt first.
    Matrix4 getBaseMatrix() override;
    // Dispatches a plain event under code 0 to the entity's listeners.
    void dispatchTriggerCompleteEvent() override;

    // Puts every body of the pool back at the end of the scene, respawns it at a random age, then
    // updates once.
    void respawnSceneParticles();

    // The emitter part of this object, which does not lie at its start.
    ParticleEmitter* getEmitter() { return this; }

    SceneMesh* emitterMesh;

private:
    // Null without one, or once it has been deleted.
    Watched<Scene> particleParentScene;
};

} // namespace Facet
