// The 3D collision scene: shapes made from bounding boxes for every shape code, pairwise tests and
// the push out of contacts, rays, records that lag their entities by one update, refused shapeless
// entities, and teardown in every order (run under ASan).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetSceneEntity.h"
#include "FacetScenePrimitive.h"
#include "StubRenderer.h"
#include "TestCore.h"
#include "physics/FacetCollisionScene.h"

using Facet::CollisionResult;
using Facet::CollisionScene;
using Facet::CollisionSceneEntity;
using Facet::SceneEntity;
using Facet::Vector3;

namespace {

// Absolute tolerance for values read back from shapes and entity positions; looser physics checks
// use their own bounds.
constexpr double kTolerance = 1e-5;

// Each test gets a fresh core that draws through the stub renderer. TearDown deletes the helper's
// entities before resetting the core, so entity destructors run while the core is still alive.
class CollisionSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        core = std::make_unique<FacetTest::TestCore>();
        // The renderer is declared before the core, so it outlives it and the pointer handed over
        // here stays valid while the core holds it.
        core->useRenderer(&renderer);
    }
    void TearDown() override {
        for (SceneEntity* e : entities) delete e;
        core.reset();
    }
    // An entity owned by the test with a bounding box, placed at a position.
    SceneEntity* entity(Vector3 size, Vector3 position = Vector3(0, 0, 0)) {
        // The box is set before any record exists because records built later read bBox to size
        // their shape.
        auto* e = new SceneEntity();
        e->bBox = size;
        e->setPosition(position);
        // Everything listed here is deleted in TearDown, so an entity that a test deletes itself
        // must be made without this helper.
        entities.push_back(e);
        return e;
    }

    FacetTest::StubRenderer renderer;
    std::unique_ptr<FacetTest::TestCore> core;
    std::vector<SceneEntity*> entities;
};

// Each axis is checked on its own so a failure names the component that differs.
void expectVector(const btVector3& actual, double x, double y, double z) {
    EXPECT_NEAR(x, actual.x(), kTolerance);
    EXPECT_NEAR(y, actual.y(), kTolerance);
    EXPECT_NEAR(z, actual.z(), kTolerance);
}

TEST_F(CollisionSceneTest, ShapeCodesMakeTheirShapesFromTheBoundingBox) {
    struct Case {
        int code;
        Vector3 box, scale;
        int shapeType;
        btVector3 dims; // half extents, or (radius, height, 0)
    };
    // Worked example for code 0: box (2,4,6) times scale (1,2,3) is (2,8,18), half of which is
    // (1,4,9). Codes 4, 6 and 8 expect what scale 1 would give (code 5 shows this for the
    // capsule), so their scale is not applied; code 6 takes half of the box's x and z and a fixed
    // 0.05 half height.
    const Case cases[] = {
        {0, {2, 4, 6}, {1, 2, 3}, BOX_SHAPE_PROXYTYPE, {1, 4, 9}},
        {2, {2, 9, 9}, {1, 3, 2}, SPHERE_SHAPE_PROXYTYPE, {3, 0, 0}},
        {4, {2, 6, 2}, {5, 5, 5}, CAPSULE_SHAPE_PROXYTYPE, {1, 3, 0}},
        {5, {2, 6, 2}, {1, 1, 1}, CAPSULE_SHAPE_PROXYTYPE, {1, 3, 0}},
        {6, {4, 10, 8}, {3, 3, 3}, BOX_SHAPE_PROXYTYPE, {2, 0.05f, 4}},
        {7, {2, 5, 4}, {1, 1, 1}, CONE_SHAPE_PROXYTYPE, {2, 5, 0}},
        {8, {2, 4, 6}, {2, 2, 2}, CYLINDER_SHAPE_PROXYTYPE, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        SceneEntity* e = entity(c.box);
        e->setScale(c.scale);
        // Passing false asks for the single shape of the code; the compound test passes true to
        // gather children.
        CollisionSceneEntity record(e, c.code, false);
        ASSERT_NE(nullptr, record.getShape());
        EXPECT_EQ(c.shapeType, record.getShape()->getShapeType());
        // Every shape in these cases is convex, so the convex accessor returns the same pointer.
        EXPECT_EQ(record.getShape(), record.getConvexShape());
        EXPECT_EQ(c.code, record.getType());
        switch (c.shapeType) {
        case BOX_SHAPE_PROXYTYPE:
            expectVector(static_cast<btBoxShape*>(record.getShape())->getHalfExtentsWithMargin(), c.dims.x(),
                         c.dims.y(), c.dims.z());
            break;
        case CYLINDER_SHAPE_PROXYTYPE:
            expectVector(static_cast<btCylinderShape*>(record.getShape())->getHalfExtentsWithMargin(),
                         c.dims.x(), c.dims.y(), c.dims.z());
            break;
        case SPHERE_SHAPE_PROXYTYPE:
            EXPECT_NEAR(c.dims.x(), static_cast<btSphereShape*>(record.getShape())->getRadius(), kTolerance);
            break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            auto* capsule = static_cast<btCapsuleShape*>(record.getShape());
            EXPECT_EQ(1, capsule->getUpAxis());
            EXPECT_NEAR(c.dims.x(), capsule->getRadius(), kTolerance);
            EXPECT_NEAR(c.dims.y(), 2 * capsule->getHalfHeight(), kTolerance);
            break;
        }
        case CONE_SHAPE_PROXYTYPE: {
            auto* cone = static_cast<btConeShape*>(record.getShape());
            EXPECT_EQ(1, cone->getConeUpIndex());
            EXPECT_NEAR(c.dims.x(), cone->getRadius(), kTolerance);
            EXPECT_NEAR(c.dims.y(), cone->getHeight(), kTolerance);
            break;
        }
        }
    }
    // Codes with no shape (1, 9 and -1) keep their code but give null from both accessors; code 1
    // is also refused by trackCollision below.
    for (int code : {1, 9, -1}) {
        CollisionSceneEntity record(entity({2, 2, 2}), code, false);
        EXPECT_EQ(nullptr, record.getShape());
        EXPECT_EQ(nullptr, record.getConvexShape());
        EXPECT_EQ(code, record.getType());
    }
}

TEST_F(CollisionSceneTest, HullTakesEveryMeshVertexAndANonMeshGetsAnUnscaledBox) {
    Facet::ScenePrimitive cube(Facet::ScenePrimitive::TYPE_BOX, 2, 2, 2);
    // Vertices are summed per polygon, so a cube corner shared by three faces counts three times;
    // the hull keeps every one of them.
    int vertices = 0;
    for (unsigned int p = 0; p < cube.getMesh()->getPolygonCount(); p++)
        vertices += static_cast<int>(cube.getMesh()->getPolygon(p)->getVertexCount());
    CollisionSceneEntity hull(&cube, 3, false);
    ASSERT_EQ(CONVEX_HULL_SHAPE_PROXYTYPE, hull.getShape()->getShapeType());
    EXPECT_EQ(vertices, static_cast<btConvexHullShape*>(hull.getShape())->getNumPoints());

    SceneEntity* plain = entity({2, 4, 6});
    plain->setScale(2, 2, 2);
    // Code 3 on an entity without a mesh logs and falls back to a box from bBox alone: half
    // extents (1,2,3) even though the scale is 2.
    testing::internal::CaptureStderr();
    CollisionSceneEntity box(plain, 3, false);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("Tried to make a mesh collision object from a non-mesh\n")) << log;
    ASSERT_EQ(BOX_SHAPE_PROXYTYPE, box.getShape()->getShapeType());
    expectVector(static_cast<btBoxShape*>(box.getShape())->getHalfExtentsWithMargin(), 1, 2, 3);
}

TEST_F(CollisionSceneTest, CompoundShapeHoldsEachChildAtItsLocalTransform) {
    // The parent's own position (10,0,0) never shows in the child transforms, which hold each
    // child's local position.
    SceneEntity* parent = entity({1, 1, 1}, {10, 0, 0});
    auto* left = new SceneEntity();
    left->bBox = Vector3(2, 2, 2);
    left->collisionShapeType = 0;
    left->setPosition(-3, 0, 0);
    auto* right = new SceneEntity();
    right->bBox = Vector3(2, 2, 2);
    right->collisionShapeType = 2;
    right->setPosition(0, 4, 0);
    auto* shapeless = new SceneEntity();
    // A child with a shapeless code is skipped, so three children give two compound entries, in
    // the order they were added.
    shapeless->collisionShapeType = 1;
    parent->addChild(left);
    parent->addChild(right);
    parent->addChild(shapeless);
    entities.insert(entities.end(), {left, right, shapeless});

    // Output from building the compound is captured only to keep the test log quiet; its text is
    // not checked.
    testing::internal::CaptureStderr();
    CollisionSceneEntity record(parent, 7, true);
    testing::internal::GetCapturedStderr();
    auto* compound = dynamic_cast<btCompoundShape*>(record.getShape());
    ASSERT_NE(nullptr, compound);
    // A compound is not convex, so the convex accessor is null even though code 7 alone would give
    // a cone.
    EXPECT_EQ(nullptr, record.getConvexShape());
    EXPECT_EQ(7, record.getType());
    ASSERT_EQ(2, compound->getNumChildShapes());
    EXPECT_EQ(BOX_SHAPE_PROXYTYPE, compound->getChildShape(0)->getShapeType());
    expectVector(compound->getChildTransform(0).getOrigin(), -3, 0, 0);
    EXPECT_EQ(SPHERE_SHAPE_PROXYTYPE, compound->getChildShape(1)->getShapeType());
    expectVector(compound->getChildTransform(1).getOrigin(), 0, 4, 0);
}

TEST_F(CollisionSceneTest, TestsReadTheLastUpdateAndAdjustPushesOut) {
    CollisionScene scene(Vector3(100, 100, 100), true);
    SceneEntity* a = entity({2, 2, 2}, {0, 0, 0});
    SceneEntity* b = entity({2, 2, 2}, {1.5, 0, 0});
    SceneEntity* far = entity({2, 2, 2}, {20, 0, 0});
    CollisionSceneEntity* ca = scene.addCollisionChild(a);
    CollisionSceneEntity* cb = scene.addCollisionChild(b);
    scene.addCollisionChild(far);
    ASSERT_TRUE(ca && cb);
    EXPECT_EQ(3, scene.getNumEntities());

    // Tests read the contacts of the last Update; before the first one nothing has collided.
    EXPECT_FALSE(scene.testCollision(a, b).collided) << "no detection has run yet";
    scene.Update();
    // Worked overlap: a spans x -1..1 and b spans 0.5..2.5, a penetration of 0.5 reported as
    // negative depth; the bounds leave room for shape margins.
    CollisionResult hit = scene.testCollision(a, b);
    EXPECT_TRUE(hit.collided);
    EXPECT_LT(hit.depth, -0.1);
    EXPECT_GT(hit.depth, -0.6);
    EXPECT_NEAR(1.0, std::fabs(hit.normal.x), 1e-3);
    EXPECT_FALSE(scene.testCollision(a, far).collided);
    // The record-based test must give exactly what the entity-based one gave for the same pair.
    CollisionResult child = scene.testCollisionOnCollisionChild(ca, cb);
    EXPECT_EQ(hit.collided, child.collided);
    EXPECT_DOUBLE_EQ(hit.depth, child.depth);

    // Moved apart but not yet updated: the answer of the last update.
    b->setPosition(10, 0, 0);
    EXPECT_TRUE(scene.testCollision(a, b).collided);
    // lastPosition is copied from the entity only by Update, so it still holds 1.5 here.
    EXPECT_NEAR(1.5, cb->lastPosition.x, kTolerance);
    scene.Update();
    EXPECT_FALSE(scene.testCollision(a, b).collided);
    EXPECT_NEAR(10, cb->lastPosition.x, kTolerance);

    // Back into contact; adjusting moves a out of b along the contact normal, whichever body the
    // manifold holds first.
    b->setPosition(1.5, 0, 0);
    scene.Update();
    // Worked: the 0.5 penetration along x moves a from 0 to -0.5; the following Update refreshes
    // contacts, after which the faces only touch.
    scene.adjustForCollision(ca);
    scene.Update();
    EXPECT_NEAR(-0.5, a->getPosition().x, 1e-2);
    EXPECT_GT(scene.testCollision(a, b).depth, -1e-3) << "the faces now touch at most";

    // The mirror case: adjusting b instead moves it from 1.5 to 2.0, so the push always goes to
    // the adjusted record.
    a->setPosition(0, 0, 0);
    b->setPosition(1.5, 0, 0);
    scene.Update();
    scene.adjustForCollision(cb);
    EXPECT_NEAR(2.0, b->getPosition().x, 1e-2);
    scene.Update();

    // A disabled record keeps its place in the world and its lastPosition.
    scene.enableCollision(b, false);
    b->setPosition(50, 0, 0);
    scene.Update();
    EXPECT_NEAR(2.0, cb->lastPosition.x, kTolerance);
    // Worked: b's object stays at x 2.0, spanning 1..3, so a ray at x 1.5 still hits b though the
    // entity is at 50; a spans -1..1 and is missed.
    EXPECT_EQ(b, scene.getFirstEntityInRay(Vector3(1.5, 10, 0), Vector3(1.5, -10, 0)).entity);
}

TEST_F(CollisionSceneTest, RayFindsTheNearestEntityOrNothing) {
    CollisionScene scene(Vector3(100, 100, 100), true);
    SceneEntity* near = entity({2, 2, 2}, {0, 0, 5});
    SceneEntity* farther = entity({2, 2, 2}, {0, 0, 10});
    // The farther entity is added first so the answer must come from distance, not insertion
    // order.
    scene.addCollisionChild(farther);
    scene.addCollisionChild(near);
    scene.Update();
    Facet::RayTestResult hit = scene.getFirstEntityInRay(Vector3(0, 0, -20), Vector3(0, 0, 20));
    EXPECT_EQ(near, hit.entity);
    // near spans z 4..6, so the ray from z -20 enters it at z 4 through a face whose normal points
    // to -z.
    EXPECT_NEAR(4, hit.position.z, 1e-3);
    EXPECT_NEAR(-1, hit.normal.z, 1e-3);
    // A miss leaves the entity null and the position and normal at zero.
    Facet::RayTestResult miss = scene.getFirstEntityInRay(Vector3(30, 0, -20), Vector3(30, 0, 20));
    EXPECT_EQ(nullptr, miss.entity);
    EXPECT_EQ(0, miss.position.z);
    EXPECT_EQ(0, miss.normal.z);
}

TEST_F(CollisionSceneTest, ShapelessEntitiesAndDeferredWorldsAreRefused) {
    CollisionScene scene(Vector3(100, 100, 100), true);
    testing::internal::CaptureStderr();
    // Neither code 1 nor the undefined code 42 has a shape; nothing is added and the child count
    // stays 0.
    EXPECT_EQ(nullptr, scene.trackCollision(entity({2, 2, 2}), 1));
    EXPECT_EQ(nullptr, scene.trackCollision(entity({2, 2, 2}), 42));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("without a shape")) << log;
    EXPECT_EQ(0, scene.getNumCollisionChildren());

    // The third argument leaves the world unmade: tracking gives null and Update and rays do
    // nothing until initCollisionScene creates it.
    CollisionScene deferred(Vector3(100, 100, 100), true, true);
    EXPECT_EQ(nullptr, deferred.getCollisionWorld());
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, deferred.trackCollision(entity({2, 2, 2})));
    testing::internal::GetCapturedStderr();
    deferred.Update();
    EXPECT_EQ(nullptr, deferred.getFirstEntityInRay(Vector3(0, 0, -9), Vector3(0, 0, 9)).entity);
    deferred.initCollisionScene(Vector3(100, 100, 100));
    EXPECT_NE(nullptr, deferred.trackCollision(entity({2, 2, 2})));
}

TEST_F(CollisionSceneTest, TrackedTwiceActsOnTheFirstAndRemovalKeepsTheEntity) {
    SceneEntity* e = entity({2, 2, 2});
    SceneEntity* other = entity({2, 2, 2}, {0, 0.5, 0});
    auto scene = std::make_unique<CollisionScene>(Vector3(100, 100, 100), true);
    // One entity gets two records; lookup by entity returns the first, while lookup by collision
    // object tells them apart.
    CollisionSceneEntity* first = scene->addCollisionChild(e);
    CollisionSceneEntity* second = scene->trackCollision(e);
    scene->addCollisionChild(other);
    EXPECT_EQ(first, scene->getCollisionByScreenEntity(e));
    EXPECT_EQ(second, scene->getCollisionEntityByObject(second->collisionObject));
    // removeCollision drops the first record but keeps the entity as a scene child, so the second
    // record now answers and the count stays 2.
    scene->removeCollision(e);
    EXPECT_EQ(second, scene->getCollisionByScreenEntity(e));
    EXPECT_EQ(2, scene->getNumEntities());
    scene->Update();
    // other sits at y 0.5, so the two boxes overlap by 1.5 in y.
    EXPECT_TRUE(scene->testCollision(e, other).collided);
    // removeEntity takes the remaining record and the entity out; the repeat call finds nothing
    // and changes nothing.
    scene->removeEntity(e);
    EXPECT_EQ(nullptr, scene->getCollisionByScreenEntity(e));
    EXPECT_EQ(1, scene->getNumEntities());
    scene->removeEntity(e); // nothing left to remove
    scene->Update();
    // The scene goes with a record still in its world; the entities are the test's.
    scene.reset();
    EXPECT_NEAR(0.5, other->getPosition().y, kTolerance);
}

// An entity deleted while the scene still tracks it (twice) takes its records out of the world: the
// next update, test, push and ray never reach it (the sanitizer build checks the reads).
TEST_F(CollisionSceneTest, ChildDeletedWhileTrackedLeavesTheWorld) {
    CollisionScene scene(Vector3(100, 100, 100), true);
    SceneEntity* kept = entity({2, 2, 2}, {0, 0, 0});
    // Made outside the helper because the test deletes it itself midway.
    auto* gone = new SceneEntity();
    gone->bBox = Vector3(2, 2, 2);
    gone->setPosition(1.5, 0, 0);
    CollisionSceneEntity* record = scene.addCollisionChild(kept);
    scene.addCollisionChild(gone);
    // Tracked twice, so its deletion has to take two records out.
    scene.trackCollision(gone);
    scene.Update();
    ASSERT_TRUE(scene.testCollision(kept, gone).collided);

    delete gone;
    // Both of gone's records and its world object have left, leaving only kept's.
    EXPECT_EQ(1, scene.getNumCollisionChildren());
    EXPECT_EQ(1, scene.getNumEntities());
    EXPECT_EQ(1, scene.getCollisionWorld()->getNumCollisionObjects());
    scene.Update();
    scene.adjustForCollision(record);
    EXPECT_NEAR(0, kept->getPosition().x, kTolerance) << "nothing is left to push it out of";
    // gone spanned x 0.5..2.5 and kept spans -1..1, so a ray at x 2 could only ever hit gone.
    EXPECT_EQ(nullptr, scene.getFirstEntityInRay(Vector3(2, 10, 0), Vector3(2, -10, 0)).entity);
    EXPECT_EQ(kept, scene.getFirstEntityInRay(Vector3(0, 10, 0), Vector3(0, -10, 0)).entity);
}

} // namespace
