/*
 * Runs a particle emitter: it builds a pool of particles, moves them on each update and restarts
 * the ones whose life has ended. The placed subclass's constructor sets isScreenEmitter and then
 * calls createParticles. That call loads the texture or material, appends the particles through
 * appendParticle (which passes each body to the holder through addParticleBody) and runs a first
 * update. updateEmitter, Trigger and enableEmitter touch only the first particlesInUse particles.
 * setParticleCount grows the pool but never shrinks it, and it hides the surplus bodies instead.
 * The placed destructor takes the emitter and its bodies out of their container before the base
 * destructor deletes the bodies.
 */
#include "FacetParticleEmitter.h"

#include <cmath>
#include <type_traits>
#include <unordered_set>

#include "FacetCoreServices.h"
#include "FacetEntity.h"
#include "FacetEvent.h"
#include "FacetLogger.h"
#include "FacetMaterial.h"
#include "FacetMaterialManager.h"
#include "FacetMesh.h"
#include "FacetParticle.h"
#include "FacetPerlin.h"
#include "FacetResource.h"
#include "FacetResourceManager.h"
#include "FacetScene.h"
#include "FacetSceneEntity.h"
#include "FacetSceneMesh.h"
#include "FacetScreen.h"
#include "FacetScreenEntity.h"
#include "FacetScreenMesh.h"
#include "FacetTimer.h"

namespace Facet {

namespace {

// Normalised age. A particle without a life span stands at the start of its life, rather than at
// 0/0 or an infinite age that the curves and the noise lattice cannot take.
double normalisedLife(double life, double lifespan) {
    // For example, life 1.5 with lifespan 3 gives 0.5, and lifespan 0 gives 0.
    return lifespan == 0 ? 0 : life / lifespan;
}

// What differs between the two containers: how the emitter itself and its bodies leave them.
void takeOut(Screen* screen, ScreenEntity* emitter) {
    screen->removeChild(emitter);
}

void takeOut(Scene* scene, SceneEntity* emitter) {
    scene->removeEntity(emitter);
}

// A screen forgets each body as it is deleted.
void takeOutBodies(Screen*, const std::vector<Particle*>&) {}

// All at once: one at a time, each would walk the scene's list again.
void takeOutBodies(Scene* scene, const std::vector<Particle*>& particles) {
    // Gathers the scene bodies so that removeEntities drops them in one pass; bodies that are gone
    // (getBody is null) or are not scene entities are skipped.
    std::unordered_set<const SceneEntity*> bodies;
    for (const Particle* particle : particles) {
        if (auto* body = dynamic_cast<const SceneEntity*>(particle->getBody())) bodies.insert(body);
    }
    scene->removeEntities(bodies);
}

} // namespace

ParticleEmitter::ParticleEmitter(const String& imageFile, Mesh* particleMesh, int particleType,
                                 int emitterType, double lifespan, unsigned int particleCount,
                                 Vector3 direction, Vector3 gravity, Vector3 deviation, Vector3 emitterRadius)
    : particleSpeedMod(1), brightnessDeviation(0), deviation(deviation), dirVector(direction),
      gravVector(gravity), lifespan(lifespan), rotationFollowsPath(false), useColorCurves(false),
      useScaleCurves(false), isScreenEmitter(false), particleMesh(particleMesh), allAtOnce(false),
      emitterType(emitterType), particleType(particleType), particleTexture(nullptr), textureFile(imageFile),
      isEmitterEnabled(true), emitterRadius(emitterRadius), perlinModSize(0.002), perlinEnabled(false),
      rotationSpeed(100), numParticles(particleCount) {
    timer = std::make_unique<Timer>(true, 1);
    // The motion noise is seeded from the same generator that particle draws use.
    const int seed = RandomGenerator::next();
    motionPerlin = std::make_unique<Perlin>(3, 5.0, 1.0, seed);
}

ParticleEmitter::~ParticleEmitter() {
    for (Particle* particle : particles) {
        // getBody is null once the container has deleted a body, so no body is deleted twice.
        delete particle->getBody();
        delete particle;
    }
}

size_t ParticleEmitter::particlesInUse() const {
    // Every index below numParticles, compared as numbers so that no count converts out of range.
    if (!(numParticles > 0)) return 0;
    if (numParticles >= static_cast<double>(particles.size())) return particles.size();
    return static_cast<size_t>(std::ceil(numParticles));
}

Particle* ParticleEmitter::appendParticle() {
    Particle* particle = new Particle(particleType, isScreenEmitter, particleMaterial.get(),
                                      particleTexture.get(), particleMesh.get());
    particle->velVector = dirVector;
    particle->dirVector = dirVector;
    particle->deviation = deviation;
    particle->lifespan = lifespan;
    particles.push_back(particle);
    // Only a particle that has a body hands one to the container.
    if (Entity* body = particle->getBody()) addParticleBody(body);
    return particle;
}

void ParticleEmitter::createParticles() {
    CoreServices* services = CoreServices::getInstance();
    if (isScreenEmitter) {
        // A screen emitter loads a texture, and a scene emitter looks up a material resource under
        // the same file name.
        particleTexture = services->getMaterialManager()->createTextureFromFile(textureFile, false, true);
    } else {
        particleMaterial.reset(static_cast<Material*>(
            services->getResourceManager()->getResource(Resource::RESOURCE_MATERIAL, textureFile)));
        // Logged once per creation rather than once per particle.
        if (particleType != Particle::BILLBOARD_PARTICLE && particleType != Particle::MESH_PARTICLE)
            Logger::log("Particle emitter %s: particle type %d has no body; its particles are not drawn\n",
                        textureFile.c_str(), particleType);
    }
    for (int i = 0; i < numParticles; i++) {
        Particle* particle = appendParticle();
        resetParticle(particle);
        // Set after resetParticle, because Reset zeroes the age. A random age in 0..lifespan
        // staggers expiry so that the particles do not all respawn on the same update.
        particle->life = lifespan * particleDraw();
    }
    // Places every body once before the first frame.
    updateEmitter();
}

void ParticleEmitter::setParticleCount(int n) {
    // The pool only grows. New particles get a random age but are not passed through
    // resetParticle.
    while (static_cast<long long>(particles.size()) < n) {
        Particle* particle = appendParticle();
        particle->life = lifespan * particleDraw();
    }
    numParticles = n;
    // Bodies at index n and above are hidden, not deleted; for example, 8 particles with n 5 leave
    // bodies 5..7 invisible.
    for (size_t i = 0; i < particles.size(); i++) {
        if (Entity* body = particles[i]->getBody()) body->visible = static_cast<long long>(i) < n;
    }
}

void ParticleEmitter::resetParticle(Particle* particle) {
    particle->lifespan = lifespan;
    const Matrix4 base = getBaseMatrix();
    particle->dirVector = dirVector;

    // Each axis offset is radius times (draw - 0.5), so a radius of 4 places the start anywhere in
    // -2..2 around the emitter.
    const double dz = particleDraw();
    const double dy = particleDraw();
    const double dx = particleDraw();
    const Vector3 startOffset(emitterRadius.x * (dx - 0.5), emitterRadius.y * (dy - 0.5),
                              emitterRadius.z * (dz - 0.5));

    // A triggered emitter restarts ages at 0, and every other type keeps the overshoot.
    particle->Reset(emitterType != TRIGGERED_EMITTER);

    Vector3 velocity = particle->dirVector;
    velocity.x += deviation.x * (particleDraw() - 0.5);
    velocity.y += deviation.y * (particleDraw() - 0.5);
    velocity.z += deviation.z * (particleDraw() - 0.5);
    // The factor spans 1 - d .. 1 + d; for example, d 0.2 gives 1.2 for a draw of 0, 0.8 for a
    // draw of 1 and 1 for a draw of 0.5.
    particle->brightnessDeviation = 1.0 - (particleDraw() * 2 * brightnessDeviation - brightnessDeviation);

    // The row vector times the upper-left 3 by 3: the velocity turns with the emitter.
    const double(*m)[4] = base.m;
    particle->velVector = Vector3(velocity.x * m[0][0] + velocity.y * m[1][0] + velocity.z * m[2][0],
                                  velocity.x * m[0][1] + velocity.y * m[1][1] + velocity.z * m[2][1],
                                  velocity.x * m[0][2] + velocity.y * m[1][2] + velocity.z * m[2][2]);

    Entity* body = particle->getBody();
    // A bodyless particle still gets an age and a velocity, but nothing is placed.
    if (!body) return;
    // The body takes the emitter's concatenated matrix, then moves by the start offset.
    body->setTransformByMatrix(base);
    body->Translate(startOffset);
    body->rebuildTransformMatrix();
    // A restarted particle shows the curves' start-of-life values at once.
    if (useScaleCurves) {
        const double s = scaleCurve.getHeightAt(0);
        body->setScale(s, s, s);
    }
    if (useColorCurves) {
        body->setColor(colorCurveR.getHeightAt(0), colorCurveG.getHeightAt(0), colorCurveB.getHeightAt(0),
                       colorCurveA.getHeightAt(0));
    }
}

void ParticleEmitter::updateEmitter() {
    const double elapsed = timer->getElapsedf();
    const size_t inUse = particlesInUse();
    for (size_t i = 0; i < inUse; i++) {
        Particle* p = particles[i];
        // The curves read the age from before this step, while the noise below reads the advanced
        // age.
        const double t = normalisedLife(p->life, p->lifespan);
        p->life += elapsed;
        // For example, gravity (0, 9.8, 0) with elapsed 0.1 and speed 1 lowers velocity y by 0.98
        // on this update.
        p->velVector -= gravVector * elapsed * particleSpeedMod;
        Vector3 step = p->velVector * elapsed * particleSpeedMod;
        if (perlinEnabled) {
            const double t2 = normalisedLife(p->life, p->lifespan);
            step.x += motionPerlin->Get(t2, p->perlinPosX) * perlinModSize * elapsed * particleSpeedMod;
            step.y += motionPerlin->Get(t2, p->perlinPosY) * perlinModSize * elapsed * particleSpeedMod;
            step.z += motionPerlin->Get(t2, p->perlinPosZ) * perlinModSize * elapsed * particleSpeedMod;
        }
        // Screen particles stay in their plane.
        if (isScreenEmitter) step.z = 0;

        if (Entity* body = p->getBody()) {
            body->Translate(step);
            if (rotationFollowsPath) {
                // The body turns toward the point one step ahead, so it faces along its path.
                body->lookAt(body->getPosition() + step, Vector3(1, 0, 0));
            } else if (isScreenEmitter) {
                body->Roll(elapsed * rotationSpeed);
            } else {
                body->Roll(elapsed * rotationSpeed);
                body->Pitch(elapsed * rotationSpeed);
                body->Yaw(elapsed * rotationSpeed);
            }
            if (useColorCurves) {
                const double b = p->brightnessDeviation;
                // The brightness factor also scales alpha.
                body->setColor(colorCurveR.getHeightAt(t) * b, colorCurveG.getHeightAt(t) * b,
                               colorCurveB.getHeightAt(t) * b, colorCurveA.getHeightAt(t) * b);
            }
            if (useScaleCurves) {
                const double s = scaleCurve.getHeightAt(t);
                body->setScale(s, s, s);
            }
        }

        // Only an enabled continuous emitter respawns particles. Otherwise an expired particle
        // keeps moving and its age keeps growing.
        if (p->life > p->lifespan && isEmitterEnabled && emitterType == CONTINUOUS_EMITTER) resetParticle(p);
    }
}

void ParticleEmitter::Trigger() {
    // A disabled emitter ignores Trigger.
    if (!isEmitterEnabled) return;
    const size_t inUse = particlesInUse();
    for (size_t i = 0; i < inUse; i++) resetParticle(particles[i]);
}

void ParticleEmitter::enableEmitter(bool val) {
    isEmitterEnabled = val;
    if (!val) return;
    const size_t inUse = particlesInUse();
    // Enabling gives random ages again, so particles do not restart in step.
    for (size_t i = 0; i < inUse; i++) particles[i]->life = particles[i]->lifespan * particleDraw();
}

void ParticleEmitter::setAllAtOnce(bool val) {
    allAtOnce = val;
    // Unlike the update methods, this touches every particle, including the hidden ones past
    // particlesInUse.
    for (Particle* particle : particles) particle->life = val ? 0 : particle->lifespan * particleDraw();
}

// Applies to every body in the pool, including hidden ones.
template <class Set> void ParticleEmitter::forEachBody(Set set) {
    for (Particle* particle : particles)
        if (Entity* body = particle->getBody()) set(body);
}

void ParticleEmitter::setParticleVisibility(bool val) {
    forEachBody([val](Entity* body) { body->visible = val; });
}

void ParticleEmitter::setAlphaTest(bool val) {
    forEachBody([val](Entity* body) { body->alphaTest = val; });
}

void ParticleEmitter::setDepthWrite(bool val) {
    forEachBody([val](Entity* body) { body->depthWrite = val; });
}

void ParticleEmitter::setDepthTest(bool val) {
    forEachBody([val](Entity* body) { body->depthTest = val; });
}

void ParticleEmitter::setBillboardMode(bool mode) {
    forEachBody([mode](Entity* body) { body->billboardMode = mode; });
}

void ParticleEmitter::setParticleBlendingMode(int mode) {
    forEachBody([mode](Entity* body) { body->setBlendingMode(mode); });
}

template <class Place, class Holder, class PlaceMesh>
PlacedParticleEmitter<Place, Holder, PlaceMesh>::PlacedParticleEmitter(
    const String& imageFile, Holder* holder, int particleType, int emitterType, double lifespan,
    unsigned int particleCount, Vector3 direction, Vector3 gravity, Vector3 deviation, Vector3 emitterRadius,
    Mesh* particleMesh, PlaceMesh* emitterMesh)
    : ParticleEmitter(imageFile, particleMesh, particleType, emitterType, lifespan, particleCount, direction,
                      gravity, deviation, emitterRadius),
      emitterMesh(emitterMesh), holder(holder) {
    // Must be set before createParticles, because it chooses between texture and material and
    // between screen and scene bodies.
    isScreenEmitter = std::is_same<Holder, Screen>::value;
    createParticles();
}

template <class Place, class Holder, class PlaceMesh>
PlacedParticleEmitter<Place, Holder, PlaceMesh>::~PlacedParticleEmitter() {
    Holder* container = holder.get();
    // With the holder gone there is nothing to take out of it.
    if (!container) return;
    takeOut(container, this);
    // The emitter leaves first, and then its bodies.
    takeOutBodies(container, particles);
}

template <class Place, class Holder, class PlaceMesh>
void PlacedParticleEmitter<Place, Holder, PlaceMesh>::addParticleBody(Entity* particleBody) {
    // A body that is not a Place, or a holder that is gone, means the body is not added.
    auto* body = dynamic_cast<Place*>(particleBody);
    Holder* container = holder.get();
    if (container && body) container->addEntity(body);
}

template <class Place, class Holder, class PlaceMesh>
Matrix4 PlacedParticleEmitter<Place, Holder, PlaceMesh>::getBaseMatrix() {
    // Rebuilds first so that the matrix reflects the emitter's latest position, rotation and
    // scale.
    this->rebuildTransformMatrix();
    return this->getConcatenatedMatrix();
}

template <class Place, class Holder, class PlaceMesh>
void PlacedParticleEmitter<Place, Holder, PlaceMesh>::dispatchTriggerCompleteEvent() {
    this->dispatchEvent(new Event(0), 0);
}

// Explicit instantiations let the member definitions in this file serve both container kinds in
// other files.
template class PlacedParticleEmitter<ScreenEntity, Screen, ScreenMesh>;
template class PlacedParticleEmitter<SceneEntity, Scene, SceneMesh>;

} // namespace Facet
