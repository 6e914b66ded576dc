// Stands in for the Windows keyboard layout: names SDL keys with virtual-key codes and the extended-key
// flag, and makes the control characters Windows types for keys that SDL reports no text for.
// Letters follow the layout, every other key is named by its place on a US keyboard; no dead keys or IME.

#include "WinApiInternal.h"

namespace platform {

namespace {

struct KeyEntry {
    SDL_Scancode scancode;
    int code;
    bool extended;
};

// Keys whose name does not depend on the lock keys.
const KeyEntry kKeys[] = {
    {SDL_SCANCODE_RETURN, VK_RETURN, false},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE, false},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, false},
    {SDL_SCANCODE_TAB, VK_TAB, false},
    {SDL_SCANCODE_SPACE, VK_SPACE, false},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS, false},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, false},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, false},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, false},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5, false},
    {SDL_SCANCODE_NONUSHASH, VK_OEM_5, false},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1, false},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, false},
    {SDL_SCANCODE_GRAVE, VK_OEM_3, false},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA, false},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, false},
    {SDL_SCANCODE_SLASH, VK_OEM_2, false},
    {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102, false},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, false},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, true},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, false},
    {SDL_SCANCODE_PAUSE, VK_PAUSE, false},
    {SDL_SCANCODE_INSERT, VK_INSERT, true},
    {SDL_SCANCODE_HOME, VK_HOME, true},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, true},
    {SDL_SCANCODE_DELETE, VK_DELETE, true},
    {SDL_SCANCODE_END, VK_END, true},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT, true},
    {SDL_SCANCODE_RIGHT, VK_RIGHT, true},
    {SDL_SCANCODE_LEFT, VK_LEFT, true},
    {SDL_SCANCODE_DOWN, VK_DOWN, true},
    {SDL_SCANCODE_UP, VK_UP, true},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, true},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, true},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, false},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, false},
    {SDL_SCANCODE_KP_PLUS, VK_ADD, false},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, true},
    {SDL_SCANCODE_APPLICATION, VK_APPS, true},
    {SDL_SCANCODE_HELP, VK_HELP, false},
    {SDL_SCANCODE_CANCEL, VK_CANCEL, false},
    {SDL_SCANCODE_CLEAR, VK_CLEAR, false},
    {SDL_SCANCODE_LCTRL, VK_CONTROL, false},
    {SDL_SCANCODE_RCTRL, VK_CONTROL, true},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT, false},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT, false},
    {SDL_SCANCODE_LALT, VK_MENU, false},
    {SDL_SCANCODE_RALT, VK_MENU, true},
    {SDL_SCANCODE_LGUI, VK_LWIN, true},
    {SDL_SCANCODE_RGUI, VK_RWIN, true},
};

// The keypad's digit keys type digits with Num Lock on and move the caret with it off, as the
// navigation keys do but without the extended flag.
struct KeypadEntry {
    SDL_Scancode scancode;
    int withNumLock;
    int withoutNumLock;
};

// Only the Num Lock state decides between the two codes; Shift is not consulted.
const KeypadEntry kKeypad[] = {
    {SDL_SCANCODE_KP_0, VK_NUMPAD0, VK_INSERT},      {SDL_SCANCODE_KP_1, VK_NUMPAD1, VK_END},
    {SDL_SCANCODE_KP_2, VK_NUMPAD2, VK_DOWN},        {SDL_SCANCODE_KP_3, VK_NUMPAD3, VK_NEXT},
    {SDL_SCANCODE_KP_4, VK_NUMPAD4, VK_LEFT},        {SDL_SCANCODE_KP_5, VK_NUMPAD5, VK_CLEAR},
    {SDL_SCANCODE_KP_6, VK_NUMPAD6, VK_RIGHT},       {SDL_SCANCODE_KP_7, VK_NUMPAD7, VK_HOME},
    {SDL_SCANCODE_KP_8, VK_NUMPAD8, VK_UP},          {SDL_SCANCODE_KP_9, VK_NUMPAD9, VK_PRIOR},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, VK_DELETE},
};

} // namespace

VirtualKey virtualKeyFor(const SDL_Keysym& key) {
    // With a French layout, for example, the key at the US Q place types a and gives 'A'.
    if (key.sym >= SDLK_a && key.sym <= SDLK_z) return {static_cast<int>('A' + (key.sym - SDLK_a)), false};
    SDL_Scancode scancode = key.scancode;
    // A letter position whose keycode is not a Latin letter, as on a non-Latin layout, is named by
    // its US letter.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return {static_cast<int>('A' + (scancode - SDL_SCANCODE_A)), false};
    // Digit codes are the ASCII digits; the top row is read by place, so a layout typing other
    // characters there still gives '1' to '9' and '0'.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return {static_cast<int>('1' + (scancode - SDL_SCANCODE_1)), false};
    if (scancode == SDL_SCANCODE_0) return {'0', false};
    // F5, for example, is VK_F1 + 4; SDL's scancodes jump between F12 and F13, hence two ranges.
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return {static_cast<int>(VK_F1 + (scancode - SDL_SCANCODE_F1)), false};
    if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24)
        return {static_cast<int>(VK_F13 + (scancode - SDL_SCANCODE_F13)), false};
    for (const KeypadEntry& entry : kKeypad) {
        if (entry.scancode == scancode)
            return {(key.mod & KMOD_NUM) ? entry.withNumLock : entry.withoutNumLock, false};
    }
    for (const KeyEntry& entry : kKeys) {
        if (entry.scancode == scancode) return {entry.code, entry.extended};
    }
    // Code 0 makes translateKey queue nothing.
    return {};
}

char16_t controlCharacterFor(int virtualKey, Uint16 modifiers) {
    bool ctrl = (modifiers & KMOD_CTRL) != 0;
    switch (virtualKey) {
    case VK_BACK:
        // Ctrl+Backspace gives DEL (127), Backspace alone 8.
        return ctrl ? 127 : 8;
    case VK_TAB:
        // 0 means no character, so Ctrl+Tab types nothing.
        return ctrl ? 0 : 9;
    case VK_RETURN:
        // Ctrl+Return gives a line feed, Return alone a carriage return.
        return ctrl ? 10 : 13;
    case VK_ESCAPE:
        return 27;
    default:
        break;
    }
    // Ctrl+Alt, which AltGr produces, types no control character.
    if (!ctrl || (modifiers & KMOD_ALT)) return 0;
    // Ctrl+A gives 1 and Ctrl+Z 26.
    if (virtualKey >= 'A' && virtualKey <= 'Z') return static_cast<char16_t>(virtualKey - 'A' + 1);
    // The bracket and backslash keys continue the run: 27, 28, 29.
    if (virtualKey == VK_OEM_4) return 27;
    if (virtualKey == VK_OEM_5) return 28;
    if (virtualKey == VK_OEM_6) return 29;
    return 0;
}

} // namespace platform
