/*
 * Restarts the emitter's existing pooled particles in place instead of making new ones, then runs
 * one emitter update.
 */
#include "FacetSceneParticleEmitter.h"

#include "FacetParticle.h"
#include "FacetScene.h"

namespace Facet {

void SceneParticleEmitter::respawnSceneParticles() {
    for (Particle* particle : particles) {
        if (Entity* body = particle->getBody()) {
            // The body leaves the scene only while the holding scene still lives; addParticleBody
            // then adds it again, so it ends up last.
            if (Scene* scene = holder.get()) scene->removeEntity(dynamic_cast<SceneEntity*>(body));
            addParticleBody(body);
        }
        resetParticle(particle);
        particle->life = lifespan * particleDraw();
    }
    updateEmitter();
}

} // namespace Facet
