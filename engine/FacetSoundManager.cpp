#include "FacetSoundManager.h"

#include "FacetCoreServices.h"
#include "FacetLifetime.h"
#include "FacetLogger.h"

namespace Facet {

SoundManager::SoundManager() : device(nullptr), context(nullptr) {
    // Listed (oldest first) before anything is opened, so that a failed allocation leaves nothing
    // open: the managers alive are where a manager's current context goes back to when it closes.
    LiveObjects<SoundManager>::enter(this);
    initAL();
}

SoundManager::~SoundManager() {
    closeAL();
    LiveObjects<SoundManager>::leave(this);
}

void SoundManager::closeAL() {
    if (context) {
        alcSuspendContext(context);
        if (alcGetCurrentContext() == context) {
            ALCcontext* previous = nullptr;
            uint64_t previousSerial = 0;
            const auto& managers = LiveObjects<SoundManager>::all();
            for (auto it = managers.rbegin(); it != managers.rend() && !previous; ++it) {
                if (*it != this && (*it)->context) {
                    previous = (*it)->context;
                    previousSerial = (*it)->serial;
                }
            }
            alcMakeContextCurrent(previous);
            current = previousSerial;
        }
        alcDestroyContext(context);
        context = nullptr;
        serial = 0;
    }
    if (device) {
        alcCloseDevice(device);
        device = nullptr;
    }
}

void SoundManager::initAL() {
    alGetError();
    // Current again if the new context fails once it was made current: the game's sounds play on
    // and new ones are made in it.
    ALCcontext* const previousContext = alcGetCurrentContext();
    const uint64_t previousSerial = current;
    if (previousContext) Logger::log("AL already initialized\n");

    device = alcOpenDevice(nullptr);
    if (!device) {
        Logger::log("InitializeAL: Cannot open preferred device\n");
        return;
    }
    // Each failure below releases what was made and forgets it, so the destructor never frees a
    // handle twice and no sound talks to a half-made context.
    auto closeDevice = [this]() {
        alcCloseDevice(device);
        device = nullptr;
    };
    auto destroyContext = [this]() {
        alcDestroyContext(context);
        context = nullptr;
    };
    if (alcGetError(device) != ALC_NO_ERROR) {
        closeDevice();
        return;
    }
    context = alcCreateContext(device, nullptr);
    if (!context) {
        closeDevice();
        return;
    }
    if (alcGetError(device) != ALC_NO_ERROR) {
        destroyContext();
        closeDevice();
        return;
    }
    // A context the library refuses to make current leaves the current one as it was.
    if (!alcMakeContextCurrent(context)) {
        destroyContext();
        closeDevice();
        return;
    }
    if (alcGetError(device) != ALC_NO_ERROR) {
        // Put back first, so that the context released is current nowhere.
        alcMakeContextCurrent(previousContext);
        current = previousSerial;
        destroyContext();
        closeDevice();
        return;
    }
    serial = ++lastSerial;
    current = serial;

    alGetError();
    const ALfloat position[] = {0.0f, 0.0f, 0.0f};
    const ALfloat velocity[] = {0.0f, 0.0f, 0.0f};
    // Facing down the negative z axis with y up.
    const ALfloat orientation[] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
    alListenerfv(AL_POSITION, position);
    alListenerfv(AL_VELOCITY, velocity);
    alListenerfv(AL_ORIENTATION, orientation);

    alGetError();
    alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
    Logger::log("OpenAL initialized...\n");
}

void SoundManager::setListenerPosition(Vector3 position) {
    if (serial != current) return throughContext(serial, [=] { setListenerPosition(position); });
    alListener3f(AL_POSITION, static_cast<ALfloat>(position.x), static_cast<ALfloat>(position.y),
                 static_cast<ALfloat>(position.z));
}

void SoundManager::setListenerOrientation(Vector3 orientation, Vector3 upVector) {
    if (serial != current)
        return throughContext(serial, [=] { setListenerOrientation(orientation, upVector); });
    const ALfloat values[] = {static_cast<ALfloat>(orientation.x), static_cast<ALfloat>(orientation.y),
                              static_cast<ALfloat>(orientation.z), static_cast<ALfloat>(upVector.x),
                              static_cast<ALfloat>(upVector.y),    static_cast<ALfloat>(upVector.z)};
    alListenerfv(AL_ORIENTATION, values);
}

void SoundManager::setGlobalVolume(double globalVolume) {
    if (serial != current) return throughContext(serial, [=] { setGlobalVolume(globalVolume); });
    alListenerf(AL_GAIN, static_cast<ALfloat>(globalVolume));
}

uint64_t SoundManager::servicesSerial() {
    CoreServices* services = CoreServices::getExistingInstance();
    if (!services) return current;
    const SoundManager* manager = services->getSoundManager();
    return manager ? manager->serial : 0;
}

SoundContextScope::SoundContextScope(uint64_t serial) {
    if (serial == 0) return;
    if (serial == SoundManager::current) {
        open = true;
        return;
    }
    for (SoundManager* manager : LiveObjects<SoundManager>::all()) {
        if (manager->serial != serial || !manager->context) continue;
        ALCcontext* current = alcGetCurrentContext();
        if (!alcMakeContextCurrent(manager->context)) return;
        previousContext = current;
        previousSerial = SoundManager::current;
        SoundManager::current = serial;
        open = switched = true;
        return;
    }
}

SoundContextScope::~SoundContextScope() {
    if (!switched) return;
    alcMakeContextCurrent(previousContext);
    SoundManager::current = previousSerial;
}

} // namespace Facet
