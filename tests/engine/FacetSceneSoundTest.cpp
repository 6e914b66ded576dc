// Scene sounds and the scene sound listener on OpenAL's silent null driver: the source follows the
// entity's world position and, when directional, its facing; the listener takes position, facing
// and up from its entity. Values are read back from OpenAL.
#include <gtest/gtest.h>

#include <AL/al.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "FacetCoreServices.h"
#include "FacetSceneSound.h"
#include "FacetSceneSoundListener.h"
#include "FacetSoundManager.h"
#include "NearMatchers.h"
#include "SoundProbe.h"
#include "TestCore.h"
#include "TestFolder.h"

using Facet::SceneEntity;
using Facet::SceneSound;
using Facet::SceneSoundListener;
using Facet::Sound;
using Facet::Vector3;

using FacetTest::listenerPosition;
using FacetTest::silentWav;
using FacetTest::SourceOf;
using FacetTest::sourceVector;

namespace {

// Marks what OpenAL was never given.
const Vector3 kUnset(-9, -9, -9);

// Facing, then up.
std::pair<Vector3, Vector3> listenerOrientation() {
    ALfloat v[6] = {-9, -9, -9, -9, -9, -9};
    alGetListenerfv(AL_ORIENTATION, v);
    return {Vector3(v[0], v[1], v[2]), Vector3(v[3], v[4], v[5])};
}

using SceneSoundTest = FacetTest::SoundCoreTest;

TEST_F(SceneSoundTest, NewSoundIsPositionalWithTheGivenDistancesAndDoesNotPlay) {
    SceneSound entity("tone.wav", 20, 300, true);
    const ALuint source = SourceOf::of(entity.getSound());
    ASSERT_TRUE(alIsSource(source));
    ALint buffer = 0, state = -1;
    alGetSourcei(source, AL_BUFFER, &buffer);
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    EXPECT_NE(buffer, 0) << "the file was loaded into the source";
    EXPECT_NE(state, AL_PLAYING);
    ALfloat reference = 0, maximum = 0;
    alGetSourcef(source, AL_REFERENCE_DISTANCE, &reference);
    alGetSourcef(source, AL_MAX_DISTANCE, &maximum);
    EXPECT_EQ(reference, 20.0f);
    EXPECT_EQ(maximum, 300.0f);
    EXPECT_TRUE(entity.directionalSound);
    EXPECT_FALSE(SceneSound("tone.wav", 1, 2).directionalSound);
}

TEST_F(SceneSoundTest, SourceTakesWorldPositionAndFacing) {
    // Directions come from the world matrix's -z row unnormalised, so a scale shows in their length.
    struct Case {
        const char* what;
        Vector3 position, scale;
        double yaw;
        bool underParent, directional;
        Vector3 expectedPosition, expectedDirection;
    };
    const Case cases[] = {
        {"plain", {1, 2, 3}, {1, 1, 1}, 0, false, true, {1, 2, 3}, {0, 0, -1}},
        {"scaled by 2 along z", {0, 0, 0}, {1, 1, 2}, 0, false, true, {0, 0, 0}, {0, 0, -2}},
        {"turned a quarter to the left", {0, 0, 0}, {1, 1, 1}, 90, false, true, {0, 0, 0}, {-1, 0, 0}},
        // The parent sits at (10, 0, 0), turned a quarter: the child's (0, 0, -5) lands at (5, 0, 0).
        {"under a turned parent", {0, 0, -5}, {1, 1, 1}, 0, true, true, {5, 0, 0}, {-1, 0, 0}},
        {"not directional", {4, 5, 6}, {1, 1, 1}, 90, false, false, {4, 5, 6}, kUnset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneEntity parent;
        parent.setPosition(10, 0, 0);
        parent.setYaw(90);
        SceneSound entity("tone.wav", 1, 100, c.directional);
        if (c.underParent) parent.addChild(&entity);
        entity.setPosition(c.position);
        entity.setScale(c.scale);
        entity.setYaw(c.yaw);
        const Sound* sound = entity.getSound();
        // Marks the direction so that an untouched one shows.
        alSource3f(SourceOf::of(sound), AL_DIRECTION, -9, -9, -9);

        entity.Update();
        EXPECT_TRUE(FacetTest::near(sourceVector(sound, AL_POSITION), c.expectedPosition, 1e-5));
        EXPECT_TRUE(FacetTest::near(sourceVector(sound, AL_DIRECTION), c.expectedDirection, 1e-5));
        if (c.underParent) parent.removeChild(&entity);
    }
}

TEST_F(SceneSoundTest, ListenerTakesPositionFacingAndUpAndTheLastUpdateDecides) {
    SceneSoundListener first;
    first.Update();
    EXPECT_TRUE(FacetTest::near(listenerPosition(), Vector3(0, 0, 0)));
    EXPECT_TRUE(FacetTest::near(listenerOrientation().first, Vector3(0, 0, -1)));
    EXPECT_TRUE(FacetTest::near(listenerOrientation().second, Vector3(0, 1, 0)));

    // Pitched a quarter up and scaled: facing up, its up pointing backwards, both carrying the scale.
    SceneSoundListener second;
    second.setPosition(3, -4, 5);
    second.setPitch(90);
    second.setScale(2, 3, 4);
    second.Update();
    EXPECT_TRUE(FacetTest::near(listenerPosition(), Vector3(3, -4, 5), 1e-5));
    EXPECT_TRUE(FacetTest::near(listenerOrientation().first, Vector3(0, 4, 0), 1e-5));
    EXPECT_TRUE(FacetTest::near(listenerOrientation().second, Vector3(0, 0, 3), 1e-5));

    first.Update();
    EXPECT_TRUE(FacetTest::near(listenerPosition(), Vector3(0, 0, 0)));
    EXPECT_TRUE(FacetTest::near(listenerOrientation().second, Vector3(0, 1, 0)));
}

TEST_F(SceneSoundTest, MissingFileStillGivesASoundThatFollows) {
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    SceneSound entity("missing.wav", 1, 10);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    ASSERT_NE(entity.getSound(), nullptr);
    entity.setPosition(7, 8, 9);
    entity.Update();
    EXPECT_TRUE(FacetTest::near(sourceVector(entity.getSound(), AL_POSITION), Vector3(7, 8, 9)));
}

// A scene sound made while a script's own manager is current plays in the services' manager's
// context, the one whose listener the listener entities move; while that manager has no context the
// entity's sound is silent, and never put in the script's context.
TEST_F(SceneSoundTest, SoundIsMadeInTheServicesContextWhicheverManagerIsCurrent) {
    Facet::SoundManager* services = Facet::CoreServices::getInstance()->getSoundManager();
    testing::internal::CaptureStderr();
    auto mine = std::make_unique<Facet::SoundManager>();
    ASSERT_EQ(Facet::SoundManager::currentSerial(), mine->getSerial());
    {
        SceneSound entity("tone.wav", 1, 100, true);
        EXPECT_EQ(FacetTest::SerialOf::of(entity.getSound()), services->getSerial());
        EXPECT_EQ(FacetTest::contextOf(entity.getSound()), FacetTest::ContextOf::of(services));
        EXPECT_EQ(Facet::SoundManager::currentSerial(), mine->getSerial()) << "the script's stays current";
    }

    services->closeAL();
    {
        SceneSound entity("tone.wav", 1, 100, true);
        Sound* sound = entity.getSound();
        EXPECT_EQ(FacetTest::SerialOf::of(sound), 0u);
        EXPECT_EQ(SourceOf::of(sound), 0u);
        entity.setPosition(5, 5, 5);
        entity.Update();
        sound->Play(true);
        EXPECT_FALSE(sound->isPlaying());
        mine.reset();
        entity.Update();
        sound->Play(true);
        EXPECT_FALSE(sound->isPlaying());
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("SOUND ERROR"), std::string::npos) << log;
}

} // namespace
