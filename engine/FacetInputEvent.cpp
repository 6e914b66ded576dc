/*
 * Builds input events: the two other constructors first run the default one, so any field they do
 * not set stays zero and the key stays KEY_UNKNOWN.
 */
#include "FacetInputEvent.h"

namespace Facet {

InputEvent::InputEvent()
    : mouseButton(0), key(KEY_UNKNOWN), charCode(0), timestamp(0), joystickDeviceID(0), joystickAxisValue(0),
      joystickButton(0), joystickAxis(0), joystickIndex(0) {
    // Set here, so every constructor's event carries this type name.
    eventType = "InputEvent";
}

InputEvent::InputEvent(Vector2 mousePosition, int timestamp) : InputEvent() {
    this->mousePosition = mousePosition;
    this->timestamp = timestamp;
}

InputEvent::InputEvent(FacetKEY key, char16_t charCode, int timestamp) : InputEvent() {
    this->key = key;
    this->charCode = charCode;
    this->timestamp = timestamp;
}

InputEvent::~InputEvent() {}

} // namespace Facet
