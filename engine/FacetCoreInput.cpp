/*
 * Keeps the last known keyboard, mouse and joystick state and turns each report fed in into an
 * InputEvent for the object's listeners. Each setter stores the state and dispatches in one call,
 * so a listener already reads the new state, except for mouse buttons, whose event goes out first.
 * Joysticks sit in a vector searched by device id, and the index an event reports is the record's
 * current place in it. Left-button activity can be echoed as touches through the shared touch
 * helper.
 */
#include "FacetCoreInput.h"

namespace Facet {

// A new record's deviceIndex stays 0 until a lookup by id writes its place.
JoystickInfo::JoystickInfo() : deviceID(0), deviceIndex(0) {
    for (float& axis : axisValues) axis = 0;
    for (bool& button : buttonStates) button = false;
}

CoreInput::CoreInput() : simulateTouchWithMouse(false) {
    for (bool& key : keyboardState) key = false;
    for (bool& button : mouseButtonState) button = false;
}

CoreInput::~CoreInput() {}

InputEvent* CoreInput::createEvent(Event* event) {
    // The static_cast below relies on this type-string check alone.
    static const String kInputEventType("InputEvent");
    if (!event || event->getEventType() != kInputEventType) return nullptr;
    return static_cast<InputEvent*>(event);
}

bool CoreInput::getKeyState(FacetKEY keyCode) {
    // The cast turns a negative code into a large unsigned value, so one bound test covers both
    // ends: with a 32-bit unsigned int, -1 becomes 4294967295 and fails index < 512.
    unsigned int index = static_cast<unsigned int>(keyCode);
    return index < MAX_KEYS && keyboardState[index];
}

bool CoreInput::getMouseButtonState(int mouseButton) {
    unsigned int index = static_cast<unsigned int>(mouseButton);
    return index < MAX_MOUSE_BUTTONS && mouseButtonState[index];
}

Vector2 CoreInput::getMousePosition() {
    return mousePosition;
}

Vector2 CoreInput::getMouseDelta() {
    return deltaMousePosition;
}

unsigned int CoreInput::getNumJoysticks() {
    return static_cast<unsigned int>(joysticks.size());
}

JoystickInfo* CoreInput::getJoystickInfoByIndex(unsigned int index) {
    return index < joysticks.size() ? &joysticks[index] : nullptr;
}

JoystickInfo* CoreInput::getJoystickInfoByID(unsigned int deviceID) {
    for (size_t i = 0; i < joysticks.size(); i++) {
        if (joysticks[i].deviceID == deviceID) {
            // Places shift when an earlier joystick is removed, so the index is refreshed here and
            // events built from this record report the current place.
            joysticks[i].deviceIndex = static_cast<uint32_t>(i);
            return &joysticks[i];
        }
    }
    return nullptr;
}

void CoreInput::setKeyState(FacetKEY keyCode, char16_t code, bool newState, int ticks) {
    // The state is stored before the dispatch, so a key-down listener already sees getKeyState
    // true.
    InputEvent* event = new InputEvent(keyCode, code, ticks);
    unsigned int index = static_cast<unsigned int>(keyCode);
    if (index < MAX_KEYS) keyboardState[index] = newState;
    dispatchEvent(event, newState ? InputEvent::EVENT_KEYDOWN : InputEvent::EVENT_KEYUP);
}

void CoreInput::setMouseButtonState(int mouseButton, bool state, int ticks) {
    // The event carries the position from the last setMousePosition.
    InputEvent* event = new InputEvent(mousePosition, ticks);
    event->mouseButton = mouseButton;
    dispatchEvent(event, state ? InputEvent::EVENT_MOUSEDOWN : InputEvent::EVENT_MOUSEUP);
    unsigned int index = static_cast<unsigned int>(mouseButton);
    if (index < MAX_MOUSE_BUTTONS) mouseButtonState[index] = state;
    // Only button 0 is echoed: press begins a touch, release ends it.
    if (simulateTouchWithMouse && mouseButton == 0)
        dispatchSimulatedTouch(state ? InputEvent::EVENT_TOUCHES_BEGAN : InputEvent::EVENT_TOUCHES_ENDED,
                               ticks);
}

void CoreInput::setMousePosition(int x, int y, int ticks) {
    mousePosition.x = x;
    mousePosition.y = y;
    dispatchEvent(new InputEvent(mousePosition, ticks), InputEvent::EVENT_MOUSEMOVE);
    // Reads the stored button-0 state, so moves echo as touches only between its press and
    // release.
    if (simulateTouchWithMouse && mouseButtonState[0])
        dispatchSimulatedTouch(InputEvent::EVENT_TOUCHES_MOVED, ticks);
}

void CoreInput::mouseWheelUp(int ticks) {
    dispatchEvent(new InputEvent(mousePosition, ticks), InputEvent::EVENT_MOUSEWHEEL_UP);
}

void CoreInput::mouseWheelDown(int ticks) {
    dispatchEvent(new InputEvent(mousePosition, ticks), InputEvent::EVENT_MOUSEWHEEL_DOWN);
}

void CoreInput::joystickButtonDown(unsigned int button, unsigned int deviceID) {
    JoystickInfo* info = getJoystickInfoByID(deviceID);
    // An unknown device id drops the report with no event.
    if (!info) return;
    if (button < JoystickInfo::MAX_BUTTONS) info->buttonStates[button] = true;
    InputEvent* event = new InputEvent();
    event->joystickDeviceID = deviceID;
    event->joystickButton = button;
    event->joystickIndex = info->deviceIndex;
    dispatchEvent(event, InputEvent::EVENT_JOYBUTTON_DOWN);
}

void CoreInput::joystickButtonUp(unsigned int button, unsigned int deviceID) {
    JoystickInfo* info = getJoystickInfoByID(deviceID);
    if (!info) return;
    if (button < JoystickInfo::MAX_BUTTONS) info->buttonStates[button] = false;
    InputEvent* event = new InputEvent();
    event->joystickDeviceID = deviceID;
    event->joystickButton = button;
    event->joystickIndex = info->deviceIndex;
    dispatchEvent(event, InputEvent::EVENT_JOYBUTTON_UP);
}

void CoreInput::joystickAxisMoved(unsigned int axisID, float value, unsigned int deviceID) {
    JoystickInfo* info = getJoystickInfoByID(deviceID);
    if (!info) return;
    if (axisID < JoystickInfo::MAX_AXES) info->axisValues[axisID] = value;
    InputEvent* event = new InputEvent();
    event->joystickDeviceID = deviceID;
    event->joystickAxis = axisID;
    event->joystickAxisValue = value;
    event->joystickIndex = info->deviceIndex;
    dispatchEvent(event, InputEvent::EVENT_JOYAXIS_MOVED);
}

void CoreInput::addJoystick(unsigned int deviceID) {
    JoystickInfo info;
    info.deviceID = deviceID;
    joysticks.push_back(info);
    InputEvent* event = new InputEvent();
    event->joystickDeviceID = deviceID;
    // The new record is last, so a third joystick reports index 2.
    event->joystickIndex = static_cast<uint32_t>(joysticks.size() - 1);
    dispatchEvent(event, InputEvent::EVENT_JOYDEVICE_ATTACHED);
}

void CoreInput::removeJoystick(unsigned int deviceID) {
    for (size_t i = 0; i < joysticks.size(); i++) {
        if (joysticks[i].deviceID != deviceID) continue;
        // Only the first record with the id goes. The event reports the index it had; later
        // records move down one, so removing index 1 of three puts the old index 2 at 1.
        joysticks.erase(joysticks.begin() + static_cast<std::ptrdiff_t>(i));
        InputEvent* event = new InputEvent();
        event->joystickDeviceID = deviceID;
        event->joystickIndex = static_cast<uint32_t>(i);
        dispatchEvent(event, InputEvent::EVENT_JOYDEVICE_DETACHED);
        return;
    }
}

void CoreInput::touchesBegan(TouchInfo touch, std::vector<TouchInfo> touches, int ticks) {
    dispatchTouches(InputEvent::EVENT_TOUCHES_BEGAN, touch, touches, ticks);
}

void CoreInput::touchesMoved(TouchInfo touch, std::vector<TouchInfo> touches, int ticks) {
    dispatchTouches(InputEvent::EVENT_TOUCHES_MOVED, touch, touches, ticks);
}

void CoreInput::touchesEnded(TouchInfo touch, std::vector<TouchInfo> touches, int ticks) {
    dispatchTouches(InputEvent::EVENT_TOUCHES_ENDED, touch, touches, ticks);
}

void CoreInput::setDeltaPosition(int x, int y) {
    deltaMousePosition.x = x;
    deltaMousePosition.y = y;
}

void CoreInput::clearInput() {
    // Mouse position, delta and joystick records keep their values.
    for (bool& key : keyboardState) key = false;
    for (bool& button : mouseButtonState) button = false;
}

void CoreInput::dispatchTouches(int eventCode, const TouchInfo& touch, const std::vector<TouchInfo>& touches,
                                int ticks) {
    // Only the touch, the list and the timestamp are filled; the other fields keep InputEvent's
    // defaults.
    InputEvent* event = new InputEvent();
    event->touch = touch;
    event->touches = touches;
    event->timestamp = ticks;
    dispatchEvent(event, eventCode);
}

void CoreInput::dispatchSimulatedTouch(int eventCode, int ticks) {
    TouchInfo touch;
    touch.id = 0;
    // The list holds just this one touch, at the stored mouse position.
    touch.position = mousePosition;
    dispatchTouches(eventCode, touch, std::vector<TouchInfo>{touch}, ticks);
}

} // namespace Facet
