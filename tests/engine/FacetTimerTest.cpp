/*
 * Tests Facet::Timer through a listener that logs the tick count and elapsed seconds the timer
 * reports at each trigger event. Each test builds a TestCore first, then feeds tick readings
 * either straight into Update or through the core's updateCore pass. The tests expect the first
 * reading only to start a measurement, and a trigger to need strictly more than the interval and
 * to restart the measurement from that reading.
 */
#include <gtest/gtest.h>

#include <vector>

#include "FacetTimer.h"
#include "TestCore.h"

using Facet::Timer;

namespace {

// Records, at each trigger, the tick count and the elapsed seconds the timer reports.
class TriggerLog : public Facet::EventHandler {
public:
    explicit TriggerLog(Timer& timer) : timer(timer) { timer.addEventListener(this, Timer::EVENT_TRIGGER); }
    void handleEvent(Facet::Event*) override {
        // Reading the timer inside the handler captures its state at the moment it fires.
        ticks.push_back(timer.getTicks());
        elapsed.push_back(timer.getElapsedf());
    }
    Timer& timer;
    std::vector<unsigned int> ticks;
    std::vector<double> elapsed;
};

} // namespace

TEST(FacetTimerTest, TriggersWhenMoreThanTheIntervalHasPassed) {
    FacetTest::TestCore core;
    Timer timer(true, 100);
    TriggerLog log(timer);
    // 1050 is 50 ms in, so no event; 1101 is 101 ms in and fires, restarting from 1101; 1202 is
    // again 101 ms later and fires, so both triggers report 0.101 s.
    for (unsigned int ticks : {1000u, 1050u, 1101u, 1102u, 1202u}) timer.Update(ticks);
    EXPECT_EQ(log.ticks, (std::vector<unsigned int>{1101, 1202}));
    EXPECT_EQ(log.elapsed, (std::vector<double>{0.101, 0.101}));

    timer.Reset();
    timer.Update(5000); // starts again, no event
    // 5100 is exactly the interval after 5000, which is not more than it, so no event yet.
    timer.Update(5100);
    EXPECT_EQ(log.ticks.size(), 2u);
    timer.Update(5101);
    EXPECT_EQ(log.ticks.back(), 5101u);
}

TEST(FacetTimerTest, PollingTimerOnlyTracksTime) {
    FacetTest::TestCore core;
    Timer timer(false, 100);
    TriggerLog log(timer);
    timer.Update(1000);
    timer.Update(1101);
    EXPECT_TRUE(log.ticks.empty());
    EXPECT_EQ(timer.getTicks(), 1101u);
    EXPECT_DOUBLE_EQ(timer.getElapsedf(), 0.101);
    EXPECT_TRUE(timer.hasElapsed());
    // A true answer from hasElapsed restarts the measurement, so an immediate second call sees no
    // time passed.
    EXPECT_FALSE(timer.hasElapsed()) << "the measurement restarted";
}

TEST(FacetTimerTest, PausedTimerNeverTriggers) {
    FacetTest::TestCore core;
    Timer timer(true, 10);
    TriggerLog log(timer);
    timer.Update(1000);
    timer.Update(1005);
    timer.Pause(true);
    timer.Update(2000);
    EXPECT_TRUE(log.ticks.empty());
    timer.Pause(false); // measures from the last tick count seen
    timer.Update(2005);
    EXPECT_TRUE(log.ticks.empty());
    // 11 ms after 2000 exceeds the 10 ms interval; the 995 ms spent paused never count.
    timer.Update(2011);
    EXPECT_EQ(log.ticks, (std::vector<unsigned int>{2011}));
}

TEST(FacetTimerTest, ManagerFeedsEveryTimerOneTickReading) {
    FacetTest::TestCore core;
    Timer first(true, 5), second(true, 5);
    TriggerLog firstLog(first), secondLog(second);
    core.ticks = 1000;
    core.updateCore();
    core.ticks = 1006;
    // 6 ms over a 5 ms interval, delivered in one updateCore pass, fires both timers at the same
    // reading.
    core.updateCore();
    EXPECT_EQ(firstLog.ticks, (std::vector<unsigned int>{1006}));
    EXPECT_EQ(secondLog.ticks, (std::vector<unsigned int>{1006}));
}

// A listener that deletes its own timer during the manager's pass: every timer still listed is updated
// once in that pass, the one after it included.
TEST(FacetTimerTest, ManagerUpdatesEveryTimerStillListedWhenOneLeavesDuringThePass) {
    FacetTest::TestCore core;
    class Deleter : public Facet::EventHandler {
    public:
        void handleEvent(Facet::Event* event) override { delete event->getDispatcher(); }
    } deleter;
    auto* first = new Timer(true, 5);
    first->addEventListener(&deleter, Timer::EVENT_TRIGGER);
    Timer second(true, 5), third(true, 5);
    TriggerLog secondLog(second), thirdLog(third);
    core.ticks = 1000;
    core.updateCore();
    core.ticks = 1006;
    core.updateCore();
    EXPECT_EQ(secondLog.ticks, (std::vector<unsigned int>{1006}));
    EXPECT_EQ(thirdLog.ticks, (std::vector<unsigned int>{1006}));
}
