// Keeps the 2D screens: draws them every frame on top of (or under) the 3D scenes and offers them
// every mouse, wheel, key and touch event that the core services pass on. The core services own the
// one screen manager. Its list of screens is completed by the 2D screens' code.
#pragma once

#include "FacetEventDispatcher.h"

namespace Facet {

class ScreenManager : public EventDispatcher {
public:
    ScreenManager();
    virtual ~ScreenManager();

    // Offers an input event to every screen; the event stays the caller's.
    void handleEvent(Event* event) override;
    // Draws every enabled screen in its own orthographic projection.
    virtual void Update();
};

} // namespace Facet
