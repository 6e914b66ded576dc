// Skeletons from skeleton files written by the tests: the bones' poses, rest poses and tree, the debug
// lines' colours, hostile files that must leave nothing behind, parent indices that would break the
// chains, and animations played under a controlled clock.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FacetBezierCurve.h"
#include "FacetBone.h"
#include "FacetBoneTrack.h"
#include "FacetCoreServices.h"
#include "FacetFontManager.h"
#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetRandomGenerator.h"
#include "FacetSceneLine.h"
#include "FacetSceneMesh.h"
#include "FacetSkeleton.h"
#include "FacetSkeletonAnimation.h"
#include "FacetVertex.h"
#include "NearMatchers.h"
#include "SkeletonFileWriter.h"
#include "StubRenderer.h"
#include "TestCore.h"
#include "TestFolder.h"

using Facet::Bone;
using Facet::BoneTrack;
using Facet::Matrix4;
using Facet::Skeleton;
using Facet::SkeletonAnimation;
using Facet::Vector3;
using FacetTest::SkeletonFileWriter;
using BoneRecord = FacetTest::SkeletonFileWriter::BoneRecord;
using Curve = FacetTest::SkeletonFileWriter::Curve;
using Track = FacetTest::SkeletonFileWriter::Track;

namespace {

const double kHalfSqrt2 = std::sqrt(0.5);

// A point as a row vector (x, y, z, 1) through the matrix.
Vector3 transformPoint(const Matrix4& m, const Vector3& v) {
    return Vector3(v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0],
                   v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1],
                   v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2]);
}

testing::AssertionResult sameMatrix(const Matrix4& a, const Matrix4& b, double tolerance = 1e-6) {
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            if (std::fabs(a.m[r][c] - b.m[r][c]) > tolerance)
                return testing::AssertionFailure()
                       << "entry [" << r << "][" << c << "] is " << a.m[r][c] << ", expected " << b.m[r][c];
    return testing::AssertionSuccess();
}

BoneRecord boneAt(const std::string& name, int64_t parent, float x, float y, float z) {
    BoneRecord record;
    record.name = name;
    record.parent = parent;
    record.position[0] = x;
    record.position[1] = y;
    record.position[2] = z;
    return record;
}

// Every bone of the list is where the tree puts it: roots under the holder, others under their parent
// bone and in its child list; every chain of parents ends.
void expectSoundTree(const Skeleton& skeleton) {
    for (int i = 0; i < skeleton.getNumBones(); i++) {
        Bone* bone = skeleton.getBone(i);
        int steps = 0;
        for (Bone* b = bone; b; b = b->getParentBone()) ASSERT_LE(++steps, skeleton.getNumBones()) << i;
        if (bone->parentBoneId == -1) {
            EXPECT_EQ(bone->getParentBone(), nullptr) << i;
            EXPECT_EQ(bone->getParentEntity(), skeleton.getBonesEntity()) << i;
        } else {
            Bone* parent = skeleton.getBone(bone->parentBoneId);
            ASSERT_NE(parent, nullptr) << i;
            EXPECT_EQ(bone->getParentBone(), parent) << i;
            EXPECT_EQ(bone->getParentEntity(), parent) << i;
            int listed = 0;
            for (int c = 0; c < parent->getNumChildBones(); c++) listed += parent->getChildBone(c) == bone;
            EXPECT_EQ(listed, 1) << i;
        }
    }
}

class SkeletonTest : public testing::Test {
protected:
    SkeletonTest() {
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                   folder.path() + "/sans.ttf");
        renderer.Resize(640, 480);
        core.useRenderer(&renderer);
        core.getServices()->getFontManager()->registerFont("sans", "sans.ttf");
    }

    // Writes the bytes to a file of that name and returns the name.
    std::string write(const std::string& name, const std::string& bytes) {
        folder.writeFile(name, bytes);
        return name;
    }
    std::string writeSkeleton(const std::vector<BoneRecord>& records) {
        return write("bones.skeleton", SkeletonFileWriter().skeleton(records).bytes);
    }
    // One frame of the services after ms milliseconds: timers and tweens, as a core runs it.
    void frame(unsigned int ms = 100) {
        core.ticks += ms;
        core.updateCore();
    }

    FacetTest::TestFolder folder;
    FacetTest::StubRenderer renderer;
    FacetTest::TestCore core;
};

TEST_F(SkeletonTest, LoadsPosesRestPosesAndTheBoneTree) {
    BoneRecord root = boneAt("root", -1, 1, 0, 0);
    root.restPosition[0] = 0.5f;
    root.restRotation[0] = static_cast<float>(kHalfSqrt2); // 90 degrees about z
    root.restRotation[3] = static_cast<float>(kHalfSqrt2);
    BoneRecord child = boneAt("child", 0, 0, 2, 0);
    child.scale[0] = 3;
    BoneRecord tip = boneAt("tip", 1, 0, 0, -1);
    Skeleton skeleton(writeSkeleton({root, child, tip}));

    ASSERT_EQ(skeleton.getNumBones(), 3);
    ASSERT_NE(skeleton.getBonesEntity(), nullptr);
    EXPECT_FALSE(skeleton.getBonesEntity()->visible);
    EXPECT_EQ(skeleton.getBonesEntity()->getParentEntity(), &skeleton);
    EXPECT_EQ(skeleton.getCurrentAnimation(), nullptr);
    expectSoundTree(skeleton);
    Bone* r = skeleton.getBone(0);
    Bone* c = skeleton.getBone(1);
    Bone* t = skeleton.getBone(2);
    EXPECT_EQ(std::string(c->getName().c_str()), "child");
    EXPECT_EQ(r->parentBoneId, -1);
    EXPECT_EQ(t->parentBoneId, 1);
    EXPECT_FALSE(r->depthTest);

    // Pose: scale, rotation, then translation, into both the base and the current matrix.
    Matrix4 childPose;
    childPose.m[0][0] = 3;
    childPose.setPosition(0, 2, 0);
    EXPECT_TRUE(sameMatrix(c->baseMatrix, childPose));
    EXPECT_TRUE(sameMatrix(c->boneMatrix, childPose));
    // The chains apply the bone's own matrix first: the tip's origin lands at (1, 2, -1).
    EXPECT_TRUE(FacetTest::near(transformPoint(t->getFinalMatrix(), Vector3(0, 0, 0)), Vector3(1, 2, -1)));
    EXPECT_TRUE(FacetTest::near(transformPoint(t->getFullBaseMatrix(), Vector3(1, 0, 0)), Vector3(4, 2, -1)));
    // Rest: the rotation of the rest quaternion with the rest position in row 3.
    Matrix4 rest(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0.5, 0, 0, 1);
    EXPECT_TRUE(sameMatrix(r->getRestMatrix(), rest));
    EXPECT_TRUE(sameMatrix(c->getParentRestMatrix(), rest));
    EXPECT_TRUE(sameMatrix(r->getParentRestMatrix(), Matrix4()));

    EXPECT_EQ(skeleton.getBoneByName("tip"), t);
    EXPECT_EQ(skeleton.getBoneByName("ti"), nullptr);
    EXPECT_EQ(skeleton.getBone(3), nullptr);
    EXPECT_EQ(skeleton.getBone(-1), nullptr);
    // The holder holds the root and a line per linked bone.
    EXPECT_EQ(skeleton.getBonesEntity()->getNumChildren(), 3u);
    skeleton.bonesVisible(true);
    EXPECT_TRUE(skeleton.getBonesEntity()->visible);
}

TEST_F(SkeletonTest, DebugLineColoursDrawFromTheEngineGenerator) {
    Facet::RandomGenerator::seed(99);
    std::vector<double> draws;
    for (int i = 0; i < 6; i++) draws.push_back((Facet::RandomGenerator::next() % 32767) / 32767.0);
    Facet::RandomGenerator::seed(99);
    Skeleton skeleton(
        writeSkeleton({boneAt("a", -1, 0, 0, 0), boneAt("b", 0, 1, 0, 0), boneAt("c", 0, 0, 1, 0)}));

    std::vector<Facet::SceneLine*> lines;
    for (unsigned int i = 0; i < skeleton.getBonesEntity()->getNumChildren(); i++) {
        if (auto* line = dynamic_cast<Facet::SceneLine*>(skeleton.getBonesEntity()->getChildAtIndex(i)))
            lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 2u);
    for (size_t i = 0; i < 2; i++) {
        // Per line: blue, green, then red.
        EXPECT_EQ(lines[i]->color.b, draws[3 * i]) << i;
        EXPECT_EQ(lines[i]->color.g, draws[3 * i + 1]) << i;
        EXPECT_EQ(lines[i]->color.r, draws[3 * i + 2]) << i;
        EXPECT_EQ(lines[i]->color.a, 1);
        EXPECT_FALSE(lines[i]->depthTest);
    }
}

TEST_F(SkeletonTest, NamesAndParentFieldsAsTheFileGivesThem) {
    // Bone 0 has a name cut at a zero byte; bone 1 an empty name and has-parent 2, so position x
    // follows at once; bone 2 a parent index of 0xFFFFFFFF.
    SkeletonFileWriter file;
    file.u32(3);
    file.text(std::string("ab\0cd", 5)).u32(0);
    for (int i = 0; i < 20; i++) file.f32(i == 0 ? 7.0f : 1.0f);
    file.text("").u32(2);
    for (int i = 0; i < 20; i++) file.f32(i == 0 ? 5.0f : 1.0f);
    file.text("c").u32(1).u32(0xFFFFFFFFu);
    for (int i = 0; i < 20; i++) file.f32(1.0f);
    Skeleton skeleton(write("names.skeleton", file.bytes));

    ASSERT_EQ(skeleton.getNumBones(), 3);
    EXPECT_EQ(std::string(skeleton.getBone(0)->getName().c_str()), "ab");
    EXPECT_EQ(skeleton.getBone(0)->getName().length(), 2u);
    EXPECT_EQ(skeleton.getBone(0)->baseMatrix.m[3][0], 7);
    EXPECT_EQ(skeleton.getBone(1)->getName().length(), 0u);
    EXPECT_EQ(skeleton.getBone(1)->baseMatrix.m[3][0], 5);
    for (int i = 0; i < 3; i++) EXPECT_EQ(skeleton.getBone(i)->parentBoneId, -1) << i;
    expectSoundTree(skeleton);
}

TEST_F(SkeletonTest, ParentIndicesOutsideTheFileOrInALoopMakeRoots) {
    struct Case {
        const char* what;
        std::vector<int64_t> parents;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"beyond the count", {-1, 2}, {-1, -1}},
        {"own parent", {0, 0}, {-1, 0}},
        {"two in a loop", {1, 0}, {-1, 0}},
        {"a loop the first bone leads into", {1, 2, 1}, {1, -1, 1}},
        {"three in a loop", {2, 0, 1, 0}, {-1, 0, 1, 0}},
        {"a later parent", {1, -1}, {1, -1}},
    };
    for (const Case& c : cases) {
        std::vector<BoneRecord> records;
        for (size_t i = 0; i < c.parents.size(); i++)
            records.push_back(boneAt("b" + std::to_string(i), c.parents[i], 0, float(i), 0));
        Skeleton skeleton(writeSkeleton(records));
        ASSERT_EQ(skeleton.getNumBones(), int(c.parents.size())) << c.what;
        for (size_t i = 0; i < c.parents.size(); i++)
            EXPECT_EQ(skeleton.getBone(int(i))->parentBoneId, c.expected[i]) << c.what << ", bone " << i;
        expectSoundTree(skeleton);
    }
}

TEST_F(SkeletonTest, RestScaleHasNoEffect) {
    BoneRecord plain = boneAt("a", -1, 1, 2, 3);
    BoneRecord scaled = plain;
    scaled.restScale[0] = 9;
    scaled.restScale[2] = -4;
    Skeleton first(write("plain.skeleton", SkeletonFileWriter().skeleton({plain}).bytes));
    Skeleton second(write("scaled.skeleton", SkeletonFileWriter().skeleton({scaled}).bytes));
    EXPECT_TRUE(sameMatrix(first.getBone(0)->restMatrix, second.getBone(0)->restMatrix, 0));
    EXPECT_TRUE(sameMatrix(first.getBone(0)->baseMatrix, second.getBone(0)->baseMatrix, 0));
}

TEST_F(SkeletonTest, DamagedSkeletonFilesLeaveNothingBehind) {
    const std::string twoBones =
        SkeletonFileWriter().skeleton({boneAt("a", -1, 0, 0, 0), boneAt("b", 0, 1, 0, 0)}).bytes;
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"cut inside the count", std::string("\x01\x00", 2)},
        {"cut inside the last record", twoBones.substr(0, twoBones.size() - 1)},
        {"cut after the parent flag", twoBones.substr(0, 4 + 4 + 1 + 4 + 1)},
        {"a count the file cannot hold",
         SkeletonFileWriter().u32(0x40000000).bone(boneAt("a", -1, 0, 0, 0)).bytes},
        {"a name of 1024 bytes",
         SkeletonFileWriter().skeleton({boneAt(std::string(1024, 'n'), -1, 0, 0, 0)}).bytes},
        {"a name longer than the file",
         SkeletonFileWriter().u32(1).u32(0xFFFFFFF0u).bytes + std::string(200, 'x')},
    };
    for (const Case& c : cases) {
        Skeleton skeleton;
        EXPECT_FALSE(skeleton.loadSkeleton(write("damaged.skeleton", c.bytes))) << c.what;
        EXPECT_EQ(skeleton.getNumBones(), 0) << c.what;
        EXPECT_EQ(skeleton.getBonesEntity(), nullptr) << c.what;
        EXPECT_EQ(skeleton.getNumChildren(), 0u) << c.what;
    }
    Skeleton missing("no such file.skeleton");
    EXPECT_EQ(missing.getBonesEntity(), nullptr);
    missing.bonesVisible(true);

    Skeleton longest(writeSkeleton({boneAt(std::string(1023, 'n'), -1, 0, 0, 0)}));
    ASSERT_EQ(longest.getNumBones(), 1);
    EXPECT_EQ(longest.getBone(0)->getName().length(), 1023u);
    Skeleton none(writeSkeleton({}));
    EXPECT_EQ(none.getNumBones(), 0);
    EXPECT_NE(none.getBonesEntity(), nullptr);
}

TEST_F(SkeletonTest, SecondSkeletonFileIsRefusedSoNoBoneIsLinkedTwice) {
    const std::string name = writeSkeleton({boneAt("a", -1, 0, 0, 0), boneAt("b", 0, 1, 0, 0)});
    Skeleton skeleton(name);
    Facet::SceneEntity* holder = skeleton.getBonesEntity();
    EXPECT_FALSE(skeleton.loadSkeleton(name));
    EXPECT_EQ(skeleton.getNumBones(), 2);
    EXPECT_EQ(skeleton.getBonesEntity(), holder);
    EXPECT_EQ(skeleton.getNumChildren(), 1u);
    EXPECT_EQ(skeleton.getBone(0)->getNumChildBones(), 1);
    EXPECT_EQ(holder->getNumChildren(), 2u);
}

// Skeleton with one root bone "a" posed at (0, 5, 6), and one animation file holding the tracks.
class AnimationTest : public SkeletonTest {
protected:
    AnimationTest() : skeleton(writeSkeleton({boneAt("a", -1, 0, 5, 6), boneAt("b", 0, 1, 0, 0)})) {}

    bool addAnimation(const std::string& name, float duration, const std::vector<Track>& tracks) {
        return skeleton.addAnimation(
            name.c_str(),
            write(name + ".anim", SkeletonFileWriter().animation(duration, tracks).bytes).c_str());
    }
    // Starts the tweens' timers, then runs n frames of 100 ms.
    void run(int frames) {
        frame();
        for (int i = 0; i < frames; i++) frame();
        skeleton.Update();
    }

    // Location x from 0 to 4 over the curve; a quarter turn about z.
    static Track moveAndTurn(uint32_t bone) {
        const float h = static_cast<float>(kHalfSqrt2);
        return Track{bone,
                     {Curve{BoneTrack::CURVE_LOC_X, {{0, 0}, {4, 1}}},
                      Curve{BoneTrack::CURVE_QUAT_W, {{1, 0}, {h, 1}}},
                      Curve{BoneTrack::CURVE_QUAT_X, {{0, 0}, {0, 1}}},
                      Curve{BoneTrack::CURVE_QUAT_Y, {{0, 0}, {0, 1}}},
                      Curve{BoneTrack::CURVE_QUAT_Z, {{0, 0}, {h, 1}}}}};
    }

    Skeleton skeleton;
};

TEST_F(AnimationTest, ReadsTracksAndCurvesIntoTheirSlots) {
    Track track{1,
                {Curve{BoneTrack::CURVE_LOC_Y, {{1, 0}, {2, 3}}}, Curve{12, {{9, 9}}},
                 Curve{BoneTrack::CURVE_SCALE_Z, {{5, 1}}},
                 Curve{BoneTrack::CURVE_SCALE_Z, {{6, 2}, {7, 4}, {8, 5}}}}};
    ASSERT_TRUE(addAnimation("walk", 2.5f, {track, Track{7, {}}}));
    ASSERT_TRUE(addAnimation("walk", 1, {}));
    ASSERT_EQ(skeleton.getNumAnimations(), 2);
    SkeletonAnimation* walk = skeleton.getAnimation("walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->getDuration(), 2.5);
    ASSERT_EQ(walk->getNumBoneTracks(), 2);
    BoneTrack* read = walk->getBoneTrack(0);
    EXPECT_EQ(read->getTargetBone(), skeleton.getBone(1));
    // Each point is (value, x) in the file and (x, value) on the curve.
    ASSERT_NE(read->LocY, nullptr);
    ASSERT_EQ(read->LocY->getNumControlPoints(), 2u);
    EXPECT_TRUE(FacetTest::near(read->LocY->getControlPoint(1)->p2, Vector3(3, 2, 0)));
    EXPECT_TRUE(FacetTest::near(read->LocY->getControlPoint(1)->p1, Vector3(3, 2, 0)));
    ASSERT_NE(read->scaleZ, nullptr);
    EXPECT_EQ(read->scaleZ->getNumControlPoints(), 3u) << "the second curve of a kind replaces the first";
    for (int kind : {0, 1, 3, 4, 5, 6, 7, 9}) EXPECT_EQ(read->getCurve(kind), nullptr) << kind;
    EXPECT_EQ(walk->getBoneTrack(1)->getTargetBone(), nullptr) << "no bone 7";
    EXPECT_EQ(skeleton.getAnimation("run"), nullptr);
    EXPECT_FALSE(skeleton.addAnimation("run", "no such file.anim"));
}

TEST_F(AnimationTest, DamagedAnimationFilesAddNothing) {
    const std::string whole = SkeletonFileWriter().animation(1, {moveAndTurn(0)}).bytes;
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"cut inside the track count", whole.substr(0, 6)},
        {"cut inside the last point", whole.substr(0, whole.size() - 2)},
        {"cut inside a curve header", whole.substr(0, 8 + 8 + 4)},
        {"a track count the file cannot hold", SkeletonFileWriter().f32(1).u32(1000).u32(0).u32(0).bytes},
        {"a curve count the file cannot hold",
         SkeletonFileWriter().f32(1).u32(1).u32(0).u32(0xFFFFFFFFu).bytes},
        {"a point count the file cannot hold",
         SkeletonFileWriter().f32(1).u32(1).u32(0).u32(1).u32(7).u32(3).f32(0).f32(0).bytes},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(skeleton.addAnimation("bad", write("bad.anim", c.bytes).c_str())) << c.what;
        EXPECT_EQ(skeleton.getNumAnimations(), 0) << c.what;
    }
}

TEST_F(AnimationTest, BoneMatricesFollowTheCurvesOverTime) {
    ASSERT_TRUE(addAnimation("turn", 1, {moveAndTurn(0)}));
    skeleton.playAnimation("turn", true);
    EXPECT_EQ(skeleton.getCurrentAnimation(), skeleton.getAnimation("turn"));
    // Six frames write the positions at 0 to 0.5 s: halfway along both curves. Halfway along the
    // location curve (handles on its points) is x = 2; halfway between the keys, an eighth turn.
    run(6);
    Bone* bone = skeleton.getBone(0);
    const double c = std::cos(M_PI / 8), s = std::sin(M_PI / 8);
    const double c2 = c * c - s * s, s2 = 2 * s * c;
    Matrix4 expected(c2, s2, 0, 0, -s2, c2, 0, 0, 0, 0, 1, 0, 2, 5, 6, 1);
    EXPECT_TRUE(sameMatrix(bone->boneMatrix, expected));
    EXPECT_TRUE(sameMatrix(bone->getTransformMatrix(), expected)) << "the debug box follows";
    // The child keeps its pose under the moving root: its origin at (1, 0, 0) of the root's frame.
    EXPECT_TRUE(FacetTest::near(transformPoint(skeleton.getBone(1)->getFinalMatrix(), Vector3(0, 0, 0)),
                                Vector3(2 + c2, 5 + s2, 6), 1e-6));

    // Played once, the tweens stop at their end and the last computed value stays.
    run(10);
    const Matrix4 atEnd = bone->boneMatrix;
    EXPECT_GT(atEnd.m[3][0], 3.8) << "written near the end of the curve";
    run(3);
    EXPECT_TRUE(sameMatrix(bone->boneMatrix, atEnd, 0));
}

TEST_F(AnimationTest, PlayingSwitchesRestartsAndStops) {
    ASSERT_TRUE(addAnimation("turn", 1, {moveAndTurn(0)}));
    ASSERT_TRUE(addAnimation("still", 1, {}));
    skeleton.playAnimation("turn");
    run(3);
    const double x = skeleton.getBone(0)->boneMatrix.m[3][0];
    EXPECT_GT(x, 0);
    // The current animation played again without once runs on.
    skeleton.playAnimation("turn");
    skeleton.playAnimation("unknown", true);
    skeleton.playAnimationByIndex(2, true);
    skeleton.playAnimationByIndex(-1, true);
    frame();
    skeleton.Update();
    EXPECT_GT(skeleton.getBone(0)->boneMatrix.m[3][0], x);
    // With once it starts over from the beginning.
    skeleton.playAnimation("turn", true);
    frame();
    skeleton.Update();
    EXPECT_EQ(skeleton.getBone(0)->boneMatrix.m[3][0], 0);
    // An animation without tracks stops the previous one and leaves the bones as they were.
    run(2);
    skeleton.playAnimationByIndex(1);
    EXPECT_EQ(skeleton.getCurrentAnimation(), skeleton.getAnimation("still"));
    const Matrix4 held = skeleton.getBone(0)->boneMatrix;
    BoneTrack* track = skeleton.getAnimation("turn")->getBoneTrack(0);
    const Vector3 location = track->LocXVec;
    run(3);
    EXPECT_TRUE(sameMatrix(skeleton.getBone(0)->boneMatrix, held, 0));
    EXPECT_TRUE(FacetTest::near(track->LocXVec, location, 0)) << "the stopped tweens are paused";
}

TEST_F(AnimationTest, RepeatingTrackStartsOverAndSpeedShortensIt) {
    ASSERT_TRUE(addAnimation("loop", 1, {moveAndTurn(0)}));
    SkeletonAnimation* loop = skeleton.getAnimation("loop");
    loop->setSpeed(2); // before the first Play: nothing to change
    skeleton.playAnimation("loop");
    loop->setSpeed(2);
    // 0.5 s at double speed: the end is reached and the tween starts again.
    run(5);
    const double endX = skeleton.getBone(0)->boneMatrix.m[3][0];
    EXPECT_NEAR(endX, 4 * (3 * 0.64 - 2 * 0.512), 1e-6) << "the value written at 0.4 of 0.5 s";
    frame(); // reaches the end, restarts
    frame();
    skeleton.Update();
    EXPECT_EQ(skeleton.getBone(0)->boneMatrix.m[3][0], 0);
}

TEST_F(AnimationTest, TrackWithoutSomeCurvesKeepsTheLoadedTranslationAndNoRotation) {
    Track onlyZ{
        0, {Curve{BoneTrack::CURVE_LOC_Z, {{-3, 0}, {-3, 1}}}, Curve{BoneTrack::CURVE_QUAT_W, {{1, 0}}}}};
    ASSERT_TRUE(addAnimation("z", 1, {onlyZ}));
    // Posed with a rotation, the bone loses it: tracks drive rotation from their curves alone.
    skeleton.getBone(0)->boneMatrix.m[0][0] = 5;
    skeleton.playAnimation("z");
    run(2);
    EXPECT_TRUE(sameMatrix(skeleton.getBone(0)->boneMatrix,
                           Matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 5, -3, 1)));
}

TEST_F(AnimationTest, DeletingPlayingTracksAndSkeletonsFreesTheirTweens) {
    // Run under the sanitizers: a tween left registered would be used after its track is gone, and
    // one never deleted would leak.
    Bone bone("lonely");
    auto* curve = new Facet::BezierCurve();
    curve->addControlPoint2d(0, 0);
    curve->addControlPoint2d(1, 1);
    auto track = std::make_unique<BoneTrack>(&bone, 1);
    track->setCurve(BoneTrack::CURVE_LOC_X, curve);
    track->Play(false);
    frame();
    frame();
    track.reset();
    frame();

    auto owned = std::make_unique<Skeleton>(writeSkeleton({boneAt("a", -1, 0, 0, 0)}));
    ASSERT_TRUE(owned->addAnimation(
        "turn", write("turn.anim", SkeletonFileWriter().animation(1, {moveAndTurn(0)}).bytes).c_str()));
    owned->playAnimation("turn");
    owned->enableBoneLabels("sans", 12.9, 1, Facet::Color(1, 0, 0, 1));
    frame();
    owned.reset();
    frame();
    frame();
}

TEST_F(AnimationTest, ABoneDeletedElsewhereIsLeftAloneByTracksSkinningAndTheSkeleton) {
    // Run under the sanitizers: a track, a skinned vertex, a link or the skeleton's own list that
    // kept the bone would write, read or delete freed memory. Bones a (0, 5, 6), b under a, c under b.
    write("three.skeleton",
          SkeletonFileWriter()
              .skeleton({boneAt("a", -1, 0, 5, 6), boneAt("b", 0, 1, 0, 0), boneAt("c", 1, 0, 1, 0)})
              .bytes);
    write("all.anim",
          SkeletonFileWriter().animation(1, {moveAndTurn(0), moveAndTurn(1), moveAndTurn(2)}).bytes);
    auto* geometry = new Facet::Mesh(1);
    auto* polygon = new Facet::Polygon();
    for (uint32_t bone = 0; bone < 3; bone++) polygon->addVertex(0, 0, 0)->addBoneAssignment(bone, 1);
    geometry->addPolygon(polygon);
    auto mesh = std::make_unique<Facet::SceneMesh>(geometry);
    mesh->loadSkeleton("three.skeleton");
    Skeleton* bones = mesh->getSkeleton();
    ASSERT_EQ(bones->getNumBones(), 3);
    ASSERT_TRUE(bones->addAnimation("all", "all.anim"));
    bones->playAnimation("all");
    auto runFrames = [&](int frames) {
        for (int i = 0; i < frames; i++) {
            frame();
            mesh->doUpdates();
            mesh->Render();
        }
    };
    runFrames(3);

    // As a script does it: the middle bone, with a parent, a child, a track and a vertex.
    Bone* a = bones->getBone(0);
    Bone* c = bones->getBone(2);
    delete bones->getBone(1);
    EXPECT_EQ(bones->getNumBones(), 3) << "the indices that tracks and vertices name stay";
    EXPECT_EQ(bones->getBone(1), nullptr);
    EXPECT_EQ(bones->getBoneByName("b"), nullptr);
    EXPECT_EQ(bones->getBone(2), c);
    EXPECT_EQ(a->getNumChildBones(), 0);
    EXPECT_EQ(c->getParentBone(), nullptr);
    SkeletonAnimation* all = bones->getAnimation("all");
    EXPECT_EQ(all->getBoneTrack(0)->getTargetBone(), a);
    EXPECT_EQ(all->getBoneTrack(1)->getTargetBone(), nullptr);
    bones->enableBoneLabels("sans", 12, 1, Facet::Color(1, 1, 1, 1));

    runFrames(3);
    EXPECT_EQ(polygon->getVertex(1)->getBoneAssignment(0)->bone, nullptr);
    EXPECT_TRUE(FacetTest::near(*polygon->getVertex(1), Vector3(0, 0, 0))) << "no bone moves it";
    EXPECT_TRUE(
        FacetTest::near(*polygon->getVertex(0), transformPoint(a->getFinalMatrix(), Vector3(0, 0, 0)), 1e-6))
        << "the live bones still skin";
    // The mesh deletes its skeleton, which deletes the bones still alive, each once.
    mesh.reset();
    frame();
}

// A skeleton deleted elsewhere, the mesh's own or one it was given, is forgotten by the mesh: frames
// skin nothing more and the mesh deletes nothing twice (run under the sanitizers).
TEST_F(AnimationTest, ASkeletonDeletedElsewhereIsForgottenByItsMesh) {
    write("one.skeleton", SkeletonFileWriter().skeleton({boneAt("a", -1, 0, 5, 6)}).bytes);
    write("one.anim", SkeletonFileWriter().animation(1, {moveAndTurn(0)}).bytes);
    for (bool given : {false, true}) {
        auto* geometry = new Facet::Mesh(1);
        auto* polygon = new Facet::Polygon();
        polygon->addVertex(0, 0, 0)->addBoneAssignment(0, 1);
        geometry->addPolygon(polygon);
        auto mesh = std::make_unique<Facet::SceneMesh>(geometry);
        std::unique_ptr<Skeleton> separate;
        if (given) {
            separate = std::make_unique<Skeleton>("one.skeleton");
            mesh->setSkeleton(separate.get());
        } else {
            mesh->loadSkeleton("one.skeleton");
        }
        Skeleton* skeleton = mesh->getSkeleton();
        ASSERT_NE(skeleton, nullptr);
        ASSERT_TRUE(skeleton->addAnimation("one", "one.anim"));
        skeleton->playAnimation("one");
        for (int i = 0; i < 3; i++) {
            frame();
            mesh->doUpdates();
            mesh->Render();
        }
        if (given)
            separate.reset();
        else
            delete skeleton;
        EXPECT_EQ(mesh->getSkeleton(), nullptr) << given;
        for (int i = 0; i < 3; i++) {
            frame();
            mesh->doUpdates();
            mesh->Render();
        }
        EXPECT_EQ(polygon->getVertex(0)->getBoneAssignment(0)->bone, nullptr) << given;
        mesh.reset();
    }
}

} // namespace
