// One particle of a particle emitter: the entity that draws it (its body) and its motion state. The
// emitter makes, moves and respawns particles; the record itself does nothing per frame.
//
// Ownership: the body is made by the particle and borrowed from then on: it belongs to the screen or
// scene it is added to, or to the emitter that made the particle, which deletes it. Deleting the
// record never deletes the body. A scene body on a given mesh never owns that mesh: every particle of
// an emitter shares it.
#pragma once

#include "FacetLifetime.h"
#include "FacetRandomGenerator.h"
#include "FacetVector3.h"

namespace Facet {

class Entity;
class Material;
class Mesh;
class Texture;

// One random draw in 0..1, as every particle and emitter takes them.
inline double particleDraw() {
    return RandomGenerator::next() / static_cast<double>(RandomGenerator::MAX_VALUE);
}

class Particle {
public:
    // Scene particle types.
    static constexpr int BILLBOARD_PARTICLE = 0;
    static constexpr int MESH_PARTICLE = 1;

    // Makes the body (a screen body when isScreenParticle, else createSceneParticle), sets life to 0
    // and draws the three noise coordinates (x, y, z). The vectors and lifespan are the creator's.
    Particle(int particleType, bool isScreenParticle, Material* material, Texture* texture, Mesh* mesh);
    Particle(const Particle&) = delete;
    Particle& operator=(const Particle&) = delete;

    // A 10 by 10 rectangle screen shape with the texture; the type and mesh are not used.
    void createScreenParticle(int particleType, Texture* texture, Mesh* mesh);
    // Type 0: a billboard quad on the mesh all billboard particles share; type 1: a scene mesh on the
    // given mesh (drawn from a vertex buffer when it is a triangle mesh). Any other type makes no body
    // (getBody is null and the emitter skips it).
    void createSceneParticle(int particleType, Material* material, Mesh* mesh);
    // Continuous: an age past the life span keeps its overshoot; otherwise the age restarts at 0. The
    // noise coordinates are drawn anew.
    void Reset(bool continuous);

    // The body; null without one, or once whoever it was given to has deleted it (so the emitter
    // never deletes one twice).
    Entity* getBody() const { return particleBody.get(); }

    Vector3 velVector;
    Vector3 dirVector;
    Vector3 deviation;
    double life;
    double lifespan;
    double brightnessDeviation;
    double perlinPosX;
    double perlinPosY;
    double perlinPosZ;

private:
    Watched<Entity> particleBody;
};

} // namespace Facet
