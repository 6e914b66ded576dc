/*
 * Checks that SDL input events pushed for the harness window reach the engine's input object as
 * key, mouse and wheel events, recorded as strings. The Events builder collects SDL_Event records
 * stamped with one window id and pushes them onto SDL's queue in the order they were added. Each
 * test then lets the harness run until idle, and an InputRecorder on the core's input object
 * appends one string per delivered event, which is compared with an expected list. Further tests
 * cover mouse deltas across a cursor warp, input queued by a listener during the drain, and the
 * virtual-key table behind mapKey.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "FacetCoreInput.h"
#include "Win32CoreHarness.h"

using FacetTest::CoreOptions;
using FacetTest::InputRecorder;
using FacetTest::kWindowInputCodes;
using FacetTest::Win32CoreHarness;
using Strings = std::vector<std::string>;

namespace {

// SDL events for one window, in the order SDL would report them.
class Events {
public:
    // The id is stamped on every event built here, so the harness routes them all to its own
    // window.
    explicit Events(uint32_t windowId) : windowId(windowId) {}

    // When text is given, a TEXTINPUT follows the KEYDOWN. That text supplies the recorded
    // character: "a" gives char 97, while no text gives char 0, except Return, which yields 13.
    Events& key(SDL_Scancode scancode, SDL_Keycode keycode, Uint16 modifiers = 0,
                const char* text = nullptr) {
        press(SDL_KEYDOWN, scancode, keycode, modifiers);
        if (text) {
            SDL_Event event{};
            event.type = SDL_TEXTINPUT;
            event.text.windowID = windowId;
            // Copying at most size minus one bytes into the zeroed event keeps a terminating zero,
            // so over-long text is cut short rather than left unterminated.
            std::strncpy(event.text.text, text, sizeof(event.text.text) - 1);
            list.push_back(event);
        }
        return *this;
    }
    Events& release(SDL_Scancode scancode, SDL_Keycode keycode, Uint16 modifiers = 0) {
        press(SDL_KEYUP, scancode, keycode, modifiers);
        return *this;
    }
    Events& tap(SDL_Scancode scancode, SDL_Keycode keycode, Uint16 modifiers = 0,
                const char* text = nullptr) {
        // The release carries the same modifiers as the press, and no text is sent with it.
        return key(scancode, keycode, modifiers, text).release(scancode, keycode, modifiers);
    }
    Events& move(int x, int y) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = windowId;
        event.motion.x = x;
        event.motion.y = y;
        list.push_back(event);
        return *this;
    }
    // Only SDL_MOUSEBUTTONDOWN is marked pressed; any other type is marked released.
    Events& button(Uint32 type, Uint8 which, int x, int y) {
        SDL_Event event{};
        event.type = type;
        event.button.windowID = windowId;
        event.button.button = which;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = x;
        event.button.y = y;
        list.push_back(event);
        return *this;
    }
    // Both the whole-notch and the precise value are set. In the cases below, a positive count
    // records "wheel up" and a negative one "wheel down".
    Events& wheel(int notches) {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.windowID = windowId;
        event.wheel.y = notches;
        event.wheel.preciseY = static_cast<float>(notches);
        event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        list.push_back(event);
        return *this;
    }
    void push() {
        // SDL_PushEvent returns 1 once the event is queued. The list is cleared afterwards so the
        // same builder can be reused for the next case.
        for (SDL_Event& event : list) ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        list.clear();
    }

private:
    // Shared by key and release. The pressed state follows the event type, just as in button.
    void press(Uint32 type, SDL_Scancode scancode, SDL_Keycode keycode, Uint16 modifiers) {
        SDL_Event event{};
        event.type = type;
        event.key.windowID = windowId;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = scancode;
        event.key.keysym.sym = keycode;
        event.key.keysym.mod = modifiers;
        list.push_back(event);
    }

    uint32_t windowId;
    // Events wait here in call order until push.
    std::vector<SDL_Event> list;
};

} // namespace

// SDL event, window message, window procedure, queue, the frame's drain, input object.
TEST(Win32CoreInput, WindowInputArrivesAsInputEvents) {
    Win32CoreHarness harness(CoreOptions{});
    InputRecorder recorder(harness.core->getInput(), kWindowInputCodes);
    struct Case {
        const char* name;
        void (*events)(Events&);
        Strings expected;
    };
    // All cases share one harness and recorder, so the last mouse position carries over. The wheel
    // case reports (40,30) because the button case moved there.
    const Case cases[] = {
        {"Return types carriage return",
         [](Events& e) { e.tap(SDL_SCANCODE_RETURN, SDLK_RETURN); },
         {"key down 13 char 13", "key up 13 char 0"}},
        {"a",
         [](Events& e) { e.tap(SDL_SCANCODE_A, SDLK_a, 0, "a"); },
         {"key down 97 char 97", "key up 97 char 0"}},
        {"Shift+a types A; Shift itself has no code",
         [](Events& e) {
             // Shift maps to code 0 on both press and release, yet each is still recorded.
             e.key(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT)
                 .tap(SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, "A")
                 .release(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT);
         },
         {"key down 0 char 0", "key down 97 char 65", "key up 97 char 0", "key up 0 char 0"}},
        {"a held repeats its key down with its character",
         [](Events& e) {
             e.key(SDL_SCANCODE_A, SDLK_a, 0, "a")
                 .key(SDL_SCANCODE_A, SDLK_a, 0, "a")
                 .release(SDL_SCANCODE_A, SDLK_a);
         },
         {"key down 97 char 97", "key down 97 char 97", "key up 97 char 0"}},
        {"a character above 0x7F arrives whole",
         [](Events& e) { e.tap(SDL_SCANCODE_E, SDLK_e, 0, "\xC3\xA9"); },
         {"key down 101 char 233", "key up 101 char 0"}},
        {"arrows",
         [](Events& e) {
             e.tap(SDL_SCANCODE_UP, SDLK_UP)
                 .tap(SDL_SCANCODE_DOWN, SDLK_DOWN)
                 .tap(SDL_SCANCODE_RIGHT, SDLK_RIGHT)
                 .tap(SDL_SCANCODE_LEFT, SDLK_LEFT);
         },
         {"key down 273 char 0", "key up 273 char 0", "key down 274 char 0", "key up 274 char 0",
          "key down 275 char 0", "key up 275 char 0", "key down 276 char 0", "key up 276 char 0"}},
        {"F1",
         [](Events& e) { e.tap(SDL_SCANCODE_F1, SDLK_F1); },
         {"key down 282 char 0", "key up 282 char 0"}},
        {"right Ctrl",
         [](Events& e) { e.tap(SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL); },
         {"key down 305 char 0", "key up 305 char 0"}},
        {"Alt combinations are system keys and not handled",
         [](Events& e) {
             // None of these five events, including the x press and its text, produces a recorded
             // event.
             e.key(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT)
                 .tap(SDL_SCANCODE_X, SDLK_x, KMOD_LALT, "x")
                 .release(SDL_SCANCODE_LALT, SDLK_LALT);
         },
         {}},
        {"buttons report the last move's position",
         [](Events& e) {
             // The first move measures from the starting position (-1,-1), so (40,30) gives a
             // delta of (41,31). Left, right and middle buttons record as 0, 1 and 2.
             e.move(40, 30)
                 .button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 40, 30)
                 .button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 40, 30)
                 .button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 40, 30)
                 .button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 40, 30);
         },
         {"move to (40,30) by (41,31)", "button 0 down at (40,30)", "button 0 up at (40,30)",
          "button 1 down at (40,30)", "button 2 up at (40,30)"}},
        {"one event per wheel message, whatever its size",
         [](Events& e) { e.wheel(1).wheel(-1).wheel(3); },
         {"wheel up at (40,30)", "wheel down at (40,30)", "wheel up at (40,30)"}},
    };
    Events events(harness.sdlWindowId());
    for (const Case& c : cases) {
        // Clearing the recorder first keeps each case's comparison to its own events.
        recorder.seen.clear();
        c.events(events);
        events.push();
        harness.runUntilIdle();
        EXPECT_EQ(recorder.seen, c.expected) << c.name;
    }
}

TEST(Win32CoreInput, MouseDeltasCountFromTheLastMoveOrWarp) {
    Win32CoreHarness harness(CoreOptions{});
    InputRecorder recorder(harness.core->getInput(), kWindowInputCodes);
    Events events(harness.sdlWindowId());
    events.move(10, 20).push();
    harness.runUntilIdle();
    // The warp makes its own move report at (100,100) and becomes the base for the next delta, so
    // the move to (103,100) records (3,0).
    harness.core->warpCursor(100, 100);
    events.move(103, 100).wheel(1).push();
    harness.runUntilIdle();
    // Before any move the last position is (-1, -1); the warp's own move report measures nothing.
    Strings expected = {"move to (10,20) by (11,21)", "move to (100,100) by (0,0)",
                        "move to (103,100) by (3,0)", "wheel up at (103,100)"};
    EXPECT_EQ(recorder.seen, expected);
}

// A listener that lets window messages through while the queue is drained: what they queue is handled
// in the same drain, under the same (re-entrant) event mutex.
TEST(Win32CoreInput, InputQueuedDuringTheDrainIsHandledInTheSameFrame) {
    Win32CoreHarness harness(CoreOptions{});
    // While the KEYDOWN is handled, this listener dispatches every pending window message. The
    // move and key-up events queued behind the key press are therefore delivered inside that
    // handler, before the frame ends.
    struct Pump : Facet::EventHandler {
        void handleEvent(Facet::Event*) override {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    } pump;
    harness.core->getInput()->addEventListener(&pump, Facet::InputEvent::EVENT_KEYDOWN);
    InputRecorder recorder(harness.core->getInput(), kWindowInputCodes);
    Events events(harness.sdlWindowId());
    events.key(SDL_SCANCODE_B, SDLK_b, 0, "b").move(5, 6).move(7, 8).release(SDL_SCANCODE_B, SDLK_b).push();

    harness.pass(); // takes the key press only; its frame drains the queue
    Strings expected = {"key down 98 char 98", "move to (5,6) by (6,7)", "move to (7,8) by (2,2)",
                        "key up 98 char 0"};
    EXPECT_EQ(recorder.seen, expected);
    // The pump is a local declared after the harness, so it is destroyed first. Unregistering it
    // keeps the input object from holding its address past that point.
    harness.core->getInput()->removeAllHandlersForListener(&pump);
}

TEST(Win32CoreInput, KeyTableTranslatesVirtualKeys) {
    Win32CoreHarness harness(CoreOptions{});
    // Bit 24 of a Win32 key message's lParam is the extended-key flag.
    constexpr LPARAM kExtended = LPARAM(1) << 24;
    struct Case {
        int virtualKey;
        LPARAM lParam;
        int key;
    };
    // Ctrl and Alt depend on the extended flag: with it they give 305 and 307, without it 306 and
    // 308. VK_OEM_3 and VK_OEM_8 both give 96. Shift, 0x7F, 0x6C and the out-of-range 2000 give 0.
    const Case cases[] = {
        {VK_CONTROL, kExtended, 305},
        {VK_CONTROL, 0, 306},
        {VK_MENU, kExtended, 307},
        {VK_MENU, 0, 308},
        {VK_PRIOR, 0, 280},
        {VK_SHIFT, 0, 0},
        {VK_OEM_102, 0, 60},
        {'Q', 0, 113},
        {'0', 0, 48},
        {VK_NUMPAD9, 0, 265},
        {VK_F15, 0, 296},
        {0x7F, 0, 0},
        {VK_OEM_3, 0, 96},
        {VK_OEM_8, 0, 96},
        {0x6C, 0, 0},
        {VK_CANCEL, 0, 318},
        {VK_DELETE, kExtended, 127},
        {VK_APPS, 0, 319},
        {2000, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(harness.core->mapKey(c.lParam, c.virtualKey), c.key)
            << "virtual key 0x" << std::hex << c.virtualKey;

    // This counts how many of the 256 virtual keys map to a nonzero code with lParam 0. Control
    // and Menu are skipped because their code depends on the extended flag.
    int mapped = 0;
    for (int virtualKey = 0; virtualKey < 256; virtualKey++) {
        if (virtualKey != VK_CONTROL && virtualKey != VK_MENU && harness.core->mapKey(0, virtualKey) != 0)
            mapped++;
    }
    EXPECT_EQ(mapped, 111);
}
