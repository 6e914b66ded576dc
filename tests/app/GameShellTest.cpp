// The program end to end on scratch copies of the sample game: start-up and its failures, the Lua host's
// logging and error reports, the debug console's keys and pager, ESC in and out of debug mode.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GameRun.h"

using AppTest::GameRun;
using AppTest::hasLine;

namespace {

// A first room that is only an overlay folder with the given code files (the folder is on the search
// path through the game's "mod" folder, which overrides media/init.txt as well).
void useRoom(GameRun& game, const std::string& onLoad, const std::string& onClose = "",
             const std::string& onUpdate = "") {
    game.folder.writeFile("mod/media/init.txt", "test/room\n");
    game.folder.writeFile("mod/test/room/onLoad.lua", onLoad);
    if (!onClose.empty()) game.folder.writeFile("mod/test/room/onClose.lua", onClose);
    if (!onUpdate.empty()) game.folder.writeFile("mod/test/room/onUpdate.lua", onUpdate);
}

// No first room: only the console writes to the console and the log.
void quiet(GameRun& game) {
    game.folder.writeFile("mod/media/init.txt", "");
}

void removeFile(GameRun& game, const std::string& name) {
    std::filesystem::remove(std::filesystem::path(game.folder.path()) / name);
}

int countColour(const GameRun& game, int top, int bottom, bool (*match)(uint32_t)) {
    int found = 0;
    for (int y = top; y < bottom; y++)
        for (int x = 0; x < game.frameWidth; x++)
            if (match(game.pixelAt(x, y))) found++;
    return found;
}

bool yellowish(uint32_t rgba) {
    return (rgba >> 24) > 180 && ((rgba >> 16) & 255) > 180 && ((rgba >> 8) & 255) < 90;
}

} // namespace

TEST(GameShell, ConsoleLineRunsAndPrintsItsResult) {
    GameRun game;
    quiet(game);
    game.frames(2).key(SDLK_TAB).type("debugPrint(6*7)").key(SDLK_RETURN).frames(2);
    ASSERT_EQ(game.run(), GameRun::kStillRunning) << game.errors();

    std::string log = game.log();
    EXPECT_NE(log.find("> debugPrint(6*7)\n42\n"), std::string::npos) << log;
    std::vector<std::string> rows = game.consoleRows();
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0], "> debugPrint(6*7)");
    EXPECT_EQ(rows[1], "42");
    EXPECT_EQ(game.consoleEntry(), "");
    // The shown console draws the printed line in yellow near the top of the window.
    ASSERT_EQ(game.frameWidth, 1280);
    EXPECT_GT(countColour(game, 10, 80, yellowish), 20);
}

TEST(GameShell, FailingConsoleLinesAreReportedAndLogged) {
    struct Case {
        std::string line;
        std::string status;
        std::string message;
    };
    const Case cases[] = {
        {"x = = 1", "Error compiling: LUA_ERRSYNTAX",
         "LUA ERROR: [string \"x = = 1\"]:1: unexpected symbol near '='"},
        {"error('boom')", "Error running: LUA_ERRRUN", "LUA ERROR: [string \"error('boom')\"]:1: boom"},
        {"error({})", "Error running: LUA_ERRRUN", "LUA ERROR: (error object is a table value)"},
    };
    for (const Case& c : cases) {
        GameRun game;
        quiet(game);
        game.frames(1)
            .key(SDLK_TAB)
            .type(c.line)
            .key(SDLK_RETURN)
            .type("debugPrint(1)")
            .key(SDLK_RETURN)
            .frames(1);
        ASSERT_EQ(game.run(), GameRun::kStillRunning) << game.errors();
        std::string log = game.log();
        EXPECT_NE(log.find("> " + c.line + "\n" + c.status + "\n" + c.message + "\n> debugPrint(1)\n1\n"),
                  std::string::npos)
            << log;
        std::vector<std::string> rows = game.consoleRows();
        ASSERT_GE(rows.size(), 3u);
        EXPECT_EQ(rows[1], c.status);
        EXPECT_EQ("LUA ERROR: " + rows[2], c.message);
    }
}

TEST(GameShell, ConsoleKeysEditTheEntryAndKeepOneLineOfHistory) {
    GameRun game;
    quiet(game);
    // Hidden: typing does nothing until TAB shows the console.
    game.frames(1).type("a").key(SDLK_TAB).type("x").key(SDLK_BACKSPACE).key(SDLK_BACKSPACE).key(SDLK_RETURN);
    game.key(SDLK_UP).type("debugPrint(2)").key(SDLK_RETURN).key(SDLK_UP).frames(1);
    ASSERT_EQ(game.run(), GameRun::kStillRunning) << game.errors();
    EXPECT_NE(game.log().find("> \n> debugPrint(2)\n2\n"), std::string::npos) << game.log();
    EXPECT_EQ(game.consoleEntry(), "debugPrint(2)");
    std::vector<std::string> rows = game.consoleRows();
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0], "> ");
}

TEST(GameShell, LongOutputWaitsForReturnAndTabDropsTheRest) {
    GameRun game;
    quiet(game);
    game.frames(1).key(SDLK_TAB).type(
        "t={} for i=1,100 do t[i]='n'..i end debugPrint(table.concat(t,'\\n'))");
    game.key(SDLK_RETURN).key(SDLK_RETURN).frames(1);
    ASSERT_EQ(game.run(), GameRun::kStillRunning) << game.errors();
    std::vector<std::string> rows = game.consoleRows();
    ASSERT_GT(rows.size(), 3u);
    int height = static_cast<int>(rows.size());
    // A page of as many lines as the console has rows, then one more line for the RETURN.
    EXPECT_EQ(rows.back(), "n" + std::to_string(height + 1));
    EXPECT_EQ(game.consoleEntry(), "<PRESS RETURN FOR MORE>");
    // The log has the whole text at once.
    EXPECT_TRUE(hasLine(game.log(), "n100"));

    GameRun dropped;
    quiet(dropped);
    dropped.frames(1).key(SDLK_TAB).type("debugPrint(string.rep('x\\n', 100))").key(SDLK_RETURN);
    dropped.key(SDLK_TAB).key(SDLK_TAB).key(SDLK_RETURN).frames(1);
    ASSERT_EQ(dropped.run(), GameRun::kStillRunning) << dropped.errors();
    // After TAB the held text is gone: RETURN submits the empty entry instead of paging.
    std::string log = dropped.log();
    EXPECT_EQ(log.substr(log.size() - 6), "x\n\n> \n") << log;
}

TEST(GameShell, DebugPrintOfAValueWithoutTextShowsUnprintableAndLogsNothing) {
    GameRun game;
    quiet(game);
    game.frames(1)
        .key(SDLK_TAB)
        .type("debugPrint({})")
        .key(SDLK_RETURN)
        .type("debugPrint('after')")
        .key(SDLK_RETURN);
    ASSERT_EQ(game.run(), GameRun::kStillRunning) << game.errors();
    EXPECT_NE(game.log().find("> debugPrint({})\n> debugPrint('after')\nafter\n"), std::string::npos)
        << game.log();
    EXPECT_EQ(game.consoleRows()[1], "(Unprintable)");
}

TEST(GameShell, StartUpGlobalsAreSetAfterTheModulesHaveRun) {
    GameRun game;
    game.folder.writeFile("mod/media/project_classes.txt", "probe\r\n");
    game.folder.writeFile("mod/probe.lua", "debugPrint('at load: ' .. tostring(surface_width))\n");
    useRoom(game,
            "debugPrint(surface_width .. 'x' .. surface_height .. ' ' .. tostring(_DEBUG) .. ' ' .. scale)");
    game.frames(1);
    ASSERT_EQ(game.run(), GameRun::kStillRunning) << game.errors();
    EXPECT_TRUE(hasLine(game.log(), "at load: nil")) << game.log();
    EXPECT_TRUE(hasLine(game.log(), "1280x800 1 1")) << game.log();
    EXPECT_NE(game.errors().find("Loading custom class: probe.lua"), std::string::npos);
}

TEST(GameShell, EscapeReloadsTheRoomInDebugModeAndQuitsOtherwise) {
    GameRun debug;
    useRoom(debug, "debugPrint('onLoad')", "debugPrint('onClose')");
    debug.frames(2).key(SDLK_ESCAPE).frames(2);
    ASSERT_EQ(debug.run(), GameRun::kStillRunning) << debug.errors();
    EXPECT_EQ(debug.log(), "onLoad\nonClose\nonLoad\n");

    GameRun plain;
    removeFile(plain, "debug.xml");
    useRoom(plain, "debugPrint('onLoad')", "debugPrint('onClose')");
    plain.frames(2).key(SDLK_ESCAPE).frames(5);
    EXPECT_EQ(plain.run(), 0) << plain.errors();
    EXPECT_EQ(plain.log(), "onLoad\n");
    EXPECT_EQ(plain.folder.readFile("sound-at-exit.txt"), "closed") << "the program closes its sound device";
}

TEST(GameShell, ConsoleTooSmallForOneRowPrintsNothing) {
    GameRun game;
    game.folder.writeFile("settings.xml", "<settings fullscreen=\"0\" width=\"1280\" height=\"30\"/>");
    useRoom(game, "debugPrint('a\\nb') debugPrint(max_height)");
    game.frames(2).key(SDLK_TAB).type("debugPrint(42)").key(SDLK_RETURN).frames(1);
    ASSERT_EQ(game.run(), GameRun::kStillRunning) << game.errors();
    EXPECT_EQ(game.log(), "a\nb\n-1\n> debugPrint(42)\n42\n");
    EXPECT_TRUE(game.consoleRows().empty());
}

TEST(GameShell, StartUpFailuresEndTheProcessWithAMessage) {
    GameRun missingModule;
    missingModule.folder.writeFile("mod/media/project_classes.txt", "nosuchmodule");
    int status = missingModule.run();
    EXPECT_NE(status, 0);
    EXPECT_NE(status, GameRun::kStillRunning);
    std::string errors = missingModule.errors();
    EXPECT_NE(errors.find("PANIC: unprotected error in call to Lua API"), std::string::npos) << errors;
    EXPECT_NE(errors.find("module 'nosuchmodule' not found"), std::string::npos) << errors;
    EXPECT_NE(errors.find("Error - Could could not find nosuchmodule.lua."), std::string::npos) << errors;

    GameRun brokenModule;
    brokenModule.folder.writeFile("mod/defaults.lua", "this is not lua");
    status = brokenModule.run();
    EXPECT_NE(status, 0);
    EXPECT_NE(status, GameRun::kStillRunning);
    EXPECT_NE(brokenModule.errors().find("defaults.lua\"]:1: '=' expected"), std::string::npos)
        << brokenModule.errors();

    GameRun noFont;
    removeFile(noFont, "default/mono.ttf");
    status = noFont.run();
    EXPECT_EQ(status, 1);
    EXPECT_NE(noFont.errors().find("no font is registered as \"mono\""), std::string::npos)
        << noFont.errors();
}

// A window size the system cannot give falls back to the default size with a line naming
// settings.xml; the console then sizes itself from that window.
TEST(GameShell, ImpossibleWindowSizeFallsBackToTheDefaultWithAMessage) {
    const std::pair<const char*, const char*> sizes[] = {
        {"1280", "2147483647"}, {"1280", "1e10"}, {"1280", "-1e10"},
        {"100000", "800"},      {"-1", "800"},    {"1280", "3000000"},
    };
    for (const auto& [width, height] : sizes) {
        GameRun game;
        game.folder.writeFile("settings.xml", std::string("<settings fullscreen=\"0\" width=\"") + width +
                                                  "\" height=\"" + height + "\"/>");
        useRoom(game, "debugPrint(surface_width .. 'x' .. surface_height .. ' ' .. max_height)");
        game.frames(2);
        ASSERT_EQ(game.run(), GameRun::kStillRunning) << width << "x" << height << ": " << game.errors();
        std::string errors = game.errors();
        EXPECT_NE(errors.find("settings.xml: a window of"), std::string::npos) << width << "x" << height;
        EXPECT_GT(game.frameWidth, 0) << width << "x" << height;
        std::string expected = std::to_string(game.frameWidth) + "x" + std::to_string(game.frameHeight) + " ";
        EXPECT_EQ(game.log().rfind(expected, 0), 0u) << width << "x" << height << ": " << game.log();
    }
}

// A settings file that is too big, nested too deep or unparsable gives no settings: the defaults
// apply, and every line about it names the file. debug.xml turns debug mode on whatever it holds.
TEST(GameShell, UnusableSettingsFilesAreNamedAndTheDefaultsApply) {
    const std::string settings = "<settings fullscreen=\"0\" width=\"1000\" height=\"700\">";
    std::string deep = settings;
    for (int i = 0; i < 1001; i++) deep += "<a>";
    struct Case {
        const char* file;
        std::string text;
        std::vector<std::string> lines;
    };
    // Just over the 64 KiB a settings file may hold.
    const std::string big = settings + "<!--" + std::string(64 * 1024, 'x') + "--></settings>";
    const Case cases[] = {
        {"settings.xml",
         big,
         {"settings.xml: cannot be read: " + std::to_string(big.size()) +
          " bytes are more than the 65536 it may hold; using the defaults"}},
        {"settings.xml",
         deep,
         {"XML document settings.xml nests elements deeper than 1000 levels",
          "settings.xml: cannot be parsed ("}},
        {"settings.xml", settings, {"settings.xml: cannot be parsed ("}},
        {"debug.xml", "<debug><a></debug>", {"debug.xml: cannot be parsed ("}},
    };
    for (const Case& c : cases) {
        GameRun game;
        game.folder.writeFile(c.file, c.text);
        useRoom(game, "debugPrint(surface_width .. 'x' .. surface_height .. ' debug ' .. tostring(_DEBUG))");
        game.frames(1);
        ASSERT_EQ(game.run(), GameRun::kStillRunning) << c.lines[0] << ": " << game.errors();
        std::string errors = game.errors();
        for (const std::string& line : c.lines)
            EXPECT_NE(errors.find(line), std::string::npos) << line << "\n" << errors;
        EXPECT_EQ(errors.find("(text)"), std::string::npos) << errors;
        EXPECT_EQ(errors.find("xml string"), std::string::npos) << errors;
        EXPECT_EQ(game.log().find("1000x700"), std::string::npos) << c.lines[0] << ": " << game.log();
        EXPECT_NE(game.log().find(" debug 1\n"), std::string::npos) << c.lines[0] << ": " << game.log();
    }
}

// A script that allocates without end meets the interpreter's budget as a Lua error; the program goes
// on running scripts and drawing frames.
TEST(GameShell, RunawayScriptEndsInALuaErrorAndTheGameGoesOn) {
    GameRun game;
    useRoom(game, "local t, s = {}, 'x' while true do s = s .. s t[#t + 1] = s end");
    game.frames(2).key(SDLK_TAB).type("debugPrint(6*7)").key(SDLK_RETURN).frames(2);
    ASSERT_EQ(game.run(), GameRun::kStillRunning) << game.errors();
    std::string log = game.log();
    EXPECT_NE(log.find("LUA ERROR: not enough memory\n"), std::string::npos) << log;
    EXPECT_NE(log.find("> debugPrint(6*7)\n42\n"), std::string::npos) << log;
    ASSERT_EQ(game.frameWidth, 1280);
    EXPECT_GT(countColour(game, 0, game.frameHeight, yellowish), 20) << "the console is still drawn";
}

// Tweens on the fields of entities that are deleted while the tweens run.
namespace {

// Each tween kind on a shape's position, made as a game makes it; the script then deletes the shape
// and at once makes another, which takes the freed place in the normal build. The tween must leave
// the newcomer where the script put it, go on to complete, and stay the script's until it deletes it.
const char* const kTweenedShapesDeleted = R"(
local F = Facetcore
local curve = F.BezierCurve()
F.BezierCurve_addControlPoint2d(curve, 0, 0)
F.BezierCurve_addControlPoint2d(curve, 500, 500)
tweened = {}
for _, kind in ipairs({"number", "path"}) do
    local shape = F.ScreenShape(1, 10, 10)
    local tween
    if kind == "number" then
        tween = F.Tween(F.Entity_get_position(shape), 0, 0, 500, 0.5)
    else
        tween = F.BezierPathTween(F.Entity_get_position(shape), curve, 0, 0.5)
    end
    F.delete_ScreenShape(shape)
    local newcomer = F.ScreenShape(1, 10, 10)
    F.ScreenEntity_setPosition(newcomer, 7, 7)
    tweened[#tweened + 1] = {kind = kind, tween = tween, newcomer = newcomer, reused = newcomer == shape}
end
)";

const char* const kTweenedShapesReport = R"(
if ticks == 60 then
    for _, t in ipairs(tweened) do
        debugPrint(string.format("%s: %s, newcomer at %g, %s", t.kind, t.reused and "reused" or "moved",
            Facetcore.Vector3_get_x(Facetcore.Entity_get_position(t.newcomer)),
            Facetcore.Tween_isComplete(t.tween) and "complete" or "running"))
    end
    Facetcore.delete_Tween(tweened[1].tween)
    Facetcore.delete_BezierPathTween(tweened[2].tween)
    debugPrint("tweens deleted")
end
)";

} // namespace

TEST(GameShell, ATweenWhoseEntityIsDeletedWritesNothingMoreAndCompletes) {
    GameRun game;
    useRoom(game, kTweenedShapesDeleted, "", kTweenedShapesReport);
    game.frames(62);
    ASSERT_EQ(game.run(), GameRun::kStillRunning) << game.errors();
    const std::string log = game.log();
    EXPECT_EQ(log.find("LUA ERROR"), std::string::npos) << log;
    for (const char* kind : {"number", "path"}) {
        const std::string line = std::string(kind) + ": reused, newcomer at 7, complete";
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer keeps freed memory from reuse for a while; a write into it is its report.
        EXPECT_TRUE(hasLine(log, line) || hasLine(log, std::string(kind) + ": moved, newcomer at 7, complete"))
            << log;
#else
        EXPECT_TRUE(hasLine(log, line)) << log;
#endif
    }
    EXPECT_TRUE(hasLine(log, "tweens deleted")) << log;
}

// The room deletes its drawing's shapes when ESC reloads it, and onClose forgot the tween on one of
// them: the tween runs on (repeating) through the reload and the frames after it.
TEST(GameShell, ATweenOnAShapeOfAReloadedRoomWritesNothingMore) {
    GameRun game;
    useRoom(game, R"(
if not roomTween then
    local box = Project.project_bridge_room_id(project_util.bridge(), "box")
    roomTween = Facetcore.Tween(Facetcore.Entity_get_position(box), 0, 0, 500, 0.1, true)
end
debugPrint("loaded")
)", "debugPrint('closed')");
    game.folder.writeFile("mod/media/init.txt", "test/room\ntest/room.svg\n");
    game.folder.writeFile("mod/test/room.svg",
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"640\" height=\"400\">"
                          "<rect id=\"box\" x=\"40\" y=\"40\" width=\"200\" height=\"100\"/></svg>\n");
    game.frames(5).key(SDLK_ESCAPE).frames(30);
    ASSERT_EQ(game.run(), GameRun::kStillRunning) << game.errors();
    EXPECT_EQ(game.log(), "loaded\nclosed\nloaded\n");
}
