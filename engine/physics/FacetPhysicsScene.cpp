/*
 * Runs a Bullet dynamics world under the collision scene and keeps its physics records in three
 * places: the physics list, the collision scene's list and a map from rigid body to record, all
 * filled by keep. Update brings each record up to date and then steps the world. After every
 * internal sub-step, Bullet calls back into processWorldCollisions, which copies the penetrating
 * points first and only then dispatches them. Removal goes through leaveWorld and takeOutOfWorld,
 * which also drop the constraints on the body. The constraints are owned here, and each holder
 * sees its constraint's end through an expiring token. The Step chain lets the scene be deleted in
 * the middle of a step.
 */
#include "FacetPhysicsScene.h"

#include <algorithm>

#include "FacetCore.h"
#include "FacetCoreServices.h"
#include "FacetLogger.h"
#include "FacetSceneEntity.h"

namespace Facet {

namespace {

// Narrows every double handed to Bullet to btScalar, which may be single precision.
btScalar f(double value) {
    return static_cast<btScalar>(value);
}

// The cast lets a derived record pointer compare equal to the stored base pointer. Every copy is
// removed, and an item that is not in the list leaves the list unchanged.
template <class T, class U> void eraseAll(std::vector<T*>& list, U* item) {
    list.erase(std::remove(list.begin(), list.end(), static_cast<T*>(item)), list.end());
}

// An object counts as being in a world while it has a broadphase handle, which Bullet clears when
// it removes the object. This keeps an object that is already out from being removed a second
// time.
bool inWorld(const btCollisionObject* object) {
    return object && object->getBroadphaseHandle();
}

} // namespace

PhysicsSceneEvent::PhysicsSceneEvent()
    : entityA(nullptr), entityB(nullptr), appliedImpulse(0.0), positionOnA(0, 0, 0), positionOnB(0, 0, 0),
      worldNormalOnB(0, 0, 0) {
    eventType = "PhysicsSceneEvent";
}

PhysicsSceneEvent::~PhysicsSceneEvent() = default;

// The softness 0.9, bias 0.3 and relaxation 1.0 match those that holdHinge sets when it makes the
// hinge.
void PhysicsHingeConstraint::setLimits(double minLimit, double maxLimit) {
    if (isAlive())
        btConstraint->setLimit(f(minLimit), f(maxLimit), btScalar(0.9), btScalar(0.3), btScalar(1.0));
}

double PhysicsHingeConstraint::getAngle() {
    return isAlive() ? static_cast<double>(btConstraint->getHingeAngle()) : 0.0;
}

void PhysicsGenericConstraint::setLinearLowerLimit(Vector3 limit) {
    if (isAlive()) btGenericConstraint->setLinearLowerLimit(toBullet(limit));
}

void PhysicsGenericConstraint::setLinearUpperLimit(Vector3 limit) {
    if (isAlive()) btGenericConstraint->setLinearUpperLimit(toBullet(limit));
}

void PhysicsGenericConstraint::setAngularLowerLimit(Vector3 limit) {
    if (isAlive()) btGenericConstraint->setAngularLowerLimit(toBullet(limit));
}

void PhysicsGenericConstraint::setAngularUpperLimit(Vector3 limit) {
    if (isAlive()) btGenericConstraint->setAngularUpperLimit(toBullet(limit));
}

// initPhysicsScene registers this callback with the scene as the world's user info, to run after
// each internal sub-step. One Update can therefore report contacts several times.
void worldTickCallback(btDynamicsWorld* world, btScalar) {
    static_cast<PhysicsScene*>(world->getWorldUserInfo())->processWorldCollisions();
}

PhysicsScene::PhysicsScene(int maxSubSteps, Vector3 size, bool virtualScene)
    : CollisionScene(size, virtualScene, true), maxSubSteps(maxSubSteps), physicsWorld(nullptr),
      solver(nullptr), broadphase(nullptr), ghostPairCallback(nullptr) {
    initPhysicsScene(size);
}

PhysicsScene::~PhysicsScene() {
    // Every record leaves the world (with its vehicle, action and constraints) before it is deleted;
    // a physics record stands in both lists and is deleted once. The lists are emptied first: the
    // wheel entities a vehicle deletes find no record of this scene.
    std::vector<CollisionSceneEntity*> children;
    children.swap(collisionChildren);
    std::vector<PhysicsSceneEntity*> records;
    records.swap(physicsChildren);
    recordOfBody.clear();
    // A linear search of the physics list tells a physics record from a plain collision record, so
    // each is taken out of the world by the right path before it is deleted.
    for (CollisionSceneEntity* child : children) {
        PhysicsSceneEntity* record = nullptr;
        for (PhysicsSceneEntity* p : records)
            if (p == child) record = p;
        if (record)
            takeOutOfWorld(record);
        else
            CollisionScene::leaveWorld(child);
        deleteUnlisted(child);
    }
    // Deletes whatever constraints remain once every body is out, which expires every holder's
    // token.
    dropConstraints(nullptr);
    // When no step is active, this owner is destroyed at the end of the destructor and deletes the
    // world at once. Otherwise it moves to the outermost step.
    auto parts = std::make_unique<WorldParts>();
    parts->world = physicsWorld;
    parts->solver = solver;
    parts->broadphase = broadphase;
    parts->ghostPairCallback = ghostPairCallback;
    parts->dispatcher = dispatcher;
    parts->collisionConfiguration = collisionConfiguration;
    physicsWorld = nullptr;
    world = nullptr;
    dispatcher = nullptr;
    collisionConfiguration = nullptr;
    if (activeStep) {
        // Deleted by a contact listener while the world steps: Bullet goes on with the step after
        // this returns, so the world, emptied now, stays until the outermost step ends, and its
        // further sub-steps report to no one.
        parts->world->setInternalTickCallback(nullptr, nullptr, false);
        Step* outermost = activeStep;
        // Every nested step learns that the scene is gone, not only the innermost one. Each of
        // them must return without touching the scene.
        for (Step* step = activeStep; step; step = step->outer) {
            step->sceneAlive = false;
            outermost = step;
        }
        outermost->leftBehind = std::move(parts);
    }
}

// The world goes first because it uses the solver, broadphase, dispatcher and configuration
// deleted after it.
PhysicsScene::WorldParts::~WorldParts() {
    delete world;
    delete solver;
    delete broadphase;
    delete ghostPairCallback;
    delete dispatcher;
    delete collisionConfiguration;
}

// The size is not used here. The ghost pair callback lets ghost objects, which the characters use,
// keep their own list of overlapping pairs.
void PhysicsScene::initPhysicsScene(Vector3) {
    collisionConfiguration = newCollisionConfiguration();
    dispatcher = new btCollisionDispatcher(collisionConfiguration);
    solver = new btSequentialImpulseConstraintSolver();
    broadphase = new btDbvtBroadphase(nullptr);
    physicsWorld = new btDiscreteDynamicsWorld(dispatcher, broadphase, solver, collisionConfiguration);
    physicsWorld->setGravity(btVector3(0, -10, 0));
    ghostPairCallback = new btGhostPairCallback();
    broadphase->getOverlappingPairCache()->setInternalGhostPairCallback(ghostPairCallback);
    world = physicsWorld;
    physicsWorld->setInternalTickCallback(worldTickCallback, this, false);
}

void PhysicsScene::Update() {
    // Records are updated before the step, so the step starts from each record's current state.
    for (PhysicsSceneEntity* child : physicsChildren) child->Update();
    double elapsed = 0.0;
    if (Core* core = CoreServices::getInstance()->getCore()) elapsed = core->getElapsed();
    // The Step lives on this frame's stack and is linked to any step already in progress, such as
    // an Update called from a listener.
    Step step;
    step.outer = activeStep;
    activeStep = &step;
    // The step is a fixed 1/60 s. For example, an elapsed time of 0.05 s makes three fixed steps,
    // but with maxSubSteps 0, clamped to 1, the world advances only one.
    physicsWorld->stepSimulation(f(elapsed), maxSubSteps < 1 ? 1 : maxSubSteps,
                                 btScalar(1.0) / btScalar(60.0));
    // The scene was deleted during the step. Returning destroys this Step, and with it any world
    // parts the destructor left here, now that Bullet has finished with them.
    if (!step.sceneAlive) return;
    activeStep = step.outer;
    CollisionScene::Update();
}

void PhysicsScene::processWorldCollisions() {
    // Nothing is made when no one listens: dispatching to no listener only deletes the event.
    bool listened = false;
    // Only handlers registered for code 0 count as listeners.
    for (const EventEntry& entry : handlerEntries) listened = listened || entry.eventCode == 0;
    if (!listened) return;
    // The points are read first and dispatched afterwards: a listener may remove records, which
    // releases manifolds and bodies. A point whose object left the world meanwhile (its record
    // removed, or deleted with its entity, by an earlier listener) is not reported: no report names
    // a record that is gone, or null in its place. Each event's records are looked up by body right
    // before its dispatch.
    struct Contact {
        PhysicsSceneEvent* event;
        const btCollisionObject* bodyA;
        const btCollisionObject* bodyB;
    };
    std::vector<Contact> contacts;
    btDispatcher* manifolds = physicsWorld->getDispatcher();
    for (int i = 0; i < manifolds->getNumManifolds(); i++) {
        btPersistentManifold* manifold = manifolds->getManifoldByIndexInternal(i);
        for (int p = 0; p < manifold->getNumContacts(); p++) {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            // Only points with a negative distance count as penetrating. Zero, positive and NaN
            // distances are all skipped.
            if (!(point.getDistance() < 0)) continue;
            auto* event = new PhysicsSceneEvent();
            event->positionOnA = fromBullet(point.getPositionWorldOnA());
            event->positionOnB = fromBullet(point.getPositionWorldOnB());
            event->worldNormalOnB = fromBullet(point.m_normalWorldOnB);
            event->appliedImpulse = static_cast<double>(point.getAppliedImpulse());
            // Bodies are kept rather than records, because a listener may remove records before a
            // later event is dispatched.
            contacts.push_back({event, manifold->getBody0(), manifold->getBody1()});
        }
    }
    // This token is checked after each dispatch. Once it has expired, the remaining events are
    // only deleted and no member is read.
    std::weak_ptr<const void> alive = getLifetime();
    // The counter allows nested reporting through a step started inside a listener.
    // leftWhileReporting is cleared only when the outermost report ends.
    reporting++;
    for (size_t i = 0; i < contacts.size(); i++) {
        if (alive.expired() || hasLeft(contacts[i].bodyA) || hasLeft(contacts[i].bodyB)) {
            delete contacts[i].event;
            continue;
        }
        // recordOf maps rigid bodies only, so an entity is null for a plain collision object or a
        // character's ghost object.
        contacts[i].event->entityA = recordOf(contacts[i].bodyA);
        contacts[i].event->entityB = recordOf(contacts[i].bodyB);
        dispatchEvent(contacts[i].event, 0);
    }
    // The scene is gone, so the counter and the list are not touched.
    if (alive.expired()) return;
    if (--reporting == 0) leftWhileReporting.clear();
}

void PhysicsScene::leftWorld(const btCollisionObject* object) {
    // Objects are noted only while reporting is in progress. At any other time, no copied point
    // can name them.
    if (reporting > 0 && object) leftWhileReporting.push_back(object);
}

bool PhysicsScene::hasLeft(const btCollisionObject* object) const {
    const std::vector<const btCollisionObject*>& left = leftWhileReporting;
    return !left.empty() && std::find(left.begin(), left.end(), object) != left.end();
}

void PhysicsScene::setGravity(Vector3 gravity) {
    physicsWorld->setGravity(toBullet(gravity));
}

// The entity stays added to the scene even when trackPhysicsChild refuses its record.
PhysicsSceneEntity* PhysicsScene::addPhysicsChild(SceneEntity* newEntity, int type, double mass,
                                                  double friction, double restitution, int group,
                                                  bool compound) {
    addEntity(newEntity);
    return trackPhysicsChild(newEntity, type, mass, friction, restitution, group, compound);
}

PhysicsSceneEntity* PhysicsScene::trackPhysicsChild(SceneEntity* newEntity, int type, double mass,
                                                    double friction, double restitution, int group,
                                                    bool compound) {
    auto* child = new PhysicsSceneEntity(newEntity, type, mass, friction, restitution, compound);
    if (!child->getShape()) {
        Logger::log("Refused a physics object without a shape (type %d)\n", type);
        delete child;
        return nullptr;
    }
    // The group is narrowed to 16 bits, and the mask of -1 collides with every group. A record
    // without a rigid body, such as type 4, is listed but never added to the world.
    if (child->rigidBody) physicsWorld->addRigidBody(child->rigidBody, static_cast<int16_t>(group), -1);
    keep(child);
    return child;
}

PhysicsCharacter* PhysicsScene::addCharacterChild(SceneEntity* newEntity, double mass, double friction,
                                                  double stepSize, int group) {
    addEntity(newEntity);
    auto* character = new PhysicsCharacter(newEntity, mass, friction, stepSize);
    // The character's ghost collides only with default and static objects.
    physicsWorld->addCollisionObject(character->ghostObject, static_cast<int16_t>(group),
                                     btBroadphaseProxy::DefaultFilter | btBroadphaseProxy::StaticFilter);
    physicsWorld->addAction(character->controller);
    // Clears any pairs the broadphase cached for the new ghost's proxy, then the controller resets
    // against the world.
    broadphase->getOverlappingPairCache()->cleanProxyFromPairs(character->ghostObject->getBroadphaseHandle(),
                                                               physicsWorld->getDispatcher());
    character->controller->reset(physicsWorld);
    character->controller->setUseGhostSweepTest(false);
    keep(character);
    return character;
}

PhysicsVehicle* PhysicsScene::addVehicleChild(SceneEntity* newEntity, double mass, double friction,
                                              int group) {
    addEntity(newEntity);
    auto* rayCaster = new btDefaultVehicleRaycaster(physicsWorld);
    auto* vehicle = new PhysicsVehicle(newEntity, mass, friction, rayCaster);
    // The vehicle's body is in the world before the btRaycastVehicle that drives it is built.
    physicsWorld->addRigidBody(vehicle->rigidBody, static_cast<int16_t>(group),
                               btBroadphaseProxy::DefaultFilter | btBroadphaseProxy::StaticFilter);
    vehicle->vehicle = new btRaycastVehicle(vehicle->tuning, vehicle->rigidBody, rayCaster);
    // DISABLE_DEACTIVATION keeps the vehicle's body from ever being put to sleep.
    vehicle->rigidBody->setActivationState(DISABLE_DEACTIVATION);
    physicsWorld->addVehicle(vehicle->vehicle);
    // Bullet reads these as the indices of the right, up and forward axes: x, y and z.
    vehicle->vehicle->setCoordinateSystem(0, 1, 2);
    vehicle->vehicle->resetSuspension();
    keep(vehicle);
    return vehicle;
}

// Only the physics list and the body map are cleared here. The collision scene's list is handled
// by its caller.
void PhysicsScene::forget(PhysicsSceneEntity* child) {
    eraseAll(physicsChildren, child);
    if (child->rigidBody) recordOfBody.erase(child->rigidBody);
}

void PhysicsScene::leaveWorld(CollisionSceneEntity* child) {
    // The object is noted before anything is removed, so any points still to be reported about it
    // are dropped.
    leftWorld(child->getWorldObject());
    auto* record = static_cast<PhysicsSceneEntity*>(nullptr);
    for (PhysicsSceneEntity* p : physicsChildren)
        if (p == child) record = p;
    if (!record) {
        CollisionScene::leaveWorld(child);
        return;
    }
    forget(record);
    takeOutOfWorld(record);
}

void PhysicsScene::takeOutOfWorld(PhysicsSceneEntity* record) {
    // A character is done once its action and ghost object are out of the world.
    if (auto* character = dynamic_cast<PhysicsCharacter*>(record)) {
        physicsWorld->removeAction(character->controller);
        if (inWorld(character->ghostObject)) physicsWorld->removeCollisionObject(character->ghostObject);
        return;
    }
    if (auto* vehicle = dynamic_cast<PhysicsVehicle*>(record)) {
        if (vehicle->vehicle) physicsWorld->removeVehicle(vehicle->vehicle);
        // The vehicle deletes its wheel entities: the scene lets go of them first.
        for (const PhysicsVehicleWheelInfo& wheel : vehicle->getWheels())
            Scene::removeEntity(wheel.wheelEntity);
    }
    if (record->rigidBody) {
        // Constraints go before the body, so no constraint left in the world refers to a body
        // outside it.
        dropConstraints(record->rigidBody);
        if (inWorld(record->rigidBody)) physicsWorld->removeRigidBody(record->rigidBody);
    }
}

void PhysicsScene::entityGone(SceneEntity* entity) {
    for (PhysicsSceneEntity* child : physicsChildren) {
        // Each vehicle lets go of a wheel entity first, so the collision scene's hook that follows
        // does not reach a wheel that is gone.
        if (auto* vehicle = dynamic_cast<PhysicsVehicle*>(child)) vehicle->wheelEntityGone(entity);
    }
    CollisionScene::entityGone(entity);
}

void PhysicsScene::removeCharacterChild(PhysicsCharacter* character) {
    if (character) unlist(character);
}

void PhysicsScene::removePhysicsChild(SceneEntity* entity) {
    // Only the last record following the entity is removed. The entity then leaves the collision
    // scene even when it had no record.
    if (PhysicsSceneEntity* child = getPhysicsEntityBySceneEntity(entity)) {
        unlist(child);
        delete child;
    }
    CollisionScene::removeEntity(entity);
}

void PhysicsScene::removeEntity(SceneEntity* entity) {
    if (getPhysicsEntityBySceneEntity(entity))
        removePhysicsChild(entity);
    else
        CollisionScene::removeEntity(entity);
}

PhysicsSceneEntity* PhysicsScene::getPhysicsEntityBySceneEntity(SceneEntity* entity) {
    PhysicsSceneEntity* found = nullptr;
    // The scan does not stop at the first match, so the last matching record in the list is
    // returned.
    for (PhysicsSceneEntity* child : physicsChildren)
        if (child->getSceneEntity() == entity) found = child;
    return found;
}

PhysicsSceneEntity* PhysicsScene::getPhysicsEntityByCollisionObject(btCollisionObject* object) {
    return recordOf(object);
}

PhysicsSceneEntity* PhysicsScene::recordOf(const btCollisionObject* body) const {
    if (!body) return nullptr;
    auto found = recordOfBody.find(body);
    return found == recordOfBody.end() ? nullptr : found->second;
}

void PhysicsScene::keep(PhysicsSceneEntity* child) {
    physicsChildren.push_back(child);
    list(child);
    // Only records with a rigid body enter the map that contact reports use.
    if (child->rigidBody) recordOfBody.emplace(child->rigidBody, child);
}

btRigidBody* PhysicsScene::bodyOf(SceneEntity* entity) {
    PhysicsSceneEntity* child = getPhysicsEntityBySceneEntity(entity);
    return child ? child->rigidBody : nullptr;
}

void PhysicsScene::applyImpulse(SceneEntity* entity, Vector3 impulse, Vector3 point) {
    PhysicsSceneEntity* child = getPhysicsEntityBySceneEntity(entity);
    if (!child || !child->rigidBody) return;
    // DISABLE_DEACTIVATION stays in force, so a body once pushed or warped never sleeps again.
    child->rigidBody->setActivationState(DISABLE_DEACTIVATION);
    child->applyImpulse(impulse, point);
}

void PhysicsScene::warpEntity(SceneEntity* entity, Vector3 position, bool resetRotation) {
    PhysicsSceneEntity* child = getPhysicsEntityBySceneEntity(entity);
    if (!child || !child->rigidBody) return;
    child->rigidBody->setActivationState(DISABLE_DEACTIVATION);
    child->warpTo(position, resetRotation);
}

// No body check is made here. The record's own setSpin and setVelocity handle a record without
// one.
void PhysicsScene::setSpin(SceneEntity* entity, Vector3 spin) {
    if (PhysicsSceneEntity* child = getPhysicsEntityBySceneEntity(entity)) child->setSpin(spin);
}

void PhysicsScene::setVelocity(SceneEntity* entity, Vector3 velocity) {
    if (PhysicsSceneEntity* child = getPhysicsEntityBySceneEntity(entity)) child->setVelocity(velocity);
}

void PhysicsScene::wakeUp(SceneEntity* entity) {
    if (btRigidBody* body = bodyOf(entity)) body->setActivationState(DISABLE_DEACTIVATION);
}

void PhysicsScene::addConstraint(btTypedConstraint* constraint, std::shared_ptr<const void>& lifetime) {
    // Passing false leaves collisions between the linked bodies enabled.
    physicsWorld->addConstraint(constraint, false);
    // The scene holds the only strong reference to the token and the holders get weak copies.
    // Erasing the entry in dropConstraints expires those copies.
    lifetime = std::make_shared<char>(0);
    constraints.push_back({constraint, lifetime});
}

void PhysicsScene::dropConstraints(btRigidBody* body) {
    for (auto it = constraints.begin(); it != constraints.end();) {
        btTypedConstraint* c = it->constraint;
        // With a null body every constraint matches. Otherwise only those whose body A or body B
        // is this body are removed and deleted.
        if (body && &c->getRigidBodyA() != body && &c->getRigidBodyB() != body) {
            ++it;
            continue;
        }
        physicsWorld->removeConstraint(c);
        delete c;
        it = constraints.erase(it);
    }
}

PhysicsHingeConstraint* PhysicsScene::createHingeJoint(SceneEntity* entity1, SceneEntity* entity2,
                                                       Vector3 pivot1, Vector3 axis1, Vector3 pivot2,
                                                       Vector3 axis2, double minHinge, double maxHinge) {
    btRigidBody* a = bodyOf(entity1);
    btRigidBody* b = bodyOf(entity2);
    if (!a || !b) return nullptr;
    // Bullet's constructor takes both pivots before both axes, so the arguments are reordered
    // here.
    return holdHinge(new btHingeConstraint(*a, *b, toBullet(pivot1), toBullet(pivot2), toBullet(axis1),
                                           toBullet(axis2), false),
                     minHinge, maxHinge);
}

PhysicsHingeConstraint* PhysicsScene::createHingeConstraint(SceneEntity* entity, Vector3 pivot, Vector3 axis,
                                                            double minHinge, double maxHinge) {
    btRigidBody* a = bodyOf(entity);
    if (!a) return nullptr;
    // The single-body form hinges the body to a fixed point in the world.
    return holdHinge(new btHingeConstraint(*a, toBullet(pivot), toBullet(axis), false), minHinge, maxHinge);
}

PhysicsHingeConstraint* PhysicsScene::holdHinge(btHingeConstraint* hinge, double minHinge, double maxHinge) {
    hinge->setLimit(f(minHinge), f(maxHinge), btScalar(0.9), btScalar(0.3), btScalar(1.0));
    std::shared_ptr<const void> lifetime;
    addConstraint(hinge, lifetime);
    auto* holder = new PhysicsHingeConstraint();
    holder->btConstraint = hinge;
    holder->lifetime = lifetime;
    return holder;
}

PhysicsGenericConstraint* PhysicsScene::createGenericConstraint(SceneEntity* entity) {
    btRigidBody* b = bodyOf(entity);
    if (!b) return nullptr;
    btTransform frame;
    frame.setIdentity();
    // An identity frame puts the constraint at the body's own origin. The single-body form links
    // the body to the fixed world, with body A's frame as reference.
    auto* generic = new btGeneric6DofConstraint(*b, frame, true);
    std::shared_ptr<const void> lifetime;
    addConstraint(generic, lifetime);
    auto* holder = new PhysicsGenericConstraint();
    holder->btGenericConstraint = generic;
    holder->lifetime = lifetime;
    return holder;
}

} // namespace Facet
