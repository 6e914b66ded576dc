// A Win32 core on its own window for tests, with the application's loop around it (one window message
// per pass, then a frame) and a recorder of the input events the core's input object dispatches. Ticks
// come from a ManualClock, so the frame limiter's sleeps are recorded instead of waited, unless a test
// asks for the system clock. Tear-down deletes the core, frees what it leaves to the process (renderer,
// shader module, configuration store), closes the window and drops every message left over.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "FacetEventHandler.h"
#include "PlatformClock.h"
#include "WinApi.h"
#include "win32/FacetView.h"
#include "win32/FacetWinCore.h"

namespace Facet {
class CoreInput;
class OpenGLRenderer;
} // namespace Facet

namespace FacetTest {

struct CoreOptions {
    int width = 320;
    int height = 240;
    bool fullScreen = false;
    int aaLevel = 0;
    int frameRate = 30;
    bool manualClock = true;
};

class Win32CoreHarness {
public:
    explicit Win32CoreHarness(CoreOptions options = CoreOptions());
    ~Win32CoreHarness();
    Win32CoreHarness(const Win32CoreHarness&) = delete;
    Win32CoreHarness& operator=(const Win32CoreHarness&) = delete;

    // One pass of the application's loop: at most one window message taken, translated and dispatched,
    // then the core's frame. Returns what the frame returns.
    bool pass();
    // Passes until no message was pending before one.
    void runUntilIdle();

    HWND window() const { return view->hWnd; }
    // The SDL window behind the view's window now (the offscreen driver replaces it on a resize).
    uint32_t sdlWindowId() const;
    Facet::OpenGLRenderer* renderer() const;

    platform::ManualClock clock{500000};
    std::unique_ptr<Facet::FacetView> view;
    Facet::Win32Core* core = nullptr;
    // The parameter of a WM_QUIT the loop took, -1 before one.
    long long quitCode = -1;
};

// Records, as text, every input event of the given codes that the input object dispatches.
class InputRecorder : public Facet::EventHandler {
public:
    InputRecorder(Facet::CoreInput* input, const std::vector<int>& codes);
    ~InputRecorder() override;

    void handleEvent(Facet::Event* event) override;

    Facet::CoreInput* input;
    std::vector<std::string> seen;
};

// Window, keyboard and mouse codes; joystick codes.
extern const std::vector<int> kWindowInputCodes;
extern const std::vector<int> kJoystickCodes;

} // namespace FacetTest
