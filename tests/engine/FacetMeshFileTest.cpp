/*
 * Tests the binary mesh file: a 32-bit little-endian mesh type and polygon count, then per vertex
 * twelve single-precision floats, a bone count and 8 bytes per bone. That makes 52 bytes for a
 * vertex with no bones. FileBytes writes such files by hand, quad gives a polygon with distinct
 * field values, and expectSameVertex compares vertices at the precision the file keeps. Round
 * trips through every shape builder, bone weight normalization, appending loads, odd polygon
 * sizes, blocks inside an open file, and rejected or unopenable files are all covered.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetVertex.h"
#include "OSBasics.h"
#include "TestFolder.h"

using Facet::Mesh;
using Facet::Polygon;
using Facet::Vector3;
using Facet::Vertex;
using FacetTest::TestFolder;

namespace {

// Mesh file bytes written by hand: little-endian integers and single-precision floats.
class FileBytes {
public:
    // Low byte first: 1 becomes 01 00 00 00.
    FileBytes& u32(uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(value >> shift);
        return *this;
    }
    // Writes the float's bit pattern unchanged: 2.0f is 0x40000000, stored as 00 00 00 40.
    FileBytes& f32(float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return u32(bits);
    }
    // Position, normal (0, 0, 1), white, texture coordinate (0, 0), then the bone records.
    FileBytes& vertex(float x, float y, float z, std::vector<std::pair<uint32_t, float>> bones = {}) {
        // 48 bytes of floats, then the 4-byte bone count and 8 bytes per bone record, so a vertex
        // takes 52 + 8n bytes.
        f32(x).f32(y).f32(z).f32(0).f32(0).f32(1);
        f32(1).f32(1).f32(1).f32(1).f32(0).f32(0);
        u32(static_cast<uint32_t>(bones.size()));
        for (const auto& bone : bones) u32(bone.first).f32(bone.second);
        return *this;
    }

    std::string bytes;
};

// One quad with a distinct value in every field.
Polygon* quad() {
    // Bit 0 of i sets x to 2, bit 1 sets y to 3, and the other fields step by 0.25 or 0.5. Every
    // value is exact in single precision.
    Polygon* polygon = new Polygon();
    for (int i = 0; i < 4; i++) {
        Vertex* vertex =
            polygon->addVertex(i & 1 ? 2.0 : 0.0, i & 2 ? 3.0 : 0.0, 0.5 * i, 0.25 * i, 1 - 0.25 * i);
        vertex->setNormal(0, 0, 1);
        vertex->vertexColor.setColor(0.5, 0.25 * i, 1, 0.75);
    }
    return polygon;
}

// All vertices of all polygons, in polygon order.
std::vector<Vertex*> flattened(const Mesh& mesh) {
    std::vector<Vertex*> vertices;
    for (const Polygon* polygon : mesh.polygons)
        vertices.insert(vertices.end(), polygon->vertices.begin(), polygon->vertices.end());
    return vertices;
}

// Compares what the file carries, at single precision.
void expectSameVertex(const Vertex& read, const Vertex& written, const std::string& where) {
    // Both sides are rounded to float first, since the file holds singles. A double such as 0.1
    // would otherwise never match.
    auto same = [](double a, double b) { return static_cast<float>(a) == static_cast<float>(b); };
    EXPECT_TRUE(same(read.x, written.x) && same(read.y, written.y) && same(read.z, written.z))
        << where << ": position (" << read.x << ", " << read.y << ", " << read.z << ") written (" << written.x
        << ", " << written.y << ", " << written.z << ")";
    EXPECT_TRUE(same(read.normal.x, written.normal.x) && same(read.normal.y, written.normal.y) &&
                same(read.normal.z, written.normal.z))
        << where << ": normal";
    EXPECT_TRUE(
        same(read.vertexColor.r, written.vertexColor.r) && same(read.vertexColor.g, written.vertexColor.g) &&
        same(read.vertexColor.b, written.vertexColor.b) && same(read.vertexColor.a, written.vertexColor.a))
        << where << ": colour";
    EXPECT_TRUE(same(read.texCoord.x, written.texCoord.x) && same(read.texCoord.y, written.texCoord.y))
        << where << ": texture coordinate (" << read.texCoord.x << ", " << read.texCoord.y << ")";
    // A vertex read from the file must have its rest position and rest normal set to the values
    // read.
    EXPECT_EQ(read.restNormal, read.normal) << where;
    EXPECT_EQ(read.restPosition, static_cast<const Vector3&>(read)) << where;
}

} // namespace

// Type 0 and zero polygons are just two zero integers. Reading into a type-5 mesh takes the file's
// type.
TEST(FacetMeshFile, EmptyMeshIsEightBytesAndReadsBack) {
    TestFolder folder;
    Mesh empty(0);
    ASSERT_TRUE(empty.saveToFile("empty.mesh"));
    EXPECT_EQ(folder.readFile("empty.mesh"), std::string(8, '\0'));

    Mesh read(5);
    ASSERT_TRUE(read.loadMesh("empty.mesh"));
    EXPECT_EQ(read.getMeshType(), 0);
    EXPECT_EQ(read.getPolygonCount(), 0u);
}

// 216 = 8 header bytes + 4 vertices × 52.
TEST(FacetMeshFile, QuadIs216LittleEndianBytesAndReadsBackWithTangents) {
    TestFolder folder;
    Mesh mesh(0);
    mesh.addPolygon(quad());
    ASSERT_TRUE(mesh.saveToFile("quad.mesh"));
    const std::string bytes = folder.readFile("quad.mesh");
    ASSERT_EQ(bytes.size(), 216u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\0\0\0\0\1\0\0\0", 8)) << "type 0, one polygon";
    // Second vertex: x 2.0 (0x40000000), and its colour's alpha 0.75 (0x3F400000) at offset 36.
    EXPECT_EQ(bytes.substr(8 + 52, 4), std::string("\0\0\0\x40", 4));
    // Alpha is the tenth float, after three for position, three for normal and three for colour: 9
    // × 4 = 36.
    EXPECT_EQ(bytes.substr(8 + 52 + 36, 4), std::string("\0\0\x40\x3f", 4));

    Mesh read(1);
    // The flags are cleared first so the test can see that loading sets all five.
    for (bool& dirty : read.dataArrayDirty) dirty = false;
    ASSERT_TRUE(read.loadMesh("quad.mesh"));
    ASSERT_EQ(read.getPolygonCount(), 1u);
    ASSERT_EQ(read.getPolygon(0)->getVertexCount(), 4u);
    EXPECT_EQ(read.getMeshType(), 0);
    for (int kind = 0; kind < 5; kind++) EXPECT_TRUE(read.dataArrayDirty[kind]) << kind;
    for (unsigned int i = 0; i < 4; i++)
        expectSameVertex(*read.getPolygon(0)->getVertex(i), *mesh.getPolygon(0)->getVertex(i),
                         "vertex " + std::to_string(i));
    // Loading computes tangents itself, so the copy must match the original only after
    // calculateTangents runs on it.
    mesh.calculateTangents();
    EXPECT_EQ(read.getPolygon(0)->getFaceTangent(), mesh.getPolygon(0)->getFaceTangent());
    EXPECT_EQ(read.getPolygon(0)->getVertex(3)->tangent, mesh.getPolygon(0)->getFaceTangent());
    EXPECT_EQ(read.getPolygon(0)->getFaceNormal(), Vector3()) << "no normal pass runs on reading";
}

// Types 0 and 1 both round-trip, polygon by polygon and vertex by vertex, into a mesh that started
// as type 3.
TEST(FacetMeshFile, EveryShapeBuilderReadsBackWithTheSamePolygons) {
    struct Case {
        const char* name;
        int type;
        std::function<void(Mesh&)> build;
    };
    const Case cases[] = {
        {"box", 0, [](Mesh& m) { m.createBox(2, 4, 6); }},
        {"plane", 0, [](Mesh& m) { m.createPlane(2, 4); }},
        {"vertical plane", 0, [](Mesh& m) { m.createVPlane(2, 4); }},
        {"cone", 1, [](Mesh& m) { m.createCone(2, 1, 5); }},
        {"cylinder", 1, [](Mesh& m) { m.createCylinder(2, 1, 6); }},
        {"open cylinder", 1, [](Mesh& m) { m.createCylinder(2, 1, 3, false); }},
        {"sphere", 1, [](Mesh& m) { m.createSphere(1, 4, 5); }},
        {"torus", 1, [](Mesh& m) { m.createTorus(2, 0.5, 4, 3); }},
    };
    TestFolder folder;
    for (const Case& c : cases) {
        Mesh mesh(c.type);
        c.build(mesh);
        ASSERT_TRUE(mesh.saveToFile("shape.mesh")) << c.name;
        Mesh read(3);
        ASSERT_TRUE(read.loadMesh("shape.mesh")) << c.name;
        EXPECT_EQ(read.getMeshType(), mesh.getMeshType()) << c.name;
        ASSERT_EQ(read.getPolygonCount(), mesh.getPolygonCount()) << c.name;
        for (unsigned int p = 0; p < mesh.getPolygonCount(); p++) {
            ASSERT_EQ(read.getPolygon(p)->getVertexCount(), mesh.getPolygon(p)->getVertexCount())
                << c.name << " " << p;
            for (unsigned int v = 0; v < mesh.getPolygon(p)->getVertexCount(); v++)
                expectSameVertex(*read.getPolygon(p)->getVertex(v), *mesh.getPolygon(p)->getVertex(v),
                                 std::string(c.name) + " polygon " + std::to_string(p) + " vertex " +
                                     std::to_string(v));
        }
    }
}

TEST(FacetMeshFile, BoneWeightsAreClampedAndNormalizedOnReading) {
    struct Case {
        float stored[2];
        double read[2];
    };
    const Case cases[] = {
        {{0.2f, 0.6f}, {0.25, 0.75}}, {{1.5f, 0.5f}, {2.0 / 3, 1.0 / 3}}, {{0, -3}, {0, 0}}};
    TestFolder folder;
    for (const Case& c : cases) {
        FileBytes file;
        // Type 5, one polygon, holding one vertex with two bones: 52 + 2 × 8 = 68 bytes after the
        // header.
        file.u32(5).u32(1).vertex(1, 2, 3, {{7, c.stored[0]}, {9, c.stored[1]}});
        ASSERT_EQ(file.bytes.size(), 8u + 68u);
        folder.writeFile("bones.mesh", file.bytes);
        Mesh mesh(0);
        ASSERT_TRUE(mesh.loadMesh("bones.mesh"));
        Vertex* vertex = mesh.getPolygon(0)->getVertex(0);
        ASSERT_EQ(vertex->getNumBoneAssignments(), 2);
        EXPECT_EQ(vertex->getBoneAssignment(0)->boneID, 7u);
        EXPECT_EQ(vertex->getBoneAssignment(1)->boneID, 9u);
        EXPECT_NEAR(vertex->getBoneAssignment(0)->weight, c.read[0], 1e-7) << "stored " << c.stored[0];
        EXPECT_NEAR(vertex->getBoneAssignment(1)->weight, c.read[1], 1e-7) << "stored " << c.stored[1];

        ASSERT_TRUE(mesh.saveToFile("again.mesh"));
        // Saving again keeps both bone records: the same 76 bytes.
        EXPECT_EQ(folder.readFile("again.mesh").size(), 8u + 68u);
    }
}

// Each load appends to the polygons already there, and the type becomes that of the last file
// read.
TEST(FacetMeshFile, LoadingAppendsAndTakesTheFileType) {
    TestFolder folder;
    Mesh points(5);
    for (int i = 0; i < 3; i++) {
        Polygon* polygon = new Polygon();
        polygon->addVertex(i, -i, 0.5);
        points.addPolygon(polygon);
    }
    ASSERT_TRUE(points.saveToFile("points.mesh"));
    // A type-5 polygon is written as a single vertex, so three points take 3 × 52 bytes.
    EXPECT_EQ(folder.readFile("points.mesh").size(), 8u + 3 * 52u);
    Mesh quads(0);
    quads.addPolygon(quad());
    ASSERT_TRUE(quads.saveToFile("quad.mesh"));

    Mesh mesh(2);
    ASSERT_TRUE(mesh.loadMesh("points.mesh"));
    ASSERT_TRUE(mesh.loadMesh("quad.mesh"));
    EXPECT_EQ(mesh.getMeshType(), 0);
    ASSERT_EQ(mesh.getPolygonCount(), 4u);
    for (unsigned int p = 0; p < 3; p++) {
        ASSERT_EQ(mesh.getPolygon(p)->getVertexCount(), 1u);
        expectSameVertex(*mesh.getPolygon(p)->getVertex(0), *points.getPolygon(p)->getVertex(0), "point");
    }
    EXPECT_EQ(mesh.getPolygon(3)->getVertexCount(), 4u);
}

// A size that does not match the type is written as full groups, with the last vertex repeated. In
// a quad mesh the triangle (0, 1, 2) becomes (0, 1, 2, 2), the hexagon 10 to 15 becomes (10..13)
// and (14, 15, 15, 15), and the empty polygon adds nothing. The five-vertex fan comes back as five
// single-vertex polygons.
TEST(FacetMeshFile, PolygonsOfAnotherSizeAreWrittenAsFullRecordGroups) {
    // A quad mesh holding a triangle and a hexagon, and a fan held as one polygon of five vertices.
    Mesh quads(0);
    Polygon* three = new Polygon();
    Polygon* six = new Polygon();
    for (int i = 0; i < 3; i++) three->addVertex(i, 0, 0);
    for (int i = 0; i < 6; i++) six->addVertex(10 + i, 0, 0);
    quads.addPolygon(three);
    quads.addPolygon(six);
    quads.addPolygon(new Polygon());
    Mesh fan(2);
    Polygon* five = new Polygon();
    for (int i = 0; i < 5; i++) five->addVertex(0, i, 0);
    fan.addPolygon(five);

    struct Case {
        const char* name;
        Mesh& mesh;
        std::vector<std::vector<double>> readBack;
    };
    const Case cases[] = {
        {"quads", quads, {{0, 1, 2, 2}, {10, 11, 12, 13}, {14, 15, 15, 15}}},
        {"fan", fan, {{0}, {1}, {2}, {3}, {4}}},
    };
    TestFolder folder;
    for (const Case& c : cases) {
        ASSERT_TRUE(c.mesh.saveToFile("odd.mesh")) << c.name;
        Mesh read(0);
        ASSERT_TRUE(read.loadMesh("odd.mesh")) << c.name;
        ASSERT_EQ(read.getPolygonCount(), c.readBack.size()) << c.name;
        for (unsigned int p = 0; p < read.getPolygonCount(); p++) {
            std::vector<double> coordinates;
            // x + y identifies each vertex, since only one of the two is non-zero.
            for (const Vertex* vertex : read.getPolygon(p)->vertices)
                coordinates.push_back(vertex->x + vertex->y);
            EXPECT_EQ(coordinates, c.readBack[p]) << c.name << " polygon " << p;
        }
    }
}

// Save writes at the file's current position, after "head". Load reads from the position it is
// given and stops at the end of the block, so "tail" follows.
TEST(FacetMeshFile, OpenFileFormsReadAndWriteOneBlockInPlace) {
    TestFolder folder;
    Mesh mesh(1);
    mesh.createCone(1, 1, 3);
    OSFILE* out = OSBasics::open("scene.bin", "wb");
    ASSERT_NE(out, nullptr);
    OSBasics::write("head", 1, 4, out);
    ASSERT_TRUE(mesh.saveToFile(out));
    OSBasics::write("tail", 1, 4, out);
    OSBasics::close(out);

    OSFILE* in = OSBasics::open("scene.bin", "rb");
    ASSERT_NE(in, nullptr);
    OSBasics::seek(in, 4, SEEK_SET);
    Mesh read(0);
    EXPECT_TRUE(read.loadFromFile(in));
    char tail[4];
    EXPECT_EQ(OSBasics::read(tail, 1, 4, in), 4);
    EXPECT_EQ(std::string(tail, 4), "tail") << "the file is left right after the block";
    OSBasics::close(in);
    EXPECT_EQ(flattened(read).size(), flattened(mesh).size());
}

TEST(FacetMeshFile, CutShortOrOverlongCountsLeaveTheMeshUnchanged) {
    FileBytes valid;
    // Type 1 reads as three vertices per polygon: two polygons, six vertices, and one bone on the
    // fifth vertex, giving 8 + 312 + 8 bytes.
    valid.u32(1).u32(2);
    for (int i = 0; i < 6; i++)
        valid.vertex(i, 0, 0,
                     i == 4 ? std::vector<std::pair<uint32_t, float>>{{1, 0.5f}}
                            : std::vector<std::pair<uint32_t, float>>{});
    ASSERT_EQ(valid.bytes.size(), 8u + 6 * 52 + 8);

    struct Case {
        const char* name;
        std::string bytes;
    };
    std::vector<Case> cases;
    // Cut inside the header, right after it, inside the first vertex, after one whole polygon, one
    // byte short of the fifth vertex's bone count, and inside its bone record.
    for (size_t length : {0, 4, 7, 8, 8 + 51, 8 + 52 * 3, 8 + 52 * 5 - 1, 8 + 52 * 5 + 3})
        cases.push_back({"cut", valid.bytes.substr(0, length)});
    std::string polygonCount = valid.bytes;
    // The count becomes 3 while the file holds 2 polygons.
    polygonCount[4] = 3;
    cases.push_back({"one polygon more than the file holds", polygonCount});
    std::string hugeCount = valid.bytes;
    hugeCount.replace(4, 4, "\xff\xff\xff\xff");
    cases.push_back({"polygon count 2^32 - 1", hugeCount});
    std::string boneCount = valid.bytes;
    // 8 + 4 × 52 + 48 is the fifth vertex's bone count. It is set to 0x40000000.
    boneCount.replace(8 + 52 * 4 + 48, 4, "\0\0\0\x40", 4);
    cases.push_back({"bone count 2^30", boneCount});

    TestFolder folder;
    // Every case must fail, log the file's name, and leave the polygon and type 4 that were
    // already there.
    for (const Case& c : cases) {
        folder.writeFile("bad.mesh", c.bytes);
        Mesh mesh(4);
        mesh.addPolygon(new Polygon());
        testing::internal::CaptureStderr();
        EXPECT_FALSE(mesh.loadMesh("bad.mesh")) << c.name << " " << c.bytes.size();
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("bad.mesh"), std::string::npos) << c.name << ": " << log;
        EXPECT_EQ(mesh.getPolygonCount(), 1u) << c.name << " " << c.bytes.size();
        EXPECT_EQ(mesh.getMeshType(), 4) << c.name;
    }

    // Loading stops after the polygons the header declares, so bytes after them do not matter.
    folder.writeFile("good.mesh", valid.bytes + "trailing");
    Mesh mesh(4);
    EXPECT_TRUE(mesh.loadMesh("good.mesh")) << "bytes after the block are left unread";
    EXPECT_EQ(mesh.getPolygonCount(), 2u);
}

TEST(FacetMeshFile, FilesThatCannotBeOpenedAreLoggedByName) {
    TestFolder folder;
    testing::internal::CaptureStderr();
    // Loading from the constructor logs the name without a newline and leaves a type-1 mesh with
    // no polygons.
    Mesh missing(Facet::String("missing.mesh"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error opening mesh file missing.mesh");
    EXPECT_EQ(missing.getMeshType(), 1);
    EXPECT_EQ(missing.getPolygonCount(), 0u);

    missing.addPolygon(quad());
    testing::internal::CaptureStderr();
    // printf-style specifiers in the name are printed literally, and a failed load keeps the
    // existing polygon.
    EXPECT_FALSE(missing.loadMesh("%s%n.mesh"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error opening mesh file %s%n.mesh");
    EXPECT_EQ(missing.getPolygonCount(), 1u);

    testing::internal::CaptureStderr();
    EXPECT_FALSE(missing.saveToFile("no-folder/out.mesh"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error opening mesh file for saving: no-folder/out.mesh");

    testing::internal::CaptureStderr();
    // The file opens, but writing to a full device fails, and that is also logged by name.
    EXPECT_FALSE(missing.saveToFile("/dev/full"));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("/dev/full"), std::string::npos) << log;
}
