/*
 * Keeps a positional sound at the entity's world position, and optionally its facing, on every
 * update.
 */
#include "FacetSceneSound.h"

#include "FacetSoundManager.h"

namespace Facet {

SceneSound::SceneSound(const String& fileName, double referenceDistance, double maxDistance,
                       bool directionalSound)
    : directionalSound(directionalSound),
      sound(std::make_unique<Sound>(fileName, SoundManager::servicesSerial())) {
    sound->heldBy = "SceneSound";
    sound->setIsPositional(true);
    sound->setPositionalProperties(referenceDistance, maxDistance);
}

SceneSound::~SceneSound() = default;

void SceneSound::Update() {
    // The matrix is read once, so the position and the direction in one update come from the same
    // transform.
    const Matrix4 world = getConcatenatedMatrix();
    sound->setSoundPosition(world.getPosition());
    if (directionalSound) sound->setSoundDirection(Vector3(-world.m[2][0], -world.m[2][1], -world.m[2][2]));
}

} // namespace Facet
