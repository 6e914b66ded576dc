// A window of the Windows stand-in for tests: registered under a test class whose procedure records every
// message it receives and behaves as the engine's does for closing (default handling, quit on destroy).
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "WinApi.h"
#include "WinApiInternal.h"

namespace PlatformTest {

struct Message {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;

    bool operator==(const Message& other) const {
        return message == other.message && wParam == other.wParam && lParam == other.lParam;
    }
};

inline void PrintTo(const Message& m, std::ostream* out) {
    *out << "{msg 0x" << std::hex << m.message << ", wParam 0x" << m.wParam << ", lParam 0x" << m.lParam
         << std::dec << "}";
}

// Messages the test procedure received, in order.
inline std::vector<Message>& received() {
    static std::vector<Message> messages;
    return messages;
}

// Lets a test act inside the procedure (as the engine's key-down look-ahead does); null for none.
using Hook = bool (*)(HWND, UINT, WPARAM, LPARAM);
inline Hook& procedureHook() {
    static Hook hook = nullptr;
    return hook;
}

inline LRESULT CALLBACK recordingProcedure(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    received().push_back({hWnd, message, wParam, lParam});
    if (procedureHook() && procedureHook()(hWnd, message, wParam, lParam)) return 0;
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hWnd, message, wParam, lParam);
}

inline const char16_t* registerTestClass() {
    static const char16_t* name = u"PLATFORMTEST";
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = recordingProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = name;
    RegisterClassExW(&windowClass); // 0 once the class exists, which is fine
    return name;
}

// Takes and dispatches every pending message, as the application's loop would over several passes.
inline void dispatchPending() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// A shown window at (x, y); destroyed, and every message left over dropped, at the end of the test.
class TestWindow {
public:
    TestWindow(int x = 30, int y = 40, int width = 320, int height = 200, DWORD style = WS_SYSMENU) {
        hwnd = CreateWindowExW(WS_EX_APPWINDOW, registerTestClass(), u"Platform test", style, x, y, width,
                               height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (hwnd) ShowWindow(hwnd, SW_SHOW);
        dispatchPending();
        received().clear();
    }
    ~TestWindow() {
        procedureHook() = nullptr;
        if (platform::findWindow(hwnd)) DefWindowProcW(hwnd, WM_CLOSE, 0, 0);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        received().clear();
    }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    // The SDL window behind it now (a resize with the offscreen driver replaces it).
    Uint32 sdlId() const { return SDL_GetWindowID(platform::findWindow(hwnd)->sdl); }

    HWND hwnd;
};

} // namespace PlatformTest
