/*
 * Moves the services' sound manager's listener to this entity's world position and orientation on
 * every update.
 */
#include "FacetSceneSoundListener.h"

#include "FacetCoreServices.h"
#include "FacetSoundManager.h"

namespace Facet {

SceneSoundListener::SceneSoundListener() = default;

SceneSoundListener::~SceneSoundListener() = default;

void SceneSoundListener::Update() {
    const Matrix4 world = getConcatenatedMatrix();
    // The manager is fetched on each update rather than held, so the listener follows whichever
    // manager the services hold at that moment.
    SoundManager* soundManager = CoreServices::getInstance()->getSoundManager();
    soundManager->setListenerPosition(world.getPosition());
    soundManager->setListenerOrientation(Vector3(-world.m[2][0], -world.m[2][1], -world.m[2][2]),
                                         Vector3(world.m[1][0], world.m[1][1], world.m[1][2]));
}

} // namespace Facet
