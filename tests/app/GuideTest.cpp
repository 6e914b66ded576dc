// The walkthrough of docs/guide.md, run as the guide tells a reader to: the guide's commands under
// "<!-- in mygame -->" run in a copy of the sample game that has been played, every file the guide
// shows under a line "File `PATH`:" goes into that copy at that path, the program runs the rooms, and
// debug_log.txt must hold what the guide's "<!-- debug_log.txt -->" block says. The files come from
// the guide itself, so an edit of the guide or of the program that breaks a step fails here.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "FacetImage.h"
#include "GameRun.h"

using AppTest::GameRun;
using AppTest::hasLine;

namespace {

// The guide beside the tests' Lua folder: <source>/tests/app/lua/../../../docs/guide.md.
const char* const kGuide = BRINDLEWICK_TEST_LUA_DIR "/../../../docs/guide.md";

struct Guide {
    std::string commands;  // run in the copy of the sample game
    std::string screenshot;  // Lua lines for the end of a room's onUpdate
    std::string headless;  // the command that starts the game headless
    std::string underX;  // the command that starts the game in a window under X
    std::vector<std::pair<std::string, std::string>> files;  // path, content
    std::string log;
};

// The fenced block that follows the line at index i (blank lines may stand between them).
std::string blockAfter(const std::vector<std::string>& lines, size_t i) {
    std::string text;
    size_t fence = i + 1;
    while (fence < lines.size() && lines[fence].empty()) fence++;
    if (fence >= lines.size() || lines[fence].rfind("```", 0) != 0) return text;
    for (size_t j = fence + 1; j < lines.size() && lines[j] != "```"; j++) text += lines[j] + "\n";
    return text;
}

Guide readGuide() {
    std::ifstream in(kGuide, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    Guide guide;
    const std::string filePrefix = "File `";
    const std::string suffix = "`:";
    for (size_t i = 0; i < lines.size(); i++) {
        const std::string& line = lines[i];
        if (line.rfind(filePrefix, 0) == 0 && line.size() > filePrefix.size() + suffix.size() &&
            line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0)
            guide.files.emplace_back(line.substr(filePrefix.size(), line.size() - filePrefix.size() - suffix.size()),
                                     blockAfter(lines, i));
        else if (line == "<!-- debug_log.txt -->")
            guide.log = blockAfter(lines, i);
        else if (line == "<!-- in mygame -->")
            guide.commands = blockAfter(lines, i);
        else if (line == "<!-- screenshot -->")
            guide.screenshot = blockAfter(lines, i);
        else if (line == "<!-- headless -->")
            guide.headless = blockAfter(lines, i);
        else if (line == "<!-- under X -->")
            guide.underX = blockAfter(lines, i);
    }
    return guide;
}

// The guide's drawing is 640 by 400 units at twice its size: its door spans (80, 80) to (480, 280),
// its lamp (600, 80) to (800, 280).
constexpr int kDoorX = 200, kDoorY = 150;
constexpr int kLampX = 700, kLampY = 180;

// Runs shell commands in the working directory (the game folder); true when they all succeed.
bool runCommands(const std::string& commands) {
    FILE* shell = popen("sh -e", "w");
    if (!shell) return false;
    std::fwrite(commands.data(), 1, commands.size(), shell);
    return pclose(shell) == 0;
}

TEST(Guide, WalkthroughRunsAsWritten) {
    Guide guide = readGuide();
    ASSERT_GE(guide.files.size(), 9u) << kGuide;
    ASSERT_FALSE(guide.log.empty()) << "no debug_log.txt block in " << kGuide;
    ASSERT_FALSE(guide.commands.empty()) << "no commands for the copy of the sample in " << kGuide;

    // The copy is of a sample that a reader played first: its second room saved level 2.
    GameRun game;
    game.frames(2).key(SDLK_TAB).type("project_util.enter('media/rooms/display.txt')").key(SDLK_RETURN).frames(2);
    ASSERT_EQ(game.run(), GameRun::kStillRunning) << game.errors();
    ASSERT_NE(game.folder.readFile("save.xml").find("media/rooms/display"), std::string::npos)
        << game.folder.readFile("save.xml");

    ASSERT_TRUE(runCommands(guide.commands)) << guide.commands;
    game.restart();
    for (const auto& file : guide.files) {
        EXPECT_FALSE(file.second.empty()) << file.first;
        game.folder.writeFile(file.first, file.second);
    }
    // The first room, its tenth frame, the door into the lab, the box coming to rest, the console.
    game.frames(12).click(kDoorX, kDoorY).frames(125);
    game.key(SDLK_TAB).type("debugPrint(6*7)").key(SDLK_RETURN).frames(2);
    ASSERT_EQ(game.run(), GameRun::kStillRunning) << game.errors();
    EXPECT_EQ(game.log(), guide.log);
    EXPECT_TRUE(game.folder.exists("save.xml")) << "the lab saves level 1";

    // Started again, the first room finds the level the lab saved, and its help text is on the
    // search path.
    game.restart().frames(2).key(SDLK_TAB)
        .type("debugPrint(Project.project_bridge_help(project_util.bridge(), 'hello'))")
        .key(SDLK_RETURN).frames(1);
    ASSERT_EQ(game.run(), GameRun::kStillRunning) << game.errors();
    EXPECT_TRUE(hasLine(game.log(), "hello: saved in media/rooms/lab")) << game.log();
    EXPECT_TRUE(hasLine(game.log(), "The first room: click the red door.")) << game.log();
    EXPECT_EQ(game.log().find("LUA ERROR"), std::string::npos) << game.log();
}

// The guide's screenshot lines at the end of the hello room's onUpdate, in a fresh copy of the game
// made as the guide says, and the game started with the guide's command for that case (its program
// replaced by the one built here). The picture must show the room, upright.
void expectScreenshotOfTheRoom(std::string Guide::*command, const std::string& run) {
    Guide guide = readGuide();
    ASSERT_FALSE(guide.screenshot.empty()) << "no screenshot lines in " << kGuide;
    const std::string program = "../build/brindlewick";
    std::string line = guide.*command;
    size_t at = line.find(program);
    ASSERT_NE(at, std::string::npos) << line;

    GameRun game;
    ASSERT_TRUE(runCommands(guide.commands)) << guide.commands;
    for (const auto& file : guide.files) {
        std::string text = file.second;
        if (file.first == "mod/media/rooms/hello/onUpdate.lua") text += guide.screenshot;
        game.folder.writeFile(file.first, text);
    }
    line.replace(at, program.size(), run);
    // In a sanitizer build the program's exit status must not carry the leak check: filling a shape
    // makes the GL driver's compiled code keep blocks whose allocation stacks cannot be unwound, so
    // no suppression by library can name them. The picture is what this test checks.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    bool ran = runCommands(line);
    unsetenv("ASAN_OPTIONS");
    ASSERT_TRUE(ran) << line << "\n" << game.errors();

    Facet::Image shot{Facet::String("screenshot.png")};
    ASSERT_TRUE(shot.isLoaded()) << game.log();
    ASSERT_EQ(shot.getWidth(), 1280u);
    ASSERT_EQ(shot.getHeight(), 800u);
    // The image's rows are bottom first: the lamp's yellow (#e0c040) stands 180 pixels from the top.
    Facet::Color lamp = shot.getPixel(kLampX, 800 - 1 - kLampY);
    EXPECT_NEAR(lamp.r, 0xe0 / 255.0, 0.02);
    EXPECT_NEAR(lamp.g, 0xc0 / 255.0, 0.02);
    EXPECT_NEAR(lamp.b, 0x40 / 255.0, 0.02);
}

// Headless the game ends by itself; a minute is far more than the thirty frames it takes.
TEST(Guide, HeadlessScreenshotShowsTheRoom) {
    expectScreenshotOfTheRoom(&Guide::headless, std::string("timeout 60 ") + BRINDLEWICK_PROGRAM + " 2> stderr.txt");
}

// In a window the game goes on after the picture: it is closed once the picture is written. Runs
// only as the x11 test, under its own X server.
TEST(GuideUnderX, ScreenshotShowsTheRoom) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs an X server";
    expectScreenshotOfTheRoom(&Guide::underX,
        std::string(BRINDLEWICK_PROGRAM) + " 2> stderr.txt & game=$!\n"
        "for i in $(seq 600); do [ -s screenshot.png ] && break; sleep 0.1; done\n"
        "sleep 1; kill $game; wait $game || true\n");
}

} // namespace
