/*
 * Drives a Win32 core on its own window as the application would: the constructor optionally
 * installs the manual clock, then makes the view and the core; pass takes at most one window
 * message and runs one frame, and runUntilIdle repeats passes until the queue is empty. The
 * destructor deletes the core, frees the renderer, its shader modules and the configuration store,
 * and closes the window. InputRecorder subscribes to the input object for chosen codes and turns
 * each dispatched event into one line of text.
 */
#include "Win32CoreHarness.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "FacetConfig.h"
#include "FacetCoreInput.h"
#include "FacetCoreServices.h"
#include "FacetModule.h"
#include "WinApiInternal.h"
#include "opengl/FacetGLRenderer.h"

namespace FacetTest {

using Facet::InputEvent;

const std::vector<int> kWindowInputCodes = {
    InputEvent::EVENT_MOUSEDOWN,     InputEvent::EVENT_MOUSEUP,         InputEvent::EVENT_MOUSEMOVE,
    InputEvent::EVENT_MOUSEWHEEL_UP, InputEvent::EVENT_MOUSEWHEEL_DOWN, InputEvent::EVENT_KEYDOWN,
    InputEvent::EVENT_KEYUP};
const std::vector<int> kJoystickCodes = {
    InputEvent::EVENT_JOYBUTTON_DOWN, InputEvent::EVENT_JOYBUTTON_UP, InputEvent::EVENT_JOYAXIS_MOVED,
    InputEvent::EVENT_JOYDEVICE_ATTACHED, InputEvent::EVENT_JOYDEVICE_DETACHED};

// The manual clock is installed before the core is made, so it is already in place when the core
// is created.
Win32CoreHarness::Win32CoreHarness(CoreOptions options) {
    if (options.manualClock) platform::setClock(&clock);
    view = std::make_unique<Facet::FacetView>(GetModuleHandleW(nullptr), SW_SHOW, u"Facet test");
    core = new Facet::Win32Core(view.get(), options.width, options.height, options.fullScreen, false,
                                options.aaLevel, 0, options.frameRate, -1);
}

Win32CoreHarness::~Win32CoreHarness() {
    // The renderer, its shader module list and the configuration store are fetched before the core
    // is deleted, because they are reached through it and freed after it.
    Facet::CoreServices* services = core->getServices();
    Facet::Renderer* coreRenderer = services->getRenderer();
    std::vector<Facet::FacetShaderModule*> modules = coreRenderer->shaderModules;
    Facet::Config* config = services->getConfig();
    delete core;
    for (Facet::FacetShaderModule* module : modules) delete module;
    delete coreRenderer;
    delete config;
    // The window is closed only if the platform still knows it; default WM_CLOSE handling destroys
    // it.
    if (platform::findWindow(view->hWnd)) DefWindowProcW(view->hWnd, WM_CLOSE, 0, 0);
    MSG msg;
    // Leftover messages are drained so none of them reaches a later test's harness.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    platform::setClock(nullptr);
}

bool Win32CoreHarness::pass() {
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // WM_QUIT is recorded rather than dispatched, and the frame still runs afterwards.
        if (msg.message == WM_QUIT) {
            quitCode = static_cast<long long>(msg.wParam);
        } else {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return core->Update();
}

void Win32CoreHarness::runUntilIdle() {
    // With two messages queued, passes one and two each take a message, and pass three finds
    // nothing pending, runs one last frame and returns: three frames in all. The cap of 1000
    // passes catches a queue that keeps refilling.
    for (int passes = 0; passes < 1000; passes++) {
        MSG msg;
        // Peeking without removing decides idleness before pass takes anything.
        bool pending = PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
        pass();
        if (!pending) return;
    }
    ADD_FAILURE() << "the window's messages never ran out";
}

uint32_t Win32CoreHarness::sdlWindowId() const {
    platform::Window* window = platform::findWindow(view->hWnd);
    // Returns 0 once the platform no longer knows the window.
    return window ? SDL_GetWindowID(window->sdl) : 0;
}

Facet::OpenGLRenderer* Win32CoreHarness::renderer() const {
    return static_cast<Facet::OpenGLRenderer*>(core->getServices()->getRenderer());
}

InputRecorder::InputRecorder(Facet::CoreInput* input, const std::vector<int>& codes) : input(input) {
    // One listener registration is made per code; the destructor removes them all at once.
    for (int code : codes) input->addEventListener(this, code);
}

InputRecorder::~InputRecorder() {
    input->removeAllHandlersForListener(this);
}

void InputRecorder::handleEvent(Facet::Event* event) {
    // The event's fields are read through the input event that createEvent returns; mouse
    // positions and deltas are truncated to whole numbers, so the text stays stable.
    const InputEvent* e = Facet::CoreInput::createEvent(event);
    // snprintf truncates any line longer than the 159 characters the buffer holds.
    char text[160];
    int x = static_cast<int>(e->mousePosition.x);
    int y = static_cast<int>(e->mousePosition.y);
    switch (event->getEventCode()) {
    case InputEvent::EVENT_MOUSEDOWN:
    case InputEvent::EVENT_MOUSEUP:
        std::snprintf(text, sizeof(text), "button %d %s at (%d,%d)", e->mouseButton,
                      event->getEventCode() == InputEvent::EVENT_MOUSEDOWN ? "down" : "up", x, y);
        break;
    case InputEvent::EVENT_MOUSEMOVE: {
        // The delta is the input object's current one at dispatch time, not a field of the event.
        Facet::Vector2 delta = input->getMouseDelta();
        std::snprintf(text, sizeof(text), "move to (%d,%d) by (%d,%d)", x, y, static_cast<int>(delta.x),
                      static_cast<int>(delta.y));
        break;
    }
    case InputEvent::EVENT_MOUSEWHEEL_UP:
    case InputEvent::EVENT_MOUSEWHEEL_DOWN:
        std::snprintf(text, sizeof(text), "wheel %s at (%d,%d)",
                      event->getEventCode() == InputEvent::EVENT_MOUSEWHEEL_UP ? "up" : "down", x, y);
        break;
    case InputEvent::EVENT_KEYDOWN:
    case InputEvent::EVENT_KEYUP:
        std::snprintf(text, sizeof(text), "key %s %d char %d",
                      event->getEventCode() == InputEvent::EVENT_KEYDOWN ? "down" : "up",
                      static_cast<int>(e->key), static_cast<int>(e->charCode));
        break;
    case InputEvent::EVENT_JOYBUTTON_DOWN:
    case InputEvent::EVENT_JOYBUTTON_UP:
        std::snprintf(text, sizeof(text), "joystick %u#%u button %u %s", e->joystickDeviceID,
                      e->joystickIndex, e->joystickButton,
                      event->getEventCode() == InputEvent::EVENT_JOYBUTTON_DOWN ? "down" : "up");
        break;
    case InputEvent::EVENT_JOYAXIS_MOVED:
        std::snprintf(text, sizeof(text), "joystick %u#%u axis %u = %g", e->joystickDeviceID,
                      e->joystickIndex, e->joystickAxis, static_cast<double>(e->joystickAxisValue));
        break;
    case InputEvent::EVENT_JOYDEVICE_ATTACHED:
    case InputEvent::EVENT_JOYDEVICE_DETACHED:
        std::snprintf(text, sizeof(text), "joystick %u#%u %s", e->joystickDeviceID, e->joystickIndex,
                      event->getEventCode() == InputEvent::EVENT_JOYDEVICE_ATTACHED ? "added" : "removed");
        break;
    // A registered code without a case here is recorded by its number alone.
    default:
        std::snprintf(text, sizeof(text), "code %d", event->getEventCode());
        break;
    }
    seen.push_back(text);
}

} // namespace FacetTest
