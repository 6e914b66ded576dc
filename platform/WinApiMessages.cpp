// Stands in for the Windows message queue: turns SDL's keyboard, text, mouse and window events into the
// messages Windows would queue, and gives them out through PeekMessageW. One queue for the main thread;
// no sent-message queue, timers, WM_PAINT, WM_SYSCHAR, dead keys or double clicks.

#include "WinApiInternal.h"

#include <cmath>
#include <deque>
#include <iterator>

namespace platform {

namespace {

// Turns SDL events into Windows messages and hands them out. PeekMessageW first pumps SDL,
// translating each event into an input entry stamped with the tick count, the cursor and a serial
// kept in lPrivate. It then gives out the first match from the posted list, then from input, then
// a pending WM_QUIT. TranslateMessage uses the serial to find the key press removed last and posts
// WM_CHAR for its text or control character. All state is one function-static queue with no
// locking.
struct QueuedMessage {
    MSG msg{};
    // For a key press: the text SDL reported for it, and the modifier keys held.
    std::u16string text;
    Uint16 modifiers = 0;
};

struct MessageQueue {
    // Windows gives out posted messages (PostMessageW, TranslateMessage's characters) before input.
    std::deque<QueuedMessage> posted;
    std::deque<QueuedMessage> input;
    // A flag rather than a message, so only one WM_QUIT waits, carrying the latest exit code.
    bool quitPosted = false;
    int quitCode = 0;
    // Starts at 1 so the serial 0 of posted messages and made characters never matches a key
    // press.
    DWORD nextSerial = 1;
    // The key press PeekMessageW gave out last, for TranslateMessage.
    QueuedMessage lastKeyDown;
    // Modifiers from the latest key event, used for mouse flags and for control characters of a
    // press TranslateMessage cannot match.
    Uint16 modifiers = 0;
    Uint32 buttons = 0;
    POINT cursor{};
};

MessageQueue& queue() {
    static MessageQueue instance;
    return instance;
}

bool isKeyDown(UINT message) {
    return message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
}

QueuedMessage& queueInput(const Window& window, UINT message, WPARAM wParam, LPARAM lParam) {
    MessageQueue& messages = queue();
    QueuedMessage entry;
    entry.msg = {window.handle,        message, wParam, lParam, GetTickCount(), messages.cursor,
                 messages.nextSerial++};
    messages.input.push_back(entry);
    return messages.input.back();
}

WPARAM mouseKeyFlags() {
    const MessageQueue& messages = queue();
    WPARAM flags = 0;
    if (messages.buttons & SDL_BUTTON_LMASK) flags |= MK_LBUTTON;
    if (messages.buttons & SDL_BUTTON_RMASK) flags |= MK_RBUTTON;
    if (messages.buttons & SDL_BUTTON_MMASK) flags |= MK_MBUTTON;
    if (messages.modifiers & KMOD_SHIFT) flags |= MK_SHIFT;
    if (messages.modifiers & KMOD_CTRL) flags |= MK_CONTROL;
    return flags;
}

void noteCursor(const Window& window, int x, int y) {
    // With the window's rect at (100, 50), a client point (10, 20) becomes the screen point (110,
    // 70).
    queue().cursor = {window.rect.left + x, window.rect.top + y};
}

void translateKey(const SDL_KeyboardEvent& event) {
    Window* window = findWindowBySdlId(event.windowID);
    if (!window) return;
    MessageQueue& messages = queue();
    // Recorded before the unknown-key return, so keys without a code still update the modifiers.
    messages.modifiers = event.keysym.mod;
    VirtualKey key = virtualKeyFor(event.keysym);
    if (key.code == 0) return;
    bool down = event.type == SDL_KEYDOWN;
    bool ctrl = (event.keysym.mod & KMOD_CTRL) != 0;
    bool alt = (event.keysym.mod & KMOD_ALT) != 0 || key.code == VK_MENU;
    // Alt combinations and F10 drive the window menu on Windows and arrive as system keys; with Ctrl held
    // (AltGr) they are ordinary keys.
    bool system = (alt && !ctrl) || key.code == VK_F10;
    // Bits: repeat count 1, 24 extended, 29 Alt held, 30 key was down, 31 being released.
    // Releasing Right Alt with no Ctrl gives WM_SYSKEYUP with 0xE1000001; F10 alone is a system
    // key without bit 29.
    DWORD lParam = 1;
    if (key.extended) lParam |= 1u << 24;
    if (system && alt) lParam |= 1u << 29;
    if (!down || event.repeat) lParam |= 1u << 30;
    if (!down) lParam |= 1u << 31;
    UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    QueuedMessage& entry =
        queueInput(*window, message, static_cast<WPARAM>(key.code), static_cast<LPARAM>(lParam));
    entry.modifiers = event.keysym.mod;
}

void translateText(const SDL_TextInputEvent& event) {
    Window* window = findWindowBySdlId(event.windowID);
    if (!window) return;
    std::u16string text = wideFromUtf8(event.text);
    MessageQueue& messages = queue();
    // SDL reports a key's text right after the key; Windows makes it from that key press.
    if (!messages.input.empty() && isKeyDown(messages.input.back().msg.message) &&
        messages.input.back().msg.hwnd == window->handle) {
        messages.input.back().text += text;
        return;
    }
    // One WM_CHAR per UTF-16 unit, so a character outside the BMP gives two.
    for (char16_t unit : text) queueInput(*window, WM_CHAR, unit, 1);
}

void translateMotion(const SDL_MouseMotionEvent& event) {
    Window* window = findWindowBySdlId(event.windowID);
    if (!window) return;
    // SDL's motion state carries every held button and replaces the tracked mask.
    queue().buttons = event.state;
    queueMouseMove(*window, event.x, event.y);
}

void translateButton(const SDL_MouseButtonEvent& event) {
    Window* window = findWindowBySdlId(event.windowID);
    if (!window) return;
    bool down = event.type == SDL_MOUSEBUTTONDOWN;
    UINT message;
    switch (event.button) {
    case SDL_BUTTON_LEFT:
        message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        break;
    case SDL_BUTTON_RIGHT:
        message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        break;
    case SDL_BUTTON_MIDDLE:
        message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        break;
    default:
        return;
    }
    MessageQueue& messages = queue();
    // The mask changes before the flags are read, so a left press carries MK_LBUTTON and its
    // release does not.
    if (down)
        messages.buttons |= SDL_BUTTON(event.button);
    else
        messages.buttons &= ~SDL_BUTTON(event.button);
    noteCursor(*window, event.x, event.y);
    queueInput(*window, message, mouseKeyFlags(), packPoint(event.x, event.y));
}

void translateWheel(const SDL_MouseWheelEvent& event) {
    Window* window = findWindowBySdlId(event.windowID);
    if (!window) return;
    int sign = event.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
    // Whole notches count 120 each; otherwise the fraction is rounded: preciseY 0.25 gives 30,
    // while 0.004 rounds to 0 and nothing is queued.
    long delta = event.y != 0 ? static_cast<long>(event.y) * WHEEL_DELTA
                              : std::lround(static_cast<double>(event.preciseY) * WHEEL_DELTA);
    delta *= sign;
    if (delta == 0) return;
    // Clamped to a signed 16-bit value for the high word; three notches up give 360, high word
    // 0x0168.
    delta = delta > 32767 ? 32767 : delta < -32768 ? -32768 : delta;
    noteCursor(*window, event.mouseX, event.mouseY);
    WPARAM wParam = mouseKeyFlags() | (static_cast<WPARAM>(static_cast<WORD>(delta)) << 16);
    // Windows gives wheel positions in screen coordinates.
    const POINT& cursor = queue().cursor;
    queueInput(*window, WM_MOUSEWHEEL, wParam, packPoint(cursor.x, cursor.y));
}

void translateWindowEvent(const SDL_WindowEvent& event) {
    Window* window = findWindowBySdlId(event.windowID);
    if (!window) return;
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
        queueInput(*window, WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // A size the program already knows queues nothing.
        if (noteExternalResize(*window, event.data1, event.data2))
            queueInput(*window, WM_SIZE, 0, packPoint(event.data1, event.data2));
        break;
    case SDL_WINDOWEVENT_MOVED:
        noteExternalMove(*window, event.data1, event.data2);
        break;
    default:
        break;
    }
}

void translate(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        translateKey(event.key);
        break;
    case SDL_TEXTINPUT:
        translateText(event.text);
        break;
    case SDL_MOUSEMOTION:
        translateMotion(event.motion);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        translateButton(event.button);
        break;
    case SDL_MOUSEWHEEL:
        translateWheel(event.wheel);
        break;
    case SDL_WINDOWEVENT:
        translateWindowEvent(event.window);
        break;
    default:
        break;
    }
}

void pumpSdlEvents() {
    // Before video has started there are no windows and nothing to pump.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_PumpEvents();
    SDL_Event events[64];
    int count;
    // Drains every event type in batches of 64; types translate does not handle are dropped.
    while ((count = SDL_PeepEvents(events, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0) {
        for (int i = 0; i < count; ++i) translate(events[i]);
    }
}

bool matches(const MSG& msg, HWND hWnd, UINT filterMin, UINT filterMax) {
    // A null hWnd accepts any window, a 0, 0 range any message; the range is inclusive.
    if (hWnd && msg.hwnd != hWnd) return false;
    if (filterMin == 0 && filterMax == 0) return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

} // namespace

void queueMouseMove(const Window& window, int x, int y) {
    noteCursor(window, x, y);
    queueInput(window, WM_MOUSEMOVE, mouseKeyFlags(), packPoint(x, y));
}

void discardMessagesFor(HWND hWnd) {
    // The pending WM_QUIT and the last key press are kept.
    MessageQueue& messages = queue();
    for (auto* list : {&messages.posted, &messages.input}) {
        for (auto it = list->begin(); it != list->end();)
            it = it->msg.hwnd == hWnd ? list->erase(it) : std::next(it);
    }
}

} // namespace platform

using platform::queue;

BOOL PeekMessageW(MSG* msg, HWND hWnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    // An unknown window fails before any events are pumped.
    if (!msg || (hWnd && !platform::findWindow(hWnd))) return FALSE;
    platform::pumpSdlEvents();
    platform::MessageQueue& messages = queue();
    for (auto* list : {&messages.posted, &messages.input}) {
        for (auto it = list->begin(); it != list->end(); ++it) {
            if (!platform::matches(it->msg, hWnd, filterMin, filterMax)) continue;
            *msg = it->msg;
            if (removeFlags & PM_REMOVE) {
                // A press only peeked is not kept, so TranslateMessage finds no SDL text for it.
                if (platform::isKeyDown(it->msg.message)) messages.lastKeyDown = *it;
                list->erase(it);
            }
            return TRUE;
        }
    }
    // Windows hands out WM_QUIT whatever the range, but never to a filter on one window.
    if (messages.quitPosted && !hWnd) {
        *msg = {nullptr,         WM_QUIT, static_cast<WPARAM>(messages.quitCode), 0, GetTickCount(),
                messages.cursor, 0};
        if (removeFlags & PM_REMOVE) messages.quitPosted = false;
        return TRUE;
    }
    return FALSE;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg) return FALSE;
    // Releases and system keys succeed without characters, so Alt combinations type nothing.
    if (msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP || msg->message == WM_SYSKEYDOWN) return TRUE;
    if (msg->message != WM_KEYDOWN) return FALSE;
    platform::MessageQueue& messages = queue();
    const platform::QueuedMessage& press = messages.lastKeyDown;
    // Only a nonzero serial equal to the last removed press counts; a posted WM_KEYDOWN, serial 0,
    // gets no SDL text and the current modifiers.
    bool known = msg->lPrivate != 0 && msg->lPrivate == press.msg.lPrivate;
    std::u16string text = known ? press.text : std::u16string();
    if (text.empty()) {
        char16_t control = platform::controlCharacterFor(static_cast<int>(msg->wParam),
                                                         known ? press.modifiers : messages.modifiers);
        // Pressing a brings its text 'a'; Ctrl+C brings no text, so the control character 3 is
        // used.
        if (control) text = control;
    }
    for (char16_t unit : text) {
        platform::QueuedMessage character;
        // Characters keep the key's lParam, time and point with serial 0, and go on the posted
        // list so the next PeekMessageW gives them before later input.
        character.msg = {msg->hwnd, WM_CHAR, unit, msg->lParam, msg->time, msg->pt, 0};
        messages.posted.push_back(character);
    }
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
    // Thread messages and WM_QUIT have no window and are not dispatched.
    if (!msg || !msg->hwnd) return 0;
    return platform::sendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageW(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null hWnd posts a thread message, which a PeekMessageW filtered on one window skips.
    if (hWnd && !platform::findWindow(hWnd)) return FALSE;
    platform::QueuedMessage entry;
    platform::MessageQueue& messages = queue();
    entry.msg = {hWnd, message, wParam, lParam, GetTickCount(), messages.cursor, 0};
    messages.posted.push_back(entry);
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    platform::MessageQueue& messages = queue();
    // WM_QUIT comes out only when no queued message matches the filter.
    messages.quitPosted = true;
    messages.quitCode = exitCode;
}
