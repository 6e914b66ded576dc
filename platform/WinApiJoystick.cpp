// Stands in for the Windows multimedia joystick: SDL joysticks polled behind joyGetNumDevs, joyGetDevCapsW
// and joyGetPosEx, with six axes at most (X, Y, Z, R, U, V), 32 buttons and the first hat as point of view.
// No calibration, force feedback, capture or the joystick messages; the return flags are always all set.

#include "WinApiInternal.h"

#include <algorithm>
#include <vector>

namespace platform {

namespace {

// Gives SDL joysticks stable multimedia ids. After their argument checks the public calls run
// refreshJoysticks, which closes devices that went away, opens new ones into the lowest free slot
// and trims empty slots off the end. An id therefore stays with its device while it is plugged in,
// and joyGetNumDevs counts gaps left in the middle. Readings come from SDL's state after
// SDL_JoystickUpdate: axes shifted to 0 to 65535, buttons packed into a bit mask, the first hat
// turned into hundredths of a degree.
constexpr int kMaxAxes = 6;
constexpr int kMaxButtons = 32;

// Index: the multimedia joystick id; null where no device is plugged in.
std::vector<SDL_Joystick*>& slots() {
    static std::vector<SDL_Joystick*> instance;
    return instance;
}

// Matched by instance id so a device already in a slot is not opened a second time.
bool holdsDevice(SDL_JoystickID instanceId) {
    for (SDL_Joystick* joystick : slots()) {
        if (joystick && SDL_JoystickInstanceID(joystick) == instanceId) return true;
    }
    return false;
}

// Brings the ids up to date with the plugged-in devices and reads their current state.
void refreshJoysticks() {
    // If the joystick subsystem cannot start, the slots stay as they are.
    if (!startSdl(SDL_INIT_JOYSTICK)) return;
    SDL_JoystickUpdate();
    std::vector<SDL_Joystick*>& joysticks = slots();
    for (SDL_Joystick*& joystick : joysticks) {
        if (joystick && !SDL_JoystickGetAttached(joystick)) {
            SDL_JoystickClose(joystick);
            joystick = nullptr;
        }
    }
    bool opened = false;
    for (int device = 0; device < SDL_NumJoysticks(); ++device) {
        if (holdsDevice(SDL_JoystickGetDeviceInstanceID(device))) continue;
        SDL_Joystick* joystick = SDL_JoystickOpen(device);
        if (!joystick) continue;
        // With slots {A, null, C} after the second device was unplugged, a new device takes id 1.
        auto freeSlot = std::find(joysticks.begin(), joysticks.end(), nullptr);
        if (freeSlot != joysticks.end())
            *freeSlot = joystick;
        else
            joysticks.push_back(joystick);
        opened = true;
    }
    while (!joysticks.empty() && !joysticks.back()) joysticks.pop_back();
    // Reads state once more so devices opened in this call report theirs too.
    if (opened) SDL_JoystickUpdate();
}

SDL_Joystick* joystickFor(UINT_PTR id) {
    refreshJoysticks();
    return id < slots().size() ? slots()[id] : nullptr;
}

// Axes the device lacks read as centred; the sum is done in int, so -32768 gives 0, 0 gives 32768
// and 32767 gives 65535.
DWORD axisPosition(SDL_Joystick* joystick, int axis) {
    Sint16 value = axis < SDL_JoystickNumAxes(joystick) ? SDL_JoystickGetAxis(joystick, axis) : 0;
    return static_cast<DWORD>(value + 32768);
}

// Hundredths of a degree clockwise from up; centred and any other hat value give JOY_POVCENTERED.
DWORD pointOfView(Uint8 hat) {
    switch (hat) {
    case SDL_HAT_UP:
        return 0;
    case SDL_HAT_RIGHTUP:
        return 4500;
    case SDL_HAT_RIGHT:
        return 9000;
    case SDL_HAT_RIGHTDOWN:
        return 13500;
    case SDL_HAT_DOWN:
        return 18000;
    case SDL_HAT_LEFTDOWN:
        return 22500;
    case SDL_HAT_LEFT:
        return 27000;
    case SDL_HAT_LEFTUP:
        return 31500;
    default:
        return JOY_POVCENTERED;
    }
}

} // namespace

} // namespace platform

UINT WINAPI joyGetNumDevs() {
    platform::refreshJoysticks();
    // Includes empty slots below the highest used id.
    return static_cast<UINT>(platform::slots().size());
}

MMRESULT WINAPI joyGetDevCapsW(UINT_PTR joystickId, JOYCAPSW* caps, UINT capsSize) {
    if (!caps || capsSize != sizeof(JOYCAPSW)) return JOYERR_PARMS;
    SDL_Joystick* joystick = platform::joystickFor(joystickId);
    if (!joystick) return JOYERR_UNPLUGGED;
    *caps = JOYCAPSW{};
    caps->wMid = SDL_JoystickGetVendor(joystick);
    caps->wPid = SDL_JoystickGetProduct(joystick);
    std::u16string name = platform::wideFromUtf8(SDL_JoystickName(joystick));
    // Copies at most one character fewer than the buffer holds onto zeroed memory, so the name
    // stays terminated and long names are cut.
    name.copy(caps->szPname, std::size(caps->szPname) - 1);
    for (UINT* range : {&caps->wXmax, &caps->wYmax, &caps->wZmax, &caps->wRmax, &caps->wUmax, &caps->wVmax})
        *range = 65535;
    int axes = std::min(SDL_JoystickNumAxes(joystick), platform::kMaxAxes);
    // Clamped so an SDL error count of -1 gives 0 axes.
    caps->wNumAxes = static_cast<UINT>(std::max(axes, 0));
    caps->wMaxAxes = platform::kMaxAxes;
    caps->wNumButtons =
        static_cast<UINT>(std::clamp(SDL_JoystickNumButtons(joystick), 0, platform::kMaxButtons));
    caps->wMaxButtons = platform::kMaxButtons;
    caps->wPeriodMin = 10;
    caps->wPeriodMax = 1000;
    const UINT axisFlags[] = {JOYCAPS_HASZ, JOYCAPS_HASR, JOYCAPS_HASU, JOYCAPS_HASV};
    // X and Y have no flags; 4 axes, for example, set HASZ and HASR.
    for (int axis = 2; axis < axes; ++axis) caps->wCaps |= axisFlags[axis - 2];
    if (SDL_JoystickNumHats(joystick) > 0) caps->wCaps |= JOYCAPS_HASPOV;
    return JOYERR_NOERROR;
}

MMRESULT WINAPI joyGetPosEx(UINT joystickId, JOYINFOEX* info) {
    // dwFlags is not consulted; every field is filled.
    if (!info || info->dwSize != sizeof(JOYINFOEX)) return JOYERR_PARMS;
    SDL_Joystick* joystick = platform::joystickFor(joystickId);
    if (!joystick) return JOYERR_UNPLUGGED;
    DWORD* positions[] = {&info->dwXpos, &info->dwYpos, &info->dwZpos,
                          &info->dwRpos, &info->dwUpos, &info->dwVpos};
    for (int axis = 0; axis < platform::kMaxAxes; ++axis)
        *positions[axis] = platform::axisPosition(joystick, axis);
    info->dwButtons = 0;
    info->dwButtonNumber = 0;
    // Buttons beyond 32 do not fit the mask and are left out.
    int buttons = std::min(SDL_JoystickNumButtons(joystick), platform::kMaxButtons);
    for (int button = 0; button < buttons; ++button) {
        if (SDL_JoystickGetButton(joystick, button)) {
            info->dwButtons |= 1u << button;
            ++info->dwButtonNumber;
        }
    }
    info->dwPOV = SDL_JoystickNumHats(joystick) > 0 ? platform::pointOfView(SDL_JoystickGetHat(joystick, 0))
                                                    : JOY_POVCENTERED;
    return JOYERR_NOERROR;
}
