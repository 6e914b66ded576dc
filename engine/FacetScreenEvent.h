// The request a screen entity sends to its screen to change its place in the z-order: the entity
// dispatches one with a code below and the screen, which listens to every entity it holds, moves it.
#pragma once

#include "FacetEvent.h"

namespace Facet {

class ScreenEvent : public Event {
public:
    static constexpr int ENTITY_MOVE_TOP = 0;
    static constexpr int ENTITY_MOVE_BOTTOM = 1;
    static constexpr int ENTITY_MOVE_UP = 2;
    static constexpr int ENTITY_MOVE_DOWN = 3;

    ScreenEvent();
    virtual ~ScreenEvent();
};

} // namespace Facet
