#include "FacetSceneParticleEmitter.h"

#include "FacetParticle.h"
#include "FacetScene.h"

namespace Facet {

SceneParticleEmitter::SceneParticleEmitter(const String& materialName, Scene* particleParentScene,
                                           int particleType, int emitterType, double lifespan,
                                           unsigned int particleCount, Vector3 direction, Vector3 gravity,
                                           Vector3 deviation, Vector3 emitterRadius, Mesh* particleMesh,
                                           SceneMesh* emitterMesh)
    : PlacedParticleEmitter(materialName, particleParentScene, particleMesh, particleType, emitterType,
                            lifespan, particleCount, direction, gravity, deviation, emitterRadius),
      emitterMesh(emitterMesh) {}

void SceneParticleEmitter::respawnSceneParticles() {
    for (Particle* particle : particles) {
        if (Entity* body = particle->getBody()) {
            if (Scene* scene = holder.get()) scene->removeEntity(dynamic_cast<SceneEntity*>(body));
            addParticleBody(body);
        }
        resetParticle(particle);
        particle->life = lifespan * particleDraw();
    }
    updateEmitter();
}

} // namespace Facet
