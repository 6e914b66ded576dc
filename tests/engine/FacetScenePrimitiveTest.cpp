// Primitives: each type builds its shape with the values in the right places (counts and corner
// positions worked out by hand from the shape's layout), truncates segment counts, sets the mesh
// type and the bounding box the type gives, and leaves the bounding radius at 0.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetScenePrimitive.h"
#include "FacetVertex.h"
#include "NearMatchers.h"

using Facet::ScenePrimitive;
using Facet::Vector3;
using FacetTest::near;

namespace {

struct Case {
    const char* name;
    int type;
    double a, b, c, d;
    int meshType;
    unsigned int polygons;
    int vertices;
    // Corner `vertex` of polygon `polygon` lies at `at`.
    unsigned int polygon;
    unsigned int vertex;
    Vector3 at;
    Vector3 bBox;
};

} // namespace

TEST(ScenePrimitiveTest, EachTypeBuildsItsShapeFromTheValuesInOrder) {
    const Case cases[] = {
        // Six quads; the first corner of the bottom face is (w, 0, d) before centring.
        {"box", ScenePrimitive::TYPE_BOX, 2, 4, 6, 0, 0, 6, 24, 0, 0, Vector3(1, -2, 3), Vector3(2, 4, 6)},
        // One horizontal quad starting at (0, 0, depth).
        {"plane", ScenePrimitive::TYPE_PLANE, 2, 4, 0, 0, 0, 1, 4, 0, 0, Vector3(-1, 0, 2), Vector3(2, 0, 4)},
        // 8 bands (8.9 truncated) by 16 segments (16.2): 7 + 7 triangles per segment; the first corner
        // is the bottom pole.
        {"sphere", ScenePrimitive::TYPE_SPHERE, 1, 8.9, 16.2, 0, 1, 16 * 14, 16 * 14 * 3, 0, 0,
         Vector3(0, -1, 0), Vector3(2, 2, 2)},
        // Height 3, radius 0.5, 4 segments (4.7 truncated), each with two side and two cap triangles;
        // the first corner is on the bottom rim at angle 0.
        {"cylinder", ScenePrimitive::TYPE_CYLINDER, 3, 0.5, 4.7, 0, 1, 16, 48, 0, 0, Vector3(0, -1.5, 0.5),
         Vector3(1, 3, 1)},
        // Each segment a side triangle up to the apex and a base triangle.
        {"cone", ScenePrimitive::TYPE_CONE, 3, 0.5, 4, 0, 1, 8, 24, 0, 2, Vector3(0, 1.5, 0),
         Vector3(1, 3, 1)},
        {"vertical plane", ScenePrimitive::TYPE_VPLANE, 2, 4, 0, 0, 0, 1, 4, 0, 2, Vector3(1, 2, 0),
         Vector3(2, 4, 0)},
        // 24 ring by 12 tube segments, two triangles each; the first corner is one tube step (30
        // degrees) round the tube at ring angle 0. The box's height is the tube radius, not its diameter.
        {"torus", ScenePrimitive::TYPE_TORUS, 2, 0.5, 24, 12, 1, 24 * 12 * 2, 24 * 12 * 6, 0, 0,
         Vector3(2 + 0.5 * std::cos(M_PI / 6), 0.25, 0), Vector3(4, 0.5, 4)},
        {"uncapped cylinder", ScenePrimitive::TYPE_UNCAPPED_CYLINDER, 3, 0.5, 4, 0, 1, 8, 24, 0, 2,
         Vector3(0.5 * std::sin(6.2831853 / 4), 1.5, 0.5 * std::cos(6.2831853 / 4)), Vector3(1, 3, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScenePrimitive primitive(c.type, c.a, c.b, c.c, c.d, 99);
        Facet::Mesh* mesh = primitive.getMesh();
        EXPECT_EQ(mesh->getMeshType(), c.meshType);
        ASSERT_EQ(mesh->getPolygonCount(), c.polygons);
        EXPECT_EQ(mesh->getVertexCount(), c.vertices);
        EXPECT_TRUE(near(*mesh->getPolygon(c.polygon)->getVertex(c.vertex), c.at, 1e-6));
        EXPECT_TRUE(near(primitive.bBox, c.bBox));
        EXPECT_EQ(primitive.bBoxRadius, 0);
        EXPECT_TRUE(primitive.ownsMesh);
    }
}

TEST(ScenePrimitiveTest, UnknownTypesAndTooFewSegmentsGiveEmptyMeshes) {
    for (int type : {8, -1}) {
        SCOPED_TRACE(type);
        ScenePrimitive primitive(type, 1, 2, 3, 4, 5);
        EXPECT_EQ(primitive.getMesh()->getPolygonCount(), 0u);
        EXPECT_EQ(primitive.getMesh()->getMeshType(), 0);
        EXPECT_TRUE(near(primitive.bBox, Vector3(0, 0, 0)));
    }
    // 0.9 segments truncate to none; values beyond the integer range or not a number do not fail.
    ScenePrimitive none(ScenePrimitive::TYPE_CONE, 1, 1, 0.9);
    EXPECT_EQ(none.getMesh()->getPolygonCount(), 0u);
    EXPECT_EQ(none.getMesh()->getMeshType(), 1);
    ScenePrimitive notANumber(ScenePrimitive::TYPE_TORUS, 1, 1, std::nan(""), -1e300);
    EXPECT_EQ(notANumber.getMesh()->getPolygonCount(), 0u);
}

TEST(ScenePrimitiveTest, ScriptDefaultsMakeAUnitBox) {
    ScenePrimitive box(ScenePrimitive::TYPE_BOX);
    EXPECT_TRUE(near(box.bBox, Vector3(1, 1, 1)));
    EXPECT_EQ(box.getMesh()->getPolygonCount(), 6u);
}
