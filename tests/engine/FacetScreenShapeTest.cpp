// Screen meshes, shapes, images and curves: their geometry against hand-computed vertices, hit boxes
// and texture coordinates, what they send to the recording renderer, and the shapes, images and
// meshes that have lost or never had their polygon, texture or size.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "FacetBezierCurve.h"
#include "FacetCoreServices.h"
#include "FacetImage.h"
#include "FacetMaterialManager.h"
#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetRenderDataArray.h"
#include "FacetScreenCurve.h"
#include "FacetScreenImage.h"
#include "FacetScreenMesh.h"
#include "FacetScreenShape.h"
#include "FacetTexture.h"
#include "FacetVertex.h"
#include "StubRenderer.h"
#include "TestCore.h"
#include "TestFolder.h"
#include "TestImages.h"

using Facet::Mesh;
using Facet::Polygon;
using Facet::Rectangle;
using Facet::ScreenCurve;
using Facet::ScreenImage;
using Facet::ScreenMesh;
using Facet::ScreenShape;
using Facet::Vertex;
using FacetTest::StubTexture;

namespace {

// Holds an expected x and y, used for vertex positions and for texture coordinates alike.
struct Point {
    double x;
    double y;
};

// The x and y of every vertex of a polygon, with a tolerance, printing all of them on failure.
testing::AssertionResult positionsAre(const Polygon* polygon, const std::vector<Point>& expected,
                                      double tolerance = 1e-9) {
    if (!polygon) return testing::AssertionFailure() << "no polygon";
    std::string actual;
    // A count mismatch still walks the whole polygon, so the failure message lists every actual
    // vertex.
    bool same = polygon->getVertexCount() == expected.size();
    for (unsigned int i = 0; i < polygon->getVertexCount(); i++) {
        const Vertex* v = polygon->getVertex(i);
        actual +=
            " (" + std::to_string(v->x) + ", " + std::to_string(v->y) + ", " + std::to_string(v->z) + ")";
        // Testing `same` first stops indexing `expected` once the counts differ. This keeps
        // expected[i] in range when the polygon has more vertices. Every z must be exactly 0.
        if (same && (std::fabs(v->x - expected[i].x) > tolerance ||
                     std::fabs(v->y - expected[i].y) > tolerance || v->z != 0))
            same = false;
    }
    if (same) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "vertices:" << actual;
}

// Same pattern for texture coordinates. The tolerance is fixed and tight because the expected
// values are exact binary fractions such as 0.4921875.
testing::AssertionResult texCoordsAre(const Polygon* polygon, const std::vector<Point>& expected) {
    if (!polygon) return testing::AssertionFailure() << "no polygon";
    std::string actual;
    bool same = polygon->getVertexCount() == expected.size();
    for (unsigned int i = 0; i < polygon->getVertexCount(); i++) {
        const Vertex* v = polygon->getVertex(i);
        actual += " (" + std::to_string(v->texCoord.x) + ", " + std::to_string(v->texCoord.y) + ")";
        if (same && (std::fabs(v->texCoord.x - expected[i].x) > 1e-12 ||
                     std::fabs(v->texCoord.y - expected[i].y) > 1e-12))
            same = false;
    }
    if (same) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "texture coordinates:" << actual;
}

testing::AssertionResult hitboxIs(const Rectangle& box, double x, double y, double w, double h) {
    // Exact comparison: every expected box here is made of integers and halves, which doubles hold
    // exactly.
    if (box.x == x && box.y == y && box.w == w && box.h == h) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "hit box (" << box.x << ", " << box.y << ", " << box.w << ", " << box.h << ")";
}

Polygon* firstPolygon(ScreenMesh& entity) {
    // There is no polygon-count check here; tests that depend on the polygon existing assert the
    // count first.
    return entity.getMesh()->getPolygon(0);
}

// Records the render mode the renderer is in at each drawArrays as "mode" before the call.
class ModeRecorder : public FacetTest::StubRenderer {
public:
    void drawArrays(int drawType) override {
        // The mode is recorded before forwarding, so "mode(n)" sits just before its drawArrays in
        // the call list. The cast is there because recorded arguments are doubles.
        record("mode", {double(getRenderMode())});
        FacetTest::StubRenderer::drawArrays(drawType);
    }
};

class ScreenShapeTest : public testing::Test {
protected:
    ScreenShapeTest() {
        renderer.Resize(640, 480);
        core.useRenderer(&renderer);
        renderer.clearCalls();
    }

    // The recorded calls without the array building, which only happens when an array is missing or
    // dirty.
    std::vector<std::string> drawCalls() const {
        std::vector<std::string> texts;
        for (const FacetTest::RendererCall& call : renderer.calls)
            if (call.name.compare(0, 6, "create") != 0) texts.push_back(call.text());
        return texts;
    }

    // How many arrays of the kind were built since the calls were last cleared.
    int arraysBuilt(int kind) const {
        // Counts createRenderDataArrayForMesh calls whose first argument is the given array kind.
        int count = 0;
        for (const FacetTest::RendererCall& call : renderer.calls)
            if (call.name == "createRenderDataArrayForMesh" && call.args[0] == kind) count++;
        return count;
    }

    Facet::MaterialManager* materials() { return core.getServices()->getMaterialManager(); }

    // Declared before the core, so the core is destroyed first while the renderer it uses still
    // exists.
    ModeRecorder renderer;
    FacetTest::TestCore core;
};

TEST_F(ScreenShapeTest, RectangleIsCentredOnItsPositionWithCornersAndTextureCoordinates) {
    ScreenShape rectangle(ScreenShape::SHAPE_RECTANGLE, 100, 50, 0, 0);
    EXPECT_EQ(rectangle.getMesh()->getMeshType(), 0);
    ASSERT_EQ(rectangle.getMesh()->getPolygonCount(), 1u);
    // A 100 x 50 rectangle centred on its position has corners at plus or minus 50 and 25. The
    // texture v is flipped, so the two vertices at y = -25 get v = 1.
    EXPECT_TRUE(positionsAre(firstPolygon(rectangle), {{-50, -25}, {50, -25}, {50, 25}, {-50, 25}}));
    EXPECT_TRUE(texCoordsAre(firstPolygon(rectangle), {{0, 1}, {1, 1}, {1, 0}, {0, 0}}));
    // The hit box starts at minus half the width and height.
    EXPECT_TRUE(hitboxIs(rectangle.getHitbox(), -50, -25, 100, 50));
    EXPECT_EQ(rectangle.getWidth(), 100);
    EXPECT_EQ(rectangle.getHeight(), 50);
    EXPECT_EQ(rectangle.getPositionMode(), ScreenShape::POSITION_CENTER);
    // Strokes are off by default, with a width of 1.
    EXPECT_FALSE(rectangle.strokeEnabled);
    EXPECT_EQ(rectangle.strokeWidth, 1.0);
}

TEST_F(ScreenShapeTest, EllipseRimStepsFollowTheThirdOption) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double option3;
        unsigned int rimVertices;
        double lastDegrees;
    };
    // ceil(360 / c) whole degrees from 0 while not past 360; 7 gives 52-degree steps that stop at 312.
    // Steps that round to nothing count as one degree; a step beyond a turn leaves the 0-degree vertex.
    const Case cases[] = {{36, 37, 360},  {0, 361, 360},   {-5, 361, 360},  {7, 7, 312},     {360, 361, 360},
                          {1e-300, 1, 0}, {inf, 361, 360}, {nan, 361, 360}, {1000, 361, 360}};
    for (const Case& c : cases) {
        ScreenShape ellipse(ScreenShape::SHAPE_ELLIPSE, 100, 60, c.option3, 0);
        SCOPED_TRACE(testing::Message() << "option3 " << c.option3);
        EXPECT_EQ(ellipse.getMesh()->getMeshType(), 2);
        const Polygon* fan = firstPolygon(ellipse);
        // The fan holds the centre vertex plus the rim. For example, 36 gives ceil(360 / 36) = 10
        // degree steps, 0 to 360 inclusive is 37 rim vertices, and the fan has 38.
        ASSERT_EQ(fan->getVertexCount(), c.rimVertices + 1);
        EXPECT_EQ(fan->getVertex(0)->x, 0);
        EXPECT_EQ(fan->getVertex(0)->y, 0);
        // The factor is 3.14159 / 180, matching the engine's conversion. So 360 degrees is not
        // exactly a full turn, and the last vertex is compared with a tolerance instead of against
        // the first.
        const double r = c.lastDegrees * 0.017453277777777776;
        const Vertex* last = fan->getVertex(c.rimVertices);
        EXPECT_NEAR(last->x, 50 * std::cos(r), 1e-12);
        EXPECT_NEAR(last->y, 30 * std::sin(r), 1e-12);
    }
}

TEST_F(ScreenShapeTest, EllipseVerticesUseTheShortenedDegreeFactor) {
    // A rim vertex every 90 degrees. The angle is t times 3.14159 / 180, so the vertex at 90 degrees
    // lies 50 * (pi/2 - 1.570795) = 6.634e-5 right of the axis, and the last one just short of the first.
    ScreenShape ellipse(ScreenShape::SHAPE_ELLIPSE, 100, 60, 4, 0);
    const Polygon* fan = firstPolygon(ellipse);
    EXPECT_TRUE(positionsAre(fan, {{0, 0}, {50, 0}, {6.633974e-5, 30}, {-50, 0}, {0, -30}, {50, 0}}, 1e-3));
    EXPECT_NEAR(fan->getVertex(2)->x, 6.6339744831e-5, 1e-12);
    // At 180 degrees, sin(3.14159) is a small positive number rather than 0, so y lies just off
    // the axis.
    EXPECT_NEAR(fan->getVertex(3)->y, 30 * std::sin(3.14159), 1e-12);
    // The centre samples the middle of the texture. Vertex 1 at x = 50 gets u = 1 and vertex 2 at
    // y = 30 gets v = 1, so the rim spans the unit square around 0.5.
    EXPECT_EQ(fan->getVertex(0)->texCoord.x, 0.5);
    EXPECT_EQ(fan->getVertex(0)->texCoord.y, 0.5);
    EXPECT_NEAR(fan->getVertex(2)->texCoord.y, 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(fan->getVertex(1)->texCoord.x, 1.0);
    EXPECT_TRUE(hitboxIs(ellipse.getHitbox(), -50, -30, 100, 60));
    EXPECT_EQ(ellipse.getPositionMode(), ScreenShape::POSITION_CENTER);
}

TEST_F(ScreenShapeTest, CustomShapeIsAFanOfTheAddedPoints) {
    ScreenShape custom(ScreenShape::SHAPE_CUSTOM, 40, 30, 0, 0);
    EXPECT_EQ(custom.getMesh()->getMeshType(), 2);
    ASSERT_EQ(custom.getMesh()->getPolygonCount(), 1u);
    // A custom shape starts with one empty polygon.
    EXPECT_EQ(firstPolygon(custom)->getVertexCount(), 0u);
    custom.addShapePoint(0, 0);
    custom.addShapePoint(10, -5);
    custom.addShapePoint(-3.5, 7.25);
    EXPECT_TRUE(positionsAre(firstPolygon(custom), {{0, 0}, {10, -5}, {-3.5, 7.25}}));
    // Added points keep their coordinates exactly and get zero texture coordinates.
    EXPECT_TRUE(texCoordsAre(firstPolygon(custom), {{0, 0}, {0, 0}, {0, 0}}));
    EXPECT_TRUE(hitboxIs(custom.getHitbox(), -20, -15, 40, 30)) << "the hit box comes from the options";
}

TEST_F(ScreenShapeTest, PointsAddedAfterDrawingReachTheNextDraw) {
    ScreenShape custom(ScreenShape::SHAPE_CUSTOM, 40, 30, 0, 0);
    custom.addShapePoint(0, 0);
    // The first draw builds the vertex array once. A second draw with nothing changed builds none.
    custom.Render();
    EXPECT_EQ(arraysBuilt(Facet::RenderDataArray::VERTEX_DATA_ARRAY), 1);
    renderer.clearCalls();
    custom.Render();
    EXPECT_EQ(arraysBuilt(Facet::RenderDataArray::VERTEX_DATA_ARRAY), 0) << "nothing changed";
    // Adding a point dirties both the vertex and texture-coordinate arrays, so the next draw
    // rebuilds one of each.
    custom.addShapePoint(5, 5);
    renderer.clearCalls();
    custom.Render();
    EXPECT_EQ(arraysBuilt(Facet::RenderDataArray::VERTEX_DATA_ARRAY), 1);
    EXPECT_EQ(arraysBuilt(Facet::RenderDataArray::TEXCOORD_DATA_ARRAY), 1);
}

TEST_F(ScreenShapeTest, ResizingMovesOnlyARectanglesCorners) {
    ScreenShape rectangle(ScreenShape::SHAPE_RECTANGLE, 100, 50, 0, 0);
    rectangle.setShapeSize(101, 51);
    // cx = floor(50.5) = 50, cy = floor(25.5) = 25.
    EXPECT_TRUE(positionsAre(firstPolygon(rectangle), {{-50, -25}, {51, -25}, {51, 26}, {-50, 26}}));
    EXPECT_TRUE(texCoordsAre(firstPolygon(rectangle), {{0, 1}, {1, 1}, {1, 0}, {0, 0}}));
    // The hit box uses exact halves, so it is offset half a pixel from the drawn corners.
    EXPECT_TRUE(hitboxIs(rectangle.getHitbox(), -50.5, -25.5, 101, 51));
    EXPECT_EQ(rectangle.getWidth(), 101);
    EXPECT_EQ(rectangle.getHeight(), 51);
    EXPECT_TRUE(rectangle.getMesh()->dataArrayDirty[Facet::RenderDataArray::VERTEX_DATA_ARRAY]);

    ScreenShape ellipse(ScreenShape::SHAPE_ELLIPSE, 100, 60, 90, 0);
    std::vector<Point> before;
    // The ellipse vertices are snapshotted so the exact (zero-tolerance) check below shows that
    // resizing leaves them untouched. Only the hit box and size follow the new size.
    for (const Vertex* v : firstPolygon(ellipse)->vertices) before.push_back({v->x, v->y});
    ellipse.setShapeSize(20, 10);
    EXPECT_TRUE(positionsAre(firstPolygon(ellipse), before, 0)) << "the drawn ellipse keeps its size";
    EXPECT_TRUE(hitboxIs(ellipse.getHitbox(), -10, -5, 20, 10));
    EXPECT_EQ(ellipse.getWidth(), 20);
}

TEST_F(ScreenShapeTest, GradientColoursTheTopEdgeOrTheCentreWithTheFirstColour) {
    ScreenShape rectangle(ScreenShape::SHAPE_RECTANGLE, 10, 10, 0, 0);
    rectangle.setGradient(1, 0, 0, 1, 0, 0, 1, 0.5);
    EXPECT_TRUE(rectangle.getMesh()->useVertexColors);
    // On a rectangle, the first colour goes to the first two vertices (the y = -5 edge) and the
    // second colour to the other two.
    const double expected[4][4] = {{1, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 0.5}, {0, 0, 1, 0.5}};
    for (unsigned int i = 0; i < 4; i++) {
        const Vertex* v = firstPolygon(rectangle)->getVertex(i);
        EXPECT_TRUE(v->useVertexColor);
        EXPECT_EQ(v->vertexColor.r, expected[i][0]) << "vertex " << i;
        EXPECT_EQ(v->vertexColor.b, expected[i][2]) << "vertex " << i;
        EXPECT_EQ(v->vertexColor.a, expected[i][3]) << "vertex " << i;
    }

    ScreenShape ellipse(ScreenShape::SHAPE_ELLIPSE, 10, 10, 120, 0);
    ellipse.setGradient(1, 1, 0, 1, 0, 1, 0, 1);
    for (unsigned int i = 0; i < firstPolygon(ellipse)->getVertexCount(); i++) {
        const Facet::Color& c = firstPolygon(ellipse)->getVertex(i)->vertexColor;
        // On an ellipse, only the centre vertex gets the first colour and every rim vertex gets
        // the second. Green is 1 in both colours, so it is checked on all vertices.
        EXPECT_EQ(c.r, i == 0 ? 1 : 0) << "vertex " << i;
        EXPECT_EQ(c.g, 1) << "vertex " << i;
    }

    ellipse.clearGradient();
    // Clearing turns off both the mesh-wide flag and every vertex's own flag.
    EXPECT_FALSE(ellipse.getMesh()->useVertexColors);
    for (const Vertex* v : firstPolygon(ellipse)->vertices) EXPECT_FALSE(v->useVertexColor);
}

TEST_F(ScreenShapeTest, ANewGradientRebuildsTheColourArray) {
    ScreenShape rectangle(ScreenShape::SHAPE_RECTANGLE, 10, 10, 0, 0);
    rectangle.setGradient(1, 0, 0, 1, 0, 0, 1, 1);
    rectangle.Render();
    EXPECT_EQ(arraysBuilt(Facet::RenderDataArray::COLOR_DATA_ARRAY), 1);
    // Replacing a gradient must dirty the colour array again, so the second draw builds exactly
    // one colour array.
    rectangle.setGradient(0, 1, 0, 1, 0, 0, 0, 1);
    renderer.clearCalls();
    rectangle.Render();
    EXPECT_EQ(arraysBuilt(Facet::RenderDataArray::COLOR_DATA_ARRAY), 1);
}

TEST_F(ScreenShapeTest, ShapeOperationsWithoutThePolygonDoNothing) {
    // An unknown type has no polygon; a script may also empty the mesh of any shape.
    ScreenShape none(3, 10, 20, 0, 0);
    EXPECT_EQ(none.getMesh()->getPolygonCount(), 0u);
    ScreenShape rectangle(ScreenShape::SHAPE_RECTANGLE, 10, 20, 0, 0);
    rectangle.getMesh()->clearMesh();
    ScreenShape custom(ScreenShape::SHAPE_CUSTOM, 10, 20, 0, 0);
    custom.getMesh()->clearMesh();
    // A ScreenImage converts to ScreenShape* in the list below, so it runs through the same
    // polygon-less operations.
    ScreenImage image(static_cast<Facet::Texture*>(nullptr));
    image.getMesh()->clearMesh();
    // Every operation, including the draw and its stroke pass, must cope with a mesh that has no
    // polygon. The size and hit box still change: 4 x 6 gives a box at (-2, -3).
    for (ScreenShape* shape : std::vector<ScreenShape*>{&none, &rectangle, &custom, &image}) {
        shape->setShapeSize(4, 6);
        shape->setGradient(1, 0, 0, 1, 0, 1, 0, 1);
        shape->clearGradient();
        shape->addShapePoint(1, 2);
        shape->strokeEnabled = true;
        shape->Render();
        EXPECT_EQ(shape->getMesh()->getPolygonCount(), 0u);
        EXPECT_EQ(shape->getWidth(), 4) << "the size still changes";
        EXPECT_TRUE(hitboxIs(shape->getHitbox(), -2, -3, 4, 6));
    }
    // Image coordinates on an emptied image must likewise do nothing.
    image.setImageCoordinates(0, 0, 2, 2);
}

TEST_F(ScreenShapeTest, AddShapePointIgnoresShapesThatAreNotCustom) {
    ScreenShape rectangle(ScreenShape::SHAPE_RECTANGLE, 10, 20, 0, 0);
    rectangle.addShapePoint(1, 2);
    // A rectangle keeps its 4 corners. An ellipse with option 4 keeps its centre plus 5 rim
    // vertices.
    EXPECT_EQ(firstPolygon(rectangle)->getVertexCount(), 4u);
    ScreenShape ellipse(ScreenShape::SHAPE_ELLIPSE, 10, 20, 4, 0);
    ellipse.addShapePoint(1, 2);
    EXPECT_EQ(firstPolygon(ellipse)->getVertexCount(), 6u);
}

TEST_F(ScreenShapeTest, MeshDrawsItsArraysWithItsLineStateAndTexture) {
    StubTexture texture(2, 2, nullptr, false, false, 1);
    // A triangle fan.
    ScreenMesh mesh(2);
    mesh.lineWidth = 2.5;
    mesh.lineSmooth = true;
    mesh.setTexture(&texture);
    mesh.Render();
    // The line size and smoothing come from the entity's own fields, and the texture is set before
    // the vertex and texture-coordinate arrays are pushed.
    EXPECT_EQ(drawCalls(), (std::vector<std::string>{"setLineSize(2.5)", "setLineSmooth(1)", "setTexture()",
                                                     "pushRenderDataArray()", "pushRenderDataArray()",
                                                     "mode(0)", "drawArrays(2)"}));
    // Indexing the raw call list at 2 works because array creation is recorded after setTexture,
    // so the first three raw calls match the filtered ones.
    EXPECT_EQ(renderer.calls[2].object, &texture);
    ASSERT_EQ(renderer.pushed.size(), 2u);
    EXPECT_EQ(renderer.pushed[0]->arrayType, Facet::RenderDataArray::VERTEX_DATA_ARRAY);
    EXPECT_EQ(renderer.pushed[1]->arrayType, Facet::RenderDataArray::TEXCOORD_DATA_ARRAY);

    // With vertex colours on, the colour array is pushed first, making three.
    mesh.getMesh()->useVertexColors = true;
    renderer.pushed.clear();
    mesh.Render();
    ASSERT_EQ(renderer.pushed.size(), 3u);
    EXPECT_EQ(renderer.pushed[0]->arrayType, Facet::RenderDataArray::COLOR_DATA_ARRAY);
}

TEST_F(ScreenShapeTest, StrokeIsAWireframePassInTheStrokeColourThatResetsTheLineState) {
    ScreenShape shape(ScreenShape::SHAPE_RECTANGLE, 10, 10, 0, 0);
    shape.setColor(0.1, 0.2, 0.3, 0.4);
    shape.strokeEnabled = true;
    shape.setStrokeColor(1, 0.5, 0.25, 1);
    shape.setStrokeWidth(3);
    // The renderer starts in mode 0 so the restore after the stroke pass can be checked.
    renderer.setRenderMode(0);
    shape.Render();
    // The fill pass uses the shape's default line state. The stroke pass clears the texture, sets
    // the stroke width and colour, pushes only the vertex array, and draws in mode 1. The line
    // state then goes back to size 1 with no smoothing.
    EXPECT_EQ(drawCalls(), (std::vector<std::string>{
                               "setLineSize(1)", "setLineSmooth(0)", "setTexture()", "pushRenderDataArray()",
                               "pushRenderDataArray()", "mode(0)", "drawArrays(0)", "setTexture()",
                               "setLineSize(3)", "setVertexColor(1, 0.5, 0.25, 1)", "pushRenderDataArray()",
                               "mode(1)", "drawArrays(0)", "setLineSize(1)", "setLineSmooth(0)"}));
    EXPECT_EQ(renderer.getRenderMode(), 0) << "the render mode is restored";

    shape.lineSmooth = true;
    // Starting in mode 1 and ending in mode 1 shows the stroke pass restores the previous mode
    // rather than forcing 0.
    renderer.setRenderMode(1);
    renderer.clearCalls();
    shape.Render();
    const std::vector<std::string> calls = drawCalls();
    ASSERT_GE(calls.size(), 9u);
    // With smoothing on, setLineSmooth(1) comes right after the stroke pass's setTexture, before
    // its line size.
    EXPECT_EQ(calls[8], "setLineSmooth(1)") << "a smooth shape smooths its outline too";
    EXPECT_EQ(renderer.getRenderMode(), 1);
    EXPECT_EQ(calls.back(), "setLineSmooth(0)");

    shape.strokeEnabled = false;
    renderer.clearCalls();
    shape.Render();
    // Without a stroke, only the 7 fill-pass calls remain.
    EXPECT_EQ(drawCalls().size(), 7u) << "no outline";
}

TEST_F(ScreenShapeTest, MeshHitBoxIsTheBoundsOfItsVertices) {
    auto* mesh = new Mesh(1);
    auto* triangle = new Polygon();
    triangle->addVertex(-10, 5, 0);
    triangle->addVertex(30, -20, 7);
    triangle->addVertex(0, 40, 0);
    mesh->addPolygon(triangle);
    auto* second = new Polygon();
    second->addVertex(-12, 0, 0);
    mesh->addPolygon(second);
    ScreenMesh entity(mesh);
    EXPECT_EQ(entity.getMesh(), mesh);
    EXPECT_TRUE(entity.ownsMesh);
    // The box spans the vertices of every polygon. x runs from -12 (the second polygon) to 30,
    // giving width 42; y runs from -20 to 40, giving 60. z is ignored.
    EXPECT_TRUE(hitboxIs(entity.getHitbox(), -12, -20, 42, 60));
    // Unlike shapes and their centre mode, a mesh is placed by its top-left corner.
    EXPECT_EQ(entity.getPositionMode(), ScreenMesh::POSITION_TOPLEFT);

    ScreenMesh empty(new Mesh(2));
    // With no vertices, the box stays at its default: 1 x 1 centred on the origin.
    EXPECT_TRUE(hitboxIs(empty.getHitbox(), -0.5, -0.5, 1, 1)) << "no vertex, the default stays";
    ScreenMesh typed(1);
    EXPECT_EQ(typed.getMesh()->getMeshType(), 1);
    EXPECT_TRUE(hitboxIs(typed.getHitbox(), -0.5, -0.5, 1, 1));
}

TEST_F(ScreenShapeTest, MeshFromAFileKeepsTheDefaultHitBox) {
    FacetTest::TestFolder folder;
    Mesh saved(1);
    auto* triangle = new Polygon();
    triangle->addVertex(0, 0, 0);
    triangle->addVertex(30, 0, 0);
    triangle->addVertex(0, 40, 0);
    saved.addPolygon(triangle);
    // The mesh is saved and loaded by a relative name inside the test folder.
    ASSERT_TRUE(saved.saveToFile("triangle.mesh"));
    ScreenMesh loaded(Facet::String("triangle.mesh"));
    EXPECT_EQ(loaded.getMesh()->getVertexCount(), 3);
    // Loading does not recompute the box. It changes only after an explicit updateHitBox, which
    // gives 0 to 30 by 0 to 40.
    EXPECT_TRUE(hitboxIs(loaded.getHitbox(), -0.5, -0.5, 1, 1));
    loaded.updateHitBox();
    EXPECT_TRUE(hitboxIs(loaded.getHitbox(), 0, 0, 30, 40));
}

TEST_F(ScreenShapeTest, MeshIsDeletedOnlyWhenOwned) {
    auto mesh = std::make_unique<Mesh>(0);
    {
        ScreenMesh borrower(mesh.get());
        // With ownership cleared, the borrower's destructor leaves the mesh to the unique_ptr.
        borrower.ownsMesh = false;
    }
    EXPECT_EQ(mesh->getMeshType(), 0) << "still alive";
    // A null mesh must survive a draw and a hit-box update.
    ScreenMesh nothing(static_cast<Mesh*>(nullptr));
    nothing.Render();
    nothing.updateHitBox();
}

TEST_F(ScreenShapeTest, MeshLoadsTexturesThroughTheMaterialManager) {
    FacetTest::TestFolder folder;
    folder.writeFile("dot.png", FacetTest::kOnePixelPng);
    ScreenMesh mesh(0);
    Facet::Texture* fromFile = mesh.loadTexture("dot.png");
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(mesh.getTexture(), fromFile);
    // A texture loaded from a file is clamped.
    EXPECT_TRUE(fromFile->clamp);
    // Asking the manager for the same file returns the same texture, so the mesh's texture is
    // shared through the manager.
    EXPECT_EQ(materials()->createTextureFromFile("dot.png", false, false), fromFile) << "managed";

    Facet::Image image(3, 2, 1);
    Facet::Texture* fromImage = mesh.loadTexture(&image);
    ASSERT_NE(fromImage, nullptr);
    EXPECT_EQ(mesh.getTexture(), fromImage);
    EXPECT_EQ(fromImage->getWidth(), 3);
    EXPECT_TRUE(fromImage->clamp);
    EXPECT_EQ(renderer.calls.back().text(), "createTexture(3, 2, 1, 0, 1)") << "clamped, no mipmaps";

    // A null image returns null and leaves the current texture in place.
    EXPECT_EQ(mesh.loadTexture(static_cast<Facet::Image*>(nullptr)), nullptr);
    EXPECT_EQ(mesh.getTexture(), fromImage) << "no image, no change";
    // Both textures belong to the manager, so they are released through it.
    materials()->deleteTexture(fromFile);
    materials()->deleteTexture(fromImage);
}

TEST_F(ScreenShapeTest, ImageTakesItsTexturesSizeAndIsPlacedByItsTopLeftCorner) {
    StubTexture texture(256, 128, nullptr, false, false, 1);
    ScreenImage image(&texture);
    EXPECT_EQ(image.getTexture(), &texture);
    EXPECT_EQ(image.getImageWidth(), 256);
    EXPECT_EQ(image.getImageHeight(), 128);
    EXPECT_EQ(image.getWidth(), 256);
    EXPECT_EQ(image.getHeight(), 128);
    // The hit box and vertices are centred, even though the position mode reports top-left.
    EXPECT_TRUE(hitboxIs(image.getHitbox(), -128, -64, 256, 128));
    EXPECT_EQ(image.getPositionMode(), ScreenImage::POSITION_TOPLEFT);
    EXPECT_TRUE(positionsAre(firstPolygon(image), {{-128, -64}, {128, -64}, {128, 64}, {-128, 64}}));
    EXPECT_TRUE(texCoordsAre(firstPolygon(image), {{0, 1}, {1, 1}, {1, 0}, {0, 0}}));
}

TEST_F(ScreenShapeTest, ImageCoordinatesCutAPixelRectangleCountedFromTheTop) {
    struct Case {
        double x, y, w, h;
        std::vector<Point> positions;
        std::vector<Point> texCoords;
    };
    // A 256 x 128 texture: u = x / 256, v = 1 - y / 128.
    const Case cases[] = {
        {0,
         0,
         64,
         64,
         {{-32, -32}, {32, -32}, {32, 32}, {-32, 32}},
         {{0, 1}, {0.25, 1}, {0.25, 0.5}, {0, 0.5}}},
        {16,
         32,
         48,
         33,
         {{-24, -16}, {24, -16}, {24, 17}, {-24, 17}},
         {{0.0625, 0.75}, {0.25, 0.75}, {0.25, 0.4921875}, {0.0625, 0.4921875}}},
        {192,
         96,
         64,
         32,
         {{-32, -16}, {32, -16}, {32, 16}, {-32, 16}},
         {{0.75, 0.25}, {1, 0.25}, {1, 0}, {0.75, 0}}},
    };
    // In the second case, u = 16 / 256 = 0.0625 and (16 + 48) / 256 = 0.25. v = 1 - 32 / 128 =
    // 0.75 and 1 - 65 / 128 = 0.4921875. Corners use floor(48 / 2) = 24 and floor(33 / 2) = 16, so
    // y runs from -16 to 17.
    StubTexture texture(256, 128, nullptr, false, false, 1);
    for (const Case& c : cases) {
        ScreenImage image(&texture);
        image.setImageCoordinates(c.x, c.y, c.w, c.h);
        SCOPED_TRACE(testing::Message() << "rectangle " << c.x << ", " << c.y << ", " << c.w << ", " << c.h);
        EXPECT_TRUE(positionsAre(firstPolygon(image), c.positions));
        EXPECT_TRUE(texCoordsAre(firstPolygon(image), c.texCoords));
        EXPECT_EQ(image.getWidth(), c.w);
        EXPECT_EQ(image.getHeight(), c.h);
        EXPECT_TRUE(hitboxIs(image.getHitbox(), -c.w / 2, -c.h / 2, c.w, c.h));
        EXPECT_EQ(image.getImageWidth(), 256) << "the image size stays the texture's";
        // Cutting a rectangle dirties the texture-coordinate array so the next draw rebuilds it.
        EXPECT_TRUE(image.getMesh()->dataArrayDirty[Facet::RenderDataArray::TEXCOORD_DATA_ARRAY]);
    }
}

TEST_F(ScreenShapeTest, ImageWithoutTextureOrSizeIgnoresImageCoordinates) {
    StubTexture empty(0, 0, nullptr, false, false, 1);
    StubTexture flat(16, 0, nullptr, false, false, 1);
    ScreenImage emptyImage(&empty);
    ScreenImage flatImage(&flat);
    ScreenImage noTexture(static_cast<Facet::Texture*>(nullptr));
    ScreenImage noImage(static_cast<Facet::Image*>(nullptr));
    EXPECT_EQ(noTexture.getImageWidth(), 0);
    // Without a texture, the image keeps its default 1 x 1 rectangle.
    EXPECT_EQ(noTexture.getWidth(), 1) << "a texture-less image stays the 1 x 1 rectangle";
    EXPECT_EQ(noImage.getTexture(), nullptr);
    EXPECT_EQ(emptyImage.getWidth(), 0);
    // A texture with zero height still gives the image its width of 16.
    EXPECT_EQ(flatImage.getWidth(), 16);
    for (ScreenImage* image : {&emptyImage, &flatImage, &noTexture, &noImage}) {
        std::vector<Point> before;
        for (const Vertex* v : firstPolygon(*image)->vertices)
            before.push_back({v->texCoord.x, v->texCoord.y});
        const double width = image->getWidth();
        // Texture sizes of zero or no texture at all leave the coordinates and size as they were.
        // Each image must still draw.
        image->setImageCoordinates(1, 1, 4, 4);
        EXPECT_TRUE(texCoordsAre(firstPolygon(*image), before)) << "no division by a zero size";
        EXPECT_EQ(image->getWidth(), width);
        image->Render();
    }
}

TEST_F(ScreenShapeTest, ImagesFromAnImageOrAFileUseManagedTextures) {
    FacetTest::TestFolder folder;
    folder.writeFile("dot.png", FacetTest::kOnePixelPng);
    ScreenImage fromFile("dot.png");
    ASSERT_NE(fromFile.getTexture(), nullptr);
    // The one-pixel file gives an image width of 1.
    EXPECT_EQ(fromFile.getImageWidth(), 1);
    EXPECT_EQ(fromFile.getPositionMode(), ScreenImage::POSITION_TOPLEFT);

    Facet::Image pixels(5, 3, 1);
    ScreenImage fromImage(&pixels);
    ASSERT_NE(fromImage.getTexture(), nullptr);
    EXPECT_EQ(fromImage.getImageWidth(), 5);
    EXPECT_EQ(fromImage.getImageHeight(), 3);
    // A 5 x 3 image gives corners at -floor(2.5) = -2 to 3 and -floor(1.5) = -1 to 2.
    EXPECT_TRUE(positionsAre(firstPolygon(fromImage), {{-2, -1}, {3, -1}, {3, 2}, {-2, 2}}));

    // No default texture was loaded, so a missing file leaves the image without one.
    testing::internal::CaptureStderr();
    ScreenImage missing("missing.png");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(missing.getTexture(), nullptr);
    EXPECT_EQ(missing.getImageWidth(), 0);

    // These textures are managed, so they are released through the manager.
    materials()->deleteTexture(fromFile.getTexture());
    materials()->deleteTexture(fromImage.getTexture());
}

TEST_F(ScreenShapeTest, CurveSamplesFromItsEndTowardsItsStartInASecondPolygon) {
    Facet::BezierCurve curve;
    curve.addControlPoint2d(0, 0);
    curve.addControlPoint2dWithHandles(20, 0, 40, 40, 60, 80);
    curve.addControlPoint2d(100, 10);
    // Four samples are taken at t = 1, 0.75, 0.5 and 0.25. Sampling starts at the curve's end and
    // never reaches t = 0, so the first vertex is the last control point at x = 100.
    ScreenCurve shape(&curve, 4);
    EXPECT_EQ(shape.getMesh()->getMeshType(), 2);
    ASSERT_EQ(shape.getMesh()->getPolygonCount(), 2u);
    EXPECT_EQ(firstPolygon(shape)->getVertexCount(), 0u) << "the custom polygon stays empty";
    std::vector<Point> expected;
    for (double t : {1.0, 0.75, 0.5, 0.25}) {
        const Facet::Vector3 p = curve.getPointAt(t);
        expected.push_back({p.x, p.y});
    }
    EXPECT_TRUE(positionsAre(shape.getMesh()->getPolygon(1), expected));
    EXPECT_EQ(shape.getMesh()->getPolygon(1)->getVertex(0)->x, 100);

    // Added points go to the first, custom polygon, so the sampled polygon keeps its 4 vertices.
    shape.addShapePoint(3, 4);
    EXPECT_EQ(shape.getMesh()->getPolygon(1)->getVertexCount(), 4u) << "points do not extend the curve";
    EXPECT_EQ(firstPolygon(shape)->getVertexCount(), 1u);
    // A curve has no size of its own, so the size and hit box are all zero.
    EXPECT_EQ(shape.getWidth(), 0);
    EXPECT_EQ(shape.getHeight(), 0);
    EXPECT_TRUE(hitboxIs(shape.getHitbox(), 0, 0, 0, 0));

    // Zero or negative counts still produce both polygons, with the sampled one left empty.
    for (int count : {0, -3}) {
        ScreenCurve none(&curve, count);
        ASSERT_EQ(none.getMesh()->getPolygonCount(), 2u);
        EXPECT_EQ(none.getMesh()->getPolygon(1)->getVertexCount(), 0u) << count << " points";
    }
    // Without a curve, the sampled polygon stays empty.
    ScreenCurve noCurve(nullptr, 5);
    EXPECT_EQ(noCurve.getMesh()->getPolygon(1)->getVertexCount(), 0u);
}

} // namespace
