// A particle emitter placed on a 2D screen: a screen entity whose particles are 10 by 10 textured
// rectangles added to the screen it is given, moving in the screen's plane.
//
// Ownership: the screen is borrowed; once it is deleted the emitter leaves it alone (no bodies are
// added, nothing is taken out on destruction). The emitter mesh is borrowed and not used. The bodies are the
// emitter's (ParticleEmitter): it takes them out of the screen and deletes them when it is destroyed.
#pragma once

#include "FacetLifetime.h"
#include "FacetParticleEmitter.h"
#include "FacetScreenEntity.h"

namespace Facet {

class Screen;
class ScreenMesh;

class ScreenParticleEmitter : public ScreenEntity, public ParticleEmitter {
public:
    // The emitter part from the first ten arguments (the mesh in second place), then the whole pool.
    ScreenParticleEmitter(const String& imageFile, Screen* particleParentScreen, int particleType,
                          int emitterType, double lifespan, unsigned int particleCount, Vector3 direction,
                          Vector3 gravity, Vector3 deviation, Vector3 emitterRadius,
                          Mesh* particleMesh = nullptr, ScreenMesh* emitterMesh = nullptr);
    // Takes itself and every body out of the screen, then deletes the bodies and the particles.
    virtual ~ScreenParticleEmitter();

    // One frame of the particles (updateEmitter).
    void Update() override;

    // Dispatches a plain event under code 0 to the entity's listeners.
    void dispatchTriggerCompleteEvent() override;
    // Adds the body to the screen as a top-level child; nothing without a screen or for a body that
    // is no screen entity.
    void addParticleBody(Entity* particleBody) override;
    // The entity's world matrix, rebuilt first.
    Matrix4 getBaseMatrix() override;

    // The emitter part of this object, which does not lie at its start.
    ParticleEmitter* getEmitter() { return this; }

    ScreenMesh* emitterMesh;

private:
    // Null without one, or once it has been deleted.
    Watched<Screen> particleParentScreen;
};

} // namespace Facet
