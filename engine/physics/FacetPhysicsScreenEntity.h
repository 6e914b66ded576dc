// The pieces of the 2D physics screen: the record that binds one screen entity to one Box2D body with
// one fixture and copies the pose between them, the event that reports a contact, and the holder of a
// joint. Screen units go to Box2D divided by the record's worldScale and come back multiplied by it;
// angles are degrees on the entity and radians on the body; forces, impulses and velocities pass
// unscaled.
#pragma once

#include <cstdint>

#include <box2d/box2d.h>

#include "FacetEvent.h"
#include "FacetVector2.h"

namespace Facet {

class ScreenEntity;

class PhysicsScreenEntity {
public:
    // Shape codes: 1 box of the entity's size times its compound scale, 2 circle of half its width,
    // 3 one convex polygon from a screen mesh's vertices, anything else no shape (a body without a
    // fixture). A world that is stepping makes no body: the record then has none and says so in the
    // log, as it does for a shape Box2D cannot take.
    PhysicsScreenEntity(ScreenEntity* entity, b2World* world, double worldScale, int entType, bool isStatic,
                        double friction, double density, double restitution, bool isSensor,
                        bool fixedRotation);
    // Destroys the fixture and the body it still holds (unless the world is stepping), then the shape.
    virtual ~PhysicsScreenEntity();

    ScreenEntity* getScreenEntity() const { return screenEntity; }

    // Once per step, before the world steps: the entity follows the body, or for a collision-only
    // record the body follows the entity's world pose.
    void Update();

    void applyTorque(double torque);
    void applyForce(Vector2 force);
    void setTransform(Vector2 pos, double angle);

    // Forgets the body and fixture without destroying them: the screen calls it once it has taken the
    // body out of its world (or left it there because the world was stepping), so a later delete of
    // the record destroys nothing twice.
    void releaseBody();

    b2Fixture* fixture;
    b2Body* body;
    b2Shape* shape;
    bool collisionOnly;
    double worldScale;

protected:
    ScreenEntity* screenEntity;
};

// A contact between two tracked entities: code 0 when it begins and after each solve, code 1 when it
// ends. Points are in screen units, normals unscaled.
class PhysicsScreenEvent : public Event {
public:
    PhysicsScreenEvent();
    ~PhysicsScreenEvent() override;

    ScreenEntity* getFirstEntity() const { return firstEntity; }
    ScreenEntity* getSecondEntity() const { return secondEntity; }

    ScreenEntity* firstEntity;
    ScreenEntity* secondEntity;
    Vector2 localCollisionNormal;
    Vector2 worldCollisionNormal;
    Vector2 localCollisionPoint;
    Vector2 worldCollisionPoint;
    double impactStrength;
    double frictionStrength;
};

// A joint of a physics screen's world; the world owns the joint, the caller the holder.
class PhysicsJoint {
public:
    PhysicsJoint();
    virtual ~PhysicsJoint();

    b2Joint* joint;
    // Which joint of its screen this is: the screen forgets joints that Box2D ended with a body, and a
    // holder whose serial the screen no longer knows destroys nothing.
    uint64_t serial;
};

} // namespace Facet
