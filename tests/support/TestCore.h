// A core without a platform for tests: its tick count is whatever the test sets, the frame-rate
// limiter's sleeps are recorded (and advance the tick count) instead of sleeping, and its mutexes are
// counting records. Deleting it deletes the core services with their managers, as a core does.
#pragma once

#include <memory>
#include <vector>

#include "FacetCore.h"

namespace FacetTest {

class TestMutex : public Facet::CoreMutex {
public:
    int lockDepth = 0;
};

class TestCore : public Facet::Core {
public:
    explicit TestCore(int frameRate = 30, bool fullScreen = false, int xRes = 640, int yRes = 480);
    ~TestCore() override;

    // One frame as a platform core runs it: the services' frame, then the limiter.
    bool Update() override;
    unsigned int getTicks() override { return ticks; }

    void lockMutex(Facet::CoreMutex* mutex) override { static_cast<TestMutex*>(mutex)->lockDepth++; }
    void unlockMutex(Facet::CoreMutex* mutex) override { static_cast<TestMutex*>(mutex)->lockDepth--; }
    Facet::CoreMutex* createMutex() override;

    void setCursor(int) override {}
    void copyStringToClipboard(const Facet::String&) override {}
    Facet::String getClipboardString() override { return ""; }
    std::vector<Facet::Rectangle> getVideoModes() override { return videoModes; }
    void createFolder(const Facet::String&) override {}
    void copyDiskItem(const Facet::String&, const Facet::String&) override {}
    void moveDiskItem(const Facet::String&, const Facet::String&) override {}
    void removeDiskItem(const Facet::String&) override {}
    Facet::String openFolderPicker() override { return ""; }
    std::vector<Facet::String> openFilePicker(std::vector<Facet::CoreFileExtension>, bool) override {
        return {};
    }
    void setVideoMode(int xRes, int yRes, bool, bool, int, int) override {
        videoModeCalls.push_back({xRes, yRes});
    }
    void resizeTo(int, int) override {}
    void openURL(Facet::String) override {}
    Facet::String executeExternalCommand(Facet::String) override { return ""; }

    // Hands the renderer to the core and the services, as a platform core does after creating it.
    void useRenderer(Facet::Renderer* newRenderer);

    // The frame state the platform layer reads; exposed for checks.
    unsigned int getRefreshInterval() const { return refreshInterval; }
    unsigned int getElapsedTicks() const { return elapsed; }
    int getFrameCount() const { return frames; }
    int getXResInt() const { return xRes; }
    int getYResInt() const { return yRes; }
    const std::vector<Facet::Threaded*>& getThreads() const { return threads; }
    TestMutex* getThreadedEventMutex() const { return static_cast<TestMutex*>(threadedEventMutex); }

    // Far above 999 ms, as a system tick count is.
    unsigned int ticks = 100000;
    std::vector<unsigned int> sleeps;
    std::vector<Facet::Rectangle> videoModes;
    std::vector<std::pair<int, int>> videoModeCalls;

protected:
    void platformSleep(unsigned int milliseconds) override;

private:
    std::vector<std::unique_ptr<TestMutex>> mutexes;
};

} // namespace FacetTest
