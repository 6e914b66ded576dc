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
#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetSceneLabel.h"
#include "FacetSceneMesh.h"
#include "FacetSkeleton.h"
#include "FacetVertex.h"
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

TEST_F(BoneTest, SkinningBlendsTheBonesAsWorkedOutByHand) {
    // Bone A: posed a quarter turn about z and moved to (0, 0, 2); at rest at (-1, 0, 0).
    // Bone B, A's child: posed at (3, 0, 0); at rest a quarter turn about z.
    const float h = static_cast<float>(std::sqrt(0.5));
    FacetTest::SkeletonFileWriter::BoneRecord a, b;
    a.name = "A";
    a.position[2] = 2;
    a.rotation[0] = h;
    a.rotation[3] = h;
    a.restPosition[0] = -1;
    b.name = "B";
    b.parent = 0;
    b.position[0] = 3;
    b.restRotation[0] = h;
    b.restRotation[3] = h;
    folder.writeFile("arm.skeleton", FacetTest::SkeletonFileWriter().skeleton({a, b}).bytes);
    Facet::Skeleton skeleton("arm.skeleton");
    ASSERT_EQ(skeleton.getNumBones(), 2);

    auto* mesh = new Facet::Mesh(1);
    auto* triangle = new Facet::Polygon();
    Facet::Vertex* blended = triangle->addVertex(1, 0, 0);
    blended->restNormal = Vector3(0, 1, 0);
    blended->addBoneAssignment(0, 0.25);
    blended->addBoneAssignment(1, 0.75);
    Facet::Vertex* unbound = triangle->addVertex(5, 5, 5);
    Facet::Vertex* partly = triangle->addVertex(0, 0, 0);
    partly->restNormal = Vector3(0, 0, 1);
    partly->addBoneAssignment(5, 0.5); // no bone 5: this assignment is ignored
    partly->addBoneAssignment(0, 1);
    mesh->addPolygon(triangle);
    Facet::SceneMesh sceneMesh(mesh);
    sceneMesh.setSkeleton(&skeleton);
    EXPECT_EQ(partly->getBoneAssignment(0)->bone, nullptr);
    EXPECT_EQ(partly->getBoneAssignment(1)->bone, skeleton.getBone(0));
    sceneMesh.renderMeshLocally();

    // Blended: through A, (1, 0, 0) rests at the origin, turns and moves to (0, 0, 2); through B it
    // rests at (0, 1, 0), moves to (3, 1, 0), turns with A to (-1, 3, 0) and lands at (-1, 3, 2).
    // 0.25 and 0.75 of those give (-0.75, 2.25, 2). The normal (0, 1, 0) becomes (-1, 0, 0) through
    // A and (0, -1, 0) through B: the blend (-0.25, -0.75, 0), normalised.
    const double length = std::sqrt(0.625);
    EXPECT_TRUE(FacetTest::near(*blended, Vector3(-0.75, 2.25, 2), 1e-6));
    EXPECT_TRUE(FacetTest::near(blended->normal, Vector3(-0.25 / length, -0.75 / length, 0), 1e-6));
    // Without a bone the vertex ends at the origin.
    EXPECT_TRUE(FacetTest::near(*unbound, Vector3(0, 0, 0)));
    // Through A alone: the origin rests at (-1, 0, 0), turns to (0, -1, 0) and moves to (0, -1, 2).
    EXPECT_TRUE(FacetTest::near(*partly, Vector3(0, -1, 2), 1e-6));
    EXPECT_TRUE(FacetTest::near(partly->normal, Vector3(0, 0, 1), 1e-6));
    // Skinning starts from the rest pose every time: a second pass gives the same.
    sceneMesh.renderMeshLocally();
    EXPECT_TRUE(FacetTest::near(*blended, Vector3(-0.75, 2.25, 2), 1e-6));
    sceneMesh.setSkeleton(nullptr);
}

} // namespace
