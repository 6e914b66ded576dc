/*
 * Builds the Bullet objects behind each physics record and copies their simulated poses back to
 * scene entities. A plain record gets a rigid body with a default motion state, a character gets a
 * ghost object driven by a kinematic controller, and a vehicle gets a chassis body whose raycast
 * vehicle and wheels are attached later. Each constructor points worldObject at the collision
 * object it made, and each destructor calls leaveScene before deleting what it owns. Update pulls
 * the world's current pose into the entity, and the setters convert doubles to btScalar and pass
 * them straight to Bullet.
 */
#include "FacetPhysicsSceneEntity.h"

#include "FacetLogger.h"
#include "FacetSceneEntity.h"

namespace Facet {

namespace {

// Narrows a double to btScalar, which is float unless Bullet is built with double precision, so
// values may lose digits here.
btScalar f(double value) {
    return static_cast<btScalar>(value);
}

} // namespace

PhysicsSceneEntity::PhysicsSceneEntity(SceneEntity* entity, int type, double mass, double friction,
                                       double restitution, bool compound)
    : CollisionSceneEntity(entity, type, compound), enabled(true), rigidBody(nullptr), mass(mass),
      motionState(nullptr) {
    // Stays zero for a mass of 0, which Bullet treats as a static body that nothing moves.
    btVector3 localInertia(0, 0, 0);
    // Rebuilt first so that the concatenated matrix read next holds the entity's latest pose
    // rather than a stale one.
    entity->rebuildTransformMatrix();
    btTransform transform = bulletTransformFromMatrix(entity->getConcatenatedMatrix());
    // The base constructor builds shape from the type. Without a shape no inertia or body can be
    // made, so rigidBody and motionState stay null and every setter below does nothing.
    if (!shape) {
        Logger::log("A physics entity without a shape gets no body (type %d)\n", type);
        return;
    }
    // Inertia is computed for any non-zero mass, including type 4, which then returns before using
    // it.
    if (mass != 0.0) shape->calculateLocalInertia(f(mass), localInertia);
    // Type 4 stops here with no body, because PhysicsCharacter builds its own ghost object.
    // rigidBody stays null, so the inherited setters and Update do nothing for characters.
    if (type == 4) return;

    // The body reads its starting pose from the motion state. The destructor deletes the motion
    // state after the body.
    motionState = new btDefaultMotionState(transform);
    btRigidBody::btRigidBodyConstructionInfo info(f(mass), motionState, shape, localInertia);
    rigidBody = new btRigidBody(info);
    rigidBody->setFriction(f(friction));
    rigidBody->setRestitution(f(restitution));
    // worldObject is what the base class puts into and takes out of the dynamics world, so it must
    // name the body.
    worldObject = rigidBody;
}

// leaveScene comes first so that the body is out of any world before it is freed. The body goes
// before the motion state it refers to.
PhysicsSceneEntity::~PhysicsSceneEntity() {
    leaveScene();
    delete rigidBody;
    delete motionState;
}

void PhysicsSceneEntity::Update() {
    SceneEntity* entity = sceneEntity.get();
    // A record without a body, or whose entity handle now yields null, has nothing to copy.
    if (!rigidBody || !entity) return;
    entity->setTransformByMatrixPure(matrixFromBulletTransform(rigidBody->getWorldTransform()));
}

void PhysicsSceneEntity::setFriction(double friction) {
    if (rigidBody) rigidBody->setFriction(f(friction));
}

void PhysicsSceneEntity::setMass(double newMass) {
    // Passes zero local inertia instead of taking it from the shape as the constructor does. The
    // mass field that getMass reads keeps its constructor value.
    if (rigidBody) rigidBody->setMassProps(f(newMass), btVector3(0, 0, 0));
}

void PhysicsSceneEntity::setVelocity(Vector3 velocity) {
    if (rigidBody) rigidBody->setLinearVelocity(toBullet(velocity));
}

void PhysicsSceneEntity::setSpin(Vector3 spin) {
    if (rigidBody) rigidBody->setAngularVelocity(toBullet(spin));
}

void PhysicsSceneEntity::applyImpulse(Vector3 impulse, Vector3 point) {
    // Bullet takes the point relative to the body's centre of mass, not as a world position.
    if (rigidBody) rigidBody->applyImpulse(toBullet(impulse), toBullet(point));
}

void PhysicsSceneEntity::warpTo(Vector3 position, bool resetRotation) {
    if (!rigidBody) return;
    btTransform transform;
    transform.setIdentity();
    SceneEntity* entity = sceneEntity.get();
    // The entity's world rotation is kept unless a reset is asked for or the entity is gone. In
    // those cases the identity basis from setIdentity stays.
    if (!resetRotation && entity)
        transform.setBasis(bulletTransformFromMatrix(entity->getConcatenatedMatrix()).getBasis());
    transform.setOrigin(toBullet(position));
    // Moves the body itself rather than its motion state, and leaves its velocities as they were.
    rigidBody->setCenterOfMassTransform(transform);
}

PhysicsCharacter::PhysicsCharacter(SceneEntity* entity, double mass, double friction, double stepHeight)
    : PhysicsSceneEntity(entity, 4, mass, friction, 1.0, false), controller(nullptr), ghostObject(nullptr) {
    // The base constructor ran with type 4, so shape and convexShape exist but there is no rigid
    // body. The ghost object takes the body's place as worldObject.
    ghostObject = new btPairCachingGhostObject();
    // The pose comes from the entity's own rotation and position, not from the concatenated matrix
    // the base constructor used.
    const Quaternion q = entity->getRotationQuat();
    btTransform transform;
    transform.setRotation(btQuaternion(f(q.x), f(q.y), f(q.z), f(q.w)));
    transform.setOrigin(toBullet(entity->getPosition()));
    ghostObject->setWorldTransform(transform);
    ghostObject->setCollisionShape(shape);
    ghostObject->setFriction(f(friction));
    // Flags the ghost as a character object in Bullet's collision handling.
    ghostObject->setCollisionFlags(btCollisionObject::CF_CHARACTER_OBJECT);
    // The controller sweeps convexShape, climbs steps up to stepHeight and treats +Y as up. It is
    // never null after this, so the methods below use it unchecked.
    controller =
        new btKinematicCharacterController(ghostObject, convexShape, f(stepHeight), btVector3(0, 1, 0));
    worldObject = ghostObject;
}

// The controller is deleted before the ghost object it drives.
PhysicsCharacter::~PhysicsCharacter() {
    leaveScene();
    delete controller;
    delete ghostObject;
}

// Only the position is copied from the ghost. The matrix is then rebuilt and marked dirty so that
// the new position shows.
void PhysicsCharacter::Update() {
    SceneEntity* entity = sceneEntity.get();
    if (!entity) return;
    const btVector3& origin = ghostObject->getWorldTransform().getOrigin();
    entity->setPosition(fromBullet(origin));
    entity->rebuildTransformMatrix();
    entity->dirtyMatrix(true);
}

// Bullet's kinematic controller takes this as a displacement for each simulation step, not as a
// velocity.
void PhysicsCharacter::setWalkDirection(Vector3 direction) {
    controller->setWalkDirection(toBullet(direction));
}

void PhysicsCharacter::jump() {
    controller->jump();
}

void PhysicsCharacter::warpCharacter(Vector3 position) {
    controller->warp(toBullet(position));
    // Copies the new origin to the entity at once instead of waiting for the next Update.
    Update();
}

bool PhysicsCharacter::onGround() {
    return controller->onGround();
}

void PhysicsCharacter::setMaxJumpHeight(double height) {
    controller->setMaxJumpHeight(f(height));
}

void PhysicsCharacter::setFallSpeed(double speed) {
    controller->setFallSpeed(f(speed));
}

void PhysicsCharacter::setJumpSpeed(double speed) {
    controller->setJumpSpeed(f(speed));
}

// Type 0 is used for the chassis body. vehicle stays null until the physics scene makes it, and
// the wheel, drive and warp methods check for that.
PhysicsVehicle::PhysicsVehicle(SceneEntity* entity, double mass, double friction,
                               btDefaultVehicleRaycaster* rayCaster)
    : PhysicsSceneEntity(entity, 0, mass, friction, 1.0, false), rayCaster(rayCaster), vehicle(nullptr) {
    // This shared tuning is handed to every addWheel, which then overwrites several of its values
    // for each wheel.
    tuning.m_suspensionStiffness = btScalar(5.88);
    tuning.m_suspensionCompression = btScalar(0.83);
    tuning.m_suspensionDamping = btScalar(0.88);
    tuning.m_maxSuspensionTravelCm = btScalar(500.0);
    tuning.m_frictionSlip = btScalar(10.5);
    tuning.m_maxSuspensionForce = btScalar(6000.0);
}

// leaveScene runs first, so the vehicle is out of the world before it and its raycaster are freed.
// Wheel entities deleted elsewhere are null by now, and deleting null does nothing.
PhysicsVehicle::~PhysicsVehicle() {
    leaveScene();
    delete rayCaster;
    delete vehicle;
    for (PhysicsVehicleWheelInfo& wheel : wheels) delete wheel.wheelEntity;
    wheels.clear();
}

void PhysicsVehicle::Update() {
    if (vehicle) {
        for (size_t i = 0; i < wheels.size(); i++) {
            int index = static_cast<int>(i);
            // Passing true has Bullet use the chassis's interpolated transform. Index i of wheels
            // matches Bullet's wheel index because addWheel appends to both lists in step.
            vehicle->updateWheelTransform(index, true);
            if (wheels[i].wheelEntity)
                wheels[i].wheelEntity->setTransformByMatrixPure(
                    matrixFromBulletTransform(vehicle->getWheelInfo(index).m_worldTransform));
        }
    }
    // The chassis entity is updated last, from the body's own transform.
    PhysicsSceneEntity::Update();
}

void PhysicsVehicle::addWheel(SceneEntity* entity, Vector3 connection, Vector3 direction, Vector3 axle,
                              double suspensionRestLength, double wheelRadius, bool isFrontWheel,
                              double suspensionStiffness, double suspensionDamping,
                              double suspensionCompression, double wheelFriction, double rollInfluence) {
    if (!vehicle) {
        Logger::log("Tried to add a wheel to a vehicle that is in no physics scene\n");
        return;
    }
    // taken starts out true for a null entity or for the chassis entity. It then becomes true for
    // an entity that already shows a wheel, so the same entity passed twice is refused the second
    // time.
    bool taken = !entity || entity == sceneEntity.get();
    for (const PhysicsVehicleWheelInfo& wheel : wheels) taken = taken || wheel.wheelEntity == entity;
    if (taken) {
        // The vehicle deletes its wheel entities: each must be a separate entity of its own.
        Logger::log("Refused a wheel whose entity is missing or already part of the vehicle\n");
        return;
    }
    // Bullet appends the wheel, so its index equals the count of listed wheels before push_back.
    // With two wheels listed, the new wheel is index 2.
    vehicle->addWheel(toBullet(connection), toBullet(direction), toBullet(axle), f(suspensionRestLength),
                      f(wheelRadius), tuning, isFrontWheel);
    int index = static_cast<int>(wheels.size());
    btWheelInfo& info = vehicle->getWheelInfo(index);
    // These per-wheel values replace what tuning gave. suspensionDamping goes to the relaxation
    // damping and suspensionCompression to the compression damping.
    info.m_suspensionStiffness = f(suspensionStiffness);
    info.m_wheelsDampingRelaxation = f(suspensionDamping);
    info.m_wheelsDampingCompression = f(suspensionCompression);
    info.m_frictionSlip = f(wheelFriction);
    info.m_rollInfluence = f(rollInfluence);
    // Recorded only once Bullet holds the wheel, which keeps both lists the same length and in the
    // same order.
    wheels.push_back({index, entity});
}

// Clears every wheel that shows the entity. The Bullet wheel stays, and Update skips it from then
// on.
void PhysicsVehicle::wheelEntityGone(SceneEntity* entity) {
    for (PhysicsVehicleWheelInfo& wheel : wheels)
        if (wheel.wheelEntity == entity) wheel.wheelEntity = nullptr;
}

bool PhysicsVehicle::owns(const SceneEntity* entity) const {
    if (!entity) return false;
    for (const PhysicsVehicleWheelInfo& wheel : wheels)
        if (wheel.wheelEntity == entity) return true;
    return false;
}

void PhysicsVehicle::applyEngineForce(double force, unsigned int wheelIndex) {
    // Any index is also ignored while the Bullet vehicle does not exist yet.
    if (vehicle && wheelIndex < wheels.size())
        vehicle->applyEngineForce(f(force), static_cast<int>(wheelIndex));
}

void PhysicsVehicle::setSteeringValue(double value, unsigned int wheelIndex) {
    if (vehicle && wheelIndex < wheels.size())
        vehicle->setSteeringValue(f(value), static_cast<int>(wheelIndex));
}

void PhysicsVehicle::setBrake(double value, unsigned int wheelIndex) {
    if (vehicle && wheelIndex < wheels.size()) vehicle->setBrake(f(value), static_cast<int>(wheelIndex));
}

void PhysicsVehicle::warpVehicle(Vector3 position) {
    if (!vehicle) {
        Logger::log("Tried to warp a vehicle that is in no physics scene\n");
        return;
    }
    btTransform transform;
    // The identity basis drops any rotation the chassis had.
    transform.setIdentity();
    transform.setOrigin(toBullet(position));
    btRigidBody* chassis = vehicle->getRigidBody();
    // Acts on the chassis body that the Bullet vehicle holds, then zeroes both velocities so that
    // no motion carries over from before the warp.
    chassis->setCenterOfMassTransform(transform);
    chassis->setLinearVelocity(btVector3(0, 0, 0));
    chassis->setAngularVelocity(btVector3(0, 0, 0));
}

} // namespace Facet
