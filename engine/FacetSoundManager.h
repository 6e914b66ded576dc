// Owns the process's OpenAL device and context and its one listener. The core services create it at
// start-up so that every Sound made afterwards plays through that context; the sound-listener
// entities move the listener each frame. Without an audio device the program runs on silently.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include "FacetVector3.h"

namespace Facet {

class SoundManager {
public:
    // Opens the default device at once (initAL).
    SoundManager();
    // Closes the device (closeAL).
    virtual ~SoundManager();
    // One manager per device and context.
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // Opens the default device, creates a context, makes it current and resets the listener. On
    // failure whatever was made is released and forgotten; only a missing device is logged.
    void initAL();
    // Releases the context and the device, once; the destructor does the same. When this manager's
    // context is current, the context of the newest other manager that still has one becomes current
    // again, or none: deleting a manager a script made leaves the game's sound playing through the
    // services' manager. For a process that ends without deleting the core services: the library then
    // closes a device it still knows of with a complaint.
    void closeAL();

    void setListenerPosition(Vector3 position);
    void setListenerOrientation(Vector3 orientation, Vector3 upVector);
    // The master volume of every sound (the listener's gain).
    void setGlobalVolume(double globalVolume);

protected:
    ALCdevice* device;
    ALCcontext* context;
};

} // namespace Facet
