/*
 * Moves the services' sound listener to this entity's place at every update.
 */
#include "FacetScreenSoundListener.h"

#include "FacetCoreServices.h"
#include "FacetSoundManager.h"

namespace Facet {

ScreenSoundListener::ScreenSoundListener() = default;

ScreenSoundListener::~ScreenSoundListener() = default;

void ScreenSoundListener::Update() {
    // Looked up at each update rather than kept, so the listener moved is the services' manager's
    // even while a script's manager is current.
    SoundManager* soundManager = CoreServices::getInstance()->getSoundManager();
    soundManager->setListenerPosition(getConcatenatedMatrix().getPosition());
    soundManager->setListenerOrientation(Vector3(0, 0, -1), Vector3(0, 1, 0));
}

} // namespace Facet
