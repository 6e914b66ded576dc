#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "FacetBezierCurve.h"
#include "FacetEntity.h"
#include "FacetQuaternion.h"
#include "FacetTween.h"
#include "FacetVector3.h"
#include "TestCore.h"

using Facet::Tween;
using FacetTest::TestCore;

namespace {

// Evaluates the easing of a tween at any time.
class ProbeTween : public Tween {
public:
    ProbeTween(int easeType, double start, double end, double duration)
        : Tween(nullptr, easeType, start, end, duration) {}
    double at(double time) {
        tweenTime = time;
        return interpolateTween();
    }
};

// Counts its destructions.
class CountedTween : public Tween {
public:
    CountedTween(double* target, bool deleteOnComplete, int& destroyed)
        : Tween(target, Tween::EASE_NONE, 0, 1, 0.05, false, deleteOnComplete), destroyed(destroyed) {}
    ~CountedTween() override { destroyed++; }
    int& destroyed;
};

class CompletionLog : public Facet::EventHandler {
public:
    void handleEvent(Facet::Event* event) override {
        completed.push_back(static_cast<Tween*>(event->getDispatcher()));
    }
    std::vector<Tween*> completed;
};

class FacetTweenTest : public testing::Test {
protected:
    // One frame of the services after ms milliseconds: timers, then tweens.
    void frame(unsigned int ms) {
        core.ticks += ms;
        core.updateCore();
    }
    TestCore core;
};

} // namespace

TEST_F(FacetTweenTest, LinearTweenWritesTheValueBeforeEachAdvanceAndEndsExactly) {
    double value = -1;
    Tween tween(&value, Tween::EASE_NONE, 0, 10, 2.0);
    EXPECT_EQ(value, 0);
    frame(100); // starts the tween's timer
    std::vector<double> seen;
    for (int step = 0; step < 30 && !tween.isComplete(); step++) {
        frame(100);
        seen.push_back(value);
    }
    ASSERT_TRUE(tween.isComplete());
    ASSERT_EQ(seen.size(), 21u);
    for (size_t i = 0; i < 20; i++) EXPECT_NEAR(seen[i], 0.5 * i, 1e-9) << "step " << i + 1;
    EXPECT_EQ(seen.back(), 10);
}

TEST_F(FacetTweenTest, RepeatingTweenRestartsWithoutWritingOnTheStepThatReachesTheEnd) {
    double value = -1;
    Tween tween(&value, Tween::EASE_NONE, 0, 10, 0.3, true);
    frame(100);
    for (int step = 0; step < 4; step++) frame(100); // writes 0, 10/3, 20/3, then restarts
    EXPECT_NEAR(value, 20.0 / 3, 1e-9);
    EXPECT_FALSE(tween.isComplete());
    frame(100);
    EXPECT_EQ(value, 0);
}

TEST_F(FacetTweenTest, SpeedDividesTheDuration) {
    double halved = -1, stopped = -1;
    Tween fast(&halved, Tween::EASE_NONE, 0, 10, 2.0);
    Tween still(&stopped, Tween::EASE_NONE, 0, 10, 2.0);
    fast.setSpeed(2);
    still.setSpeed(0);
    frame(100);
    frame(100);
    EXPECT_TRUE(still.isComplete());
    EXPECT_EQ(stopped, 10);
    frame(100);
    EXPECT_NEAR(halved, 1.0, 1e-9) << "0.1 s of a 1 s tween";
}

TEST_F(FacetTweenTest, EasingKinds) {
    struct Case {
        int kind;
        double time;
        double expected;
    };
    // Start 0, end 1, duration 1 unless the time says otherwise.
    const Case cases[] = {
        {0, 0.25, 0.25},
        {1, 0.5, 0.25},
        {2, 0.5, 0.75},
        {3, 0.25, 0.125},
        {3, 0.5, 0.5}, // h = 1 takes the second branch
        {4, 0.5, 0.125},
        {5, 0.5, 0.875},
        {6, 0.25, 0.0625},
        {6, 0.75, 0.9375},
        {7, 0.5, 0.0625},
        {8, 0.5, 0.9375},
        {9, 0.75, 0.96875},
        {10, 0.5, 0.03125},
        {11, 0.5, 0.96875},
        {12, 0.25, 0.015625},
        {13, 1.0, 1 - 1.7948965149e-9}, // the quarter turn 1.570796325, not pi/2
        {14, 1.0, 1 - 1.61e-18},
        {15, 0.5, 0.5 - 0.5 * 1.7948965149e-9},
        {16, 0.0, 1.0 / 1024}, // no special case at the start
        {17, 1.0, 1023.0 / 1024},
        {18, 0.25, 0.015625},
        {18, 0.75, 0.984375},
        {19, 0.6, 0.2},
        {20, 0.4, 0.8},
        {21, 0.25, 0.0669872981077807},
        {22, 0.2, 0.3025},
        {23, 0.2, 0.3025},
        {24, 0.2, 0.3025},
        {23, 0.5, 0.765625},
        {24, 0.8, 0.94},
        {22, 1.0, 1.0},
        {25, 0.25, 0.25},
        {-1, 0.25, 0.25},
    };
    for (const Case& c : cases) {
        ProbeTween tween(c.kind, 0, 1, 1);
        EXPECT_NEAR(tween.at(c.time), c.expected, 1e-12) << "kind " << c.kind << " at " << c.time;
    }
    // The exponential kinds round their exponent and power to 32-bit floats.
    ProbeTween exponential(17, 0, 1, 3);
    EXPECT_NEAR(exponential.at(1), 0.900787428021431, 1e-13);
    ProbeTween scaled(0, 2, 6, 4);
    EXPECT_DOUBLE_EQ(scaled.at(1), 3);
}

TEST_F(FacetTweenTest, ManagerAnnouncesOneCompletionPerFrame) {
    double a = 0, b = 0;
    Tween first(&a, Tween::EASE_NONE, 0, 1, 0.05);
    Tween second(&b, Tween::EASE_NONE, 0, 1, 0.05);
    CompletionLog log;
    first.addEventListener(&log, Tween::EVENT_TWEEN_COMPLETE);
    second.addEventListener(&log, Tween::EVENT_TWEEN_COMPLETE);
    frame(100);
    frame(100);
    frame(100); // both reach the end in this frame
    EXPECT_EQ(log.completed, (std::vector<Tween*>{&first}));
    frame(100);
    EXPECT_EQ(log.completed, (std::vector<Tween*>{&first, &second}));
    frame(100);
    EXPECT_EQ(log.completed.size(), 2u) << "completed tweens left the manager";
}

TEST_F(FacetTweenTest, TweenDeletedOnCompletionIsDeletedOnce) {
    int destroyed = 0;
    double value = 0;
    new CountedTween(&value, true, destroyed);
    frame(100);
    frame(100);
    frame(100);
    EXPECT_EQ(destroyed, 1);

    // Its completion is announced before it is deleted.
    CompletionLog log;
    CountedTween* kept = new CountedTween(&value, true, destroyed);
    kept->addEventListener(&log, Tween::EVENT_TWEEN_COMPLETE);
    frame(100);
    frame(100);
    frame(100);
    ASSERT_EQ(log.completed, (std::vector<Tween*>{kept}));
    EXPECT_EQ(destroyed, 2) << "deleted after its completion was announced";

    // Deleted while still listed: it leaves the list once and is not deleted again.
    delete new CountedTween(&value, true, destroyed);
    EXPECT_EQ(destroyed, 3);
    frame(100);
    frame(100);
    frame(100);
    EXPECT_EQ(destroyed, 3);

    // Deleted by a listener of its own completion: exactly once, whatever its flag says.
    class Deleter : public Facet::EventHandler {
    public:
        void handleEvent(Facet::Event* event) override { delete event->getDispatcher(); }
    } deleter;
    for (bool deleteOnComplete : {true, false}) {
        int before = destroyed;
        CountedTween* doomed = new CountedTween(&value, deleteOnComplete, destroyed);
        doomed->addEventListener(&deleter, Tween::EVENT_TWEEN_COMPLETE);
        doomed->addEventListener(&log, Tween::EVENT_TWEEN_COMPLETE);
        frame(100);
        frame(100);
        frame(100);
        frame(100);
        EXPECT_EQ(destroyed, before + 1) << "deleteOnComplete " << deleteOnComplete;
    }
}

TEST_F(FacetTweenTest, PathTweenMovesItsTargetAlongTheCurve) {
    Facet::BezierCurve curve;
    curve.addControlPoint2d(0, 0);
    curve.addControlPoint2d(10, 0);
    Facet::Vector3 position(-1, -1, -1);
    Facet::BezierPathTween tween(&position, &curve, Tween::EASE_NONE, 1.0);
    frame(100);
    for (int step = 0; step < 4; step++) frame(100); // the last step writes path value 0.3
    Facet::Vector3 expected = curve.getPointAt(0.3);
    EXPECT_NEAR(position.x, expected.x, 1e-9);
    EXPECT_NEAR(position.y, expected.y, 1e-9);

    Facet::BezierCurve w, x, y, z;
    Facet::Quaternion rotation;
    Facet::QuaternionTween turning(&rotation, &w, &x, &y, &z, Tween::EASE_NONE, 1.0);
    frame(100);
    frame(100);
    EXPECT_EQ(rotation.w, 1) << "a curve without keys gives the identity";
}

// A tween on a field of an entity, the entity noted as the binding notes it when it first hands a
// script the address of one of its fields: once the entity is deleted the tween writes nothing there,
// and still completes. The entity lives in storage of the test's own, so that writes after its
// deletion can be seen.
TEST_F(FacetTweenTest, ATweenOnAFieldOfADeletedEntityWritesNothingMoreAndCompletes) {
    Facet::BezierCurve path, w, x, y, z;
    path.addControlPoint2d(0, 0);
    path.addControlPoint2d(10, 0);
    struct Kind {
        const char* name;
        std::function<void*(Facet::Entity&)> field;
        size_t bytes;
        std::function<Tween*(void*)> make;
    };
    const Kind kinds[] = {
        {"number", [](Facet::Entity& e) -> void* { return &e.position.x; }, sizeof(double),
         [](void* field) -> Tween* {
             return new Tween(static_cast<double*>(field), Tween::EASE_NONE, 0, 10, 0.5);
         }},
        {"path", [](Facet::Entity& e) -> void* { return &e.position; }, sizeof(Facet::Vector3),
         [&](void* field) -> Tween* {
             return new Facet::BezierPathTween(static_cast<Facet::Vector3*>(field), &path, Tween::EASE_NONE, 0.5);
         }},
        {"rotation", [](Facet::Entity& e) -> void* { return &e.rotationQuat; }, sizeof(Facet::Quaternion),
         [&](void* field) -> Tween* {
             return new Facet::QuaternionTween(static_cast<Facet::Quaternion*>(field), &w, &x, &y, &z,
                                               Tween::EASE_NONE, 0.5);
         }},
    };
    const std::vector<unsigned char> untouched(sizeof(Facet::Quaternion), 0x7f);
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        alignas(Facet::Entity) unsigned char storage[sizeof(Facet::Entity)];
        auto* entity = new (storage) Facet::Entity();
        void* field = kind.field(*entity);
        entity->noteTargets(entity, sizeof(Facet::Entity));
        std::memset(field, 0x7f, kind.bytes);
        std::unique_ptr<Tween> tween(kind.make(field));
        frame(100);
        frame(100);
        EXPECT_NE(std::memcmp(field, untouched.data(), kind.bytes), 0) << "moved while the entity lives";

        entity->~Entity();
        std::memset(field, 0x7f, kind.bytes);
        for (int step = 0; step < 10 && !tween->isComplete(); step++) frame(100);
        EXPECT_TRUE(tween->isComplete());
        EXPECT_EQ(std::memcmp(field, untouched.data(), kind.bytes), 0) << "written after the entity was deleted";

        // Whatever takes the place later, its address never handed out again, is a target like any other.
        std::unique_ptr<Tween> later(kind.make(field));
        frame(100);
        frame(100);
        EXPECT_NE(std::memcmp(field, untouched.data(), kind.bytes), 0) << "the later tween writes";
    }
}
