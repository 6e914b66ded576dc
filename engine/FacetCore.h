// The platform core: the one object the application creates first and whose Update it calls once
// per pass of its loop. This base keeps what every platform shares (frame count, elapsed time, frames
// per second, the frame-rate limiter, the surface size, the input object, the link to the core
// services, a small thread facility) and declares the platform operations that the platform core
// implements. It dispatches the focus events: code 1 focus lost, code 2 focus gained.
#pragma once

#include <vector>

#include "FacetEventDispatcher.h"
#include "FacetRectangle.h"
#include "FacetString.h"

namespace Facet {

class Core;
class CoreInput;
class CoreServices;
class Renderer;

// A mutex made by the platform core's createMutex; its content is the platform's.
class CoreMutex {
public:
    virtual ~CoreMutex() {}
};

// One file type offered by a file picker.
class CoreFileExtension {
public:
    String extension;
    String description;
};

// Base of an object that the core runs on a thread of its own. Events the thread puts into
// eventQueue are delivered to the object's listeners on the main thread, once per frame.
class Threaded : public EventDispatcher {
public:
    Threaded() : core(nullptr), scheduledForRemoval(false), eventMutex(nullptr) {}
    virtual ~Threaded() {}

    // Run by the thread's start routine.
    virtual void runThread() {}

    Core* core;
    // When set, the core drops the object after delivering its queued events.
    bool scheduledForRemoval;
    // The core's mutex guarding eventQueue, handed over at registration.
    CoreMutex* eventMutex;
    std::vector<Event*> eventQueue;
};

// The local calendar time when constructed.
class TimeInfo {
public:
    TimeInfo();

    int seconds;
    int minutes;
    int hours;
    // 0 to 11.
    int month;
    // 1 to 31.
    int monthDay;
    // 0 is Sunday.
    int weekDay;
    // Years since 1900.
    int year;
    // 0 to 365.
    int yearDay;
};

class Core : public EventDispatcher {
public:
    static constexpr int EVENT_LOST_FOCUS = 1;
    static constexpr int EVENT_GAINED_FOCUS = 2;

    // Obtains the core services (creating every manager on first use) and the input object. A
    // fullscreen core asked for 0 by 0 takes the desktop size. A frame rate of 0 limits to 16 ms.
    Core(int xRes, int yRes, bool fullScreen, bool vSync, int aaLevel, int anisotropyLevel, int frameRate,
         int monitorIndex);
    // Deletes the services with their managers and the input object.
    virtual ~Core();

    // One frame of the platform; false once the core has stopped.
    virtual bool Update() = 0;
    virtual void enableMouse(bool newval);
    virtual void setCursor(int cursorType) = 0;
    virtual void warpCursor(int x, int y);
    // Registers the object so that its queued events are delivered each frame.
    virtual void createThread(Threaded* target);
    virtual void lockMutex(CoreMutex* mutex) = 0;
    virtual void unlockMutex(CoreMutex* mutex) = 0;
    virtual CoreMutex* createMutex() = 0;
    virtual void copyStringToClipboard(const String& str) = 0;
    virtual String getClipboardString() = 0;
    // Each mode's size in the rectangle's width and height.
    virtual std::vector<Rectangle> getVideoModes() = 0;
    virtual void createFolder(const String& folderPath) = 0;
    virtual void copyDiskItem(const String& itemPath, const String& destItemPath) = 0;
    virtual void moveDiskItem(const String& itemPath, const String& destItemPath) = 0;
    virtual void removeDiskItem(const String& itemPath) = 0;
    virtual String openFolderPicker() = 0;
    virtual std::vector<String> openFilePicker(std::vector<CoreFileExtension> extensions,
                                               bool allowMultiple) = 0;
    virtual void setVideoMode(int xRes, int yRes, bool fullScreen, bool vSync, int aaLevel,
                              int anisotropyLevel) = 0;
    virtual void resizeTo(int xRes, int yRes) = 0;
    virtual void openURL(String url) = 0;
    // Milliseconds of a monotonic 32-bit counter that wraps; differences are taken unsigned.
    virtual unsigned int getTicks() = 0;
    virtual String executeExternalCommand(String command) = 0;
    virtual void makeApplicationMain();

    // The frame's bookkeeping and the services' frame; the platform's Update calls it between
    // beginning and ending the renderer's frame.
    void updateCore();
    // The frame-rate limiter; the platform's Update calls it after the buffers are swapped.
    void doSleep();
    // The next platform Update returns false without doing anything.
    void Shutdown();

    CoreServices* getServices() { return services; }
    CoreInput* getInput() { return input; }
    CoreMutex* getEventMutex() { return eventMutex; }
    double getXRes() { return xRes; }
    double getYRes() { return yRes; }
    double getFPS() { return fps; }
    // The last frame's elapsed time in seconds, at most 1.
    double getElapsed() { return elapsed / 1000.0; }
    double getTicksFloat() { return getTicks() / 1000.0; }
    int getNumVideoModes() { return numVideoModes; }
    bool isFullscreen() { return fullScreen; }
    int getAALevel() { return aaLevel; }
    void setUserPointer(void* ptr) { userPointer = ptr; }
    void* getUserPointer() { return userPointer; }
    String getDefaultWorkingDirectory() { return defaultWorkingDirectory; }
    String getUserHomeDirectory() { return userHomeDirectory; }

    // Switches to the listed video mode of that index; nothing for an index past the list.
    void setVideoModeIndex(int index, bool fullScreen, bool vSync, int aaLevel, int anisotropyLevel);
    // Release every key and button, then dispatch the focus event.
    void gainFocus();
    void loseFocus();
    void removeThread(Threaded* thread);

    // The desktop's current display mode; each pointer may be null. Supplied by the platform core.
    static void getScreenInfo(int* width, int* height, int* hz);

    bool fullScreen;
    int aaLevel;
    void* userPointer;

protected:
    // A plain sleep of the limiter, in milliseconds.
    virtual void platformSleep(unsigned int milliseconds) = 0;

    CoreMutex* eventMutex;
    String userHomeDirectory;
    String defaultWorkingDirectory;
    unsigned int refreshInterval;
    int numVideoModes;
    bool running;
    double fps;
    unsigned int frameTicks;
    unsigned int lastFrameTicks;
    unsigned int lastFPSTicks;
    unsigned int elapsed;
    bool mouseEnabled;
    unsigned int lastSleepFrameTicks;
    std::vector<Threaded*> threads;
    CoreMutex* threadedEventMutex;
    int xRes;
    int yRes;
    int monitorIndex;
    int frames;
    CoreInput* input;
    Renderer* renderer;
    CoreServices* services;
};

} // namespace Facet
