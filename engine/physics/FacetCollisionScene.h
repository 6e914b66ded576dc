// A 3D scene with a Bullet collision world beside its entity list. Tracked scene entities each get a
// collision record; the scene's update copies their transforms into the world and refreshes its
// contacts, from which it answers pairwise tests, pushes an entity out of what it touches and finds
// the first entity a ray hits. The physics scene derives from it and puts its dynamics world here.
//
// Records are taken out of the world before they are deleted (the world reads every object it holds
// when it is destroyed), and an entity that would get no shape is refused with a log line: the world
// cannot bound an object without one.
#pragma once

#include <vector>

#include <btBulletCollisionCommon.h>

#include "FacetCollisionSceneEntity.h"
#include "FacetScene.h"
#include "FacetVector3.h"

namespace Facet {

class SceneEntity;

struct RayTestResult {
    SceneEntity* entity = nullptr;
    Vector3 normal{0, 0, 0};
    Vector3 position{0, 0, 0};
};

struct CollisionResult {
    bool collided = false;
    // The mean world normal (on the manifold's second body) of the counted contact points.
    Vector3 normal{0, 0, 0};
    // The mean signed distance of the counted points: zero or negative.
    double depth = 0.0;
};

class CollisionScene : public Scene {
public:
    // A scene made with the defer flag has no world until initCollisionScene: until then it tracks
    // nothing (logged), its update only updates nothing, and its tests and rays find nothing.
    CollisionScene(Vector3 size, bool virtualScene = false, bool deferInitCollision = false);
    // Takes every record's object out of the world, deletes the records and then the world. The
    // records are taken out of the list first: an entity deleted meanwhile finds none of them.
    ~CollisionScene() override;

    // Builds the world; a scene that has one already keeps it (logged).
    void initCollisionScene(Vector3 size);

    // Each enabled record's Update, the world's collision detection, then lastPosition.
    void Update() override;

    virtual CollisionSceneEntity* addCollisionChild(SceneEntity* newEntity, int type = 0, int group = 1);
    CollisionSceneEntity* trackCollision(SceneEntity* newEntity, int type = 0, int group = 1);
    void removeCollision(SceneEntity* entity);
    void removeEntity(SceneEntity* entity) override;
    void enableCollision(SceneEntity* entity, bool val);

    CollisionSceneEntity* getCollisionByScreenEntity(SceneEntity* entity);
    // The record whose collision object, or whose object in the world (a rigid body, a ghost object),
    // is the object.
    CollisionSceneEntity* getCollisionEntityByObject(btCollisionObject* collisionObject);

    CollisionResult testCollision(SceneEntity* e1, SceneEntity* e2);
    CollisionResult testCollisionOnCollisionChild(CollisionSceneEntity* cEnt1, CollisionSceneEntity* cEnt2);
    CollisionResult testCollisionOnCollisionChild_Convex(CollisionSceneEntity* cEnt1,
                                                         CollisionSceneEntity* cEnt2);
    // Moves the record's entity out of every record it touches, by the mean contact depth.
    void adjustForCollision(CollisionSceneEntity* collisionEntity);
    RayTestResult getFirstEntityInRay(const Vector3& origin, const Vector3& dest);

    int getNumCollisionChildren() const { return static_cast<int>(collisionChildren.size()); }
    CollisionSceneEntity* getCollisionChild(int index) const { return collisionChildren[index]; }
    btCollisionWorld* getCollisionWorld() const { return world; }

protected:
    friend class CollisionSceneEntity;
    // Appends the record to collisionChildren as this scene's.
    void list(CollisionSceneEntity* child);
    // The record leaves collisionChildren and the world (leaveWorld) and is this scene's no more;
    // false, doing nothing, for a record this scene does not list. A record a script deletes calls it
    // first thing.
    bool unlist(CollisionSceneEntity* child);
    // Deletes a record the scene's destructor took out of the lists and the world already.
    static void deleteUnlisted(CollisionSceneEntity* child);
    // Every record following the entity leaves the world and is deleted, then the scene's own lists
    // forget it: no later update, test, ray or contact reaches the deleted entity.
    void entityGone(SceneEntity* entity) override;
    // Takes what the record put into the world back out. The physics scene also takes out what its
    // records add (bodies, actions, vehicles, constraints) and drops the record from its own list.
    virtual void leaveWorld(CollisionSceneEntity* child);
    // The first record following the entity, or null.
    CollisionSceneEntity* firstChildOf(SceneEntity* entity) const;
    // The first record whose object in the world is the object.
    CollisionSceneEntity* childOfWorldObject(const btCollisionObject* object) const;
    // Whether the first manifold between the two records holds the record as its first body.
    bool firstInManifold(CollisionSceneEntity* child, CollisionSceneEntity* other) const;
    // The collision configuration both kinds of scene build their worlds with.
    static btDefaultCollisionConfiguration* newCollisionConfiguration();

    std::vector<CollisionSceneEntity*> collisionChildren;
    btCollisionWorld* world;
    btDefaultCollisionConfiguration* collisionConfiguration;
    btCollisionDispatcher* dispatcher;
    btAxisSweep3* axisSweep;
};

} // namespace Facet
