#include "FacetSceneParticleEmitter.h"

#include "FacetEvent.h"
#include "FacetParticle.h"
#include "FacetScene.h"

namespace Facet {

SceneParticleEmitter::SceneParticleEmitter(const String& materialName, Scene* particleParentScene,
                                           int particleType, int emitterType, double lifespan,
                                           unsigned int particleCount, Vector3 direction, Vector3 gravity,
                                           Vector3 deviation, Vector3 emitterRadius, Mesh* particleMesh,
                                           SceneMesh* emitterMesh)
    : ParticleEmitter(materialName, particleMesh, particleType, emitterType, lifespan, particleCount,
                      direction, gravity, deviation, emitterRadius),
      emitterMesh(emitterMesh), particleParentScene(particleParentScene) {
    createParticles();
}

SceneParticleEmitter::~SceneParticleEmitter() {
    Scene* scene = particleParentScene.get();
    if (!scene) return;
    scene->removeEntity(this);
    for (Particle* particle : particles) {
        if (particle->bodyAlive()) scene->removeEntity(dynamic_cast<SceneEntity*>(particle->particleBody));
    }
}

void SceneParticleEmitter::Update() {
    updateEmitter();
}

void SceneParticleEmitter::addParticleBody(Entity* particleBody) {
    auto* body = dynamic_cast<SceneEntity*>(particleBody);
    Scene* scene = particleParentScene.get();
    if (scene && body) scene->addEntity(body);
}

Matrix4 SceneParticleEmitter::getBaseMatrix() {
    rebuildTransformMatrix();
    return getConcatenatedMatrix();
}

void SceneParticleEmitter::dispatchTriggerCompleteEvent() {
    dispatchEvent(new Event(0), 0);
}

void SceneParticleEmitter::respawnSceneParticles() {
    for (Particle* particle : particles) {
        if (particle->bodyAlive()) {
            if (Scene* scene = particleParentScene.get())
                scene->removeEntity(dynamic_cast<SceneEntity*>(particle->particleBody));
            addParticleBody(particle->particleBody);
        }
        resetParticle(particle);
        particle->life = lifespan * particleDraw();
    }
    updateEmitter();
}

} // namespace Facet
