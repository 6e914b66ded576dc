// The sample game's first room end to end: it loads from its drawing and overlay folder, its code
// reaches the log when it loads, every 30th frame and when it closes, its box answers a click, and
// ESC in debug mode closes and reloads it.
#include <gtest/gtest.h>

#include <SDL.h>

#include "GameRun.h"

using AppTest::GameRun;
using AppTest::hasLine;

namespace {

TEST(SampleRoom, LoadsRunsItsFrameCodeAndAnswersAClickOnTheBox) {
    GameRun game;
    // The box is drawn at (40, 40) to (240, 140) of a drawing 400 high on a surface 800 high.
    game.frames(65).click(280, 180).frames(2).click(700, 700).frames(1);
    ASSERT_EQ(game.run(), GameRun::kStillRunning) << game.errors();
    std::string log = game.log();
    EXPECT_EQ(log.rfind("room loaded\nroom frame 30\nroom frame 60\nclicked\n", 0), 0u) << log;
    EXPECT_EQ(log.find("clicked"), log.rfind("clicked")) << log;
}

TEST(SampleRoom, EscapeInDebugModeClosesAndReloadsIt) {
    GameRun game;
    game.frames(2).key(SDLK_ESCAPE).frames(2).click(280, 180).frames(1);
    ASSERT_EQ(game.run(), GameRun::kStillRunning) << game.errors();
    EXPECT_EQ(game.log(), "room loaded\nroom closed\nroom loaded\nclicked\n");
}

} // namespace
