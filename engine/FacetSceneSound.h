// A scene entity that carries a positional sound and moves the sound source to the entity's world
// position every update and, when directional, points it along the entity's facing (its local -z
// axis), so that it is heard from where it stands relative to the listener entity (SceneSoundListener):
// the sound plays in the services' sound manager's context, whose listener the listener entities move,
// whichever SoundManager was current when the entity was made. It draws nothing; scripts play and tune
// the sound through getSound.
//
// Ownership: the sound is owned and destroyed with the entity.
#pragma once

#include <memory>

#include "FacetSceneEntity.h"
#include "FacetSound.h"
#include "FacetString.h"

namespace Facet {

class SceneSound : public SceneEntity {
public:
    // Loads the file (WAV or Ogg Vorbis by its extension) into a positional sound with those
    // attenuation distances, in the services' sound manager's context even while a SoundManager the
    // script made is current, so that deleting that manager leaves the sound playing; the sound is
    // silent from the start when the services' manager has no context (no sound device), and goes
    // silent with the entity or once the services' manager is closed. It does not start playing; a
    // file that cannot be loaded gives a silent sound, which the entity still moves.
    SceneSound(const String& fileName, double referenceDistance, double maxDistance,
               bool directionalSound = false);
    virtual ~SceneSound();

    // The source to the translation of the world matrix and, when directional, its direction to the
    // world matrix's -z row (not normalised, so it carries the entity's scale).
    void Update() override;

    // Stays owned by the entity.
    Sound* getSound() const { return sound.get(); }

    bool directionalSound;

protected:
    std::unique_ptr<Sound> sound;
};

} // namespace Facet
