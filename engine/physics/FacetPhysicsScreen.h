// A 2D screen with a Box2D world behind it. Tracked screen entities each get a record with a body; the
// screen steps the world once per drawn frame, moves the entities to their bodies (or collision-only
// bodies to their entities) and reports contacts between tracked entities as PhysicsScreenEvents
// through its own dispatcher. Forces, velocities, queries and joints are addressed by screen entity.
//
// Box2D refuses changes while it steps, and contact reports run inside the step. A contact listener
// may still remove or delete a tracked entity: its touching contacts end at once (reported), nothing
// more is reported about it, and its body leaves the world, with its joints, right after the step. A
// body tracked from a listener is made right after the step. Joints and transforms asked for from a
// listener are refused with a log line instead of aborting. A listener may even delete the screen:
// the world then outlives it until its step returns, and the rest of that step reports to no one.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <memory>
#include <vector>

#include <box2d/box2d.h>

#include "FacetPhysicsScreenEntity.h"
#include "FacetScreen.h"
#include "FacetVector2.h"

namespace Facet {

class ScreenEntity;

class PhysicsScreen : public Screen, private b2ContactListener, private b2DestructionListener {
public:
    // worldScale 10, 1/60 s per step.
    PhysicsScreen();
    PhysicsScreen(double worldScale, double freq);
    // Deletes the records (contact reports raised meanwhile are not dispatched), then the world. Called
    // from a contact report, it leaves the world to the step in progress, which deletes it once Box2D
    // returns.
    ~PhysicsScreen() override;

    void init(double worldScale, double physicsTimeStep, int physicsIterations, Vector2 physicsGravity);

    void handleEvent(Event* event) override;
    void Shutdown() override;
    // Each record's Update, then one step of the world. Returns without touching the screen again when
    // a contact listener deleted it during the step.
    void Update() override;

    void setGravity(Vector2 newGravity);

    PhysicsScreenEntity* trackPhysicsChild(ScreenEntity* newEntity, int entType, bool isStatic,
                                           double friction, double density, double restitution, bool isSensor,
                                           bool fixedRotation);
    PhysicsScreenEntity* addPhysicsChild(ScreenEntity* newEntity, int entType, bool isStatic, double friction,
                                         double density, double restitution, bool isSensor,
                                         bool fixedRotation);
    PhysicsScreenEntity* trackCollisionChild(ScreenEntity* newEntity, int entType);
    PhysicsScreenEntity* addCollisionChild(ScreenEntity* newEntity, int entType);
    // Takes the entity's body out of the world and its record out of the list (the record is not
    // deleted and forgets its body; it is the caller's from then on), then the entity off the screen.
    // The end reports of its touching contacts name the entity. Called while the world steps, the
    // body leaves right after the step. An untracked entity: nothing.
    void removePhysicsChild(ScreenEntity* entityToRemove);
    ScreenEntity* removeChild(ScreenEntity* entityToRemove) override;

    PhysicsScreenEntity* getPhysicsByScreenEntity(ScreenEntity* ent);
    PhysicsScreenEntity* getPhysicsEntityByFixture(b2Fixture* fixture);
    PhysicsScreenEntity* getPhysicsEntityByShape(b2Shape* shape);

    ScreenEntity* getEntityAtPosition(double x, double y);
    bool testEntityAtPosition(ScreenEntity* ent, double x, double y);
    bool testEntityCollision(ScreenEntity* ent1, ScreenEntity* ent2);
    Vector2 getVelocity(ScreenEntity* ent);

    void applyForce(ScreenEntity* ent, double fx, double fy);
    void applyImpulse(ScreenEntity* ent, double fx, double fy);
    void setVelocity(ScreenEntity* ent, double fx, double fy);
    void setVelocityX(ScreenEntity* ent, double fx);
    void setVelocityY(ScreenEntity* ent, double fy);
    void setSpin(ScreenEntity* ent, double spin);
    void wakeUp(ScreenEntity* ent);
    void setTransform(ScreenEntity* ent, Vector2 pos, double angle);

    // Null when either entity is untracked or has no body; a holder without a joint when the world
    // is stepping or Box2D would refuse the settings (logged).
    PhysicsJoint* createDistanceJoint(ScreenEntity* ent1, ScreenEntity* ent2, bool collideConnected);
    PhysicsJoint* createRevoluteJoint(ScreenEntity* ent1, ScreenEntity* ent2, double ax, double ay,
                                      bool collideConnected, bool enableLimit, double lowerLimit,
                                      double upperLimit, bool motorEnabled, double motorSpeed,
                                      double maxTorque);
    PhysicsJoint* createPrismaticJoint(ScreenEntity* ent1, ScreenEntity* ent2, Vector2 worldAxis, double ax,
                                       double ay, bool collideConnected, double lowerTranslation,
                                       double upperTranslation, bool enableLimit, double motorSpeed,
                                       double motorForce, bool motorEnabled);
    // Destroys the holder's joint unless Box2D already ended it with one of its bodies.
    void destroyJoint(PhysicsJoint* joint);
    // Destroys the joint when it is one of this world's joints.
    void destroyMouseJoint(b2MouseJoint* mJoint);

    // The world's contact reports; public so that a script can raise one as the world would.
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

    double getWorldScale() const { return worldScale; }
    double getTimeStep() const { return timeStep; }
    int getIterations() const { return iterations; }
    b2World* getWorld() const { return world; }
    int getNumPhysicsChildren() const {
        return static_cast<int>(physicsChildren.size() - departedRecords.size());
    }
    int getNumContacts() const { return static_cast<int>(contacts.size()); }

protected:
    // A tracked entity deleted without removePhysicsChild takes its record with it (the body leaves
    // the world, right after the step when one is in progress), so that no step or contact report
    // reaches the entity's memory.
    void entityGone(ScreenEntity* entity) override;

    double worldScale;
    // In tracking order. Read it after dropDepartedRecords().
    std::vector<PhysicsScreenEntity*> physicsChildren;
    std::vector<b2Contact*> contacts;
    b2World* world;
    double timeStep;
    int iterations;

private:
    friend class PhysicsScreenEntity;
    // Takes out of physicsChildren the records that left since the last call: deleting n tracked
    // entities one by one then costs one pass instead of n.
    void dropDepartedRecords();
    // The record leaves the lists (physicsChildren at the next dropDepartedRecords) and is no longer
    // this screen's; it lets go of its body, which is returned for retireBody.
    b2Body* unlist(PhysicsScreenEntity* record, const ScreenEntity* entity);
    // A record this screen lists is being deleted (by a script): it leaves as removePhysicsChild takes
    // it off, and its entity stays on the screen.
    void recordDeleted(PhysicsScreenEntity* record);
    // A body whose record has left (the record no longer holds it): its touching contacts end at
    // once, each reported with the leaving entity (while it lives; null for one being deleted), and
    // Box2D's reports about it are no longer dispatched. It leaves the world at the next settleWorld.
    // False when a listener deleted the screen meanwhile.
    bool retireBody(b2Body* body, ScreenEntity* entity);
    // Once the world is neither stepping nor ending contacts: destroys the retired bodies (with their
    // joints) and makes the bodies that records made during a step await.
    void settleWorld();
    // Whether either body of the contact was retired.
    bool retired(b2Contact* contact) const;
    // The body of the entity's record; null when it has no record or the record no body.
    b2Body* bodyOf(ScreenEntity* ent);
    void SayGoodbye(b2Joint* joint) override;
    void SayGoodbye(b2Fixture*) override {}
    ScreenEntity* entityOfFixture(b2Fixture* fixture);
    // Whether any listener is registered for the code; reports for codes nobody listens to are
    // not built.
    bool listensFor(int eventCode) const;
    // False (and a log line naming the operation) while the world steps.
    bool worldUnlocked(const char* operation) const;
    PhysicsJoint* makeJoint(const b2JointDef& def);
    // The bodies of two tracked entities a joint may link; false when one has none, or (logged) when
    // both are the same body.
    bool jointBodies(ScreenEntity* ent1, ScreenEntity* ent2, b2Body*& a, b2Body*& b);
    // The report of a touching contact: its entities, normals and points in screen units. With the
    // solver's impulse, the point is the manifold's first point and the strengths are the largest
    // impulses of its points; without, the manifold's own point and strengths of 0.
    PhysicsScreenEvent* contactEvent(b2Contact* contact, const b2ContactImpulse* impulse);

    // The world's contact listener: it hands each report to the screen while the screen lives. Box2D
    // keeps the listener's address for the whole of a step, so this object, not the screen, is what
    // the world calls.
    class ContactRelay : public b2ContactListener {
    public:
        explicit ContactRelay(b2ContactListener* screen) : screen(screen) {}
        void BeginContact(b2Contact* contact) override {
            if (screen) screen->BeginContact(contact);
        }
        void EndContact(b2Contact* contact) override {
            if (screen) screen->EndContact(contact);
        }
        void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override {
            if (screen) screen->PostSolve(contact, impulse);
        }
        // Null once the screen is deleted.
        b2ContactListener* screen;
    };
    // The step in progress. A screen deleted from one of its reports hands over its world and relay
    // here; the step deletes both when Box2D returns.
    struct Step {
        std::unique_ptr<ContactRelay> relay;
        std::unique_ptr<b2World> world;
    };

    // Each tracked entity's records, in tracking order, so that a deleted entity's records are found
    // without walking the list.
    std::unordered_map<const ScreenEntity*, std::vector<PhysicsScreenEntity*>> recordsOf;
    // Records that left and are still in physicsChildren (compared by address only).
    std::vector<const PhysicsScreenEntity*> departedRecords;
    // Set when destruction begins: contact reports are no longer dispatched.
    bool destroying;
    // Bodies whose records left, still in the world until settleWorld (at once unless it is busy).
    std::vector<b2Body*> retiredBodies;
    // Set when a record awaits its body (tracked while the world stepped).
    bool bodiesAwaited;
    // The contact whose begin report is being dispatched (not yet in contacts); null once a body of it
    // is retired meanwhile, which ends it.
    b2Contact* beginning;
    // The retireBody calls dispatching end reports: while any runs, bodies stay in the world and the
    // world does not step.
    int endingContacts;
    std::unique_ptr<ContactRelay> relay;
    // Non-null while the world steps.
    Step* activeStep;
    // The joints this screen made and that still exist, each with the serial its holder carries.
    std::map<b2Joint*, uint64_t> liveJoints;
    uint64_t nextJointSerial;
};

} // namespace Facet
