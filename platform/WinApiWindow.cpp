// Stands in for the Windows window manager: classes, top-level windows over SDL windows, placement, styles,
// display modes and the cursor. Windows have no frame, caption, menu, parent or z-order, never paint and
// get no creation, activation or focus messages; only the primary display is known.

#include "WinApiInternal.h"

#include <algorithm>
#include <map>
#include <memory>

namespace platform {

namespace {

// Process-wide state shared by every function here. It holds the window procedure of each
// registered class, keyed by class name, and each live window, keyed by its handle's numeric
// value. The map owns each Window, so erasing an entry frees it.
struct WindowManager {
    std::map<std::u16string, WNDPROC> classes;
    std::map<uintptr_t, std::unique_ptr<Window>> windows;
    // Handles count up from here and are never handed out again, so a destroyed window's handle
    // cannot later find a newer window.
    uintptr_t nextWindowId = 0x100;
    // Set by ChangeDisplaySettingsW with a mode and cleared by it with null. While set,
    // EnumDisplaySettingsW reports displayMode instead of the desktop, and syncFullscreen may make
    // pop-ups fullscreen.
    bool displayModeSet = false;
    DEVMODEW displayMode{};
    // ShowCursor's display counter. The cursor is shown while it is zero or more, so after two
    // hides, two shows are needed before it is visible again (0 → -2 → 0).
    int cursorDisplayCount = 0;
};

// A function-local static, built on first use, so any function here may run first.
WindowManager& manager() {
    static WindowManager instance;
    return instance;
}

// Only the addresses of these two are used, as distinct non-null handles. Their values are never
// read.
char systemIcon;
char arrowCursor;

LONG width(const RECT& rect) {
    return rect.right - rect.left;
}
LONG height(const RECT& rect) {
    return rect.bottom - rect.top;
}

// Windows uses the MAKEINTRESOURCE form, a small number in place of a string.
bool isResourceId(LPCWSTR name, WORD id) {
    return reinterpret_cast<uintptr_t>(name) == id;
}

// GL attributes are set before the window is made because SDL applies them at creation. A
// zero-wide or zero-high rect still gets a 1×1 SDL window. On failure the SDL error is logged and
// null is returned, leaving the caller's current window in place.
SDL_Window* createSdlWindow(const Window& window, int pixelFormat) {
    setGLAttributesForPixelFormat(pixelFormat);
    Uint32 flags = SDL_WINDOW_OPENGL | (window.shown ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    if (window.style & static_cast<LONG>(WS_POPUP)) flags |= SDL_WINDOW_BORDERLESS;
    SDL_Window* sdl = SDL_CreateWindow(utf8FromWide(window.title.c_str()).c_str(), window.rect.left,
                                       window.rect.top, std::max<LONG>(1, width(window.rect)),
                                       std::max<LONG>(1, height(window.rect)), flags);
    if (!sdl) SDL_Log("Could not create an SDL window: %s", SDL_GetError());
    return sdl;
}

// The window must reach past every edge of the mode's area, taken from the origin. For an 800×600
// mode, {0,0,800,600} and {-8,-30,808,630} cover it, while {0,0,800,599} does not.
bool coversDisplayMode(const Window& window, const DEVMODEW& mode) {
    return window.rect.left <= 0 && window.rect.top <= 0 &&
           window.rect.right >= static_cast<LONG>(mode.dmPelsWidth) &&
           window.rect.bottom >= static_cast<LONG>(mode.dmPelsHeight);
}

// On Windows a pop-up window that covers a changed display is what fullscreen is; SDL needs to be told.
void syncFullscreen(Window& window) {
    // All four conditions must hold. Comparing with sdlFullscreen makes repeated calls cheap and
    // keeps SDL from being switched when nothing changed.
    if (isHeadlessVideo()) return;
    const WindowManager& windows = manager();
    bool wanted = windows.displayModeSet && window.shown && (window.style & static_cast<LONG>(WS_POPUP)) &&
                  coversDisplayMode(window, windows.displayMode);
    if (wanted == window.sdlFullscreen) return;
    if (wanted) {
        SDL_DisplayMode desktop;
        SDL_DisplayMode mode{};
        mode.w = static_cast<int>(windows.displayMode.dmPelsWidth);
        mode.h = static_cast<int>(windows.displayMode.dmPelsHeight);
        // A mode of the desktop's own size uses desktop fullscreen; any other size first asks SDL
        // for that mode and goes exclusive. With a 1920×1080 desktop, a 1920×1080 mode takes the
        // first path and 800×600 the second.
        bool desktopSize =
            SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w == mode.w && desktop.h == mode.h;
        if (!desktopSize) SDL_SetWindowDisplayMode(window.sdl, &mode);
        if (SDL_SetWindowFullscreen(window.sdl, desktopSize ? SDL_WINDOW_FULLSCREEN_DESKTOP
                                                            : SDL_WINDOW_FULLSCREEN) != 0) {
            SDL_Log("Could not make the window fullscreen: %s", SDL_GetError());
            // sdlFullscreen stays false after a failure, so the next sync tries again.
            return;
        }
    } else {
        // Leaving fullscreen puts back the size and place kept in rect, which fullscreen did not
        // change.
        SDL_SetWindowFullscreen(window.sdl, 0);
        SDL_SetWindowSize(window.sdl, std::max<LONG>(1, width(window.rect)),
                          std::max<LONG>(1, height(window.rect)));
        SDL_SetWindowPosition(window.sdl, window.rect.left, window.rect.top);
    }
    window.sdlFullscreen = wanted;
}

// Negative sizes become zero in rect. The new rect is stored before SDL is touched, so a window
// that is fullscreen keeps its new geometry for when it leaves fullscreen.
void placeWindow(Window& window, int x, int y, int newWidth, int newHeight) {
    RECT old = window.rect;
    window.rect = {x, y, x + std::max(0, newWidth), y + std::max(0, newHeight)};
    bool resized = width(old) != width(window.rect) || height(old) != height(window.rect);
    bool moved = old.left != window.rect.left || old.top != window.rect.top;
    if (resized && isHeadlessVideo()) {
        // A size SDL refuses is not taken: the window keeps its place and size, as Windows keeps a
        // window within what it can show, and the caller sees that in the client rectangle.
        if (!recreateSdlWindow(window, window.sdlFormat)) {
            window.rect = old;
            return;
        }
    } else if (!window.sdlFullscreen) {
        // While fullscreen the SDL window is left alone; syncFullscreen below then decides, from
        // the new rect, whether it stays fullscreen.
        if (moved) SDL_SetWindowPosition(window.sdl, window.rect.left, window.rect.top);
        if (resized) SDL_SetWindowSize(window.sdl, std::max(1, newWidth), std::max(1, newHeight));
    }
    syncFullscreen(window);
    // WM_SIZE goes out only for a real size change, after the move and the fullscreen state are
    // settled, and never after a refused size.
    if (resized) sendMessage(window.handle, WM_SIZE, 0, packPoint(width(window.rect), height(window.rect)));
}

// WM_DESTROY is sent while the handle still resolves, so the procedure receives it. The window is
// looked up again afterwards, because the procedure runs arbitrary code. Its queued messages are
// dropped before the Window is freed by the erase.
void destroyWindow(HWND hWnd) {
    sendMessage(hWnd, WM_DESTROY, 0, 0);
    Window* window = findWindow(hWnd);
    if (!window) return;
    discardMessagesFor(hWnd);
    SDL_DestroyWindow(window->sdl);
    manager().windows.erase(reinterpret_cast<uintptr_t>(hWnd));
}

} // namespace

// The returned pointer stays valid until the window is erased in destroyWindow.
Window* findWindow(HWND hWnd) {
    auto& windows = manager().windows;
    auto found = windows.find(reinterpret_cast<uintptr_t>(hWnd));
    return found == windows.end() ? nullptr : found->second.get();
}

// A DC handle here carries the same number as its window's handle.
Window* findWindowForDC(HDC hdc) {
    return findWindow(reinterpret_cast<HWND>(hdc));
}

Window* findWindowBySdlId(Uint32 sdlWindowId) {
    // SDL window ids start at 1; 0 marks an event that belongs to no window.
    if (sdlWindowId == 0) return nullptr;
    for (auto& entry : manager().windows) {
        if (SDL_GetWindowID(entry.second->sdl) == sdlWindowId) return entry.second.get();
    }
    return nullptr;
}

LRESULT sendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = findWindow(hWnd);
    // An unknown or destroyed handle returns 0 without calling any procedure.
    if (!window) return 0;
    WNDPROC procedure = window->procedure;
    return procedure(hWnd, message, wParam, lParam);
}

// The new window is made before the old one is destroyed, so a failure leaves the window exactly
// as it was.
bool recreateSdlWindow(Window& window, int pixelFormat) {
    SDL_Window* fresh = createSdlWindow(window, pixelFormat);
    if (!fresh) return false;
    SDL_Window* old = window.sdl;
    // A GL context current on the old window is moved to the new one, so drawing goes on after the
    // swap.
    if (SDL_GL_GetCurrentWindow() == old && SDL_GL_GetCurrentContext())
        SDL_GL_MakeCurrent(fresh, SDL_GL_GetCurrentContext());
    window.sdl = fresh;
    window.sdlFormat = pixelFormat;
    // The new window starts windowed; syncFullscreen below makes it fullscreen again if the state
    // still calls for it.
    window.sdlFullscreen = false;
    SDL_DestroyWindow(old);
    syncFullscreen(window);
    return true;
}

// Returns true only when rect changed. The left and top corner is kept.
bool noteExternalResize(Window& window, int newWidth, int newHeight) {
    // Fullscreen sizes belong to SDL's presentation; the program's own resizes are already known.
    if (window.sdlFullscreen || (newWidth == width(window.rect) && newHeight == height(window.rect)))
        return false;
    window.rect.right = window.rect.left + newWidth;
    window.rect.bottom = window.rect.top + newHeight;
    return true;
}

void noteExternalMove(Window& window, int x, int y) {
    if (window.sdlFullscreen) return;
    LONG w = width(window.rect);
    LONG h = height(window.rect);
    window.rect = {x, y, x + w, y + h};
}

} // namespace platform

using platform::findWindow;
using platform::manager;
using platform::Window;

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
    // Only resource id 32512 with a null instance is known; every other name gives null.
    if (instance || !platform::isResourceId(name, 32512)) return nullptr;
    return reinterpret_cast<HICON>(&platform::systemIcon);
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
    if (instance || !platform::isResourceId(name, 32512)) return nullptr;
    return reinterpret_cast<HCURSOR>(&platform::arrowCursor);
}

ATOM RegisterClassExW(const WNDCLASSEXW* windowClass) {
    // Names in atom form (values up to 0xFFFF), empty names and names already registered are
    // refused with 0.
    if (!windowClass || windowClass->cbSize != sizeof(WNDCLASSEXW) || !windowClass->lpfnWndProc ||
        !windowClass->lpszClassName || reinterpret_cast<uintptr_t>(windowClass->lpszClassName) <= 0xFFFF)
        return 0;
    std::u16string name = windowClass->lpszClassName;
    auto& classes = manager().classes;
    if (name.empty() || classes.count(name)) return 0;
    classes[name] = windowClass->lpfnWndProc;
    // Classes are never removed, so atoms stay distinct: the first class gets 0xC001, the second
    // 0xC002.
    return static_cast<ATOM>(0xC000 + classes.size());
}

HWND CreateWindowExW(DWORD, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND, HMENU, HINSTANCE, LPVOID) {
    // Only class names given as strings can be found.
    if (!className || reinterpret_cast<uintptr_t>(className) <= 0xFFFF) return nullptr;
    auto& windows = manager();
    auto windowClass = windows.classes.find(className);
    if (windowClass == windows.classes.end() || !platform::startSdl(SDL_INIT_VIDEO)) return nullptr;
    auto window = std::make_unique<Window>();
    window->procedure = windowClass->second;
    window->title = windowName ? windowName : u"";
    window->style = static_cast<LONG>(style);
    window->rect = {x, y, x + std::max(0, width), y + std::max(0, height)};
    window->sdl = platform::createSdlWindow(*window, 0);
    // The handle is assigned only once the SDL window exists, so a failed creation uses up no id.
    // No creation message is sent.
    if (!window->sdl) return nullptr;
    HWND handle = reinterpret_cast<HWND>(windows.nextWindowId++);
    window->handle = handle;
    windows.windows[reinterpret_cast<uintptr_t>(handle)] = std::move(window);
    return handle;
}

BOOL ShowWindow(HWND hWnd, int showCommand) {
    Window* window = findWindow(hWnd);
    if (!window) return FALSE;
    BOOL wasShown = window->shown ? TRUE : FALSE;
    // Command 0 hides the window; any other command shows and raises it. Both paths return whether
    // the window was visible before.
    if (showCommand == 0) {
        SDL_HideWindow(window->sdl);
        window->shown = false;
        platform::syncFullscreen(*window);
        return wasShown;
    }
    SDL_ShowWindow(window->sdl);
    SDL_RaiseWindow(window->sdl);
    window->shown = true;
    platform::syncFullscreen(*window);
    // The first show sends the one WM_SIZE that creation skipped.
    if (!window->sizeSent) {
        window->sizeSent = true;
        platform::sendMessage(
            hWnd, WM_SIZE, 0,
            platform::packPoint(platform::width(window->rect), platform::height(window->rect)));
    }
    return wasShown;
}

BOOL UpdateWindow(HWND hWnd) {
    // Nothing is painted here; this only checks that the handle is valid.
    return findWindow(hWnd) ? TRUE : FALSE;
}

LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT message, WPARAM, LPARAM) {
    // WM_CLOSE is the only message given default handling; every other message returns 0.
    if (message == WM_CLOSE) platform::destroyWindow(hWnd);
    return 0;
}

LONG SetWindowLongW(HWND hWnd, int index, LONG newLong) {
    Window* window = findWindow(hWnd);
    // Only GWL_STYLE is stored; any other index changes nothing and returns 0.
    if (!window || index != GWL_STYLE) return 0;
    LONG previous = window->style;
    window->style = newLong;
    SDL_SetWindowBordered(window->sdl, (newLong & static_cast<LONG>(WS_POPUP)) ? SDL_FALSE : SDL_TRUE);
    // Fullscreen depends on WS_POPUP, so a style change can enter or leave it.
    platform::syncFullscreen(*window);
    return previous;
}

BOOL GetWindowRect(HWND hWnd, RECT* rect) {
    Window* window = findWindow(hWnd);
    if (!window || !rect) return FALSE;
    *rect = window->rect;
    return TRUE;
}

BOOL GetClientRect(HWND hWnd, RECT* rect) {
    Window* window = findWindow(hWnd);
    if (!window || !rect) return FALSE;
    *rect = {0, 0, platform::width(window->rect), platform::height(window->rect)};
    return TRUE;
}

BOOL MoveWindow(HWND hWnd, int x, int y, int width, int height, BOOL) {
    Window* window = findWindow(hWnd);
    if (!window) return FALSE;
    platform::placeWindow(*window, x, y, width, height);
    return TRUE;
}

BOOL SetWindowPos(HWND hWnd, HWND, int x, int y, int width, int height, UINT flags) {
    Window* window = findWindow(hWnd);
    if (!window) return FALSE;
    // Of the flags, only SWP_NOMOVE is read: it keeps the current left and top.
    if (flags & SWP_NOMOVE) {
        x = window->rect.left;
        y = window->rect.top;
    }
    platform::placeWindow(*window, x, y, width, height);
    return TRUE;
}

BOOL ClientToScreen(HWND hWnd, POINT* point) {
    Window* window = findWindow(hWnd);
    if (!window || !point) return FALSE;
    // The client origin is the window's top-left corner.
    point->x += window->rect.left;
    point->y += window->rect.top;
    return TRUE;
}

int ShowCursor(BOOL show) {
    int& count = manager().cursorDisplayCount;
    count += show ? 1 : -1;
    // SDL is only told once video is running.
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(count >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return count;
}

BOOL SetCursorPos(int x, int y) {
    if (!platform::startSdl(SDL_INIT_VIDEO)) return FALSE;
    for (auto& entry : manager().windows) {
        const Window& window = *entry.second;
        // Windows are searched in handle order, and the right and bottom edges are excluded. For a
        // window at {100,50,740,530}, the point (110,60) warps to (10,10) inside it. A point
        // inside no shown window warps in global coordinates.
        if (window.shown && x >= window.rect.left && x < window.rect.right && y >= window.rect.top &&
            y < window.rect.bottom) {
            SDL_WarpMouseInWindow(window.sdl, x - window.rect.left, y - window.rect.top);
            // The offscreen driver reports its warps for no window at all.
            if (platform::isHeadlessVideo())
                platform::queueMouseMove(window, x - window.rect.left, y - window.rect.top);
            return TRUE;
        }
    }
    return SDL_WarpMouseGlobal(x, y) == 0 ? TRUE : FALSE;
}

BOOL EnumDisplaySettingsW(LPCWSTR deviceName, DWORD modeNum, DEVMODEW* devMode) {
    // Only the primary display's current settings are known, and dmSize must match the structure.
    if (deviceName || modeNum != ENUM_CURRENT_SETTINGS || !devMode || devMode->dmSize != sizeof(DEVMODEW))
        return FALSE;
    if (manager().displayModeSet) {
        *devMode = manager().displayMode;
        return TRUE;
    }
    SDL_DisplayMode mode;
    if (!platform::startSdl(SDL_INIT_VIDEO) || SDL_GetDesktopDisplayMode(0, &mode) != 0) return FALSE;
    devMode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    // SDL gives bytes per pixel, so 4 bytes gives 32 bits.
    devMode->dmBitsPerPel = SDL_BYTESPERPIXEL(mode.format) * 8;
    devMode->dmPelsWidth = static_cast<DWORD>(mode.w);
    devMode->dmPelsHeight = static_cast<DWORD>(mode.h);
    devMode->dmDisplayFrequency = static_cast<DWORD>(mode.refresh_rate);
    return TRUE;
}

LONG ChangeDisplaySettingsW(DEVMODEW* devMode, DWORD) {
    auto& windows = manager();
    if (devMode) {
        DEVMODEW current{};
        current.dmSize = sizeof(DEVMODEW);
        // The current settings are read through EnumDisplaySettingsW, so they include an earlier
        // change; successive changes therefore build on one another.
        if (devMode->dmSize != sizeof(DEVMODEW) ||
            !EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &current))
            return DISP_CHANGE_BADMODE;
        // Only flagged fields replace current values. A request of 800×600 with DM_PELSWIDTH and
        // DM_PELSHEIGHT keeps the present bit depth and frequency.
        if (devMode->dmFields & DM_BITSPERPEL) current.dmBitsPerPel = devMode->dmBitsPerPel;
        if (devMode->dmFields & DM_PELSWIDTH) current.dmPelsWidth = devMode->dmPelsWidth;
        if (devMode->dmFields & DM_PELSHEIGHT) current.dmPelsHeight = devMode->dmPelsHeight;
        if (devMode->dmFields & DM_DISPLAYFREQUENCY) current.dmDisplayFrequency = devMode->dmDisplayFrequency;
        if (current.dmPelsWidth == 0 || current.dmPelsHeight == 0) return DISP_CHANGE_BADMODE;
        windows.displayMode = current;
        windows.displayModeSet = true;
    } else {
        // Null returns to the desktop mode.
        windows.displayModeSet = false;
    }
    // A mode change can make any pop-up cover or stop covering the display, so every window is
    // re-checked.
    for (auto& entry : windows.windows) platform::syncFullscreen(*entry.second);
    return DISP_CHANGE_SUCCESSFUL;
}
