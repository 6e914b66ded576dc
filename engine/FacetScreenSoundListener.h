// A screen entity that moves the process's one sound listener to its own place every frame, facing
// into the screen with y up; screen sounds are heard relative to it. Several may exist: the last one
// updated in a frame wins, and a destroyed one leaves the listener where it last put it. It draws
// nothing.
#pragma once

#include "FacetScreenEntity.h"

namespace Facet {

class ScreenSoundListener : public ScreenEntity {
public:
    ScreenSoundListener();
    virtual ~ScreenSoundListener();

    // Puts the services' listener at the translation of the concatenated matrix, facing (0, 0, -1)
    // with up (0, 1, 0).
    void Update() override;
};

} // namespace Facet
