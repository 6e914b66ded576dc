// The Win32 core's translation of Windows input into the engine's terms: the virtual-key table of the key
// messages, and the multimedia joysticks, found by a scan every few seconds and polled every frame.

#include <cstddef>

#include "FacetCoreInput.h"
#include "FacetWinCore.h"

namespace Facet {

namespace {

// One row of kSingleKeys: a Windows virtual-key code and the engine key it becomes.
struct KeyMapping {
    int virtualKey;
    FacetKEY key;
};

// Keys outside the runs of digits, letters, keypad digits and function keys.
const KeyMapping kSingleKeys[] = {
    {VK_CANCEL, KEY_BREAK},      {VK_BACK, KEY_BACKSPACE},     {VK_TAB, KEY_TAB},
    {VK_CLEAR, KEY_CLEAR},       {VK_RETURN, KEY_RETURN},      {VK_PAUSE, KEY_PAUSE},
    {VK_CAPITAL, KEY_CAPSLOCK},  {VK_ESCAPE, KEY_ESCAPE},      {VK_SPACE, KEY_SPACE},
    {VK_PRIOR, KEY_PAGEUP},      {VK_NEXT, KEY_PAGEDOWN},      {VK_END, KEY_END},
    {VK_HOME, KEY_HOME},         {VK_LEFT, KEY_LEFT},          {VK_UP, KEY_UP},
    {VK_RIGHT, KEY_RIGHT},       {VK_DOWN, KEY_DOWN},          {VK_SNAPSHOT, KEY_PRINT},
    {VK_INSERT, KEY_INSERT},     {VK_DELETE, KEY_DELETE},      {VK_HELP, KEY_HELP},
    {VK_LWIN, KEY_LSUPER},       {VK_RWIN, KEY_RSUPER},        {VK_APPS, KEY_MENU},
    {VK_DECIMAL, KEY_KP_PERIOD}, {VK_DIVIDE, KEY_KP_DIVIDE},   {VK_MULTIPLY, KEY_KP_MULTIPLY},
    {VK_ADD, KEY_KP_PLUS},       {VK_SUBTRACT, KEY_KP_MINUS},  {VK_NUMLOCK, KEY_NUMLOCK},
    {VK_SCROLL, KEY_SCROLLOCK},  {VK_LSHIFT, KEY_LSHIFT},      {VK_RSHIFT, KEY_RSHIFT},
    {VK_LCONTROL, KEY_LCTRL},    {VK_RCONTROL, KEY_RCTRL},     {VK_LMENU, KEY_LALT},
    {VK_RMENU, KEY_RALT},        {VK_OEM_1, KEY_SEMICOLON},    {VK_OEM_PLUS, KEY_EQUALS},
    {VK_OEM_COMMA, KEY_COMMA},   {VK_OEM_MINUS, KEY_MINUS},    {VK_OEM_PERIOD, KEY_PERIOD},
    {VK_OEM_2, KEY_SLASH},       {VK_OEM_3, KEY_BACKQUOTE},    {VK_OEM_4, KEY_LEFTBRACKET},
    {VK_OEM_5, KEY_BACKSLASH},   {VK_OEM_6, KEY_RIGHTBRACKET}, {VK_OEM_7, KEY_QUOTE},
    {VK_OEM_8, KEY_BACKQUOTE},   {VK_OEM_102, KEY_LESS},
};

// Bit 24 of a key message's lParam marks an extended key, such as right-hand Ctrl and Alt.
constexpr uintptr_t kExtendedKeyBit = uintptr_t(1) << 24;

// A point-of-view reading (hundredths of a degree clockwise from forward) as two axes of -1, 0 or 1.
void povToAxes(DWORD pov, int& x, int& y) {
    // Checked first, because the centred value is above every angle and would otherwise read as
    // (-1, -1).
    if (pov == JOY_POVCENTERED) {
        x = 0;
        y = 0;
        return;
    }
    // Worked values: 0 (forward) gives (0, -1), 4500 gives (1, -1), 9000 gives (1, 0), 18000 gives
    // (0, 1) and 27000 gives (-1, 0); at the exact cardinal angles one axis stays 0.
    x = pov > 0 && pov < 18000 ? 1 : pov > 18000 ? -1 : 0;
    y = pov < 9000 || pov > 27000 ? -1 : pov > 9000 && pov < 27000 ? 1 : 0;
}

// dwSize must be set for joyGetPosEx. JOY_RETURNALL asks for every field, so comparisons with
// lastState see them all.
JOYINFOEX emptyReading() {
    JOYINFOEX reading{};
    reading.dwSize = sizeof(JOYINFOEX);
    reading.dwFlags = JOY_RETURNALL;
    return reading;
}

// Each axis the capabilities flag takes the next free engine index; a missing one gets -1.
int nextAxisIndex(bool present, UINT min, UINT max, GamepadPollState& state, int& nextIndex) {
    // A device with X, Y and R but no Z gets indices 0, 1, -1 and 2; six calls never pass
    // NUM_AXES.
    if (!present) return -1;
    state.axisRanges[nextIndex][0] = min;
    state.axisRanges[nextIndex][1] = max;
    return nextIndex++;
}

} // namespace

void Win32Core::initKeymap() {
    // Every virtual key without a mapping reads as KEY_UNKNOWN.
    for (FacetKEY& key : keyMap) key = KEY_UNKNOWN;
    for (int digit = 0; digit <= 9; digit++) {
        // Virtual keys of digits and letters equal their ASCII upper-case codes; these sums need
        // the engine's digit, letter, keypad and function keys to run in consecutive codes.
        keyMap['0' + digit] = static_cast<FacetKEY>(KEY_0 + digit);
        keyMap[VK_NUMPAD0 + digit] = static_cast<FacetKEY>(KEY_KP0 + digit);
    }
    for (int letter = 0; letter < 26; letter++) keyMap['A' + letter] = static_cast<FacetKEY>(KEY_a + letter);
    // F1 to F15.
    for (int function = 0; function < 15; function++)
        keyMap[VK_F1 + function] = static_cast<FacetKEY>(KEY_F1 + function);
    // Applied last, so a row here wins over the runs above; two rows lead to KEY_BACKQUOTE.
    for (const KeyMapping& mapping : kSingleKeys) keyMap[mapping.virtualKey] = mapping.key;
}

FacetKEY Win32Core::mapKey(LPARAM lParam, WPARAM wParam) {
    bool extended = (static_cast<uintptr_t>(lParam) & kExtendedKeyBit) != 0;
    // The generic Ctrl and Alt codes are split by side, and the extended bit means the right-hand
    // key.
    switch (wParam) {
    case VK_CONTROL:
        return keyMap[extended ? VK_RCONTROL : VK_LCONTROL];
    case VK_MENU:
        return keyMap[extended ? VK_RMENU : VK_LMENU];
    default:
        // Codes at or above the table size give KEY_UNKNOWN.
        return wParam < KEYMAP_SIZE ? keyMap[wParam] : KEY_UNKNOWN;
    }
}

void Win32Core::initGamepad() {
    // Restarts device ids at 0, as the constructor does.
    nextDeviceID = 0;
    detectGamepads();
}

void Win32Core::detectGamepads() {
    // Starts the next rescan interval.
    lastGamepadDetect = getTicks();
    UINT numDevices = joyGetNumDevs();
    for (UINT joystickID = 0; joystickID < numDevices; joystickID++) {
        JOYINFOEX reading = emptyReading();
        // A failed reading means no usable joystick at that id for now; the next scan tries again.
        if (joyGetPosEx(joystickID, &reading) != JOYERR_NOERROR) continue;
        JOYCAPSW caps{};
        if (joyGetDevCapsW(joystickID, &caps, sizeof(JOYCAPSW)) != JOYERR_NOERROR) continue;
        bool known = false;
        // An id already in the list is skipped, so rescans add only new devices.
        for (GamepadDeviceEntry* device : gamepads)
            known = known || device->privateData->joystickID == joystickID;
        if (known) continue;

        bool hasPov = (caps.wCaps & JOYCAPS_HASPOV) != 0;
        auto* device = new GamepadDeviceEntry();
        device->deviceID = nextDeviceID++;
        // The hat's two axes come after the driver's.
        device->numAxes = static_cast<int>(caps.wNumAxes) + (hasPov ? 2 : 0);
        device->numButtons = caps.wNumButtons;
        gamepads.push_back(device);

        auto* state = new GamepadPollState();
        state->joystickID = joystickID;
        // The first poll reports only what changes after the scan.
        state->lastState = reading;
        int nextIndex = 0;
        // X and Y are always taken, at indices 0 and 1.
        state->xAxisIndex = nextAxisIndex(true, caps.wXmin, caps.wXmax, *state, nextIndex);
        state->yAxisIndex = nextAxisIndex(true, caps.wYmin, caps.wYmax, *state, nextIndex);
        state->zAxisIndex =
            nextAxisIndex(caps.wCaps & JOYCAPS_HASZ, caps.wZmin, caps.wZmax, *state, nextIndex);
        state->rAxisIndex =
            nextAxisIndex(caps.wCaps & JOYCAPS_HASR, caps.wRmin, caps.wRmax, *state, nextIndex);
        state->uAxisIndex =
            nextAxisIndex(caps.wCaps & JOYCAPS_HASU, caps.wUmin, caps.wUmax, *state, nextIndex);
        state->vAxisIndex =
            nextAxisIndex(caps.wCaps & JOYCAPS_HASV, caps.wVmin, caps.wVmax, *state, nextIndex);
        // The hat takes the two indices after the last present axis.
        state->povXAxisIndex = hasPov ? nextIndex : -1;
        state->povYAxisIndex = hasPov ? nextIndex + 1 : -1;
        device->privateData = state;

        // Announced only once the entry and its state are complete.
        input->addJoystick(static_cast<unsigned int>(device->deviceID));
    }
}

void Win32Core::Gamepad_processEvents() {
    // Unsigned subtraction keeps this right across a wrap of the tick count.
    if (getTicks() - lastGamepadDetect > GAMEPAD_DETECT_INTERVAL) detectGamepads();

    for (size_t i = 0; i < gamepads.size();) {
        GamepadDeviceEntry* device = gamepads[i];
        GamepadPollState* state = device->privateData;
        JOYINFOEX reading = emptyReading();
        MMRESULT result = joyGetPosEx(state->joystickID, &reading);
        // An unplugged device leaves the engine and the list; the index stays put, so no device is
        // skipped.
        if (result == JOYERR_UNPLUGGED) {
            input->removeJoystick(static_cast<unsigned int>(device->deviceID));
            // The entries behind move up: the one now at this place is polled next, in this same pass.
            gamepads.erase(gamepads.begin() + static_cast<std::ptrdiff_t>(i));
            delete state;
            delete device;
            continue;
        }
        // Any other failure keeps the device and its last reading for the next frame.
        if (result == JOYERR_NOERROR) {
            const JOYINFOEX& last = state->lastState;
            if (reading.dwXpos != last.dwXpos) handleAxisChange(device, state->xAxisIndex, reading.dwXpos);
            if (reading.dwYpos != last.dwYpos) handleAxisChange(device, state->yAxisIndex, reading.dwYpos);
            if (reading.dwZpos != last.dwZpos) handleAxisChange(device, state->zAxisIndex, reading.dwZpos);
            if (reading.dwRpos != last.dwRpos) handleAxisChange(device, state->rAxisIndex, reading.dwRpos);
            if (reading.dwUpos != last.dwUpos) handleAxisChange(device, state->uAxisIndex, reading.dwUpos);
            if (reading.dwVpos != last.dwVpos) handleAxisChange(device, state->vAxisIndex, reading.dwVpos);
            if (reading.dwPOV != last.dwPOV) handlePOVChange(device, last.dwPOV, reading.dwPOV);
            // A device reporting no buttons never reports button changes.
            if (reading.dwButtons != last.dwButtons && device->numButtons != 0)
                handleButtonChange(device, last.dwButtons, reading.dwButtons);
            // Stored only after a good reading.
            state->lastState = reading;
        }
        i++;
    }
}

void Win32Core::handleAxisChange(GamepadDeviceEntry* device, int axisIndex, DWORD value) {
    // Missing axes (-1) and indices beyond the driver's count or the range table are ignored.
    if (axisIndex < 0 || axisIndex >= device->numAxes || axisIndex >= GamepadPollState::NUM_AXES) return;
    const UINT* range = device->privateData->axisRanges[axisIndex];
    UINT span = range[1] - range[0];
    // An axis without a range has no position to report but its centre.
    float position =
        span == 0 ? 0.0f : static_cast<float>(value - range[0]) / static_cast<float>(span) * 2.0f - 1.0f;
    input->joystickAxisMoved(static_cast<unsigned int>(axisIndex), position,
                             static_cast<unsigned int>(device->deviceID));
}

void Win32Core::handlePOVChange(GamepadDeviceEntry* device, DWORD lastValue, DWORD value) {
    const GamepadPollState* state = device->privateData;
    // Without a hat both indices are -1.
    if (state->povXAxisIndex < 0 || state->povYAxisIndex < 0) return;
    int lastX, lastY, x, y;
    povToAxes(lastValue, lastX, lastY);
    povToAxes(value, x, y);
    unsigned int deviceID = static_cast<unsigned int>(device->deviceID);
    // Only axes that changed are reported: moving from forward (0, -1) to 4500 (1, -1) reports x
    // alone.
    if (x != lastX) input->joystickAxisMoved(static_cast<unsigned int>(state->povXAxisIndex), x, deviceID);
    if (y != lastY) input->joystickAxisMoved(static_cast<unsigned int>(state->povYAxisIndex), y, deviceID);
}

void Win32Core::handleButtonChange(GamepadDeviceEntry* device, DWORD lastValue, DWORD value) {
    unsigned int deviceID = static_cast<unsigned int>(device->deviceID);
    // The button mask has 32 bits, whatever count a driver claims.
    for (unsigned int button = 0; button < device->numButtons && button < 32; button++) {
        DWORD bit = DWORD(1) << button;
        // With last 0b0101 and value 0b0110, button 0 goes up, button 1 goes down and button 2 is
        // skipped.
        if ((lastValue & bit) == (value & bit)) continue;
        if (value & bit)
            input->joystickButtonDown(button, deviceID);
        else
            input->joystickButtonUp(button, deviceID);
    }
}

// The destructor frees the joystick records.
void Win32Core::shutdownGamepad() {}

} // namespace Facet
