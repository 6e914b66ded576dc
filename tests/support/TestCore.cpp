#include "TestCore.h"

#include "FacetConfig.h"
#include "FacetCoreServices.h"

namespace FacetTest {

TestCore::TestCore(int frameRate, bool fullScreen, int xRes, int yRes)
    : Facet::Core(xRes, yRes, fullScreen, false, 0, 0, frameRate, -1) {}

TestCore::~TestCore() {
    // The services never free their configuration store; a test core frees it so that leak checks
    // of the tests stay meaningful.
    delete services->getConfig();
}

bool TestCore::Update() {
    if (!running) return false;
    updateCore();
    doSleep();
    return running;
}

Facet::CoreMutex* TestCore::createMutex() {
    mutexes.push_back(std::make_unique<TestMutex>());
    return mutexes.back().get();
}

void TestCore::useRenderer(Facet::Renderer* newRenderer) {
    renderer = newRenderer;
    services->setRenderer(newRenderer);
}

void TestCore::platformSleep(unsigned int milliseconds) {
    sleeps.push_back(milliseconds);
    ticks += milliseconds;
}

} // namespace FacetTest
