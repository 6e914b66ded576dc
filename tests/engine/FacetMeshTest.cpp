/*
 * Tests the vertex, polygon and mesh classes that the shape builders rest on. For vertices it
 * covers defaults and bone weights; for polygons, normals, tangents, 2D bounds, texture flipping
 * and vertex removal. For meshes it covers smooth normals, the search for faces sharing a
 * position, extent, radius, recentring, the per-kind dirty flags and the cache of render data
 * arrays. The helpers serve these checks: triangle makes heap polygons for addPolygon, and
 * clearDirty resets every flag so a check sees only one operation's marks. dirtyKinds prints the
 * dirty kinds as a string of numbers, and newArray makes arrays for updateDataArray's builders to
 * return.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetVertex.h"
#include "NearMatchers.h"

using Facet::Mesh;
using Facet::Polygon;
using Facet::RenderDataArray;
using Facet::Vector3;
using Facet::Vertex;
using FacetTest::near;

namespace {

// Builds a three-corner polygon on the heap from the given positions; the tests hand it to
// Mesh::addPolygon and never delete it themselves.
Polygon* triangle(const Vector3& a, const Vector3& b, const Vector3& c) {
    Polygon* polygon = new Polygon();
    polygon->addVertex(a.x, a.y, a.z);
    polygon->addVertex(b.x, b.y, b.z);
    polygon->addVertex(c.x, c.y, c.z);
    return polygon;
}

// Lists the dirty kinds in ascending order as one string of their numbers, so kinds 0 and 4 dirty
// read "04" and no dirty kind reads as the empty string.
std::string dirtyKinds(const Mesh& mesh) {
    std::string kinds;
    for (int kind = 0; kind < RenderDataArray::MAX_KINDS; kind++)
        if (mesh.dataArrayDirty[kind]) kinds += std::to_string(kind);
    return kinds;
}

// Resets each flag through a reference, so the next check sees only what the next operation marks.
void clearDirty(Mesh& mesh) {
    for (bool& dirty : mesh.dataArrayDirty) dirty = false;
}

// Makes an array of the given kind with a 12-byte buffer from std::malloc. The tests free neither
// the array nor the buffer.
RenderDataArray* newArray(int kind) {
    return new RenderDataArray{kind, 3, static_cast<float*>(std::malloc(12)), 0};
}

} // namespace

// The full constructor takes position, normal and texture coordinates. The rest position copies
// the position, but the rest normal stays zero. The colour defaults to opaque with red at 1, and
// vertex colours are off.
TEST(FacetMeshVertex, ConstructorsKeepTheRestPositionAndDefaults) {
    Vertex full(1, 2, 3, 0, 0, 1, 0.25, 0.75);
    EXPECT_TRUE(near(full, Vector3(1, 2, 3)));
    EXPECT_TRUE(near(full.restPosition, Vector3(1, 2, 3)));
    EXPECT_TRUE(near(full.normal, Vector3(0, 0, 1)));
    EXPECT_TRUE(near(full.restNormal, Vector3(0, 0, 0)));
    EXPECT_EQ(full.texCoord.x, 0.25);
    EXPECT_EQ(full.texCoord.y, 0.75);
    EXPECT_EQ(full.vertexColor.r, 1);
    EXPECT_EQ(full.vertexColor.a, 1);
    EXPECT_FALSE(full.useVertexColor);

    full.setNormal(1, 0, 0);
    EXPECT_TRUE(near(full.restNormal, Vector3(0, 0, 0))) << "setNormal leaves the rest normal";
}

// Each weight is stored clamped to 0..1, and a NaN is stored as 0. All cases append to the same
// vertex, so the newest record is read at count - 1.
TEST(FacetMeshVertex, BoneWeightsAreClampedWhenAddedAndNormalizedToOne) {
    struct Case {
        double added;
        double stored;
    };
    const Case cases[] = {{1.5, 1}, {-0.2, 0}, {0.5, 0.5}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    Vertex vertex;
    for (const Case& c : cases) {
        vertex.addBoneAssignment(3, c.added);
        Facet::BoneAssignment* added = vertex.getBoneAssignment(vertex.getNumBoneAssignments() - 1);
        EXPECT_EQ(added->weight, c.stored) << "added " << c.added;
        EXPECT_EQ(added->boneID, 3u);
        EXPECT_EQ(added->bone, nullptr);
    }
    // Four records were added, so index 4 is one past the end and yields null.
    EXPECT_EQ(vertex.getBoneAssignment(4), nullptr);

    // Weights 0.25 and 0.25 sum to 0.5, and dividing each by the sum gives 0.5 apiece.
    Vertex even;
    even.addBoneAssignment(0, 0.25);
    even.addBoneAssignment(1, 0.25);
    even.normalizeWeights();
    EXPECT_EQ(even.getBoneAssignment(0)->weight, 0.5);
    EXPECT_EQ(even.getBoneAssignment(1)->weight, 0.5);

    // The -1 is clamped to 0 when added. The sum is therefore 0, and normalising leaves both
    // weights as they are instead of dividing.
    Vertex zero;
    zero.addBoneAssignment(0, 0);
    zero.addBoneAssignment(1, -1);
    zero.normalizeWeights();
    EXPECT_EQ(zero.getBoneAssignment(0)->weight, 0) << "a zero sum keeps the weights";
    EXPECT_EQ(zero.getBoneAssignment(1)->weight, 0);

    // A copy holds its own bone records rather than the source's pointers, and assignment replaces
    // them with the source's.
    Vertex copy(even);
    ASSERT_EQ(copy.getNumBoneAssignments(), 2);
    EXPECT_NE(copy.getBoneAssignment(0), even.getBoneAssignment(0)) << "a copy has records of its own";
    copy = zero;
    EXPECT_EQ(copy.getBoneAssignment(1)->weight, 0);
}

// Two vertices give no face to measure. The set normal (0, 0, 7), never normalised, the zero
// tangent and the vertex's own normal all survive both calculations.
TEST(FacetMeshPolygon, TooFewVerticesLeaveNormalAndTangentAlone) {
    Polygon polygon;
    polygon.addVertex(0, 0, 0, 0, 0);
    // addVertex returns the new vertex, so its normal can be set through the pointer.
    polygon.addVertex(1, 0, 0, 1, 0)->normal.set(5, 5, 5);
    polygon.setNormal(Vector3(0, 0, 7));
    polygon.calculateNormal();
    polygon.calculateTangent();
    EXPECT_TRUE(near(polygon.getFaceNormal(), Vector3(0, 0, 7)));
    EXPECT_TRUE(near(polygon.getFaceTangent(), Vector3(0, 0, 0)));
    EXPECT_TRUE(near(polygon.getVertex(1)->normal, Vector3(5, 5, 5)));
    EXPECT_TRUE(near(polygon.getVertex(1)->tangent, Vector3(0, 0, 0)));
}

TEST(FacetMeshPolygon, FaceNormalAndTangentFollowWindingAndTextureDirection) {
    // A 2 by 4 quad in the plane y = 0, first with u growing along +x, then mirrored.
    struct Case {
        const char* name;
        double u[4];
        Vector3 tangent;
    };
    const Case cases[] = {{"u along +x", {0, 1, 1, 0}, Vector3(1, 0, 0)},
                          {"u along -x", {1, 0, 0, 1}, Vector3(-1, 0, 0)}};
    for (const Case& c : cases) {
        Polygon quad;
        quad.addVertex(0, 0, 4, c.u[0], 0);
        quad.addVertex(2, 0, 4, c.u[1], 0);
        quad.addVertex(2, 0, 0, c.u[2], 1);
        quad.addVertex(0, 0, 0, c.u[3], 1);
        quad.calculateNormal();
        quad.calculateTangent();
        // The edges from the first corner, (2, 0, 0) and (2, 0, -4), cross to (0, 8, 0), so this
        // winding gives +y.
        EXPECT_TRUE(near(quad.getFaceNormal(), Vector3(0, 1, 0))) << c.name;
        // The tangent follows the direction in which u grows across the face, so mirroring u turns
        // it from +x to -x. Every vertex receives the face's normal and tangent.
        EXPECT_TRUE(near(quad.getFaceTangent(), c.tangent)) << c.name;
        for (unsigned int i = 0; i < quad.getVertexCount(); i++) {
            EXPECT_TRUE(near(quad.getVertex(i)->normal, Vector3(0, 1, 0))) << c.name << " vertex " << i;
            EXPECT_TRUE(near(quad.getVertex(i)->tangent, c.tangent)) << c.name << " vertex " << i;
        }
    }

    // Coincident first corners give nothing to normalise: the zero vector stays.
    Polygon degenerate;
    degenerate.addVertex(1, 1, 1);
    degenerate.addVertex(1, 1, 1);
    degenerate.addVertex(2, 0, 0);
    degenerate.calculateNormal();
    EXPECT_TRUE(near(degenerate.getFaceNormal(), Vector3(0, 0, 0)));
}

// A polygon without vertices reports its starting bounds: the corner at 1e9 in x and y, with zero
// width and height.
TEST(FacetMeshPolygon, BoundsFlipAndRemoval) {
    Polygon empty;
    Facet::Rectangle none = empty.getBounds2D();
    EXPECT_EQ(none.x, 1e9);
    EXPECT_EQ(none.y, 1e9);
    EXPECT_EQ(none.w, 0);
    EXPECT_EQ(none.h, 0);

    Polygon polygon;
    polygon.addVertex(3, -1, 9, 0.25, 0.25);
    polygon.addVertex(-2, 4, -9, 0.5, 1);
    polygon.addVertex(1, 2, 0, 1, 0);
    // The 2D bounds use x and y only. x runs -2..3 and y -1..4, so both sizes are 5; z from -9 to
    // 9 plays no part.
    Facet::Rectangle bounds = polygon.getBounds2D();
    EXPECT_EQ(bounds.x, -2);
    EXPECT_EQ(bounds.y, -1);
    EXPECT_EQ(bounds.w, 5);
    EXPECT_EQ(bounds.h, 5);

    // flipUVY maps each v to 1 - v: 0.25 to 0.75, 1 to 0, and 0 to 1.
    polygon.flipUVY();
    EXPECT_EQ(polygon.getVertex(0)->texCoord.y, 0.75);
    EXPECT_EQ(polygon.getVertex(1)->texCoord.y, 0);
    EXPECT_EQ(polygon.getVertex(2)->texCoord.y, 1);

    Vertex* last = polygon.getVertex(2);
    // Removing index 1 moves the same Vertex object that was last down to index 1.
    polygon.removeVertex(1);
    ASSERT_EQ(polygon.getVertexCount(), 2u);
    EXPECT_EQ(polygon.getVertex(1), last);
    // Index 2 is now past the end and -1 lies below the start, so neither removes anything.
    polygon.removeVertex(2);
    polygon.removeVertex(-1);
    EXPECT_EQ(polygon.getVertexCount(), 2u) << "indexes out of range remove nothing";
    EXPECT_EQ(polygon.getVertex(2), nullptr);
}

TEST(FacetMesh, SmoothNormalsAverageTheFacesSharingAPosition) {
    // A roof: two triangles meeting at the ridge x = 0 with faces tilted 45 degrees either way.
    Mesh mesh(1);
    mesh.addPolygon(triangle(Vector3(-1, 0, 0), Vector3(0, 1, 1), Vector3(0, 1, 0)));
    mesh.addPolygon(triangle(Vector3(0, 1, 0), Vector3(0, 1, 1), Vector3(1, 0, 0)));
    const double s = std::sqrt(0.5);

    // With false, each vertex takes its own polygon's face normal, so the roof stays flat.
    mesh.calculateNormals(false);
    // The first face has corners (-1, 0, 0), (0, 1, 1) and (0, 1, 0). Its edges (1, 1, 1) and (1,
    // 1, 0) cross to (-1, 1, 0), which normalises to (-s, s, 0); the mirrored face gives (s, s,
    // 0).
    EXPECT_TRUE(near(mesh.getPolygon(0)->getFaceNormal(), Vector3(-s, s, 0), 1e-6));
    EXPECT_TRUE(near(mesh.getPolygon(1)->getFaceNormal(), Vector3(s, s, 0), 1e-6));
    for (unsigned int p = 0; p < 2; p++)
        for (Vertex* vertex : mesh.getPolygon(p)->vertices)
            EXPECT_TRUE(near(vertex->normal, mesh.getPolygon(p)->faceNormal)) << "flat, polygon " << p;

    // By default a vertex averages the faces that share its position. The ridge corners (0, 1, 0)
    // and (0, 1, 1) lie on both faces, and (-s, s, 0) + (s, s, 0) normalises to (0, 1, 0). Each
    // eave corner has one face and keeps that face's normal.
    mesh.calculateNormals();
    const Vector3 up(0, 1, 0);
    EXPECT_TRUE(near(mesh.getPolygon(0)->getVertex(0)->normal, Vector3(-s, s, 0), 1e-6)) << "eave";
    EXPECT_TRUE(near(mesh.getPolygon(0)->getVertex(1)->normal, up, 1e-6)) << "ridge";
    EXPECT_TRUE(near(mesh.getPolygon(0)->getVertex(2)->normal, up, 1e-6)) << "ridge";
    EXPECT_TRUE(near(mesh.getPolygon(1)->getVertex(0)->normal, up, 1e-6)) << "ridge";
    EXPECT_TRUE(near(mesh.getPolygon(1)->getVertex(2)->normal, Vector3(s, s, 0), 1e-6)) << "eave";
}

// A face is connected when one of its corners equals the vertex's position exactly. Each face is
// listed at most once, in the order the mesh holds them.
TEST(FacetMesh, ConnectedFacesMatchExactPositionsInMeshOrderOnce) {
    Mesh mesh(1);
    Polygon* first = triangle(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 0));
    Polygon* far = triangle(Vector3(5, 0, 0), Vector3(6, 0, 0), Vector3(5, 1, 0));
    // This face is off by 1e-12 in x and is not matched, so no tolerance applies.
    Polygon* close = triangle(Vector3(1e-12, 0, 0), Vector3(1, 1, 0), Vector3(2, 0, 0));
    Polygon* negativeZero = triangle(Vector3(-0.0, 0, -0.0), Vector3(1, 2, 0), Vector3(2, 2, 0));
    for (Polygon* polygon : {first, far, close, negativeZero}) mesh.addPolygon(polygon);

    std::vector<Polygon*> faces = mesh.getConnectedFaces(first->getVertex(0));
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_EQ(faces[0], first) << "counted once although two of its corners match";
    EXPECT_EQ(faces[1], negativeZero) << "-0 is the same position as 0";

    // No face holds this position, so nothing is found.
    Vertex nowhere(7, 7, 7);
    EXPECT_TRUE(mesh.getConnectedFaces(&nowhere).empty());
}

TEST(FacetMesh, BoundsRadiusAndRecentring) {
    Mesh empty(0);
    EXPECT_TRUE(near(empty.calculateBBox(), Vector3(0, 0, 0)));
    EXPECT_EQ(empty.getRadius(), 0);
    EXPECT_TRUE(near(empty.recenterMesh(), Vector3(0, 0, 0)));
    EXPECT_EQ(dirtyKinds(empty), "0") << "recentring marks positions even when nothing moved";

    Mesh mesh(1);
    mesh.addPolygon(triangle(Vector3(3, -1, 0.5), Vector3(-2, 4, -6), Vector3(1, 1, 1)));
    // Each extent axis is twice the largest absolute coordinate: 2 * 3 = 6, 2 * 4 = 8 and 2 * 6 =
    // 12, rather than the spans 5, 5 and 7.
    EXPECT_TRUE(near(mesh.calculateBBox(), Vector3(6, 8, 12)));
    // The radius is the distance from the origin to the farthest corner, here (-2, 4, -6), which
    // is sqrt(56).
    EXPECT_DOUBLE_EQ(mesh.getRadius(), Vector3(-2, 4, -6).length());

    // x runs from 2 to 4; the extent is widened to take in the origin, so the centre is 2, not 3.
    Mesh shifted(1);
    shifted.addPolygon(triangle(Vector3(2, 1, -1), Vector3(4, 3, -3), Vector3(3, 2, -2)));
    clearDirty(shifted);
    // y spans 1..3 and z spans -3..-1. Widened to 0..3 and -3..0, they centre at 1.5 and -1.5. The
    // returned shift is subtracted from each vertex, so (2, 1, -1) becomes (0, -0.5, 0.5).
    EXPECT_TRUE(near(shifted.recenterMesh(), Vector3(2, 1.5, -1.5)));
    EXPECT_TRUE(near(*shifted.getPolygon(0)->getVertex(0), Vector3(0, -0.5, 0.5)));
    EXPECT_TRUE(near(*shifted.getPolygon(0)->getVertex(1), Vector3(2, 1.5, -1.5)));
    EXPECT_EQ(dirtyKinds(shifted), "0");
}

// Each operation runs on a fresh one-triangle mesh whose flags were cleared, so the string shows
// that operation's marks alone. Adding a polygon or building a shape marks kinds 0 to 4, while
// setting the type or clearing marks nothing.
TEST(FacetMesh, OperationsMarkTheKindsTheyChange) {
    struct Case {
        const char* name;
        void (*operation)(Mesh&);
        std::string dirty;
    };
    const Case cases[] = {
        {"addPolygon", [](Mesh& m) { m.addPolygon(new Polygon()); }, "01234"},
        {"setMeshType", [](Mesh& m) { m.setMeshType(3); }, ""},
        {"calculateNormals", [](Mesh& m) { m.calculateNormals(); }, "2"},
        {"useVertexNormals", [](Mesh& m) { m.useVertexNormals(false); }, "2"},
        {"calculateTangents", [](Mesh& m) { m.calculateTangents(); }, "4"},
        {"recenterMesh", [](Mesh& m) { m.recenterMesh(); }, "0"},
        {"createVPlane", [](Mesh& m) { m.createVPlane(1, 1); }, "01234"},
        {"clearMesh", [](Mesh& m) { m.clearMesh(); }, ""},
    };
    for (const Case& c : cases) {
        Mesh mesh(0);
        mesh.addPolygon(triangle(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)));
        clearDirty(mesh);
        c.operation(mesh);
        EXPECT_EQ(dirtyKinds(mesh), c.dirty) << c.name;
    }

    Mesh mesh(0);
    mesh.addPolygon(triangle(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)));
    // Besides marking kind 2, switching vertex normals off sets each polygon's own flag.
    mesh.useVertexNormals(false);
    EXPECT_FALSE(mesh.getPolygon(0)->useVertexNormals);
}

// updateDataArray calls the builder only when the slot is empty or dirty. It stores what the
// builder returns and clears that kind's flag.
TEST(FacetMesh, DataArrayCacheRebuildsOnlyDirtyOrMissingKinds) {
    Mesh mesh(1);
    mesh.addPolygon(triangle(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)));
    // Counts builder calls, the only sign of whether the cache rebuilt.
    int builds = 0;
    // build(kind) returns a new builder that counts its call and makes an array of that kind.
    auto build = [&builds](int kind) {
        return [&builds, kind] {
            builds++;
            return newArray(kind);
        };
    };

    RenderDataArray* first = mesh.updateDataArray(0, build(0));
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(mesh.dataArrays[0], first);
    EXPECT_FALSE(mesh.dataArrayDirty[0]);
    EXPECT_EQ(mesh.updateDataArray(0, build(0)), first) << "a clean kind is reused";
    EXPECT_EQ(builds, 1);

    // Recentring dirties only kind 0, so the next request rebuilds it, while kind 3, dirty since
    // addPolygon, stays dirty.
    mesh.recenterMesh();
    RenderDataArray* second = mesh.updateDataArray(0, build(0));
    EXPECT_EQ(builds, 2) << "a dirty kind is rebuilt, the old array released";
    EXPECT_EQ(mesh.dataArrays[0], second);
    EXPECT_TRUE(mesh.dataArrayDirty[3]) << "other kinds keep their flags";

    mesh.updateDataArray(15, build(15));
    EXPECT_EQ(builds, 3) << "every slot of the cache can be used";

    // A kind below 0 or at or above MAX_KINDS returns null, calls no builder and writes a line
    // naming the kind to stderr.
    for (int kind : {-1, RenderDataArray::MAX_KINDS, 1000}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(mesh.updateDataArray(kind, build(kind)), nullptr) << kind;
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(std::to_string(kind)), std::string::npos) << log;
    }
    EXPECT_EQ(builds, 3) << "a kind outside the cache builds nothing";

    // useVertexColors is set first so its reset can be seen. clearMesh empties the cache and
    // polygons and resets the flag, but keeps the type 1 given at construction.
    mesh.useVertexColors = true;
    mesh.clearMesh();
    for (int kind = 0; kind < RenderDataArray::MAX_KINDS; kind++)
        EXPECT_EQ(mesh.dataArrays[kind], nullptr) << kind;
    EXPECT_EQ(mesh.getPolygonCount(), 0u);
    EXPECT_EQ(mesh.getMeshType(), 1);
    EXPECT_FALSE(mesh.useVertexColors);
    EXPECT_FALSE(mesh.hasVertexBuffer());
    EXPECT_EQ(mesh.getPolygon(0), nullptr);
}
