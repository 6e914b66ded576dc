// A scene entity that places the game's sound listener, the services' sound manager's, at its world
// position, facing along its local -z axis with its local y axis up, every update; the sounds of the
// sound entities (ScreenSound, SceneSound) are heard relative to it, and so is every other Sound made
// while no SoundManager the script made is alive, while one made when such a manager is current is heard
// against that manager's listener, which no listener entity moves. With several listener entities the
// one updated last decides. It draws nothing.
//
// Ownership: nothing.
#pragma once

#include "FacetSceneEntity.h"

namespace Facet {

class SceneSoundListener : public SceneEntity {
public:
    SceneSoundListener();
    virtual ~SceneSoundListener();

    // Position from the world matrix's translation, facing from its -z row and up from its y row,
    // none of them normalised.
    void Update() override;
};

} // namespace Facet
