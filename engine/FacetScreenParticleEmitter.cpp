#include "FacetScreenParticleEmitter.h"

#include "FacetEvent.h"
#include "FacetParticle.h"
#include "FacetScreen.h"

namespace Facet {

ScreenParticleEmitter::ScreenParticleEmitter(const String& imageFile, Screen* particleParentScreen,
                                             int particleType, int emitterType, double lifespan,
                                             unsigned int particleCount, Vector3 direction, Vector3 gravity,
                                             Vector3 deviation, Vector3 emitterRadius, Mesh* particleMesh,
                                             ScreenMesh* emitterMesh)
    : ParticleEmitter(imageFile, particleMesh, particleType, emitterType, lifespan, particleCount, direction,
                      gravity, deviation, emitterRadius),
      emitterMesh(emitterMesh), particleParentScreen(particleParentScreen) {
    isScreenEmitter = true;
    createParticles();
}

ScreenParticleEmitter::~ScreenParticleEmitter() {
    Screen* screen = particleParentScreen.get();
    if (!screen) return;
    screen->removeChild(this);
    for (Particle* particle : particles) {
        if (particle->bodyAlive()) screen->removeChild(dynamic_cast<ScreenEntity*>(particle->particleBody));
    }
}

void ScreenParticleEmitter::Update() {
    updateEmitter();
}

void ScreenParticleEmitter::dispatchTriggerCompleteEvent() {
    dispatchEvent(new Event(0), 0);
}

void ScreenParticleEmitter::addParticleBody(Entity* particleBody) {
    auto* body = dynamic_cast<ScreenEntity*>(particleBody);
    Screen* screen = particleParentScreen.get();
    if (screen && body) screen->addChild(body);
}

Matrix4 ScreenParticleEmitter::getBaseMatrix() {
    rebuildTransformMatrix();
    return getConcatenatedMatrix();
}

} // namespace Facet
