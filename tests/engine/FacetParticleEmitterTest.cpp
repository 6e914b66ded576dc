// Particles and emitters under a controlled clock and a seeded generator: exact spawn and motion
// sequences checked against values worked out from the draws, respawn rules of each emitter type,
// the particle count, what the emitters make and free, bodies without a life span or without a type,
// a body deleted elsewhere, and both emitters drawing through the recording renderer.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FacetCoreServices.h"
#include "FacetEvent.h"
#include "FacetEventHandler.h"
#include "FacetMesh.h"
#include "FacetParticle.h"
#include "FacetParticleEmitter.h"
#include "FacetPerlin.h"
#include "FacetPolygon.h"
#include "FacetRandomGenerator.h"
#include "FacetScene.h"
#include "FacetSceneMesh.h"
#include "FacetSceneParticleEmitter.h"
#include "FacetScreen.h"
#include "FacetScreenParticleEmitter.h"
#include "FacetScreenShape.h"
#include "FacetTimerManager.h"
#include "FacetVertex.h"
#include "NearMatchers.h"
#include "StubRenderer.h"
#include "TestCore.h"

using Facet::Particle;
using Facet::ParticleEmitter;
using Facet::RandomGenerator;
using Facet::SceneParticleEmitter;
using Facet::ScreenParticleEmitter;
using Facet::Vector3;
using FacetTest::near;

namespace {

constexpr uint32_t kSeed = 7;

// The draws a seeded generator hands out, in order.
std::vector<double> drawsAfterSeed(uint32_t seed, int count) {
    RandomGenerator::seed(seed);
    std::vector<double> draws;
    for (int i = 0; i < count; i++) draws.push_back(RandomGenerator::next() / 32767.0);
    RandomGenerator::seed(seed);
    return draws;
}

class CountedMesh : public Facet::Mesh {
public:
    CountedMesh(int meshType, int& deletions) : Mesh(meshType), deletions(deletions) {
        auto* polygon = new Facet::Polygon();
        polygon->addVertex(0, 0, 0);
        polygon->addVertex(1, 0, 0);
        polygon->addVertex(0, 1, 0);
        addPolygon(polygon);
    }
    ~CountedMesh() override { deletions++; }
    int& deletions;
};

class Listener : public Facet::EventHandler {
public:
    void handleEvent(Facet::Event* event) override { codes.push_back(event->getEventCode()); }
    std::vector<int> codes;
};

class ParticleEmitterTest : public testing::Test {
protected:
    ParticleEmitterTest() {
        renderer.Resize(640, 480);
        core.useRenderer(&renderer);
    }

    // Advances the clock and updates the timers, as a frame does. The first frame after an emitter
    // is made only starts its timer.
    void frame(unsigned int milliseconds) {
        core.ticks += milliseconds;
        core.getServices()->getTimerManager()->Update();
    }

    // A bare emitter with one particle of each draw easy to follow.
    std::unique_ptr<ParticleEmitter> bareEmitter(int emitterType, double lifespan, unsigned int count) {
        return std::make_unique<ParticleEmitter>("", nullptr, Particle::BILLBOARD_PARTICLE, emitterType,
                                                 lifespan, count, Vector3(0, 10, 0), Vector3(0, 1, 0),
                                                 Vector3(2, 0, 0), Vector3(4, 0, 6));
    }

    FacetTest::StubRenderer renderer;
    FacetTest::TestCore core;
};

} // namespace

TEST_F(ParticleEmitterTest, ASeededEmitterSpawnsAndMovesItsParticleAsTheDrawsSay) {
    const std::vector<double> d = drawsAfterSeed(kSeed, 20);
    // The runtime's sequence: seed 1 starts with 41.
    EXPECT_EQ(drawsAfterSeed(1, 1)[0], 41 / 32767.0);
    RandomGenerator::seed(kSeed);

    auto emitter = bareEmitter(ParticleEmitter::CONTINUOUS_EMITTER, 2.0, 1);
    emitter->brightnessDeviation = 0.5;
    EXPECT_EQ(emitter->motionPerlin->seed, static_cast<int>(std::lround(d[0] * 32767)));
    emitter->createParticles();
    ASSERT_EQ(emitter->particles.size(), 1u);
    Particle* p = emitter->particles[0];

    // Draws: 0 noise seed; 1-3 the particle's noise; 4-6 start offset z, y, x; 7-9 noise again;
    // 10-12 velocity x, y, z; 13 brightness; 14 starting age.
    EXPECT_EQ(p->perlinPosX, d[7]);
    EXPECT_EQ(p->perlinPosY, d[8]);
    EXPECT_EQ(p->perlinPosZ, d[9]);
    EXPECT_TRUE(near(p->velVector, Vector3(2 * (d[10] - 0.5), 10, 0)));
    EXPECT_DOUBLE_EQ(p->brightnessDeviation, 1 - (d[13] * 2 * 0.5 - 0.5));
    EXPECT_DOUBLE_EQ(p->life, 2.0 * d[14]);
    const Vector3 start(4 * (d[6] - 0.5), 0, 6 * (d[4] - 0.5));
    EXPECT_TRUE(near(p->getBody()->getPosition(), start));

    // Two frames of 100 ms: the first starts the timer, the second measures 0.1 s.
    frame(100);
    emitter->updateEmitter();
    EXPECT_DOUBLE_EQ(p->life, 2.0 * d[14]);
    frame(100);
    emitter->updateEmitter();
    // Gravity 1 takes 0.1 off the y velocity before the step: y moves 9.9 * 0.1.
    EXPECT_DOUBLE_EQ(p->life, 2.0 * d[14] + 0.1);
    EXPECT_TRUE(near(p->velVector, Vector3(2 * (d[10] - 0.5), 9.9, 0)));
    EXPECT_TRUE(near(p->getBody()->getPosition(), start + Vector3(0.2 * (d[10] - 0.5), 0.99, 0)));
    // A scene body spins on all three axes at 100 degrees per second.
    EXPECT_DOUBLE_EQ(p->getBody()->getRoll(), 10);
    EXPECT_DOUBLE_EQ(p->getBody()->getPitch(), 10);
    EXPECT_DOUBLE_EQ(p->getBody()->getYaw(), 10);
}

TEST_F(ParticleEmitterTest, CurvesColourAndScaleByNormalisedLifeWithBrightness) {
    RandomGenerator::seed(kSeed);
    auto emitter = bareEmitter(ParticleEmitter::CONTINUOUS_EMITTER, 2.0, 3);
    // Straight lines over 0..1: R and scale rise from 0 to 1, G falls from 1 to 0.
    emitter->colorCurveR.addControlPoint2d(0, 0);
    emitter->colorCurveR.addControlPoint2d(1, 1);
    emitter->colorCurveG.addControlPoint2d(0, 1);
    emitter->colorCurveG.addControlPoint2d(1, 0);
    for (Facet::BezierCurve* curve : {&emitter->colorCurveB, &emitter->colorCurveA}) {
        curve->addControlPoint2d(0, 1);
        curve->addControlPoint2d(1, 1);
    }
    emitter->scaleCurve.addControlPoint2d(0, 0);
    emitter->scaleCurve.addControlPoint2d(1, 1);
    emitter->useColorCurves = true;
    emitter->useScaleCurves = true;
    emitter->createParticles();
    frame(100);
    frame(100);
    std::vector<double> ages;
    for (Particle* p : emitter->particles) {
        // Brightness deviation 0 gives every particle the factor 1 exactly.
        EXPECT_EQ(p->brightnessDeviation, 1.0);
        ages.push_back(p->life / p->lifespan);
    }
    emitter->updateEmitter();
    for (size_t i = 0; i < emitter->particles.size(); i++) {
        const Facet::Entity* body = emitter->particles[i]->getBody();
        if (emitter->particles[i]->life == 0) continue;
        // The curves are read at the age before the step.
        EXPECT_NEAR(body->color.r, emitter->colorCurveR.getHeightAt(ages[i]), 1e-12) << i;
        EXPECT_NEAR(body->color.g, emitter->colorCurveG.getHeightAt(ages[i]), 1e-12) << i;
        EXPECT_NEAR(body->getScale().x, emitter->scaleCurve.getHeightAt(ages[i]), 1e-12) << i;
        EXPECT_NEAR(body->color.r + body->color.g, 1.0, 1e-9) << i;
    }
}

TEST_F(ParticleEmitterTest, RespawnDependsOnTheEmitterType) {
    struct Case {
        int emitterType;
        double lifeAfterUpdate;
        double lifeAfterTrigger;
    };
    // Age 1.9 of a 2 s span, then a 0.4 s frame: 0.3 past the span. Only a triggered emitter restarts
    // at 0 on Trigger; the others keep the overshoot.
    const Case cases[] = {
        {ParticleEmitter::CONTINUOUS_EMITTER, 0.3, 0.3},
        {ParticleEmitter::TRIGGERED_EMITTER, 2.3, 0.0},
        {2, 2.3, 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.emitterType);
        RandomGenerator::seed(kSeed);
        auto emitter = bareEmitter(c.emitterType, 2.0, 1);
        emitter->createParticles();
        Particle* p = emitter->particles[0];
        frame(400);
        frame(400);
        p->life = 1.9;
        emitter->updateEmitter();
        EXPECT_NEAR(p->life, c.lifeAfterUpdate, 1e-9);
        if (c.emitterType == ParticleEmitter::CONTINUOUS_EMITTER) p->life = 2.3;
        emitter->Trigger();
        EXPECT_NEAR(p->life, c.lifeAfterTrigger, 1e-9);
    }
}

TEST_F(ParticleEmitterTest, ADisabledEmitterNeitherRespawnsNorTriggers) {
    RandomGenerator::seed(kSeed);
    auto emitter = bareEmitter(ParticleEmitter::CONTINUOUS_EMITTER, 2.0, 2);
    emitter->createParticles();
    EXPECT_TRUE(emitter->emitterEnabled());
    emitter->enableEmitter(false);
    frame(400);
    frame(400);
    emitter->particles[0]->life = 1.9;
    emitter->updateEmitter();
    emitter->Trigger();
    EXPECT_NEAR(emitter->particles[0]->life, 2.3, 1e-9);

    // Enabling again spreads the ages over the span; all at once restarts them at 0.
    emitter->enableEmitter(true);
    for (Particle* p : emitter->particles) {
        EXPECT_GE(p->life, 0);
        EXPECT_LE(p->life, 2.0);
    }
    emitter->setAllAtOnce(true);
    for (Particle* p : emitter->particles) EXPECT_EQ(p->life, 0);
}

TEST_F(ParticleEmitterTest, TheCountHidesAndShowsWithoutRespawning) {
    RandomGenerator::seed(kSeed);
    auto emitter = bareEmitter(ParticleEmitter::CONTINUOUS_EMITTER, 2.0, 4);
    emitter->createParticles();
    frame(100);
    frame(100);
    emitter->setParticleCount(2);
    const Vector3 hiddenAt = emitter->particles[3]->getBody()->getPosition();
    const double hiddenLife = emitter->particles[3]->life;
    emitter->updateEmitter();
    EXPECT_EQ(emitter->particles.size(), 4u);
    for (int i = 0; i < 4; i++) EXPECT_EQ(emitter->particles[i]->getBody()->visible, i < 2) << i;
    EXPECT_EQ(emitter->particles[3]->getBody()->getPosition(), hiddenAt);
    EXPECT_EQ(emitter->particles[3]->life, hiddenLife);

    // Growing past the pool appends particles at the body's first transform.
    emitter->setParticleCount(6);
    ASSERT_EQ(emitter->particles.size(), 6u);
    for (Particle* p : emitter->particles) EXPECT_TRUE(p->getBody()->visible);
    EXPECT_EQ(emitter->particles[5]->getBody()->getPosition(), Vector3(0, 0, 0));
    EXPECT_TRUE(near(emitter->particles[5]->velVector, Vector3(0, 10, 0)));
    EXPECT_EQ(emitter->particles[3]->getBody()->getPosition(), hiddenAt);

    // A bare emitter before createParticles has a count but no pool: nothing is touched.
    auto empty = bareEmitter(ParticleEmitter::CONTINUOUS_EMITTER, 2.0, 5);
    empty->updateEmitter();
    empty->Trigger();
    empty->enableEmitter(true);
    EXPECT_TRUE(empty->particles.empty());
}

TEST_F(ParticleEmitterTest, TheEmitterTurnsAndPlacesNewParticles) {
    Facet::Scene scene;
    RandomGenerator::seed(kSeed);
    SceneParticleEmitter emitter("", &scene, Particle::BILLBOARD_PARTICLE, ParticleEmitter::TRIGGERED_EMITTER,
                                 2.0, 1, Vector3(1, 0, 0), Vector3(0, 0, 0), Vector3(0, 0, 0),
                                 Vector3(0, 0, 0));
    emitter.setPosition(5, 0, 0);
    emitter.setRoll(90);
    emitter.Trigger();
    // A point one unit along the emitter's x axis, through the emitter's own matrix.
    Facet::Entity probe;
    probe.setPosition(1, 0, 0);
    emitter.addChild(&probe);
    const Vector3 axis = probe.getConcatenatedMatrix().getPosition() - Vector3(5, 0, 0);
    emitter.removeChild(&probe);
    ASSERT_TRUE(near(Vector3(std::fabs(axis.x), std::fabs(axis.y), axis.z), Vector3(0, 1, 0), 1e-6));

    Particle* p = emitter.particles[0];
    EXPECT_TRUE(near(p->velVector, axis, 1e-6));
    EXPECT_TRUE(near(p->getBody()->getPosition(), Vector3(5, 0, 0), 1e-6));
}

TEST_F(ParticleEmitterTest, ParticlesOfOneMeshShareItAndNeverDeleteIt) {
    Facet::Scene scene;
    int deletions = 0;
    CountedMesh mesh(1, deletions);
    {
        RandomGenerator::seed(kSeed);
        SceneParticleEmitter emitter("", &scene, Particle::MESH_PARTICLE, 0, 1.0, 3, Vector3(), Vector3(),
                                     Vector3(), Vector3());
        SceneParticleEmitter emitter2("", &scene, Particle::MESH_PARTICLE, 0, 1.0, 3, Vector3(), Vector3(),
                                      Vector3(), Vector3(), &mesh);
        for (Particle* p : emitter2.particles)
            EXPECT_EQ(static_cast<Facet::SceneMesh*>(p->getBody())->getMesh(), &mesh);
        // A triangle mesh is drawn from a vertex buffer.
        EXPECT_EQ(renderer.callNames().back(), "createVertexBufferForMesh");
        EXPECT_EQ(scene.getNumEntities(), 6);
    }
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(scene.getNumEntities(), 0);

    // Billboards of different emitters draw the same quad, which outlives them.
    Facet::Mesh* quad = nullptr;
    for (int i = 0; i < 2; i++) {
        SceneParticleEmitter emitter("", &scene, Particle::BILLBOARD_PARTICLE, 0, 1.0, 2, Vector3(),
                                     Vector3(), Vector3(), Vector3());
        auto* body = static_cast<Facet::SceneMesh*>(emitter.particles[1]->getBody());
        if (quad) {
            EXPECT_EQ(body->getMesh(), quad);
        }
        quad = body->getMesh();
        EXPECT_TRUE(body->billboardMode);
        EXPECT_FALSE(body->depthWrite);
    }
    ASSERT_EQ(quad->getPolygonCount(), 1u);
    EXPECT_EQ(quad->getMeshType(), 0);
    EXPECT_TRUE(near(static_cast<Vector3>(*quad->getPolygon(0)->getVertex(0)), Vector3(-0.5, 1, -0.5)));
    EXPECT_TRUE(near(static_cast<Vector3>(*quad->getPolygon(0)->getVertex(2)), Vector3(0.5, 0, -0.5)));
}

TEST_F(ParticleEmitterTest, EmittersFreeTheBodiesTheyMadeOnce) {
    std::vector<std::weak_ptr<const void>> lifetimes;
    {
        Facet::Scene scene;
        auto* emitter =
            new SceneParticleEmitter("", &scene, 0, 0, 1.0, 3, Vector3(), Vector3(), Vector3(), Vector3());
        for (Particle* p : emitter->particles) lifetimes.push_back(p->getBody()->getLifetime());
        delete emitter;
        for (auto& lifetime : lifetimes) EXPECT_TRUE(lifetime.expired());
        EXPECT_EQ(scene.getNumEntities(), 0);
        // The timer is gone from the manager: a frame does not reach it.
        frame(10);
    }

    // A scene that owns its entities deletes the bodies before the emitter that made them; the emitter
    // then deletes none of them again.
    for (bool emitterFirst : {true, false}) {
        auto* scene = new Facet::Scene();
        scene->ownsChildren = true;
        auto* emitter =
            new SceneParticleEmitter("", scene, 0, 0, 1.0, 3, Vector3(), Vector3(), Vector3(), Vector3());
        if (emitterFirst) {
            std::vector<Facet::SceneEntity*> bodies;
            for (int i = 0; i < scene->getNumEntities(); i++) bodies.push_back(scene->getEntity(i));
            for (Facet::SceneEntity* body : bodies) scene->removeEntity(body);
            scene->addEntity(emitter);
            for (Facet::SceneEntity* body : bodies) scene->addEntity(body);
        } else {
            scene->addEntity(emitter);
        }
        delete scene;
    }

    // The same on a screen, which also loses the emitter entity.
    Facet::Screen screen;
    auto* screenEmitter = new ScreenParticleEmitter("missing.png", &screen, 0, 0, 1.0, 3, Vector3(),
                                                    Vector3(), Vector3(), Vector3());
    screen.addChild(screenEmitter);
    EXPECT_EQ(screen.getNumChildren(), 5);
    delete screenEmitter;
    EXPECT_EQ(screen.getNumChildren(), 1);
}

TEST_F(ParticleEmitterTest, AnUnknownParticleTypeMakesNoBodies) {
    Facet::Scene scene;
    SceneParticleEmitter emitter("", &scene, 2, 0, 1.0, 3, Vector3(0, 1, 0), Vector3(), Vector3(), Vector3());
    ASSERT_EQ(emitter.particles.size(), 3u);
    EXPECT_EQ(scene.getNumEntities(), 0);
    frame(100);
    frame(100);
    emitter.updateEmitter();
    emitter.Trigger();
    emitter.setParticleCount(5);
    emitter.setParticleVisibility(false);
    emitter.setParticleBlendingMode(1);
    emitter.respawnSceneParticles();
    for (Particle* p : emitter.particles) EXPECT_EQ(p->getBody(), nullptr);
}

TEST_F(ParticleEmitterTest, AZeroLifeSpanGivesFiniteColoursScalesAndPositions) {
    Facet::Scene scene;
    RandomGenerator::seed(kSeed);
    SceneParticleEmitter emitter("", &scene, 0, 0, 0.0, 2, Vector3(0, 1, 0), Vector3(), Vector3(1, 1, 1),
                                 Vector3());
    emitter.colorCurveR.addControlPoint2d(0, 0.25);
    emitter.colorCurveR.addControlPoint2d(1, 1);
    emitter.scaleCurve.addControlPoint2d(0, 2);
    emitter.scaleCurve.addControlPoint2d(1, 1);
    emitter.useColorCurves = true;
    emitter.useScaleCurves = true;
    emitter.enablePerlin(true);
    for (int i = 0; i < 3; i++) {
        frame(50);
        emitter.updateEmitter();
    }
    for (Particle* p : emitter.particles) {
        const Facet::Entity* body = p->getBody();
        EXPECT_DOUBLE_EQ(body->color.r, 0.25);
        EXPECT_DOUBLE_EQ(body->getScale().x, 2);
        const Vector3 position = body->getPosition();
        EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z));
    }
}

TEST_F(ParticleEmitterTest, ScreenParticlesAreTexturedSquaresMovingInThePlane) {
    Facet::Screen screen;
    RandomGenerator::seed(kSeed);
    ScreenParticleEmitter emitter("missing.png", &screen, 0, 0, 5.0, 3, Vector3(0, 0, 50), Vector3(),
                                  Vector3(10, 10, 10), Vector3(0, 0, 30));
    emitter.enablePerlin(true);
    emitter.setPerlinModSize(100);
    EXPECT_TRUE(emitter.isScreenEmitter);
    ASSERT_EQ(screen.getNumChildren(), 4);
    for (Particle* p : emitter.particles) {
        auto* shape = dynamic_cast<Facet::ScreenShape*>(p->getBody());
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->shapeType, Facet::ScreenShape::SHAPE_RECTANGLE);
        EXPECT_EQ(shape->getWidth(), 10);
        EXPECT_EQ(shape->getHeight(), 10);
    }
    std::vector<double> zs;
    for (Particle* p : emitter.particles) zs.push_back(p->getBody()->getPosition().z);
    frame(100);
    frame(100);
    emitter.updateEmitter();
    for (size_t i = 0; i < zs.size(); i++) {
        Facet::Entity* body = emitter.particles[i]->getBody();
        EXPECT_EQ(body->getPosition().z, zs[i]) << i;
        EXPECT_DOUBLE_EQ(body->getRoll(), 10) << i;
        EXPECT_EQ(body->getPitch(), 0) << i;
    }
}

TEST_F(ParticleEmitterTest, TheEmitterPartIsReachedApartFromTheEntity) {
    Facet::Scene scene;
    Facet::Screen screen;
    SceneParticleEmitter sceneEmitter("", &scene, 0, 0, 1.0, 1, Vector3(), Vector3(), Vector3(), Vector3());
    ScreenParticleEmitter screenEmitter("missing.png", &screen, 0, 0, 1.0, 1, Vector3(), Vector3(), Vector3(),
                                        Vector3());
    EXPECT_NE(static_cast<void*>(sceneEmitter.getEmitter()), static_cast<void*>(&sceneEmitter));
    EXPECT_NE(static_cast<void*>(screenEmitter.getEmitter()), static_cast<void*>(&screenEmitter));
    EXPECT_TRUE(sceneEmitter.getEmitter()->emitterEnabled());

    // Through the emitter part, the entity classes' own operations run.
    Listener sceneListener, screenListener;
    sceneEmitter.addEventListener(&sceneListener, 0);
    screenEmitter.addEventListener(&screenListener, 0);
    sceneEmitter.getEmitter()->dispatchTriggerCompleteEvent();
    screenEmitter.getEmitter()->dispatchTriggerCompleteEvent();
    EXPECT_EQ(sceneListener.codes, std::vector<int>{0});
    EXPECT_EQ(screenListener.codes, std::vector<int>{0});
    sceneEmitter.setPosition(3, 4, 5);
    EXPECT_TRUE(near(sceneEmitter.getEmitter()->getBaseMatrix().getPosition(), Vector3(3, 4, 5)));
}

TEST_F(ParticleEmitterTest, SceneParticlesDrawAsBillboardsThroughTheScene) {
    Facet::Scene scene;
    RandomGenerator::seed(kSeed);
    auto* emitter = new SceneParticleEmitter("", &scene, 0, 0, 1.0, 3, Vector3(0, 0, -1), Vector3(),
                                             Vector3(), Vector3());
    scene.addEntity(emitter);
    const Vector3 before = emitter->particles[0]->getBody()->getPosition();
    frame(100);
    scene.Render();
    frame(100);
    renderer.clearCalls();
    scene.Render();
    // The scene's update moved the particles.
    EXPECT_NE(emitter->particles[0]->getBody()->getPosition(), before);
    int quads = 0;
    for (const FacetTest::RendererCall& call : renderer.calls)
        if (call.name == "drawArrays" && call.args == std::vector<double>{0}) quads++;
    EXPECT_EQ(quads, 3);
    // The scene loses the emitter with its bodies and draws on without them.
    delete emitter;
    EXPECT_EQ(scene.getNumEntities(), 0);
    scene.Render();
}

// A body deleted elsewhere while its emitter runs (a script reaching it through the scene): the
// scene forgets it, and the emitter neither moves, respawns, changes nor deletes it again.
TEST_F(ParticleEmitterTest, ABodyDeletedElsewhereIsLeftAlone) {
    Facet::Scene scene;
    auto emitter =
        std::make_unique<SceneParticleEmitter>("", &scene, 0, ParticleEmitter::CONTINUOUS_EMITTER, 0.05, 2,
                                               Vector3(0, 0, -1), Vector3(), Vector3(), Vector3());
    scene.addEntity(emitter.get());
    delete emitter->particles[0]->getBody();
    EXPECT_EQ(scene.getNumEntities(), 2);
    // Long enough for the particles to outlive their span and respawn.
    for (int i = 0; i < 3; i++) {
        frame(100);
        scene.Render();
    }
    emitter->setParticleVisibility(false);
    emitter->setBillboardMode(false);
    emitter->setParticleCount(1);
    emitter.reset();
    EXPECT_EQ(scene.getNumEntities(), 0);
}

TEST_F(ParticleEmitterTest, AnEmitterDeletedDuringTheScenesUpdatesSkipsNoLaterEntity) {
    // Run under the sanitizers: the scene takes the emitter's bodies out together while its update
    // walk stands behind them, and must go on with the entity after the one that deleted them.
    struct Counted : Facet::SceneEntity {
        void Update() override {
            updates++;
            if (onUpdate) onUpdate();
        }
        int updates = 0;
        std::function<void()> onUpdate;
    };
    Facet::Scene scene;
    auto* emitter =
        new SceneParticleEmitter("", &scene, 0, 0, 1.0, 3, Vector3(), Vector3(), Vector3(), Vector3());
    scene.addEntity(emitter);
    Counted killer;
    Counted after;
    scene.addEntity(&killer);
    scene.addEntity(&after);
    ASSERT_EQ(scene.getNumEntities(), 6);
    killer.onUpdate = [&] {
        delete emitter;
        killer.onUpdate = nullptr;
    };
    scene.Render();
    EXPECT_EQ(killer.updates, 1);
    EXPECT_EQ(after.updates, 1) << "the entity after the deleted bodies is updated";
    EXPECT_EQ(scene.getNumEntities(), 2);
    scene.Render();
    EXPECT_EQ(after.updates, 2);
}

TEST_F(ParticleEmitterTest, AnEmitterOutlivingItsSceneOrScreenLeavesItAlone) {
    // Run under the sanitizers: the emitter's respawn and destructor would use the freed scene or
    // screen. Neither owns its entities here, so the bodies outlive it and stay the emitter's.
    auto* scene = new Facet::Scene();
    auto sceneEmitter =
        std::make_unique<SceneParticleEmitter>("", scene, 0, ParticleEmitter::CONTINUOUS_EMITTER, 0.05, 2,
                                               Vector3(0, 0, -1), Vector3(), Vector3(), Vector3());
    scene->addEntity(sceneEmitter.get());
    std::weak_ptr<const void> body = sceneEmitter->particles[0]->getBody()->getLifetime();
    delete scene;
    for (int i = 0; i < 3; i++) {
        frame(100);
        sceneEmitter->Update();
    }
    sceneEmitter->respawnSceneParticles();
    sceneEmitter.reset();
    EXPECT_TRUE(body.expired()) << "the emitter still deletes its bodies";

    auto* screen = new Facet::Screen();
    auto screenEmitter = std::make_unique<ScreenParticleEmitter>("missing.png", screen, 0, 0, 1.0, 2,
                                                                 Vector3(), Vector3(), Vector3(), Vector3());
    screen->addChild(screenEmitter.get());
    delete screen;
    frame(100);
    screenEmitter->Update();
    screenEmitter->addParticleBody(screenEmitter->particles[0]->getBody());
    screenEmitter.reset();
}

TEST_F(ParticleEmitterTest, ScreenParticlesDrawAsShapesThroughTheScreen) {
    Facet::Screen screen;
    RandomGenerator::seed(kSeed);
    auto* emitter = new ScreenParticleEmitter("missing.png", &screen, 0, 0, 1.0, 4, Vector3(10, 0, 0),
                                              Vector3(), Vector3(), Vector3());
    screen.addChild(emitter);
    frame(100);
    frame(100);
    renderer.clearCalls();
    screen.Render();
    int draws = 0;
    for (const FacetTest::RendererCall& call : renderer.calls)
        if (call.name == "drawArrays") draws++;
    EXPECT_EQ(draws, 4);
    delete emitter;
}
