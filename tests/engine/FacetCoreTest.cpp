/*
 * Tests the core's frame timing and events using TestCore, whose tick counter the test sets by
 * hand and which records each sleep and video-mode call. Covered are the refresh interval, the
 * frame limiter, elapsed time with its cap and counter wrap, and the frames-per-second count. Also
 * covered are shutdown, the fullscreen size, focus events, video-mode indices, and events queued
 * by threads and delivered during updateCore.
 */
#include <gtest/gtest.h>

#include "FacetCore.h"
#include "FacetCoreInput.h"
#include "FacetCoreServices.h"
#include "TestCore.h"

using Facet::Event;
using Facet::EventHandler;
using FacetTest::TestCore;

namespace {

class CodeRecorder : public EventHandler {
public:
    void handleEvent(Event* event) override { codes.push_back(event->getEventCode()); }
    std::vector<int> codes;
};

} // namespace

TEST(FacetCoreTest, RefreshIntervalIsWholeMillisecondsPerFrame) {
    struct Case {
        int frameRate;
        unsigned int interval;
    };
    // The interval is 1000 divided by the frame rate in whole milliseconds: 30 gives 33, and 2000
    // gives 0. A rate of 0 gives the same 16 as 60.
    for (Case c : {Case{30, 33}, Case{0, 16}, Case{60, 16}, Case{1000, 1}, Case{2000, 0}}) {
        TestCore core(c.frameRate);
        EXPECT_EQ(core.getRefreshInterval(), c.interval) << "frame rate " << c.frameRate;
    }
}

TEST(FacetCoreTest, LimiterSleepsTheRestOfTheIntervalSinceItsPreviousReading) {
    struct Case {
        unsigned int sincePrevious;
        std::vector<unsigned int> sleeps;
    };
    // The limiter sleeps the interval minus the time since its last reading: 33 - 10 = 23. At
    // exactly 33 it still sleeps, for 0 ms; past the interval, at 40, it does not sleep at all.
    for (Case c : {Case{10, {23}}, Case{33, {0}}, Case{40, {}}}) {
        TestCore core(30);
        core.doSleep(); // the first call never sleeps: its reference reading starts at 0
        EXPECT_TRUE(core.sleeps.empty());
        core.ticks += c.sincePrevious;
        core.doSleep();
        EXPECT_EQ(core.sleeps, c.sleeps) << c.sincePrevious << " ms since the previous reading";
    }
}

TEST(FacetCoreTest, WithTenMillisecondsOfWorkFramesAlternateBetweenSleepingAndNot) {
    TestCore core(30);
    for (int frame = 0; frame < 7; frame++) {
        core.ticks += 10;
        core.doSleep();
    }
    // The reading before a sleep is the next frame's reference, so a sleep counts into the next frame.
    EXPECT_EQ(core.sleeps, (std::vector<unsigned int>{23, 0, 23, 0, 23, 0}));
}

TEST(FacetCoreTest, ElapsedIsCappedAtOneSecondAndSurvivesTheCounterWrap) {
    TestCore core;
    core.updateCore(); // first frame: the previous reading is 0
    EXPECT_EQ(core.getElapsedTicks(), 1000u);
    core.updateCore();
    EXPECT_EQ(core.getElapsedTicks(), 0u) << "two frames within one millisecond";
    core.ticks += 5000;
    core.updateCore();
    // 5000 ms since the last frame is capped at 1000, so getElapsed gives 1.0 seconds.
    EXPECT_EQ(core.getElapsedTicks(), 1000u);
    EXPECT_DOUBLE_EQ(core.getElapsed(), 1.0);

    core.ticks = 0xFFFFFFF0u;
    core.updateCore();
    core.ticks = 0x10u;
    core.updateCore();
    // Unsigned subtraction wraps: 0x10 - 0xFFFFFFF0 is 16 + 16 = 32 ms.
    EXPECT_EQ(core.getElapsedTicks(), 32u);
}

TEST(FacetCoreTest, FramesPerSecondAreRecountedEachSecond) {
    TestCore core(30);
    EXPECT_EQ(core.getFPS(), 0);
    core.Update();
    EXPECT_EQ(core.getFPS(), 1) << "the first frame always recounts";
    // 30 frames of about 33 ms each: the one that reaches 1000 ms recounts and is counted.
    for (int frame = 0; frame < 29; frame++) {
        core.ticks += 33;
        core.Update();
    }
    // 29 frames of 33 ms make 957 ms, below one second, so no recount yet.
    EXPECT_EQ(core.getFPS(), 1);
    core.ticks += 50;
    core.Update();
    // The extra 50 ms reaches 1007 ms. That frame recounts: it is counted in the 30, and the frame
    // count restarts at 0.
    EXPECT_EQ(core.getFPS(), 30);
    EXPECT_EQ(core.getFrameCount(), 0);
}

TEST(FacetCoreTest, StoppedCoreReturnsFalseWithoutAFrame) {
    TestCore core;
    EXPECT_TRUE(core.Update()); // recounts, so the count restarts at 0
    core.ticks += 10;
    EXPECT_TRUE(core.Update());
    core.Shutdown();
    core.ticks += 10;
    EXPECT_FALSE(core.Update());
    // The frame after Shutdown is not counted, so only the second frame remains.
    EXPECT_EQ(core.getFrameCount(), 1);
}

TEST(FacetCoreTest, FullscreenZeroByZeroTakesTheDesktopSize) {
    int width = -1, height = -1;
    Facet::Core::getScreenInfo(&width, &height, nullptr);
    {
        TestCore fullscreen(30, true, 0, 0);
        // With fullscreen at 0 by 0, the core takes the desktop size that getScreenInfo reports; a
        // windowed core keeps 0 by 0.
        EXPECT_EQ(fullscreen.getXResInt(), width);
        EXPECT_EQ(fullscreen.getYResInt(), height);
    }
    TestCore windowed(30, false, 0, 0);
    EXPECT_EQ(windowed.getXResInt(), 0);
    EXPECT_EQ(windowed.getYResInt(), 0);
}

TEST(FacetCoreTest, FocusChangesReleaseKeysSilentlyAndAnnounceThemselves) {
    TestCore core;
    CodeRecorder coreEvents, inputEvents;
    core.addEventListener(&coreEvents, Facet::Core::EVENT_LOST_FOCUS);
    core.addEventListener(&coreEvents, Facet::Core::EVENT_GAINED_FOCUS);
    core.getInput()->addEventListener(&inputEvents, Facet::InputEvent::EVENT_KEYUP);
    core.getInput()->setKeyState(Facet::KEY_a, u'a', true, 0);
    core.loseFocus();
    EXPECT_FALSE(core.getInput()->getKeyState(Facet::KEY_a));
    core.gainFocus();
    // Lost focus is announced as 1 and gained focus as 2. The key held before losing focus is
    // released without a KEYUP event.
    EXPECT_EQ(coreEvents.codes, (std::vector<int>{1, 2}));
    EXPECT_TRUE(inputEvents.codes.empty());
}

TEST(FacetCoreTest, VideoModeIndexOutsideTheListDoesNothing) {
    TestCore core;
    core.setVideoModeIndex(0, false, false, 0, 0);
    EXPECT_TRUE(core.videoModeCalls.empty());
    Facet::Rectangle mode;
    mode.setRect(0, 0, 800.7, 600.2);
    core.videoModes.push_back(mode);
    core.setVideoModeIndex(-1, false, false, 0, 0);
    core.setVideoModeIndex(0, true, false, 0, 0);
    // Neither an empty list nor -1 causes a call. Index 0 passes the mode's size as whole numbers,
    // with 800.7 by 600.2 becoming 800 by 600.
    EXPECT_EQ(core.videoModeCalls, (std::vector<std::pair<int, int>>{{800, 600}}));
}

namespace {

class QueueingThread : public Facet::Threaded {};

} // namespace

TEST(FacetCoreTest, QueuedThreadEventsAreDeliveredEachFrameAndRemovalIsHonoured) {
    TestCore core;
    QueueingThread first, second;
    CodeRecorder listener;
    first.addEventListener(&listener, 5);
    second.addEventListener(&listener, 6);

    core.removeThread(&first); // before any registration: no mutex yet, nothing happens
    core.createThread(&first);
    core.createThread(&second);
    ASSERT_EQ(first.core, &core);
    // Each registered thread shares the core's single event mutex.
    ASSERT_EQ(first.eventMutex, core.getThreadedEventMutex());

    first.eventQueue.push_back(new Event(5));
    first.eventQueue.push_back(new Event(5));
    first.scheduledForRemoval = true;
    Event* kept = new Event(6);
    // With deleteOnDispatch off, the event survives delivery, so the test can inspect it and must
    // free it itself.
    kept->deleteOnDispatch = false;
    second.eventQueue.push_back(kept);
    // One update delivers both threads' queues in order. Each event is dispatched by its own
    // thread, as kept shows. A thread marked for removal has its queue emptied and is then dropped
    // from the list.
    core.updateCore();

    EXPECT_EQ(listener.codes, (std::vector<int>{5, 5, 6}));
    EXPECT_TRUE(first.eventQueue.empty());
    EXPECT_EQ(core.getThreads(), (std::vector<Facet::Threaded*>{&second}));
    EXPECT_EQ(kept->getDispatcher(), &second);
    delete kept;

    QueueingThread stranger;
    core.removeThread(&stranger);
    EXPECT_EQ(core.getThreads().size(), 1u);
    // Depth 0 means every lock taken during the update was released.
    EXPECT_EQ(core.getThreadedEventMutex()->lockDepth, 0);
}
