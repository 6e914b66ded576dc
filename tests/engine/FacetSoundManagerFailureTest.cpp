// A sound manager whose opening fails at one of its checks, while the services' manager is open and
// the game's sound plays: the context that was current stays current, the game's sound plays on, a
// new sound gets a source and plays, and the failed manager deletes cleanly.
//
// The failures are forced by interposing two of OpenAL's functions in this program: alcGetError and
// alcMakeContextCurrent, each defined here, answer a failure at the one call a test arms them for and
// otherwise hand every call on to the library's own function. Unarmed they change nothing, so the
// other tests of the program run on the library as it is.
#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "FacetCoreServices.h"
#include "FacetSound.h"
#include "FacetSoundManager.h"
#include "SoundProbe.h"

namespace {

// What a test arms: the how-manieth call (from 1) about a device other than the spared one fails.
struct ForcedFailure {
    bool armed = false;
    bool fired = false;
    int failAt = 0;
    int seen = 0;
    ALCdevice* spared = nullptr;
    // At the forced failure: whether the device asked about was the current context's.
    bool itsContextWasCurrent = false;
};

ForcedFailure errorCheck;
ForcedFailure makeCurrent;

template <class Function> Function library(const char* name) {
    Function found = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
    if (!found) std::abort();
    return found;
}

bool strikes(ForcedFailure& failure, ALCdevice* device) {
    if (!failure.armed || !device || device == failure.spared || ++failure.seen != failure.failAt)
        return false;
    failure.armed = false;
    failure.fired = true;
    ALCcontext* current = alcGetCurrentContext();
    failure.itsContextWasCurrent = current && alcGetContextsDevice(current) == device;
    return true;
}

} // namespace

extern "C" ALCenum ALC_APIENTRY alcGetError(ALCdevice* device) {
    static const auto real = library<ALCenum (*)(ALCdevice*)>("alcGetError");
    // The library's own error state is read (and cleared) either way.
    const ALCenum error = real(device);
    return strikes(errorCheck, device) ? ALC_INVALID_DEVICE : error;
}

extern "C" ALCboolean ALC_APIENTRY alcMakeContextCurrent(ALCcontext* context) {
    static const auto real = library<ALCboolean (*)(ALCcontext*)>("alcMakeContextCurrent");
    // A context the library refuses leaves the current one current.
    if (context && strikes(makeCurrent, alcGetContextsDevice(context))) return ALC_FALSE;
    return real(context);
}

namespace {

using Facet::Sound;
using Facet::SoundManager;

// The services' manager open on the null driver (SoundCoreTest); each case forces one failure.
class FacetSoundManagerFailure : public FacetTest::SoundCoreTest {
protected:
    ~FacetSoundManagerFailure() override {
        errorCheck = ForcedFailure();
        makeCurrent = ForcedFailure();
    }
};

// Seconds of 8 kHz 16-bit mono silence, as PCM bytes.
std::string silence(double seconds) {
    return std::string(2 * static_cast<size_t>(8000 * seconds), '\0');
}

bool playsOn(Sound& sound) {
    const double before = sound.getPlaybackTime();
    for (int i = 0; i < 100; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (sound.getPlaybackTime() > before) return sound.isPlaying();
    }
    return false;
}

} // namespace

TEST_F(FacetSoundManagerFailure, AFailedOpeningLeavesTheGamesContextCurrentAndItsSoundsPlaying) {
    SoundManager* services = Facet::CoreServices::getInstance()->getSoundManager();
    ASSERT_NE(services, nullptr);
    ALCcontext* gameContext = alcGetCurrentContext();
    ASSERT_NE(gameContext, nullptr);
    ALCdevice* gameDevice = alcGetContextsDevice(gameContext);
    const uint64_t gameSerial = SoundManager::currentSerial();
    ASSERT_EQ(gameSerial, services->getSerial());
    const std::string bytes = silence(10);

    struct Case {
        const char* what;
        ForcedFailure* failure;
        int failAt;
        bool afterItsContextWasCurrent;
    };
    // initAL checks alcGetError of its new device after opening it, after creating the context and
    // after making that current.
    const Case cases[] = {
        {"the check after making the new context current", &errorCheck, 3, true},
        {"the check after opening the device", &errorCheck, 1, false},
        {"the check after creating the context", &errorCheck, 2, false},
        {"making the new context current", &makeCurrent, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sound game(bytes.data(), static_cast<int>(bytes.size()), 1, 8000, 16);
        game.Play(false);
        ASSERT_TRUE(game.isPlaying());

        testing::internal::CaptureStderr();
        *c.failure = ForcedFailure();
        c.failure->failAt = c.failAt;
        c.failure->spared = gameDevice;
        c.failure->armed = true;
        auto failed = std::make_unique<SoundManager>();
        EXPECT_TRUE(c.failure->fired);
        EXPECT_EQ(c.failure->itsContextWasCurrent, c.afterItsContextWasCurrent);
        EXPECT_EQ(failed->getSerial(), 0u) << "the failed manager has no context";

        EXPECT_EQ(alcGetCurrentContext(), gameContext);
        EXPECT_EQ(SoundManager::currentSerial(), gameSerial);
        EXPECT_TRUE(playsOn(game)) << "the game's sound plays on";

        Sound fresh(bytes.data(), static_cast<int>(bytes.size()), 1, 8000, 16);
        EXPECT_TRUE(alIsSource(FacetTest::SourceOf::of(&fresh))) << "a new sound gets a source";
        fresh.Play(false);
        EXPECT_TRUE(playsOn(fresh)) << "and plays";

        failed.reset();
        EXPECT_EQ(alcGetCurrentContext(), gameContext);
        EXPECT_EQ(SoundManager::currentSerial(), gameSerial);
        EXPECT_TRUE(playsOn(game));
        EXPECT_TRUE(playsOn(fresh));
        EXPECT_EQ(alGetError(), AL_NO_ERROR);
        game.Stop();
        fresh.Stop();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(log.find("SOUND ERROR"), std::string::npos) << log;
        EXPECT_EQ(log.find("(EE)"), std::string::npos) << log;
    }
}
