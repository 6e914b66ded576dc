// The scene file: what the reader makes of each item (colours, object types, lightmap indices,
// strings, the properties it acts on), a scene saved and read back, and damaged or hostile files,
// which are refused with the scene left exactly as it was. Fixtures are written item by item.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "FacetCamera.h"
#include "FacetCoreServices.h"
#include "FacetMaterial.h"
#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetResourceManager.h"
#include "FacetScene.h"
#include "FacetSceneEntity.h"
#include "FacetSceneMesh.h"
#include "FacetVertex.h"
#include "OSBasics.h"
#include "SceneFileWriter.h"
#include "StubRenderer.h"
#include "TestCore.h"
#include "TestFolder.h"
#include "TestShader.h"

using Facet::Scene;
using Facet::SceneEntity;
using Facet::SceneMesh;
using FacetTest::SceneFileWriter;

namespace {

// A scene that shows the lists the file fills and notes the meshes handed to collision code.
class OpenScene : public Scene {
public:
    using Scene::customEntities;
    using Scene::hasLightmaps;
    using Scene::staticGeometry;

    // ownsChildren is set for the entities the scene draws. Custom entities are not counted among
    // those (getNumEntities stays 0 with one loaded), so the destructor deletes them itself.
    OpenScene() { ownsChildren = true; }
    ~OpenScene() override {
        for (SceneEntity* entity : customEntities) delete entity;
    }
    // Records each call instead of building collision data, so tests can check which meshes the
    // file sent here and with which arguments.
    void loadCollisionChild(SceneEntity* entity, bool autoCollide, int type) override {
        collisions.emplace_back(entity, autoCollide, type);
    }

    std::vector<std::tuple<SceneEntity*, bool, int>> collisions;
};

class SceneFileTest : public testing::Test {
protected:
    SceneFileTest() {
        // The renderer is sized and handed to the core before any scene loads, since loaded meshes
        // take the core's renderer.
        renderer.Resize(640, 480);
        core.useRenderer(&renderer);
    }

    // Writes the bytes under the name in the test folder and loads them by the same relative name;
    // a later call with the same name overwrites the file.
    bool load(OpenScene& scene, const SceneFileWriter& file, const char* name = "fixture.scene") {
        folder.writeFile(name, file.bytes);
        return scene.loadScene(name);
    }

    // A material resource of that name with one shader.
    Facet::Material* addMaterial(const char* name) {
        auto* material = new Facet::Material(name);
        material->setResourceName(name);
        auto* shader = new FacetTest::TestShader();
        material->addShader(shader, shader->createBinding());
        // The material takes over the shader and is registered by name, which is how a mesh record
        // naming stone finds it.
        material->takeShaderOwnership(shader);
        core.getServices()->getResourceManager()->addResource(material);
        return material;
    }

    FacetTest::StubRenderer renderer;
    FacetTest::TestCore core;
    FacetTest::TestFolder folder;
};

// Compares exactly, not within a tolerance; on a mismatch the message prints both colours.
testing::AssertionResult sameColor(const Facet::Color& c, double r, double g, double b, double a) {
    if (c.r == r && c.g == g && c.b == b && c.a == a) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a
                                       << ") instead of (" << r << ", " << g << ", " << b << ", " << a << ")";
}

// The state a refused file must not change.
struct Snapshot {
    explicit Snapshot(OpenScene& scene)
        : entities(scene.getNumEntities()), meshes(scene.getNumStaticGeometry()),
          custom(scene.customEntities.size()), clear(scene.clearColor), ambient(scene.ambientColor),
          lightmaps(scene.hasLightmaps), camera(scene.getDefaultCamera()->getPosition()),
          cameraProps(scene.getDefaultCamera()->entityProps.size()) {}
    // Colours are compared through sameColor's result, and the camera only by its position and its
    // number of properties.
    bool operator==(const Snapshot& o) const {
        return entities == o.entities && meshes == o.meshes && custom == o.custom &&
               sameColor(clear, o.clear.r, o.clear.g, o.clear.b, o.clear.a) &&
               sameColor(ambient, o.ambient.r, o.ambient.g, o.ambient.b, o.ambient.a) &&
               lightmaps == o.lightmaps && camera.x == o.camera.x && camera.y == o.camera.y &&
               camera.z == o.camera.z && cameraProps == o.cameraProps;
    }
    int entities;
    int meshes;
    size_t custom;
    Facet::Color clear;
    Facet::Color ambient;
    bool lightmaps;
    Facet::Vector3 camera;
    size_t cameraProps;
};

// A file with one of each object: a mesh with properties, the camera, a custom entity.
SceneFileWriter fullFile() {
    SceneFileWriter file;
    // The header holds the clear rgb, the ambient rgb, lightmap flag 1 and an object count of 3,
    // matching the three records below.
    file.header(0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 1, 3);
    // A mesh at (1, 2, 3) naming material stone, coloured (0.5, 0.25, 1, 0.75), with lightmap
    // index 7 present because the header flag is 1.
    file.record(SceneFileWriter::MESH, 1, 2, 3).meshData("stone", 0.5, 0.25, 1, 0.75, true, 7);
    file.properties({{"vertexnormals", "false"}, {"collision", "mesh"}});
    file.record(SceneFileWriter::CAMERA, 0, 5, 10).properties({{"fov", "60"}});
    file.record(SceneFileWriter::ENTITY, -1, 0, 0).text("spawn").properties({{"team", "red"}});
    return file;
}

} // namespace

TEST_F(SceneFileTest, TheSmallestFileSetsTheColoursWithAlphaOneAndAddsNothing) {
    OpenScene scene;
    SceneFileWriter file;
    file.header(0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0, 0);
    // 53 bytes: six 8-byte colour components (48), one flag byte and a 4-byte object count.
    ASSERT_EQ(file.bytes.size(), 53u);
    // An alpha other than 1 beforehand shows that the load sets alpha to 1 rather than leaving it.
    scene.clearColor.a = 0.5;
    ASSERT_TRUE(load(scene, file));
    EXPECT_TRUE(sameColor(scene.clearColor, 0.1, 0.2, 0.3, 1));
    EXPECT_TRUE(sameColor(scene.ambientColor, 0.4, 0.5, 0.6, 1));
    EXPECT_FALSE(scene.hasLightmaps);
    EXPECT_EQ(scene.getNumEntities(), 0);
    EXPECT_TRUE(scene.customEntities.empty());
}

TEST_F(SceneFileTest, RecordsOfOtherTypesAreSixtyBytesAndSkipped) {
    OpenScene scene;
    SceneFileWriter file;
    file.header(0, 0, 0, 0, 0, 0, 0, 4);
    // Types 1, 4 and -1 carry no payload. Each is just the 60-byte record head: a 4-byte type and
    // seven doubles, three for position and four for rotation.
    file.record(1, 9, 9, 9).record(4).record(-1);
    file.record(SceneFileWriter::ENTITY, 1, 2, 3).text("spawn").properties({});
    // Three skipped heads, then the entity's head, its string (a 4-byte length and the 5 bytes of
    // spawn) and a 4-byte property count of zero.
    ASSERT_EQ(file.bytes.size(), 53u + 3 * 60 + 60 + 4 + 5 + 4);
    ASSERT_TRUE(load(scene, file));
    ASSERT_EQ(scene.customEntities.size(), 1u);
    SceneEntity* spawn = scene.getCustomEntityByType("spawn");
    ASSERT_EQ(spawn, scene.customEntities[0]);
    EXPECT_EQ(spawn->getPosition().x, 1);
    EXPECT_EQ(spawn->getPosition().z, 3);
    // Found, but neither drawn nor given a renderer.
    EXPECT_EQ(scene.getNumEntities(), 0);
    EXPECT_EQ(spawn->renderer, nullptr);
}

TEST_F(SceneFileTest, EachObjectTypeGetsItsTransformAndProperties) {
    OpenScene scene;
    Facet::Camera other(&scene);
    // Another camera is made active before loading, to show that the camera record still targets
    // the default camera.
    scene.setActiveCamera(&other);
    Facet::Material* stone = addMaterial("stone");
    ASSERT_TRUE(load(scene, fullFile()));

    EXPECT_TRUE(scene.hasLightmaps);
    ASSERT_EQ(scene.getNumStaticGeometry(), 1);
    ASSERT_EQ(scene.getNumEntities(), 1);
    SceneMesh* mesh = scene.getStaticGeometry(0);
    EXPECT_EQ(scene.getEntity(0), mesh);
    EXPECT_EQ(mesh->lightmapIndex, 7);
    EXPECT_TRUE(sameColor(mesh->color, 0.5, 0.25, 1, 0.75));
    // The material named in the record is looked up among the registered resources, and the mesh
    // gets the core's renderer.
    EXPECT_EQ(mesh->getMaterial(), stone);
    EXPECT_EQ(mesh->renderer, &renderer);
    EXPECT_EQ(mesh->getEntityProp("collision"), "mesh");
    ASSERT_EQ(mesh->getMesh()->getPolygonCount(), 1u);
    EXPECT_EQ(mesh->getMesh()->getPolygon(0)->getVertex(1)->x, 1);
    // The matrix is built at once from the position.
    EXPECT_EQ(mesh->getTransformMatrix().m[3][0], 1);
    EXPECT_EQ(mesh->getTransformMatrix().m[3][2], 3);

    // The default camera moves although another camera is active.
    Facet::Camera* camera = scene.getDefaultCamera();
    EXPECT_EQ(camera->getPosition().y, 5);
    EXPECT_EQ(camera->getEntityProp("fov"), "60");
    EXPECT_EQ(other.getPosition().y, 0);

    ASSERT_EQ(scene.customEntities.size(), 1u);
    EXPECT_EQ(scene.customEntities[0]->custEntityType, "spawn");
    EXPECT_EQ(scene.customEntities[0]->getEntityProp("team"), "red");

    // Loading again adds everything again.
    ASSERT_TRUE(load(scene, fullFile()));
    EXPECT_EQ(scene.getNumStaticGeometry(), 2);
    EXPECT_EQ(scene.customEntities.size(), 2u);
    // Camera properties are appended, not replaced: the second load's fov joins the first.
    EXPECT_EQ(camera->entityProps.size(), 2u);
}

TEST_F(SceneFileTest, RotationIsReadWithWFirst) {
    OpenScene scene;
    const double half = std::sqrt(0.5);
    SceneFileWriter file;
    file.header(0, 0, 0, 0, 0, 0, 0, 1);
    // The quaternion is written w first, (w, x, y, z) = (√0.5, 0, √0.5, 0), and must come back
    // with w and y equal to half.
    file.record(SceneFileWriter::CAMERA, 0, 0, 0, half, 0, half, 0).properties({});
    ASSERT_TRUE(load(scene, file));
    Facet::Quaternion q = scene.getDefaultCamera()->getRotationQuat();
    EXPECT_EQ(q.w, half);
    EXPECT_EQ(q.x, 0);
    EXPECT_EQ(q.y, half);
    EXPECT_EQ(q.z, 0);
}

TEST_F(SceneFileTest, TheLightmapFlagDecidesWhetherMeshesCarryAnIndex) {
    // Only flag 1 means lightmaps. With 0 or 2 the writer leaves the index out, so the reader must
    // not expect it; the mesh keeps index 0, and an empty material name gives no material.
    for (uint8_t flag : {0, 1, 2}) {
        SCOPED_TRACE(int(flag));
        OpenScene scene;
        SceneFileWriter file;
        file.header(0, 0, 0, 0, 0, 0, flag, 1);
        file.record(SceneFileWriter::MESH).meshData("", 1, 1, 1, 1, flag == 1, 42).properties({});
        ASSERT_TRUE(load(scene, file));
        EXPECT_EQ(scene.hasLightmaps, flag == 1);
        ASSERT_EQ(scene.getNumStaticGeometry(), 1);
        EXPECT_EQ(scene.getStaticGeometry(0)->lightmapIndex, flag == 1 ? 42 : 0);
        EXPECT_EQ(scene.getStaticGeometry(0)->getMaterial(), nullptr);
    }
}

TEST_F(SceneFileTest, OnlyExactPropertyValuesSwitchNormalsOffOrReachCollision) {
    struct Case {
        const char* name;
        const char* value;
        bool normalsOff;
        bool collision;
    };
    // Names and values must match byte for byte: a change of case or a trailing space leaves
    // normals on and sends no collision.
    const Case cases[] = {
        {"vertexnormals", "false", true, false},   {"vertexnormals", "False", false, false},
        {"vertexnormals", "false ", false, false}, {"collision", "mesh", false, true},
        {"collision", "Mesh", false, false},       {"Collision", "mesh", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        OpenScene scene;
        SceneFileWriter file;
        file.header(0, 0, 0, 0, 0, 0, 0, 1);
        file.record(SceneFileWriter::MESH).meshData("").properties({{c.name, c.value}});
        ASSERT_TRUE(load(scene, file));
        SceneMesh* mesh = scene.getStaticGeometry(0);
        EXPECT_EQ(mesh->getMesh()->getPolygon(0)->useVertexNormals, !c.normalsOff);
        if (c.collision) {
            ASSERT_EQ(scene.collisions.size(), 1u);
            // A matching collision property hands the mesh over with autoCollide false and type 3.
            EXPECT_EQ(scene.collisions[0], std::make_tuple(static_cast<SceneEntity*>(mesh), false, 3));
        } else {
            EXPECT_TRUE(scene.collisions.empty());
        }
    }
}

TEST_F(SceneFileTest, AStringIsCutAtItsFirstZeroByteAndStillSkippedWhole) {
    OpenScene scene;
    SceneFileWriter file;
    file.header(0, 0, 0, 0, 0, 0, 0, 2);
    // All 9 stored bytes are consumed, but the type is kept only up to the zero byte, giving door.
    // The property name a\0b likewise becomes a, and the next record still lines up.
    file.record(SceneFileWriter::ENTITY).text(std::string("door\0west", 9)).properties({{"a\0b", "c"}});
    // An empty string is a valid item of length zero.
    file.record(SceneFileWriter::ENTITY).text("").properties({});
    ASSERT_TRUE(load(scene, file));
    ASSERT_EQ(scene.customEntities.size(), 2u);
    EXPECT_EQ(scene.customEntities[0]->custEntityType, "door");
    EXPECT_EQ(scene.customEntities[0]->getEntityProp("a"), "c");
    EXPECT_EQ(scene.customEntities[1]->custEntityType, "");
}

TEST_F(SceneFileTest, SavedScenesReadBackWithTheirObjectsInOrder) {
    OpenScene original;
    addMaterial("stone");
    ASSERT_TRUE(load(original, fullFile()));
    // A second mesh without material, coloured and moved after loading.
    SceneFileWriter second;
    // A second file appended to the same scene; its material "missing" is not registered, so that
    // mesh gets no material.
    second.header(0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 1, 1);
    second.record(SceneFileWriter::MESH).meshData("missing", 1, 1, 1, 1, true, 3).properties({{"k", "v"}});
    ASSERT_TRUE(load(original, second, "second.scene"));
    SceneMesh* moved = original.getStaticGeometry(1);
    moved->setPosition(4, 5, 6);
    moved->setRotationQuat(0, 1, 0, 0);
    moved->setColor(0.125, 0.25, 0.5, 1);
    // Alpha 0.3 is set here, but the file keeps no alpha, so the colour comes back with alpha 1.
    original.clearColor.setColor(0.7, 0.8, 0.9, 0.3);
    ASSERT_TRUE(original.saveScene("saved.scene"));

    OpenScene copy;
    ASSERT_TRUE(copy.loadScene("saved.scene"));
    EXPECT_TRUE(sameColor(copy.clearColor, 0.7, 0.8, 0.9, 1));
    EXPECT_TRUE(sameColor(copy.ambientColor, 0.4, 0.5, 0.6, 1));
    EXPECT_TRUE(copy.hasLightmaps);
    ASSERT_EQ(copy.getNumStaticGeometry(), 2);
    // Each mesh must match its original in position, rotation, colour, lightmap index, material,
    // properties (in order) and its polygon's third vertex.
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        SceneMesh* a = original.getStaticGeometry(i);
        SceneMesh* b = copy.getStaticGeometry(i);
        EXPECT_EQ(b->getPosition().x, a->getPosition().x);
        EXPECT_EQ(b->getPosition().y, a->getPosition().y);
        EXPECT_EQ(b->getPosition().z, a->getPosition().z);
        EXPECT_EQ(b->getRotationQuat().w, a->getRotationQuat().w);
        EXPECT_EQ(b->getRotationQuat().x, a->getRotationQuat().x);
        EXPECT_TRUE(sameColor(b->color, a->color.r, a->color.g, a->color.b, a->color.a));
        EXPECT_EQ(b->lightmapIndex, a->lightmapIndex);
        // Material pointers compare equal because both scenes look the name up in the same core's
        // resource manager.
        EXPECT_EQ(b->getMaterial(), a->getMaterial());
        ASSERT_EQ(b->entityProps.size(), a->entityProps.size());
        for (size_t p = 0; p < a->entityProps.size(); p++) {
            EXPECT_EQ(b->entityProps[p].propName, a->entityProps[p].propName);
            EXPECT_EQ(b->entityProps[p].propValue, a->entityProps[p].propValue);
        }
        ASSERT_EQ(b->getMesh()->getPolygonCount(), 1u);
        Facet::Vertex* va = a->getMesh()->getPolygon(0)->getVertex(2);
        Facet::Vertex* vb = b->getMesh()->getPolygon(0)->getVertex(2);
        EXPECT_EQ(vb->y, va->y);
        EXPECT_EQ(vb->texCoord.y, va->texCoord.y);
    }
    EXPECT_NE(copy.getStaticGeometry(0)->getMaterial(), nullptr);
    EXPECT_EQ(copy.getStaticGeometry(1)->getMaterial(), nullptr);
    ASSERT_EQ(copy.customEntities.size(), 1u);
    EXPECT_EQ(copy.customEntities[0]->custEntityType, "spawn");
    EXPECT_EQ(copy.customEntities[0]->getEntityProp("team"), "red");
    EXPECT_EQ(copy.customEntities[0]->getPosition().x, -1);
    // The camera is not written.
    EXPECT_EQ(copy.getDefaultCamera()->getPosition().y, 0);
}

TEST_F(SceneFileTest, SavedBytesFollowTheLayout) {
    OpenScene scene;
    SceneFileWriter input;
    input.header(0.25, 0.5, 0.75, 1, 0, 0.5, 0, 1);
    input.record(SceneFileWriter::ENTITY, 1, 2, 3, 0.5, 0.5, 0.5, 0.5).text("spawn").properties({{"k", "v"}});
    ASSERT_TRUE(load(scene, input));
    ASSERT_TRUE(scene.saveScene("saved.scene"));
    // Saving what was loaded gives back the input byte for byte, so the writer uses exactly the
    // layout SceneFileWriter produces.
    EXPECT_EQ(folder.readFile("saved.scene"), input.bytes);
}

TEST_F(SceneFileTest, StringAndMatrixHelpersWriteTheFileItems) {
    OSFILE* out = OSBasics::open("items.bin", "wb");
    ASSERT_NE(out, nullptr);
    Scene scene;
    SceneEntity entity;
    entity.setPosition(1.5, -2, 3);
    entity.setRotationQuat(0.5, -0.5, 0.25, 0.125);
    EXPECT_TRUE(scene.writeString("hello", out));
    // 1023 bytes is the longest string the writer accepts.
    EXPECT_TRUE(scene.writeString(std::string(1023, 'x'), out));
    // Writes the position as three doubles, then the four rotation values in the order they were
    // passed to setRotationQuat.
    scene.writeEntityMatrix(&entity, out);
    OSBasics::close(out);

    SceneFileWriter expected;
    expected.text("hello").text(std::string(1023, 'x')).f64(1.5).f64(-2).f64(3);
    expected.f64(0.5).f64(-0.5).f64(0.25).f64(0.125);
    EXPECT_EQ(folder.readFile("items.bin"), expected.bytes);

    OSFILE* in = OSBasics::open("items.bin", "rb");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(Scene::readString(in), "hello");
    EXPECT_EQ(Scene::readString(in).length(), 1023u);
    OSBasics::close(in);
}

TEST_F(SceneFileTest, TheWriterRefusesStringsTheReaderCouldNotGiveBack) {
    OSFILE* out = OSBasics::open("items.bin", "wb");
    ASSERT_NE(out, nullptr);
    Scene plain;
    testing::internal::CaptureStderr();
    // A 1024-byte string and one holding a zero byte are both refused and nothing reaches the
    // file; the reader would reject the first and cut the second.
    EXPECT_FALSE(plain.writeString(std::string(1024, 'x'), out));
    EXPECT_FALSE(plain.writeString(Facet::String(std::string("a\0b", 3)), out));
    const std::string log = testing::internal::GetCapturedStderr();
    OSBasics::close(out);
    EXPECT_EQ(folder.readFile("items.bin"), "");
    EXPECT_NE(log.find("longer than 1023"), std::string::npos) << log;

    // A scene holding such a string is refused before any file is made.
    struct Case {
        const char* what;
        void (*spoil)(OpenScene&);
    };
    const Case cases[] = {
        {"entity type", [](OpenScene& s) { s.customEntities[0]->custEntityType = std::string(1024, 't'); }},
        {"property name",
         [](OpenScene& s) { s.getStaticGeometry(0)->entityProps[0].propName = std::string(2000, 'n'); }},
        {"property value",
         [](OpenScene& s) {
             s.customEntities[0]->entityProps[0].propValue = Facet::String(std::string("r\0d", 3));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenScene scene;
        ASSERT_TRUE(load(scene, fullFile()));
        // Each spoiler puts one unwritable string into a loaded scene: longer than 1023 bytes or
        // holding a zero byte.
        c.spoil(scene);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(scene.saveScene("refused.scene"));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("refused.scene"), std::string::npos);
        // The check runs before the file is created, so no half-written file is left behind.
        EXPECT_FALSE(folder.exists("refused.scene"));
    }
}

TEST_F(SceneFileTest, FilesThatCannotBeOpenedAreLogged) {
    OpenScene scene;
    const Snapshot before(scene);
    testing::internal::CaptureStderr();
    // A missing file and a folder that does not exist fail with two distinct log lines.
    EXPECT_FALSE(scene.loadScene("missing.scene"));
    EXPECT_FALSE(scene.saveScene("no/such/folder/out.scene"));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Error opening scene file\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Error opening scene file for writing\n"), std::string::npos) << log;
    EXPECT_TRUE(Snapshot(scene) == before);
}

TEST_F(SceneFileTest, EveryCutShortFileIsRefusedAndLeavesTheSceneAsItWas) {
    const std::string whole = fullFile().bytes;
    // Cuts the full file at every length from 0 up to one byte short, so every item boundary, and
    // every point inside an item, is tried.
    for (size_t length = 0; length < whole.size(); length++) {
        SCOPED_TRACE(length);
        OpenScene scene;
        const Snapshot before(scene);
        SceneFileWriter cut;
        cut.bytes = whole.substr(0, length);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(load(scene, cut));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("Could not read scene file fixture.scene"), std::string::npos) << log;
        // The scene must equal its snapshot, so nothing read from a cut file may be applied before
        // the whole read succeeds.
        EXPECT_TRUE(Snapshot(scene) == before);
    }
}

TEST_F(SceneFileTest, HostileLengthsAndCountsAreRefused) {
    struct Case {
        const char* what;
        SceneFileWriter file;
    };
    std::vector<Case> cases;
    // Returns a reference into cases; it is used before the next add, since a later push_back may
    // move the elements.
    auto add = [&](const char* what) -> SceneFileWriter& {
        cases.push_back({what, SceneFileWriter()});
        return cases.back().file;
    };
    // The object count claims far more records than the single 60-byte one that follows.
    add("object count past the file").header(0, 0, 0, 0, 0, 0, 0, 0x7fffffff).record(1);
    add("negative object count").header(0, 0, 0, 0, 0, 0, 0, -1);
    add("string of 1024 bytes")
        .header(0, 0, 0, 0, 0, 0, 0, 1)
        .record(SceneFileWriter::ENTITY)
        .text(std::string(1024, 'x'))
        .properties({});
    // A negative string length, followed by four more bytes.
    add("negative string length")
        .header(0, 0, 0, 0, 0, 0, 0, 1)
        .record(SceneFileWriter::ENTITY)
        .textLength(-4)
        .i32(0);
    // A string length of 1000 with only four bytes left after it.
    add("string past the file")
        .header(0, 0, 0, 0, 0, 0, 0, 1)
        .record(SceneFileWriter::ENTITY)
        .textLength(1000)
        .i32(0);
    // 0x10000000 properties announced, with only one name and one value present.
    add("property count past the file")
        .header(0, 0, 0, 0, 0, 0, 0, 1)
        .record(SceneFileWriter::CAMERA)
        .i32(0x10000000)
        .text("a")
        .text("b");
    add("negative property count").header(0, 0, 0, 0, 0, 0, 0, 1).record(SceneFileWriter::CAMERA).i32(-2);
    // A mesh whose polygon count is 0x40000000, with only an empty property list behind it.
    add("polygon count past the file")
        .header(0, 0, 0, 0, 0, 0, 0, 1)
        .record(SceneFileWriter::MESH)
        .text("")
        .f64(1)
        .f64(1)
        .f64(1)
        .f64(1)
        .i32(1)
        .i32(0x40000000)
        .properties({});
    // A good mesh first, so that a half-built scene would show.
    SceneFileWriter& late = add("second object broken");
    late.header(0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0, 2);
    late.record(SceneFileWriter::MESH).meshData("").properties({{"collision", "mesh"}});
    // The entity's string claims 5000 bytes the file lacks, and it comes after a complete mesh
    // with a collision property.
    late.record(SceneFileWriter::ENTITY).textLength(5000);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenScene scene;
        const Snapshot before(scene);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(load(scene, c.file));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("Could not read scene file"), std::string::npos) << log;
        EXPECT_TRUE(Snapshot(scene) == before);
        // No collision call either: a mesh read before the failure must not reach
        // loadCollisionChild.
        EXPECT_TRUE(scene.collisions.empty());
    }
}

TEST_F(SceneFileTest, ReadStringRefusesWhatTheLayoutForbids) {
    SceneFileWriter bytes;
    // All 1024 bytes are present, so only the length limit can refuse the string.
    bytes.textLength(1024).bytes += std::string(1024, 'x');
    folder.writeFile("long.bin", bytes.bytes);
    OSFILE* in = OSBasics::open("long.bin", "rb");
    ASSERT_NE(in, nullptr);
    testing::internal::CaptureStderr();
    // The refusal returns an empty string and logs.
    EXPECT_EQ(Scene::readString(in), "");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Could not read scene string"), std::string::npos);
    OSBasics::close(in);
}
