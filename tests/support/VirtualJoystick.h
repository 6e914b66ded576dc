// A virtual SDL joystick for tests: plugged in when made, unplugged when unplugged or destroyed.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

namespace FacetTest {

class VirtualJoystick {
public:
    // Each step is checked with EXPECT, so a failure marks the test failed but construction goes
    // on with whatever SDL returned; the destructor's SDL_QuitSubSystem balances this
    // initialisation.
    VirtualJoystick(int axes, int buttons, int hats) {
        EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, hats);
        EXPECT_GE(device, 0) << SDL_GetError();
        joystick = SDL_JoystickOpen(device);
        EXPECT_NE(joystick, nullptr) << SDL_GetError();
        instance = SDL_JoystickInstanceID(joystick);
    }
    ~VirtualJoystick() {
        unplug();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    void unplug() {
        if (!joystick) return;
        // Detaching takes a device index, not an instance ID, so the index whose instance matches
        // the opened joystick is looked up; the null check above makes a second unplug do nothing.
        for (int device = 0; device < SDL_NumJoysticks(); ++device) {
            if (SDL_JoystickGetDeviceInstanceID(device) == instance) SDL_JoystickDetachVirtual(device);
        }
        SDL_JoystickClose(joystick);
        joystick = nullptr;
    }

    SDL_Joystick* joystick = nullptr;
    SDL_JoystickID instance = -1;
};

} // namespace FacetTest
