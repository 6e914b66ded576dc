/*
 * Checks how the Win32 core finds, polls and drops joysticks. The first two tests plug SDL virtual
 * joysticks and run whole frames through the harness, reading the events an InputRecorder turns
 * into strings. The fixture instead calls the core's three per-device handlers directly on a
 * device record built by hand. New devices are found only at start-up or by the timed scan, which
 * passTheScanInterval triggers by moving the harness's manual clock, while an unplug is seen on
 * the next pass. A later device is expected to get a new engine id rather than a freed one.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "FacetCoreInput.h"
#include "VirtualJoystick.h"
#include "Win32CoreHarness.h"

using FacetTest::CoreOptions;
using FacetTest::InputRecorder;
using FacetTest::kJoystickCodes;
using FacetTest::VirtualJoystick;
using FacetTest::Win32CoreHarness;
using Strings = std::vector<std::string>;

namespace {

// Lets the next frame's poll run the scan again.
void passTheScanInterval(Win32CoreHarness& harness) {
    // Adding one more than the interval puts the elapsed time strictly past it, so the check
    // passes whether the core compares with > or >=.
    harness.clock.now += Facet::Win32Core::GAMEPAD_DETECT_INTERVAL + 1;
}

} // namespace

TEST(Win32CoreJoystick, PluggedDeviceIsFoundPolledAndRemoved) {
    Win32CoreHarness harness(CoreOptions{});
    Facet::CoreInput* input = harness.core->getInput();
    InputRecorder recorder(input, kJoystickCodes);
    // VirtualJoystick(4, 3, 1) gives four axes, three buttons and one hat, as the platform
    // joystick test reads back through joyGetDevCapsW. It is plugged after the harness's start-up
    // scan has already run.
    VirtualJoystick pad(4, 3, 1);
    harness.pass();
    EXPECT_TRUE(recorder.seen.empty()) << "found only by the scan every 3000 ms";

    passTheScanInterval(harness);
    harness.pass();
    EXPECT_EQ(recorder.seen, Strings{"joystick 0#0 added"});
    ASSERT_EQ(input->getNumJoysticks(), 1u);

    recorder.seen.clear();
    // Full positive and full negative positions read as 1 and -1. RIGHTUP splits into hat x = 1
    // and hat y = -1, so up is negative.
    SDL_JoystickSetVirtualAxis(pad.joystick, 0, 32767);
    SDL_JoystickSetVirtualAxis(pad.joystick, 1, -32768);
    SDL_JoystickSetVirtualButton(pad.joystick, 2, SDL_PRESSED);
    SDL_JoystickSetVirtualHat(pad.joystick, 0, SDL_HAT_RIGHTUP);
    harness.pass();
    // Axes X, Y, Z, R take 0 to 3; the hat's two axes follow the device's four.
    Strings expected = {"joystick 0#0 axis 0 = 1", "joystick 0#0 axis 1 = -1", "joystick 0#0 axis 4 = 1",
                        "joystick 0#0 axis 5 = -1", "joystick 0#0 button 2 down"};
    EXPECT_EQ(recorder.seen, expected);
    // The device record's button state is updated in the same poll that sends the event.
    EXPECT_TRUE(input->getJoystickInfoByID(0)->buttonStates[2]);
    recorder.seen.clear();
    // Events go out only for changes against the previous reading, so polling the same state again
    // sends none.
    harness.pass();
    EXPECT_TRUE(recorder.seen.empty()) << "nothing changed since the last poll";

    pad.unplug();
    // Removal is noticed on the very next pass, with no wait for the scan interval, unlike
    // discovery.
    harness.pass();
    EXPECT_EQ(recorder.seen, Strings{"joystick 0#0 removed"});
    EXPECT_EQ(input->getNumJoysticks(), 0u);

    recorder.seen.clear();
    // It is plugged while no device is present, so id 0 would be free to hand out again.
    VirtualJoystick again(2, 1, 0);
    passTheScanInterval(harness);
    harness.pass();
    EXPECT_EQ(recorder.seen, Strings{"joystick 1#0 added"}) << "engine ids are never reused";
}

TEST(Win32CoreJoystick, UnpluggingTheFirstOfTwoStillPollsTheSecondInTheSameFrame) {
    // Both devices exist before the harness starts, so its start-up scan finds them.
    VirtualJoystick first(2, 2, 0);
    VirtualJoystick second(2, 2, 0);
    Win32CoreHarness harness(CoreOptions{});
    Facet::CoreInput* input = harness.core->getInput();
    ASSERT_EQ(input->getNumJoysticks(), 2u) << "both found by the scan at start-up";
    InputRecorder recorder(input, kJoystickCodes);

    first.unplug();
    SDL_JoystickSetVirtualButton(second.joystick, 1, SDL_PRESSED);
    // Within this one pass, the first device's removal is reported before the second device's
    // button.
    harness.pass();
    Strings expected = {"joystick 0#0 removed", "joystick 1#0 button 1 down"};
    EXPECT_EQ(recorder.seen, expected);
}

// The three steps of a poll, on a device record made by hand.
class Win32CoreJoystickStep : public ::testing::Test {
protected:
    // Registers engine joystick 7 so events name it, then builds the poll state by hand. X, Y and
    // Z map to engine axes 0 to 2, R, U and V are absent (-1), and the hat drives engine axes 3
    // and 4. axisRanges holds each device axis's min and max: the full 0 to 65535, an empty 100 to
    // 100, and 0 to 1000. With numAxes 2, device axis 2 lies past the count despite its range
    // entry.
    void SetUp() override {
        harness.core->getInput()->addJoystick(7);
        state.joystickID = 0;
        state.xAxisIndex = 0;
        state.yAxisIndex = 1;
        state.zAxisIndex = 2;
        state.rAxisIndex = state.uAxisIndex = state.vAxisIndex = -1;
        state.povXAxisIndex = 3;
        state.povYAxisIndex = 4;
        const UINT ranges[3][2] = {{0, 65535}, {100, 100}, {0, 1000}};
        for (int axis = 0; axis < 3; axis++) {
            state.axisRanges[axis][0] = ranges[axis][0];
            state.axisRanges[axis][1] = ranges[axis][1];
        }
        device.deviceID = 7;
        device.numAxes = 2;
        device.numButtons = 2;
        // The handlers reach the poll state only through privateData, so state must outlive every
        // handler call.
        device.privateData = &state;
        recorder.seen.clear();
    }

    Win32CoreHarness harness{CoreOptions{}};
    InputRecorder recorder{harness.core->getInput(), kJoystickCodes};
    Facet::GamepadPollState state{};
    Facet::GamepadDeviceEntry device;
};

TEST_F(Win32CoreJoystickStep, AxisPositionsScaleToTheirRange) {
    struct Case {
        int axis;
        DWORD position;
        Strings expected;
    };
    // The midpoint 32767 reads just under zero because 0 to 65535 has no whole-number centre; that
    // centre would be 32767.5.
    const Case cases[] = {
        {0, 0, {"joystick 7#0 axis 0 = -1"}},
        {0, 65535, {"joystick 7#0 axis 0 = 1"}},
        {0, 32767, {"joystick 7#0 axis 0 = -1.52588e-05"}},
        {1, 100, {"joystick 7#0 axis 1 = 0"}}, // no range: reads 0 instead of dividing by zero
        {2, 500, {}},                          // at or past the device's axis count
        {-1, 500, {}},                         // an axis the device lacks
    };
    for (const Case& c : cases) {
        recorder.seen.clear();
        harness.core->handleAxisChange(&device, c.axis, c.position);
        EXPECT_EQ(recorder.seen, c.expected) << "axis " << c.axis << " at " << c.position;
    }
}

TEST_F(Win32CoreJoystickStep, HatMovesReportOnlyTheAxesThatChanged) {
    struct Case {
        DWORD from;
        DWORD to;
        Strings expected;
    };
    // Hat positions are hundredths of a degree clockwise from up, with x = 1 to the right and y =
    // 1 downward. Only the hat axes whose value differs between the two positions are reported.
    // From 0 (up) to 4500 (up-right) only x changes, so only axis 3 goes out.
    const Case cases[] = {
        {0, 4500, {"joystick 7#0 axis 3 = 1"}},
        {JOY_POVCENTERED, 18000, {"joystick 7#0 axis 4 = 1"}},
        {JOY_POVCENTERED, 0, {"joystick 7#0 axis 4 = -1"}},
        {JOY_POVCENTERED, 9000, {"joystick 7#0 axis 3 = 1"}},
        {JOY_POVCENTERED, 27000, {"joystick 7#0 axis 3 = -1"}},
        {JOY_POVCENTERED, 13500, {"joystick 7#0 axis 3 = 1", "joystick 7#0 axis 4 = 1"}},
        {JOY_POVCENTERED, 22500, {"joystick 7#0 axis 3 = -1", "joystick 7#0 axis 4 = 1"}},
        {31500, JOY_POVCENTERED, {"joystick 7#0 axis 3 = 0", "joystick 7#0 axis 4 = 0"}},
        {4500, 4600, {}},
    };
    for (const Case& c : cases) {
        recorder.seen.clear();
        harness.core->handlePOVChange(&device, c.from, c.to);
        EXPECT_EQ(recorder.seen, c.expected) << c.from << " to " << c.to;
    }
    // With both hat indices at -1, a hat change has no engine axis to report on.
    state.povXAxisIndex = state.povYAxisIndex = -1;
    recorder.seen.clear();
    harness.core->handlePOVChange(&device, JOY_POVCENTERED, 0);
    EXPECT_TRUE(recorder.seen.empty()) << "a device without a hat";
}

TEST_F(Win32CoreJoystickStep, ButtonChangesGoOutLowestFirstWithinTheButtonCount) {
    // The changed bits are 0b101 ^ 0b110 = 0b011, so button 0 goes up and button 1 goes down, sent
    // in that order.
    harness.core->handleButtonChange(&device, 0b101, 0b110);
    Strings expected = {"joystick 7#0 button 0 up", "joystick 7#0 button 1 down"};
    EXPECT_EQ(recorder.seen, expected) << "button 2 is past the device's two";
}
