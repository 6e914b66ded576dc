/*
 * Runs a Box2D world for a 2D screen, tracks the physics records of its entities, and turns
 * Box2D's contact callbacks into screen events: code 0 for begins and post-solve reports, code 1
 * for ends. A removed record is unlisted into departedRecords, which is pruned from
 * physicsChildren later. Its body goes to retiredBodies, whose touching contacts get their end
 * reports here before settleWorld destroys the bodies once no step or end dispatch is running. Any
 * listener may delete the screen or an entity, so dispatching code checks a LifeMark or Watched
 * handle afterwards. Joints carry serials so that a stale handle cannot end a newer joint.
 */
#include "FacetPhysicsScreen.h"

#include <algorithm>
#include <unordered_set>

#include "FacetLogger.h"
#include "FacetScreenEntity.h"

namespace Facet {

namespace {

constexpr double kDegreesToRadians = 0.017453292500000002; // 3.14159265 / 180

// Narrows to Box2D's float vector. Callers divide pixel values by worldScale first, so Box2D works
// in world units.
b2Vec2 toB2(double x, double y) {
    return b2Vec2(static_cast<float>(x), static_cast<float>(y));
}

} // namespace

PhysicsScreen::PhysicsScreen()
    : Screen(), worldScale(10), world(nullptr), timeStep(0), iterations(0), destroying(false),
      bodiesAwaited(false), beginning(nullptr), endingContacts(0), activeStep(nullptr), nextJointSerial(1) {
    // The member initializers leave world null so that init's guard lets this first call build it.
    init(10.0, static_cast<float>(1.0 / 60.0), 10, Vector2(0.0, 10.0));
}

PhysicsScreen::PhysicsScreen(double worldScale, double freq)
    : Screen(), worldScale(worldScale), world(nullptr), timeStep(0), iterations(0), destroying(false),
      bodiesAwaited(false), beginning(nullptr), endingContacts(0), activeStep(nullptr), nextJointSerial(1) {
    // freq is steps per second, so a freq of 30 gives a time step of 1/30 s.
    init(worldScale, 1.0 / freq, 10, Vector2(0.0, 10.0));
}

void PhysicsScreen::init(double newWorldScale, double physicsTimeStep, int physicsIterations,
                         Vector2 physicsGravity) {
    // Only the first call takes effect. A later call changes nothing, not even the scale or the
    // step.
    if (world) return;
    worldScale = newWorldScale;
    timeStep = physicsTimeStep;
    iterations = physicsIterations;
    world = new b2World(toB2(physicsGravity.x, physicsGravity.y));
    world->SetAllowSleeping(true);
    // Box2D's contact callbacks reach this screen through the relay. The destructor can cut that
    // link (relay->screen) when the world has to outlive the screen.
    relay = std::make_unique<ContactRelay>(static_cast<b2ContactListener*>(this));
    world->SetContactListener(relay.get());
    // SayGoodbye then hears of the joints Box2D destroys along with a body.
    world->SetDestructionListener(this);
}

PhysicsScreen::~PhysicsScreen() {
    // Deleting a record ends its touching contacts, and Box2D reports each end: by then other records
    // may be gone, so nothing is dispatched from here on.
    destroying = true;
    // Departed records are removed from physicsChildren first, so the loop below deletes only
    // records this screen still lists.
    dropDepartedRecords();
    recordsOf.clear();
    // The world destroys the retired bodies with itself.
    retiredBodies.clear();
    if (activeStep) {
        // A contact listener deleted the screen while its world steps: Box2D goes on with the step
        // after this returns, so the world and the relay it calls stay until the step ends, and the
        // bodies stay in the world, which destroys them with itself.
        relay->screen = nullptr;
        world->SetDestructionListener(nullptr);
        // Each record lets go of its body, so deleting the records below leaves the stepping world
        // untouched.
        for (PhysicsScreenEntity* record : physicsChildren) record->releaseBody();
        activeStep->relay = std::move(relay);
        // The Step now owns the world. Update sees step.world set and returns without touching any
        // member.
        activeStep->world.reset(world);
        world = nullptr;
    }
    for (PhysicsScreenEntity* record : physicsChildren) {
        // Detached before deletion, just as unlist detaches a departed record.
        record->screen = nullptr;
        delete record;
    }
    physicsChildren.clear();
    contacts.clear();
    // world is null here when a Step took it, and deleting null does nothing.
    delete world;
    world = nullptr;
}

void PhysicsScreen::handleEvent(Event* event) {
    Screen::handleEvent(event);
}

void PhysicsScreen::Shutdown() {}

// Box2D forbids making or destroying bodies and joints while it steps or calls a listener. This
// logs the refused operation by name and tells the caller to give up.
bool PhysicsScreen::worldUnlocked(const char* operation) const {
    if (!world->IsLocked()) return true;
    Logger::log("%s refused: the physics world is stepping\n", operation);
    return false;
}

void PhysicsScreen::Update() {
    // A step asked for from inside a contact report would run inside the step itself, or among
    // bodies that are leaving.
    if (endingContacts > 0) {
        Logger::log("Physics step refused: contacts are being ended\n");
        return;
    }
    if (!worldUnlocked("Physics step")) return;
    // Departed records are dropped before each record's Update, so none that has left is touched.
    dropDepartedRecords();
    for (PhysicsScreenEntity* record : physicsChildren) record->Update();
    // A listener that deletes the screen parks the world and relay in this Step on the stack.
    // activeStep points to it only while the step runs.
    Step step;
    activeStep = &step;
    world->Step(static_cast<float>(timeStep), iterations, iterations);
    // Deleted by a listener: the step owns what is left of the world and deletes it on return.
    if (step.world) return;
    activeStep = nullptr;
    // Now that the world is unlocked, the bodies retired during the step are destroyed and awaited
    // bodies are built.
    settleWorld();
}

void PhysicsScreen::setGravity(Vector2 newGravity) {
    world->SetGravity(toB2(newGravity.x, newGravity.y));
}

PhysicsScreenEntity* PhysicsScreen::trackPhysicsChild(ScreenEntity* newEntity, int entType, bool isStatic,
                                                      double friction, double density, double restitution,
                                                      bool isSensor, bool fixedRotation) {
    // Before the new record: its address may be that of one deleted since.
    dropDepartedRecords();
    if (newEntity) newEntity->setPositionMode(1);
    auto* record = new PhysicsScreenEntity(newEntity, world, worldScale, entType, isStatic, friction, density,
                                           restitution, isSensor, fixedRotation);
    physicsChildren.push_back(record);
    // recordsOf keeps every record of an entity in the order they were made. Lookups by entity use
    // the front one.
    recordsOf[newEntity].push_back(record);
    record->screen = this;
    // A new body is woken so that it takes part in the next step.
    if (record->body) record->body->SetAwake(true);
    // Setting bodiesAwaited makes the next settleWorld offer makeAwaitedBody to every listed
    // record.
    if (record->awaitsBody()) bodiesAwaited = true;
    return record;
}

PhysicsScreenEntity* PhysicsScreen::addPhysicsChild(ScreenEntity* newEntity, int entType, bool isStatic,
                                                    double friction, double density, double restitution,
                                                    bool isSensor, bool fixedRotation) {
    Screen::addChild(newEntity);
    return trackPhysicsChild(newEntity, entType, isStatic, friction, density, restitution, isSensor,
                             fixedRotation);
}

PhysicsScreenEntity* PhysicsScreen::trackCollisionChild(ScreenEntity* newEntity, int entType) {
    // The record is a sensor with zero friction, density and restitution, and is flagged
    // collisionOnly after it is made.
    PhysicsScreenEntity* record = trackPhysicsChild(newEntity, entType, false, 0, 0, 0, true, false);
    record->collisionOnly = true;
    return record;
}

PhysicsScreenEntity* PhysicsScreen::addCollisionChild(ScreenEntity* newEntity, int entType) {
    Screen::addChild(newEntity);
    return trackCollisionChild(newEntity, entType);
}

// Takes the record out of the entity lookup and lists it as departed, so no lookup finds it again.
// It then detaches the record from this screen and from its body. The returned body is still in
// the world and is the caller's to retire. An entity left with no records is erased from
// recordsOf.
b2Body* PhysicsScreen::unlist(PhysicsScreenEntity* record, const ScreenEntity* entity) {
    auto tracked = recordsOf.find(entity);
    if (tracked != recordsOf.end()) {
        std::vector<PhysicsScreenEntity*>& records = tracked->second;
        records.erase(std::remove(records.begin(), records.end(), record), records.end());
        if (records.empty()) recordsOf.erase(tracked);
    }
    departedRecords.push_back(record);
    record->screen = nullptr;
    b2Body* body = record->body;
    record->releaseBody();
    return body;
}

void PhysicsScreen::removePhysicsChild(ScreenEntity* entityToRemove) {
    auto tracked = recordsOf.find(entityToRemove);
    if (tracked == recordsOf.end()) return;
    // The record is the caller's from here on, before any listener runs: a listener that deletes
    // this screen must not delete it too. It lets go of its body, which the screen takes out.
    b2Body* body = unlist(tracked->second.front(), entityToRemove);
    // A listener of the end reports may delete the screen, or the entity.
    Watched<ScreenEntity> entity(entityToRemove);
    // retireBody returns false when a listener deleted the screen, after which no member may be
    // touched.
    if (body && !retireBody(body, entityToRemove)) return;
    // A listener may have deleted the entity; it is removed as a child only if it still exists.
    if (entity.get()) Screen::removeChild(entityToRemove);
    settleWorld();
}

// Unlike removePhysicsChild, this unlists this exact record rather than the entity's first one,
// and leaves the entity among the screen's children.
void PhysicsScreen::recordDeleted(PhysicsScreenEntity* record) {
    ScreenEntity* entity = record->getScreenEntity();
    b2Body* body = unlist(record, entity);
    if (body && !retireBody(body, entity)) return;
    settleWorld();
}

void PhysicsScreen::entityGone(ScreenEntity* entity) {
    // Out of the children before any listener runs: one that deletes this screen must not find
    // the dying entity among the children an owning screen deletes.
    Screen::entityGone(entity);
    auto tracked = recordsOf.find(entity);
    if (tracked == recordsOf.end()) return;
    std::vector<PhysicsScreenEntity*> records;
    // Swapped out and erased first, so unlist finds no entry and the lookup is gone before any
    // listener runs.
    records.swap(tracked->second);
    recordsOf.erase(tracked);
    // Each record is listed as departed, so that no lookup finds it, and deleted before the end
    // reports of its contacts name null in place of the entity. A listener of those reports may
    // delete this screen, which deletes the records still listed.
    for (PhysicsScreenEntity* record : records) {
        b2Body* body = unlist(record, entity);
        delete record;
        // Passing nullptr makes the end reports name null in place of the dying entity. False
        // means the screen was deleted.
        if (body && !retireBody(body, nullptr)) return;
    }
    settleWorld();
}

bool PhysicsScreen::retireBody(b2Body* body, ScreenEntity* entity) {
    // Its touching contacts end here, in Box2D's order (that of DestroyBody); those ended already
    // (the other body left first) are not listed any more.
    std::vector<b2Contact*> ending;
    for (b2ContactEdge* edge = body->GetContactList(); edge; edge = edge->next) {
        b2Contact* contact = edge->contact;
        // Contacts that never touched were never listed, so they get no end report.
        if (!contact->IsTouching()) continue;
        auto listed = std::find(contacts.begin(), contacts.end(), contact);
        if (listed != contacts.end()) {
            contacts.erase(listed);
            ending.push_back(contact);
        } else if (contact == beginning) {
            beginning = nullptr;
            ending.push_back(contact);
        }
    }
    // Listed before any dispatch, so retired() makes Box2D's own callbacks skip this body's
    // contacts from now on.
    retiredBodies.push_back(body);
    // With no end listener there is nothing to dispatch, and the body simply waits for
    // settleWorld.
    if (ending.empty() || !listensFor(1)) return true;
    // Listeners may retire further bodies and delete the entity; the world keeps every body until
    // the outermost call is done, so the contacts stay valid.
    LifeMark self(this);
    Watched<ScreenEntity> leaving(entity);
    // While this is above zero, Update and settleWorld hold off, so no body is destroyed while the
    // contacts in ending are still being read.
    endingContacts++;
    for (b2Contact* contact : ending) {
        b2Fixture* a = contact->GetFixtureA();
        b2Fixture* b = contact->GetFixtureB();
        b2Body* other = a->GetBody() == body ? b->GetBody() : a->GetBody();
        // The other entity left meanwhile: nothing more is said about it.
        if (other != body &&
            std::find(retiredBodies.begin(), retiredBodies.end(), other) != retiredBodies.end())
            continue;
        // The leaving side gets leaving.get(), which is null if a listener deleted the entity or
        // null was passed in. The other side is looked up by its fixture.
        auto* event = new PhysicsScreenEvent();
        event->setEntities(a->GetBody() == body ? leaving.get() : entityOfFixture(a),
                           b->GetBody() == body ? leaving.get() : entityOfFixture(b));
        dispatchEvent(event, 1);
        // A deleted screen returns false without decrementing, because nothing of it may be
        // touched.
        if (!self.alive) return false;
    }
    endingContacts--;
    return true;
}

void PhysicsScreen::settleWorld() {
    // Deferred while end reports are dispatched or the world is locked. The outermost retireBody
    // caller, or Update after its step, settles later.
    if (endingContacts > 0 || world->IsLocked()) return;
    // Box2D reports the end of their contacts again, to no one: the bodies are still listed as
    // retired while it does. Their joints go with them (SayGoodbye).
    while (!retiredBodies.empty()) {
        // DestroyBody calls EndContact for the body's contacts. retired() silences those calls
        // because the body is popped only after DestroyBody returns.
        world->DestroyBody(retiredBodies.back());
        retiredBodies.pop_back();
    }
    if (!bodiesAwaited) return;
    bodiesAwaited = false;
    dropDepartedRecords();
    // Only records that do get their body now are woken.
    for (PhysicsScreenEntity* record : physicsChildren)
        if (record->makeAwaitedBody()) record->body->SetAwake(true);
}

// True when either body of the contact waits in retiredBodies. The check is a linear scan, cheap
// while few bodies are retired.
bool PhysicsScreen::retired(b2Contact* contact) const {
    if (retiredBodies.empty()) return false;
    const b2Body* a = contact->GetFixtureA()->GetBody();
    const b2Body* b = contact->GetFixtureB()->GetBody();
    for (const b2Body* body : retiredBodies)
        if (body == a || body == b) return true;
    return false;
}

// Compares addresses only, since departed records may already be deleted. It must run before a new
// record can take a departed one's address, or the new record would be dropped along with it.
void PhysicsScreen::dropDepartedRecords() {
    if (departedRecords.empty()) return;
    const std::unordered_set<const PhysicsScreenEntity*> gone(departedRecords.begin(), departedRecords.end());
    departedRecords.clear();
    physicsChildren.erase(std::remove_if(physicsChildren.begin(), physicsChildren.end(),
                                         [&gone](PhysicsScreenEntity* record) { return gone.count(record) != 0; }),
                          physicsChildren.end());
}

ScreenEntity* PhysicsScreen::removeChild(ScreenEntity* entityToRemove) {
    // An entity with a record goes through removePhysicsChild, which also removes it as a child.
    // The same pointer is returned either way.
    if (recordsOf.count(entityToRemove))
        removePhysicsChild(entityToRemove);
    else
        Screen::removeChild(entityToRemove);
    return entityToRemove;
}

b2Body* PhysicsScreen::bodyOf(ScreenEntity* ent) {
    // This is the body of the entity's first record. It is null for an untracked entity or for a
    // record without a body.
    PhysicsScreenEntity* record = getPhysicsByScreenEntity(ent);
    return record ? record->body : nullptr;
}

PhysicsScreenEntity* PhysicsScreen::getPhysicsByScreenEntity(ScreenEntity* ent) {
    auto tracked = recordsOf.find(ent);
    return tracked == recordsOf.end() ? nullptr : tracked->second.front();
}

PhysicsScreenEntity* PhysicsScreen::getPhysicsEntityByFixture(b2Fixture* fixture) {
    // A linear search of the listed records, run after departed records are pruned so none of them
    // can match.
    dropDepartedRecords();
    for (PhysicsScreenEntity* record : physicsChildren)
        if (record->fixture == fixture) return record;
    return nullptr;
}

PhysicsScreenEntity* PhysicsScreen::getPhysicsEntityByShape(b2Shape* shape) {
    dropDepartedRecords();
    for (PhysicsScreenEntity* record : physicsChildren)
        if (record->shape == shape) return record;
    return nullptr;
}

ScreenEntity* PhysicsScreen::entityOfFixture(b2Fixture* fixture) {
    PhysicsScreenEntity* record = fixture ? getPhysicsEntityByFixture(fixture) : nullptr;
    return record ? record->getScreenEntity() : nullptr;
}

ScreenEntity* PhysicsScreen::getEntityAtPosition(double x, double y) {
    // Screen coordinates are divided by worldScale: with a scale of 10, the point (50, 20) tests
    // world point (5, 2). Only each record's own shape is tested, and the first listed record that
    // contains the point wins.
    b2Vec2 point = toB2(x / worldScale, y / worldScale);
    dropDepartedRecords();
    for (PhysicsScreenEntity* record : physicsChildren) {
        if (record->shape && record->body && record->shape->TestPoint(record->body->GetTransform(), point))
            return record->getScreenEntity();
    }
    return nullptr;
}

bool PhysicsScreen::testEntityAtPosition(ScreenEntity* ent, double x, double y) {
    PhysicsScreenEntity* record = getPhysicsByScreenEntity(ent);
    if (!record || !record->shape || !record->body) return false;
    return record->shape->TestPoint(record->body->GetTransform(), toB2(x / worldScale, y / worldScale));
}

bool PhysicsScreen::testEntityCollision(ScreenEntity* ent1, ScreenEntity* ent2) {
    // Only contacts still listed as touching count. Both entities need a record, and the order of
    // the pair does not matter.
    if (!getPhysicsByScreenEntity(ent1) || !getPhysicsByScreenEntity(ent2)) return false;
    for (b2Contact* contact : contacts) {
        ScreenEntity* a = entityOfFixture(contact->GetFixtureA());
        ScreenEntity* b = entityOfFixture(contact->GetFixtureB());
        if ((a == ent1 && b == ent2) || (a == ent2 && b == ent1)) return true;
    }
    return false;
}

Vector2 PhysicsScreen::getVelocity(ScreenEntity* ent) {
    b2Body* body = bodyOf(ent);
    if (!body) return Vector2(0, 0);
    // Returned as Box2D reports it, in world units, with no worldScale applied.
    b2Vec2 velocity = body->GetLinearVelocity();
    return Vector2(velocity.x, velocity.y);
}

void PhysicsScreen::applyForce(ScreenEntity* ent, double fx, double fy) {
    b2Body* body = bodyOf(ent);
    if (!body) return;
    body->SetAwake(true);
    // Applied at the body's centre, so it adds no spin. The force is not scaled by worldScale.
    body->ApplyForce(toB2(fx, fy), body->GetPosition(), true);
}

void PhysicsScreen::applyImpulse(ScreenEntity* ent, double fx, double fy) {
    b2Body* body = bodyOf(ent);
    if (!body) return;
    body->SetAwake(true);
    body->ApplyLinearImpulse(toB2(fx, fy), body->GetPosition(), true);
}

void PhysicsScreen::setVelocity(ScreenEntity* ent, double fx, double fy) {
    b2Body* body = bodyOf(ent);
    if (!body) return;
    // The body is woken before the static check, so a static body is woken too.
    body->SetAwake(true);
    if (body->GetType() == b2_staticBody) return;
    b2Vec2 velocity = body->GetLinearVelocity();
    // A zero component keeps the current one: (3, 0) sets x to 3 and leaves y as it was. Setting a
    // component to zero therefore needs setVelocityX or setVelocityY.
    if (fx != 0) velocity.x = static_cast<float>(fx);
    if (fy != 0) velocity.y = static_cast<float>(fy);
    body->SetLinearVelocity(velocity);
}

void PhysicsScreen::setVelocityX(ScreenEntity* ent, double fx) {
    b2Body* body = bodyOf(ent);
    if (!body) return;
    body->SetAwake(true);
    if (body->GetType() == b2_staticBody) return;
    body->SetLinearVelocity(b2Vec2(static_cast<float>(fx), body->GetLinearVelocity().y));
}

void PhysicsScreen::setVelocityY(ScreenEntity* ent, double fy) {
    b2Body* body = bodyOf(ent);
    if (!body) return;
    body->SetAwake(true);
    if (body->GetType() == b2_staticBody) return;
    body->SetLinearVelocity(b2Vec2(body->GetLinearVelocity().x, static_cast<float>(fy)));
}

void PhysicsScreen::setSpin(ScreenEntity* ent, double spin) {
    b2Body* body = bodyOf(ent);
    if (!body) return;
    // Spin is passed unconverted, in radians per second, unlike the degree limits of revolute
    // joints.
    if (body->GetType() == b2_staticBody) return;
    // Box2D wakes a body given a non-zero angular velocity.
    body->SetAngularVelocity(static_cast<float>(spin));
}

void PhysicsScreen::wakeUp(ScreenEntity* ent) {
    if (b2Body* body = bodyOf(ent)) body->SetAwake(true);
}

void PhysicsScreen::setTransform(ScreenEntity* ent, Vector2 pos, double angle) {
    PhysicsScreenEntity* record = getPhysicsByScreenEntity(ent);
    if (record) record->setTransform(pos, angle);
}

PhysicsJoint* PhysicsScreen::makeJoint(const b2JointDef& def) {
    auto* holder = new PhysicsJoint();
    // A refused joint still yields a holder, with no joint or serial set by this code.
    if (!worldUnlocked("Making a joint")) return holder;
    holder->joint = world->CreateJoint(&def);
    // Serials start at 1 and are never reused, so destroyJoint can tell this joint from a later
    // one that Box2D places at the same address.
    holder->serial = nextJointSerial++;
    liveJoints[holder->joint] = holder->serial;
    return holder;
}

bool PhysicsScreen::jointBodies(ScreenEntity* ent1, ScreenEntity* ent2, b2Body*& a, b2Body*& b) {
    a = bodyOf(ent1);
    b = bodyOf(ent2);
    // A missing body fails silently; the same body on both sides is logged and refused.
    if (!a || !b) return false;
    if (a != b) return true;
    Logger::log("A joint needs two different bodies\n");
    return false;
}

PhysicsJoint* PhysicsScreen::createDistanceJoint(ScreenEntity* ent1, ScreenEntity* ent2,
                                                 bool collideConnected) {
    b2Body *a, *b;
    if (!jointBodies(ent1, ent2, a, b)) return nullptr;
    Vector3 p1 = ent1->getPosition(), p2 = ent2->getPosition();
    b2DistanceJointDef def;
    // The anchors are the two entities' positions scaled into world units. Box2D sets the rest
    // length to their current distance.
    def.Initialize(a, b, toB2(p1.x / worldScale, p1.y / worldScale),
                   toB2(p2.x / worldScale, p2.y / worldScale));
    def.collideConnected = collideConnected;
    return makeJoint(def);
}

PhysicsJoint* PhysicsScreen::createRevoluteJoint(ScreenEntity* ent1, ScreenEntity* ent2, double ax, double ay,
                                                 bool collideConnected, bool enableLimit, double lowerLimit,
                                                 double upperLimit, bool motorEnabled, double motorSpeed,
                                                 double maxTorque) {
    b2Body *a, *b;
    if (!jointBodies(ent1, ent2, a, b)) return nullptr;
    Vector3 p1 = ent1->getPosition();
    b2RevoluteJointDef def;
    // (ax, ay) is an offset from the first entity's position. With worldScale 10, ax 5, ay 0 and
    // the entity at (100, 40), the anchor is world point (10.5, 4).
    def.Initialize(a, b, toB2((ax + p1.x) / worldScale, (ay + p1.y) / worldScale));
    def.collideConnected = collideConnected;
    def.lowerAngle = static_cast<float>(lowerLimit * kDegreesToRadians);
    def.upperAngle = static_cast<float>(upperLimit * kDegreesToRadians);
    def.enableLimit = enableLimit;
    def.motorSpeed = static_cast<float>(motorSpeed);
    def.maxMotorTorque = static_cast<float>(maxTorque);
    def.enableMotor = motorEnabled;
    // Written as a negated <= so that a NaN limit is refused too.
    if (!(def.lowerAngle <= def.upperAngle)) {
        // Box2D asserts on reversed limits.
        Logger::log("A revolute joint's lower angle must not exceed its upper angle\n");
        return nullptr;
    }
    return makeJoint(def);
}

PhysicsJoint* PhysicsScreen::createPrismaticJoint(ScreenEntity* ent1, ScreenEntity* ent2, Vector2 worldAxis,
                                                  double ax, double ay, bool collideConnected,
                                                  double lowerTranslation, double upperTranslation,
                                                  bool enableLimit, double motorSpeed, double motorForce,
                                                  bool motorEnabled) {
    b2Body *a, *b;
    if (!jointBodies(ent1, ent2, a, b)) return nullptr;
    Vector3 p1 = ent1->getPosition();
    b2PrismaticJointDef def;
    def.Initialize(a, b, toB2((ax + p1.x) / worldScale, (ay + p1.y) / worldScale),
                   toB2(worldAxis.x, worldAxis.y));
    def.collideConnected = collideConnected;
    // The translation limits are pixels and are divided by worldScale like the anchor.
    def.lowerTranslation = static_cast<float>(lowerTranslation / worldScale);
    def.upperTranslation = static_cast<float>(upperTranslation / worldScale);
    def.enableLimit = enableLimit;
    def.motorSpeed = static_cast<float>(motorSpeed);
    def.maxMotorForce = static_cast<float>(motorForce);
    def.enableMotor = motorEnabled;
    if (!(def.lowerTranslation <= def.upperTranslation)) {
        Logger::log("A prismatic joint's lower translation must not exceed its upper translation\n");
        return nullptr;
    }
    return makeJoint(def);
}

void PhysicsScreen::destroyJoint(PhysicsJoint* joint) {
    if (!joint || !joint->joint) return;
    auto live = liveJoints.find(joint->joint);
    // Ended by Box2D with one of its bodies (the address may since serve another joint).
    if (live == liveJoints.end() || live->second != joint->serial) return;
    if (!worldUnlocked("Destroying a joint")) return;
    // Erased by hand, because SayGoodbye hears only of joints that Box2D ends together with a
    // body.
    liveJoints.erase(live);
    world->DestroyJoint(joint->joint);
}

void PhysicsScreen::destroyMouseJoint(b2MouseJoint* mJoint) {
    if (!mJoint) return;
    // Searching the world's joint list means a joint that is already gone never reaches
    // DestroyJoint.
    for (b2Joint* j = world->GetJointList(); j; j = j->GetNext()) {
        if (j != mJoint) continue;
        if (!worldUnlocked("Destroying a joint")) return;
        liveJoints.erase(j);
        world->DestroyJoint(j);
        return;
    }
}

void PhysicsScreen::SayGoodbye(b2Joint* joint) {
    // Forgetting the address turns a holder's later destroyJoint into a no-op.
    liveJoints.erase(joint);
}

bool PhysicsScreen::listensFor(int eventCode) const {
    // Scans the handler entries, so a report that no handler wants is skipped before any event is
    // built.
    for (const EventEntry& entry : handlerEntries)
        if (entry.eventCode == eventCode) return true;
    return false;
}

PhysicsScreenEvent* PhysicsScreen::contactEvent(b2Contact* contact, const b2ContactImpulse* impulse) {
    auto* event = new PhysicsScreenEvent();
    b2Fixture* a = contact->GetFixtureA();
    b2Fixture* b = contact->GetFixtureB();
    event->setEntities(entityOfFixture(a), entityOfFixture(b));
    b2Manifold* manifold = contact->GetManifold();
    b2WorldManifold worldManifold;
    worldManifold.Initialize(manifold, a->GetBody()->GetTransform(), a->GetShape()->m_radius,
                             b->GetBody()->GetTransform(), b->GetShape()->m_radius);
    // Post-solve reports use the first manifold point's local point; begin reports use the
    // manifold's local point.
    const b2Vec2& localPoint = impulse ? manifold->points[0].localPoint : manifold->localPoint;
    event->localCollisionNormal = Vector2(manifold->localNormal.x, manifold->localNormal.y);
    event->worldCollisionNormal = Vector2(worldManifold.normal.x, worldManifold.normal.y);
    // Points are scaled back to pixels by worldScale, while normals stay as Box2D gives them. Only
    // the first manifold point is used.
    event->localCollisionPoint = Vector2(localPoint.x * worldScale, localPoint.y * worldScale);
    event->worldCollisionPoint =
        Vector2(worldManifold.points[0].x * worldScale, worldManifold.points[0].y * worldScale);
    double impact = 0, friction = 0;
    // The strengths are the largest impulses over the points that both the manifold and the
    // impulse cover. Normal impulses of 0.4 and 1.2 give an impact of 1.2. Begin reports have no
    // impulse and report 0.
    int count = impulse ? std::min(manifold->pointCount, impulse->count) : 0;
    for (int i = 0; i < count; i++) {
        impact = std::max(impact, static_cast<double>(impulse->normalImpulses[i]));
        friction = std::max(friction, static_cast<double>(impulse->tangentImpulses[i]));
    }
    event->impactStrength = impact;
    event->frictionStrength = friction;
    return event;
}

void PhysicsScreen::BeginContact(b2Contact* contact) {
    // Ignored during teardown, and for a contact that touches a retired body.
    if (destroying || !contact || retired(contact)) return;
    if (listensFor(0)) {
        // The listener may delete the screen, or take one of the two bodies away, which ends the
        // contact before it is listed.
        LifeMark self(this);
        // outer restores an enclosing begin dispatch when begin reports nest.
        b2Contact* outer = beginning;
        beginning = contact;
        dispatchEvent(contactEvent(contact, nullptr), 0);
        if (!self.alive) return;
        // retireBody clears beginning when the listener retired one of the two bodies. That
        // contact already got its end report there and must not be listed.
        const bool ended = beginning != contact;
        beginning = outer;
        if (ended) return;
    }
    // The listed contacts are those that began and have not yet ended. retireBody and EndContact
    // take them out.
    contacts.push_back(contact);
}

void PhysicsScreen::PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) {
    // Every touching contact is reported after every step: a report nobody receives is not built.
    if (destroying || !contact || !impulse || !listensFor(0) || retired(contact)) return;
    dispatchEvent(contactEvent(contact, impulse), 0);
}

void PhysicsScreen::EndContact(b2Contact* contact) {
    if (destroying || !contact) return;
    auto listed = std::find(contacts.begin(), contacts.end(), contact);
    // With no end listener, or with a retired body whose end report retireBody already sent, only
    // the list is updated.
    if (!listensFor(1) || retired(contact)) {
        if (listed != contacts.end()) contacts.erase(listed);
        return;
    }
    auto* event = new PhysicsScreenEvent();
    event->setEntities(entityOfFixture(contact->GetFixtureA()), entityOfFixture(contact->GetFixtureB()));
    // Erased before dispatch, so testEntityCollision called from the listener already reports the
    // pair apart.
    if (listed != contacts.end()) contacts.erase(listed);
    dispatchEvent(event, 1);
}

} // namespace Facet
