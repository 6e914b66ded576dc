/*
 * Tests the input object, which keeps mouse, key and joystick state and announces each change to
 * listeners by event code. InputLog listens for every code, copies each event and notes the left
 * button's state at the moment of delivery. The expected code lists pair each call with the code
 * it dispatches, in call order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "FacetCoreInput.h"

using Facet::CoreInput;
using Facet::Event;
using Facet::InputEvent;

namespace {

// Listens on an input object for every input code and keeps a copy of each event with the state of
// the pressed button as the listener saw it.
class InputLog : public Facet::EventHandler {
public:
    // Registers for codes 0 through 22, which covers every code the tests below expect.
    explicit InputLog(CoreInput& input) : input(input) {
        for (int code = 0; code <= 22; code++) input.addEventListener(this, code);
    }
    void handleEvent(Event* event) override {
        // Keeps a copy rather than the pointer, so the record does not depend on how long the
        // dispatched event lives.
        events.push_back(*static_cast<InputEvent*>(event));
        // Read during delivery, this shows whether the state changed before or after listeners
        // were told.
        leftButtonDuringDelivery.push_back(input.getMouseButtonState(0));
    }
    std::vector<int> codes() const {
        std::vector<int> result;
        for (const InputEvent& event : events) result.push_back(event.getEventCode());
        return result;
    }
    CoreInput& input;
    std::vector<InputEvent> events;
    std::vector<bool> leftButtonDuringDelivery;
};

} // namespace

// The move gives code 2 and the press code 0. The listener still sees the button up, so the state
// changes after delivery. The press event carries the last move's position and its own timestamp.
TEST(FacetCoreInputTest, MouseButtonListenersSeeTheStateBeforeTheChange) {
    CoreInput input;
    InputLog log(input);
    input.setMousePosition(3, 4, 10);
    input.setMouseButtonState(0, true, 11);
    ASSERT_EQ(log.codes(), (std::vector<int>{2, 0}));
    EXPECT_FALSE(log.leftButtonDuringDelivery[1]);
    EXPECT_TRUE(input.getMouseButtonState(0));
    EXPECT_EQ(log.events[1].getMousePosition(), Facet::Vector2(3, 4));
    EXPECT_EQ(log.events[1].timestamp, 11);
}

// While the left button is held, each mouse event is followed by a touch event: press 0 then 20,
// move 2 then 21, release 1 then 22. The move at (1,1) and the right button's press and release
// produce no touch. events[6] is the touch move.
TEST(FacetCoreInputTest, SimulatedTouchesFollowTheLeftButtonOnly) {
    CoreInput input;
    input.simulateTouchWithMouse = true;
    InputLog log(input);
    input.setMousePosition(1, 1, 0);       // no button held: only the move
    input.setMouseButtonState(1, true, 0); // right button: no touch
    input.setMouseButtonState(1, false, 0);
    input.setMouseButtonState(0, true, 5);
    input.setMousePosition(7, 8, 6);
    input.setMouseButtonState(0, false, 7);
    EXPECT_EQ(log.codes(), (std::vector<int>{2, 0, 1, 0, 20, 2, 21, 1, 22}));
    const InputEvent& moved = log.events[6];
    ASSERT_EQ(moved.touches.size(), 1u);
    EXPECT_EQ(moved.touch.id, 0);
    EXPECT_EQ(moved.touch.position, Facet::Vector2(7, 8));
    EXPECT_EQ(moved.touches[0].position, Facet::Vector2(7, 8));
    EXPECT_EQ(moved.timestamp, 6);
}

// Both presses, the repeat included, are announced as 13 and the release as 14. The char code from
// the first press stays on its event.
TEST(FacetCoreInputTest, KeysAreRecordedWithinTheStateAndAlwaysAnnounced) {
    CoreInput input;
    InputLog log(input);
    input.setKeyState(Facet::KEY_a, u'\u00e9', true, 1);
    input.setKeyState(Facet::KEY_a, u'\u00e9', true, 2); // auto-repeat
    EXPECT_TRUE(input.getKeyState(Facet::KEY_a));
    input.setKeyState(Facet::KEY_a, 0, false, 3);
    EXPECT_FALSE(input.getKeyState(Facet::KEY_a));
    EXPECT_EQ(log.events[0].charCode, u'\u00e9');

    // Codes outside 0..511 are announced but never written past the state.
    for (int code : {600, 512, -1}) {
        Facet::FacetKEY key = static_cast<Facet::FacetKEY>(code);
        input.setKeyState(key, 0, true, 4);
        EXPECT_FALSE(input.getKeyState(key)) << "key " << code;
        EXPECT_EQ(log.events.back().getKey(), key);
    }
    // Repeat press, press, release, then one press for each out-of-range code.
    EXPECT_EQ(log.codes(), (std::vector<int>{13, 13, 14, 13, 13, 13}));

    input.setKeyState(Facet::KEY_z, 0, true, 5);
    input.setMouseButtonState(2, true, 5);
    size_t announced = log.events.size();
    // clearInput resets key and button state directly, without dispatching releases.
    input.clearInput();
    EXPECT_FALSE(input.getKeyState(Facet::KEY_z));
    EXPECT_FALSE(input.getMouseButtonState(2));
    EXPECT_EQ(log.events.size(), announced) << "clearing sends no events";
}

// Indices outside the state are dropped without changing any slot; the check on button 0 below
// makes sure that an index such as -1 did not land there.
TEST(FacetCoreInputTest, ButtonsAndAxesOutsideTheStateAreIgnored) {
    CoreInput input;
    InputLog log(input);
    for (int button : {3, -1, 1000}) {
        input.setMouseButtonState(button, true, 0);
        EXPECT_FALSE(input.getMouseButtonState(button)) << "button " << button;
    }
    EXPECT_FALSE(input.getMouseButtonState(0));

    // Axis 32 and button 64 lie outside joystick 7's arrays, so all values must stay 0 or false.
    input.addJoystick(7);
    input.joystickAxisMoved(32, 0.5f, 7);
    input.joystickButtonDown(64, 7);
    Facet::JoystickInfo* info = input.getJoystickInfoByID(7);
    for (float axis : info->axisValues) EXPECT_EQ(axis, 0.0f);
    for (bool button : info->buttonStates) EXPECT_FALSE(button);
    // Only one joystick exists, so index 1 is past the list.
    EXPECT_EQ(input.getJoystickInfoByIndex(1), nullptr);
}

// An event for an unknown id is dropped silently. Adding id 9 twice makes two records, each
// announced (18 three times in all). Axis (17) and button (15) events go to the first record with
// id 9, at index 1. Removing 7 is announced as 19 with index 0; removing the unknown 8 sends
// nothing.
TEST(FacetCoreInputTest, JoysticksAreFoundByIdAndKeepTheirListPosition) {
    CoreInput input;
    InputLog log(input);
    input.joystickAxisMoved(3, 0.5f, 42); // no such joystick: nothing
    EXPECT_TRUE(log.events.empty());

    input.addJoystick(7);
    input.addJoystick(9);
    input.addJoystick(9);
    input.joystickAxisMoved(3, 0.5f, 9);
    input.joystickButtonDown(5, 9);
    input.removeJoystick(7);
    input.removeJoystick(8);

    ASSERT_EQ(log.codes(), (std::vector<int>{18, 18, 18, 17, 15, 19}));
    EXPECT_EQ(log.events[0].joystickIndex, 0u);
    EXPECT_EQ(log.events[1].joystickIndex, 1u);
    EXPECT_EQ(log.events[3].joystickAxis, 3u);
    EXPECT_EQ(log.events[3].joystickAxisValue, 0.5f);
    EXPECT_EQ(log.events[3].joystickIndex, 1u) << "the first record with the id";
    EXPECT_EQ(log.events[4].joystickButton, 5u);
    EXPECT_EQ(log.events[5].joystickDeviceID, 7u);
    EXPECT_EQ(log.events[5].joystickIndex, 0u);

    ASSERT_EQ(input.getNumJoysticks(), 2u);
    Facet::JoystickInfo* info = input.getJoystickInfoByID(9);
    EXPECT_EQ(info, input.getJoystickInfoByIndex(0));
    // After 7 is removed, the first record for 9 moves to the front and its deviceIndex becomes 0.
    EXPECT_EQ(info->deviceIndex, 0u);
    EXPECT_EQ(info->axisValues[3], 0.5f);
    EXPECT_TRUE(info->buttonStates[5]);
}

// setDeltaPosition only stores the delta and sends no event. Wheel down (8) and up (7) carry the
// last move's position and their own timestamps.
TEST(FacetCoreInputTest, WheelCarriesTheLastMovePositionAndDeltaIsStoredSilently) {
    CoreInput input;
    InputLog log(input);
    EXPECT_EQ(input.getMouseDelta(), Facet::Vector2(0, 0));
    input.setDeltaPosition(101, 51);
    input.setMousePosition(100, 50, 1);
    input.mouseWheelDown(2);
    input.mouseWheelUp(3);
    EXPECT_EQ(log.codes(), (std::vector<int>{2, 8, 7}));
    EXPECT_EQ(input.getMouseDelta(), Facet::Vector2(101, 51));
    EXPECT_EQ(log.events[1].getMousePosition(), Facet::Vector2(100, 50));
    EXPECT_EQ(log.events[2].timestamp, 3);
}
