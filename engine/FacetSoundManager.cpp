#include "FacetSoundManager.h"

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
            const auto& managers = LiveObjects<SoundManager>::all();
            for (auto it = managers.rbegin(); it != managers.rend() && !previous; ++it) {
                if (*it != this) previous = (*it)->context;
            }
            alcMakeContextCurrent(previous);
        }
        alcDestroyContext(context);
        context = nullptr;
    }
    if (device) {
        alcCloseDevice(device);
        device = nullptr;
    }
}

void SoundManager::initAL() {
    alGetError();
    if (alcGetCurrentContext()) Logger::log("AL already initialized\n");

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
    if (!alcMakeContextCurrent(context)) {
        destroyContext();
        closeDevice();
        return;
    }
    if (alcGetError(device) != ALC_NO_ERROR) {
        alcMakeContextCurrent(nullptr);
        destroyContext();
        closeDevice();
        return;
    }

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
    alListener3f(AL_POSITION, static_cast<ALfloat>(position.x), static_cast<ALfloat>(position.y),
                 static_cast<ALfloat>(position.z));
}

void SoundManager::setListenerOrientation(Vector3 orientation, Vector3 upVector) {
    const ALfloat values[] = {static_cast<ALfloat>(orientation.x), static_cast<ALfloat>(orientation.y),
                              static_cast<ALfloat>(orientation.z), static_cast<ALfloat>(upVector.x),
                              static_cast<ALfloat>(upVector.y),    static_cast<ALfloat>(upVector.z)};
    alListenerfv(AL_ORIENTATION, values);
}

void SoundManager::setGlobalVolume(double globalVolume) {
    alListenerf(AL_GAIN, static_cast<ALfloat>(globalVolume));
}

} // namespace Facet
