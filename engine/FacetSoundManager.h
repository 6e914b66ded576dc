// Owns an OpenAL device and its context, with that context's one listener: the core services make the
// game's manager at start-up, and a script may make managers of its own. The services' manager's
// context plays the game's sounds and the sound entities' (ScreenSound, SceneSound), and its listener
// is the one the listener entities (ScreenSoundListener, SceneSoundListener) move each frame. A manager
// a script makes is current from its making until it is deleted (or a newer one is made): every plain
// Sound made meanwhile plays in its context and is heard against its listener, which only the
// manager's own listener functions move, and stops for good when it is deleted. Without an audio
// device the program runs on silently.
//
// Each manager has its own device and context. OpenAL's names of sources and buffers mean something only
// in the context they were made in, so each sound, and each manager's listener, acts through a
// SoundContextScope on its own context whichever is current. The engine makes contexts current only
// through these two classes, which therefore always know which one is.
#pragma once

#include <cstdint>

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

    // Opens the default device, creates a context, makes it current and resets the listener; should a
    // step fail, what it made is released, the manager has no context, and the context that was current
    // before stays (or is again) current, so that the sounds made in it play on and new ones play.
    // Only a missing device is logged.
    void initAL();
    // Releases the context and the device, once; the destructor does the same. When this manager's
    // context is current, the context of the newest other manager that still has one becomes current
    // again, or none: deleting a manager a script made leaves the game's sound playing through the
    // services' manager. The sounds made in the context stay silent from then on, their deletion
    // included. For a process that ends without deleting the core services: the library then closes a
    // device it still knows of with a complaint.
    void closeAL();

    // Each of the listener functions (this, setListenerOrientation, setGlobalVolume) sets this
    // manager's own listener whichever context is current, and nothing once its context is closed.
    void setListenerPosition(Vector3 position);
    void setListenerOrientation(Vector3 orientation, Vector3 upVector);
    // The master volume of every sound of this manager (the listener's gain).
    void setGlobalVolume(double globalVolume);

    // The serial of the context that is current, 0 for none. Each context initAL makes takes a serial
    // no other context of the process ever has, so that a sound made in a context that is closed since
    // never takes a later one, made perhaps at the same address, for its own.
    static uint64_t currentSerial() { return current; }
    // The serial of this manager's context, 0 while it has none (no device, a failed initAL, or closed).
    uint64_t getSerial() const { return serial; }
    // The serial of the services' manager's context, whose listener the listener entities move: where
    // the sound entities make their sounds. 0 while that manager has no context; without core services,
    // the current serial.
    static uint64_t servicesSerial();

protected:
    ALCdevice* device;
    ALCcontext* context;
    // The serial of context; 0 without one.
    uint64_t serial = 0;

private:
    friend class SoundContextScope;
    static inline uint64_t current = 0;
    static inline uint64_t lastSerial = 0;
};

// For as long as it lives, the context with the given serial is current, so that the OpenAL names made
// in it mean what they meant; afterwards the context that was current is current again. It reads
// false, and changes nothing, when no manager has that context open any more (or the serial is 0): the
// names then mean nothing and must not be used. An operation called every frame compares its serial
// with currentSerial first, and needs none when they match (throughContext).
class SoundContextScope {
public:
    explicit SoundContextScope(uint64_t serial);
    ~SoundContextScope();
    SoundContextScope(const SoundContextScope&) = delete;
    SoundContextScope& operator=(const SoundContextScope&) = delete;

    explicit operator bool() const { return open; }

private:
    bool open = false;
    bool switched = false;
    ALCcontext* previousContext = nullptr;
    uint64_t previousSerial = 0;
};

// An operation of a sound or a manager called while another context is current runs again through
// this, inside a SoundContextScope of its own context (where it then finds that context current). Once
// the context is gone the operation does not run and the result is silent. Out of line, so that the
// common way, with the context current, stays as short as it was.
template <class Result, class Op>
[[gnu::noinline]] Result throughContext(uint64_t serial, Result silent, Op op) {
    SoundContextScope own(serial);
    return own ? op() : silent;
}

template <class Op> [[gnu::noinline]] void throughContext(uint64_t serial, Op op) {
    SoundContextScope own(serial);
    if (own) op();
}

} // namespace Facet
