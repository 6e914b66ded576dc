// The simulation of a particle emitter: a pool of particles that it moves, turns, colours, scales and
// respawns once per frame. PlacedParticleEmitter combines it with an entity that places the emitter
// and a screen or scene that receives the bodies (ScreenParticleEmitter, SceneParticleEmitter); on its
// own it is an emitter whose bodies go nowhere.
//
// Ownership: the emitter owns its particle records, the bodies it made for them (it takes back those
// its screen or scene has not deleted), its frame timer and its noise generator. The mesh, material
// and texture are borrowed, and each is forgotten once a script deletes it: particles made after that
// have none (a screen particle is then drawn untextured, a scene particle without a material or
// without a body to draw).
#pragma once

#include <memory>
#include <vector>

#include "FacetBezierCurve.h"
#include "FacetLifetime.h"
#include "FacetMatrix4.h"
#include "FacetString.h"
#include "FacetTexture.h"
#include "FacetVector3.h"

namespace Facet {

class Entity;
class Material;
class Mesh;
class Particle;
class Perlin;
class Timer;

class ParticleEmitter {
public:
    // Emitter types.
    static constexpr int CONTINUOUS_EMITTER = 0;
    static constexpr int TRIGGERED_EMITTER = 1;

    // Stores the arguments and the defaults, makes the frame timer (trigger mode, 1 ms) and then the
    // noise generator, seeded with one random value. Makes no particles.
    ParticleEmitter(const String& imageFile, Mesh* particleMesh, int particleType, int emitterType,
                    double lifespan, unsigned int particleCount, Vector3 direction, Vector3 gravity,
                    Vector3 deviation, Vector3 emitterRadius);
    // Deletes the bodies that still exist, the particle records, the timer and the noise generator.
    virtual ~ParticleEmitter();
    ParticleEmitter(const ParticleEmitter&) = delete;
    ParticleEmitter& operator=(const ParticleEmitter&) = delete;

    // Nothing here; for the emitter's users, who listen for code 0 on the entity.
    virtual void dispatchTriggerCompleteEvent() {}
    // Hands a new body to the screen or scene that draws it; nothing here.
    virtual void addParticleBody(Entity* particleBody) { (void)particleBody; }
    // The matrix new particles start from; the identity here.
    virtual Matrix4 getBaseMatrix() { return Matrix4(); }

    // Loads the texture (screen) or looks up the material (scene), appends numParticles particles,
    // respawns each at a random age, then updates once. Called again, it appends another set.
    void createParticles();
    // Grows the pool when n is larger (new particles are not respawned), then shows the first n
    // bodies and hides the rest. The pool never shrinks.
    void setParticleCount(int n);
    // Respawns the particle at the emitter with a new velocity and brightness.
    void resetParticle(Particle* particle);
    // One frame of motion for the particles in use, from the timer's elapsed time.
    void updateEmitter();
    // Respawns every particle in use while the emitter is enabled.
    void Trigger();

    // Enabling gives the particles in use random ages.
    void enableEmitter(bool val);
    bool emitterEnabled() const { return isEmitterEnabled; }
    // True restarts every particle's age at 0; false gives each a random age.
    void setAllAtOnce(bool val);
    void setEmitterRadius(Vector3 radius) { emitterRadius = radius; }
    void setRotationSpeed(double speed) { rotationSpeed = speed; }
    void setPerlinModSize(double size) { perlinModSize = size; }
    void enablePerlin(bool val) { perlinEnabled = val; }

    // Each sets the flag on every body of the pool.
    void setParticleVisibility(bool val);
    void setAlphaTest(bool val);
    void setDepthWrite(bool val);
    void setDepthTest(bool val);
    void setBillboardMode(bool mode);
    void setParticleBlendingMode(int mode);

    // A token that expires when the emitter is destroyed: scripts tween its vectors by address, on an
    // emitter of its own or on the emitter part of a placed one (getEmitter).
    std::weak_ptr<const void> getLifetime() { return lifetime.watch(); }
    // Whether the bytes [part, part + bytes) of this emitter are noted for tweens, and noting them
    // (TargetNote).
    bool targetsNoted(const void* part, size_t bytes) const { return targetNote.covers(this, part, bytes); }
    void noteTargets(const void* part, size_t bytes) { targetNote.note(this, part, bytes, getLifetime()); }

    double particleSpeedMod;
    double brightnessDeviation;
    Vector3 deviation;
    Vector3 dirVector;
    Vector3 gravVector;
    double lifespan;
    bool rotationFollowsPath;
    BezierCurve scaleCurve;
    BezierCurve colorCurveR;
    BezierCurve colorCurveG;
    BezierCurve colorCurveB;
    BezierCurve colorCurveA;
    bool useColorCurves;
    bool useScaleCurves;
    bool isScreenEmitter;
    // Borrowed.
    Watched<Mesh> particleMesh;
    bool allAtOnce;
    int emitterType;
    int particleType;
    // Borrowed; the resource manager's.
    Watched<Material> particleMaterial;
    // Borrowed; the material manager's.
    BorrowedTexture particleTexture;
    String textureFile;
    bool isEmitterEnabled;
    Vector3 emitterRadius;
    double perlinModSize;
    std::unique_ptr<Perlin> motionPerlin;
    bool perlinEnabled;
    double rotationSpeed;
    // The particles in use: the first numParticles of the pool (a whole number).
    double numParticles;
    // Owned records.
    std::vector<Particle*> particles;
    std::unique_ptr<Timer> timer;

private:
    // A new particle with the emitter's vectors and life span, appended and its body handed on.
    Particle* appendParticle();
    // The particles in use that the pool holds.
    size_t particlesInUse() const;
    // Calls set with every body of the pool that still exists.
    template <class Set> void forEachBody(Set set);

    Lifetime lifetime;
    TargetNote targetNote;
};

// A particle emitter that is itself an entity (Place: ScreenEntity or SceneEntity) and hands its
// bodies to a container (Holder: Screen or Scene) that draws them: the one piece of both kinds.
//
// Ownership: the container is borrowed; once it is deleted the emitter leaves it alone (no bodies are
// added, nothing is taken out on destruction). The emitter mesh is borrowed and not used. The bodies
// are the emitter's (ParticleEmitter).
template <class Place, class Holder, class PlaceMesh>
class PlacedParticleEmitter : public Place, public ParticleEmitter {
public:
    // The emitter part from the first ten arguments (the particle mesh in second place; a screen
    // emitter's bodies move in the screen's plane), then the whole pool.
    PlacedParticleEmitter(const String& imageFile, Holder* holder, int particleType, int emitterType,
                          double lifespan, unsigned int particleCount, Vector3 direction, Vector3 gravity,
                          Vector3 deviation, Vector3 emitterRadius, Mesh* particleMesh = nullptr,
                          PlaceMesh* emitterMesh = nullptr);
    // Takes itself out of the container and the bodies with it (a scene takes them all out in one
    // pass; a screen forgets each as it is deleted), then deletes the bodies and the particles.
    ~PlacedParticleEmitter() override;

    // One frame of the particles (updateEmitter).
    void Update() override { updateEmitter(); }
    // Adds the body to the container (on a screen as a top-level child); nothing without a container
    // or for a body of the other kind.
    void addParticleBody(Entity* particleBody) override;
    // The entity's world matrix, rebuilt first.
    Matrix4 getBaseMatrix() override;
    // Dispatches a plain event under code 0 to the entity's listeners.
    void dispatchTriggerCompleteEvent() override;

    // The emitter part of this object, which does not lie at its start.
    ParticleEmitter* getEmitter() { return this; }
    // The entity's token (the emitter part's expires with it).
    using Place::getLifetime;

    PlaceMesh* emitterMesh;

protected:
    // Null without one, or once it has been deleted.
    Watched<Holder> holder;
};

} // namespace Facet
