// The Windows platform core: the Core over Win32, WGL and OpenGL that the application creates after its
// view. Its constructor completes the engine's start-up (key table, joysticks, OpenGL renderer, video
// mode with the GL context, sockets, GLSL shader module); its window procedure queues the window's input,
// and each Update drains that queue into the input object, polls the joysticks, renders one frame,
// swaps the buffers and runs the frame-rate limiter.
#pragma once

#include <vector>

#include "FacetCore.h"
#include "FacetInputEvent.h"
#include "WinApi.h"

namespace Facet {

class FacetViewBase;

// One input record queued by the window procedure for the next frame.
class Win32Event {
public:
    static constexpr int INPUT_EVENT = 0;

    Win32Event()
        : eventCategory(INPUT_EVENT), eventCode(0), mouseX(0), mouseY(0), keyCode(KEY_UNKNOWN),
          unicodeChar(0), mouseButton(0) {}

    // Only input records are queued.
    int eventCategory;
    // The InputEvent code the record becomes.
    int eventCode;
    // Client coordinates (screen coordinates for wheel records, as the system gives them).
    int mouseX;
    int mouseY;
    TouchInfo touch;
    std::vector<TouchInfo> touches;
    FacetKEY keyCode;
    char16_t unicodeChar;
    // 0 left, 1 right, 2 middle.
    uint8_t mouseButton;
};

// A Win32 mutex: unnamed, not initially owned, re-entrant for the thread that owns it.
class Win32Mutex : public CoreMutex {
public:
    Win32Mutex();
    ~Win32Mutex() override;

    HANDLE winMutex;
};

// The polling state of one multimedia joystick.
struct GamepadPollState {
    static constexpr int NUM_AXES = 6;

    UINT joystickID;
    // The last successful reading; the next poll reports what changed since.
    JOYINFOEX lastState;
    // Engine axis index of each axis; -1 for an axis the device lacks.
    int xAxisIndex;
    int yAxisIndex;
    int zAxisIndex;
    int rAxisIndex;
    int uAxisIndex;
    int vAxisIndex;
    // The two engine axes that carry the point-of-view hat; -1 without a hat.
    int povXAxisIndex;
    int povYAxisIndex;
    // Minimum and maximum of the axis at each engine axis index.
    UINT axisRanges[NUM_AXES][2];
};

// One joystick found by the scan.
class GamepadDeviceEntry {
public:
    GamepadDeviceEntry() : deviceID(0), numAxes(0), numButtons(0), privateData(nullptr) {}

    // The engine's id: 0, 1, 2... in order of discovery, never reused.
    int deviceID;
    // The driver's axis count, plus 2 for a point-of-view hat.
    int numAxes;
    unsigned int numButtons;
    GamepadPollState* privateData;
};

class Win32Core : public Core {
public:
    // The view must have opened its window. GL set-up failures are logged and leave the core running
    // without a usable context.
    Win32Core(FacetViewBase* view, int xRes, int yRes, bool fullScreen, bool vSync, int aaLevel,
              int anisotropyLevel, int frameRate, int monitorIndex);
    // Tears the GL context down (restoring the desktop's display mode after fullscreen) and frees the
    // queue and the joystick records. The renderer and the GLSL module stay, as the services hold them.
    ~Win32Core() override;

    // Whether the GL set-up gave the window a rendering context (false after a logged failure).
    bool hasContext() const { return hRC != nullptr; }

    // One frame; false at once, doing nothing, once the core has stopped.
    bool Update() override;
    // Shows or hides the cursor; the system counts the calls.
    void enableMouse(bool newval) override;
    void setCursor(int cursorType) override;
    // Moves the cursor to a client position; the next mouse move measures its delta from there.
    void warpCursor(int x, int y) override;
    // Starts an operating-system thread that runs the object's runThread; the object is not registered.
    void createThread(Threaded* target) override;
    void lockMutex(CoreMutex* mutex) override;
    void unlockMutex(CoreMutex* mutex) override;
    CoreMutex* createMutex() override;
    void copyStringToClipboard(const String& str) override;
    String getClipboardString() override;
    std::vector<Rectangle> getVideoModes() override;
    void createFolder(const String& folderPath) override;
    void copyDiskItem(const String& itemPath, const String& destItemPath) override;
    void moveDiskItem(const String& itemPath, const String& destItemPath) override;
    void removeDiskItem(const String& itemPath) override;
    String openFolderPicker() override;
    std::vector<String> openFilePicker(std::vector<CoreFileExtension> extensions,
                                       bool allowMultiple) override;
    // Windowed: the client area becomes xRes by yRes. Fullscreen: a pop-up window and a display mode of
    // xRes by yRes at 32 bits per pixel. Either way the GL context is made anew.
    void setVideoMode(int xRes, int yRes, bool fullScreen, bool vSync, int aaLevel,
                      int anisotropyLevel) override;
    void resizeTo(int xRes, int yRes) override;
    void openURL(String url) override;
    // The system's millisecond tick count.
    unsigned int getTicks() override;
    String executeExternalCommand(String command) override;

    // Drains the queued window input into the input object, whose listeners run with the event mutex held.
    void checkEvents();
    // Queue producers, called by the window procedure.
    void handleKeyDown(LPARAM lParam, WPARAM wParam, char16_t unicodeChar);
    void handleKeyUp(LPARAM lParam, WPARAM wParam);
    void handleMouseMove(LPARAM lParam, WPARAM wParam);
    void handleMouseDown(int mouseCode, LPARAM lParam, WPARAM wParam);
    void handleMouseUp(int mouseCode, LPARAM lParam, WPARAM wParam);
    void handleMouseWheel(LPARAM lParam, WPARAM wParam);

    // Makes a new GL context on the window: with the given pixel format, or the closest one to a
    // double-buffered RGBA format with 24 colour and 16 depth bits.
    void initContext(bool usePixelFormat, unsigned int formatIndex);
    // Switches the context to a format with that many samples per pixel, when the driver offers one.
    void initMultisample(int numSamples);
    void destroyContext();
    void setVSync(bool vSyncVal);

    // The virtual-key table.
    void initKeymap();
    // The key code of a key message; Ctrl and Alt are told apart by the extended-key bit.
    FacetKEY mapKey(LPARAM lParam, WPARAM wParam);

    // Joysticks: found by a scan at start and every 3000 ms, polled every frame.
    void initGamepad();
    void detectGamepads();
    void Gamepad_processEvents();
    void handleAxisChange(GamepadDeviceEntry* device, int axisIndex, DWORD value);
    void handlePOVChange(GamepadDeviceEntry* device, DWORD lastValue, DWORD value);
    void handleButtonChange(GamepadDeviceEntry* device, DWORD lastValue, DWORD value);
    void shutdownGamepad();

    static constexpr unsigned int KEYMAP_SIZE = 1024;
    static constexpr unsigned int GAMEPAD_DETECT_INTERVAL = 3000;

protected:
    // A plain sleep.
    void platformSleep(unsigned int milliseconds) override;

    // Appends one record under the event mutex.
    void queueEvent(const Win32Event& event);

    std::vector<GamepadDeviceEntry*> gamepads;
    int nextDeviceID;
    FacetKEY keyMap[KEYMAP_SIZE];
    unsigned int lastGamepadDetect;
    std::vector<Win32Event> win32Events;
    HWND hWnd;
    int lastMouseX;
    int lastMouseY;
    bool currentFullScreen;
    HDC hDC;
    HGLRC hRC;
    int pixelFormat;
    PIXELFORMATDESCRIPTOR pixelFormatDescriptor;
    bool hasTouch;
};

// The one Win32 core, read by the window procedure; null until the core's constructor sets it.
extern Win32Core* core;

// The procedure of the window class "FACETAPPLICATION": while no core exists every message gets the
// default handling; then input is queued on the core and size messages resize the renderer at once.
LRESULT CALLBACK FacetWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// Resizes the window so that its client area is nWidth by nHeight, keeping its top-left corner.
void ClientResize(HWND hWnd, int nWidth, int nHeight);
int getThreadID();

} // namespace Facet
