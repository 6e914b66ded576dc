// A screen entity that carries a positional sound and moves it to the entity's place every frame, so
// that a 2D screen pans and attenuates its sounds by where they stand relative to the listener entity
// (ScreenSoundListener). It draws nothing; scripts play and tune the sound through getSound.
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
    // attenuation distances. It does not start playing; a file that cannot be loaded gives a silent
    // sound, which the entity still moves.
    ScreenSound(const String& fileName, double referenceDistance, double maxDistance);
    virtual ~ScreenSound();

    // Puts the sound at the translation of the concatenated matrix, facing (0, 0, -1).
    void Update() override;

    // Stays owned by the entity.
    Sound* getSound() const { return sound.get(); }

    std::unique_ptr<Sound> sound;
};

} // namespace Facet
