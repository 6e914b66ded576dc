// The records that tie a scene entity to a body of a physics scene's dynamics world and carry the
// simulated pose back to the entity: a rigid body, a kinematic character on a ghost object, and a
// raycast vehicle whose wheels are shown by scene entities of their own. The records add nothing to a
// world themselves; the physics scene does that and takes it out again before deleting them, or first
// thing when a script deletes one it lists (CollisionSceneEntity).
#pragma once

#include <vector>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletDynamics/Character/btKinematicCharacterController.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include "FacetCollisionSceneEntity.h"
#include "FacetVector3.h"

namespace Facet {

class SceneEntity;

class PhysicsSceneEntity : public CollisionSceneEntity {
public:
    // Type 4 (the characters' type) gets a capsule and no body; a type that gives no shape gets no
    // body either (logged). The body starts at the entity's world transform.
    PhysicsSceneEntity(SceneEntity* entity, int type, double mass, double friction, double restitution,
                       bool compound = false);
    ~PhysicsSceneEntity() override;

    // The body's world transform replaces the entity's matrix.
    void Update() override;

    // The entity; null once it is deleted, which only a record that no scene lists outlives.
    SceneEntity* getSceneEntity() const { return sceneEntity.get(); }
    int getType() const { return type; }
    btRigidBody* getRigidBody() const { return rigidBody; }
    double getMass() const { return mass; }

    // Each does nothing for a record without a body; none wakes a sleeping body.
    void setFriction(double friction);
    void setMass(double newMass);
    void setVelocity(Vector3 velocity);
    void setSpin(Vector3 spin);
    void applyImpulse(Vector3 impulse, Vector3 point);
    // Moves the body to the position, with the entity's current world rotation or, when reset, none.
    void warpTo(Vector3 position, bool resetRotation);

    // The script's own flag; nothing here reads it.
    bool enabled;
    btRigidBody* rigidBody;

protected:
    double mass;
    btDefaultMotionState* motionState;
};

class PhysicsCharacter : public PhysicsSceneEntity {
public:
    PhysicsCharacter(SceneEntity* entity, double mass, double friction, double stepHeight);
    ~PhysicsCharacter() override;

    // The ghost object's position becomes the entity's; its rotation never changes.
    void Update() override;

    void setWalkDirection(Vector3 direction);
    void jump();
    // Moves the character and its entity at once.
    void warpCharacter(Vector3 position);
    bool onGround();
    void setMaxJumpHeight(double height);
    void setFallSpeed(double speed);
    void setJumpSpeed(double speed);

    btKinematicCharacterController* controller;
    btPairCachingGhostObject* ghostObject;
};

struct PhysicsVehicleWheelInfo {
    int32_t wheelIndex;
    // Null once the entity was deleted elsewhere.
    SceneEntity* wheelEntity;
};

class PhysicsVehicle : public PhysicsSceneEntity {
public:
    // Owns the raycaster; the physics scene makes the Bullet vehicle when it adds the record.
    PhysicsVehicle(SceneEntity* entity, double mass, double friction, btDefaultVehicleRaycaster* rayCaster);
    // Deletes the raycaster, the Bullet vehicle and the wheels' scene entities.
    ~PhysicsVehicle() override;

    // Each wheel entity takes its wheel's world transform, then the chassis entity its body's.
    void Update() override;

    // The vehicle owns the wheel entity from here on. Refused (logged) before the scene has made the
    // Bullet vehicle, for a null entity, and for an entity that already shows a wheel or the chassis.
    void addWheel(SceneEntity* entity, Vector3 connection, Vector3 direction, Vector3 axle,
                  double suspensionRestLength, double wheelRadius, bool isFrontWheel,
                  double suspensionStiffness = 20.0, double suspensionDamping = 1.0,
                  double suspensionCompression = 4.0, double wheelFriction = 10000.0,
                  double rollInfluence = 0.5);
    // The per-wheel operations ignore an index at or above the number of wheels.
    void applyEngineForce(double force, unsigned int wheelIndex);
    void setSteeringValue(double value, unsigned int wheelIndex);
    void setBrake(double value, unsigned int wheelIndex);
    // Moves the chassis to the position with no rotation and stops it.
    void warpVehicle(Vector3 position);

    const std::vector<PhysicsVehicleWheelInfo>& getWheels() const { return wheels; }
    // A wheel entity deleted elsewhere: its wheel keeps turning in the world but no entity shows it,
    // and the vehicle no longer deletes it.
    void wheelEntityGone(SceneEntity* entity);
    // Whether the vehicle deletes that wheel entity, or that raycaster, with itself now: the binding
    // notes what a script hands over with the vehicle's lifetime token, and refuses it to a second
    // owner and to the script's deletion.
    bool owns(const SceneEntity* entity) const;
    bool owns(const btDefaultVehicleRaycaster* caster) const { return caster && caster == rayCaster; }
    std::weak_ptr<const void> getLifetime() { return lifetime.watch(); }
    // The binding notes the part of each class whose field addresses it hands a script (TargetNote):
    // a tween on the tuning writes nothing once the vehicle is deleted.
    bool targetsNoted(const void* part, size_t bytes) const { return targetNote.covers(this, part, bytes); }
    void noteTargets(const void* part, size_t bytes) { targetNote.note(this, part, bytes, getLifetime()); }

    btRaycastVehicle::btVehicleTuning tuning;
    btDefaultVehicleRaycaster* rayCaster;
    btRaycastVehicle* vehicle;

protected:
    std::vector<PhysicsVehicleWheelInfo> wheels;

private:
    Lifetime lifetime;
    TargetNote targetNote;
};

} // namespace Facet
