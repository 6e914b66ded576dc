// Scene meshes on the recording renderer: the calls a draw sends with and without a material, from
// client arrays or a vertex buffer; materials, their bindings and the "diffuse" texture; what
// setMesh and the constructors take from the mesh; what the destructor deletes; and CPU skinning
// against values worked out by hand.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FacetCoreServices.h"
#include "FacetMaterial.h"
#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetRenderDataArray.h"
#include "FacetResourceManager.h"
#include "FacetSceneMesh.h"
#include "FacetShader.h"
#include "FacetSkeleton.h"
#include "FacetVertex.h"
#include "FacetVertexBuffer.h"
#include "NearMatchers.h"
#include "SkeletonFileWriter.h"
#include "StubRenderer.h"
#include "TestCore.h"
#include "TestFolder.h"

using Facet::Mesh;
using Facet::Polygon;
using Facet::SceneMesh;
using Facet::Vector3;
using FacetTest::near;

namespace {

// A binding that keeps its textures by name, to show what a scene mesh binds as "diffuse".
class NamedBinding : public Facet::ShaderBinding {
public:
    explicit NamedBinding(Facet::Shader* shader) : Facet::ShaderBinding(shader) {}
    Facet::Texture* getTexture(const Facet::String& name) override {
        auto found = textures.find(name.getSTLString());
        return found == textures.end() ? nullptr : found->second;
    }
    void clearTexture(const Facet::String& name) override { textures.erase(name.getSTLString()); }
    void addTexture(const Facet::String& name, Facet::Texture* texture) override {
        textures.emplace(name.getSTLString(), texture);
    }
    std::map<std::string, Facet::Texture*> textures;
};

class NamedShader : public Facet::Shader {
public:
    NamedShader() : Facet::Shader(MODULE_SHADER) {}
    Facet::ShaderBinding* createBinding() override { return new NamedBinding(this); }
};

// Counts its destructions, to show what a scene mesh deletes.
class CountedTexture : public FacetTest::StubTexture {
public:
    explicit CountedTexture(int& deletions)
        : StubTexture(1, 1, nullptr, true, false, 1), deletions(deletions) {}
    ~CountedTexture() override { deletions++; }
    int& deletions;
};

class CountedMesh : public Mesh {
public:
    explicit CountedMesh(int& deletions) : Mesh(1), deletions(deletions) {}
    ~CountedMesh() override { deletions++; }
    int& deletions;
};

// One triangle with corners at the given points.
Mesh* triangle(const Vector3& a, const Vector3& b, const Vector3& c, int meshType = 1) {
    Mesh* mesh = new Mesh(meshType);
    Polygon* polygon = new Polygon();
    polygon->addVertex(a.x, a.y, a.z);
    polygon->addVertex(b.x, b.y, b.z);
    polygon->addVertex(c.x, c.y, c.z);
    mesh->addPolygon(polygon);
    return mesh;
}

class SceneMeshTest : public testing::Test {
protected:
    SceneMeshTest() {
        renderer.Resize(640, 480);
        core.useRenderer(&renderer);
    }

    // A material resource of that name with one shader whose bindings keep textures by name.
    Facet::Material* addMaterial(const char* name, bool withShader = true) {
        auto* material = new Facet::Material(name);
        material->setResourceName(name);
        if (withShader) {
            auto* shader = new NamedShader();
            material->addShader(shader, shader->createBinding());
            material->takeShaderOwnership(shader);
        }
        core.getServices()->getResourceManager()->addResource(material);
        return material;
    }

    // The calls of one Render, without the array builds the stub makes on first use.
    std::vector<std::string> draw(SceneMesh& mesh) {
        renderer.clearCalls();
        renderer.pushed.clear();
        mesh.Render();
        std::vector<std::string> texts;
        for (const FacetTest::RendererCall& call : renderer.calls) {
            if (call.name.rfind("createRenderDataArray", 0) == 0) continue;
            texts.push_back(call.text());
        }
        return texts;
    }
    std::vector<int> pushedKinds() const {
        std::vector<int> kinds;
        for (const Facet::RenderDataArray* array : renderer.pushed) kinds.push_back(array->arrayType);
        return kinds;
    }

    FacetTest::StubRenderer renderer;
    FacetTest::TestCore core;
};

} // namespace

TEST_F(SceneMeshTest, ATexturedMeshDrawsItsArraysInOrder) {
    SceneMesh mesh(triangle(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)));
    FacetTest::StubTexture texture(1, 1, nullptr, true, false, 1);
    mesh.setTexture(&texture);
    mesh.lineWidth = 2.5;
    mesh.lineSmooth = true;
    const std::vector<std::string> expected = {
        "setLineSize(2.5)",      "setLineSmooth(1)",      "setTexture()",          "pushRenderDataArray()",
        "pushRenderDataArray()", "pushRenderDataArray()", "pushRenderDataArray()", "drawArrays(1)"};
    EXPECT_EQ(draw(mesh), expected);
    EXPECT_EQ(renderer.calls[2].object, &texture);
    EXPECT_EQ(pushedKinds(), (std::vector<int>{0, 2, 4, 3}));

    // Vertex colours come first; with showVertexNormals the texture is unbound at the end.
    mesh.getMesh()->useVertexColors = true;
    mesh.showVertexNormals = true;
    std::vector<std::string> calls = draw(mesh);
    EXPECT_EQ(pushedKinds(), (std::vector<int>{1, 0, 2, 4, 3}));
    ASSERT_EQ(calls.back(), "setTexture()");
    EXPECT_EQ(renderer.calls.back().object, nullptr);
    EXPECT_EQ(calls[calls.size() - 2], "drawArrays(1)");
}

TEST_F(SceneMeshTest, AMaterialIsAppliedAroundTheDraw) {
    SceneMesh mesh(0);
    Facet::Material* material = addMaterial("stone");
    mesh.setMaterialByName("stone");
    ASSERT_EQ(mesh.getMaterial(), material);
    ASSERT_NE(mesh.getLocalShaderOptions(), nullptr);
    const std::vector<std::string> expected = {
        "setLineSize(1)",        "setLineSmooth(0)",      "applyMaterial(0)",
        "pushRenderDataArray()", "pushRenderDataArray()", "pushRenderDataArray()",
        "pushRenderDataArray()", "drawArrays(0)",         "clearShader()"};
    EXPECT_EQ(draw(mesh), expected);
    EXPECT_EQ(renderer.calls[2].object, material);

    // An unknown name changes nothing; a material without shaders leaves none.
    mesh.setMaterialByName("missing");
    EXPECT_EQ(mesh.getMaterial(), material);
    mesh.setMaterial(addMaterial("bare", false));
    EXPECT_EQ(mesh.getMaterial(), nullptr);
    EXPECT_EQ(mesh.getLocalShaderOptions(), nullptr);
    mesh.setMaterial(material);
    mesh.clearMaterial();
    EXPECT_EQ(mesh.getMaterial(), nullptr);
    EXPECT_EQ(mesh.getLocalShaderOptions(), nullptr);
}

TEST_F(SceneMeshTest, TheDiffuseTextureIsBoundWhenTheMaterialIsSet) {
    SceneMesh mesh(1);
    Facet::Material* material = addMaterial("stone");
    FacetTest::StubTexture first(1, 1, nullptr, true, false, 1), second(1, 1, nullptr, true, false, 1);
    mesh.setTexture(&first);
    mesh.setMaterial(material);
    auto* binding = static_cast<NamedBinding*>(mesh.getLocalShaderOptions());
    EXPECT_EQ(binding->getTexture("diffuse"), &first);

    // A later texture does not reach the binding made before; a new material binding takes it.
    mesh.setTexture(&second);
    EXPECT_EQ(binding->getTexture("diffuse"), &first);
    mesh.setMaterial(material);
    EXPECT_EQ(static_cast<NamedBinding*>(mesh.getLocalShaderOptions())->getTexture("diffuse"), &second);
}

TEST_F(SceneMeshTest, AVertexBufferReplacesTheArrays) {
    SceneMesh mesh(triangle(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)));
    mesh.cacheToVertexBuffer(true);
    EXPECT_EQ(renderer.callNames(), (std::vector<std::string>{"Resize", "createVertexBufferForMesh"}));
    // The stub makes no buffer: give the mesh one, as a back end does.
    auto* buffer = new Facet::VertexBuffer();
    mesh.getMesh()->setVertexBuffer(buffer);
    mesh.getMesh()->useVertexColors = true;
    EXPECT_EQ(draw(mesh), (std::vector<std::string>{"setLineSize(1)", "setLineSmooth(0)", "setTexture()",
                                                    "drawVertexBuffer(1)"}));
    EXPECT_EQ(renderer.calls.back().object, buffer);

    // A mesh that has a buffer gets no second one; turning the cache off draws arrays again.
    renderer.clearCalls();
    mesh.cacheToVertexBuffer(true);
    EXPECT_TRUE(renderer.calls.empty());
    mesh.cacheToVertexBuffer(false);
    EXPECT_EQ(draw(mesh).back(), "drawArrays(1)");
    EXPECT_EQ(mesh.getMesh()->getVertexBuffer(), buffer);
}

TEST_F(SceneMeshTest, BoundsComeFromTheMeshAtConstructionAndInSetMesh) {
    SceneMesh mesh(triangle(Vector3(3, 4, 0), Vector3(-1, 0, 0), Vector3(0, 0, 0.5)));
    EXPECT_EQ(mesh.bBoxRadius, 5);
    EXPECT_TRUE(near(mesh.bBox, Vector3(6, 8, 1)));

    testing::internal::CaptureStderr();
    SceneMesh missing(Facet::String("no-such.mesh"));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(missing.getMesh()->getPolygonCount(), 0u);
    EXPECT_EQ(missing.bBoxRadius, 0);

    int deletions = 0;
    auto* owned = new CountedMesh(deletions);
    SceneMesh* made = SceneMesh::SceneMeshFromMesh(owned);
    EXPECT_TRUE(made->ownsMesh);
    made->showVertexNormals = true;
    made->cacheToVertexBuffer(true);
    // setMesh neither deletes the old mesh nor owns the new one.
    Mesh* replacement = triangle(Vector3(0, 2, 0), Vector3(0, 0, 0), Vector3(1, 0, 0));
    made->setMesh(replacement);
    EXPECT_EQ(deletions, 0);
    EXPECT_FALSE(made->ownsMesh);
    EXPECT_FALSE(made->showVertexNormals);
    EXPECT_EQ(made->bBoxRadius, 2);
    EXPECT_TRUE(near(made->bBox, Vector3(2, 4, 0)));
    EXPECT_EQ(draw(*made).back(), "drawArrays(1)");
    delete made;
    EXPECT_EQ(deletions, 0);
    delete owned;
    delete replacement;
}

TEST_F(SceneMeshTest, TheDestructorDeletesWhatTheFlagsSayItOwns) {
    int meshes = 0, textures = 0;
    {
        SceneMesh mesh(new CountedMesh(meshes));
        mesh.setTexture(new CountedTexture(textures));
        mesh.ownsTexture = true;
        mesh.setMaterial(addMaterial("stone"));
    }
    EXPECT_EQ(meshes, 1);
    EXPECT_EQ(textures, 1);

    CountedTexture borrowed(textures);
    CountedMesh kept(meshes);
    {
        SceneMesh mesh(&kept);
        mesh.ownsMesh = false;
        mesh.setTexture(&borrowed);
    }
    EXPECT_EQ(meshes, 1);
    EXPECT_EQ(textures, 1);
}

TEST_F(SceneMeshTest, ALoadedSkeletonHangsUnderTheMeshAndIsOwned) {
    FacetTest::TestFolder folder;
    // One bone posed at (0, 0, 2), at rest at the origin.
    FacetTest::SkeletonFileWriter::BoneRecord root;
    root.name = "root";
    root.position[2] = 2;
    folder.writeFile("one.skeleton", FacetTest::SkeletonFileWriter().skeleton({root}).bytes);

    Mesh* geometry = triangle(Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 0));
    Facet::Vertex* bound = geometry->getPolygon(0)->getVertex(0);
    bound->restNormal = Vector3(0, 0, 3);
    bound->addBoneAssignment(0, 1);
    geometry->getPolygon(0)->getVertex(1)->addBoneAssignment(7, 1);
    SceneMesh mesh(geometry);
    mesh.loadSkeleton("one.skeleton");
    Facet::Skeleton* first = mesh.getSkeleton();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->getNumBones(), 1);
    EXPECT_TRUE(mesh.ownsSkeleton);
    EXPECT_EQ(mesh.getNumChildren(), 1u);
    EXPECT_EQ(mesh.getChildAtIndex(0), first);
    EXPECT_EQ(bound->getBoneAssignment(0)->bone, first->getBone(0));
    EXPECT_EQ(geometry->getPolygon(0)->getVertex(1)->getBoneAssignment(0)->bone, nullptr);

    // Each draw skins from the rest pose and rebuilds the position, normal and tangent arrays.
    draw(mesh);
    const int built = renderer.arraysBuilt;
    draw(mesh);
    EXPECT_EQ(renderer.arraysBuilt, built + 3);
    EXPECT_TRUE(near(*bound, Vector3(1, 0, 2)));
    EXPECT_TRUE(near(bound->normal, Vector3(0, 0, 1)));
    // No bone for the second corner: it ends at the origin with a zero normal.
    EXPECT_TRUE(near(*geometry->getPolygon(0)->getVertex(1), Vector3(0, 0, 0)));
    EXPECT_TRUE(near(geometry->getPolygon(0)->getVertex(1)->normal, Vector3(0, 0, 0)));

    // A second load replaces (and deletes) the first skeleton.
    std::weak_ptr<const void> firstAlive = first->getLifetime();
    mesh.loadSkeleton("one.skeleton");
    EXPECT_TRUE(firstAlive.expired());
    EXPECT_EQ(mesh.getNumChildren(), 1u);
    EXPECT_EQ(mesh.getChildAtIndex(0), mesh.getSkeleton());

    // A skeleton given with setSkeleton is borrowed; the owned one goes.
    std::weak_ptr<const void> secondAlive = mesh.getSkeleton()->getLifetime();
    Facet::Skeleton borrowed("one.skeleton");
    mesh.setSkeleton(&borrowed);
    EXPECT_TRUE(secondAlive.expired());
    EXPECT_FALSE(mesh.ownsSkeleton);
    EXPECT_EQ(mesh.getNumChildren(), 0u);
    EXPECT_EQ(bound->getBoneAssignment(0)->bone, borrowed.getBone(0));

    // Drawn from a vertex buffer the skeleton changes nothing.
    bound->set(9, 9, 9);
    mesh.cacheToVertexBuffer(true);
    draw(mesh);
    EXPECT_TRUE(near(*bound, Vector3(9, 9, 9)));
}
