// Scene lines on the recording renderer: the end points they lay into their mesh (fixed, following
// two entities' world positions, or frozen once a followed entity is gone) and the calls they draw
// with.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FacetCoreServices.h"
#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetSceneLine.h"
#include "FacetVertex.h"
#include "NearMatchers.h"
#include "StubRenderer.h"
#include "TestCore.h"

using Facet::SceneEntity;
using Facet::SceneLine;
using Facet::Vector3;

namespace {

// Exposes the line's mesh.
class ProbeLine : public SceneLine {
public:
    using SceneLine::SceneLine;
    // Returns the protected mesh pointer that SceneLine fills, so the tests can read the laid-out
    // end points.
    Facet::Mesh* getMesh() const { return mesh; }
    // Reads vertex i of the mesh's only polygon; i is 0 for the start point and 1 for the end
    // point, since the first test shows one polygon with two vertices.
    Vector3 point(unsigned int i) const { return *mesh->getPolygon(0)->getVertex(i); }
};

// Each test gets a 640x480 stub renderer installed on the core, with the setup calls wiped from
// its log.
class SceneLineTest : public testing::Test {
protected:
    SceneLineTest() {
        renderer.Resize(640, 480);
        core.useRenderer(&renderer);
        // Cleared after useRenderer so a test's call indices count from its own first call, not
        // from Resize or the install.
        renderer.clearCalls();
    }

    FacetTest::StubRenderer renderer;
    FacetTest::TestCore core;
};

TEST_F(SceneLineTest, NewLineIsOneTwoVertexStripThatIgnoresItsParentsMatrix) {
    // Both constructors are checked: fixed points and two followed entities. The cast picks the
    // entity overload, because a bare nullptr would not choose between them.
    for (ProbeLine* line : {new ProbeLine(Vector3(1, 2, 3), Vector3(4, 5, 6)),
                            new ProbeLine(static_cast<SceneEntity*>(nullptr), nullptr)}) {
        // The mesh type 4 is the same number that drawArrays later receives for this line.
        EXPECT_EQ(line->getMesh()->getMeshType(), 4);
        ASSERT_EQ(line->getMesh()->getPolygonCount(), 1u);
        EXPECT_EQ(line->getMesh()->getPolygon(0)->getVertexCount(), 2u);
        // The end point was given as (4, 5, 6) but still reads the origin, because points are only
        // written into the mesh by a draw.
        EXPECT_TRUE(FacetTest::near(line->point(1), Vector3(0, 0, 0))) << "laid out when drawn";
        EXPECT_TRUE(line->ignoreParentMatrix);
        EXPECT_EQ(line->lineWidth, 1);
        EXPECT_FALSE(line->lineSmooth);
        delete line;
    }
}

TEST_F(SceneLineTest, DrawingLaysOutThePointsAndDrawsALineStrip) {
    ProbeLine line(Vector3(1, 2, 3), Vector3(-4, 5, 0.5));
    line.lineWidth = 3;
    line.lineSmooth = true;
    // transformAndRender needs a renderer to send to, so one is set on the line first.
    line.setRenderer(&renderer);
    line.transformAndRender();
    EXPECT_TRUE(FacetTest::near(line.point(0), Vector3(1, 2, 3)));
    EXPECT_TRUE(FacetTest::near(line.point(1), Vector3(-4, 5, 0.5)));

    std::vector<std::string> drawn;
    bool inside = false;
    // Collects the calls from setLineSize through drawArrays. It drops the array builds and array
    // data uploads, so only the draw sequence is compared.
    for (const FacetTest::RendererCall& call : renderer.calls) {
        if (call.name == "setLineSize") inside = true;
        if (inside && call.name.rfind("createRenderDataArray", 0) != 0 && call.name != "setRenderArrayData")
            drawn.push_back(call.text());
        // Stops at the first drawArrays, so calls after the draw do not reach the comparison.
        if (call.name == "drawArrays") break;
    }
    EXPECT_EQ(drawn, (std::vector<std::string>{"setLineSize(3)", "setLineSmooth(1)", "setTexture()",
                                               "pushRenderDataArray()", "pushRenderDataArray()",
                                               "pushRenderDataArray()", "drawArrays(4)"}));
    // The three pushes are the vertex, texcoord and normal arrays, in that order.
    ASSERT_EQ(renderer.pushed.size(), 3u);
    EXPECT_EQ(renderer.pushed[0]->arrayType, Facet::RenderDataArray::VERTEX_DATA_ARRAY);
    EXPECT_EQ(renderer.pushed[1]->arrayType, Facet::RenderDataArray::TEXCOORD_DATA_ARRAY);
    EXPECT_EQ(renderer.pushed[2]->arrayType, Facet::RenderDataArray::NORMAL_DATA_ARRAY);

    // Points set later are taken at the next drawing.
    line.setStart(Vector3(0, 0, 0));
    line.setEnd(Vector3(7, 7, 7));
    // Cleared here so calls[3] is the fourth call of this Render: after setLineSize, setLineSmooth
    // and setTexture comes the vertex array rebuild.
    renderer.clearCalls();
    line.Render();
    EXPECT_TRUE(FacetTest::near(line.point(1), Vector3(7, 7, 7)));
    EXPECT_EQ(renderer.calls[3].text(), "createRenderDataArrayForMesh(0)") << "the vertex array is rebuilt";
}

TEST_F(SceneLineTest, LineFollowsTheEntitiesWorldPositions) {
    SceneEntity parent, a, b;
    parent.setPosition(10, 0, 0);
    parent.setYaw(90);
    parent.addChild(&a);
    a.setPosition(0, 0, -5); // (5, 0, 0) in the world
    b.setPosition(1, 2, 3);
    // Built from entity pointers, so the end points are each entity's world position, read at draw
    // time.
    ProbeLine line(&a, &b);
    line.Render();
    // The 1e-8 tolerance absorbs rounding from the 90-degree yaw that puts a at (5, 0, 0).
    EXPECT_TRUE(FacetTest::near(line.point(0), Vector3(5, 0, 0), 1e-8));
    EXPECT_TRUE(FacetTest::near(line.point(1), Vector3(1, 2, 3)));

    b.setPosition(-1, -2, -3);
    line.Render();
    EXPECT_TRUE(FacetTest::near(line.point(1), Vector3(-1, -2, -3))) << "the next drawing follows";

    // With one entity only the fixed points count, which are (0, 0, 0) unless set.
    ProbeLine half(&a, nullptr);
    // The start point was never set, so it stays at the origin even though a is given.
    half.setEnd(Vector3(9, 9, 9));
    half.Render();
    EXPECT_TRUE(FacetTest::near(half.point(0), Vector3(0, 0, 0)));
    EXPECT_TRUE(FacetTest::near(half.point(1), Vector3(9, 9, 9)));
    // a is destroyed before parent, because locals go in reverse order of declaration, so it is
    // detached from parent first.
    parent.removeChild(&a);
}

TEST_F(SceneLineTest, LineStaysWhereItWasOnceAFollowedEntityIsDeleted) {
    auto a = std::make_unique<SceneEntity>();
    SceneEntity b;
    a->setPosition(1, 1, 1);
    b.setPosition(2, 2, 2);
    ProbeLine line(a.get(), &b);
    line.Render();
    a.reset();
    b.setPosition(3, 3, 3);
    line.Render(); // reading the deleted entity shows under the sanitizer build
    // Both points keep their last drawn values: b moved to (3, 3, 3) but is no longer read once a
    // is gone.
    EXPECT_TRUE(FacetTest::near(line.point(0), Vector3(1, 1, 1)));
    EXPECT_TRUE(FacetTest::near(line.point(1), Vector3(2, 2, 2)));
}

} // namespace
