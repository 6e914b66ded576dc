// One step of a pile of 1,000 boxes falling onto ground, through the physics screen (which also moves
// each box's screen entity to its body every step) beside the same world built with Box2D directly.
// Each benchmark first lets the boxes fall for a while, so that the timed steps are those of a pile
// with its contacts; both then time the same 300 steps, three times over. The time reported is per step.
#include <benchmark/benchmark.h>

#include <memory>
#include <utility>
#include <vector>

#include <box2d/box2d.h>

#include "FacetScreenEntity.h"
#include "physics/FacetPhysicsScreen.h"

namespace {

constexpr int kBoxes = 1000;
constexpr int kColumns = 25;
constexpr int kSettleSteps = 120;
constexpr double kScale = 10;

// Screen units: 10 by 10 boxes in 25 columns, 12 apart, rows 12 apart above ground at y 600.
double boxX(int i) {
    return (i % kColumns - kColumns / 2) * 12.0 + (i / kColumns % 2) * 3.0;
}
double boxY(int i) {
    return 500.0 - (i / kColumns) * 12.0;
}

void BM_PhysicsScreenPile(benchmark::State& state) {
    // The screen registers with the services' screen manager, which the first use makes.
    auto screen = std::make_unique<Facet::PhysicsScreen>(kScale, 60);
    std::vector<std::unique_ptr<Facet::ScreenEntity>> entities;
    auto ground = std::make_unique<Facet::ScreenEntity>();
    ground->setWidth(1000);
    ground->setHeight(20);
    ground->setPosition(0, 600);
    screen->addPhysicsChild(ground.get(), 1, true, 0.5, 1, 0, false, false);
    for (int i = 0; i < kBoxes; i++) {
        auto box = std::make_unique<Facet::ScreenEntity>();
        box->setWidth(10);
        box->setHeight(10);
        box->setPosition(boxX(i), boxY(i));
        screen->addPhysicsChild(box.get(), 1, false, 0.5, 1, 0, false, false);
        entities.push_back(std::move(box));
    }
    for (int i = 0; i < kSettleSteps; i++) screen->Update();
    for (auto _ : state) screen->Update();
    state.counters["contacts"] = screen->getWorld()->GetContactCount();
    screen.reset();
}
BENCHMARK(BM_PhysicsScreenPile)->Unit(benchmark::kMillisecond)->Iterations(300)->Repetitions(3);

// The world built with Box2D directly; with copyPoses, each box's screen entity is also moved to its
// body every step the way a record does it, which shows what that copy costs on its own.
void box2DPile(benchmark::State& state, bool copyPoses) {
    b2World world(b2Vec2(0, 10));
    world.SetAllowSleeping(true);
    b2BodyDef groundDef;
    groundDef.position.Set(0, static_cast<float>(600 / kScale));
    b2PolygonShape groundShape;
    groundShape.SetAsBox(static_cast<float>(500 / kScale), static_cast<float>(10 / kScale));
    b2FixtureDef groundFixture;
    groundFixture.shape = &groundShape;
    groundFixture.friction = 0.5f;
    groundFixture.density = 1;
    world.CreateBody(&groundDef)->CreateFixture(&groundFixture);
    b2PolygonShape boxShape;
    boxShape.SetAsBox(static_cast<float>(5 / kScale), static_cast<float>(5 / kScale));
    std::vector<std::pair<b2Body*, std::unique_ptr<Facet::ScreenEntity>>> boxes;
    for (int i = 0; i < kBoxes; i++) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(static_cast<float>(boxX(i) / kScale), static_cast<float>(boxY(i) / kScale));
        b2FixtureDef fixture;
        fixture.shape = &boxShape;
        fixture.friction = 0.5f;
        fixture.density = 1;
        b2Body* body = world.CreateBody(&def);
        body->CreateFixture(&fixture);
        boxes.emplace_back(body, std::make_unique<Facet::ScreenEntity>());
    }
    const float step = 1.0f / 60;
    for (int i = 0; i < kSettleSteps; i++) world.Step(step, 10, 10);
    for (auto _ : state) {
        if (copyPoses) {
            for (auto& [body, entity] : boxes) {
                entity->setRotation(body->GetAngle() * 57.29577957855229);
                entity->setPosition(body->GetPosition().x * kScale, body->GetPosition().y * kScale);
                entity->rebuildTransformMatrix();
            }
        }
        world.Step(step, 10, 10);
    }
    state.counters["contacts"] = world.GetContactCount();
}
void BM_Box2DPile(benchmark::State& state) {
    box2DPile(state, false);
}
BENCHMARK(BM_Box2DPile)->Unit(benchmark::kMillisecond)->Iterations(300)->Repetitions(3);

void BM_Box2DPileCopyingPoses(benchmark::State& state) {
    box2DPile(state, true);
}
BENCHMARK(BM_Box2DPileCopyingPoses)->Unit(benchmark::kMillisecond)->Iterations(300)->Repetitions(3);

} // namespace
