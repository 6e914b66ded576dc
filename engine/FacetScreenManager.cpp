#include "FacetScreenManager.h"

namespace Facet {

ScreenManager::ScreenManager() {}

ScreenManager::~ScreenManager() {}

void ScreenManager::handleEvent(Event* event) {
    (void)event;
}

void ScreenManager::Update() {}

} // namespace Facet
