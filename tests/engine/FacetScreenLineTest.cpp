// Screen lines: fixed lines between points, lines that follow two entities every update and stop
// following once either entity is deleted, and what a line sends to the recording renderer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FacetCoreServices.h"
#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetRenderDataArray.h"
#include "FacetScreenLine.h"
#include "FacetVertex.h"
#include "StubRenderer.h"
#include "TestCore.h"

using Facet::ScreenEntity;
using Facet::ScreenLine;
using Facet::Vector2;

namespace {

// Each test gets a stub renderer sized 640 x 480 and installed in a test core. The calls recorded
// while setting up are cleared, so a test sees only the calls its own code causes.
class ScreenLineTest : public testing::Test {
protected:
    ScreenLineTest() {
        renderer.Resize(640, 480);
        core.useRenderer(&renderer);
        renderer.clearCalls();
    }

    // std::to_string prints six decimals, so the expected strings read like "(40.000000,
    // 60.000000)".
    static std::string endOf(const ScreenLine& line) {
        return "(" + std::to_string(line.endVertex->x) + ", " + std::to_string(line.endVertex->y) + ")";
    }

    // Members are built in declaration order and destroyed in reverse, so the core is torn down
    // before the renderer it was given.
    FacetTest::StubRenderer renderer;
    FacetTest::TestCore core;
};

TEST_F(ScreenLineTest, LineIsOneTwoVertexStripWithItsTextureCoordinates) {
    Vector2 from(3, 4), to(-7, 12.5);
    ScreenLine line(&from, &to);
    Facet::Mesh* mesh = line.getMesh();
    // A line's mesh type is the same 4 that its later drawArrays call carries.
    EXPECT_EQ(mesh->getMeshType(), 4);
    ASSERT_EQ(mesh->getPolygonCount(), 1u);
    Facet::Polygon* polygon = mesh->getPolygon(0);
    ASSERT_EQ(polygon->getVertexCount(), 2u);
    EXPECT_EQ(polygon->getVertex(0), line.startVertex);
    EXPECT_EQ(polygon->getVertex(1), line.endVertex);
    EXPECT_EQ(line.startVertex->x, 3);
    EXPECT_EQ(line.startVertex->y, 4);
    EXPECT_EQ(line.endVertex->x, -7);
    EXPECT_EQ(line.endVertex->y, 12.5);
    EXPECT_EQ(line.startVertex->texCoord.x, 0);
    EXPECT_EQ(line.endVertex->texCoord.x, 1);
    // A fixed line keeps its position at the origin: the two points go straight into the vertices.
    EXPECT_EQ(line.getPosition2D().x, 0);
    EXPECT_EQ(line.getStartEntity(), nullptr);
    EXPECT_EQ(line.lineSize, 1);
    EXPECT_TRUE(mesh->dataArrayDirty[Facet::RenderDataArray::VERTEX_DATA_ARRAY]);

    line.Update();
    EXPECT_EQ(line.endVertex->x, -7) << "a fixed line does not move";

    // With no points at all, the end vertex stays at 0.
    ScreenLine unset(static_cast<Vector2*>(nullptr), static_cast<Vector2*>(nullptr));
    EXPECT_EQ(unset.endVertex->x, 0);
}

TEST_F(ScreenLineTest, LineFollowsTheTwoEntitiesPositionsAtEveryUpdate) {
    ScreenEntity a, b;
    a.setPosition(10, 20);
    a.position.z = 5;
    b.setPosition(50, 80);
    // Update sets the line's x and y to the start entity's position, and sets the end vertex to
    // end minus start: (50 - 10, 80 - 20) = (40, 60). The start vertex stays at the origin.
    ScreenLine line(&a, &b);
    // Only x and y are copied, so a's z of 5 must not replace the line's own z of 2.
    line.position.z = 2;
    line.Update();
    EXPECT_EQ(line.position.x, 10);
    EXPECT_EQ(line.position.y, 20);
    EXPECT_EQ(line.position.z, 2) << "z is kept";
    EXPECT_EQ(endOf(line), "(40.000000, 60.000000)");
    EXPECT_EQ(line.startVertex->x, 0);
    EXPECT_EQ(line.startVertex->y, 0);

    // Direct writes count as much as setters: the line reads the positions themselves.
    b.position.x = 0;
    b.position.y = 0;
    // The flag is cleared first so the check below shows that Update itself marks the vertex array
    // dirty. The new end is (0 - 10, 0 - 20).
    line.getMesh()->dataArrayDirty[Facet::RenderDataArray::VERTEX_DATA_ARRAY] = false;
    line.Update();
    EXPECT_EQ(endOf(line), "(-10.000000, -20.000000)");
    EXPECT_TRUE(line.getMesh()->dataArrayDirty[Facet::RenderDataArray::VERTEX_DATA_ARRAY]);
}

TEST_F(ScreenLineTest, LineBetweenEntitiesIsUpdatedWithItsParentsTree) {
    ScreenEntity parent, a, b;
    a.setPosition(1, 2);
    b.setPosition(4, 6);
    ScreenLine* line = ScreenLine::ScreenLineBetweenEntities(&a, &b);
    EXPECT_EQ(line->getStartEntity(), &a);
    EXPECT_EQ(line->getEndEntity(), &b);
    // The factory returns a heap line. The parent is marked as owning its children, and the test
    // never deletes the line.
    parent.ownsChildren = true;
    parent.addChild(line);
    // The parent's update reaches the child line, which gives an end of (4 - 1, 6 - 2) = (3, 4).
    parent.doUpdates();
    EXPECT_EQ(endOf(*line), "(3.000000, 4.000000)");
}

TEST_F(ScreenLineTest, LineStopsFollowingAnEntityThatWasDeleted) {
    // Both orders run, because deleting either entity must clear both links.
    for (bool deleteStart : {false, true}) {
        SCOPED_TRACE(deleteStart ? "start deleted" : "end deleted");
        auto* a = new ScreenEntity();
        auto* b = new ScreenEntity();
        a->setPosition(10, 20);
        b->setPosition(50, 80);
        ScreenLine line(a, b);
        line.Update();
        ScreenEntity* survivor = deleteStart ? b : a;
        // Before the delete, the end vertex is (40, 60) and the position is (10, 20). Both must
        // survive unchanged.
        delete (deleteStart ? a : b);
        // ASan reports a read of the deleted entity here if the line still follows it.
        line.Update();
        EXPECT_EQ(line.getStartEntity(), nullptr);
        EXPECT_EQ(line.getEndEntity(), nullptr);
        EXPECT_EQ(endOf(line), "(40.000000, 60.000000)") << "the line stays where it was";
        // Once unlinked, moving the surviving entity must not move the line, so its x stays 10.
        survivor->setPosition(-100, -100);
        line.Update();
        EXPECT_EQ(line.position.x, 10);
        delete survivor;
    }
}

TEST_F(ScreenLineTest, LineWithoutAnEndEntityDoesNotMove) {
    ScreenEntity a;
    a.setPosition(10, 20);
    // A line needs both entities. With either one missing, Update leaves the position at 0, and
    // the start link reads back as null even though a start was given.
    ScreenLine line(&a, nullptr);
    line.Update();
    EXPECT_EQ(line.position.x, 0);
    EXPECT_EQ(line.getStartEntity(), nullptr);
    ScreenLine none(static_cast<ScreenEntity*>(nullptr), &a);
    none.Update();
    EXPECT_EQ(none.position.x, 0);
}

TEST_F(ScreenLineTest, LineDrawsAtItsOwnLineSizeAndLeavesSmoothingAlone) {
    Vector2 from(0, 0), to(10, 0);
    ScreenLine line(&from, &to);
    line.lineWidth = 7;
    line.lineSmooth = true;
    // lineWidth and lineSmooth are set but never reach the renderer. Only the size given to
    // setLineWidth does, and no setLineSmooth call is made.
    line.setLineWidth(3);
    line.Render();
    std::vector<std::string> calls;
    for (const FacetTest::RendererCall& call : renderer.calls)
        if (call.name.compare(0, 6, "create") != 0) calls.push_back(call.text());
    EXPECT_EQ(calls, (std::vector<std::string>{"setLineSize(3)", "setTexture()", "pushRenderDataArray()",
                                               "pushRenderDataArray()", "drawArrays(4)"}));
    ASSERT_EQ(renderer.pushed.size(), 2u);
    EXPECT_EQ(renderer.pushed[0]->arrayType, Facet::RenderDataArray::VERTEX_DATA_ARRAY);
    EXPECT_EQ(renderer.pushed[1]->arrayType, Facet::RenderDataArray::TEXCOORD_DATA_ARRAY);

    // With vertex colours on, a colour array is pushed ahead of the vertex and texture-coordinate
    // arrays, making three.
    line.getMesh()->useVertexColors = true;
    renderer.pushed.clear();
    line.Render();
    ASSERT_EQ(renderer.pushed.size(), 3u);
    EXPECT_EQ(renderer.pushed[0]->arrayType, Facet::RenderDataArray::COLOR_DATA_ARRAY);
}

} // namespace
