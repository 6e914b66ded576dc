// The 3D physics scene: a box falling onto ground with its contact events, fixed steps by the core's
// frame time, a character standing on ground, a vehicle's wheels following its chassis, constraints
// that go with their bodies, rays and tests that find rigid bodies, and teardown in every order (run
// under ASan).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FacetCoreServices.h"
#include "FacetEventHandler.h"
#include "FacetSceneEntity.h"
#include "FacetSceneManager.h"
#include "FacetSceneMesh.h"
#include "StubRenderer.h"
#include "TestCore.h"
#include "physics/FacetPhysicsScene.h"

using Facet::PhysicsCharacter;
using Facet::PhysicsScene;
using Facet::PhysicsSceneEntity;
using Facet::PhysicsSceneEvent;
using Facet::PhysicsVehicle;
using Facet::SceneEntity;
using Facet::Vector3;

namespace {

// A test core whose last frame time the test sets.
class StepCore : public FacetTest::TestCore {
public:
    void setElapsedMilliseconds(unsigned int milliseconds) { elapsed = milliseconds; }
};

class Recorder : public Facet::EventHandler {
public:
    void handleEvent(Facet::Event* event) override {
        auto* e = static_cast<PhysicsSceneEvent*>(event);
        events.push_back({e->getEventCode(), e->entityA, e->entityB, e->positionOnA, e->worldNormalOnB});
        if (action) action(e);
    }
    struct Seen {
        int code;
        PhysicsSceneEntity* a;
        PhysicsSceneEntity* b;
        Vector3 positionOnA, normal;
    };
    std::vector<Seen> events;
    std::function<void(PhysicsSceneEvent*)> action;
};

class PhysicsSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        core = std::make_unique<StepCore>();
        core->useRenderer(&renderer);
        core->setElapsedMilliseconds(17);
    }
    void TearDown() override {
        for (SceneEntity* e : entities) delete e;
        core.reset();
    }
    SceneEntity* entity(Vector3 size, Vector3 position, bool testOwns = true) {
        auto* e = new SceneEntity();
        e->bBox = size;
        e->setPosition(position);
        if (testOwns) entities.push_back(e);
        return e;
    }
    static void step(PhysicsScene& scene, int frames) {
        for (int i = 0; i < frames; i++) scene.Update();
    }
    static double worldY(SceneEntity* e) { return e->getTransformMatrix().m[3][1]; }
    static double worldX(SceneEntity* e) { return e->getTransformMatrix().m[3][0]; }
    static double worldZ(SceneEntity* e) { return e->getTransformMatrix().m[3][2]; }

    FacetTest::StubRenderer renderer;
    std::unique_ptr<StepCore> core;
    std::vector<SceneEntity*> entities;
};

TEST_F(PhysicsSceneTest, BoxLandsOnGroundWithContactEventsAndIsFoundByRaysAndTests) {
    PhysicsScene scene(0, Vector3(200, 200, 200), true);
    SceneEntity* ground = entity({20, 1, 20}, {0, 0, 0});
    SceneEntity* box = entity({1, 1, 1}, {0, 3, 0});
    PhysicsSceneEntity* groundRecord = scene.addPhysicsChild(ground);
    PhysicsSceneEntity* boxRecord = scene.addPhysicsChild(box, 0, 1.0);
    ASSERT_TRUE(groundRecord && boxRecord);
    EXPECT_EQ(0.0, groundRecord->rigidBody->getInvMass()) << "mass 0 is static";
    Recorder recorder;
    scene.addEventListener(&recorder, 0);

    step(scene, 120);
    EXPECT_NEAR(1.0, worldY(box), 0.05);
    ASSERT_FALSE(recorder.events.empty());
    for (const Recorder::Seen& seen : recorder.events) {
        EXPECT_EQ(0, seen.code);
        EXPECT_TRUE((seen.a == groundRecord && seen.b == boxRecord) ||
                    (seen.a == boxRecord && seen.b == groundRecord));
        EXPECT_NEAR(1.0, std::fabs(seen.normal.y), 1e-3);
        EXPECT_NEAR(0.5, seen.positionOnA.y, 0.1);
    }

    // The rigid bodies stand in the world for their records.
    Facet::RayTestResult ray = scene.getFirstEntityInRay(Vector3(0, 10, 0), Vector3(0, -10, 0));
    EXPECT_EQ(box, ray.entity);
    EXPECT_NEAR(1.5, ray.position.y, 0.05);
    EXPECT_TRUE(scene.testCollision(box, ground).collided);
    EXPECT_EQ(boxRecord, scene.getCollisionEntityByObject(boxRecord->rigidBody));
    EXPECT_EQ(boxRecord, scene.getPhysicsEntityByCollisionObject(boxRecord->rigidBody));
    scene.removeEventListener(&recorder, 0);
}

// A mesh file that cannot be read gives an empty mesh, and a hull of no points sends Bullet's
// collision tests past the hull's end: a point stands in, named in one log line, and a box falling
// on it is stepped through the contact.
TEST_F(PhysicsSceneTest, HullOfAnEmptyMeshIsAPointNamedInTheLog) {
    struct Case {
        const char* file;
        const char* named;
    };
    const Case cases[] = {{"media/nothere.mesh", "media/nothere.mesh"}, {nullptr, "made in code"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        PhysicsScene scene(0, Vector3(200, 200, 200), true);
        testing::internal::CaptureStderr();
        auto* mesh = c.file ? new Facet::SceneMesh(c.file) : new Facet::SceneMesh(1);
        entities.push_back(mesh);
        testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        PhysicsSceneEntity* record = scene.addPhysicsChild(mesh, 3, 0);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ("The mesh " + std::string(c.named) +
                      " has no vertices: a point at its origin stands in for its hull\n",
                  log);
        ASSERT_TRUE(record && record->rigidBody);
        EXPECT_EQ(1, static_cast<btConvexHullShape*>(record->getShape())->getNumPoints());

        SceneEntity* box = entity({1, 1, 1}, {0, 3, 0});
        scene.addPhysicsChild(box, 0, 1.0);
        step(scene, 60);
        EXPECT_LT(worldY(box), 3.0) << "the box fell";
    }
}

TEST_F(PhysicsSceneTest, StepsFollowTheFrameTimeUpToTheSubStepLimit) {
    struct Case {
        int maxSubSteps;
        unsigned int milliseconds;
        int steps;
    };
    const Case cases[] = {{0, 100, 1}, {-3, 100, 1}, {1, 100, 1}, {3, 100, 3}, {10, 50, 3}, {3, 10, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxSubSteps);
        core->setElapsedMilliseconds(c.milliseconds);
        PhysicsScene scene(c.maxSubSteps, Vector3(200, 200, 200), true);
        PhysicsSceneEntity* falling = scene.addPhysicsChild(entity({1, 1, 1}, {0, 50, 0}), 0, 1.0);
        scene.Update();
        EXPECT_NEAR(-10.0 / 60.0 * c.steps, falling->rigidBody->getLinearVelocity().y(), 1e-4);
    }
}

TEST_F(PhysicsSceneTest, CharacterStandsOnGroundWalksAndNeverTurns) {
    PhysicsScene scene(0, Vector3(200, 200, 200), true);
    scene.addPhysicsChild(entity({40, 1, 40}, {0, 0, 0}));
    SceneEntity* body = entity({1, 2, 1}, {0, 3, 0});
    PhysicsCharacter* character = scene.addCharacterChild(body, 1.0, 1.0, 0.3);
    ASSERT_NE(nullptr, character);
    EXPECT_EQ(4, character->getType());
    EXPECT_EQ(nullptr, character->rigidBody);
    step(scene, 90);
    EXPECT_TRUE(character->onGround());
    // Bullet's controller rests the capsule (half height 1) a little into its step margin.
    double standing = body->getPosition().y;
    EXPECT_GT(standing, 0.9);
    EXPECT_LT(standing, 1.6);
    step(scene, 10);
    EXPECT_NEAR(standing, body->getPosition().y, 1e-4) << "it stands";
    character->setWalkDirection(Vector3(0.05, 0, 0));
    step(scene, 20);
    EXPECT_NEAR(1.0, body->getPosition().x, 0.1);
    Facet::Quaternion q = body->getRotationQuat();
    EXPECT_DOUBLE_EQ(1.0, q.w);
    character->warpCharacter(Vector3(5, 4, 5));
    EXPECT_DOUBLE_EQ(5.0, body->getPosition().x) << "the entity moves in the same call";
    // Rigid-body operations pass over a record without a body.
    scene.applyImpulse(body, Vector3(1, 0, 0), Vector3(0, 0, 0));
    scene.warpEntity(body, Vector3(0, 0, 0));
    scene.wakeUp(body);
    EXPECT_EQ(nullptr, scene.createHingeConstraint(body, Vector3(0, 0, 0), Vector3(0, 1, 0), -1, 1));
    step(scene, 5);
}

TEST_F(PhysicsSceneTest, VehicleWheelsFollowTheChassis) {
    PhysicsScene scene(0, Vector3(200, 200, 200), true);
    scene.ownsChildren = true; // the scene deletes its entities: the wheels must still be deleted once
    scene.addPhysicsChild(entity({200, 1, 200}, {0, 0, 0}, false));
    SceneEntity* chassis = entity({2, 1, 4}, {0, 2, 0}, false);
    PhysicsVehicle* vehicle = scene.addVehicleChild(chassis, 800, 1);
    ASSERT_NE(nullptr, vehicle->vehicle);
    EXPECT_EQ(DISABLE_DEACTIVATION, vehicle->rigidBody->getActivationState());
    const Vector3 corners[] = {{1, -0.6, 1.5}, {-1, -0.6, 1.5}, {1, -0.6, -1.5}, {-1, -0.6, -1.5}};
    std::vector<SceneEntity*> wheels;
    for (int i = 0; i < 4; i++) {
        SceneEntity* wheel = entity({0.8, 0.8, 0.8}, {0, 0, 0}, false);
        scene.addEntity(wheel);
        wheels.push_back(wheel);
        vehicle->addWheel(wheel, corners[i], Vector3(0, -1, 0), Vector3(-1, 0, 0), 0.6, 0.4, i < 2);
    }
    ASSERT_EQ(4, vehicle->vehicle->getNumWheels());
    const btWheelInfo& info = vehicle->vehicle->getWheelInfo(0);
    EXPECT_FLOAT_EQ(20, info.m_suspensionStiffness);
    EXPECT_FLOAT_EQ(1, info.m_wheelsDampingRelaxation);
    EXPECT_FLOAT_EQ(4, info.m_wheelsDampingCompression);
    EXPECT_FLOAT_EQ(10000, info.m_frictionSlip);
    EXPECT_FLOAT_EQ(0.5, info.m_rollInfluence);
    EXPECT_FLOAT_EQ(500, info.m_maxSuspensionTravelCm);
    EXPECT_FLOAT_EQ(6000, info.m_maxSuspensionForce);

    testing::internal::CaptureStderr();
    vehicle->addWheel(wheels[0], corners[0], Vector3(0, -1, 0), Vector3(-1, 0, 0), 0.6, 0.4, true);
    vehicle->addWheel(nullptr, corners[0], Vector3(0, -1, 0), Vector3(-1, 0, 0), 0.6, 0.4, true);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(4, vehicle->vehicle->getNumWheels()) << "a wheel entity has one owner";

    step(scene, 60);
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(worldX(chassis) + corners[i].x, worldX(wheels[i]), 0.05);
        EXPECT_NEAR(worldZ(chassis) + corners[i].z, worldZ(wheels[i]), 0.05);
        EXPECT_LT(worldY(wheels[i]), worldY(chassis));
        EXPECT_NEAR(0.4 + 0.5, worldY(wheels[i]), 0.15) << "the wheel rests on the ground";
    }
    vehicle->applyEngineForce(1000, 4); // past the last wheel: ignored
    vehicle->applyEngineForce(1000, static_cast<unsigned int>(-1));
    vehicle->warpVehicle(Vector3(10, 3, 0));
    step(scene, 2);
    EXPECT_NEAR(10 + corners[0].x, worldX(wheels[0]), 0.05);
    vehicle->applyEngineForce(2000, 2);
    vehicle->applyEngineForce(2000, 3);
    step(scene, 60);
    EXPECT_GT(std::fabs(worldZ(chassis)), 0.2) << "driven wheels move the chassis";

    // Removing the vehicle takes it out of the world and the scene lets go of its wheels.
    scene.removePhysicsChild(chassis);
    EXPECT_EQ(1, scene.getNumEntities());
    EXPECT_EQ(0, scene.getPhysicsWorld()->getNumConstraints());
    step(scene, 2);
    delete chassis;
}

TEST_F(PhysicsSceneTest, ConstraintsGoWithTheirBodies) {
    PhysicsScene scene(0, Vector3(200, 200, 200), true);
    SceneEntity* a = entity({1, 1, 1}, {0, 5, 0});
    SceneEntity* b = entity({1, 1, 1}, {2, 5, 0});
    SceneEntity* loose = entity({1, 1, 1}, {9, 5, 0});
    scene.addPhysicsChild(a, 0, 1.0);
    scene.addPhysicsChild(b, 0, 1.0);
    EXPECT_EQ(nullptr, scene.createHingeJoint(a, loose, {}, {0, 0, 1}, {}, {0, 0, 1}, -1, 1));
    EXPECT_EQ(nullptr, scene.createGenericConstraint(loose));
    std::unique_ptr<Facet::PhysicsHingeConstraint> joint(scene.createHingeJoint(
        a, b, Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(-1, 0, 0), Vector3(0, 0, 1), -1, 1));
    std::unique_ptr<Facet::PhysicsHingeConstraint> hinge(
        scene.createHingeConstraint(a, Vector3(0, 1, 0), Vector3(0, 0, 1), -0.5, 0.5));
    std::unique_ptr<Facet::PhysicsGenericConstraint> generic(scene.createGenericConstraint(b));
    ASSERT_TRUE(joint && hinge && generic);
    EXPECT_EQ(3, scene.getPhysicsWorld()->getNumConstraints());
    generic->setAngularLowerLimit(Vector3(-7, 0, 0));
    btVector3 lower;
    generic->btGenericConstraint->getAngularLowerLimit(lower);
    EXPECT_NEAR(-7 + 2 * M_PI, lower.x(), 1e-4) << "angles come into -pi..pi";
    scene.applyImpulse(b, Vector3(0, 0, 0), Vector3(0, 0, 0));
    scene.setSpin(b, Vector3(0, 0, 3));
    step(scene, 10);
    EXPECT_TRUE(joint->isAlive());
    joint->setLimits(-0.2, 0.2);

    scene.removePhysicsChild(b); // takes the joint and the generic constraint with it
    EXPECT_EQ(1, scene.getPhysicsWorld()->getNumConstraints());
    EXPECT_FALSE(joint->isAlive());
    EXPECT_FALSE(generic->isAlive());
    EXPECT_EQ(0.0, joint->getAngle());
    joint->setLimits(-1, 1);
    generic->setLinearLowerLimit(Vector3(0, 0, 0));
    EXPECT_TRUE(hinge->isAlive());
    step(scene, 5);
    // The scene goes first; the holders outlive their constraints.
}

TEST_F(PhysicsSceneTest, RefusalsTypeFourRecordsAndTeardownInEveryOrder) {
    for (int order = 0; order < 3; order++) {
        SCOPED_TRACE(order);
        auto scene = std::make_unique<PhysicsScene>(2, Vector3(200, 200, 200), true);
        testing::internal::CaptureStderr();
        EXPECT_EQ(nullptr, scene->addPhysicsChild(entity({1, 1, 1}, {0, 0, 0}), 1, 1.0));
        EXPECT_EQ(nullptr, scene->trackPhysicsChild(entity({1, 1, 1}, {0, 0, 0}), 12, 1.0));
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, log.find("without a shape")) << log;

        SceneEntity* ground = entity({20, 1, 20}, {0, 0, 0});
        SceneEntity* capsule = entity({1, 2, 1}, {0, 4, 0});
        SceneEntity* box = entity({1, 1, 1}, {0, 2, 0});
        SceneEntity* walker = entity({1, 2, 1}, {3, 2, 0});
        SceneEntity* plain = entity({1, 1, 1}, {5, 1, 0});
        scene->addPhysicsChild(ground);
        PhysicsSceneEntity* noBody = scene->addPhysicsChild(capsule, 4, 1.0);
        ASSERT_NE(nullptr, noBody);
        EXPECT_EQ(nullptr, noBody->rigidBody);
        scene->addPhysicsChild(box, 5, 2.0);
        PhysicsCharacter* character = scene->addCharacterChild(walker, 1, 1, 0.3);
        scene->addCollisionChild(plain);
        std::unique_ptr<Facet::PhysicsHingeConstraint> joint(
            scene->createHingeJoint(ground, box, {}, {0, 1, 0}, {}, {0, 1, 0}, -1, 1));
        scene->setVelocity(capsule, Vector3(1, 0, 0));
        scene->warpEntity(capsule, Vector3(0, 9, 0), true);
        scene->wakeUp(capsule);
        Recorder recorder;
        // A listener that removes a record while the world steps.
        recorder.action = [&](PhysicsSceneEvent*) {
            if (order == 2) scene->removePhysicsChild(box);
        };
        scene->addEventListener(&recorder, 0);
        step(*scene, 30);
        if (order == 1) {
            scene->removeCharacterChild(character);
            EXPECT_EQ(nullptr, scene->getPhysicsEntityBySceneEntity(walker));
            delete character; // the caller's now
            scene->removeEntity(capsule);
            scene->removePhysicsChild(ground);
            scene->removeEntity(plain);
            EXPECT_FALSE(joint->isAlive());
            step(*scene, 5);
        }
        if (order == 2) {
            EXPECT_EQ(nullptr, scene->getPhysicsEntityBySceneEntity(box));
        }
        scene->removeEventListener(&recorder, 0);
        scene.reset();
    }
}

// A scene that owns its entities goes with a vehicle (whose wheels it also lists), a character, a
// jointed body and a plain record still in its world: every entity and record is deleted once.
TEST_F(PhysicsSceneTest, OwningSceneGoesWithEverythingInItsWorld) {
    auto scene = std::make_unique<PhysicsScene>(1, Vector3(200, 200, 200), true);
    scene->ownsChildren = true;
    scene->addPhysicsChild(entity({100, 1, 100}, {0, 0, 0}, false));
    PhysicsVehicle* car = scene->addVehicleChild(entity({2, 1, 4}, {0, 2, 0}, false), 100, 1);
    for (double z : {1.5, -1.5}) {
        SceneEntity* wheel = entity({0.8, 0.8, 0.8}, {0, 0, 0}, false);
        scene->addEntity(wheel);
        car->addWheel(wheel, Vector3(1, -0.6, z), Vector3(0, -1, 0), Vector3(-1, 0, 0), 0.6, 0.4, z > 0);
    }
    scene->addCharacterChild(entity({1, 2, 1}, {5, 2, 0}, false), 1, 1, 0.3);
    SceneEntity* swinging = entity({1, 1, 1}, {-5, 3, 0}, false);
    scene->addPhysicsChild(swinging, 0, 1.0);
    std::unique_ptr<Facet::PhysicsHingeConstraint> hinge(
        scene->createHingeConstraint(swinging, Vector3(0, 1, 0), Vector3(0, 0, 1), -1, 1));
    scene->addCollisionChild(entity({1, 1, 1}, {8, 1, 0}, false));
    Recorder recorder;
    scene->addEventListener(&recorder, 0);
    step(*scene, 20);
    EXPECT_FALSE(recorder.events.empty());
    scene->removeEventListener(&recorder, 0);
    scene.reset();
    EXPECT_FALSE(hinge->isAlive());
}

// A listener deletes the scene from its first contact report, raised between two of three sub-steps
// of one update: the scene goes with everything it owns, the rest of the update runs on the emptied
// world it left behind and reports nothing more, and Update returns without reaching the freed scene
// (ASan).
TEST_F(PhysicsSceneTest, ListenerDeletingTheSceneDuringTheStep) {
    core->setElapsedMilliseconds(100);
    auto* scene = new PhysicsScene(3, Vector3(200, 200, 200), true);
    scene->ownsChildren = true;
    scene->addPhysicsChild(entity({100, 1, 100}, {0, 0, 0}, false));
    for (double x : {-2.0, 0.0, 2.0}) scene->addPhysicsChild(entity({1, 1, 1}, {x, 0.9, 0}, false), 0, 1.0);
    PhysicsVehicle* car = scene->addVehicleChild(entity({2, 1, 4}, {6, 2, 0}, false), 100, 1);
    SceneEntity* wheel = entity({0.8, 0.8, 0.8}, {0, 0, 0}, false);
    scene->addEntity(wheel);
    car->addWheel(wheel, Vector3(1, -0.6, 1), Vector3(0, -1, 0), Vector3(-1, 0, 0), 0.6, 0.4, true);
    scene->addCharacterChild(entity({1, 2, 1}, {-6, 2, 0}, false), 1, 1, 0.3);
    SceneEntity* swinging = entity({1, 1, 1}, {-5, 5, 0}, false);
    scene->addPhysicsChild(swinging, 0, 1.0);
    std::unique_ptr<Facet::PhysicsHingeConstraint> hinge(
        scene->createHingeConstraint(swinging, Vector3(0, 1, 0), Vector3(0, 0, 1), -1, 1));
    Recorder recorder;
    bool deleted = false;
    recorder.action = [&](PhysicsSceneEvent*) {
        if (deleted) return;
        deleted = true;
        delete scene;
    };
    scene->addEventListener(&recorder, 0);
    for (int frame = 0; frame < 10 && !deleted; frame++) scene->Update();
    ASSERT_TRUE(deleted);
    EXPECT_EQ(1u, recorder.events.size()) << "nothing is reported after the scene went";
    EXPECT_FALSE(hinge->isAlive());
}

// The same through the scene manager, which updates and then draws each scene: it draws neither the
// deleted scene nor skips the scene listed after it.
TEST_F(PhysicsSceneTest, SceneManagerPassesOverASceneDeletedByItsUpdate) {
    auto* scene = new PhysicsScene(1, Vector3(200, 200, 200), false);
    scene->addPhysicsChild(entity({100, 1, 100}, {0, 0, 0}));
    scene->addPhysicsChild(entity({1, 1, 1}, {0, 0.9, 0}), 0, 1.0);
    struct CountingScene : Facet::Scene {
        void Update() override { updates++; }
        int updates = 0;
    } after;
    Recorder recorder;
    bool deleted = false;
    recorder.action = [&](PhysicsSceneEvent*) {
        if (deleted) return;
        deleted = true;
        delete scene;
    };
    scene->addEventListener(&recorder, 0);
    core->getServices()->getSceneManager()->Update();
    ASSERT_TRUE(deleted);
    EXPECT_EQ(1, after.updates);
}

TEST_F(PhysicsSceneTest, LatestRecordOfAnEntityWinsLookups) {
    PhysicsScene scene(0, Vector3(200, 200, 200), true);
    SceneEntity* e = entity({1, 1, 1}, {0, 0, 0});
    PhysicsSceneEntity* first = scene.addPhysicsChild(e, 0, 1.0);
    PhysicsSceneEntity* second = scene.trackPhysicsChild(e, 2, 1.0);
    EXPECT_EQ(second, scene.getPhysicsEntityBySceneEntity(e));
    EXPECT_EQ(first, scene.getCollisionByScreenEntity(e));
    first->setMass(5);
    EXPECT_EQ(1.0, first->getMass());
    EXPECT_FLOAT_EQ(0.2f, first->rigidBody->getInvMass());
    // The later record goes first, then the collision scene's removal takes the earlier one, which
    // leaves the world as a physics record does.
    scene.removeEntity(e);
    EXPECT_EQ(nullptr, scene.getPhysicsEntityBySceneEntity(e));
    EXPECT_EQ(0, scene.getNumCollisionChildren());
    EXPECT_EQ(0, scene.getNumPhysicsChildren());
    EXPECT_EQ(0, scene.getPhysicsWorld()->getNumCollisionObjects());
    scene.Update();
}

// Entities deleted while the scene tracks them: a body deleted by a contact listener while the world
// steps, a jointed body, a character, a vehicle's wheel and then that vehicle, and a vehicle with its
// wheel still on. Each record leaves the world with what it brought; steps, rays and contact reports
// never reach a deleted entity (the sanitizer build checks the reads).
TEST_F(PhysicsSceneTest, ChildrenDeletedWhileTrackedLeaveTheWorld) {
    PhysicsScene scene(0, Vector3(200, 200, 200), true);
    SceneEntity* ground = entity({20, 1, 20}, {0, 0, 0});
    scene.addPhysicsChild(ground);
    SceneEntity* box = entity({1, 1, 1}, {0, 3, 0}, false);
    PhysicsSceneEntity* boxRecord = scene.addPhysicsChild(box, 0, 1.0);
    SceneEntity* jointed = entity({1, 1, 1}, {5, 3, 0}, false);
    scene.addPhysicsChild(jointed, 0, 1.0);
    std::unique_ptr<Facet::PhysicsHingeConstraint> hinge(
        scene.createHingeConstraint(jointed, Vector3(0, 1, 0), Vector3(0, 0, 1), -1, 1));
    SceneEntity* walker = entity({1, 2, 1}, {-5, 2, 0}, false);
    scene.addCharacterChild(walker, 1, 1, 0.3);
    SceneEntity* chassis = entity({2, 1, 4}, {-10, 2, 0}, false);
    PhysicsVehicle* car = scene.addVehicleChild(chassis, 100, 1);
    SceneEntity* wheel = entity({0.8, 0.8, 0.8}, {0, 0, 0}, false);
    scene.addEntity(wheel);
    car->addWheel(wheel, Vector3(1, -0.6, 1.5), Vector3(0, -1, 0), Vector3(-1, 0, 0), 0.6, 0.4, true);
    // A second vehicle goes with its wheel still on: the record deletes the wheel entity in turn.
    SceneEntity* truck = entity({2, 1, 4}, {-20, 2, 0}, false);
    PhysicsVehicle* truckRecord = scene.addVehicleChild(truck, 100, 1);
    SceneEntity* truckWheel = entity({0.8, 0.8, 0.8}, {0, 0, 0}, false);
    scene.addEntity(truckWheel);
    truckRecord->addWheel(truckWheel, Vector3(1, -0.6, 1.5), Vector3(0, -1, 0), Vector3(-1, 0, 0), 0.6, 0.4,
                          true);

    Recorder recorder;
    recorder.action = [&](PhysicsSceneEvent* event) {
        if (box && (event->entityA == boxRecord || event->entityB == boxRecord)) {
            delete box;
            box = nullptr;
        }
    };
    scene.addEventListener(&recorder, 0);
    step(scene, 60);
    ASSERT_EQ(nullptr, box) << "the box landed and its listener deleted it";

    delete jointed;
    EXPECT_FALSE(hinge->isAlive());
    delete walker;
    delete wheel;
    step(scene, 5);
    delete chassis;
    delete truck;
    step(scene, 5);

    EXPECT_EQ(1, scene.getNumPhysicsChildren());
    EXPECT_EQ(1, scene.getNumCollisionChildren());
    EXPECT_EQ(1, scene.getNumEntities());
    EXPECT_EQ(1, scene.getPhysicsWorld()->getNumCollisionObjects());
    EXPECT_EQ(0, scene.getPhysicsWorld()->getNumConstraints());
    for (const Vector3& x : {Vector3(0, 0, 0), Vector3(5, 0, 0), Vector3(-5, 0, 0), Vector3(-10, 0, 0)})
        EXPECT_EQ(ground, scene.getFirstEntityInRay(x + Vector3(0, 10, 0), x - Vector3(0, 10, 0)).entity);
    scene.removeEventListener(&recorder, 0);
}

} // namespace
