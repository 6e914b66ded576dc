/*
 * Keeps the frame clock, the resolution and the list of Threaded objects whose queued events are
 * delivered on the main loop. updateCore, called once per frame, advances the counters and hands
 * the capped elapsed milliseconds to the services. It then drains each thread's queue under the
 * shared mutex that createThread and removeThread also take; doSleep paces frames to
 * refreshInterval.
 */
#include "FacetCore.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "FacetCoreInput.h"
#include "FacetCoreServices.h"

namespace Facet {

// Raw std::tm fields: the month counts from 0 and the year from 1900.
TimeInfo::TimeInfo() {
    std::time_t now = std::time(nullptr);
    std::tm* local = std::localtime(&now);
    seconds = local->tm_sec;
    minutes = local->tm_min;
    hours = local->tm_hour;
    month = local->tm_mon;
    monthDay = local->tm_mday;
    weekDay = local->tm_wday;
    year = local->tm_year;
    yearDay = local->tm_yday;
}

Core::Core(int xRes, int yRes, bool fullScreen, bool vSync, int aaLevel, int anisotropyLevel, int frameRate,
           int monitorIndex)
    : eventMutex(nullptr), renderer(nullptr) {
    (void)vSync;
    (void)anisotropyLevel;
    services = CoreServices::getInstance();
    input = new CoreInput();
    services->setCore(this);

    fps = 0;
    running = true;
    frames = 0;
    lastFrameTicks = 0;
    lastFPSTicks = 0;
    elapsed = 0;
    frameTicks = 0;

    this->xRes = xRes;
    this->yRes = yRes;
    // Only a full-screen request with both sizes 0 asks the display; the weak fallback below
    // leaves them at 0.
    if (fullScreen && xRes == 0 && yRes == 0) getScreenInfo(&this->xRes, &this->yRes, nullptr);

    mouseEnabled = true;
    lastSleepFrameTicks = 0;
    this->monitorIndex = monitorIndex;
    // Milliseconds per frame: 60 gives 16, and 0 also falls back to 16.
    refreshInterval = frameRate != 0 ? 1000 / static_cast<unsigned int>(frameRate) : 16;
    threadedEventMutex = nullptr;
    this->fullScreen = fullScreen;
    this->aaLevel = aaLevel;
    numVideoModes = 0;
    userPointer = nullptr;
}

Core::~Core() {
    std::printf("Shutting down core");
    std::fflush(stdout);
    delete services;
    // The core owns its input object; the services listened on it and are gone now.
    delete input;
}

void Core::enableMouse(bool newval) {
    mouseEnabled = newval;
}

void Core::warpCursor(int x, int y) {
    (void)x;
    (void)y;
}

void Core::createThread(Threaded* target) {
    // The mutex is made with the first thread; updateCore and removeThread skip their work until
    // it exists.
    if (!threadedEventMutex) threadedEventMutex = createMutex();
    target->eventMutex = threadedEventMutex;
    target->core = this;
    lockMutex(threadedEventMutex);
    threads.push_back(target);
    unlockMutex(threadedEventMutex);
}

void Core::makeApplicationMain() {}

void Core::updateCore() {
    frames++;
    frameTicks = getTicks();
    elapsed = frameTicks - lastFrameTicks;
    // A long stall hands the services at most one second; the first frame measures from tick 0.
    if (elapsed > 1000) elapsed = 1000;
    services->Update(static_cast<int>(elapsed));

    // fps becomes the frame count of the last window of at least 1000 ms.
    if (frameTicks - lastFPSTicks > 999) {
        fps = frames;
        frames = 0;
        lastFPSTicks = frameTicks;
    }
    lastFrameTicks = frameTicks;

    if (!threadedEventMutex) return;
    lockMutex(threadedEventMutex);
    // i advances only when nothing was erased, since erasing slides the next thread into slot i.
    for (size_t i = 0; i < threads.size();) {
        Threaded* thread = threads[i];
        for (Event* event : thread->eventQueue) {
            thread->__dispatchEvent(event, event->getEventCode());
            // Events without deleteOnDispatch are left to whoever owns them; the queue is cleared
            // below so that none is delivered twice.
            if (event->deleteOnDispatch) delete event;
        }
        thread->eventQueue.clear();
        if (thread->scheduledForRemoval) {
            threads.erase(threads.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            i++;
        }
    }
    unlockMutex(threadedEventMutex);
}

void Core::doSleep() {
    unsigned int ticks = getTicks();
    // With refreshInterval 16 and 10 ms passed since the last reading it sleeps 6; past 16 it does
    // not sleep.
    unsigned int passed = ticks - lastSleepFrameTicks;
    // The reading before the sleep becomes the reference, so this sleep counts into the next frame.
    if (passed <= refreshInterval) platformSleep(refreshInterval - passed);
    lastSleepFrameTicks = ticks;
}

void Core::Shutdown() {
    running = false;
}

void Core::setVideoModeIndex(int index, bool fullScreen, bool vSync, int aaLevel, int anisotropyLevel) {
    std::vector<Rectangle> modes = getVideoModes();
    unsigned int modeIndex = static_cast<unsigned int>(index);
    // A negative index turns into a large unsigned value and is rejected here.
    if (modeIndex >= modes.size()) return;
    setVideoMode(static_cast<int>(modes[modeIndex].w), static_cast<int>(modes[modeIndex].h), fullScreen,
                 vSync, aaLevel, anisotropyLevel);
}

void Core::gainFocus() {
    // Input state is cleared on each focus change before the event goes out.
    input->clearInput();
    dispatchEvent(new Event(), EVENT_GAINED_FOCUS);
}

void Core::loseFocus() {
    input->clearInput();
    dispatchEvent(new Event(), EVENT_LOST_FOCUS);
}

void Core::removeThread(Threaded* thread) {
    if (!threadedEventMutex) return;
    lockMutex(threadedEventMutex);
    auto found = std::find(threads.begin(), threads.end(), thread);
    // Removing a thread that is not registered does nothing.
    if (found != threads.end()) threads.erase(found);
    unlockMutex(threadedEventMutex);
}

// Without a platform core there is no display to ask, so the sizes read 0. The platform core's own
// definition replaces this one wherever it is linked in.
__attribute__((weak)) void Core::getScreenInfo(int* width, int* height, int* hz) {
    if (width) *width = 0;
    if (height) *height = 0;
    if (hz) *hz = 0;
}

} // namespace Facet
