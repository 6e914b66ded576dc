/*
 * Checks the Windows joystick calls joyGetNumDevs, joyGetDevCapsW and joyGetPosEx against SDL
 * virtual joysticks. The tests cover counting, capabilities, positions, hat angles, unplugging and
 * how device ids are handed out. Each test reads the count before plugging anything, so devices
 * already present do not change its expectations.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "VirtualJoystick.h"
#include "WinApi.h"

using FacetTest::VirtualJoystick;

namespace {

JOYINFOEX readPosition(UINT id, MMRESULT& result) {
    JOYINFOEX info{};
    info.dwSize = sizeof(info);
    // JOY_RETURNALL asks for every field. The result code goes out through the reference so
    // callers can check it beside the fields.
    info.dwFlags = JOY_RETURNALL;
    result = joyGetPosEx(id, &info);
    return info;
}

} // namespace

TEST(WinApiJoystick, VirtualDeviceIsCountedDescribedAndRead) {
    UINT before = joyGetNumDevs();
    VirtualJoystick pad(4, 3, 1);
    UINT count = joyGetNumDevs();
    ASSERT_EQ(count, before + 1);
    UINT id = count - 1;

    JOYCAPSW caps{};
    ASSERT_EQ(joyGetDevCapsW(id, &caps, sizeof(caps)), JOYERR_NOERROR);
    EXPECT_EQ(caps.wNumAxes, 4u);
    EXPECT_EQ(caps.wNumButtons, 3u);
    EXPECT_EQ(caps.wCaps, JOYCAPS_HASZ | JOYCAPS_HASR | JOYCAPS_HASPOV);
    EXPECT_EQ(caps.wXmin, 0u);
    EXPECT_EQ(caps.wXmax, 65535u);
    EXPECT_EQ(caps.wRmax, 65535u);
    EXPECT_NE(caps.szPname[0], 0) << "the device's name";
    // A size one byte short of JOYCAPSW is refused.
    EXPECT_EQ(joyGetDevCapsW(id, &caps, sizeof(caps) - 1), JOYERR_PARMS);

    // SDL axes run from -32768 to 32767 and read back shifted by 32768 into 0 to 65535. So 32767
    // gives 65535, -32768 gives 0, an untouched 0 gives 32768, and 1000 gives 33768.
    SDL_JoystickSetVirtualAxis(pad.joystick, 0, 32767);
    SDL_JoystickSetVirtualAxis(pad.joystick, 1, -32768);
    SDL_JoystickSetVirtualAxis(pad.joystick, 3, 1000);
    SDL_JoystickSetVirtualButton(pad.joystick, 0, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(pad.joystick, 2, SDL_PRESSED);
    MMRESULT result;
    JOYINFOEX info = readPosition(id, result);
    ASSERT_EQ(result, JOYERR_NOERROR);
    EXPECT_EQ(info.dwXpos, 65535u);
    EXPECT_EQ(info.dwYpos, 0u);
    EXPECT_EQ(info.dwZpos, 32768u) << "a centred axis";
    EXPECT_EQ(info.dwRpos, 33768u);
    // Buttons 0 and 2 set bits 0 and 2, giving 0x5, and dwButtonNumber counts the two pressed.
    EXPECT_EQ(info.dwButtons, 0x5u);
    EXPECT_EQ(info.dwButtonNumber, 2u);
    EXPECT_EQ(info.dwPOV, JOY_POVCENTERED);

    struct Case {
        Uint8 hat;
        DWORD pov;
    };
    // Hat directions read as hundredths of a degree clockwise from up. Centred reads 65535, the
    // value of JOY_POVCENTERED.
    const Case hats[] = {{SDL_HAT_UP, 0},          {SDL_HAT_RIGHTUP, 4500},
                         {SDL_HAT_RIGHT, 9000},    {SDL_HAT_RIGHTDOWN, 13500},
                         {SDL_HAT_DOWN, 18000},    {SDL_HAT_LEFTDOWN, 22500},
                         {SDL_HAT_LEFT, 27000},    {SDL_HAT_LEFTUP, 31500},
                         {SDL_HAT_CENTERED, 65535}};
    for (const Case& c : hats) {
        SDL_JoystickSetVirtualHat(pad.joystick, 0, c.hat);
        info = readPosition(id, result);
        EXPECT_EQ(info.dwPOV, c.pov) << "hat " << int(c.hat);
    }

    pad.unplug();
    readPosition(id, result);
    EXPECT_EQ(result, JOYERR_UNPLUGGED);
    EXPECT_EQ(joyGetDevCapsW(id, &caps, sizeof(caps)), JOYERR_UNPLUGGED);
    // The unplugged device held the top id, so the count drops back.
    EXPECT_EQ(joyGetNumDevs(), before);
}

TEST(WinApiJoystick, IdsStayWithTheirDevicesAndAFreedIdIsReused) {
    UINT before = joyGetNumDevs();
    VirtualJoystick first(2, 1, 0);
    VirtualJoystick second(2, 5, 0);
    ASSERT_EQ(joyGetNumDevs(), before + 2);
    UINT firstId = before;
    UINT secondId = before + 1;

    first.unplug();
    MMRESULT result;
    readPosition(firstId, result);
    EXPECT_EQ(result, JOYERR_UNPLUGGED);
    JOYCAPSW caps{};
    ASSERT_EQ(joyGetDevCapsW(secondId, &caps, sizeof(caps)), JOYERR_NOERROR);
    EXPECT_EQ(caps.wNumButtons, 5u) << "the second device keeps its id";
    EXPECT_EQ(joyGetNumDevs(), before + 2) << "a gap below a device in use stays counted";

    VirtualJoystick third(2, 9, 0);
    // The freed lower id goes to the next device plugged. With two axes and no hat, its caps carry
    // no Z, R or POV bits.
    ASSERT_EQ(joyGetDevCapsW(firstId, &caps, sizeof(caps)), JOYERR_NOERROR);
    EXPECT_EQ(caps.wNumButtons, 9u) << "the new device takes the free id";
    EXPECT_EQ(caps.wCaps, 0u);
}
