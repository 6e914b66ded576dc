// The "Project" library from inside the running game: a room of our own runs the Lua suite
// tests/app/lua/project_suite.lua in the game's own interpreter, against the library table the
// interpreter host opened, and the suite's results come back through "debug_log.txt"; the character
// editor, made and inserted by a room, takes typed keys, F1 and F2 and shows its cells in the frame.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "GameRun.h"
#include "ProjectLUAManifest.h"

using AppTest::GameRun;
using AppTest::hasLine;

namespace {

// A first room of our own, only an overlay folder with its code (on the search path through the game's
// "mod" folder, which overrides the sample's media/init.txt), so nothing depends on the sample's rooms.
void useRoom(GameRun& game, const std::string& onLoad, const std::string& onUpdate = "") {
    game.folder.writeFile("mod/media/init.txt", "projectgame/room\n");
    game.folder.writeFile("mod/projectgame/room/onLoad.lua", onLoad);
    if (!onUpdate.empty()) game.folder.writeFile("mod/projectgame/room/onUpdate.lua", onUpdate);
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The library's functions as the declaration table generates them, as a Lua file returning a sequence
// of {key, family, args}.
std::string manifestAsLua() {
    std::string text =
        "-- The Project library's functions in registration order, with their argument kinds.\nreturn {\n";
    for (const auto& entry : Facet::ProjectManifest)
        text += "    { key = " + quoted(entry.key) + ", family = " + quoted(entry.family) +
                ", args = " + quoted(entry.args) + " },\n";
    return text + "}\n";
}

std::string readSource(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

// Every case of a suite passed: no FAIL line, no Lua error, and the DONE line counts at least minimum.
void expectSuitePassed(const std::string& log, size_t minimum) {
    EXPECT_EQ(log.find("LUA ERROR"), std::string::npos) << log;
    for (const std::string& failure : linesStartingWith(log, "FAIL ")) ADD_FAILURE() << failure;
    std::vector<std::string> done = linesStartingWith(log, "DONE ");
    ASSERT_EQ(done.size(), 1u) << "the suite did not finish:\n" << log;
    size_t passed = linesStartingWith(log, "PASS ").size();
    EXPECT_GE(passed, minimum) << log;
    EXPECT_EQ(done[0], "DONE " + std::to_string(passed) + " passed, 0 failed") << log;
}

TEST(ProjectGame, LuaSuitePassesInsideTheRunningGame) {
    std::string suite = readSource(BRINDLEWICK_TEST_LUA_DIR "/project_suite.lua");
    ASSERT_FALSE(suite.empty()) << BRINDLEWICK_TEST_LUA_DIR "/project_suite.lua";
    ASSERT_EQ(std::size(Facet::ProjectManifest), 173u);

    GameRun game;
    game.folder.writeFile("suite.lua", readSource(BRINDLEWICK_TEST_LUA_DIR "/suite.lua"));
    game.folder.writeFile("project_suite.lua", suite);
    game.folder.writeFile("project_manifest.lua", manifestAsLua());
    // Help texts: two on the search path, one only in the working directory.
    game.folder.writeFile("mod/media/help/SuiteTopic/entry.txt", "How entries work.");
    game.folder.writeFile("mod/media/help/SuiteTopic/index.txt", "About the suite topic.");
    game.folder.writeFile("media/help/SuiteTopic/local.txt", "Not on the search path.");
    useRoom(game, "dofile('project_suite.lua')");
    game.frames(2);
    ASSERT_EQ(game.run(), GameRun::kStillRunning) << game.errors();

    expectSuitePassed(game.log(), 10);
}

// The sample's class layer (API/Facet.lua over the generated class tree) with 2D and 3D objects:
// tests/app/lua/class_layer_suite.lua run by a room of our own.
TEST(ProjectGame, ClassLayerSuitePassesInsideTheRunningGame) {
    std::string suite = readSource(BRINDLEWICK_TEST_LUA_DIR "/class_layer_suite.lua");
    ASSERT_FALSE(suite.empty()) << BRINDLEWICK_TEST_LUA_DIR "/class_layer_suite.lua";
    GameRun game;
    game.folder.writeFile("suite.lua", readSource(BRINDLEWICK_TEST_LUA_DIR "/suite.lua"));
    game.folder.writeFile("class_layer_suite.lua", suite);
    useRoom(game, "dofile('class_layer_suite.lua')");
    game.frames(2);
    ASSERT_EQ(game.run(), GameRun::kStillRunning) << game.errors();
    expectSuitePassed(game.log(), 5);
}

// The room makes an editor and inserts it; its onUpdate logs the editor's first row whenever it changes.
const char* const kEditorRoomLoad = "editor = Project.freetype_automaton()\n"
                                    "Project.type_automaton_insert(editor)\n"
                                    "shownRow = nil\n";
const char* const kEditorRoomUpdate =
    "local row = ''\n"
    "for x = 0, 39 do row = row .. Project.type_automaton_get(editor, x, 0) end\n"
    "row = row:gsub(' +$', '')\n"
    "if row ~= shownRow then debugPrint('row ' .. row) shownRow = row end\n";

// Whether any pixel of the rectangle is bright (the glyphs are white on the black clear colour).
bool anyBright(const GameRun& game, int left, int top, int width, int height) {
    for (int y = top; y < top + height; y++)
        for (int x = left; x < left + width; x++)
            if ((game.pixelAt(x, y) >> 24) > 128) return true;
    return false;
}

// F1 writes the cells to "ascii.obj" in the working directory; F2 reads "ascii.obj" from the search path
// only, so in the same folder it finds nothing until the file is moved into "mod".
TEST(ProjectGame, EditorSavesWithF1AndLoadsWithF2FromTheSearchPath) {
    GameRun game;
    useRoom(game, kEditorRoomLoad, kEditorRoomUpdate);
    game.frames(1).type("HELLO").key(SDLK_F1).type("XYZ").key(SDLK_F2).frames(1);
    ASSERT_EQ(game.run(), GameRun::kStillRunning) << game.errors();
    std::string log = game.log();
    EXPECT_EQ(log.find("LUA ERROR"), std::string::npos) << log;
    EXPECT_TRUE(hasLine(log, "row HELLO")) << log;
    EXPECT_TRUE(hasLine(log, "row HELLOXYZ")) << log;
    // After F2 the row stays as typed: the saved file is not on the search path.
    EXPECT_EQ(linesStartingWith(log, "row ").back(), "row HELLOXYZ") << log;

    std::string saved = game.folder.readFile("ascii.obj");
    ASSERT_EQ(saved.size(), 960u);
    EXPECT_EQ(saved, "HELLO" + std::string(955, ' '));

    std::filesystem::rename(std::filesystem::path(game.folder.path()) / "ascii.obj",
                            std::filesystem::path(game.folder.path()) / "mod" / "ascii.obj");
    game.restart().frames(1).type("ABCDEFGHIJ").key(SDLK_F2).frames(2);
    ASSERT_EQ(game.run(), GameRun::kStillRunning) << game.errors();
    log = game.log();
    EXPECT_TRUE(hasLine(log, "row ABCDEFGHIJ")) << log;
    EXPECT_EQ(linesStartingWith(log, "row ").back(), "row HELLO") << log;

    // On the 1280 by 800 surface a cell is 28 by 32 pixels and the grid starts at (80, 16): the frame
    // shows the five loaded letters and nothing in the five cells typed over before F2.
    ASSERT_EQ(game.frameWidth, 1280);
    ASSERT_EQ(game.frameHeight, 800);
    for (int column = 0; column < 10; column++)
        EXPECT_EQ(anyBright(game, 80 + 28 * column, 16, 28, 32), column < 5) << "cell " << column;
}

} // namespace
