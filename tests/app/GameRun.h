// Runs the game shell on a scratch copy of the sample game folder, the way the program runs it (view,
// start-up, one window message then one frame per pass), in a child process: the application keeps its
// globals and its Lua state for the rest of the process, so every run gets a fresh process. Keys and
// clicks go in as SDL events between passes; the frame clock is manual, so frames do not wait. After
// the run the test reads the child's exit status, "debug_log.txt", standard error, the console's lines
// and the last frame's pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TestFolder.h"

namespace AppTest {

class GameRun {
public:
    // Status of a child whose program was still running when its steps ran out.
    static constexpr int kStillRunning = 100;

    GameRun();

    // The scratch game folder (the working directory of the run).
    FacetTest::TestFolder folder;

    // Steps, in order.
    GameRun& frames(int count);
    // Types the text: each byte a key press with its character, then a release.
    GameRun& type(const std::string& text);
    // Presses and releases a key that produces no character (an SDL key code: SDLK_TAB, ...).
    GameRun& key(int sdlKeycode);
    // Presses and releases the left button at a window position.
    GameRun& click(int x, int y);

    // Forgets the steps taken so far, so that the next run starts the program again on the same folder
    // (what the last run saved stays) with new steps.
    GameRun& restart() {
        steps.clear();
        return *this;
    }

    // Runs the steps in a child and waits for it. Returns the exit status: WinMain's result when the
    // program ended during the steps, kStillRunning when it did not, 128 + the signal after a crash.
    int run();

    std::string log() const { return folder.readFile("debug_log.txt"); }
    std::string errors() const { return folder.readFile("stderr.txt"); }
    // The console's rows, top to bottom (empty rows included), as the run left them.
    std::vector<std::string> consoleRows() const;
    std::string consoleEntry() const { return folder.readFile("console-entry.txt"); }
    // The last frame as 8-bit RGBA rows, bottom row first; empty when the program ended.
    int frameWidth = 0;
    int frameHeight = 0;
    std::vector<uint8_t> pixels;
    // The colour at a window position (0, 0 top left).
    uint32_t pixelAt(int x, int y) const;

private:
    struct Step {
        enum Kind { Frames, Type, Key, Click } kind;
        int value;
        std::string text;
        int x;
        int y;
    };
    void child();

    std::vector<Step> steps;
};

// Whether the text holds the line (a whole line, without its newline).
bool hasLine(const std::string& text, const std::string& line);

} // namespace AppTest
