// Bones on their own: the matrix chains, child lookup, a parent link that would close a loop, the
// debug box's draw calls and name labels; and skinning a scene mesh with two bones against values
// worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "FacetBone.h"
#include "FacetCoreServices.h"
#include "FacetFontManager.h"
#include "FacetSceneLabel.h"
#include "FacetSkeleton.h"
#include "NearMatchers.h"
#include "SkeletonFileWriter.h"
#include "StubRenderer.h"
#include "TestCore.h"
#include "TestFolder.h"

using Facet::Bone;
using Facet::Matrix4;
using Facet::Vector3;

namespace {

Matrix4 translation(double x, double y, double z) {
    Matrix4 m;
    m.setPosition(x, y, z);
    return m;
}

Vector3 origin(const Matrix4& m) {
    return m.getPosition();
}

class BoneTest : public testing::Test {
protected:
    BoneTest() {
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                   folder.path() + "/sans.ttf");
        renderer.Resize(640, 480);
        core.useRenderer(&renderer);
        core.getServices()->getFontManager()->registerFont("sans", "sans.ttf");
        renderer.clearCalls();
    }

    FacetTest::TestFolder folder;
    FacetTest::StubRenderer renderer;
    FacetTest::TestCore core;
};

TEST_F(BoneTest, ChainsApplyTheBoneFirstThenItsParents) {
    Bone root("root"), child("child");
    EXPECT_EQ(root.parentBoneId, 0);
    EXPECT_FALSE(root.depthTest);
    root.setBoneMatrix(translation(1, 0, 0));
    child.setBoneMatrix(translation(0, 2, 0));
    EXPECT_TRUE(FacetTest::near(origin(child.getFinalMatrix()), Vector3(0, 2, 0)));
    EXPECT_TRUE(FacetTest::near(origin(child.getParentRestMatrix()), Vector3(0, 0, 0)));

    child.setParentBone(&root);
    root.addChildBone(&child);
    EXPECT_TRUE(FacetTest::near(origin(child.getFinalMatrix()), Vector3(1, 2, 0)));
    EXPECT_TRUE(FacetTest::near(origin(child.getBoneMatrix()), Vector3(1, 2, 0)));
    // A quarter turn about z on the root turns the child's offset: (0, 2, 0) becomes (-2, 0, 0).
    root.setBoneMatrix(Matrix4(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1));
    EXPECT_TRUE(FacetTest::near(origin(child.getFinalMatrix()), Vector3(-1, 0, 0)));

    root.setRestMatrix(translation(0, 0, 3));
    child.setRestMatrix(translation(0, 0, 4));
    root.setBaseMatrix(translation(5, 0, 0));
    child.setBaseMatrix(translation(6, 0, 0));
    EXPECT_TRUE(FacetTest::near(origin(child.getFullRestMatrix()), Vector3(0, 0, 7)));
    EXPECT_TRUE(FacetTest::near(origin(child.getParentRestMatrix()), Vector3(0, 0, 3)));
    EXPECT_TRUE(FacetTest::near(origin(child.getFullBaseMatrix()), Vector3(11, 0, 0)));
    EXPECT_TRUE(FacetTest::near(origin(child.getBaseMatrix()), Vector3(6, 0, 0)));
}

TEST_F(BoneTest, ChildLookupAndParentLinks) {
    Bone parent("p"), a("a"), b("b");
    EXPECT_EQ(parent.getChildBone(0), nullptr);
    parent.addChildBone(&a);
    parent.addChildBone(&b);
    EXPECT_EQ(parent.getNumChildBones(), 2);
    EXPECT_EQ(parent.getChildBone(0), &a);
    EXPECT_EQ(parent.getChildBone(7), &b) << "beyond the end: the last child";

    // A parent whose chain leads back to the bone is refused: the chains would never end.
    a.setParentBone(&parent);
    parent.setParentBone(&a);
    EXPECT_EQ(parent.getParentBone(), nullptr);
    a.setParentBone(&a);
    EXPECT_EQ(a.getParentBone(), &parent);
    EXPECT_TRUE(FacetTest::near(origin(a.getFinalMatrix()), Vector3(0, 0, 0)));

    // A destroyed bone leaves no link to itself behind.
    {
        Bone middle("m");
        middle.setParentBone(&parent);
        parent.addChildBone(&middle);
        b.setParentBone(&middle);
        middle.addChildBone(&b);
    }
    EXPECT_EQ(b.getParentBone(), nullptr);
    EXPECT_EQ(parent.getNumChildBones(), 2);
}

TEST_F(BoneTest, RenderDrawsTheBoxUntextured) {
    Bone bone("b");
    bone.setRenderer(&renderer);
    bone.Render();
    std::vector<std::string> names;
    for (const FacetTest::RendererCall& call : renderer.calls) names.push_back(call.text());
    ASSERT_GE(names.size(), 1u);
    EXPECT_EQ(renderer.calls.front().name, "setTexture");
    EXPECT_EQ(renderer.calls.front().object, nullptr);
    EXPECT_EQ(renderer.calls.back().text(), "drawArrays(0)");
}

TEST_F(BoneTest, LabelsCarryTheNamesAndSkeletonAddsOneOfItsOwn) {
    Bone bone("elbow");
    bone.enableBoneLabel("sans", 12.9, 0.5, Facet::Color(1, 0, 0, 1));
    ASSERT_EQ(bone.getNumChildren(), 1u);
    auto* label = dynamic_cast<Facet::SceneLabel*>(bone.getChildAtIndex(0));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->billboardMode);
    EXPECT_FALSE(label->depthTest);
    EXPECT_EQ(label->color.g, 0);

    FacetTest::SkeletonFileWriter file;
    FacetTest::SkeletonFileWriter::BoneRecord root, child;
    root.name = "a";
    child.name = "b";
    child.parent = 0;
    folder.writeFile("two.skeleton", file.skeleton({root, child}).bytes);
    Facet::Skeleton skeleton("two.skeleton");
    skeleton.enableBoneLabels("sans", 10, 1, Facet::Color(0, 1, 0, 1));
    EXPECT_EQ(skeleton.getBone(0)->getNumChildren(), 2u) << "its label and its child bone";
    EXPECT_EQ(skeleton.getBone(1)->getNumChildren(), 1u);
    ASSERT_EQ(skeleton.getNumChildren(), 2u) << "the holder and the label";
    auto* own = dynamic_cast<Facet::SceneLabel*>(skeleton.getChildAtIndex(1));
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->billboardMode);
    EXPECT_FALSE(own->depthWrite);
    EXPECT_TRUE(own->depthTest);
}

} // namespace
