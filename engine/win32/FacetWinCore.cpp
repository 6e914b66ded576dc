/*
 * Implements the Win32 core: start-up of the services, renderer and GL context, the per-frame
 * loop, threads and mutexes, and the window procedure. The window procedure only appends records
 * to win32Events under eventMutex. Update later drains them through checkEvents into the input
 * object, then polls joysticks, renders, swaps and sleeps. The global core links the two: the
 * constructor sets it before any set-up, the destructor clears it, and the window procedure checks
 * it before any use. The GL context lives in hDC and hRC; initContext always releases the old pair
 * first, and setVideoMode remakes it.
 */
#include "FacetWinCore.h"

#include "FacetCoreInput.h"
#include "FacetCoreServices.h"
#include "FacetLogger.h"
#include "FacetView.h"
#include "opengl/FacetGLContextSetup.h"
#include "opengl/FacetGLRenderer.h"
#include "opengl/FacetGLSLShaderModule.h"

namespace Facet {

Win32Core* core = nullptr;

namespace {

BOOL WINAPI resolveSwapIntervalEXT(int interval);

// The extension loader's entry point for the swap interval (the loader has none for WGL on this
// platform, so it lives here). It starts as the loader's own resolver; the core's start-up replaces it
// with the address wglGetProcAddress gives, null when there is none.
PFNWGLSWAPINTERVALEXTPROC wglSwapIntervalEXT = resolveSwapIntervalEXT;

// Resolves with the context current at its first use, as the loader does for every extension.
BOOL WINAPI resolveSwapIntervalEXT(int interval) {
    // wglGetProcAddress needs a current context, which is why resolution waits for the first call.
    auto resolved = reinterpret_cast<PFNWGLSWAPINTERVALEXTPROC>(wglGetProcAddress("wglSwapIntervalEXT"));
    // Without the extension the resolver stays in place, so each later call asks again and returns
    // FALSE.
    if (!resolved) return FALSE;
    // Later calls go straight to the driver's function.
    wglSwapIntervalEXT = resolved;
    return resolved(interval);
}

// Thread entry for createThread: the target must stay alive until its runThread returns; nothing
// here reads the exit code 1.
DWORD WINAPI runThreaded(LPVOID target) {
    static_cast<Threaded*>(target)->runThread();
    return 1;
}

} // namespace

// A failed creation leaves winMutex null, which the destructor then skips.
Win32Mutex::Win32Mutex() : winMutex(CreateMutexW(nullptr, FALSE, nullptr)) {}

Win32Mutex::~Win32Mutex() {
    if (winMutex) CloseHandle(winMutex);
}

Win32Core::Win32Core(FacetViewBase* view, int xRes, int yRes, bool fullScreen, bool vSync, int aaLevel,
                     int anisotropyLevel, int frameRate, int monitorIndex)
    : Core(xRes, yRes, fullScreen, vSync, aaLevel, anisotropyLevel, frameRate, monitorIndex) {
    // The view's platform pointer is the address of its HWND; a null view or null pointer leaves
    // the core with a null window handle.
    hWnd = view && view->platformWindow ? *static_cast<HWND*>(view->platformWindow) : nullptr;
    // From here on the window procedure passes messages to this core.
    core = this;

    // The scan also sets lastGamepadDetect, the start of the first rescan interval.
    initKeymap();
    nextDeviceID = 0;
    detectGamepads();

    hasTouch = false;
    hDC = nullptr;
    hRC = nullptr;
    pixelFormat = 0;
    pixelFormatDescriptor = PIXELFORMATDESCRIPTOR{};
    // These stay at (-1, -1) until the first move or warp: a first move to (100, 50) reports a
    // delta of (101, 51).
    lastMouseX = -1;
    lastMouseY = -1;

    // Made before setVideoMode, because queueing any input that arrives takes this mutex.
    eventMutex = createMutex();
    currentFullScreen = fullScreen;

    renderer = new OpenGLRenderer();
    // Registered before the video mode is set: the window procedure finds the renderer through the
    // services when the resize sends WM_SIZE.
    services->setRenderer(renderer);

    // Uses the resolution the base constructor stored. This builds the window mode, display mode
    // and GL context; failures are only logged.
    setVideoMode(this->xRes, this->yRes, fullScreen, vSync, aaLevel, anisotropyLevel);

    WSADATA socketData;
    // Asks for Winsock 2.2; a failure is logged and start-up goes on.
    if (WSAStartup(MAKEWORD(2, 2), &socketData) != 0) Logger::log("Error initializing sockets!\n");

    // Runs once the context from setVideoMode is current, when its set-up succeeded.
    renderer->initOSSpecific();

    // Replaces the resolver with the driver's function, or with null, which turns setVSync into a
    // no-op. The vSync setting made inside setVideoMode went through the resolver; the next line
    // applies it again.
    wglSwapIntervalEXT = reinterpret_cast<PFNWGLSWAPINTERVALEXTPROC>(wglGetProcAddress("wglSwapIntervalEXT"));
    setVSync(vSync);

    services->installModule(new GLSLShaderModule());
}

Win32Core::~Win32Core() {
    // Clears the global only while it still names this core.
    if (core == this) core = nullptr;
    // The context and window DC are released before the display mode is restored.
    destroyContext();
    // Passing null returns the display to the mode stored in the registry.
    if (currentFullScreen) ChangeDisplaySettingsW(nullptr, 0);
    // Each entry owns its poll state; both are freed here.
    for (GamepadDeviceEntry* device : gamepads) {
        delete device->privateData;
        delete device;
    }
    delete eventMutex;
    eventMutex = nullptr;
}

bool Win32Core::Update() {
    // Checked first, so a stopped core neither drains input nor draws.
    if (!running) return false;
    // Input is drained before updateCore, so this frame sees every message queued since the last.
    checkEvents();
    Gamepad_processEvents();
    renderer->BeginRender();
    updateCore();
    renderer->EndRender();
    // Shows the back buffer of the double-buffered format initContext asked for.
    SwapBuffers(hDC);
    doSleep();
    // Read again, because the frame may have stopped the core.
    return running;
}

void Win32Core::enableMouse(bool newval) {
    // The system keeps a display count, so two hides need two shows before the cursor appears
    // again.
    ShowCursor(newval ? TRUE : FALSE);
}

void Win32Core::setCursor(int cursorType) {
    (void)cursorType;
}

void Win32Core::warpCursor(int x, int y) {
    POINT point = {x, y};
    // SetCursorPos takes screen coordinates.
    ClientToScreen(hWnd, &point);
    SetCursorPos(point.x, point.y);
    // The stored position is in client coordinates, matching those of mouse-move records.
    lastMouseX = x;
    lastMouseY = y;
}

void Win32Core::createThread(Threaded* target) {
    // Default stack size; the thread starts at once.
    HANDLE thread = CreateThread(nullptr, 0, runThreaded, target, 0, nullptr);
    if (!thread) {
        Logger::log("Could not start a thread\n");
        return;
    }
    // The thread runs on without its handle; nothing waits for it.
    CloseHandle(thread);
}

void Win32Core::lockMutex(CoreMutex* mutex) {
    // Waits without limit. The owning thread may take the mutex again, and must then release it as
    // many times.
    WaitForSingleObject(static_cast<Win32Mutex*>(mutex)->winMutex, INFINITE);
}

void Win32Core::unlockMutex(CoreMutex* mutex) {
    ReleaseMutex(static_cast<Win32Mutex*>(mutex)->winMutex);
}

// The caller owns the mutex and frees it with delete, as the destructor does for eventMutex.
CoreMutex* Win32Core::createMutex() {
    return new Win32Mutex();
}

void Win32Core::copyStringToClipboard(const String& str) {
    (void)str;
}

String Win32Core::getClipboardString() {
    return String();
}

std::vector<Rectangle> Win32Core::getVideoModes() {
    return {};
}

void Win32Core::createFolder(const String& folderPath) {
    (void)folderPath;
}

void Win32Core::copyDiskItem(const String& itemPath, const String& destItemPath) {
    (void)itemPath;
    (void)destItemPath;
}

void Win32Core::moveDiskItem(const String& itemPath, const String& destItemPath) {
    (void)itemPath;
    (void)destItemPath;
}

void Win32Core::removeDiskItem(const String& itemPath) {
    (void)itemPath;
}

String Win32Core::openFolderPicker() {
    return String();
}

std::vector<String> Win32Core::openFilePicker(std::vector<CoreFileExtension> extensions, bool allowMultiple) {
    (void)extensions;
    (void)allowMultiple;
    return {};
}

void Win32Core::setVideoMode(int xRes, int yRes, bool fullScreen, bool vSync, int aaLevel,
                             int anisotropyLevel) {
    (void)anisotropyLevel;
    if (fullScreen) {
        // A pop-up style drops the frame and title bar, so the whole window becomes the client
        // area.
        SetWindowLongW(hWnd, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
        ShowWindow(hWnd, SW_SHOW);
        // Zeroed, so only the fields named in dmFields count.
        DEVMODEW mode{};
        mode.dmSize = sizeof(DEVMODEW);
        mode.dmPelsWidth = static_cast<DWORD>(xRes);
        mode.dmPelsHeight = static_cast<DWORD>(yRes);
        mode.dmBitsPerPel = 32;
        mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
        // CDS_FULLSCREEN makes the change temporary; the destructor, or a later windowed mode,
        // restores the registry mode.
        ChangeDisplaySettingsW(&mode, CDS_FULLSCREEN);
        // Sizes the window to the new mode without moving it or changing its z-order.
        SetWindowPos(hWnd, nullptr, 0, 0, xRes, yRes, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        // Only a switch back from fullscreen restores the desktop mode.
        if (currentFullScreen) ChangeDisplaySettingsW(nullptr, 0);
        // Sets the client area, not the outer window, to the requested size.
        ClientResize(hWnd, xRes, yRes);
    }
    // Recorded for the next call and for the destructor.
    currentFullScreen = fullScreen;

    // With false, the index 0 is ignored and the pixel format is chosen again.
    initContext(false, 0);
    // An aaLevel of 0 or below keeps the chosen format.
    if (aaLevel > 0) initMultisample(aaLevel);
    // The swap interval is set again on the new context.
    setVSync(vSync);
    // The renderer gets the requested size even when a mode change failed.
    renderer->Resize(xRes, yRes);
}

void Win32Core::resizeTo(int xRes, int yRes) {
    (void)xRes;
    (void)yRes;
}

void Win32Core::openURL(String url) {
    (void)url;
}

unsigned int Win32Core::getTicks() {
    // GetTickCount wraps after about 49.7 days; callers compare differences in unsigned
    // arithmetic.
    return GetTickCount();
}

String Win32Core::executeExternalCommand(String command) {
    (void)command;
    return String();
}

void Win32Core::platformSleep(unsigned int milliseconds) {
    Sleep(milliseconds);
}

void Win32Core::queueEvent(const Win32Event& event) {
    // The mutex is re-entrant, so a listener running inside checkEvents can still queue on the
    // same thread.
    lockMutex(eventMutex);
    win32Events.push_back(event);
    unlockMutex(eventMutex);
}

void Win32Core::checkEvents() {
    lockMutex(eventMutex);
    // The length is read again after each record: a listener that lets window messages through may
    // queue more, and they are handled in this same pass.
    for (size_t i = 0; i < win32Events.size(); i++) {
        // Only input records are handled; records of any other category are dropped by the clear
        // below.
        if (win32Events[i].eventCategory != Win32Event::INPUT_EVENT) continue;
        // A copy: the queue may grow, and move, under a listener.
        Win32Event event = win32Events[i];
        // Each record is stamped with the time it is handled, not the time its message arrived.
        int ticks = static_cast<int>(getTicks());
        switch (event.eventCode) {
        case InputEvent::EVENT_MOUSEDOWN:
            input->setMouseButtonState(event.mouseButton, true, ticks);
            break;
        case InputEvent::EVENT_MOUSEUP:
            input->setMouseButtonState(event.mouseButton, false, ticks);
            break;
        case InputEvent::EVENT_MOUSEMOVE:
            // The delta runs from the last handled or warped position.
            input->setDeltaPosition(event.mouseX - lastMouseX, event.mouseY - lastMouseY);
            lastMouseX = event.mouseX;
            lastMouseY = event.mouseY;
            input->setMousePosition(event.mouseX, event.mouseY, ticks);
            break;
        case InputEvent::EVENT_MOUSEWHEEL_UP:
            input->mouseWheelUp(ticks);
            break;
        case InputEvent::EVENT_MOUSEWHEEL_DOWN:
            input->mouseWheelDown(ticks);
            break;
        case InputEvent::EVENT_KEYDOWN:
            input->setKeyState(event.keyCode, event.unicodeChar, true, ticks);
            break;
        case InputEvent::EVENT_KEYUP:
            input->setKeyState(event.keyCode, event.unicodeChar, false, ticks);
            break;
        case InputEvent::EVENT_TOUCHES_BEGAN:
            input->touchesBegan(event.touch, event.touches, ticks);
            break;
        case InputEvent::EVENT_TOUCHES_MOVED:
            input->touchesMoved(event.touch, event.touches, ticks);
            break;
        case InputEvent::EVENT_TOUCHES_ENDED:
            input->touchesEnded(event.touch, event.touches, ticks);
            break;
        default:
            break;
        }
    }
    // Every record goes, including those listeners added during the loop, which the loop has
    // already reached.
    win32Events.clear();
    unlockMutex(eventMutex);
}

void Win32Core::handleKeyDown(LPARAM lParam, WPARAM wParam, char16_t unicodeChar) {
    Win32Event event;
    event.eventCode = InputEvent::EVENT_KEYDOWN;
    // mapKey tells the Ctrl and Alt sides apart by the extended-key bit.
    event.keyCode = mapKey(lParam, wParam);
    event.unicodeChar = unicodeChar;
    queueEvent(event);
}

void Win32Core::handleKeyUp(LPARAM lParam, WPARAM wParam) {
    Win32Event event;
    event.eventCode = InputEvent::EVENT_KEYUP;
    event.keyCode = mapKey(lParam, wParam);
    // Releases carry no character.
    event.unicodeChar = 0;
    queueEvent(event);
}

void Win32Core::handleMouseMove(LPARAM lParam, WPARAM wParam) {
    (void)wParam;
    Win32Event event;
    event.eventCode = InputEvent::EVENT_MOUSEMOVE;
    // Signed extraction, so negative coordinates stay negative.
    event.mouseX = GET_X_LPARAM(lParam);
    event.mouseY = GET_Y_LPARAM(lParam);
    queueEvent(event);
}

void Win32Core::handleMouseDown(int mouseCode, LPARAM lParam, WPARAM wParam) {
    (void)wParam;
    Win32Event event;
    event.eventCode = InputEvent::EVENT_MOUSEDOWN;
    event.mouseButton = static_cast<uint8_t>(mouseCode);
    event.mouseX = GET_X_LPARAM(lParam);
    event.mouseY = GET_Y_LPARAM(lParam);
    queueEvent(event);
}

void Win32Core::handleMouseUp(int mouseCode, LPARAM lParam, WPARAM wParam) {
    (void)wParam;
    Win32Event event;
    event.eventCode = InputEvent::EVENT_MOUSEUP;
    event.mouseButton = static_cast<uint8_t>(mouseCode);
    event.mouseX = GET_X_LPARAM(lParam);
    event.mouseY = GET_Y_LPARAM(lParam);
    queueEvent(event);
}

void Win32Core::handleMouseWheel(LPARAM lParam, WPARAM wParam) {
    Win32Event event;
    // One record per message, whatever the size of the turn.
    event.eventCode = GET_WHEEL_DELTA_WPARAM(wParam) < 0 ? InputEvent::EVENT_MOUSEWHEEL_DOWN
                                                         : InputEvent::EVENT_MOUSEWHEEL_UP;
    event.mouseX = GET_X_LPARAM(lParam);
    event.mouseY = GET_Y_LPARAM(lParam);
    queueEvent(event);
}

void Win32Core::initContext(bool usePixelFormat, unsigned int formatIndex) {
    // The old context and its DC go first, so calling this again leaks neither.
    destroyContext();

    pixelFormatDescriptor = PIXELFORMATDESCRIPTOR{};
    pixelFormatDescriptor.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    pixelFormatDescriptor.nVersion = 1;
    pixelFormatDescriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pixelFormatDescriptor.iPixelType = PFD_TYPE_RGBA;
    // It asks for 24 colour bits, 8 accumulation bits per channel and a 16-bit depth buffer;
    // ChoosePixelFormat returns the closest format the driver has.
    pixelFormatDescriptor.cColorBits = 24;
    pixelFormatDescriptor.cAccumBits = 24;
    pixelFormatDescriptor.cAccumRedBits = 8;
    pixelFormatDescriptor.cAccumGreenBits = 8;
    pixelFormatDescriptor.cAccumBlueBits = 8;
    pixelFormatDescriptor.cAccumAlphaBits = 8;
    pixelFormatDescriptor.cDepthBits = 16;
    pixelFormatDescriptor.iLayerType = PFD_MAIN_PLANE;

    // The DC stays held until destroyContext. Each failure below returns with whatever was
    // acquired so far, and destroyContext later releases it.
    hDC = GetDC(hWnd);
    if (!hDC) {
        Logger::log("Can't Create A GL Device Context.\n");
        return;
    }
    pixelFormat =
        usePixelFormat ? static_cast<int>(formatIndex) : ChoosePixelFormat(hDC, &pixelFormatDescriptor);
    if (pixelFormat == 0) {
        Logger::log("Can't Find A Suitable PixelFormat.\n");
        return;
    }
    Logger::log("Setting format: %d\n", pixelFormat);
    if (!SetPixelFormat(hDC, pixelFormat, &pixelFormatDescriptor)) {
        Logger::log("Can't Set The PixelFormat: %d.\n", pixelFormat);
        return;
    }
    hRC = wglCreateContext(hDC);
    if (!hRC) {
        Logger::log("Can't Create A GL Rendering Context.\n");
        return;
    }
    // A context that fails to become current is kept, so hasContext still reports true.
    if (!wglMakeCurrent(hDC, hRC)) Logger::log("Can't Activate The GL Rendering Context.\n");
}

void Win32Core::initMultisample(int numSamples) {
    // Resolved through the current context, so this only finds the function after initContext
    // succeeded.
    auto choosePixelFormat =
        reinterpret_cast<PFNWGLCHOOSEPIXELFORMATARBPROC>(wglGetProcAddress("wglChoosePixelFormatARB"));
    if (!choosePixelFormat) {
        Logger::log("Multisampling not supported!\n");
        return;
    }
    // Name-value pairs ending with a zero pair; the sample count is the aaLevel that setVideoMode
    // passes in.
    const int attributes[] = {WGL_DRAW_TO_WINDOW_ARB,
                              1,
                              WGL_SUPPORT_OPENGL_ARB,
                              1,
                              WGL_ACCELERATION_ARB,
                              WGL_FULL_ACCELERATION_ARB,
                              WGL_COLOR_BITS_ARB,
                              24,
                              WGL_DEPTH_BITS_ARB,
                              24,
                              WGL_DOUBLE_BUFFER_ARB,
                              1,
                              WGL_ACCUM_GREEN_BITS_ARB,
                              8,
                              WGL_ACCUM_RED_BITS_ARB,
                              8,
                              WGL_ACCUM_BLUE_BITS_ARB,
                              8,
                              WGL_ACCUM_ALPHA_BITS_ARB,
                              8,
                              WGL_SAMPLE_BUFFERS_ARB,
                              1,
                              WGL_SAMPLES_ARB,
                              numSamples,
                              0,
                              0};
    // No float criteria.
    const FLOAT floatAttributes[] = {0, 0};
    int format = 0;
    UINT numFormats = 0;
    // Asks for the single best match; format and numFormats report it.
    if (!choosePixelFormat(hDC, attributes, floatAttributes, 1, &format, &numFormats)) {
        Logger::log("Invalid pixel format chosen\n");
        return;
    }
    // The window's format is set already; the multisample one takes effect with a context made anew on it.
    if (numFormats > 0 && format != pixelFormat) initContext(true, static_cast<unsigned int>(format));
    // Called whenever the chooser call succeeded, also when no format came back.
    enableGLMultisampling();
}

void Win32Core::destroyContext() {
    // Nothing was acquired without a DC, so a second call does nothing.
    if (!hDC) return;
    // The context stops being current before it is deleted.
    wglMakeCurrent(nullptr, nullptr);
    if (hRC) wglDeleteContext(hRC);
    hRC = nullptr;
    ReleaseDC(hWnd, hDC);
    hDC = nullptr;
}

void Win32Core::setVSync(bool vSyncVal) {
    // Drivers may refuse a swap interval; the frame goes on either way.
    if (wglSwapIntervalEXT) wglSwapIntervalEXT(vSyncVal ? 1 : 0);
}

void Core::getScreenInfo(int* width, int* height, int* hz) {
    DEVMODEW mode{};
    mode.dmSize = sizeof(DEVMODEW);
    // A null device means the current display of the calling thread; the result is not checked, so
    // a failure reports zeros.
    EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    // Each output may be null to skip it.
    if (width) *width = static_cast<int>(mode.dmPelsWidth);
    if (height) *height = static_cast<int>(mode.dmPelsHeight);
    if (hz) *hz = static_cast<int>(mode.dmDisplayFrequency);
}

LRESULT CALLBACK FacetWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages sent while the window is created, before any core exists, get the default handling.
    if (!core) return DefWindowProcW(hWnd, message, wParam, lParam);
    switch (message) {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_SIZE: {
        Renderer* renderer = core->getServices()->getRenderer();
        // Client width and height; the resize happens at once, not through the queue.
        if (renderer) renderer->Resize(LOWORD(lParam), HIWORD(lParam));
        return 0;
    }
    case WM_CLOSE:
        // The default handling then destroys the window, and WM_DESTROY posts the quit message.
        core->Shutdown();
        return DefWindowProcW(hWnd, message, wParam, lParam);
    case WM_KEYDOWN: {
        // The character a key press types is queued right behind it: it goes with the press.
        char16_t character = 0;
        MSG next;
        // PM_NOREMOVE only looks. Only a WM_CHAR directly behind the key press is taken, and any
        // other message stays for the loop.
        if (PeekMessageW(&next, hWnd, 0, WM_USER, PM_NOREMOVE) && next.message == WM_CHAR) {
            PeekMessageW(&next, hWnd, 0, WM_USER, PM_REMOVE);
            // The UTF-16 unit of the typed character.
            character = LOWORD(next.wParam);
        }
        core->handleKeyDown(lParam, wParam, character);
        return 0;
    }
    case WM_KEYUP:
        core->handleKeyUp(lParam, wParam);
        return 0;
    case WM_MOUSEMOVE:
        core->handleMouseMove(lParam, wParam);
        return 0;
    case WM_LBUTTONDOWN:
        // Button codes 0, 1 and 2 stand for left, right and middle.
        core->handleMouseDown(0, lParam, wParam);
        return 0;
    case WM_LBUTTONUP:
        core->handleMouseUp(0, lParam, wParam);
        return 0;
    case WM_RBUTTONDOWN:
        core->handleMouseDown(1, lParam, wParam);
        return 0;
    case WM_RBUTTONUP:
        core->handleMouseUp(1, lParam, wParam);
        return 0;
    case WM_MBUTTONDOWN:
        core->handleMouseDown(2, lParam, wParam);
        return 0;
    case WM_MBUTTONUP:
        core->handleMouseUp(2, lParam, wParam);
        return 0;
    case WM_MOUSEWHEEL:
        core->handleMouseWheel(lParam, wParam);
        return 0;
    default:
        return DefWindowProcW(hWnd, message, wParam, lParam);
    }
}

void ClientResize(HWND hWnd, int nWidth, int nHeight) {
    RECT client{};
    RECT window{};
    GetClientRect(hWnd, &client);
    GetWindowRect(hWnd, &window);
    // Adds the frame to the wanted client size: a 656 by 519 window with a 640 by 480 client area
    // has borders of 16 and 39, so asking for 800 by 600 gives 816 by 639.
    int width = (window.right - window.left) - client.right + nWidth;
    int height = (window.bottom - window.top) - client.bottom + nHeight;
    MoveWindow(hWnd, window.left, window.top, width, height, TRUE);
}

int getThreadID() {
    // Every thread reports 0.
    return 0;
}

} // namespace Facet
