// A collision scene whose world is a Bullet dynamics world: it steps the world once per frame in
// fixed steps of 1/60 s, keeps rigid bodies, kinematic characters and raycast vehicles as physics
// records, reports every penetrating contact point as a PhysicsSceneEvent (code 0) through its own
// dispatcher, and links bodies with hinge and six-degree-of-freedom constraints.
//
// A record leaves the world before it is deleted, with its vehicle, its action and every constraint
// on its body; records of type 4 (no body) are passed over by the operations that need one. Rays and
// contact tests of the collision scene find the physics records by their bodies.
//
// A contact listener may remove or delete a tracked entity: its record leaves the world at once, with
// its constraints, and the points of that step still to be reported about it are not. A listener may
// even delete the scene while the world steps: the records leave the world at once, the world itself
// outlives the scene until its step returns, and nothing more is reported.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <btBulletDynamicsCommon.h>

#include "FacetCollisionScene.h"
#include "FacetEvent.h"
#include "FacetPhysicsSceneEntity.h"

namespace Facet {

class PhysicsSceneEvent : public Event {
public:
    PhysicsSceneEvent();
    ~PhysicsSceneEvent() override;

    PhysicsSceneEntity* entityA;
    PhysicsSceneEntity* entityB;
    double appliedImpulse;
    Vector3 positionOnA;
    Vector3 positionOnB;
    Vector3 worldNormalOnB;
};

// A holder of a constraint that the scene made. The scene deletes the constraint when either body
// leaves the world or the scene goes; the holder then does nothing and reads an angle of 0.
class PhysicsHingeConstraint {
public:
    void setLimits(double minLimit, double maxLimit);
    double getAngle();
    bool isAlive() const { return !lifetime.expired(); }

    btHingeConstraint* btConstraint = nullptr;
    std::weak_ptr<const void> lifetime;
};

class PhysicsGenericConstraint {
public:
    void setLinearLowerLimit(Vector3 limit);
    void setLinearUpperLimit(Vector3 limit);
    void setAngularLowerLimit(Vector3 limit);
    void setAngularUpperLimit(Vector3 limit);
    bool isAlive() const { return !lifetime.expired(); }

    btGeneric6DofConstraint* btGenericConstraint = nullptr;
    std::weak_ptr<const void> lifetime;
};

void worldTickCallback(btDynamicsWorld* world, btScalar timeStep);

class PhysicsScene : public CollisionScene {
public:
    // A maximum of sub-steps below 1 allows one internal step per update.
    PhysicsScene(int maxSubSteps = 0, Vector3 size = Vector3(200, 200, 200), bool virtualScene = false);
    ~PhysicsScene() override;

    void initPhysicsScene(Vector3 size);

    // Each record shows the last step, the world steps by the core's frame time, then the collision
    // scene's update. Returns without touching the scene again when a listener deleted it meanwhile.
    void Update() override;
    // Reports the penetrating contact points of the last step; stops when a listener deletes the scene.
    void processWorldCollisions();

    void setGravity(Vector3 gravity);
    btDiscreteDynamicsWorld* getPhysicsWorld() const { return physicsWorld; }

    // Refused (null, logged) for a type that gives no shape. A record of type 4 joins the lists but
    // not the world: it has no body.
    PhysicsSceneEntity* addPhysicsChild(SceneEntity* newEntity, int type = 0, double mass = 0.0,
                                        double friction = 1.0, double restitution = 0.0, int group = 1,
                                        bool compound = false);
    PhysicsSceneEntity* trackPhysicsChild(SceneEntity* newEntity, int type = 0, double mass = 0.0,
                                          double friction = 1.0, double restitution = 0.0, int group = 1,
                                          bool compound = false);
    PhysicsCharacter* addCharacterChild(SceneEntity* newEntity, double mass, double friction, double stepSize,
                                        int group = 1);
    PhysicsVehicle* addVehicleChild(SceneEntity* newEntity, double mass, double friction, int group = 1);

    // Takes the record out of the world and the lists and deletes it, then the entity out of the
    // collision scene.
    void removePhysicsChild(SceneEntity* entity);
    // Takes the character out of the world and the lists; the caller owns it from then on. A
    // character this scene does not list: nothing.
    void removeCharacterChild(PhysicsCharacter* character);
    void removeEntity(SceneEntity* entity) override;

    // The last record following the entity.
    PhysicsSceneEntity* getPhysicsEntityBySceneEntity(SceneEntity* entity);
    PhysicsSceneEntity* getPhysicsEntityByCollisionObject(btCollisionObject* object);

    void applyImpulse(SceneEntity* entity, Vector3 impulse, Vector3 point);
    void warpEntity(SceneEntity* entity, Vector3 position, bool resetRotation = false);
    void setSpin(SceneEntity* entity, Vector3 spin);
    void setVelocity(SceneEntity* entity, Vector3 velocity);
    void wakeUp(SceneEntity* entity);

    // Null when an entity has no record with a body.
    PhysicsHingeConstraint* createHingeJoint(SceneEntity* entity1, SceneEntity* entity2, Vector3 pivot1,
                                             Vector3 axis1, Vector3 pivot2, Vector3 axis2, double minHinge,
                                             double maxHinge);
    PhysicsHingeConstraint* createHingeConstraint(SceneEntity* entity, Vector3 pivot, Vector3 axis,
                                                  double minHinge, double maxHinge);
    PhysicsGenericConstraint* createGenericConstraint(SceneEntity* entity);

    int getNumPhysicsChildren() const { return static_cast<int>(physicsChildren.size()); }
    int getNumConstraints() const { return static_cast<int>(constraints.size()); }

protected:
    // A vehicle whose wheel entity is gone lets go of the wheel; then every record following the entity
    // leaves the world and is deleted (the collision scene's hook).
    void entityGone(SceneEntity* entity) override;
    void leaveWorld(CollisionSceneEntity* child) override;

    int maxSubSteps;
    btDiscreteDynamicsWorld* physicsWorld;
    btSequentialImpulseConstraintSolver* solver;
    btDbvtBroadphase* broadphase;
    btGhostPairCallback* ghostPairCallback;
    std::vector<PhysicsSceneEntity*> physicsChildren;

private:
    struct OwnedConstraint {
        btTypedConstraint* constraint;
        std::shared_ptr<const void> lifetime;
    };
    // The record following the entity that has a body, or null.
    btRigidBody* bodyOf(SceneEntity* entity);
    void addConstraint(btTypedConstraint* constraint, std::shared_ptr<const void>& lifetime);
    // Limits the hinge, adds it to the world and hands out its holder.
    PhysicsHingeConstraint* holdHinge(btHingeConstraint* hinge, double minHinge, double maxHinge);
    // Takes every constraint on the body (every one when null) out of the world and deletes it.
    void dropConstraints(btRigidBody* body);
    // Appends a new record to both lists; forget takes it out of the physics list.
    void keep(PhysicsSceneEntity* child);
    void forget(PhysicsSceneEntity* child);
    // Takes the physics record's objects (character, vehicle, constraints, body) out of the world.
    void takeOutOfWorld(PhysicsSceneEntity* record);
    PhysicsSceneEntity* recordOf(const btCollisionObject* body) const;

    // The dynamics world and what it runs on, deleted world first.
    struct WorldParts {
        ~WorldParts();
        btDiscreteDynamicsWorld* world = nullptr;
        btSequentialImpulseConstraintSolver* solver = nullptr;
        btDbvtBroadphase* broadphase = nullptr;
        btGhostPairCallback* ghostPairCallback = nullptr;
        btCollisionDispatcher* dispatcher = nullptr;
        btDefaultCollisionConfiguration* collisionConfiguration = nullptr;
    };
    // One record per step in progress, innermost first. A scene deleted during a step leaves its world
    // to the outermost one, which deletes it once Bullet returns.
    struct Step {
        Step* outer = nullptr;
        bool sceneAlive = true;
        std::unique_ptr<WorldParts> leftBehind;
    };

    // Notes that the object left the world while contact points are being reported.
    void leftWorld(const btCollisionObject* object);
    bool hasLeft(const btCollisionObject* object) const;

    std::vector<OwnedConstraint> constraints;
    // The processWorldCollisions calls in progress, and the world objects that left while any runs:
    // the points still to be reported about those are dropped.
    int reporting = 0;
    std::vector<const btCollisionObject*> leftWhileReporting;
    // Each record's body, for the contact reports' lookups of every step.
    std::unordered_map<const btCollisionObject*, PhysicsSceneEntity*> recordOfBody;
    Step* activeStep = nullptr;
};

} // namespace Facet
