// The sample game end to end: its first room loads from its drawing and overlay folder, its code
// reaches the log when it loads, every 30th frame and when it closes, and its box leads to the second
// room, which raises the saved level and writes on the character display; a click there goes back.
// ESC in debug mode closes and reloads the room, and a new start of the program reads the saved level.
#include <gtest/gtest.h>

#include <SDL.h>

#include "GameRun.h"

using AppTest::GameRun;
using AppTest::hasLine;

namespace {

// The surface is 1280 by 800: the character display's 280 by 192 plane is drawn 4 times as large
// from (80, 16), so plane pixel (x, y) covers the window pixels from (80 + 4x, 16 + 4y).
int windowX(int planeX) {
    return 80 + 4 * planeX + 1;
}
int windowY(int planeY) {
    return 16 + 4 * planeY + 1;
}

const char* const kSecondRoom = "clicked\nroom closed\nsaved level: media/rooms/display.svg\ndisplay room loaded\n";

TEST(SampleGame, TheBoxLeadsToTheSecondRoomAndAClickThereLeadsBack) {
    GameRun game;
    // The box is drawn at (40, 40) to (240, 140) of a drawing 400 high on a surface 800 high.
    // The second room's box is drawn at (570, 350) to (630, 390).
    game.frames(65).click(280, 180).frames(2).click(1200, 740).frames(1);
    ASSERT_EQ(game.run(), GameRun::kStillRunning) << game.errors();
    EXPECT_EQ(game.log(), std::string("room loaded\nroom frame 30\nroom frame 60\n") + kSecondRoom +
                              "display room closed\nroom loaded\nsaved level found: media/rooms/display.svg\n");
}

TEST(SampleGame, EscapeInDebugModeClosesAndReloadsTheRoom) {
    GameRun game;
    game.frames(2).key(SDLK_ESCAPE).frames(2).click(280, 180).frames(1);
    ASSERT_EQ(game.run(), GameRun::kStillRunning) << game.errors();
    EXPECT_EQ(game.log(), std::string("room loaded\nroom closed\nroom loaded\n") + kSecondRoom);
}

// The second room saves its level in "save.xml" and draws a frame on the display's pixel plane; the
// program started again on the same folder finds the level in its first room.
TEST(SampleGame, TheSecondRoomSavesItsLevelForTheNextStartAndDrawsOnTheDisplay) {
    GameRun game;
    game.frames(2).click(280, 180).frames(2);
    ASSERT_EQ(game.run(), GameRun::kStillRunning) << game.errors();
    std::string saved = game.folder.readFile("save.xml");
    EXPECT_NE(saved.find("priority=\"2\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("media/rooms/display.svg"), std::string::npos) << saved;
    // The frame's top edge (plane rows 24 and 25) in the room's colour; inside it the page colour.
    for (int x : {14, 100, 265}) EXPECT_EQ(game.pixelAt(windowX(x), windowY(24)), 0xFFA030FFu) << x;
    EXPECT_NE(game.pixelAt(windowX(100), windowY(40)), 0xFFA030FFu);

    game.restart().frames(2);
    ASSERT_EQ(game.run(), GameRun::kStillRunning) << game.errors();
    EXPECT_EQ(game.log(), "room loaded\nsaved level found: media/rooms/display.svg\n");
}

} // namespace
