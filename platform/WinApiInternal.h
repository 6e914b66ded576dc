// What the files of the Windows stand-in share among themselves: the window records, SDL start-up, text
// conversion and the key translation. Only platform/ and its tests include it.
#pragma once

#include "WinApi.h"

#include <SDL.h>

#include <string>

namespace platform {

struct Window {
    HWND handle = nullptr;
    WNDPROC procedure = nullptr;
    std::u16string title;
    LONG style = 0;
    // The window's place on the screen as the program set it; also its client area (no frame).
    RECT rect{};
    SDL_Window* sdl = nullptr;
    // The pixel format the SDL window was created for (0: none set yet, created as format 1).
    int sdlFormat = 0;
    int pixelFormat = 0;
    bool shown = false;
    bool sizeSent = false;
    bool sdlFullscreen = false;
};

// Starts an SDL subsystem once; false when it cannot start.
bool startSdl(Uint32 subsystem);
// The offscreen driver: no display to take over, and a GL surface keeps its creation size.
bool isHeadlessVideo();

Window* findWindow(HWND hWnd);
Window* findWindowForDC(HDC hdc);
Window* findWindowBySdlId(Uint32 sdlWindowId);
LRESULT sendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// Creates a fresh SDL window for the given pixel format at the window's place, keeps the current GL
// context current on it, and drops the old one. False (old window kept) when SDL cannot create it.
bool recreateSdlWindow(Window& window, int pixelFormat);
// Takes a size SDL reports for a window that the user or the window manager resized; true when it is
// news to the program, which then gets a WM_SIZE.
bool noteExternalResize(Window& window, int width, int height);
void noteExternalMove(Window& window, int x, int y);

// SDL's GL attributes for a pixel format (0 counts as format 1); set before an SDL window is created.
void setGLAttributesForPixelFormat(int format);

// Queues the WM_MOUSEMOVE of the pointer at a client position of the window.
void queueMouseMove(const Window& window, int x, int y);
// Removes every queued message of a window that is being destroyed.
void discardMessagesFor(HWND hWnd);

std::string utf8FromWide(const WCHAR* text);
std::u16string wideFromUtf8(const char* text);

struct VirtualKey {
    int code = 0; // 0: the key has no virtual-key code
    bool extended = false;
};
VirtualKey virtualKeyFor(const SDL_Keysym& key);
// The character Windows makes for a key that SDL reports no text for (Return, Backspace, Ctrl+letter...);
// 0 when there is none.
char16_t controlCharacterFor(int virtualKey, Uint16 modifiers);

LPARAM packPoint(int x, int y);

} // namespace platform
