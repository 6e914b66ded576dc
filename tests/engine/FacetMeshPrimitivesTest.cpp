/*
 * Checks the shape builders of Mesh against tables of expected results. The first test runs each
 * builder on a fresh mesh, including zero and negative segment or band counts. It compares the
 * mesh type, the polygon count, the corners per polygon, and the positions and texture coordinates
 * of chosen corners. ExpectedVertex names a corner by polygon and vertex index, and boxVertices
 * expands BOX_CORNERS into every box corner for any size. The second test checks face and corner
 * normals, tangents, extent and radius of the built shapes. The third checks that a second build
 * into the same mesh appends its polygons and shifts the ones already there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetVertex.h"
#include "NearMatchers.h"

using Facet::Mesh;
using Facet::Polygon;
using Facet::Vector3;
using Facet::Vertex;
using FacetTest::near;

namespace {

// One corner a builder must produce: the polygon and the vertex within it, where that vertex must
// sit, and its texture coordinates u and v, all compared within 1e-6.
struct ExpectedVertex {
    unsigned int polygon;
    unsigned int vertex;
    Vector3 position;
    double u;
    double v;
};

// The corners of a W by H by D box before centring, as multiples of the sizes, with their
// texture coordinates: six quads of four corners.
const double BOX_CORNERS[6][4][5] = {
    {{1, 0, 1, 1, 1}, {0, 0, 1, 1, 0}, {0, 0, 0, 0, 0}, {1, 0, 0, 0, 1}},
    {{1, 1, 1, 1, 1}, {1, 1, 0, 1, 0}, {0, 1, 0, 0, 0}, {0, 1, 1, 0, 1}},
    {{0, 1, 0, 0, 1}, {1, 1, 0, 1, 1}, {1, 0, 0, 1, 0}, {0, 0, 0, 0, 0}},
    {{0, 0, 1, 0, 0}, {1, 0, 1, 1, 0}, {1, 1, 1, 1, 1}, {0, 1, 1, 0, 1}},
    {{0, 0, 1, 0, 1}, {0, 1, 1, 1, 1}, {0, 1, 0, 1, 0}, {0, 0, 0, 0, 0}},
    {{1, 0, 1, 0, 1}, {1, 0, 0, 1, 1}, {1, 1, 0, 1, 0}, {1, 1, 1, 0, 0}},
};

// Expands the table into the 24 corners of a box centred on the origin, in polygon order and then
// corner order. Each coordinate is the table's multiple of the size less half the size. With sizes
// 2, 4 and 6, the first corner {1, 0, 1} lands at (2 - 1, 0 - 2, 6 - 3) = (1, -2, 3).
std::vector<ExpectedVertex> boxVertices(double w, double h, double d) {
    std::vector<ExpectedVertex> expected;
    for (unsigned int p = 0; p < 6; p++) {
        for (unsigned int v = 0; v < 4; v++) {
            const double* c = BOX_CORNERS[p][v];
            expected.push_back(
                {p, v, Vector3(c[0] * w - w / 2, c[1] * h - h / 2, c[2] * d - d / 2), c[3], c[4]});
        }
    }
    return expected;
}

} // namespace

TEST(FacetMeshPrimitives, BuildersLayOutTheirVerticesAndTextureCoordinates) {
    // The coordinate of a unit-sphere point 45 degrees from an axis, as in the band corners (0,
    // -s, -s) and (s, -s, 0).
    const double s = std::sqrt(0.5);
    // initialType goes to the Mesh constructor, and type is what getMeshType must report after
    // building. The box on a type-3 mesh keeps 3, while the round shapes report 1. An empty vertex
    // list checks counts only.
    struct Case {
        const char* name;
        int initialType;
        std::function<void(Mesh&)> build;
        int type;
        unsigned int polygons;
        std::vector<ExpectedVertex> vertices;
    };
    // Polygon counts follow the segment numbers: 4 cone segments give 8 polygons, the capped
    // cylinder 16 and the open one 8, the 4 by 4 sphere 24, and two bands of 3 give 6. For the
    // torus of radius 2, tube 0.5 and 3 tube segments, 1.75 and sqrt(3)/4 are 2 + 0.5 cos 120° and
    // 0.5 sin 120°. Zero or negative segments, and fewer than two sphere bands, build no polygons
    // but still leave type 1.
    const Case cases[] = {
        {"box", 0, [](Mesh& m) { m.createBox(2, 4, 6); }, 0, 6, boxVertices(2, 4, 6)},
        {"box on a triangle mesh", 3, [](Mesh& m) { m.createBox(1, 1, 1); }, 3, 6, boxVertices(1, 1, 1)},
        {"plane",
         0,
         [](Mesh& m) { m.createPlane(2, 4); },
         0,
         1,
         {{0, 0, Vector3(-1, 0, 2), 0, 0},
          {0, 1, Vector3(1, 0, 2), 1, 0},
          {0, 2, Vector3(1, 0, -2), 1, 1},
          {0, 3, Vector3(-1, 0, -2), 0, 1}}},
        {"vertical plane",
         0,
         [](Mesh& m) { m.createVPlane(2, 4); },
         0,
         1,
         {{0, 0, Vector3(-1, -2, 0), 0, 0},
          {0, 1, Vector3(1, -2, 0), 1, 0},
          {0, 2, Vector3(1, 2, 0), 1, 1},
          {0, 3, Vector3(-1, 2, 0), 0, 1}}},
        {"cone",
         0,
         [](Mesh& m) { m.createCone(2, 1, 4); },
         1,
         8,
         {{0, 0, Vector3(0, -1, 1), 0, 0},
          {0, 1, Vector3(1, -1, 0), 1, 0},
          {0, 2, Vector3(0, 1, 0), 1, 1},
          {1, 0, Vector3(1, -1, 0), 1, 1},
          {1, 1, Vector3(0, -1, 1), 1, 1},
          {1, 2, Vector3(0, -1, 0), 0, 0}}},
        {"capped cylinder",
         0,
         [](Mesh& m) { m.createCylinder(2, 1, 4); },
         1,
         16,
         {{0, 0, Vector3(0, -1, 1), 0, 0},
          {0, 1, Vector3(1, -1, 0), 0.25, 0},
          {0, 2, Vector3(1, 1, 0), 0.25, 1},
          {1, 0, Vector3(1, 1, 0), 0.25, 1},
          {1, 1, Vector3(0, 1, 1), 0, 1},
          {1, 2, Vector3(0, -1, 1), 0, 0},
          {2, 0, Vector3(0, 1, 1), 1, 0.5},
          {2, 1, Vector3(1, 1, 0), 0.5, 1},
          {2, 2, Vector3(0, 1, 0), 0.5, 0.5},
          {3, 0, Vector3(0, -1, 1), 1, 0.5},
          {3, 1, Vector3(0, -1, 0), 0.5, 0.5},
          {3, 2, Vector3(1, -1, 0), 0.5, 1},
          {4, 0, Vector3(1, -1, 0), 0.25, 0}}},
        {"open cylinder",
         0,
         [](Mesh& m) { m.createCylinder(2, 1, 4, false); },
         1,
         8,
         {{2, 0, Vector3(1, -1, 0), 0.25, 0}}},
        {"sphere",
         0,
         [](Mesh& m) { m.createSphere(1, 4, 4); },
         1,
         24,
         {{0, 0, Vector3(0, -1, 0), 0.75, 0},
          {0, 1, Vector3(0, -s, -s), 0.75, 0.25},
          {0, 2, Vector3(s, -s, 0), 1, 0.25},
          {1, 0, Vector3(0, -1, 0), 0, 0},
          {1, 1, Vector3(s, -s, 0), 0, 0.25},
          {1, 2, Vector3(0, -s, s), 0.25, 0.25},
          {4, 0, Vector3(0, -s, -s), 0.75, 0.25},
          {4, 1, Vector3(0, 0, -1), 0.75, 0.5},
          {4, 2, Vector3(1, 0, 0), 1, 0.5},
          {5, 0, Vector3(s, -s, 0), 1, 0.25},
          {5, 1, Vector3(0, -s, -s), 0.75, 0.25},
          {5, 2, Vector3(1, 0, 0), 1, 0.5}}},
        {"sphere of two bands", 0, [](Mesh& m) { m.createSphere(1, 2, 3); }, 1, 6, {}},
        {"torus",
         0,
         [](Mesh& m) { m.createTorus(2, 0.5, 4, 3); },
         1,
         24,
         {{0, 0, Vector3(1.75, std::sqrt(3.0) / 4, 0), 0, 1.0 / 3},
          {0, 1, Vector3(0, 0, 2.5), 0.25, 0},
          {0, 2, Vector3(2.5, 0, 0), 0, 0},
          {1, 2, Vector3(0, std::sqrt(3.0) / 4, 1.75), 0.25, 1.0 / 3},
          {23, 0, Vector3(1.75, -std::sqrt(3.0) / 4, 0), 1, 2.0 / 3},
          {23, 2, Vector3(2.5, 0, 0), 1, 1}}},
        {"cone without segments", 0, [](Mesh& m) { m.createCone(2, 1, 0); }, 1, 0, {}},
        {"cone with negative segments", 0, [](Mesh& m) { m.createCone(2, 1, -3); }, 1, 0, {}},
        {"cylinder without segments", 0, [](Mesh& m) { m.createCylinder(2, 1, 0); }, 1, 0, {}},
        {"sphere of one band", 0, [](Mesh& m) { m.createSphere(1, 1, 8); }, 1, 0, {}},
        {"sphere without segments", 0, [](Mesh& m) { m.createSphere(1, 4, 0); }, 1, 0, {}},
        {"sphere with negative bands", 0, [](Mesh& m) { m.createSphere(1, -2, 3); }, 1, 0, {}},
        {"torus without tube segments", 0, [](Mesh& m) { m.createTorus(2, 1, 4, 0); }, 1, 0, {}},
    };
    for (const Case& c : cases) {
        Mesh mesh(c.initialType);
        c.build(mesh);
        EXPECT_EQ(mesh.getMeshType(), c.type) << c.name;
        // A wrong count ends the test here, because the checks below index polygons by number.
        ASSERT_EQ(mesh.getPolygonCount(), c.polygons) << c.name;
        // Quads come from builders whose mesh stays type 0 and from the box on a mesh begun as
        // type 3; every other case expects triangles.
        const unsigned int perPolygon = c.type == 0 || c.initialType == 3 ? 4 : 3;
        for (const Polygon* polygon : mesh.polygons)
            ASSERT_EQ(polygon->getVertexCount(), perPolygon) << c.name;
        for (const ExpectedVertex& e : c.vertices) {
            const Vertex* vertex = mesh.getPolygon(e.polygon)->getVertex(e.vertex);
            // One loop covers every case, so each failure names the case, polygon and vertex.
            const std::string where = std::string(c.name) + " polygon " + std::to_string(e.polygon) +
                                      " vertex " + std::to_string(e.vertex);
            // Trigonometry of the angle constants, and the cone's single precision, round a little.
            EXPECT_TRUE(near(*vertex, e.position, 1e-6)) << where;
            EXPECT_NEAR(vertex->texCoord.x, e.u, 1e-6) << where;
            EXPECT_NEAR(vertex->texCoord.y, e.v, 1e-6) << where;
        }
    }
}

// Each component of a unit vector along a cube diagonal.
TEST(FacetMeshPrimitives, NormalsAndTangentsOfTheShapes) {
    const double third = 1 / std::sqrt(3.0);
    Mesh box(0);
    box.createBox(2, 4, 6);
    // Row 0 of BOX_CORNERS has y = 0 at every corner, the bottom face, so its normal points down.
    EXPECT_TRUE(near(box.getPolygon(0)->getFaceNormal(), Vector3(0, -1, 0), 1e-12));
    // The sum of a quad's corners is four times its centre. Because the box is centred on the
    // origin, a positive dot product with that sum means the normal points outward.
    for (const Polygon* quad : box.polygons) {
        Vector3 centre;
        for (const Vertex* vertex : quad->vertices) centre += *vertex;
        EXPECT_GT(quad->faceNormal.dot(centre), 0) << "face normals point out of the box";
        // Each corner normal is expected along the diagonal through that corner, with signs taken
        // from its coordinates. On this box, the corner (1, -2, 3) expects (1, -1, 1) / sqrt(3).
        for (const Vertex* vertex : quad->vertices) {
            Vector3 corner(std::copysign(third, vertex->x), std::copysign(third, vertex->y),
                           std::copysign(third, vertex->z));
            EXPECT_TRUE(near(vertex->normal, corner, 1e-6))
                << "at (" << vertex->x << ", " << vertex->y << ", " << vertex->z << ")";
        }
    }
    // The box spans -1..1, -2..2 and -3..3. Its extent therefore equals the sizes exactly, and its
    // radius is the length of the corner (1, 2, 3), sqrt(14).
    EXPECT_TRUE(near(box.calculateBBox(), Vector3(2, 4, 6), 0));
    EXPECT_DOUBLE_EQ(box.getRadius(), Vector3(1, 2, 3).length());

    struct Flat {
        const char* name;
        std::function<void(Mesh&)> build;
        Vector3 normal;
    };
    const Flat flats[] = {{"plane", [](Mesh& m) { m.createPlane(2, 4); }, Vector3(0, 1, 0)},
                          {"vertical plane", [](Mesh& m) { m.createVPlane(2, 4); }, Vector3(0, 0, 1)}};
    for (const Flat& flat : flats) {
        Mesh mesh(0);
        flat.build(mesh);
        for (const Vertex* vertex : mesh.getPolygon(0)->vertices) {
            EXPECT_TRUE(near(vertex->normal, flat.normal, 1e-12)) << flat.name;
            EXPECT_TRUE(near(vertex->tangent, Vector3(1, 0, 0), 1e-12)) << flat.name;
        }
    }

    Mesh cone(1);
    cone.createCone(2, 1, 4);
    // The first side triangle has corners (0, -1, 1), (1, -1, 0) and (0, 1, 0). Its edges from the
    // first corner, (1, 0, -1) and (0, 2, -1), cross to (2, 1, 2) of length 3, which gives the
    // expected unit normal.
    EXPECT_TRUE(near(cone.getPolygon(0)->getFaceNormal(), Vector3(2.0 / 3, 1.0 / 3, 2.0 / 3), 1e-6));
    EXPECT_TRUE(near(cone.getPolygon(1)->getFaceNormal(), Vector3(0, -1, 0), 1e-6));

    Mesh sphere(1);
    sphere.createSphere(1, 4, 4);
    for (const Polygon* triangle : sphere.polygons) {
        for (const Vertex* vertex : triangle->vertices) {
            // Only corners whose y is exactly -1 or 1, the poles, are checked; their normals must
            // lie along the y axis.
            if (std::fabs(vertex->y) != 1) continue;
            EXPECT_TRUE(near(vertex->normal, Vector3(0, vertex->y, 0), 1e-6)) << "pole at y " << vertex->y;
        }
    }
}

TEST(FacetMeshPrimitives, BuildingAgainAppendsAndMovesWhatWasThere) {
    Mesh mesh(0);
    mesh.createBox(2, 2, 2);
    mesh.createPlane(2, 2);
    // A box of 6 quads and a plane of 1 give 7 polygons and 28 vertices in one mesh.
    ASSERT_EQ(mesh.getPolygonCount(), 7u);
    EXPECT_EQ(mesh.getVertexCount(), 28);
    // The box's first corner, built at (1, -1, 1), is found at (0, -1, 0), shifted by (-1, 0, -1).
    // The plane's first corner, checked next, sits where createPlane(2, 2) puts it. Both
    // comparisons use zero tolerance.
    EXPECT_TRUE(near(*mesh.getPolygon(0)->getVertex(0), Vector3(0, -1, 0), 0))
        << "the box's (1, -1, 1) moved again";
    EXPECT_TRUE(near(*mesh.getPolygon(6)->getVertex(0), Vector3(-1, 0, 1), 0));
}
