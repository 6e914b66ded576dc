// The 2D physics screen: records against hand-computed bodies and shapes, contact reports of a box
// landing on ground, joints holding their constraints, motion and queries by entity, listeners that
// change the world while Box2D steps, and teardown in every order (run under ASan).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FacetCoreServices.h"
#include "FacetEventHandler.h"
#include "FacetMaterial.h"
#include "FacetResourceManager.h"
#include "FacetScreenEntity.h"
#include "FacetScreenManager.h"
#include "FacetScreenShape.h"
#include "FacetShader.h"
#include "StubRenderer.h"
#include "TestCore.h"
#include "physics/FacetPhysicsScreen.h"

using Facet::PhysicsJoint;
using Facet::PhysicsScreen;
using Facet::PhysicsScreenEntity;
using Facet::PhysicsScreenEvent;
using Facet::ScreenEntity;
using Facet::ScreenShape;
using Facet::Vector2;

namespace {

constexpr double kTolerance = 1e-4;

// Keeps a copy of every report and runs an optional action inside the listener.
class Recorder : public Facet::EventHandler {
public:
    struct Report {
        int code;
        ScreenEntity* first;
        ScreenEntity* second;
        Vector2 worldNormal, worldPoint, localNormal;
        double impact, friction;
        bool collidingNow;
    };
    void handleEvent(Facet::Event* event) override {
        auto* e = static_cast<PhysicsScreenEvent*>(event);
        bool colliding = screen && e->getFirstEntity() && e->getSecondEntity() &&
                         screen->testEntityCollision(e->getFirstEntity(), e->getSecondEntity());
        reports.push_back({e->getEventCode(), e->getFirstEntity(), e->getSecondEntity(),
                           e->worldCollisionNormal, e->worldCollisionPoint, e->localCollisionNormal,
                           e->impactStrength, e->frictionStrength, colliding});
        if (action) action(e);
    }
    int count(int code, bool withImpact = false) const {
        int n = 0;
        for (const Report& r : reports)
            if (r.code == code && (!withImpact || r.impact > 0)) n++;
        return n;
    }
    PhysicsScreen* screen = nullptr;
    std::vector<Report> reports;
    std::function<void(PhysicsScreenEvent*)> action;
};

class PhysicsScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        core = std::make_unique<FacetTest::TestCore>();
        core->useRenderer(&renderer);
    }
    void TearDown() override {
        for (ScreenEntity* e : entities) delete e;
        core.reset();
    }
    // A rectangle entity owned by the test, placed by its centre.
    ScreenShape* box(double x, double y, double w, double h) {
        auto* shape = new ScreenShape(ScreenShape::SHAPE_RECTANGLE, w, h, 0, 0);
        shape->setPosition(x, y);
        entities.push_back(shape);
        return shape;
    }
    // Ground 200 wide at y 100 (top edge at 95), a 10 by 10 box above it at y 50.
    void dropScene(PhysicsScreen& screen, ScreenShape*& ground, ScreenShape*& falling) {
        ground = box(0, 100, 200, 10);
        falling = box(0, 50, 10, 10);
        screen.addPhysicsChild(ground, 1, true, 0.1, 1, 0, false, false);
        screen.addPhysicsChild(falling, 1, false, 0.1, 1, 0, false, false);
    }
    // The screen lets go of a removed record; the test deletes it at the end.
    void removeRecord(PhysicsScreen& screen, ScreenEntity* entity) {
        removed.emplace_back(screen.getPhysicsByScreenEntity(entity));
        screen.removePhysicsChild(entity);
    }
    static void step(PhysicsScreen& screen, int frames) {
        for (int i = 0; i < frames; i++) screen.Update();
    }

    FacetTest::StubRenderer renderer;
    std::unique_ptr<FacetTest::TestCore> core;
    std::vector<ScreenEntity*> entities;
    std::vector<std::unique_ptr<PhysicsScreenEntity>> removed;
};

TEST_F(PhysicsScreenTest, ConstructorsSetStepScaleAndIterations) {
    PhysicsScreen plain;
    EXPECT_DOUBLE_EQ(0.01666666753590107, plain.getTimeStep());
    EXPECT_EQ(10, plain.getIterations());
    EXPECT_DOUBLE_EQ(10, plain.getWorldScale());
    EXPECT_NEAR(10, plain.getWorld()->GetGravity().y, 1e-6);
    EXPECT_TRUE(plain.getWorld()->GetAllowSleeping());
    PhysicsScreen custom(20, 30);
    EXPECT_DOUBLE_EQ(1.0 / 30, custom.getTimeStep());
    EXPECT_DOUBLE_EQ(20, custom.getWorldScale());
}

TEST_F(PhysicsScreenTest, RecordsMakeBodiesAndShapesInWorldUnits) {
    PhysicsScreen screen;
    ScreenShape* scaled = box(0, 0, 40, 20);
    scaled->setScale(2, 1);
    auto* b2box = static_cast<b2PolygonShape*>(
        screen.trackPhysicsChild(scaled, 1, false, 0.1, 1, 0, false, false)->shape);
    ASSERT_EQ(b2Shape::e_polygon, b2box->GetType());
    EXPECT_NEAR(4, b2box->m_vertices[2].x, kTolerance);
    EXPECT_NEAR(1, b2box->m_vertices[2].y, kTolerance);

    ScreenShape* round = box(0, 0, 30, 30);
    round->setScale(3, 3);
    b2Shape* circle = screen.trackPhysicsChild(round, 2, false, 0.1, 1, 0, false, false)->shape;
    ASSERT_EQ(b2Shape::e_circle, circle->GetType());
    EXPECT_NEAR(1.5, circle->m_radius, kTolerance);

    ScreenShape* turned = box(100, 50, 10, 10);
    turned->setRotation(90);
    PhysicsScreenEntity* record = screen.trackPhysicsChild(turned, 1, false, 0.1, 1, 0, false, false);
    EXPECT_EQ(1, turned->getPositionMode());
    EXPECT_NEAR(10, record->body->GetPosition().x, kTolerance);
    EXPECT_NEAR(5, record->body->GetPosition().y, kTolerance);
    EXPECT_NEAR(1.570796325, record->body->GetAngle(), 1e-6);

    // A mesh gives its own vertices; code 4 a body without fixture or shape.
    PhysicsScreenEntity* mesh =
        screen.trackPhysicsChild(box(0, 0, 20, 10), 3, false, 0.1, 1, 0, false, false);
    ASSERT_NE(nullptr, mesh->fixture);
    EXPECT_EQ(4, static_cast<b2PolygonShape*>(mesh->shape)->m_count);
    PhysicsScreenEntity* bare = screen.trackPhysicsChild(box(0, 0, 5, 5), 4, false, 0.1, 1, 0, false, false);
    EXPECT_NE(nullptr, bare->body);
    EXPECT_EQ(nullptr, bare->fixture);
    EXPECT_EQ(nullptr, bare->shape);
    EXPECT_EQ(5, screen.getWorld()->GetBodyCount());
}

// Shapes Box2D would abort on get no shape and a log line: a polygon from a plain entity, from a
// mesh that is not convex or has too many vertices, and a weighed box without area.
TEST_F(PhysicsScreenTest, ShapesBox2DCannotTakeGiveNoShape) {
    PhysicsScreen screen;
    auto* plain = new ScreenEntity();
    entities.push_back(plain);
    ScreenShape* ellipse = new ScreenShape(2, 10, 10, 10, 0); // 36 rim vertices
    entities.push_back(ellipse);
    ScreenShape* flat = box(0, 0, 0, 10);
    struct Case {
        ScreenEntity* entity;
        int code;
        const char* log;
    } cases[] = {{plain, 3, "Tried to make a mesh collision object from a non-mesh\n"},
                 {ellipse, 3, "convex polygon of 3 to 8 vertices"},
                 {flat, 1, "Cannot make a physics box"}};
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        PhysicsScreenEntity* record =
            screen.trackPhysicsChild(c.entity, c.code, false, 0.1, 1, 0, false, false);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, log.find(c.log)) << log;
        EXPECT_NE(nullptr, record->body);
        EXPECT_EQ(nullptr, record->shape);
        EXPECT_EQ(nullptr, record->fixture);
    }
    step(screen, 3);
}

TEST_F(PhysicsScreenTest, BoxLandingReportsBeginPostSolveAndEnd) {
    PhysicsScreen screen;
    ScreenShape *ground, *falling;
    dropScene(screen, ground, falling);
    Recorder recorder;
    recorder.screen = &screen;
    screen.addEventListener(&recorder, 0);
    screen.addEventListener(&recorder, 1);

    int frames = 0;
    while (recorder.reports.empty() && frames < 300) {
        screen.Update();
        frames++;
    }
    // The begin report, then in the same step the first post-solve report.
    ASSERT_FALSE(recorder.reports.empty()) << "no landing after " << frames << " frames";
    const Recorder::Report& begin = recorder.reports[0];
    EXPECT_EQ(0, begin.code);
    EXPECT_EQ(0, begin.impact);
    EXPECT_EQ(0, begin.friction);
    // Not yet listed while its own begin report runs.
    EXPECT_FALSE(begin.collidingNow);
    EXPECT_TRUE((begin.first == ground && begin.second == falling) ||
                (begin.first == falling && begin.second == ground));
    EXPECT_NEAR(1, std::fabs(begin.worldNormal.y), kTolerance);
    EXPECT_NEAR(0, begin.worldNormal.x, kTolerance);
    // The contact lies on the ground's top edge, in screen units.
    EXPECT_NEAR(95, begin.worldPoint.y, 1.0);

    step(screen, 5);
    EXPECT_EQ(1, screen.getNumContacts());
    EXPECT_TRUE(screen.testEntityCollision(ground, falling));
    EXPECT_TRUE(screen.testEntityCollision(falling, ground));
    EXPECT_GE(recorder.count(0, true), 5) << "post-solve reports carry the impulse";
    EXPECT_NEAR(90, falling->getPosition().y, 0.5) << "the box rests on the ground";

    size_t before = recorder.reports.size();
    removeRecord(screen, falling);
    ASSERT_EQ(before + 1, recorder.reports.size());
    const Recorder::Report& end = recorder.reports.back();
    EXPECT_EQ(1, end.code);
    EXPECT_TRUE(end.first == falling || end.second == falling) << "the record was still listed";
    EXPECT_EQ(0, screen.getNumContacts());
    EXPECT_EQ(nullptr, screen.getPhysicsByScreenEntity(falling));
    EXPECT_EQ(1, screen.getNumChildren() - 1) << "only the ground is left beside the root";
    screen.removeEventListener(&recorder, 0);
    screen.removeEventListener(&recorder, 1);
}

// A removed record forgets its body and fixture: deleting it later destroys nothing (ASan would
// report the second destroy), and the world holds one body fewer.
TEST_F(PhysicsScreenTest, RemovedRecordForgetsItsBody) {
    PhysicsScreen screen;
    ScreenShape *ground, *falling;
    dropScene(screen, ground, falling);
    PhysicsScreenEntity* record = screen.getPhysicsByScreenEntity(falling);
    screen.removeChild(falling);
    EXPECT_EQ(nullptr, record->body);
    EXPECT_EQ(nullptr, record->fixture);
    EXPECT_EQ(1, screen.getWorld()->GetBodyCount());
    record->Update();
    record->applyForce(Vector2(1, 1));
    record->applyTorque(1);
    record->setTransform(Vector2(1, 1), 10);
    delete record;
    step(screen, 2);
}

// A tracked entity deleted without being removed takes its record and body along: the steps, the
// end report of its resting contact and the queries that follow never reach its memory (ASan).
TEST_F(PhysicsScreenTest, DeletingATrackedEntityTakesItsRecordAndBodyAlong) {
    PhysicsScreen screen;
    ScreenShape *ground, *falling;
    dropScene(screen, ground, falling);
    Recorder recorder;
    screen.addEventListener(&recorder, 1);
    step(screen, 120);
    ASSERT_EQ(1, screen.getNumContacts()) << "the box rests on the ground";

    entities.erase(std::find(entities.begin(), entities.end(), falling));
    delete falling;
    EXPECT_EQ(1, screen.getNumPhysicsChildren());
    EXPECT_EQ(1, screen.getWorld()->GetBodyCount());
    EXPECT_EQ(0, screen.getNumContacts());
    ASSERT_EQ(1u, recorder.reports.size()) << "the contact's end is reported";
    EXPECT_TRUE(recorder.reports[0].first == ground || recorder.reports[0].second == ground);
    EXPECT_TRUE(recorder.reports[0].first != falling && recorder.reports[0].second != falling);
    step(screen, 5);
    EXPECT_EQ(2, screen.getNumChildren()) << "the root and the ground";
    EXPECT_FALSE(screen.testEntityCollision(ground, ground));
    screen.removeEventListener(&recorder, 1);
}

TEST_F(PhysicsScreenTest, ListenerDeletingTheScreenWhenATrackedEntityIsDeleted) {
    // Deleting a tracked entity deletes its records, whose bodies end their contacts: the end
    // report's listener deletes the screen while the screen is still forgetting the entity.
    auto* screen = new PhysicsScreen();
    ScreenShape *ground, *falling;
    dropScene(*screen, ground, falling);
    screen->trackPhysicsChild(falling, 1, false, 0.1, 1, 0, false, false);
    step(*screen, 120);
    ASSERT_GE(screen->getNumContacts(), 1);
    Recorder recorder;
    recorder.action = [&](PhysicsScreenEvent*) {
        if (!screen) return;
        PhysicsScreen* doomed = screen;
        screen = nullptr;
        delete doomed;
    };
    screen->addEventListener(&recorder, 1);
    entities.erase(std::find(entities.begin(), entities.end(), falling));
    delete falling;
    EXPECT_EQ(screen, nullptr);
    EXPECT_EQ(1, recorder.count(1)) << "no report after the screen went";
    ground->setPosition(1, 2);
}

// The same with owners: the listener deletes the tracking screen that owns its children, or another
// owning screen that lists the entity and has not heard of its deletion yet. Either deletes its
// other children and passes over the entity whose deletion is under way (ASan would report the
// second delete).
TEST_F(PhysicsScreenTest, ListenerDeletingAnOwningScreenWhenATrackedEntityIsDeleted) {
    for (bool trackingScreenOwns : {true, false}) {
        SCOPED_TRACE(trackingScreenOwns);
        auto* screen = new PhysicsScreen();
        ScreenShape *ground, *falling;
        dropScene(*screen, ground, falling);
        entities.erase(std::find(entities.begin(), entities.end(), falling));
        Facet::Screen* owner = screen;
        if (trackingScreenOwns) {
            entities.erase(std::find(entities.begin(), entities.end(), ground));
        } else {
            // Made after the tracking screen, so it hears of the deletion after the listener ran.
            owner = new Facet::Screen();
            owner->addChild(falling);
            owner->addChild(new ScreenShape(ScreenShape::SHAPE_RECTANGLE, 5, 5, 0, 0));
        }
        owner->ownsChildren = true;
        step(*screen, 120);
        ASSERT_GE(screen->getNumContacts(), 1);
        Recorder recorder;
        recorder.action = [&](PhysicsScreenEvent*) {
            if (!owner) return;
            Facet::Screen* doomed = owner;
            owner = nullptr;
            delete doomed;
        };
        screen->addEventListener(&recorder, 1);
        delete falling;
        EXPECT_EQ(owner, nullptr);
        EXPECT_EQ(1, recorder.count(1));
        if (!trackingScreenOwns) {
            EXPECT_EQ(1, screen->getNumPhysicsChildren()) << "the ground";
            screen->removeEventListener(&recorder, 1);
            delete screen;
        }
    }
}

// The box resting on the ground is taken away between steps, and the listener of its contact's end
// takes the ground away in turn: both bodies leave once the reports are over, never one inside the
// other's destruction (ASan would report the contact freed twice).
TEST_F(PhysicsScreenTest, EndListenerTakingTheOtherEntityAway) {
    struct Case {
        bool deleteBox, deleteGround;
    } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "box " << (c.deleteBox ? "deleted" : "removed") << ", ground "
                                        << (c.deleteGround ? "deleted" : "removed"));
        PhysicsScreen screen;
        ScreenShape *ground, *falling;
        dropScene(screen, ground, falling);
        step(screen, 120);
        ASSERT_EQ(1, screen.getNumContacts());
        Recorder recorder;
        recorder.action = [&](PhysicsScreenEvent*) {
            if (!c.deleteGround) return removeRecord(screen, ground);
            entities.erase(std::find(entities.begin(), entities.end(), ground));
            delete ground;
        };
        screen.addEventListener(&recorder, 1);
        if (c.deleteBox) {
            entities.erase(std::find(entities.begin(), entities.end(), falling));
            delete falling;
        } else {
            removeRecord(screen, falling);
        }
        EXPECT_EQ(1, recorder.count(1));
        EXPECT_EQ(0, screen.getWorld()->GetBodyCount());
        EXPECT_EQ(0, screen.getNumPhysicsChildren());
        EXPECT_EQ(0, screen.getNumContacts());
        step(screen, 2);
        screen.removeEventListener(&recorder, 1);
    }
}

TEST_F(PhysicsScreenTest, RecordsOfDeletedEntitiesLeaveTheQueries) {
    // Entities tracked once and twice, deleted in turns with new ones tracked in between (a new
    // record may take a deleted one's address): the queries see the live records only.
    PhysicsScreen screen;
    std::vector<ScreenShape*> shapes;
    for (int i = 0; i < 6; i++) {
        shapes.push_back(box(i * 20, 0, 10, 10));
        screen.addPhysicsChild(shapes.back(), 1, true, 0.1, 1, 0, false, false);
    }
    screen.trackPhysicsChild(shapes[2], 1, true, 0.1, 1, 0, false, false);
    for (int i : {0, 2, 4}) {
        entities.erase(std::find(entities.begin(), entities.end(), shapes[i]));
        delete shapes[i];
    }
    EXPECT_EQ(3, screen.getNumPhysicsChildren());
    EXPECT_EQ(3, screen.getWorld()->GetBodyCount());
    ScreenShape* late = box(200, 0, 10, 10);
    screen.addPhysicsChild(late, 1, true, 0.1, 1, 0, false, false);
    for (int i : {1, 3, 5}) {
        EXPECT_EQ(shapes[i], screen.getEntityAtPosition(i * 20, 0)) << i;
        PhysicsScreenEntity* record = screen.getPhysicsByScreenEntity(shapes[i]);
        ASSERT_NE(record, nullptr) << i;
        EXPECT_EQ(record, screen.getPhysicsEntityByFixture(record->fixture)) << i;
    }
    for (int i : {0, 2, 4}) EXPECT_EQ(nullptr, screen.getEntityAtPosition(i * 20, 0)) << i;
    EXPECT_EQ(late, screen.getEntityAtPosition(200, 0));
    EXPECT_EQ(4, screen.getNumPhysicsChildren());
    step(screen, 2);
}

TEST_F(PhysicsScreenTest, RemovingUntrackedChildren) {
    PhysicsScreen screen;
    ScreenShape* loose = box(0, 0, 10, 10);
    screen.addChild(loose);
    screen.removePhysicsChild(loose);
    EXPECT_EQ(2, screen.getNumChildren());
    EXPECT_EQ(loose, screen.removeChild(loose));
    EXPECT_EQ(1, screen.getNumChildren());
}

// Listeners that add or remove bodies, make joints or move bodies while the world steps: Box2D is
// locked then. The screen refuses joints, moves and steps with a log line instead of letting Box2D
// abort; the body added is made, and the one removed destroyed, right after the step.
TEST_F(PhysicsScreenTest, ListenerChangingTheWorldDuringAReportDoesNotAbort) {
    PhysicsScreen screen;
    ScreenShape *ground, *falling;
    dropScene(screen, ground, falling);
    ScreenShape* late = box(50, 0, 10, 10);
    PhysicsScreenEntity* lateRecord = nullptr;
    PhysicsJoint* lateJoint = nullptr;
    Recorder recorder;
    recorder.action = [&](PhysicsScreenEvent* event) {
        if (lateRecord) return;
        lateRecord = screen.addPhysicsChild(late, 1, false, 0.1, 1, 0, false, false);
        lateJoint = screen.createDistanceJoint(ground, falling, false);
        screen.setTransform(falling, Vector2(0, 0), 0);
        screen.Update();
        (void)event;
        removeRecord(screen, falling);
    };
    screen.addEventListener(&recorder, 0);
    testing::internal::CaptureStderr();
    step(screen, 120);
    std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(nullptr, lateRecord);
    EXPECT_NE(nullptr, lateRecord->body);
    ASSERT_NE(nullptr, lateJoint);
    EXPECT_EQ(nullptr, lateJoint->joint);
    screen.destroyJoint(lateJoint);
    delete lateJoint;
    EXPECT_NE(std::string::npos, log.find("Making a joint refused")) << log;
    EXPECT_NE(std::string::npos, log.find("Physics step refused")) << log;
    EXPECT_NE(std::string::npos, log.find("Cannot move a physics body")) << log;
    EXPECT_EQ(std::string::npos, log.find("Cannot make")) << log;
    EXPECT_EQ(std::string::npos, log.find("Cannot destroy")) << log;
    // The ground and the late box; no report names a body without an entity.
    EXPECT_EQ(2, screen.getWorld()->GetBodyCount());
    EXPECT_EQ(2, screen.getNumPhysicsChildren());
    for (const Recorder::Report& r : recorder.reports) {
        EXPECT_NE(nullptr, r.first);
        EXPECT_NE(nullptr, r.second);
    }
    screen.removeEventListener(&recorder, 0);
}

// Deleting a screen with touching contacts: Box2D reports each end while records are being deleted;
// none reaches a listener. Records taken out earlier (one during a report, whose body stayed in the
// world) and joint holders outlive the screen and are deleted after it.
TEST_F(PhysicsScreenTest, TeardownInEveryOrder) {
    for (int order = 0; order < 3; order++) {
        auto* screen = new PhysicsScreen();
        ScreenShape *ground, *falling;
        dropScene(*screen, ground, falling);
        ScreenShape* other = box(0, 30, 10, 10);
        PhysicsScreenEntity* otherRecord = screen->addPhysicsChild(other, 2, false, 0.1, 1, 0, false, false);
        PhysicsJoint* joint =
            screen->createRevoluteJoint(falling, other, 0, 0, false, false, 0, 0, false, 0, 0);
        Recorder recorder;
        bool removedInReport = false;
        recorder.action = [&](PhysicsScreenEvent*) {
            if (order == 2 && !removedInReport) {
                removedInReport = true;
                screen->removePhysicsChild(other);
            }
        };
        screen->addEventListener(&recorder, 0);
        screen->addEventListener(&recorder, 1);
        step(*screen, 90);
        ASSERT_GT(screen->getNumContacts(), 0) << order;
        if (order == 1) screen->removePhysicsChild(other);
        size_t reportsBefore = recorder.reports.size();
        testing::internal::CaptureStderr();
        delete screen;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(reportsBefore, recorder.reports.size()) << order;
        if (order == 0) {
            delete joint; // otherRecord went with the screen
        } else {
            delete otherRecord;
            delete joint;
        }
    }
}

// A listener deletes the whole screen from a report raised inside the step: from a begin report
// (Box2D's contact update) and from a post-solve report (its island solver). The step finishes on
// the world the screen left behind and returns without reaching the freed screen (ASan).
TEST_F(PhysicsScreenTest, ListenerDeletingTheScreenDuringTheStep) {
    for (bool fromPostSolve : {false, true}) {
        auto* screen = new PhysicsScreen();
        ScreenShape *ground, *falling;
        dropScene(*screen, ground, falling);
        ScreenShape* other = box(0, 30, 10, 10);
        screen->addPhysicsChild(other, 2, false, 0.1, 1, 0, false, false);
        std::unique_ptr<PhysicsJoint> joint(
            screen->createRevoluteJoint(falling, other, 0, 0, false, false, 0, 0, false, 0, 0));
        Recorder recorder;
        bool deleted = false;
        recorder.action = [&](PhysicsScreenEvent* event) {
            if (deleted || (event->impactStrength > 0) != fromPostSolve) return;
            deleted = true;
            delete screen;
        };
        screen->addEventListener(&recorder, 0);
        screen->addEventListener(&recorder, 1);
        testing::internal::CaptureStderr();
        for (int frame = 0; frame < 300 && !deleted; frame++) screen->Update();
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(deleted) << fromPostSolve;
        EXPECT_EQ(0, recorder.count(1)) << "no end report after the screen went";
        // The entities outlive the screen and can still be used.
        falling->setPosition(1, 2);
    }
}

// The level ends when the box lands: the first contact's listener deletes the screen, which is
// drawn through a screen filter by the screen manager. The filter lets go of the framebuffer and
// draws no pass with the freed screen's bindings (ASan reports a read of the freed screen).
TEST_F(PhysicsScreenTest, ListenerDeletingAFilteredScreenOnTheFirstContact) {
    auto* material = new Facet::Material("Lit");
    material->setResourceName("Lit");
    auto* shader = new Facet::FixedShader();
    material->addShader(shader, shader->createBinding());
    material->takeShaderOwnership(shader);
    core->getServices()->getResourceManager()->addResource(material);

    auto* screen = new PhysicsScreen();
    screen->setScreenShader("Lit");
    ASSERT_TRUE(screen->hasFilterShader());
    ScreenShape *ground, *falling;
    dropScene(*screen, ground, falling);
    Recorder recorder;
    size_t callsAtDeletion = 0;
    recorder.action = [&](PhysicsScreenEvent*) {
        if (!screen) return;
        delete screen;
        screen = nullptr;
        callsAtDeletion = renderer.calls.size();
    };
    screen->addEventListener(&recorder, 0);
    Facet::ScreenManager* manager = core->getServices()->getScreenManager();
    for (int frame = 0; frame < 300 && screen; frame++) {
        renderer.clearCalls();
        manager->Update();
    }
    ASSERT_EQ(screen, nullptr) << "the box never landed";
    std::vector<std::string> after;
    for (size_t i = callsAtDeletion; i < renderer.calls.size(); i++) after.push_back(renderer.calls[i].name);
    EXPECT_EQ(after, std::vector<std::string>{"unbindFramebuffers"});

    // The next frames draw nothing of it.
    renderer.clearCalls();
    manager->Update();
    EXPECT_TRUE(renderer.calls.empty()) << renderer.calls.front().name;
}

TEST_F(PhysicsScreenTest, DistanceRevoluteAndPrismaticJointsHoldTheirConstraints) {
    PhysicsScreen screen;
    screen.setGravity(Vector2(0, 10));
    ScreenShape* anchor = box(0, 0, 10, 10);
    ScreenShape* pendulum = box(30, 40, 10, 10);
    screen.addPhysicsChild(anchor, 1, true, 0.1, 1, 0, false, false);
    screen.addPhysicsChild(pendulum, 1, false, 0.1, 1, 0, false, false);
    std::unique_ptr<PhysicsJoint> distance(screen.createDistanceJoint(anchor, pendulum, false));
    ASSERT_TRUE(distance && distance->joint);
    EXPECT_EQ(e_distanceJoint, distance->joint->GetType());

    ScreenShape* hub = box(200, 0, 10, 10);
    ScreenShape* arm = box(240, 0, 10, 10);
    screen.addPhysicsChild(hub, 1, true, 0.1, 1, 0, false, false);
    screen.addPhysicsChild(arm, 1, false, 0.1, 1, 0, false, false);
    // Pinned 20 to the right of the hub: the arm swings on a circle of radius 20 about (220, 0).
    std::unique_ptr<PhysicsJoint> revolute(
        screen.createRevoluteJoint(hub, arm, 20, 0, false, false, 0, 0, false, 0, 0));
    ASSERT_TRUE(revolute && revolute->joint);

    ScreenShape* rail = box(400, 0, 10, 10);
    ScreenShape* slider = box(400, 20, 10, 10);
    screen.addPhysicsChild(rail, 1, true, 0.1, 1, 0, false, false);
    screen.addPhysicsChild(slider, 1, false, 0.1, 1, 0, false, false);
    // Free along y only, between -10 and +30 screen units from where it starts.
    std::unique_ptr<PhysicsJoint> prismatic(
        screen.createPrismaticJoint(rail, slider, Vector2(0, 1), 0, 0, false, -10, 30, true, 0, 0, false));
    ASSERT_TRUE(prismatic && prismatic->joint);

    screen.applyImpulse(slider, 3, 0);
    for (int i = 0; i < 120; i++) {
        screen.Update();
        double dx = pendulum->getPosition().x, dy = pendulum->getPosition().y;
        ASSERT_NEAR(50, std::hypot(dx, dy), 0.5) << "frame " << i;
        ASSERT_NEAR(20, std::hypot(arm->getPosition().x - 220, arm->getPosition().y), 0.5) << "frame " << i;
        ASSERT_NEAR(400, slider->getPosition().x, 0.2) << "frame " << i;
        ASSERT_LE(slider->getPosition().y, 50.5) << "frame " << i;
    }
    EXPECT_GT(arm->getPosition().y, 5) << "the arm swung down";
    EXPECT_NEAR(50, slider->getPosition().y, 0.5) << "the slider fell to its limit";

    // Box2D ends a body's joints with it: the holder's joint is then not destroyed again.
    removeRecord(screen, pendulum);
    screen.destroyJoint(distance.get());
    screen.destroyJoint(revolute.get());
    screen.destroyJoint(revolute.get());
    EXPECT_EQ(1, screen.getWorld()->GetJointCount());
}

TEST_F(PhysicsScreenTest, JointFactoriesRefuseWhatBox2DCannotMake) {
    PhysicsScreen screen;
    ScreenShape* a = box(0, 0, 10, 10);
    ScreenShape* b = box(20, 0, 10, 10);
    ScreenShape* untracked = box(40, 0, 10, 10);
    screen.addPhysicsChild(a, 1, false, 0.1, 1, 0, false, false);
    screen.addPhysicsChild(b, 1, false, 0.1, 1, 0, false, false);
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, screen.createRevoluteJoint(a, untracked, 0, 0, false, false, 0, 0, false, 0, 0));
    EXPECT_EQ(nullptr, screen.createDistanceJoint(a, a, false));
    EXPECT_EQ(nullptr, screen.createRevoluteJoint(a, b, 0, 0, false, true, 30, -30, false, 0, 0));
    EXPECT_EQ(nullptr,
              screen.createPrismaticJoint(a, b, Vector2(1, 0), 0, 0, false, 10, -10, true, 0, 0, false));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("lower angle")) << log;
    EXPECT_NE(std::string::npos, log.find("lower translation")) << log;
    EXPECT_EQ(0, screen.getWorld()->GetJointCount());
}

TEST_F(PhysicsScreenTest, MotionByEntity) {
    PhysicsScreen screen;
    screen.setGravity(Vector2(0, 0));
    ScreenShape* moving = box(0, 0, 10, 10);
    ScreenShape* fixed = box(100, 0, 10, 10);
    ScreenShape* untracked = box(200, 0, 10, 10);
    screen.addPhysicsChild(moving, 1, false, 0.1, 1, 0, false, false);
    screen.addPhysicsChild(fixed, 1, true, 0.1, 1, 0, false, false);

    screen.setVelocity(moving, 3, 0);
    screen.setVelocity(moving, 0, 5);
    EXPECT_NEAR(3, screen.getVelocity(moving).x, kTolerance);
    EXPECT_NEAR(5, screen.getVelocity(moving).y, kTolerance);
    screen.setVelocityX(moving, 0);
    EXPECT_NEAR(0, screen.getVelocity(moving).x, kTolerance);
    EXPECT_NEAR(5, screen.getVelocity(moving).y, kTolerance);
    screen.setVelocityY(moving, -2);
    EXPECT_NEAR(-2, screen.getVelocity(moving).y, kTolerance);
    screen.setSpin(moving, 1.5);
    EXPECT_NEAR(1.5, screen.getPhysicsByScreenEntity(moving)->body->GetAngularVelocity(), kTolerance);

    // Static bodies and untracked entities keep still; (0, 0) for the untracked one.
    for (ScreenEntity* e : {static_cast<ScreenEntity*>(fixed), static_cast<ScreenEntity*>(untracked)}) {
        screen.setVelocity(e, 4, 4);
        screen.applyForce(e, 100, 0);
        screen.applyImpulse(e, 100, 0);
        screen.setSpin(e, 2);
        screen.getPhysicsByScreenEntity(fixed)->applyTorque(5);
        EXPECT_EQ(0, screen.getVelocity(e).x);
        EXPECT_EQ(0, screen.getVelocity(e).y);
    }
    EXPECT_EQ(0, screen.getPhysicsByScreenEntity(fixed)->body->GetAngularVelocity());

    // An impulse changes the velocity by impulse / mass (1 by 1 world units, density 1: mass 1).
    screen.setVelocity(moving, 0, 0);
    screen.setVelocityX(moving, 0);
    screen.setVelocityY(moving, 0);
    screen.applyImpulse(moving, 2, 0);
    EXPECT_NEAR(2, screen.getVelocity(moving).x, kTolerance);

    // The entity follows its body at the next frame: position times worldScale, angle in degrees.
    screen.setTransform(moving, Vector2(100, 50), 180);
    b2Body* body = screen.getPhysicsByScreenEntity(moving)->body;
    EXPECT_NEAR(10, body->GetPosition().x, kTolerance);
    EXPECT_NEAR(3.14159265, body->GetAngle(), 1e-6);
    body->SetTransform(b2Vec2(1, 2), 7);
    body->SetLinearVelocity(b2Vec2(0, 0));
    body->SetAngularVelocity(0);
    screen.Update();
    EXPECT_NEAR(10, moving->getPosition().x, 1e-3);
    EXPECT_NEAR(20, moving->getPosition().y, 1e-3);
    EXPECT_NEAR(401.07045704986604, moving->getRotation(), 1e-3) << "no wrapping";
}

// A collision-only body takes its entity's world pose, turned with the entity's own sign.
TEST_F(PhysicsScreenTest, CollisionOnlyBodiesFollowTheirEntity) {
    PhysicsScreen screen;
    struct Case {
        double rotation, angle;
    } cases[] = {{30, 0.523598775}, {-30, -0.523598775}, {0, 0}};
    for (const Case& c : cases) {
        ScreenShape* sensor = box(40, 60, 10, 10);
        PhysicsScreenEntity* record = screen.addCollisionChild(sensor, 1);
        EXPECT_TRUE(record->collisionOnly);
        EXPECT_TRUE(record->fixture->IsSensor());
        EXPECT_TRUE(record->body->IsBullet());
        sensor->setRotation(c.rotation);
        sensor->setPosition(70, 80);
        step(screen, 3);
        EXPECT_NEAR(c.angle, record->body->GetAngle(), 1e-5) << c.rotation;
        // Gravity moves the body during each step after it was placed.
        EXPECT_NEAR(7, record->body->GetPosition().x, 1e-4);
        EXPECT_NEAR(8, record->body->GetPosition().y, 0.02);
        EXPECT_NEAR(70, sensor->getPosition().x, 1e-9) << "the entity stays where it was put";
    }
}

TEST_F(PhysicsScreenTest, PointQueries) {
    PhysicsScreen screen;
    ScreenShape* first = box(0, 0, 40, 40);
    ScreenShape* second = box(10, 0, 40, 40);
    ScreenShape* shapeless = box(200, 0, 40, 40);
    screen.trackPhysicsChild(first, 1, true, 0.1, 1, 0, false, false);
    screen.trackPhysicsChild(second, 2, true, 0.1, 1, 0, false, false);
    screen.trackPhysicsChild(shapeless, 5, true, 0.1, 1, 0, false, false);
    EXPECT_EQ(first, screen.getEntityAtPosition(5, 5));
    EXPECT_EQ(second, screen.getEntityAtPosition(25, 0));
    EXPECT_EQ(nullptr, screen.getEntityAtPosition(200, 0));
    EXPECT_TRUE(screen.testEntityAtPosition(second, 5, 5));
    EXPECT_FALSE(screen.testEntityAtPosition(first, 25, 0));
    EXPECT_FALSE(screen.testEntityAtPosition(shapeless, 200, 0));
    PhysicsScreenEntity* record = screen.getPhysicsByScreenEntity(second);
    EXPECT_EQ(record, screen.getPhysicsEntityByFixture(record->fixture));
    EXPECT_EQ(record, screen.getPhysicsEntityByShape(record->shape));
    EXPECT_EQ(0, screen.getNumChildren() - 1) << "tracking does not add to the screen";
}

} // namespace
