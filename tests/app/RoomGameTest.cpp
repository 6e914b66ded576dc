// The sample game end to end: its first room loads from its drawing and overlay folder, its code
// reaches the log when it loads, every 30th frame and when it closes, and its box leads to the second
// room, which raises the saved level and writes on the character display; a click there goes back.
// ESC in debug mode closes and reloads the room, and a new start of the program reads the saved level.
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <string>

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

// Listeners that change the core input's list while it delivers an event, as a game's scripts do.
namespace {

// The start of a room's onLoad: counts and logs the room's loads, and knows the core input.
const char* const kCountedRoom = R"(
loads = (loads or 0) + 1
debugPrint("room " .. loads)
input = Facetcore.Core_getInput(Facetcore.CoreServices_getCore(Facetcore.CoreServices_getInstance()))
-- Registers a class-layer handler whose onEvent is the function, on the dispatcher for the code.
function listen(dispatcher, code, onEvent)
    local listener = { onEvent = onEvent }
    listener.handler = Facetcore.EventHandler(listener)
    Facetcore.EventDispatcher_addEventListener(dispatcher, listener.handler, code)
    return listener
end
-- Enters the room again, at most 20 times, so that a delivery that would go on forever ends, and fails.
function enterAgain()
    if loads < 20 then project_util.enter("media/init.txt") end
end
)";

// A listener that moves itself to the back of a dispatcher's list whenever it hears an event.
const char* const kMovesItselfBack = R"(
local dispatcher = Facetcore.EventDispatcher()
heard = 0
listen(dispatcher, 5, function(self)
    heard = heard + 1
    if heard > 50 then return end
    Facetcore.EventDispatcher_removeEventListener(dispatcher, self.handler, 5)
    Facetcore.EventDispatcher_addEventListener(dispatcher, self.handler, 5)
end)
Facetcore.EventDispatcher_dispatchEvent(dispatcher, Facetcore.Event(), 5)
debugPrint("heard " .. heard)
)";

// Input listeners: a press enters the room again, an 'r' restarts it, and ESC is noted.
const char* const kPressEnters = "listen(input, 0, enterAgain)\n";
const char* const kREnters = R"(
listen(input, 13, function(self, event)
    if Facetcore.InputEvent_keyCode(event) == 114 then enterAgain() end
end)
)";
const char* const kNotesEscape = R"(
listen(input, 13, function(self, event)
    if Facetcore.InputEvent_keyCode(event) == 27 then debugPrint("room " .. loads .. " heard ESC") end
end)
)";

TEST(SampleGame, ListenersThatChangeTheInputsListHearAnEventOnce) {
    struct Case {
        const char* name;
        const char* onLoad;
        std::function<void(GameRun&)> play;
        std::string log;
    };
    const std::string enterLine = "project_util.enter('media/init.txt')";
    const Case cases[] = {
        {"a listener moves itself to the back of the list in its onEvent", kMovesItselfBack,
         [](GameRun& game) { game.frames(2); }, "room 1\nheard 1\n"},
        {"a press enters a room", kPressEnters,
         [](GameRun& game) { game.frames(2).click(100, 100).frames(2); }, "room 1\nroom 2\n"},
        {"an 'r' restarts the room", kREnters, [](GameRun& game) { game.frames(2).type("r").frames(2); },
         "room 1\nroom 2\n"},
        {"ESC reloads the room in debug mode", kNotesEscape,
         [](GameRun& game) { game.frames(2).key(SDLK_ESCAPE).frames(2); }, "room 1\nroom 2\n"},
        {"a console line enters a room", "",
         [&](GameRun& game) { game.frames(2).key(SDLK_TAB).type(enterLine).key(SDLK_RETURN).frames(2); },
         "room 1\n> " + enterLine + "\nroom 2\n"},
    };
    for (const Case& c : cases) {
        GameRun game;
        game.folder.writeFile("mod/media/init.txt", "walk/room\n");
        game.folder.writeFile("mod/walk/room/onLoad.lua", std::string(kCountedRoom) + c.onLoad);
        c.play(game);
        ASSERT_EQ(game.run(), GameRun::kStillRunning) << c.name << "\n" << game.errors();
        EXPECT_EQ(game.log(), c.log) << c.name;
    }
}

} // namespace
