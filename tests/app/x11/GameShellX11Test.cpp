// The sample game in a real X window: a program of its own, run by the x11-labelled CTest entry under
// the Xvfb it starts. xdotool types a line into the console; the test checks the log and saves the
// window's picture (the screenshot in the README). It fails rather than skips without an X window.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "FacetImage.h"
#include "FacetTemplateApp.h"
#include "TestFolder.h"
#include "WinApiInternal.h"
#include "terminal.h"
#include "win32/FacetView.h"

namespace {

bool onX11() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return driver && std::string(driver) == "x11" && std::getenv("DISPLAY");
}

// The program's loop (one message, then a frame) until done() holds; false when it still does not
// after the deadline, which only a broken program reaches (a loaded machine takes seconds, not a
// minute).
template <class Done> bool runUntil(FacetTemplateApp* application, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        MSG msg;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (!application->Update()) return false;
    }
    return true;
}

} // namespace

TEST(GameShellX11, TypingIntoTheConsoleOfTheSampleRoom) {
    ASSERT_TRUE(onX11()) << "needs SDL_VIDEODRIVER=x11 and a DISPLAY; the x11-labelled test gives both";
    FacetTest::TestFolder folder;
    std::filesystem::copy(BRINDLEWICK_GAME_DIR, folder.path(), std::filesystem::copy_options::recursive);

    // As in the program, the view and the application stay until the process ends.
    static Facet::FacetView* view = nullptr;
    static FacetTemplateApp* application = nullptr;
    view = new Facet::FacetView(GetModuleHandleW(nullptr), SW_SHOWDEFAULT, u"Brindlewick");
    application = new FacetTemplateApp(view);
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    platform::Window* window = platform::findWindow(view->hWnd);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window->sdl, &info)) << SDL_GetError();
    std::string xWindow = std::to_string(static_cast<unsigned long>(info.info.x11.window));

    // A few frames drawn with the window shown, so that it is mapped before it is focused.
    int frames = 0;
    ASSERT_TRUE(runUntil(application, [&] {
        return (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_SHOWN) && ++frames > 3;
    })) << "the window is never shown";
    std::string command = "xdotool windowfocus --sync " + xWindow +
                          " && xdotool key --delay 40 Tab && xdotool type --delay 40 'debugPrint(6*7)'" +
                          " && xdotool key --delay 40 Return";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // The keys wait in the X connection until the loop reads them; the line is run once Return is.
    const std::string expected = "> debugPrint(6*7)\n42\n";
    std::string log;
    EXPECT_TRUE(runUntil(application, [&] {
        log = folder.readFile("debug_log.txt");
        return log.find(expected) != std::string::npos;
    })) << log;
    ASSERT_NE(terminal_auto::singleton(), nullptr);
    EXPECT_FALSE(terminal_auto::singleton()->hidden);
    // A few frames more, so that the picture below shows the console with the answer.
    frames = 0;
    ASSERT_TRUE(runUntil(application, [&] { return ++frames > 3; }));

    // The last frame, as the window shows it.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    ASSERT_EQ(viewport[2], 1280);
    ASSERT_EQ(viewport[3], 800);
    Facet::Image shot(viewport[2], viewport[3], 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, viewport[2], viewport[3], GL_RGBA, GL_UNSIGNED_BYTE, shot.getPixels());
    // A picture with more than the clear colour in it.
    bool varied = false;
    const unsigned char* pixels = reinterpret_cast<const unsigned char*>(shot.getPixels());
    for (size_t i = 4; i < static_cast<size_t>(viewport[2]) * viewport[3] * 4 && !varied; i += 4)
        varied = std::memcmp(pixels, pixels + i, 3) != 0;
    EXPECT_TRUE(varied) << "the frame is one colour";
    for (size_t i = 3; i < static_cast<size_t>(viewport[2]) * viewport[3] * 4; i += 4)
        shot.getPixels()[i] = static_cast<char>(255);
    EXPECT_TRUE(shot.savePNG(BRINDLEWICK_SCREENSHOT)) << BRINDLEWICK_SCREENSHOT;
}
