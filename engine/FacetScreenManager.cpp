/*
 * Registers each manager in a live set, so that a destroyed screen can be taken out of all of
 * them. It walks its screen list through ListWalk, so that screens added or removed mid-walk do
 * not derail input delivery or drawing.
 */
#include "FacetScreenManager.h"

#include <algorithm>

#include "FacetCoreInput.h"
#include "FacetCoreServices.h"
#include "FacetInputEvent.h"
#include "FacetRenderer.h"
#include "FacetScreen.h"

namespace Facet {

ScreenManager::ScreenManager() {
    LiveObjects<ScreenManager>::enter(this);
}

ScreenManager::~ScreenManager() {
    LiveObjects<ScreenManager>::leave(this);
}

void ScreenManager::screenDestroyed(Screen* screen) {
    for (ScreenManager* manager : LiveObjects<ScreenManager>::all()) manager->removeScreen(screen);
}

void ScreenManager::addScreen(Screen* screen) {
    screen->setRenderer(CoreServices::getInstance()->getRenderer());
    screens.push_back(screen);
}

void ScreenManager::removeScreen(Screen* screen) {
    screenWalks.eraseAll(screens, screen);
}

void ScreenManager::handleEvent(Event* event) {
    InputEvent* inputEvent = CoreInput::createEvent(event);
    if (!inputEvent) return;
    // Advancing the position before the call lets the walk resume after this screen however the
    // handler changes the list.
    for (ListWalk walk(screenWalks, 0); walk.position < screens.size();)
        screens[walk.position++]->handleInputEvent(inputEvent);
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
            // The width keeps the window's aspect: a height of 2 on a 1280 by 720 window gives
            // about 3.56 by 2.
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
