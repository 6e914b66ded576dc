#include "FacetScreenManager.h"

#include <algorithm>

#include "FacetCoreServices.h"
#include "FacetInputEvent.h"
#include "FacetRenderer.h"
#include "FacetScreen.h"

namespace Facet {

namespace {

// The screen managers that exist, so that a screen's destructor reaches each one that may list it.
std::vector<ScreenManager*>& liveManagers() {
    // Never destroyed: a screen of static storage may outlive any other static at exit.
    static auto* managers = new std::vector<ScreenManager*>();
    return *managers;
}

} // namespace

ScreenManager::ScreenManager() {
    liveManagers().push_back(this);
}

ScreenManager::~ScreenManager() {
    std::vector<ScreenManager*>& live = liveManagers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void ScreenManager::screenDestroyed(Screen* screen) {
    for (ScreenManager* manager : liveManagers()) manager->removeScreen(screen);
}

void ScreenManager::addScreen(Screen* screen) {
    screen->setRenderer(CoreServices::getInstance()->getRenderer());
    screens.push_back(screen);
}

void ScreenManager::removeScreen(Screen* screen) {
    screenWalks.eraseAll(screens, screen);
}

void ScreenManager::handleEvent(Event* event) {
    for (ListWalk walk(screenWalks, 0); walk.position < screens.size();)
        screens[walk.position++]->handleInputEvent(static_cast<InputEvent*>(event));
}

void ScreenManager::Update() {
    Renderer* renderer = CoreServices::getInstance()->getRenderer();
    if (!renderer) return;
    for (ListWalk walk(screenWalks, 0); walk.position < screens.size();) {
        Screen* screen = screens[walk.position++];
        if (!screen->enabled) continue;
        double xRes = renderer->getXRes();
        double yRes = renderer->getYRes();
        if (screen->usesNormalizedCoordinates()) {
            double height = screen->getYCoordinateSize();
            renderer->setOrthoMode(height * xRes / yRes, height);
        } else {
            renderer->setOrthoMode(xRes, yRes);
        }
        if (screen->hasFilterShader()) {
            screen->drawFilter();
        } else {
            screen->Render();
        }
    }
}

} // namespace Facet
