// Typing into a real X window: a program of its own, run by the x11-labelled CTest entry under the Xvfb
// it starts. Asked to run, it fails rather than skips when it cannot get an X window.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "FacetCoreInput.h"
#include "Win32CoreHarness.h"
#include "WinApiInternal.h"

using FacetTest::CoreOptions;
using FacetTest::InputRecorder;
using FacetTest::kWindowInputCodes;
using FacetTest::Win32CoreHarness;
using Strings = std::vector<std::string>;

namespace {

bool onX11() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return driver && std::string(driver) == "x11" && std::getenv("DISPLAY");
}

// Runs the application's loop for a while, or until the recorder has seen that many events.
void runFor(Win32CoreHarness& harness, std::chrono::milliseconds limit,
            const InputRecorder* recorder = nullptr, size_t wanted = 0) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        harness.pass();
        if (recorder && recorder->seen.size() >= wanted) return;
    }
}

} // namespace

TEST(Win32CoreX11, TypingIntoTheWindowGivesKeyEvents) {
    ASSERT_TRUE(onX11()) << "needs SDL_VIDEODRIVER=x11 and a DISPLAY; the x11-labelled test gives both";
    CoreOptions options;
    options.manualClock = false;
    Win32CoreHarness harness(options);
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    ASSERT_NE(platform::findWindow(harness.window()), nullptr) << "no X window: " << SDL_GetError();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(platform::findWindow(harness.window())->sdl, &info)) << SDL_GetError();
    std::string xWindow = std::to_string(static_cast<unsigned long>(info.info.x11.window));

    runFor(harness, std::chrono::milliseconds(300)); // the window gets mapped
    InputRecorder recorder(harness.core->getInput(),
                           {Facet::InputEvent::EVENT_KEYDOWN, Facet::InputEvent::EVENT_KEYUP});
    std::string command = "xdotool windowfocus --sync " + xWindow + " && xdotool type --delay 30 aA" +
                          " && xdotool key --delay 30 Return Left F1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    // xdotool lets Shift go before the key it shifted.
    Strings expected = {"key down 97 char 97", "key up 97 char 0",    "key down 0 char 0",
                        "key down 97 char 65", "key up 0 char 0",     "key up 97 char 0",
                        "key down 13 char 13", "key up 13 char 0",    "key down 276 char 0",
                        "key up 276 char 0",   "key down 282 char 0", "key up 282 char 0"};
    runFor(harness, std::chrono::seconds(10), &recorder, expected.size());
    runFor(harness, std::chrono::milliseconds(200));
    EXPECT_EQ(recorder.seen, expected);
}
