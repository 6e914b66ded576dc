// A screen entity that carries a positional sound and moves it to the entity's place every frame, so
// that a 2D screen pans and attenuates its sounds by where they stand relative to the listener entity
// (ScreenSoundListener): the sound plays in the services' sound manager's context, whose listener the
// listener entities move, whichever SoundManager was current when the entity was made. It draws
// nothing; scripts play and tune the sound through getSound.
//
// Ownership: the sound is owned and destroyed with the entity.
#pragma once

#include <memory>

#include "FacetScreenEntity.h"
#include "FacetSound.h"
#include "FacetString.h"

namespace Facet {

class ScreenSound : public ScreenEntity {
public:
    // Loads the file (WAV or Ogg Vorbis by its extension) into a positional sound with those
    // attenuation distances, in the services' sound manager's context even while a SoundManager the
    // script made is current, so that deleting that manager leaves the sound playing; the sound is
    // silent from the start when the services' manager has no context (no sound device), and goes
    // silent with the entity or once the services' manager is closed. It does not start playing; a
    // file that cannot be loaded gives a silent sound, which the entity still moves.
    ScreenSound(const String& fileName, double referenceDistance, double maxDistance);
    virtual ~ScreenSound();

    // Puts the sound at the translation of the concatenated matrix, facing (0, 0, -1).
    void Update() override;

    // Stays owned by the entity.
    Sound* getSound() const { return sound.get(); }

    std::unique_ptr<Sound> sound;
};

} // namespace Facet
