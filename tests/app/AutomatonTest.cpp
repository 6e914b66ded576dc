// The automata pass: list order, entries added and deaths during a pass, deletion timing, counters.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FacetTemplateApp.h"

namespace {

std::vector<std::string> trace;

// Records each tick and destruction; runs an action in its tick when given one.
class probe : public automaton {
public:
    probe(std::string name, std::function<void(probe*)> action = nullptr)
        : name(std::move(name)), action(std::move(action)) {}
    ~probe() override { trace.push_back("delete " + name); }
    void tick() override {
        trace.push_back(name + (done ? " tick(done)" : " tick"));
        automaton::tick();
        if (action) {
            auto once = action;
            action = nullptr;
            once(this);
        }
    }
    std::string name;
    std::function<void(probe*)> action;
};

class Automata : public ::testing::Test {
protected:
    void SetUp() override { trace.clear(); }
    void TearDown() override {
        for (automaton* a : app::automata) a->die();
        run_automata();
        EXPECT_TRUE(app::automata.empty());
    }
};

TEST_F(Automata, EntryInsertedDuringThePassIsTickedAfterTheOthersInThatPass) {
    probe* a = new probe("a", [](probe*) { (new probe("c"))->insert(); });
    a->insert();
    (new probe("b"))->insert();
    run_automata();
    EXPECT_EQ(trace, (std::vector<std::string>{"a tick", "b tick", "c tick"}));
}

TEST_F(Automata, DeathDuringThePassDeletesAfterTheWalkAndLaterEntriesStillTick) {
    probe* b = new probe("b");
    (new probe("a", [b](probe* self) {
        self->die();
        b->die();
    }))->insert();
    b->insert();
    (new probe("c"))->insert();
    run_automata();
    EXPECT_EQ(trace, (std::vector<std::string>{"a tick", "b tick(done)", "c tick", "delete a", "delete b"}));
    EXPECT_EQ(app::automata.size(), 1u);
}

TEST_F(Automata, DeathBetweenPassesTicksOnceMoreThenDeletes) {
    probe* a = new probe("a");
    a->insert();
    run_automata();
    a->die();
    a->die(); // a second death queues it once
    trace.clear();
    run_automata();
    EXPECT_EQ(trace, (std::vector<std::string>{"a tick(done)", "delete a"}));
    EXPECT_TRUE(app::dying_auto.empty());
}

TEST_F(Automata, HarmlessMisuse) {
    // die on an automaton never inserted queues nothing; a second insert lists it once.
    probe* loose = new probe("loose");
    loose->die();
    EXPECT_TRUE(app::dying_auto.empty());
    delete loose;
    probe* twice = new probe("twice");
    twice->insert();
    twice->insert();
    EXPECT_EQ(app::automata.size(), 1u);

    // Deleted while listed, by an earlier entry's tick or by itself: the pass goes on and the entry is
    // gone after it.
    probe* victim = new probe("victim");
    (new probe("killer", [victim](probe*) { delete victim; }))->insert();
    victim->insert();
    (new probe("self", [](probe* self) { delete self; }))->insert();
    (new probe("last"))->insert();
    trace.clear();
    run_automata();
    EXPECT_EQ(trace, (std::vector<std::string>{"twice tick", "killer tick", "delete victim", "self tick",
                                               "delete self", "last tick"}));
    EXPECT_EQ(app::automata.size(), 3u);
    EXPECT_TRUE(app::dying_auto.empty());
}

TEST_F(Automata, CountersFollowAgeAndRollover) {
    probe* a = new probe("a");
    a->insert();
    std::vector<int> frames, states;
    for (int i = 0; i < 4; i++) {
        run_automata();
        frames.push_back(a->frame);
        states.push_back(a->state);
    }
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(states, (std::vector<int>{0, 1, 2, 3}));
    a->rollover = 100;
    for (int i = 0; i < 96; i++) run_automata();
    EXPECT_EQ(a->frame, 100);
    EXPECT_EQ(a->state, 3);
    run_automata();
    EXPECT_EQ(a->state, 4);
    EXPECT_EQ(a->rollover, 0);

    // Made during a pass, an automaton is 0 frames old there and its first tick counts nothing.
    probe* late = nullptr;
    (new probe("maker", [&late](probe*) { (late = new probe("late"))->insert(); }))->insert();
    run_automata();
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->frame, 0);
}

} // namespace
