// 3D physics cost: 1,000 rigid boxes dropped in a 10 by 10 by 10 block onto static ground, one frame
// per iteration (one fixed step of 1/60 s), for the same fixed run of frames from the same start.
// PhysicsScene is the engine's scene (records copy each body's pose into its entity and the
// collision scene refreshes its contacts after the step); BulletDirect is the same world built on
// Bullet alone, stepping and reading every body's pose back into a matrix, and once more with the
// post-step contact refresh the engine's scene makes. No window is needed.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "FacetCoreServices.h"
#include "FacetSceneEntity.h"
#include "TestCore.h"
#include "physics/FacetPhysicsScene.h"

namespace {

constexpr int kSide = 10;
constexpr int kFrames = 300;

// The tests' core without a platform, its last frame fixed at 17 ms for the scene's step.
class BenchCore : public FacetTest::TestCore {
public:
    BenchCore() : FacetTest::TestCore(60) { elapsed = 17; }
};

BenchCore* core() {
    static BenchCore* instance = [] {
        setenv("ALSOFT_DRIVERS", "null", 0);
        return new BenchCore();
    }();
    return instance;
}

Facet::Vector3 boxPosition(int i) {
    return Facet::Vector3((i % kSide) * 1.1 - 5.0, 1.0 + (i / (kSide * kSide)) * 1.1,
                          ((i / kSide) % kSide) * 1.1 - 5.0);
}

void PhysicsScene(benchmark::State& state) {
    core();
    const int count = static_cast<int>(state.range(0));
    auto scene = std::make_unique<Facet::PhysicsScene>(1, Facet::Vector3(400, 400, 400), true);
    std::vector<std::unique_ptr<Facet::SceneEntity>> entities;
    auto* ground = new Facet::SceneEntity();
    ground->bBox = Facet::Vector3(100, 1, 100);
    entities.emplace_back(ground);
    scene->addPhysicsChild(ground);
    for (int i = 0; i < count; i++) {
        auto* box = new Facet::SceneEntity();
        box->bBox = Facet::Vector3(1, 1, 1);
        box->setPosition(boxPosition(i));
        entities.emplace_back(box);
        scene->addPhysicsChild(box, 0, 1.0, 0.5, 0.0);
    }
    for (auto _ : state) scene->Update();
    state.counters["ms/step"] = benchmark::Counter(static_cast<double>(state.iterations()) / 1000.0,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    scene.reset();
}

void BulletDirect(benchmark::State& state, bool refreshContacts) {
    const int count = static_cast<int>(state.range(0));
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 4096;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 4096;
    btDefaultCollisionConfiguration configuration(info);
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0, -10, 0));

    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btDefaultMotionState>> states;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    auto add = [&](btCollisionShape* shape, btScalar mass, const btVector3& origin, btScalar friction) {
        btVector3 inertia(0, 0, 0);
        if (mass != 0) shape->calculateLocalInertia(mass, inertia);
        btTransform start;
        start.setIdentity();
        start.setOrigin(origin);
        states.emplace_back(new btDefaultMotionState(start));
        bodies.emplace_back(new btRigidBody(
            btRigidBody::btRigidBodyConstructionInfo(mass, states.back().get(), shape, inertia)));
        bodies.back()->setFriction(friction);
        bodies.back()->setRestitution(0);
        world.addRigidBody(bodies.back().get(), 1, -1);
    };
    shapes.emplace_back(new btBoxShape(btVector3(50, 0.5f, 50)));
    add(shapes.back().get(), 0, btVector3(0, 0, 0), 1);
    for (int i = 0; i < count; i++) {
        shapes.emplace_back(new btBoxShape(btVector3(0.5f, 0.5f, 0.5f)));
        Facet::Vector3 p = boxPosition(i);
        add(shapes.back().get(), 1, btVector3(btScalar(p.x), btScalar(p.y), btScalar(p.z)), 0.5f);
    }
    std::vector<double> poses(bodies.size() * 16);
    for (auto _ : state) {
        world.stepSimulation(0.017f, 1, btScalar(1.0) / btScalar(60.0));
        if (refreshContacts) world.performDiscreteCollisionDetection();
        for (size_t i = 0; i < bodies.size(); i++) {
            btScalar gl[16];
            bodies[i]->getWorldTransform().getOpenGLMatrix(gl);
            for (int k = 0; k < 16; k++) poses[i * 16 + k] = gl[k];
        }
        benchmark::DoNotOptimize(poses.data());
    }
    state.counters["ms/step"] = benchmark::Counter(static_cast<double>(state.iterations()) / 1000.0,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    for (auto& body : bodies) world.removeRigidBody(body.get());
}

BENCHMARK(PhysicsScene)->Arg(1000)->Iterations(kFrames)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BulletDirect, step, false)->Arg(1000)->Iterations(kFrames)->Unit(benchmark::kMillisecond);
// The same with the contact refresh after the step that the engine's scene makes, so that its tests
// and rays read the poses the step produced: the share of the difference that is that refresh.
BENCHMARK_CAPTURE(BulletDirect, step_and_contact_refresh, true)
    ->Arg(1000)
    ->Iterations(kFrames)
    ->Unit(benchmark::kMillisecond);

} // namespace
