/*
 * Runs the Win32 core in the test harness and checks what it builds and how its loop behaves. The
 * checks cover the OpenGL context and viewport at start-up, and the frame limiter and frame-rate
 * counter timed by the harness's manual clock. They also cover shutdown after a close message,
 * multisampling, switching the display to fullscreen and back, and starting a thread. The helpers
 * read state back from OpenGL and from the display settings, so each check compares the core's
 * work with what the system really holds.
 */
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "FacetCoreServices.h"
#include "FacetModule.h"
#include "Win32CoreHarness.h"
#include "WinApiInternal.h"
#include "opengl/FacetGLRenderer.h"

using FacetTest::CoreOptions;
using FacetTest::Win32CoreHarness;

namespace {

// glGetString returns null when no context is current. Mapping that to an empty string avoids
// building a std::string from a null pointer.
std::string glText(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

std::vector<GLint> viewport() {
    // Starts at -1 so a query that writes nothing stands out against any real viewport.
    std::vector<GLint> box(4, -1);
    glGetIntegerv(GL_VIEWPORT, box.data());
    return box;
}

DEVMODEW displayMode() {
    DEVMODEW mode{};
    // EnumDisplaySettingsW needs dmSize filled in, and a null device name means the current
    // display. If the call fails, the mode stays zeroed apart from dmSize.
    mode.dmSize = sizeof(mode);
    EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    return mode;
}

} // namespace

TEST(Win32Core, StartUpLeavesACompatibilityContextSizedToTheClientArea) {
    Win32CoreHarness harness(CoreOptions{320, 240});
    // The renderer string must name llvmpipe, the software rasterizer. The profile mask must lack
    // the core bit, which makes this a compatibility context.
    EXPECT_NE(glText(GL_RENDERER).find("llvmpipe"), std::string::npos) << glText(GL_RENDERER);
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_EQ(profile & GL_CONTEXT_CORE_PROFILE_BIT, 0) << glText(GL_VERSION);

    RECT client{};
    ASSERT_TRUE(GetClientRect(harness.window(), &client));
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 240);
    EXPECT_EQ(viewport(), (std::vector<GLint>{0, 0, 320, 240}));
    EXPECT_EQ(harness.renderer()->getXRes(), 320);
    EXPECT_EQ(harness.renderer()->getYRes(), 240);

    // The GLSL module is installed through the services, which hand it to the renderer.
    ASSERT_EQ(harness.renderer()->shaderModules.size(), 1u);
    EXPECT_TRUE(harness.renderer()->shaderModules[0]->acceptsExtension("frag"));

    // A frame clears to the renderer's clear colour.
    EXPECT_TRUE(harness.core->Update());
    harness.renderer()->BeginRender();
    // The pixel is seeded with 7 so a read that writes nothing cannot pass as the clear colour.
    // (160, 120) is the centre of the 320 x 240 frame.
    GLubyte pixel[4] = {7, 7, 7, 7};
    glReadPixels(160, 120, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 51) << "0.2 of 255";
    EXPECT_EQ(pixel[1], 51);
    EXPECT_EQ(pixel[2], 51);
}

TEST(Win32Core, FrameLimiterHoldsThirtyFramesPerSecondOnTheSystemTickCount) {
    Win32CoreHarness harness(CoreOptions{});
    platform::ManualClock& clock = harness.clock;
    std::vector<unsigned int> elapsed;
    // Each pass of the loop takes 10 ms of work before its frame.
    auto frame = [&] {
        clock.now += 10;
        EXPECT_TRUE(harness.pass());
        // Converts seconds to whole milliseconds, rounding to the nearest by adding 0.5 before the
        // cast.
        elapsed.push_back(static_cast<unsigned int>(harness.core->getElapsed() * 1000 + 0.5));
    };
    for (int i = 0; i < 5; i++) frame();
    // The first frame's elapsed time counts from 0 and is capped; the limiter's reading before a sleep is
    // the next frame's reference, so sleeps alternate between 23 ms and none at a 33 ms interval.
    EXPECT_EQ(elapsed, (std::vector<unsigned int>{1000, 10, 33, 10, 33}));
    // Each 23 ms sleep is the 33 ms interval less the 10 ms of work. The frame after a sleep
    // already measures 33 ms, so it does not sleep.
    EXPECT_EQ(clock.sleeps, (std::vector<uint32_t>{23, 0, 23, 0}));

    // The first frame recounted (1); the next recount comes with the first frame more than 999 ms after
    // it: pass 49, 1032 ms later, having counted passes 2 to 49.
    EXPECT_EQ(harness.core->getFPS(), 1);
    while (elapsed.size() < 48) frame();
    EXPECT_EQ(harness.core->getFPS(), 1);
    frame();
    EXPECT_EQ(harness.core->getFPS(), 48);

    // Whatever the size of the gap, the elapsed time is capped at 1.0, like the first frame's.
    clock.now += 5000;
    EXPECT_TRUE(harness.pass());
    EXPECT_DOUBLE_EQ(harness.core->getElapsed(), 1.0) << "a stall reports one second";
}

TEST(Win32Core, ClosingTheWindowStopsTheCoreAndEndsTheLoop) {
    Win32CoreHarness harness(CoreOptions{});
    ASSERT_TRUE(PostMessageW(harness.window(), WM_CLOSE, 0, 0));
    EXPECT_FALSE(harness.pass()) << "the frame after the close message";
    EXPECT_EQ(platform::findWindow(harness.window()), nullptr) << "the default handling destroyed the window";
    harness.runUntilIdle();
    EXPECT_EQ(harness.quitCode, 0) << "the destroy message posts quit with code 0";
    size_t sleeps = harness.clock.sleeps.size();
    // Update on a stopped core returns false before the limiter can sleep.
    EXPECT_FALSE(harness.core->Update());
    EXPECT_EQ(harness.clock.sleeps.size(), sleeps) << "a stopped core does nothing";
}

TEST(Win32Core, AntiAliasingLevelMakesTheContextMultisampled) {
    // The 4 in the options is the anti-aliasing level the test is named for, asking for a
    // four-sample context.
    Win32CoreHarness harness(CoreOptions{320, 240, false, 4});
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    EXPECT_EQ(samples, 4);
    EXPECT_TRUE(glIsEnabled(GL_MULTISAMPLE));
    EXPECT_EQ(viewport(), (std::vector<GLint>{0, 0, 320, 240}));
    EXPECT_TRUE(harness.core->Update());
}

TEST(Win32Core, VideoModeSwitchesToFullscreenAndBack) {
    // The desktop mode is read before the harness starts, so the return to windowed can be
    // compared with it.
    DEVMODEW desktop = displayMode();
    Win32CoreHarness harness(CoreOptions{});
    // Going fullscreen at 800 x 600 changes the display mode itself, at 32 bits per pixel, and
    // turns the window into a borderless popup.
    harness.core->setVideoMode(800, 600, true, false, 0, 0);
    DEVMODEW mode = displayMode();
    EXPECT_EQ(mode.dmPelsWidth, 800u);
    EXPECT_EQ(mode.dmPelsHeight, 600u);
    EXPECT_EQ(mode.dmBitsPerPel, 32u);
    LONG style = platform::findWindow(harness.window())->style;
    EXPECT_EQ(static_cast<DWORD>(style), WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    EXPECT_EQ(viewport(), (std::vector<GLint>{0, 0, 800, 600}));
    EXPECT_FALSE(glText(GL_RENDERER).empty()) << "the context made anew is current";
    EXPECT_TRUE(harness.core->Update());

    // Going back to windowed restores the desktop mode and sizes the client area, not the whole
    // window, to 640 x 480.
    harness.core->setVideoMode(640, 480, false, false, 0, 0);
    mode = displayMode();
    EXPECT_EQ(mode.dmPelsWidth, desktop.dmPelsWidth);
    EXPECT_EQ(mode.dmPelsHeight, desktop.dmPelsHeight);
    RECT client{};
    ASSERT_TRUE(GetClientRect(harness.window(), &client));
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    EXPECT_EQ(viewport(), (std::vector<GLint>{0, 0, 640, 480}));
}

TEST(Win32Core, ThreadRunsItsObjectOnAThreadOfItsOwn) {
    struct Worker : Facet::Threaded {
        void runThread() override { ran.set_value(std::this_thread::get_id()); }
        std::promise<std::thread::id> ran;
    };
    Win32CoreHarness harness(CoreOptions{});
    Worker worker;
    std::future<std::thread::id> ran = worker.ran.get_future();
    harness.core->createThread(&worker);
    // Waiting with a timeout makes a thread that never runs fail the test rather than hang it.
    ASSERT_EQ(ran.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_NE(ran.get(), std::this_thread::get_id());
    EXPECT_EQ(worker.core, nullptr) << "the object is only run, not registered";
}
