// What the sound tests share: little-endian bytes for WAVE fixtures, a short silent WAVE file, and
// reading back what a sound handed to OpenAL (its source, the source's and the listener's vectors).
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "FacetLifetime.h"
#include "FacetSound.h"
#include "FacetSoundManager.h"
#include "FacetVector3.h"
#include "TestCore.h"
#include "TestFolder.h"

namespace FacetTest {

inline std::string le16(uint16_t v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
inline std::string le32(uint32_t v) {
    return le16(static_cast<uint16_t>(v & 0xFFFF)) + le16(static_cast<uint16_t>(v >> 16));
}

// Seconds of 8 kHz 16-bit mono silence, a tenth by default.
inline std::string silentWav(double seconds = 0.1) {
    const uint32_t rate = 8000, dataBytes = 2 * static_cast<uint32_t>(rate * seconds);
    std::string fmt = le16(1) + le16(1) + le32(rate) + le32(rate * 2) + le16(2) + le16(16);
    std::string body = "WAVE" + std::string("fmt ") + le32(static_cast<uint32_t>(fmt.size())) + fmt + "data" +
                       le32(dataBytes) + std::string(dataBytes, '\0');
    return "RIFF" + le32(static_cast<uint32_t>(body.size())) + body;
}

// The OpenAL source behind a sound, reached through the member the sound keeps it in.
struct SourceOf : Facet::Sound {
    static ALuint of(const Facet::Sound* sound) { return sound->*(&SourceOf::soundSource); }
};

// The serial of the context a sound was made in (SoundManager::currentSerial then), 0 for none.
struct SerialOf : Facet::Sound {
    static uint64_t of(const Facet::Sound* sound) { return sound->*(&SerialOf::contextSerial); }
};

// The context a manager opened.
struct ContextOf : Facet::SoundManager {
    static ALCcontext* of(const Facet::SoundManager* manager) { return manager->*(&ContextOf::context); }
};

// The open context a sound acts in: that of the live manager with the sound's serial; null when none
// has it (the sound is then silent).
inline ALCcontext* contextOf(const Facet::Sound* sound) {
    const uint64_t serial = SerialOf::of(sound);
    for (const Facet::SoundManager* manager : Facet::LiveObjects<Facet::SoundManager>::all()) {
        if (serial != 0 && manager->getSerial() == serial) return ContextOf::of(manager);
    }
    return nullptr;
}

// Runs read with the context made current, and the one that was current again afterwards. The engine
// does not see this switch, so read calls OpenAL only.
template <class Read> auto readIn(ALCcontext* context, Read read) {
    ALCcontext* current = alcGetCurrentContext();
    alcMakeContextCurrent(context);
    auto value = read();
    alcMakeContextCurrent(current);
    return value;
}

// A vector of the sound's source; (-9, -9, -9) when OpenAL gives nothing.
inline Facet::Vector3 sourceVector(const Facet::Sound* sound, ALenum parameter) {
    ALfloat x = -9, y = -9, z = -9;
    alGetSource3f(SourceOf::of(sound), parameter, &x, &y, &z);
    return Facet::Vector3(x, y, z);
}

inline Facet::Vector3 listenerPosition() {
    ALfloat x = -9, y = -9, z = -9;
    alGetListener3f(AL_POSITION, &x, &y, &z);
    return Facet::Vector3(x, y, z);
}

// A test core whose sound manager opens OpenAL on the silent null driver, so positions are set and
// read back on a real context without sound hardware; "tone.wav" (silentWav) in the test's folder.
// The core's start and end messages are kept off the output.
class SoundCoreTest : public testing::Test {
protected:
    SoundCoreTest() {
        setenv("ALSOFT_DRIVERS", "null", 0);
        folder.writeFile("tone.wav", silentWav());
        testing::internal::CaptureStderr();
        core = std::make_unique<TestCore>();
        testing::internal::GetCapturedStderr();
    }
    ~SoundCoreTest() override {
        testing::internal::CaptureStderr();
        core.reset();
        testing::internal::GetCapturedStderr();
    }

    TestFolder folder;
    std::unique_ptr<TestCore> core;
};

} // namespace FacetTest
