/*
 * Checks that the Windows window, display and WGL calls the engine's core makes behave as that
 * code expects when they are answered through SDL, with software GL. GLWindow builds a window with
 * a current GL context in the same steps as the core: pixel format, then context, then making it
 * current. Its destructor undoes them in the reverse order. The tests drive each call and compare
 * results, window sizes and the messages the test window received with fixed values. Tests that
 * change shared state put it back before they end: the display mode, the test window's messages
 * and the windows they make.
 */
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <string>
#include <vector>

#include "TestWindow.h"

using PlatformTest::dispatchPending;
using PlatformTest::Message;
using PlatformTest::received;
using PlatformTest::TestWindow;

namespace {

// The descriptor the engine's core asks with.
PIXELFORMATDESCRIPTOR engineDescriptor() {
    // The descriptor is zeroed first so every field not set here is 0; nSize must hold the struct
    // size. It asks for 24 colour bits, 16 depth bits and 8 accumulation bits per channel.
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof(pfd);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    pfd.cDepthBits = 16;
    pfd.cAccumBits = 24;
    pfd.cAccumRedBits = pfd.cAccumGreenBits = pfd.cAccumBlueBits = pfd.cAccumAlphaBits = 8;
    pfd.iLayerType = PFD_MAIN_PLANE;
    return pfd;
}

// A window with a GL context current on it, made the way the engine's core makes it.
struct GLWindow : TestWindow {
    // A format of 0 lets ChoosePixelFormat pick one from the descriptor; a nonzero format, such as
    // one found by wglChoosePixelFormatARB, is set as given.
    explicit GLWindow(int format = 0) {
        hdc = GetDC(hwnd);
        PIXELFORMATDESCRIPTOR pfd = engineDescriptor();
        if (format == 0) format = ChoosePixelFormat(hdc, &pfd);
        EXPECT_EQ(SetPixelFormat(hdc, format, &pfd), TRUE) << "format " << format << ": " << SDL_GetError();
        context = wglCreateContext(hdc);
        EXPECT_NE(context, nullptr) << SDL_GetError();
        // Creating a context alone must not make it current, so any context found current later
        // comes from the wglMakeCurrent below.
        EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr) << "a new context must not be current yet";
        EXPECT_EQ(wglMakeCurrent(hdc, context), TRUE) << SDL_GetError();
    }
    // The context is made not current before it is deleted, and the device context is released
    // last.
    ~GLWindow() {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(context);
        ReleaseDC(hwnd, hdc);
    }

    HDC hdc = nullptr;
    HGLRC context = nullptr;
};

// glGetString gives null without a current context or for an unknown name; an empty string is
// returned then, because a std::string cannot be built from null.
std::string glText(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// The colour read back at a pixel after clearing the whole given area red.
std::vector<GLubyte> clearRedAndRead(int width, int height, int x, int y) {
    glViewport(0, 0, width, height);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The buffer starts as 7s so that a read which writes nothing cannot match a real colour.
    std::vector<GLubyte> pixel = {7, 7, 7, 7};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
}

} // namespace

TEST(WinApiWindow, CoreStyleSetUpGivesACurrentCompatibilityContext) {
    GLWindow window;
    ASSERT_EQ(SDL_GL_GetCurrentContext() != nullptr, true);
    // llvmpipe, a software renderer, is the expected renderer here.
    EXPECT_NE(glText(GL_RENDERER).find("llvmpipe"), std::string::npos) << glText(GL_RENDERER);
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    // A zero core bit in the profile mask means a compatibility context, which the fixed-function
    // calls below need.
    EXPECT_EQ(profile & GL_CONTEXT_CORE_PROFILE_BIT, 0) << glText(GL_VERSION);
    // Fixed-function calls work only outside a core profile.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << glText(GL_VERSION);
    EXPECT_EQ(clearRedAndRead(320, 200, 10, 10), (std::vector<GLubyte>{255, 0, 0, 255}));
    EXPECT_EQ(SwapBuffers(window.hdc), TRUE);

    auto swapInterval = reinterpret_cast<PFNWGLSWAPINTERVALEXTPROC>(wglGetProcAddress("wglSwapIntervalEXT"));
    auto getSwapInterval =
        reinterpret_cast<PFNWGLGETSWAPINTERVALEXTPROC>(wglGetProcAddress("wglGetSwapIntervalEXT"));
    ASSERT_NE(swapInterval, nullptr);
    ASSERT_NE(getSwapInterval, nullptr);
    // The driver may refuse interval 0; the getter is checked only when the setter accepted it.
    if (swapInterval(0)) {
        EXPECT_EQ(getSwapInterval(), 0);
    }
    EXPECT_NE(wglGetProcAddress("wglChoosePixelFormatARB"), nullptr);
    EXPECT_NE(wglGetProcAddress("glGenBuffers"), nullptr);
    EXPECT_EQ(wglGetProcAddress("wglNoSuchExtensionEXT"), nullptr);

    // With no context current, extension lookups return null and SwapBuffers fails.
    wglMakeCurrent(nullptr, nullptr);
    EXPECT_EQ(wglGetProcAddress("wglSwapIntervalEXT"), nullptr) << "no context is current";
    EXPECT_EQ(SwapBuffers(window.hdc), FALSE);
}

TEST(WinApiWindow, ResizingSendsSizeAndGivesTheDrawableTheNewSize) {
    GLWindow window;
    HGLRC context = window.context;
    SDL_GLContext sdlContext = SDL_GL_GetCurrentContext();

    // The engine's windowed resize: keep the corner, grow the client area to the wanted size.
    RECT outer, client;
    ASSERT_TRUE(GetWindowRect(window.hwnd, &outer));
    ASSERT_TRUE(GetClientRect(window.hwnd, &client));
    // The frame size is the outer size minus the client size. Adding it to the wanted client size
    // gives an outer size: with a 20-pixel frame, a 500-wide client needs an outer width of 520.
    int width = (outer.right - outer.left) - client.right + 500;
    int height = (outer.bottom - outer.top) - client.bottom + 400;
    ASSERT_TRUE(MoveWindow(window.hwnd, outer.left, outer.top, width, height, TRUE));

    // WM_SIZE is sent during the call, before any message is taken.
    std::vector<Message> expected = {{window.hwnd, WM_SIZE, 0, (400 << 16) | 500}};
    // lParam packs the height into the high word and the width into the low word: (400 << 16) |
    // 500 = 26214900.
    EXPECT_EQ(received(), expected);
    ASSERT_TRUE(GetClientRect(window.hwnd, &client));
    EXPECT_EQ(client.right, 500);
    EXPECT_EQ(client.bottom, 400);
    ASSERT_TRUE(GetWindowRect(window.hwnd, &outer));
    // MoveWindow was given the old corner, so only the size changes.
    EXPECT_EQ(outer.left, 30);
    EXPECT_EQ(outer.top, 40);

    EXPECT_EQ(SDL_GL_GetCurrentContext(), sdlContext) << "the same context stays current";
    // The frame after the resize draws at the new size (with x11 software GL the swap brings it in).
    EXPECT_EQ(SwapBuffers(window.hdc), TRUE);
    // Pixel 490,390 lies in the last 10 pixels of the 500x400 area, so it reads red only if the
    // drawable took the new size.
    EXPECT_EQ(clearRedAndRead(500, 400, 490, 390), (std::vector<GLubyte>{255, 0, 0, 255}));

    // The fullscreen branch sizes without moving.
    received().clear();
    // SWP_NOMOVE makes the 0,0 position ignored, so the left edge stays at 30 and the right edge
    // is 30 + 640 = 670.
    ASSERT_TRUE(
        SetWindowPos(window.hwnd, nullptr, 0, 0, 640, 480, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
    expected = {{window.hwnd, WM_SIZE, 0, (480 << 16) | 640}};
    EXPECT_EQ(received(), expected);
    ASSERT_TRUE(GetWindowRect(window.hwnd, &outer));
    EXPECT_EQ(outer.left, 30);
    EXPECT_EQ(outer.right, 670);
    EXPECT_EQ(SwapBuffers(window.hdc), TRUE);
    EXPECT_EQ(clearRedAndRead(640, 480, 630, 470), (std::vector<GLubyte>{255, 0, 0, 255}));

    // Same size again: nothing to tell.
    received().clear();
    // Asking for the current size sends no WM_SIZE, and making the same context current again
    // still succeeds.
    ASSERT_TRUE(MoveWindow(window.hwnd, 30, 40, 640, 480, TRUE));
    EXPECT_TRUE(received().empty());
    EXPECT_EQ(wglMakeCurrent(window.hdc, context), TRUE);

    // A size SDL refuses is not taken: the client area keeps its size, and drawing goes on.
    SetWindowPos(window.hwnd, nullptr, 0, 0, 100000, 480, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(received().empty());
    ASSERT_TRUE(GetClientRect(window.hwnd, &client));
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    EXPECT_EQ(SwapBuffers(window.hdc), TRUE);
}

TEST(WinApiWindow, MultisampleFormatFromTheArbQueryGivesSamples) {
    // The wglChoosePixelFormatARB entry point is only found while a context is current, so a
    // throwaway window and context are made just to query a format.
    TestWindow probe;
    HDC hdc = GetDC(probe.hwnd);
    PIXELFORMATDESCRIPTOR pfd = engineDescriptor();
    ASSERT_EQ(SetPixelFormat(hdc, ChoosePixelFormat(hdc, &pfd), &pfd), TRUE);
    HGLRC context = wglCreateContext(hdc);
    ASSERT_TRUE(wglMakeCurrent(hdc, context));
    auto choose =
        reinterpret_cast<PFNWGLCHOOSEPIXELFORMATARBPROC>(wglGetProcAddress("wglChoosePixelFormatARB"));
    ASSERT_NE(choose, nullptr);
    // The attributes are name/value pairs ending in 0; the last two ask for one sample buffer with
    // 4 samples.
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
                              4,
                              0};
    const FLOAT noFloats[] = {0, 0};
    int format = 0;
    UINT count = 0;
    // At most one format is asked for, so a count of 1 means a match was found.
    ASSERT_TRUE(choose(hdc, attributes, noFloats, 1, &format, &count));
    ASSERT_EQ(count, 1u);
    // The probe context is released and deleted first, because the GLWindow constructor expects no
    // context to be current.
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context);

    GLWindow window(format);
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    // GL_SAMPLES reports 4 only if the chosen multisample format reached the new context.
    EXPECT_EQ(samples, 4) << "format " << format;
    EXPECT_EQ(clearRedAndRead(320, 200, 10, 10), (std::vector<GLubyte>{255, 0, 0, 255}));
}

TEST(WinApiWindow, FirstShowSendsTheCreationSizeOnce) {
    // The style has no WS_VISIBLE, so the window starts hidden.
    HWND hwnd = CreateWindowExW(WS_EX_APPWINDOW, PlatformTest::registerTestClass(), u"Show", WS_SYSMENU, 0, 0,
                                640, 480, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(hwnd, nullptr);
    received().clear();
    // ShowWindow returns the earlier visibility, so FALSE on the first show. That show sends
    // WM_SIZE with the 640x480 creation size, and the second show sends nothing more.
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOWDEFAULT));
    EXPECT_TRUE(UpdateWindow(hwnd));
    EXPECT_TRUE(ShowWindow(hwnd, SW_SHOW)) << "was already visible";
    std::vector<Message> expected = {{hwnd, WM_SIZE, 0, (480 << 16) | 640}};
    EXPECT_EQ(received(), expected);
    // The default handling of WM_CLOSE destroys the window. The pending messages are then
    // dispatched and cleared so the next test starts with an empty list.
    DefWindowProcW(hwnd, WM_CLOSE, 0, 0);
    dispatchPending();
    received().clear();
}

TEST(WinApiWindow, DisplaySettingsReportTheDesktopAndTheFullscreenModeWhileSet) {
    TestWindow window(0, 0, 640, 480);
    SDL_DisplayMode desktop;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0) << SDL_GetError();

    DEVMODEW mode{};
    mode.dmSize = sizeof(mode);
    ASSERT_TRUE(EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_EQ(mode.dmPelsWidth, static_cast<DWORD>(desktop.w));
    EXPECT_EQ(mode.dmPelsHeight, static_cast<DWORD>(desktop.h));
    DEVMODEW unsized{};
    // A DEVMODEW whose dmSize is 0 is refused.
    EXPECT_FALSE(EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &unsized)) << "dmSize must be set";

    // The engine's fullscreen switch.
    EXPECT_EQ(SetWindowLongW(window.hwnd, GWL_STYLE, WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN),
              static_cast<LONG>(WS_SYSMENU));
    ShowWindow(window.hwnd, SW_SHOW);
    DEVMODEW wanted{};
    wanted.dmSize = sizeof(wanted);
    wanted.dmPelsWidth = 800;
    wanted.dmPelsHeight = 600;
    wanted.dmBitsPerPel = 32;
    wanted.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    // CDS_FULLSCREEN changes the mode only for now; the reported current settings show 800x600 at
    // 32 bits until it is undone.
    EXPECT_EQ(ChangeDisplaySettingsW(&wanted, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    ASSERT_TRUE(
        SetWindowPos(window.hwnd, nullptr, 0, 0, 800, 600, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
    RECT client;
    ASSERT_TRUE(GetClientRect(window.hwnd, &client));
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    ASSERT_TRUE(EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_EQ(mode.dmPelsWidth, 800u);
    EXPECT_EQ(mode.dmPelsHeight, 600u);
    EXPECT_EQ(mode.dmBitsPerPel, 32u);

    // A null mode with flags 0 brings back the desktop mode read at the start.
    EXPECT_EQ(ChangeDisplaySettingsW(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    ASSERT_TRUE(EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_EQ(mode.dmPelsWidth, static_cast<DWORD>(desktop.w));
}

TEST(WinApiWindow, ShowCursorKeepsTheSystemDisplayCount) {
    TestWindow window;
    // The display count starts at 0 and each hide takes 1 from it. The cursor shows only while the
    // count is 0 or more, so two hides need two shows.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE) << "hidden twice needs showing twice";
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST(WinApiWindow, CursorWarpIsInScreenCoordinatesAndReportsAMove) {
    TestWindow window(30, 40);
    POINT point = {100, 20};
    // The client area's origin is at screen 30,40, so client 100,20 becomes screen 130,60.
    ASSERT_TRUE(ClientToScreen(window.hwnd, &point));
    EXPECT_EQ(point.x, 130);
    EXPECT_EQ(point.y, 60);
    ASSERT_TRUE(SetCursorPos(point.x, point.y));
    dispatchPending();
    ASSERT_FALSE(received().empty());
    // The move is reported in client coordinates: (20 << 16) | 100.
    EXPECT_EQ(received().back(), (Message{window.hwnd, WM_MOUSEMOVE, 0, (20 << 16) | 100}));
}
