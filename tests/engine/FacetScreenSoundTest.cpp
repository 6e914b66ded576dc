/*
 * Checks the positional sound entity and the listener entity against the OpenAL state they drive,
 * which the probe helpers read back. Each test builds entities on the shared sound fixture, sets
 * their position or parent, calls Update or the parent's doUpdates, and then compares the source's
 * or listener's position, direction and distances with expected vectors. The tests show that
 * positions reach OpenAL only during an update, and that the listener entity updated last owns the
 * listener. They also show that a sound binds to the core services' manager when services exist
 * and to the current manager otherwise.
 */
#include <gtest/gtest.h>

#include <AL/al.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "FacetCoreServices.h"
#include "FacetScreenEntity.h"
#include "FacetScreenSound.h"
#include "FacetScreenSoundListener.h"
#include "FacetSoundManager.h"
#include "NearMatchers.h"
#include "SoundProbe.h"
#include "TestCore.h"
#include "TestFolder.h"

using Facet::ScreenEntity;
using Facet::ScreenSound;
using Facet::ScreenSoundListener;
using Facet::Sound;
using Facet::Vector3;

using FacetTest::listenerPosition;
using FacetTest::silentWav;
using FacetTest::SourceOf;
using FacetTest::sourceVector;

namespace {

using FacetScreenSound = FacetTest::SoundCoreTest;

} // namespace

TEST_F(FacetScreenSound, NewSoundIsPositionalSilentAndUsesTheGivenDistances) {
    ScreenSound entity("tone.wav", 20, 300);
    const ALuint source = SourceOf::of(entity.getSound());
    ASSERT_TRUE(alIsSource(source));

    // relative starts at -1 and buffer at 0, so a query that writes nothing fails the checks
    // below.
    ALint relative = -1, state = -1, buffer = 0;
    alGetSourcei(source, AL_SOURCE_RELATIVE, &relative);
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    alGetSourcei(source, AL_BUFFER, &buffer);
    // AL_FALSE places the source in world coordinates rather than relative to the listener, which
    // is why the entity's position matters at all.
    EXPECT_EQ(relative, AL_FALSE);
    EXPECT_NE(state, AL_PLAYING);
    EXPECT_NE(buffer, 0) << "the file was loaded into the source";
    ALfloat reference = 0, maximum = 0;
    alGetSourcef(source, AL_REFERENCE_DISTANCE, &reference);
    alGetSourcef(source, AL_MAX_DISTANCE, &maximum);
    // The constructor's second and third arguments become the reference and maximum distances; 20
    // and 300 are exact in float, so equality is safe here.
    EXPECT_EQ(reference, 20.0f);
    EXPECT_EQ(maximum, 300.0f);

    // A screen entity's defaults: 1 x 1, top-left mode, no input.
    EXPECT_EQ(entity.width, 1.0);
    EXPECT_EQ(entity.height, 1.0);
    EXPECT_EQ(entity.positionMode, ScreenEntity::POSITION_TOPLEFT);
    EXPECT_FALSE(entity.processInputEvents);
}

TEST_F(FacetScreenSound, SoundFollowsItsEntityAtEachUpdate) {
    ScreenSound entity("tone.wav", 1, 1000);
    const Sound* sound = entity.getSound();
    entity.setPosition(100, 50);
    // setPosition alone leaves the source untouched; the position is copied over only inside
    // Update, so the source is still at the origin.
    EXPECT_TRUE(FacetTest::near(sourceVector(sound, AL_POSITION), Vector3(0, 0, 0))) << "before any update";

    entity.Update();
    EXPECT_TRUE(FacetTest::near(sourceVector(sound, AL_POSITION), Vector3(100, 50, 0)));
    // The direction points down negative z, into the screen, on every update.
    EXPECT_TRUE(FacetTest::near(sourceVector(sound, AL_DIRECTION), Vector3(0, 0, -1)));

    // A direct write, as scripts make through the position's address, counts too.
    entity.position.x = 250;
    // The direct write is not seen until the next Update, so the source still holds (100, 50).
    EXPECT_TRUE(FacetTest::near(sourceVector(sound, AL_POSITION), Vector3(100, 50, 0))) << "one update later";
    entity.Update();
    EXPECT_TRUE(FacetTest::near(sourceVector(sound, AL_POSITION), Vector3(250, 50, 0)));
}

TEST_F(FacetScreenSound, PositionIsTheConcatenatedTranslation) {
    // Mode 0 adds the floored half of the entity's own size; the parent's half-size shift for its
    // children is left out, as is any screen offset.
    struct Case {
        const char* what;
        double width, height;
        int positionMode;
        bool withParent;
        Vector3 expected;
    };
    // Traced: 20 x 10 at (100, 50) adds floor(10) and floor(5) to give (110, 55); 3 x 3 adds
    // floor(1.5) = 1 each way; the child adds the parent's (10, 20) plus half of 100 x 50 and
    // floor(0.5) = 0 of its own.
    const Case cases[] = {
        {"top-level, 20 x 10", 20, 10, ScreenEntity::POSITION_TOPLEFT, false, Vector3(110, 55, 0)},
        {"top-level, 3 x 3", 3, 3, ScreenEntity::POSITION_TOPLEFT, false, Vector3(101, 51, 0)},
        {"top-level, centre mode", 20, 10, ScreenEntity::POSITION_CENTER, false, Vector3(100, 50, 0)},
        // Parent at (10, 20) sized 100 x 50 in mode 0 translates by (60, 45).
        {"child of a 100 x 50 parent", 1, 1, ScreenEntity::POSITION_TOPLEFT, true, Vector3(160, 95, 0)},
    };
    for (const Case& c : cases) {
        ScreenEntity parent;
        parent.setPosition(10, 20);
        parent.setWidth(100);
        parent.setHeight(50);
        ScreenSound entity("tone.wav", 1, 1000);
        entity.setPosition(100, 50);
        entity.setWidth(c.width);
        entity.setHeight(c.height);
        entity.setPositionMode(c.positionMode);
        if (c.withParent) parent.addChild(&entity);

        // The parent updates first so its transform is current before the sound reads the
        // concatenated translation.
        parent.doUpdates();
        entity.Update();
        EXPECT_TRUE(FacetTest::near(sourceVector(entity.getSound(), AL_POSITION), c.expected)) << c.what;
    }
}

TEST_F(FacetScreenSound, ListenerFollowsTheLastListenerEntityUpdated) {
    ScreenEntity parent;
    parent.setPositionMode(ScreenEntity::POSITION_CENTER);
    parent.setPosition(1000, 1000);
    auto first = std::make_unique<ScreenSoundListener>();
    first->setPosition(100, 50);
    auto second = std::make_unique<ScreenSoundListener>();
    second->setPosition(-30, 40);
    parent.addChild(first.get());
    parent.addChild(second.get());

    // Updating only the first puts the listener at the parent's (1000, 1000) plus (100, 50);
    // centre mode keeps the parent from adding a half-size shift.
    first->Update();
    EXPECT_TRUE(FacetTest::near(listenerPosition(), Vector3(1100, 1050, 0)));
    ALfloat orientation[6] = {};
    alGetListenerfv(AL_ORIENTATION, orientation);
    // OpenAL's orientation is the "at" vector followed by the "up" vector: facing negative z with
    // y up.
    EXPECT_EQ(std::vector<float>(orientation, orientation + 6), (std::vector<float>{0, 0, -1, 0, 1, 0}));

    // The parent's per-frame updates reach both, in list order: the second wins.
    parent.doUpdates();
    EXPECT_TRUE(FacetTest::near(listenerPosition(), Vector3(970, 1040, 0)));

    // A deleted listener entity leaves the listener where it was.
    second.reset();
    // The listener is written only during an update, so destroying the entity that last moved it
    // changes nothing until the next pass.
    EXPECT_TRUE(FacetTest::near(listenerPosition(), Vector3(970, 1040, 0)));
    parent.doUpdates();
    // Only the first remains among the parent's children, so the next pass moves the listener back
    // to it.
    EXPECT_TRUE(FacetTest::near(listenerPosition(), Vector3(1100, 1050, 0)));
}

TEST_F(FacetScreenSound, SoundAndListenerAtOnePlaceCoincide) {
    ScreenSoundListener listener;
    listener.setPosition(100, 50);
    ScreenSound entity("tone.wav", 1, 10);
    entity.setPosition(100, 50);
    // Both are updated so the source and listener hold the same (100, 50, 0) before they are
    // compared.
    listener.Update();
    entity.Update();
    EXPECT_TRUE(FacetTest::near(sourceVector(entity.getSound(), AL_POSITION), listenerPosition()));
    EXPECT_EQ(alGetInteger(AL_DISTANCE_MODEL), AL_LINEAR_DISTANCE_CLAMPED)
        << "sounds beyond their maximum distance are clamped, not silenced";
}

TEST_F(FacetScreenSound, UnloadableFileStillMovesItsSilentSound) {
    // Stderr is captured so the load failure can be checked to name the file.
    testing::internal::CaptureStderr();
    ScreenSound entity("missing.wav", 1, 100);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("missing.wav"), std::string::npos) << log;

    entity.setPosition(7, 8);
    entity.Update();
    EXPECT_TRUE(FacetTest::near(sourceVector(entity.getSound(), AL_POSITION), Vector3(7, 8, 0)));
    // A sound whose file failed to load does not start, yet its source still follows the entity,
    // as the position check shows.
    entity.getSound()->Play(false);
    EXPECT_FALSE(entity.getSound()->isPlaying());
}

// A screen sound made while a script's own manager is current plays in the services' manager's
// context, the one whose listener the listener entities move; while that manager has no context the
// entity's sound is silent, and never put in the script's context.
TEST_F(FacetScreenSound, SoundIsMadeInTheServicesContextWhicheverManagerIsCurrent) {
    Facet::SoundManager* services = Facet::CoreServices::getInstance()->getSoundManager();
    testing::internal::CaptureStderr();
    auto mine = std::make_unique<Facet::SoundManager>();
    // Making a second manager makes it current, yet the screen sound must still bind to the
    // services' manager.
    ASSERT_EQ(Facet::SoundManager::currentSerial(), mine->getSerial());
    {
        ScreenSound entity("tone.wav", 1, 100);
        EXPECT_EQ(FacetTest::SerialOf::of(entity.getSound()), services->getSerial());
        EXPECT_EQ(FacetTest::contextOf(entity.getSound()), FacetTest::ContextOf::of(services));
        EXPECT_EQ(Facet::SoundManager::currentSerial(), mine->getSerial()) << "the script's stays current";
    }

    // With the services' manager closed, a new screen sound gets serial 0 and no source at all.
    services->closeAL();
    {
        ScreenSound entity("tone.wav", 1, 100);
        const Sound* sound = entity.getSound();
        EXPECT_EQ(FacetTest::SerialOf::of(sound), 0u);
        EXPECT_EQ(SourceOf::of(sound), 0u);
        entity.setPosition(5, 5);
        entity.Update();
        entity.getSound()->Play(true);
        EXPECT_FALSE(entity.getSound()->isPlaying());
        // Destroying the script's manager while the silent entity lives must not let later updates
        // or Play reach any context.
        mine.reset();
        entity.Update();
        entity.getSound()->Play(true);
        EXPECT_FALSE(entity.getSound()->isPlaying());
    }
    const std::string log = testing::internal::GetCapturedStderr();
    // No error line may appear in the captured log across the whole sequence.
    EXPECT_EQ(log.find("SOUND ERROR"), std::string::npos) << log;
}

// Without core services a screen sound plays in the context that is current, like any sound.
TEST(FacetScreenSoundWithoutServices, SoundIsMadeInTheCurrentContext) {
    // The test needs a process with no core services, which stops being true once another test
    // here has created them.
    if (Facet::CoreServices::getExistingInstance()) GTEST_SKIP() << "core services made in this process";
    // Selects OpenAL Soft's null output driver unless the variable is already set, so no audio
    // device is needed.
    setenv("ALSOFT_DRIVERS", "null", 0);
    FacetTest::TestFolder folder;
    // Without the fixture, the test writes its own silent tone.wav through the scratch folder.
    folder.writeFile("tone.wav", silentWav());
    testing::internal::CaptureStderr();
    auto first = std::make_unique<Facet::SoundManager>();
    auto second = std::make_unique<Facet::SoundManager>();
    {
        ScreenSound entity("tone.wav", 1, 100);
        // The later manager is current, so the sound takes the second manager's serial.
        EXPECT_EQ(FacetTest::SerialOf::of(entity.getSound()), second->getSerial());
        EXPECT_TRUE(alIsSource(SourceOf::of(entity.getSound())));
    }
    // Managers are destroyed newest first, after the entity is already gone.
    second.reset();
    first.reset();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("SOUND ERROR"), std::string::npos) << log;
    // The test itself must not have brought core services into being.
    EXPECT_EQ(Facet::CoreServices::getExistingInstance(), nullptr);
}
