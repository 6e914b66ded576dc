/*
 * Checks how the platform's message calls turn SDL events into window messages. Each test pushes
 * SDL events for a TestWindow's SDL window and pumps them with PeekMessageW, TranslateMessage and
 * DispatchMessageW. It then compares what the recording window procedure received. The cases are
 * key messages with their lParam bits and characters, text as UTF-16 characters, mouse messages,
 * closing and quitting, and the order and filtering of posted and input messages. Message equality
 * ignores the window handle, so expectations hold nullptr there except where a test checks handles
 * itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TestWindow.h"

using PlatformTest::dispatchPending;
using PlatformTest::Message;
using PlatformTest::received;
using PlatformTest::TestWindow;

namespace {

// These are bits of a key message's lParam. Bit 24 marks an extended key, 29 the Alt context code,
// 30 a key that was already down, and 31 a release; bits 0 to 15 hold the repeat count.
constexpr LPARAM kExtended = 1 << 24;
constexpr LPARAM kAltContext = 1 << 29;
constexpr LPARAM kWasDown = 1 << 30;
// Bit 31 is shifted from an LPARAM because 1 << 31 would overflow int.
constexpr LPARAM kReleased = LPARAM(1) << 31;

// Builds an SDL key event for the window with the given id and pushes it onto SDL's queue, where
// the message calls pick it up.
void pushKey(Uint32 windowId, Uint32 type, SDL_Scancode scancode, SDL_Keycode keycode, Uint16 modifiers,
             bool repeat = false) {
    SDL_Event event{};
    event.type = type;
    event.key.windowID = windowId;
    // The pressed state follows from the event type, so a caller cannot pass a mismatched pair.
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = keycode;
    event.key.keysym.mod = modifiers;
    // An ASSERT in this void helper returns from the helper only; the calling test goes on with
    // the event missing.
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void pushText(Uint32 windowId, const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = windowId;
    // Copying one byte less than the buffer leaves its last byte zero from the value
    // initialisation, so the text stays terminated even if cut short.
    std::strncpy(event.text.text, text, sizeof(event.text.text) - 1);
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void push(SDL_Event event) {
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// Only what the procedure received as input; the rest of the traffic is not under test here.
std::vector<Message> inputReceived() {
    std::vector<Message> input;
    for (const Message& m : received()) {
        if (m.message != WM_SIZE) input.push_back(m);
    }
    return input;
}

} // namespace

TEST(WinApiMessages, KeyPressesBecomeKeyMessagesWithTheirCharacters) {
    struct Case {
        const char* name;
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        Uint16 modifiers;
        const char* text; // what SDL reports as text for the press, null for none
        bool repeat;
        // This is WM_KEYDOWN or WM_SYSKEYDOWN, and the release is expected as the matching up
        // message.
        UINT down;
        // The virtual key follows the keycode, not the scancode. The AZERTY row has scancode Q
        // with keycode a and expects 'A'.
        WPARAM virtualKey;
        LPARAM flags; // extended and context bits of both key messages
        // Each value is expected as one WM_CHAR between the down and up messages; empty means
        // none.
        std::vector<WPARAM> characters;
    };
    // Ctrl with a letter types its control code, so Ctrl+c gives 3 and Ctrl+z gives 26, while
    // function and arrow keys type nothing. The arrows and navigation keys carry the extended bit,
    // and keypad 7 without Num Lock becomes VK_HOME with no character. Right Alt with Ctrl held
    // stays a plain WM_KEYDOWN. Alt alone or with a key gives WM_SYSKEYDOWN with the context bit
    // and no character, and F10 gives WM_SYSKEYDOWN without that bit.
    const Case cases[] = {
        {"Return", SDL_SCANCODE_RETURN, SDLK_RETURN, 0, nullptr, false, WM_KEYDOWN, 13, 0, {13}},
        {"a", SDL_SCANCODE_A, SDLK_a, 0, "a", false, WM_KEYDOWN, 0x41, 0, {97}},
        {"Shift+a", SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, "A", false, WM_KEYDOWN, 0x41, 0, {65}},
        {"Ctrl+c", SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, nullptr, false, WM_KEYDOWN, 0x43, 0, {3}},
        {"Ctrl+z", SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL, nullptr, false, WM_KEYDOWN, 0x5A, 0, {26}},
        {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, nullptr, false, WM_KEYDOWN, VK_BACK, 0, {8}},
        {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, 0, nullptr, false, WM_KEYDOWN, VK_TAB, 0, {9}},
        {"Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, nullptr, false, WM_KEYDOWN, VK_ESCAPE, 0, {27}},
        {"Space", SDL_SCANCODE_SPACE, SDLK_SPACE, 0, " ", false, WM_KEYDOWN, VK_SPACE, 0, {32}},
        {"e acute", SDL_SCANCODE_2, SDLK_2, 0, "\xC3\xA9", false, WM_KEYDOWN, '2', 0, {0xE9}},
        {"AZERTY q key types a", SDL_SCANCODE_Q, SDLK_a, 0, "a", false, WM_KEYDOWN, 'A', 0, {97}},
        {"auto-repeat", SDL_SCANCODE_B, SDLK_b, 0, "b", true, WM_KEYDOWN, 0x42, 0, {98}},
        {"F1", SDL_SCANCODE_F1, SDLK_F1, 0, nullptr, false, WM_KEYDOWN, 0x70, 0, {}},
        {"F15", SDL_SCANCODE_F15, SDLK_F15, 0, nullptr, false, WM_KEYDOWN, 0x7E, 0, {}},
        {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, 0, nullptr, false, WM_KEYDOWN, VK_LEFT, kExtended, {}},
        {"Up", SDL_SCANCODE_UP, SDLK_UP, 0, nullptr, false, WM_KEYDOWN, VK_UP, kExtended, {}},
        {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, 0, nullptr, false, WM_KEYDOWN, VK_RIGHT, kExtended, {}},
        {"Down", SDL_SCANCODE_DOWN, SDLK_DOWN, 0, nullptr, false, WM_KEYDOWN, VK_DOWN, kExtended, {}},
        {"Insert", SDL_SCANCODE_INSERT, SDLK_INSERT, 0, nullptr, false, WM_KEYDOWN, VK_INSERT, kExtended, {}},
        {"Delete", SDL_SCANCODE_DELETE, SDLK_DELETE, 0, nullptr, false, WM_KEYDOWN, VK_DELETE, kExtended, {}},
        {"Home", SDL_SCANCODE_HOME, SDLK_HOME, 0, nullptr, false, WM_KEYDOWN, VK_HOME, kExtended, {}},
        {"End", SDL_SCANCODE_END, SDLK_END, 0, nullptr, false, WM_KEYDOWN, VK_END, kExtended, {}},
        {"Page Up", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, 0, nullptr, false, WM_KEYDOWN, VK_PRIOR, kExtended, {}},
        {"Page Down",
         SDL_SCANCODE_PAGEDOWN,
         SDLK_PAGEDOWN,
         0,
         nullptr,
         false,
         WM_KEYDOWN,
         VK_NEXT,
         kExtended,
         {}},
        {"keypad Enter",
         SDL_SCANCODE_KP_ENTER,
         SDLK_KP_ENTER,
         0,
         nullptr,
         false,
         WM_KEYDOWN,
         VK_RETURN,
         kExtended,
         {13}},
        {"keypad divide",
         SDL_SCANCODE_KP_DIVIDE,
         SDLK_KP_DIVIDE,
         KMOD_NUM,
         "/",
         false,
         WM_KEYDOWN,
         VK_DIVIDE,
         kExtended,
         {47}},
        {"keypad 7 with Num Lock",
         SDL_SCANCODE_KP_7,
         SDLK_KP_7,
         KMOD_NUM,
         "7",
         false,
         WM_KEYDOWN,
         VK_NUMPAD7,
         0,
         {55}},
        {"keypad 7 without Num Lock",
         SDL_SCANCODE_KP_7,
         SDLK_KP_7,
         0,
         nullptr,
         false,
         WM_KEYDOWN,
         VK_HOME,
         0,
         {}},
        {"left Ctrl",
         SDL_SCANCODE_LCTRL,
         SDLK_LCTRL,
         KMOD_LCTRL,
         nullptr,
         false,
         WM_KEYDOWN,
         VK_CONTROL,
         0,
         {}},
        {"right Ctrl",
         SDL_SCANCODE_RCTRL,
         SDLK_RCTRL,
         KMOD_RCTRL,
         nullptr,
         false,
         WM_KEYDOWN,
         VK_CONTROL,
         kExtended,
         {}},
        {"Shift", SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_RSHIFT, nullptr, false, WM_KEYDOWN, VK_SHIFT, 0, {}},
        {"Alt with Ctrl held",
         SDL_SCANCODE_RALT,
         SDLK_RALT,
         KMOD_LCTRL | KMOD_RALT,
         nullptr,
         false,
         WM_KEYDOWN,
         VK_MENU,
         kExtended,
         {}},
        {"Alt alone",
         SDL_SCANCODE_LALT,
         SDLK_LALT,
         KMOD_LALT,
         nullptr,
         false,
         WM_SYSKEYDOWN,
         VK_MENU,
         kAltContext,
         {}},
        {"Alt+x", SDL_SCANCODE_X, SDLK_x, KMOD_LALT, "x", false, WM_SYSKEYDOWN, 'X', kAltContext, {}},
        {"F10", SDL_SCANCODE_F10, SDLK_F10, 0, nullptr, false, WM_SYSKEYDOWN, VK_F10, 0, {}},
    };
    TestWindow window;
    ASSERT_NE(window.hwnd, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        received().clear();
        // Down, text and up are pushed together and pumped in one go, so each case sees its whole
        // sequence.
        pushKey(window.sdlId(), SDL_KEYDOWN, c.scancode, c.keycode, c.modifiers, c.repeat);
        if (c.text) pushText(window.sdlId(), c.text);
        pushKey(window.sdlId(), SDL_KEYUP, c.scancode, c.keycode, c.modifiers);
        dispatchPending();

        // Alt-context presses pair with WM_SYSKEYUP, plain ones with WM_KEYUP.
        UINT up = c.down == WM_KEYDOWN ? WM_KEYUP : WM_SYSKEYUP;
        std::vector<Message> expected = {
            {nullptr, c.down, c.virtualKey, 1 | c.flags | (c.repeat ? kWasDown : 0)}};
        for (WPARAM character : c.characters)
            expected.push_back({nullptr, WM_CHAR, character, expected.front().lParam});
        // A release always has both the was-down and the released bits.
        expected.push_back({nullptr, up, c.virtualKey, 1 | c.flags | kWasDown | kReleased});
        EXPECT_EQ(inputReceived(), expected);
    }
}

// The engine's procedure looks at the next message of its window on a key press and takes it when it is
// the press's character; that works only if the character comes before input that is already queued.
TEST(WinApiMessages, KeyDownLookAheadFindsItsCharacterBeforeLaterKeys) {
    TestWindow window;
    // This is static because the hook is a plain function pointer, and a lambda converted to one
    // cannot capture.
    static std::vector<std::pair<WPARAM, WPARAM>> presses;
    presses.clear();
    // The hook takes over key-down and key-up. For a key-down it looks at the window's next
    // message up to WM_USER, removes it only if it is WM_CHAR, and records the key with that
    // character or 0. Other messages fall through to the recording procedure's default handling.
    PlatformTest::procedureHook() = [](HWND hWnd, UINT message, WPARAM wParam, LPARAM) {
        if (message != WM_KEYDOWN) return message == WM_KEYUP;
        MSG next;
        WPARAM character = 0;
        if (PeekMessageW(&next, hWnd, 0, WM_USER, PM_NOREMOVE) && next.message == WM_CHAR) {
            PeekMessageW(&next, hWnd, 0, WM_USER, PM_REMOVE);
            character = LOWORD(next.wParam);
        }
        presses.push_back({wParam, character});
        return true;
    };
    pushKey(window.sdlId(), SDL_KEYDOWN, SDL_SCANCODE_H, SDLK_h, 0);
    pushText(window.sdlId(), "h");
    // Left types nothing, so its press must find no character, even though i's character is queued
    // behind it.
    pushKey(window.sdlId(), SDL_KEYDOWN, SDL_SCANCODE_LEFT, SDLK_LEFT, 0);
    pushKey(window.sdlId(), SDL_KEYDOWN, SDL_SCANCODE_I, SDLK_i, 0);
    pushText(window.sdlId(), "i");
    pushKey(window.sdlId(), SDL_KEYUP, SDL_SCANCODE_I, SDLK_i, 0);

    // One message per pass, as the application's loop takes them.
    MSG msg;
    int passes = 0;
    // Taking one message per iteration lets the hook's PeekMessageW see the rest still queued; the
    // counter bounds the loop.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) && ++passes < 20) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }

    // Each letter gets its own character and Left gets 0, so no press took a character meant for
    // another.
    std::vector<std::pair<WPARAM, WPARAM>> expected = {{'H', 'h'}, {VK_LEFT, 0}, {'I', 'i'}};
    EXPECT_EQ(presses, expected);
    for (const Message& m : received())
        EXPECT_NE(m.message, WM_CHAR) << "a character reached the procedure alone";
}

TEST(WinApiMessages, TextWithoutAKeyPressBecomesCharactersInSixteenBitUnits) {
    TestWindow window;
    pushText(window.sdlId(), "\xE2\x82\xAC\xF0\x9F\x98\x80"); // euro sign, grinning face
    dispatchPending();
    // The euro sign fits in one UTF-16 unit, while the four-byte sequence becomes the surrogate
    // pair 0xD83D, 0xDE00. Each unit arrives as its own WM_CHAR with repeat count 1 and no key
    // message.
    std::vector<Message> expected = {
        {nullptr, WM_CHAR, 0x20AC, 1}, {nullptr, WM_CHAR, 0xD83D, 1}, {nullptr, WM_CHAR, 0xDE00, 1}};
    EXPECT_EQ(inputReceived(), expected);
}

TEST(WinApiMessages, MouseEventsBecomeMouseMessagesWithSignedClientCoordinates) {
    TestWindow window(30, 40);
    Uint32 id = window.sdlId();
    auto motion = [id](int x, int y, Uint32 state) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = id;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = state;
        return e;
    };
    auto button = [id](Uint32 type, Uint8 which, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = id;
        e.button.button = which;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        return e;
    };
    auto wheel = [id](int y, Uint32 direction, int x, int yPos) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = id;
        e.wheel.y = y;
        e.wheel.preciseY = static_cast<float>(y);
        e.wheel.direction = direction;
        e.wheel.mouseX = x;
        e.wheel.mouseY = yPos;
        return e;
    };
    auto point = [](int x, int y) {
        // Packs x into the low 16 bits and y into the high 16 bits. Masking keeps negatives as
        // their 16-bit two's complement, so -5 becomes 0xFFFB and reads back signed.
        return static_cast<LPARAM>(static_cast<DWORD>((y & 0xFFFF) << 16 | (x & 0xFFFF)));
    };
    auto wheelParam = [](int delta, WPARAM keys) {
        // The wheel delta sits signed in the high word of wParam, with key flags in the low word.
        return static_cast<WPARAM>(static_cast<DWORD>(delta & 0xFFFF) << 16) | keys;
    };

    struct Case {
        const char* name;
        SDL_Event event;
        Message expected;
    };
    // Button-down messages carry the pressed button's MK_ flag in wParam, and button-up messages
    // carry none. A motion with SDL_BUTTON_LMASK held carries MK_LBUTTON. Each wheel notch is 120,
    // negated when the direction is flipped, and the wheel point adds the window's origin: 5 + 30
    // = 35 and 6 + 40 = 46.
    const Case cases[] = {
        {"move", motion(10, 20, 0), {nullptr, WM_MOUSEMOVE, 0, point(10, 20)}},
        {"move above and left of the client area",
         motion(-5, -7, 0),
         {nullptr, WM_MOUSEMOVE, 0, point(-5, -7)}},
        {"left down",
         button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 3, 4),
         {nullptr, WM_LBUTTONDOWN, MK_LBUTTON, point(3, 4)}},
        {"move while dragging",
         motion(6, 8, SDL_BUTTON_LMASK),
         {nullptr, WM_MOUSEMOVE, MK_LBUTTON, point(6, 8)}},
        {"left up",
         button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 6, 8),
         {nullptr, WM_LBUTTONUP, 0, point(6, 8)}},
        {"right down",
         button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 2),
         {nullptr, WM_RBUTTONDOWN, MK_RBUTTON, point(1, 2)}},
        {"right up",
         button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 1, 2),
         {nullptr, WM_RBUTTONUP, 0, point(1, 2)}},
        {"middle down",
         button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 0, 0),
         {nullptr, WM_MBUTTONDOWN, MK_MBUTTON, point(0, 0)}},
        {"middle up",
         button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 0, 0),
         {nullptr, WM_MBUTTONUP, 0, point(0, 0)}},
        // Wheel positions are on the screen: the window stands at (30, 40).
        {"wheel notch up",
         wheel(1, SDL_MOUSEWHEEL_NORMAL, 5, 6),
         {nullptr, WM_MOUSEWHEEL, wheelParam(120, 0), point(35, 46)}},
        {"two notches down",
         wheel(-2, SDL_MOUSEWHEEL_NORMAL, 5, 6),
         {nullptr, WM_MOUSEWHEEL, wheelParam(-240, 0), point(35, 46)}},
        {"flipped notch",
         wheel(1, SDL_MOUSEWHEEL_FLIPPED, 0, 0),
         {nullptr, WM_MOUSEWHEEL, wheelParam(-120, 0), point(30, 40)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        received().clear();
        push(c.event);
        dispatchPending();
        // Each event must yield exactly one input message.
        EXPECT_EQ(inputReceived(), std::vector<Message>{c.expected});
    }

    received().clear();
    push(wheel(-1, SDL_MOUSEWHEEL_NORMAL, 0, 0));
    dispatchPending();
    ASSERT_EQ(received().size(), 1u);
    // GET_WHEEL_DELTA_WPARAM reads -120 back, so the sign survives packing into the high word.
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(received()[0].wParam), -120);
}

TEST(WinApiMessages, ClosingTheWindowDestroysItAndEndsTheLoopWithQuit) {
    TestWindow window;
    HWND hwnd = window.hwnd;
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = window.sdlId();
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    // SDL's close request for the window must come out as WM_CLOSE addressed to that window.
    push(close);
    // Input queued behind the close is dropped with the window.
    pushKey(window.sdlId(), SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a, 0);

    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_CLOSE);
    EXPECT_EQ(msg.hwnd, hwnd);
    // Dispatching WM_CLOSE falls through to DefWindowProcW, which destroys the window. The destroy
    // message then makes the recording procedure post quit with code 0.
    DispatchMessageW(&msg);

    std::vector<Message> expected = {{hwnd, WM_CLOSE, 0, 0}, {hwnd, WM_DESTROY, 0, 0}};
    EXPECT_EQ(received(), expected);
    RECT rect;
    EXPECT_FALSE(GetWindowRect(hwnd, &rect)) << "the window outlived its close";
    EXPECT_FALSE(PostMessageW(hwnd, WM_CLOSE, 0, 0));
    // A destroyed handle refuses posts and gives no device context.
    EXPECT_EQ(GetDC(hwnd), nullptr);

    // WM_QUIT comes out after the window is gone, carrying the code 0 posted on destroy.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << "left over: 0x" << std::hex << msg.message;
}

TEST(WinApiMessages, PostedMessagesComeBeforeInputAndFiltersSelectByWindowAndRange) {
    TestWindow first;
    TestWindow second(400, 40);
    // The key is pushed first, yet both messages posted after it are expected ahead of it.
    pushKey(first.sdlId(), SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a, 0);
    PostMessageW(second.hwnd, WM_USER + 1, 7, 8);
    PostMessageW(first.hwnd, WM_CLOSE, 0, 0);

    MSG msg;
    // Peeks with PM_NOREMOVE leave the queue as it is, so the same messages can be looked at
    // through several filters.
    ASSERT_TRUE(PeekMessageW(&msg, first.hwnd, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_CLOSE) << "posted before input";
    // A range of one message picks out the key-down, whichever window it belongs to.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE));
    EXPECT_EQ(msg.hwnd, first.hwnd);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, WM_USER, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_CLOSE) << "WM_USER + 1 lies outside the range";
    // Filtering by the second window removes its message while the first window's messages stay
    // queued.
    ASSERT_TRUE(PeekMessageW(&msg, second.hwnd, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1);
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_EQ(msg.lParam, 8);
    EXPECT_FALSE(PeekMessageW(&msg, second.hwnd, 0, 0, PM_REMOVE));

    // Unfiltered, the remaining messages come out with the posted one first, then input.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_CLOSE);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_KEYDOWN);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));

    // A key press made by hand still gets the character Windows types for it.
    PostMessageW(first.hwnd, WM_KEYDOWN, VK_RETURN, 1);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_TRUE(TranslateMessage(&msg));
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_CHAR);
    EXPECT_EQ(msg.wParam, 13u);
}
