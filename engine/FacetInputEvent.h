// The event of keyboard, mouse, joystick and touch input, with the engine's key codes. The input
// object dispatches one for every change it is told of; the core services pass copies on to the
// screens, and screen entities dispatch their own with the same fields.
#pragma once

#include <cstdint>
#include <vector>

#include "FacetEvent.h"
#include "FacetVector2.h"

namespace Facet {

// Key codes: printable keys keep their ASCII codes (letters lower case), the others lie in 256..319.
// The input state records codes 0 to 511; 0 is a key without a code. Any 32-bit value may arrive
// from scripts, so the type holds them all.
enum FacetKEY : int32_t {
    KEY_UNKNOWN = 0,
    KEY_BACKSPACE = 8,
    KEY_TAB = 9,
    KEY_CLEAR = 12,
    KEY_RETURN = 13,
    KEY_PAUSE = 19,
    KEY_ESCAPE = 27,
    KEY_SPACE = 32,
    KEY_QUOTE = 39,
    KEY_COMMA = 44,
    KEY_MINUS = 45,
    KEY_PERIOD = 46,
    KEY_SLASH = 47,
    KEY_0 = 48,
    KEY_1 = 49,
    KEY_2 = 50,
    KEY_3 = 51,
    KEY_4 = 52,
    KEY_5 = 53,
    KEY_6 = 54,
    KEY_7 = 55,
    KEY_8 = 56,
    KEY_9 = 57,
    KEY_SEMICOLON = 59,
    // The extra key beside the left shift key.
    KEY_LESS = 60,
    KEY_EQUALS = 61,
    KEY_LEFTBRACKET = 91,
    KEY_BACKSLASH = 92,
    KEY_RIGHTBRACKET = 93,
    KEY_BACKQUOTE = 96,
    KEY_a = 97,
    KEY_b = 98,
    KEY_c = 99,
    KEY_d = 100,
    KEY_e = 101,
    KEY_f = 102,
    KEY_g = 103,
    KEY_h = 104,
    KEY_i = 105,
    KEY_j = 106,
    KEY_k = 107,
    KEY_l = 108,
    KEY_m = 109,
    KEY_n = 110,
    KEY_o = 111,
    KEY_p = 112,
    KEY_q = 113,
    KEY_r = 114,
    KEY_s = 115,
    KEY_t = 116,
    KEY_u = 117,
    KEY_v = 118,
    KEY_w = 119,
    KEY_x = 120,
    KEY_y = 121,
    KEY_z = 122,
    KEY_DELETE = 127,
    KEY_KP0 = 256,
    KEY_KP1 = 257,
    KEY_KP2 = 258,
    KEY_KP3 = 259,
    KEY_KP4 = 260,
    KEY_KP5 = 261,
    KEY_KP6 = 262,
    KEY_KP7 = 263,
    KEY_KP8 = 264,
    KEY_KP9 = 265,
    KEY_KP_PERIOD = 266,
    KEY_KP_DIVIDE = 267,
    KEY_KP_MULTIPLY = 268,
    KEY_KP_MINUS = 269,
    KEY_KP_PLUS = 270,
    KEY_UP = 273,
    KEY_DOWN = 274,
    KEY_RIGHT = 275,
    KEY_LEFT = 276,
    KEY_INSERT = 277,
    KEY_HOME = 278,
    KEY_END = 279,
    KEY_PAGEUP = 280,
    KEY_PAGEDOWN = 281,
    KEY_F1 = 282,
    KEY_F2 = 283,
    KEY_F3 = 284,
    KEY_F4 = 285,
    KEY_F5 = 286,
    KEY_F6 = 287,
    KEY_F7 = 288,
    KEY_F8 = 289,
    KEY_F9 = 290,
    KEY_F10 = 291,
    KEY_F11 = 292,
    KEY_F12 = 293,
    KEY_F13 = 294,
    KEY_F14 = 295,
    KEY_F15 = 296,
    KEY_NUMLOCK = 300,
    KEY_CAPSLOCK = 301,
    KEY_SCROLLOCK = 302,
    KEY_RSHIFT = 303,
    KEY_LSHIFT = 304,
    KEY_RCTRL = 305,
    KEY_LCTRL = 306,
    KEY_RALT = 307,
    KEY_LALT = 308,
    KEY_LSUPER = 311,
    KEY_RSUPER = 312,
    KEY_HELP = 315,
    KEY_PRINT = 316,
    KEY_BREAK = 318,
    KEY_MENU = 319,
    KEY_LAST = 512
};

// One touch point, in the same pixel coordinates as the mouse position.
class TouchInfo {
public:
    TouchInfo() : id(0) {}

    int32_t id;
    Vector2 position;
};

class InputEvent : public Event {
public:
    static constexpr int EVENT_MOUSEDOWN = 0;
    static constexpr int EVENT_MOUSEUP = 1;
    static constexpr int EVENT_MOUSEMOVE = 2;
    static constexpr int EVENT_MOUSEOVER = 3;
    static constexpr int EVENT_MOUSEOUT = 4;
    static constexpr int EVENT_DOUBLECLICK = 5;
    static constexpr int EVENT_MOUSEUP_OUTSIDE = 6;
    static constexpr int EVENT_MOUSEWHEEL_UP = 7;
    static constexpr int EVENT_MOUSEWHEEL_DOWN = 8;
    static constexpr int EVENT_KEYDOWN = 13;
    static constexpr int EVENT_KEYUP = 14;
    static constexpr int EVENT_JOYBUTTON_DOWN = 15;
    static constexpr int EVENT_JOYBUTTON_UP = 16;
    static constexpr int EVENT_JOYAXIS_MOVED = 17;
    static constexpr int EVENT_JOYDEVICE_ATTACHED = 18;
    static constexpr int EVENT_JOYDEVICE_DETACHED = 19;
    static constexpr int EVENT_TOUCHES_BEGAN = 20;
    static constexpr int EVENT_TOUCHES_MOVED = 21;
    static constexpr int EVENT_TOUCHES_ENDED = 22;

    InputEvent();
    InputEvent(Vector2 mousePosition, int timestamp);
    InputEvent(FacetKEY key, char16_t charCode, int timestamp);
    virtual ~InputEvent();

    Vector2 getMousePosition() const { return mousePosition; }
    int getMouseButton() const { return mouseButton; }
    FacetKEY keyCode() const { return key; }
    FacetKEY getKey() const { return key; }

    // Each code carries only some of the fields (the others stay zero).
    int mouseButton;
    Vector2 mousePosition;
    FacetKEY key;
    char16_t charCode;
    int timestamp;
    std::vector<TouchInfo> touches;
    TouchInfo touch;
    uint32_t joystickDeviceID;
    float joystickAxisValue;
    uint32_t joystickButton;
    uint32_t joystickAxis;
    uint32_t joystickIndex;
};

} // namespace Facet
