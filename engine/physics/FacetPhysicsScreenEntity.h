// The pieces of the 2D physics screen: the record that binds one screen entity to one Box2D body with
// one fixture and copies the pose between them, the event that reports a contact, and the holder of a
// joint. Screen units go to Box2D divided by the record's worldScale and come back multiplied by it;
// angles are degrees on the entity and radians on the body; forces, impulses and velocities pass
// unscaled.
//
// A record borrows its entity. A screen lists the records it makes and deletes them with itself or
// with their entities; one it takes off (removePhysicsChild) is the caller's, and from then on follows
// its entity only while the entity lives (getScreenEntity gives null once it is deleted). A record a
// script deletes while its screen lists it leaves the screen first, and its body the world, as if the
// screen had taken it off; its entity stays on the screen. Since a screen deletes records a script may
// still hold the addresses of, the records alive are known (isLive), and the binding refuses any other
// address given as a record.
#pragma once

#include <cstdint>

#include <box2d/box2d.h>

#include "FacetEvent.h"
#include "FacetLifetime.h"
#include "FacetVector2.h"

namespace Facet {

class PhysicsScreen;
class ScreenEntity;

class PhysicsScreenEntity {
public:
    // Shape codes: 1 box of the entity's size times its compound scale, 2 circle of half its width,
    // 3 one convex polygon from a screen mesh's vertices, anything else no shape (a body without a
    // fixture). A shape Box2D cannot take gives none (logged). A world that is stepping makes no body:
    // the record keeps its settings and awaits one, which makeAwaitedBody makes once the step is over.
    PhysicsScreenEntity(ScreenEntity* entity, b2World* world, double worldScale, int entType, bool isStatic,
                        double friction, double density, double restitution, bool isSensor,
                        bool fixedRotation);
    // Leaves the screen that lists it, then destroys the fixture and the body it still holds (unless
    // the world is stepping), then the shape.
    virtual ~PhysicsScreenEntity();

    // Null once the entity is deleted.
    ScreenEntity* getScreenEntity() const { return screenEntity.get(); }

    // Once per step, before the world steps: the entity follows the body, or for a collision-only
    // record the body follows the entity's world pose.
    void Update();

    void applyTorque(double torque);
    void applyForce(Vector2 force);
    void setTransform(Vector2 pos, double angle);

    // Forgets the body and fixture without destroying them, or the body it awaits: the screen takes
    // the body out of its world itself, so a later delete of the record destroys nothing twice.
    void releaseBody();

    // Whether a record, of whatever class, lives at this address: made and not yet deleted.
    static bool isLive(const PhysicsScreenEntity* record) { return live.contains(record); }

    // Whether the record was made while its world stepped and has not made its body yet.
    bool awaitsBody() const { return bodyAwaited; }
    // Makes the awaited body (from the entity's pose now) and its fixture; false, making nothing, when
    // the record awaits none or the world still steps.
    bool makeAwaitedBody();

    b2Fixture* fixture;
    b2Body* body;
    b2Shape* shape;
    bool collisionOnly;
    double worldScale;

protected:
    Watched<ScreenEntity> screenEntity;

private:
    friend class PhysicsScreen;
    void makeBody();

    // The screen that lists the record; null for one no screen lists.
    PhysicsScreen* screen;

    // The constructor's settings, for a body made later.
    b2World* world;
    int entType;
    bool isStatic;
    double friction;
    double density;
    double restitution;
    bool isSensor;
    bool fixedRotation;
    bool bodyAwaited;

    // The records alive, of every class.
    static LiveSet live;
};

// A contact between two tracked entities: code 0 when it begins and after each solve, code 1 when it
// ends. Points are in screen units, normals unscaled. A listener may delete either entity: the listeners
// after it then read null for it.
class PhysicsScreenEvent : public Event {
public:
    PhysicsScreenEvent();
    ~PhysicsScreenEvent() override;

    // Null when the report names none, or once it is deleted.
    ScreenEntity* getFirstEntity() const { return firstEntity.get(); }
    ScreenEntity* getSecondEntity() const { return secondEntity.get(); }
    void setEntities(ScreenEntity* first, ScreenEntity* second);
    Vector2 localCollisionNormal;
    Vector2 worldCollisionNormal;
    Vector2 localCollisionPoint;
    Vector2 worldCollisionPoint;
    double impactStrength;
    double frictionStrength;

private:
    Watched<ScreenEntity> firstEntity;
    Watched<ScreenEntity> secondEntity;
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
