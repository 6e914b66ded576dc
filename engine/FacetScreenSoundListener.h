// A screen entity that moves the game's sound listener, the services' sound manager's, to its own place
// every frame, facing into the screen with y up; the sounds of the sound entities (ScreenSound,
// SceneSound) are heard relative to it, and so is every other Sound made while no SoundManager the
// script made is alive, while one made when such a manager is current is heard against that manager's
// listener, which no listener entity moves. Several may exist: the last one updated in a frame wins, and
// a destroyed one leaves the listener where it last put it. It draws nothing.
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
