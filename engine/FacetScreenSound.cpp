/*
 * Creates the entity's positional sound in the services' sound manager and keeps it at the
 * entity's place each frame.
 */
#include "FacetScreenSound.h"

#include "FacetSoundManager.h"

namespace Facet {

ScreenSound::ScreenSound(const String& fileName, double referenceDistance, double maxDistance)
    : sound(std::make_unique<Sound>(fileName, SoundManager::servicesSerial())) {
    sound->heldBy = "ScreenSound";
    sound->setIsPositional(true);
    sound->setPositionalProperties(referenceDistance, maxDistance);
}

ScreenSound::~ScreenSound() = default;

void ScreenSound::Update() {
    // The translation alone is used, and the direction is always (0, 0, -1), so rotating the
    // entity never turns the sound.
    sound->setSoundPosition(getConcatenatedMatrix().getPosition());
    sound->setSoundDirection(Vector3(0, 0, -1));
}

} // namespace Facet
