// A scene entity that places the sound manager's single audio listener at its world position, facing
// along its local -z axis with its local y axis up, every update. With several listener entities the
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
