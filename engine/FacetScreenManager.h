// Keeps the 2D screens: draws every enabled one each frame in an orthographic projection, on top of
// (or under) the 3D scenes, and offers every mouse, wheel, key and touch event that the core services
// pass on to every screen. The core services own the one screen manager; screens add themselves to it
// when they are made. A screen that is destroyed leaves every live screen manager, a manager a script
// made included.
#pragma once

#include <vector>

#include "FacetEventDispatcher.h"
#include "FacetLifetime.h"

namespace Facet {

class Screen;

class ScreenManager : public EventDispatcher {
public:
    ScreenManager();
    // Frees the list only: the screens are not deleted.
    virtual ~ScreenManager();

    // Gives the screen the services' renderer, then appends it (drawn over the screens before it).
    void addScreen(Screen* screen);
    // Takes every occurrence of the screen out of the list; the screen is not deleted.
    void removeScreen(Screen* screen);
    // Called by a screen's destructor: every live screen manager takes the screen out of its list.
    static void screenDestroyed(Screen* screen);

    // Offers an input event to every screen in list order, enabled or not; the event stays the
    // caller's. An event of another class (a script's dispatch) is offered to none. A handler may make,
    // remove or delete screens: the walk goes on with the screen after the one offered the event, as
    // the list then stands.
    void handleEvent(Event* event) override;
    // Draws every enabled screen in list order: the orthographic projection in pixels, or
    // yCoordinateSize units high with normalized coordinates, then the screen or its filter chain.
    // The renderer keeps the first orthographic projection of a frame until perspective mode is set
    // again, so the projection set for the first screen drawn serves the later ones as well. A screen's
    // drawing may make, remove or delete screens; the walk goes on as in handleEvent.
    virtual void Update();

    // Borrowed: in order of registration. Taken out of only through removeScreen, which keeps the
    // walks over it right.
    std::vector<Screen*> screens;

private:
    // The walks over screens in progress.
    ListWalks screenWalks;
};

} // namespace Facet
