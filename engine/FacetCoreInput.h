// The engine's record of the keyboard, mouse, joysticks and touches, and the source of their input
// events. It reads no device: the platform core feeds it the input it drained from the window each
// frame, its joystick polling calls the joystick operations, and scripts may inject input the same
// way. The core owns the one input object; the core services and the application listen on it.
#pragma once

#include <cstdint>
#include <vector>

#include "FacetEventDispatcher.h"
#include "FacetInputEvent.h"
#include "FacetVector2.h"

namespace Facet {

// The state of one attached joystick.
class JoystickInfo {
public:
    static constexpr unsigned int MAX_AXES = 32;
    static constexpr unsigned int MAX_BUTTONS = 64;

    JoystickInfo();

    float axisValues[MAX_AXES];
    bool buttonStates[MAX_BUTTONS];
    uint32_t deviceID;
    // The record's position in the list, written each time it is looked up by device id.
    uint32_t deviceIndex;
};

class CoreInput : public EventDispatcher {
public:
    static constexpr unsigned int MAX_KEYS = 512;
    static constexpr unsigned int MAX_MOUSE_BUTTONS = 3;

    CoreInput();
    virtual ~CoreInput();

    // Out-of-range codes, buttons and indexes answer false, 0 or null.
    bool getKeyState(FacetKEY keyCode);
    bool getMouseButtonState(int mouseButton);
    Vector2 getMousePosition();
    Vector2 getMouseDelta();
    unsigned int getNumJoysticks();
    JoystickInfo* getJoystickInfoByIndex(unsigned int index);
    // The first record with the id, after writing its list position into its deviceIndex; null if none.
    JoystickInfo* getJoystickInfoByID(unsigned int deviceID);

    // Each of these updates the state and dispatches the matching input event. A code, button or
    // axis outside the state's range is not recorded, but its event is still dispatched.
    void setKeyState(FacetKEY keyCode, char16_t code, bool newState, int ticks);
    // The event goes out before the button's state changes: its listeners still read the old state.
    void setMouseButtonState(int mouseButton, bool state, int ticks);
    void setMousePosition(int x, int y, int ticks);
    void mouseWheelUp(int ticks);
    void mouseWheelDown(int ticks);
    // Nothing happens for a device id that is not in the list.
    void joystickButtonDown(unsigned int button, unsigned int deviceID);
    void joystickButtonUp(unsigned int button, unsigned int deviceID);
    void joystickAxisMoved(unsigned int axisID, float value, unsigned int deviceID);
    void addJoystick(unsigned int deviceID);
    void removeJoystick(unsigned int deviceID);
    void touchesBegan(TouchInfo touch, std::vector<TouchInfo> touches, int ticks);
    void touchesMoved(TouchInfo touch, std::vector<TouchInfo> touches, int ticks);
    void touchesEnded(TouchInfo touch, std::vector<TouchInfo> touches, int ticks);

    // Stores the mouse movement without an event.
    void setDeltaPosition(int x, int y);
    // Releases every key and mouse button without events.
    void clearInput();

    // The same event viewed as an input event, nothing copied; null for an event of another class (a
    // script may dispatch a plain Event with an input code), which has no input fields to read.
    static InputEvent* createEvent(Event* event);

    // When set, the left button and moves with it held also produce touch events with touch id 0.
    bool simulateTouchWithMouse;

protected:
    void dispatchTouches(int eventCode, const TouchInfo& touch, const std::vector<TouchInfo>& touches,
                         int ticks);
    void dispatchSimulatedTouch(int eventCode, int ticks);

    std::vector<JoystickInfo> joysticks;
    bool keyboardState[MAX_KEYS];
    bool mouseButtonState[MAX_MOUSE_BUTTONS];
    Vector2 mousePosition;
    Vector2 deltaMousePosition;
};

} // namespace Facet
