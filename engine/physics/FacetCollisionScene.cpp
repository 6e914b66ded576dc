/*
 * Keeps a Bullet collision world beside the scene's entity list, plus a list of collision records
 * that each follow one scene entity. trackCollision builds a record, adds its object to the world
 * and lists it. unlist, reached from the removal paths and from a record's own destructor, takes a
 * record out of the list and the world, so a record is deleted only after it has left both. Update
 * pushes entity transforms into the world and refreshes contacts. The pairwise test, the push-out
 * and the ray query then read the dispatcher's manifolds or the world's ray test.
 */
#include "FacetCollisionScene.h"

#include <algorithm>
#include <cmath>

#include "FacetLogger.h"
#include "FacetSceneEntity.h"

namespace Facet {

namespace {

// Converts the engine's doubles to Bullet's scalar type.
btScalar f(double value) {
    return static_cast<btScalar>(value);
}

} // namespace

CollisionScene::CollisionScene(Vector3 size, bool virtualScene, bool deferInitCollision)
    : Scene(virtualScene), world(nullptr), collisionConfiguration(nullptr), dispatcher(nullptr),
      axisSweep(nullptr) {
    // A deferred scene keeps all four Bullet pointers null. Update, trackCollision, leaveWorld,
    // the tests and the ray query check world before using it.
    if (!deferInitCollision) initCollisionScene(size);
}

CollisionScene::~CollisionScene() {
    std::vector<CollisionSceneEntity*> children;
    // Swapping the list out first leaves collisionChildren empty, so an entity deleted while the
    // records go finds none of them.
    children.swap(collisionChildren);
    for (CollisionSceneEntity* child : children) {
        // The qualified call names this class's leaveWorld. During destruction a derived override
        // could not run in any case.
        CollisionScene::leaveWorld(child);
        // deleteUnlisted clears the record's scene, so the record's destructor does not try to
        // unlist it.
        deleteUnlisted(child);
    }
    // The world goes first, while the broadphase, dispatcher and configuration it uses still
    // exist. The rest are deleted in reverse order of construction.
    delete world;
    delete axisSweep;
    delete dispatcher;
    delete collisionConfiguration;
}

btDefaultCollisionConfiguration* CollisionScene::newCollisionConfiguration() {
    btDefaultCollisionConstructionInfo info;
    info.m_persistentManifoldPool = nullptr;
    info.m_collisionAlgorithmPool = nullptr;
    // Pools of 4096 manifolds and 4096 collision algorithms are set, with EPA chosen for
    // penetration depth. The null pools leave the configuration to allocate its own.
    info.m_defaultMaxPersistentManifoldPoolSize = 4096;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 4096;
    info.m_customCollisionAlgorithmMaxElementSize = 0;
    info.m_useEpaPenetrationAlgorithm = 1;
    return new btDefaultCollisionConfiguration(info);
}

void CollisionScene::initCollisionScene(Vector3 size) {
    if (world) {
        Logger::log("A collision scene's world is built once; kept the one it has\n");
        return;
    }
    collisionConfiguration = newCollisionConfiguration();
    dispatcher = new btCollisionDispatcher(collisionConfiguration);
    // The broadphase box is centred on the origin with the scene size as its extents: a size of
    // (100, 20, 100) gives corners (-50, -10, -50) and (50, 10, 50).
    btVector3 worldMin(f(size.x * -0.5), f(size.y * -0.5), f(size.z * -0.5));
    btVector3 worldMax(f(size.x * 0.5), f(size.y * 0.5), f(size.z * 0.5));
    // Allows up to 16384 broadphase handles, supplies no pair cache, and leaves the raycast
    // accelerator enabled.
    axisSweep = new btAxisSweep3(worldMin, worldMax, 16384, nullptr, false);
    world = new btCollisionWorld(dispatcher, axisSweep, collisionConfiguration);
}

void CollisionScene::Update() {
    // The order matters: records copy their transforms into the world before detection.
    // lastPosition is taken after detection, so it holds the position this update's contacts were
    // computed for.
    for (CollisionSceneEntity* child : collisionChildren)
        if (child->enabled) child->Update();
    if (world) world->performDiscreteCollisionDetection();
    for (CollisionSceneEntity* child : collisionChildren)
        if (child->enabled) child->lastPosition = child->getSceneEntity()->getPosition();
}

CollisionSceneEntity* CollisionScene::addCollisionChild(SceneEntity* newEntity, int type, int group) {
    addEntity(newEntity);
    return trackCollision(newEntity, type, group);
}

CollisionSceneEntity* CollisionScene::trackCollision(SceneEntity* newEntity, int type, int group) {
    if (!world) {
        Logger::log("Tried to track a collision before the collision world was built\n");
        return nullptr;
    }
    // The record is built non-compound, and its constructor picks the shape from type.
    auto* child = new CollisionSceneEntity(newEntity, type, false);
    // A type with no shape is refused. Deleting the record leaves the scene untouched, because the
    // record's scene is still null.
    if (!child->getShape()) {
        Logger::log("Refused a collision object without a shape (type %d)\n", type);
        delete child;
        return nullptr;
    }
    // The group is narrowed to 16 bits, and the mask of -1 lets the object collide with every
    // group.
    world->addCollisionObject(child->collisionObject, static_cast<int16_t>(group), -1);
    list(child);
    return child;
}

void CollisionScene::list(CollisionSceneEntity* child) {
    collisionChildren.push_back(child);
    // scene marks the record as listed here. unlist checks it to reject a record of another scene
    // or a second removal.
    child->scene = this;
}

bool CollisionScene::unlist(CollisionSceneEntity* child) {
    if (child->scene != this) return false;
    child->scene = nullptr;
    collisionChildren.erase(std::remove(collisionChildren.begin(), collisionChildren.end(), child),
                            collisionChildren.end());
    leaveWorld(child);
    return true;
}

void CollisionScene::deleteUnlisted(CollisionSceneEntity* child) {
    child->scene = nullptr;
    delete child;
}

void CollisionScene::leaveWorld(CollisionSceneEntity* child) {
    btCollisionObject* object = child->getWorldObject();
    if (world && object && object->getBroadphaseHandle()) world->removeCollisionObject(object);
}

void CollisionScene::removeCollision(SceneEntity* entity) {
    auto it = std::find_if(collisionChildren.begin(), collisionChildren.end(),
                           [entity](CollisionSceneEntity* c) { return c->getSceneEntity() == entity; });
    if (it == collisionChildren.end()) return;
    CollisionSceneEntity* child = *it;
    // unlist clears the record's scene first, so the unlist its destructor attempts returns at
    // once.
    unlist(child);
    delete child;
}

void CollisionScene::removeEntity(SceneEntity* entity) {
    // Only the entity's first record is removed here. entityGone is the path that removes every
    // record.
    if (firstChildOf(entity)) removeCollision(entity);
    Scene::removeEntity(entity);
}

void CollisionScene::entityGone(SceneEntity* entity) {
    // One record at a time: leaving the world may delete further entities (a vehicle's wheels),
    // which come back here.
    while (firstChildOf(entity)) removeCollision(entity);
    Scene::entityGone(entity);
}

void CollisionScene::enableCollision(SceneEntity* entity, bool val) {
    // Only the first record following the entity is switched on or off.
    if (CollisionSceneEntity* child = firstChildOf(entity)) child->enabled = val;
}

CollisionSceneEntity* CollisionScene::firstChildOf(SceneEntity* entity) const {
    for (CollisionSceneEntity* child : collisionChildren)
        if (child->getSceneEntity() == entity) return child;
    return nullptr;
}

CollisionSceneEntity* CollisionScene::childOfWorldObject(const btCollisionObject* object) const {
    if (!object) return nullptr;
    for (CollisionSceneEntity* child : collisionChildren)
        if (child->getWorldObject() == object) return child;
    return nullptr;
}

CollisionSceneEntity* CollisionScene::getCollisionByScreenEntity(SceneEntity* entity) {
    return firstChildOf(entity);
}

CollisionSceneEntity* CollisionScene::getCollisionEntityByObject(btCollisionObject* collisionObject) {
    if (!collisionObject) return nullptr;
    // Matches either the record's own collision object or its object in the world, since the two
    // may differ.
    for (CollisionSceneEntity* child : collisionChildren)
        if (child->collisionObject == collisionObject || child->getWorldObject() == collisionObject)
            return child;
    return nullptr;
}

CollisionResult CollisionScene::testCollision(SceneEntity* e1, SceneEntity* e2) {
    CollisionSceneEntity* c1 = firstChildOf(e1);
    CollisionSceneEntity* c2 = firstChildOf(e2);
    // An entity with no record gives the default result, with collided false.
    if (!c1 || !c2) return CollisionResult();
    return testCollisionOnCollisionChild_Convex(c1, c2);
}

CollisionResult CollisionScene::testCollisionOnCollisionChild(CollisionSceneEntity* cEnt1,
                                                              CollisionSceneEntity* cEnt2) {
    return testCollisionOnCollisionChild_Convex(cEnt1, cEnt2);
}

CollisionResult CollisionScene::testCollisionOnCollisionChild_Convex(CollisionSceneEntity* cEnt1,
                                                                     CollisionSceneEntity* cEnt2) {
    CollisionResult result;
    if (!world || !cEnt1 || !cEnt2) return result;
    // The objects the records stand for in the world: a rigid body's contacts are its own.
    const btCollisionObject* o1 = cEnt1->getWorldObject();
    const btCollisionObject* o2 = cEnt2->getWorldObject();
    btVector3 normal(0, 0, 0);
    double depth = 0.0;
    int counted = 0;
    btDispatcher* manifolds = world->getDispatcher();
    for (int i = 0; i < manifolds->getNumManifolds(); i++) {
        btPersistentManifold* manifold = manifolds->getManifoldByIndexInternal(i);
        const btCollisionObject* b0 = manifold->getBody0();
        const btCollisionObject* b1 = manifold->getBody1();
        // A manifold may hold the pair in either order, so both orders are matched.
        if (!((b0 == o1 && b1 == o2) || (b0 == o2 && b1 == o1))) continue;
        if (manifold->getNumContacts() == 0) continue;
        for (int p = 0; p < manifold->getNumContacts(); p++) {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            btScalar distance = point.getDistance();
            // Only touching or penetrating points count. A point at positive distance, or one
            // whose distance is NaN, is skipped.
            if (!(distance <= 0)) continue;
            normal += point.m_normalWorldOnB;
            depth += static_cast<double>(distance);
            counted++;
        }
        // Any manifold of the pair that has contacts marks a collision, even when none of its
        // points counted. In that case the normal and depth stay zero.
        result.collided = true;
    }
    if (counted > 0) {
        // The plain mean, not renormalised. Points with depths -0.2 and -0.4 give a depth of -0.3,
        // and normals (0, 1, 0) and (1, 0, 0) give (0.5, 0.5, 0).
        normal *= btScalar(1.0) / btScalar(counted);
        depth /= counted;
    }
    result.normal = fromBullet(normal);
    result.depth = depth;
    return result;
}

void CollisionScene::adjustForCollision(CollisionSceneEntity* collisionEntity) {
    // A record a script made outlives its entity: one that follows none has nothing to move.
    SceneEntity* entity = collisionEntity ? collisionEntity->getSceneEntity() : nullptr;
    // A null record, or a record whose entity is gone, moves nothing.
    if (!entity) return;
    for (CollisionSceneEntity* other : collisionChildren) {
        if (other == collisionEntity) continue;
        // The contacts are those of the last Update, so later tests in this loop do not see the
        // moves made by earlier ones, and the moves add up.
        CollisionResult r = testCollisionOnCollisionChild_Convex(collisionEntity, other);
        if (!r.collided) continue;
        // The normal points from the manifold's second body towards its first: the entity moves
        // along it when it is the first body, against it when it is the second, so that it always
        // leaves the other entity instead of sinking deeper when the manifold holds it first.
        double sign = firstInManifold(collisionEntity, other) ? -1.0 : 1.0;
        // With normal (0, 1, 0), depth -0.3 and the entity as the first body, sign is -1, giving a
        // move of (0, 0.3, 0).
        entity->Translate(sign * r.normal.x * r.depth, sign * r.normal.y * r.depth,
                          sign * r.normal.z * r.depth);
    }
}

bool CollisionScene::firstInManifold(CollisionSceneEntity* child, CollisionSceneEntity* other) const {
    // Expects a world, which a collided result already ensures. The first matching manifold
    // decides, and a pair that no manifold holds answers false.
    btDispatcher* manifolds = world->getDispatcher();
    for (int i = 0; i < manifolds->getNumManifolds(); i++) {
        btPersistentManifold* manifold = manifolds->getManifoldByIndexInternal(i);
        if (manifold->getBody0() == child->getWorldObject() &&
            manifold->getBody1() == other->getWorldObject())
            return true;
        if (manifold->getBody1() == child->getWorldObject() &&
            manifold->getBody0() == other->getWorldObject())
            return false;
    }
    return false;
}

RayTestResult CollisionScene::getFirstEntityInRay(const Vector3& origin, const Vector3& dest) {
    RayTestResult result;
    if (!world) return result;
    btVector3 from = toBullet(origin);
    btVector3 to = toBullet(dest);
    btCollisionWorld::ClosestRayResultCallback callback(from, to);
    // Group 1 with mask -1 tests the ray against every group. Flags 0 leaves the ray test's
    // optional behaviours off.
    callback.m_collisionFilterGroup = 1;
    callback.m_collisionFilterMask = -1;
    callback.m_flags = 0;
    world->rayTest(from, to, callback);
    if (!callback.hasHit()) return result;
    // A hit on an object that no record owns leaves the result empty, as a miss does.
    if (CollisionSceneEntity* child = childOfWorldObject(callback.m_collisionObject)) {
        result.entity = child->getSceneEntity();
        result.normal = fromBullet(callback.m_hitNormalWorld);
        result.position = fromBullet(callback.m_hitPointWorld);
    }
    return result;
}

} // namespace Facet
