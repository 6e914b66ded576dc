#include "FacetScreenManager.h"

#include <algorithm>

#include "FacetCoreServices.h"
#include "FacetInputEvent.h"
#include "FacetRenderer.h"
#include "FacetScreen.h"

namespace Facet {

ScreenManager::ScreenManager() {}

ScreenManager::~ScreenManager() {}

void ScreenManager::addScreen(Screen* screen) {
    screen->setRenderer(CoreServices::getInstance()->getRenderer());
    screens.push_back(screen);
}

void ScreenManager::removeScreen(Screen* screen) {
    screens.erase(std::remove(screens.begin(), screens.end(), screen), screens.end());
}

void ScreenManager::handleEvent(Event* event) {
    // By position with the count read again: a handler may add or remove screens.
    for (size_t i = 0; i < screens.size(); i++) screens[i]->handleInputEvent(static_cast<InputEvent*>(event));
}

void ScreenManager::Update() {
    Renderer* renderer = CoreServices::getInstance()->getRenderer();
    if (!renderer) return;
    for (size_t i = 0; i < screens.size(); i++) {
        Screen* screen = screens[i];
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
