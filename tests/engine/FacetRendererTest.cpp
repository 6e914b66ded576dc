/*
 * Exercises, through StubRenderer, the renderer's shared logic: the one-sided ray–triangle test,
 * the light lists and their sort, picking polygons at window points, rebuilding mesh data arrays,
 * and the plain setters and matrix helpers. Each test builds its own StubRenderer, so no state
 * carries from one test to the next. Results are read from the renderer's public fields and the
 * stub's counters (pushed, arraysBuilt, viewportResets). Refused input is checked through the text
 * captured from stderr.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetRenderDataArray.h"
#include "FacetRenderer.h"
#include "StubRenderer.h"

using Facet::Color;
using Facet::Matrix4;
using Facet::Vector3;
using FacetTest::StubRenderer;

namespace {

// Prints a vector for failure messages; std::to_string keeps six decimals, which is enough to show
// offsets such as 0.0005.
std::string text(const Vector3& v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

// A unit triangle in the z = 0 plane whose corners run clockwise seen from +z, so that a ray along -z
// from above hits it.
const Vector3 kP0(0, 0, 0), kP1(0, 1, 0), kP2(1, 0, 0);

} // namespace

TEST(FacetRenderer, RayTriangleTestIsOneSidedWithItsTolerances) {
    StubRenderer renderer;
    struct Case {
        const char* what;
        Vector3 origin;
        Vector3 direction;
        bool reversed;
        bool hit;
    };
    // Worked cases: at (0.25, -0.0005) one coordinate sits 0.0005 below zero and still hits, while
    // at (0.51, 0.51) the two add to 1.02, past 1.001, and miss. Reversed lists the corners as P2,
    // P1, P0, so the same triangle faces the other way and the one-sided test refuses it.
    const Case cases[] = {
        {"through the middle", {0.25, 0.25, 1}, {0, 0, -1}, false, true},
        {"through a corner (u = v = 0)", {0, 0, 1}, {0, 0, -1}, false, true},
        {"u just below 0 within the tolerance", {0.25, -0.0005, 1}, {0, 0, -1}, false, true},
        {"u + v above 1.001", {0.51, 0.51, 1}, {0, 0, -1}, false, false},
        {"the opposite winding", {0.25, 0.25, 1}, {0, 0, -1}, true, false},
        {"parallel to the plane", {0.25, 0.25, 1}, {1, 0, 0}, false, false},
        {"triangle behind the origin", {0.25, 0.25, -1}, {0, 0, -1}, false, false},
        {"determinant -0.000005 above the limit", {0.25, 0.25, 1}, {0, 0, -0.000005}, false, false},
    };
    for (const Case& c : cases) {
        // A sentinel point shows that a miss leaves the output untouched; the hit point may be
        // written only when the test returns true.
        const Vector3 untouched(7, 7, 7);
        Vector3 hit = untouched;
        bool result = c.reversed ? renderer.rayTriangleIntersect(c.origin, c.direction, kP2, kP1, kP0, &hit)
                                 : renderer.rayTriangleIntersect(c.origin, c.direction, kP0, kP1, kP2, &hit);
        EXPECT_EQ(result, c.hit) << c.what;
        if (!c.hit) {
            EXPECT_EQ(hit, untouched) << c.what << ": " << text(hit);
        }
    }
    Vector3 hit;
    // The hit point is origin + t·direction: from z = 3 along -z, t = 3 and the ray lands on
    // (0.25, 0.5, 0).
    ASSERT_TRUE(renderer.rayTriangleIntersect({0.25, 0.5, 3}, {0, 0, -1}, kP0, kP1, kP2, &hit));
    EXPECT_EQ(hit, Vector3(0.25, 0.5, 0)) << text(hit);
}

TEST(FacetRenderer, LightsAreListedByTypeAndSortedByImportanceThenDistance) {
    StubRenderer renderer;
    auto add = [&](int importance, Vector3 position, int type, Matrix4* textureMatrix = nullptr) {
        renderer.addLight(importance, position, Vector3(0, 0, -1), type, Color(0.1, 0.2, 0.3, 0.4),
                          Color(0.5, 0.6, 0.7, 0.8), 1, 0, 0, 1, 40, 2, false, textureMatrix, nullptr);
    };
    Matrix4 shadowMatrix;
    shadowMatrix.setPosition(1, 2, 3);
    add(1, Vector3(1, 0, 0), 0);
    add(2, Vector3(50, 0, 0), 0, &shadowMatrix);
    add(1, Vector3(9, 0, 0), 0);
    // The three type 0 lights make up the area list, as the sorted x values 50, 9 and 1 below
    // confirm; of the type 1 and type 2 lights, only one lands in the spot list.
    add(1, Vector3(0, 0, 0), 2);
    add(0, Vector3(0, 0, 0), 1);
    EXPECT_EQ(renderer.getNumLights(), 5);
    EXPECT_EQ(renderer.getNumAreaLights(), 3);
    EXPECT_EQ(renderer.getNumSpotLights(), 1);
    EXPECT_EQ(renderer.lights[0].color, Vector3(0.1, 0.2, 0.3)) << "the diffuse alpha is dropped";
    // Without a matrix the light gets an identity texture matrix; with one, that matrix's
    // translation (1, 2, 3) shows up in the light's texture matrix.
    EXPECT_EQ(renderer.lights[0].textureMatrix.getPosition(), Vector3(0, 0, 0))
        << "identity without a matrix";
    EXPECT_EQ(renderer.lights[1].textureMatrix.getPosition(), Vector3(1, 2, 3));

    // The object drawn sits at x = 10 in camera space; the camera stands at x = 2 in the world, so the
    // view matrix moves the light at 9 to 7 (3 away) and the one at 1 to -1 (11 away).
    renderer.modelview.setPosition(10, 0, 0);
    Matrix4 camera;
    camera.setPosition(2, 0, 0);
    renderer.setCameraMatrix(camera);
    // The sort measures distances through both the modelview and the camera matrix, so both are
    // set before the call.
    renderer.sortLights();
    std::vector<double> order;
    for (const Facet::LightInfo& light : renderer.areaLights) order.push_back(light.position.x);
    // Importance comes first, highest first, so the importance-2 light at 50 leads although it is
    // farthest; the two importance-1 lights follow nearest first, 3 away before 11 away.
    EXPECT_EQ(order, (std::vector<double>{50, 9, 1}));
    EXPECT_EQ(renderer.lights[0].position.x, 1) << "the list of all lights is not sorted";

    renderer.clearLights();
    EXPECT_EQ(renderer.getNumLights() + renderer.getNumAreaLights() + renderer.getNumSpotLights(), 0);
    EXPECT_TRUE(renderer.lights.empty() && renderer.areaLights.empty() && renderer.spotLights.empty());
}

TEST(FacetRenderer, WindowPointsPickTrianglesAndQuadsAsDrawn) {
    StubRenderer renderer;
    renderer.Resize(100, 100);
    Matrix4 camera;
    camera.setPosition(0.25, 0.25, 5);
    renderer.setCameraMatrix(camera);
    // The ray starts at the camera, (0.25, 0.25, 5), and runs along this preset direction, so in
    // the perspective calls below it crosses z = 0 at (0.25, 0.25), inside both the triangle and
    // the quad.
    renderer.rayDirection = Vector3(0, 0, -1);

    Facet::Polygon triangle;
    triangle.addVertex(0, 0, 0);
    triangle.addVertex(0, 1, 0);
    triangle.addVertex(1, 0, 0);
    Matrix4 identity;
    // Arguments: orthographic, both windings, billboard, flipped winding.
    EXPECT_TRUE(renderer.test2DCoordinateInPolygon(0, 0, &triangle, identity, false, false, false, false));
    EXPECT_FALSE(renderer.test2DCoordinateInPolygon(0, 0, &triangle, identity, false, false, false, true));
    EXPECT_TRUE(renderer.test2DCoordinateInPolygon(0, 0, &triangle, identity, false, true, false, true));

    // The polygon matrix moves the triangle away from the ray; an extra matrix applied first moves it back.
    Matrix4 away;
    away.setPosition(3, 0, 0);
    Matrix4 back;
    back.setPosition(-3, 0, 0);
    // With only away, the triangle spans x 3 to 4 and the ray at x = 0.25 misses; applying back
    // first shifts it by -3, so the two cancel and it hits.
    EXPECT_FALSE(renderer.test2DCoordinateInPolygon(0, 0, &triangle, away, false, true, false));
    EXPECT_TRUE(renderer.test2DCoordinateInPolygon(0, 0, &triangle, away, false, true, false, false, &back));

    // Quads take the opposite first winding: one listed counter-clockwise seen from +z is hit.
    Facet::Polygon quad;
    quad.addVertex(0, 0, 0);
    quad.addVertex(1, 0, 0);
    quad.addVertex(1, 1, 0);
    quad.addVertex(0, 1, 0);
    EXPECT_TRUE(renderer.test2DCoordinateInPolygon(0, 0, &quad, identity, false, false, false, false));
    EXPECT_FALSE(renderer.test2DCoordinateInPolygon(0, 0, &quad, identity, false, false, false, true));
    EXPECT_TRUE(renderer.test2DCoordinateInPolygon(0, 0, &quad, identity, false, true, false, true));

    // Orthographic: the window's centre looks along the camera's -z at the camera's position.
    renderer.orthoSizeX = 4;
    renderer.orthoSizeY = 4;
    // The window centre (50, 50) maps to the camera's own (0.25, 0.25), inside the triangle. The
    // corner (0, 0) lies half of the 4-unit size away on each axis: 0.25 - 2 = -1.75 and 0.25 + 2
    // = 2.25. So window y grows downward, and the corner misses.
    EXPECT_TRUE(renderer.test2DCoordinateInPolygon(50, 50, &triangle, identity, true, false, false));
    EXPECT_FALSE(renderer.test2DCoordinateInPolygon(0, 0, &triangle, identity, true, false, false))
        << "the top-left corner lies at (-1.75, 2.25)";

    // The same square, which was picked above with both windings, is no longer picked once it has
    // a fifth vertex.
    quad.addVertex(0, 0.5, 0);
    EXPECT_FALSE(renderer.test2DCoordinateInPolygon(0, 0, &quad, identity, false, true, false));
}

TEST(FacetRenderer, MeshArraysAreRebuiltOnlyWhenDirtyAndBadKindsAreRefused) {
    StubRenderer renderer;
    Facet::Mesh mesh(0);
    Facet::Polygon* polygon = new Facet::Polygon();
    polygon->addVertex(0, 0, 0);
    mesh.addPolygon(polygon);

    // The first push builds the array; the second finds it clean, pushes the very same pointer and
    // builds nothing.
    renderer.pushDataArrayForMesh(&mesh, Facet::RenderDataArray::VERTEX_DATA_ARRAY);
    renderer.pushDataArrayForMesh(&mesh, Facet::RenderDataArray::VERTEX_DATA_ARRAY);
    ASSERT_EQ(renderer.pushed.size(), 2u);
    EXPECT_EQ(renderer.pushed[0], renderer.pushed[1]);
    EXPECT_EQ(renderer.arraysBuilt, 1);

    // Marking the kind dirty forces exactly one rebuild, and the mesh then stores the new array,
    // which is the one just pushed.
    mesh.dataArrayDirty[Facet::RenderDataArray::VERTEX_DATA_ARRAY] = true;
    renderer.pushDataArrayForMesh(&mesh, Facet::RenderDataArray::VERTEX_DATA_ARRAY);
    EXPECT_EQ(renderer.arraysBuilt, 2);
    EXPECT_EQ(mesh.dataArrays[Facet::RenderDataArray::VERTEX_DATA_ARRAY], renderer.pushed[2]);

    testing::internal::CaptureStderr();
    // MAX_KINDS itself, a negative kind and a null mesh are all refused: nothing is pushed or
    // built, and each bad kind is named in the log.
    renderer.pushDataArrayForMesh(&mesh, Facet::RenderDataArray::MAX_KINDS);
    renderer.pushDataArrayForMesh(&mesh, -1);
    renderer.pushDataArrayForMesh(nullptr, 0);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(renderer.pushed.size(), 3u);
    EXPECT_EQ(renderer.arraysBuilt, 2);
    EXPECT_NE(log.find("kind 16"), std::string::npos) << log;
    EXPECT_NE(log.find("kind -1"), std::string::npos) << log;
}

TEST(FacetRenderer, SharedStateSettersAndMatrixHelpers) {
    StubRenderer renderer;
    // Each of the three setters triggers exactly one viewport reset, and the last call sets the
    // size and field of view.
    renderer.setFOV(60);
    renderer.setViewportSize(320, 200);
    renderer.setViewportSizeAndFOV(64, 32, 30);
    EXPECT_EQ(renderer.viewportResets, 3) << "one reset per setter";
    EXPECT_EQ(renderer.fov, 30);
    EXPECT_EQ(renderer.getViewportWidth(), 64);
    EXPECT_EQ(renderer.getViewportHeight(), 32);

    // A Color carrying alpha 0.5 is stored with alpha 1, as is the ambient colour given as three
    // numbers.
    renderer.setClearColor(Color(0.1, 0.2, 0.3, 0.5));
    EXPECT_EQ(renderer.clearColor.a, 1) << "the three-number form stores alpha 1";
    EXPECT_EQ(renderer.clearColor.r, 0.1);
    renderer.setAmbientColor(0.4, 0.5, 0.6);
    EXPECT_EQ(renderer.getDataPointerForName("ambient_color"), &renderer.ambientColor);
    EXPECT_EQ(renderer.getDataPointerForName("ambient"), nullptr);
    EXPECT_EQ(renderer.ambientColor.a, 1);

    // The arguments fill the matrix row by row: the upper 3×3 turns 90 degrees about z, and the
    // last row carries the translation (5, 6, 7).
    Matrix4 rotated(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1);
    renderer.setModelviewMatrix(rotated);
    // The billboard helper replaces that 3×3 part with a pure diagonal scale, so the rotation's 1
    // and -1 become 0, while the translation row is kept.
    renderer.billboardMatrixWithScale(Vector3(2, 3, 4));
    const Matrix4& m = renderer.modelview;
    EXPECT_EQ(Vector3(m.m[0][0], m.m[1][1], m.m[2][2]), Vector3(2, 3, 4));
    EXPECT_EQ(m.m[0][1], 0);
    EXPECT_EQ(m.m[1][0], 0);
    EXPECT_EQ(m.getPosition(), Vector3(5, 6, 7)) << "the translation row stays";

    // The matrix is reset to identity first so the billboard matrix does not mix in; from
    // identity, setCameraPosition leaves the negated position (-1, -2, -3) in the modelview.
    renderer.setModelviewMatrix(Matrix4());
    renderer.setCameraPosition(Vector3(1, 2, 3));
    EXPECT_EQ(renderer.cameraPosition, Vector3(1, 2, 3));
    EXPECT_EQ(renderer.modelview.getPosition(), Vector3(-1, -2, -3));
}
