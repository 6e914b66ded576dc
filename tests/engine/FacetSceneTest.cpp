// Scenes on the recording renderer: registration, the order of a frame's updates, light hand-over,
// camera set-up, fog and drawing, frustum culling of top-level entities, the depth-only pass, what a
// scene deletes when it is destroyed, and entities deleted while a scene still lists them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "FacetCamera.h"
#include "FacetCoreServices.h"
#include "FacetScene.h"
#include "FacetSceneEntity.h"
#include "FacetSceneLight.h"
#include "FacetSceneManager.h"
#include "FacetSceneMesh.h"
#include "StubRenderer.h"
#include "TestCore.h"

using Facet::Camera;
using Facet::Scene;
using Facet::SceneEntity;
using Facet::SceneLight;
using Facet::Vector3;

namespace {

// A scene entity that notes its updates and its drawing among the renderer's calls.
class Marker : public SceneEntity {
public:
    Marker(std::string name, FacetTest::StubRenderer& log, double radius = 0)
        : name(std::move(name)), log(log) {
        bBoxRadius = radius;
    }
    void Update() override { log.calls.push_back({"update " + name, {}, nullptr}); }
    void Render() override { log.calls.push_back({"draw " + name, {}, nullptr}); }
    std::string name;
    FacetTest::StubRenderer& log;
};

// Counts its destructions, to show what a scene deletes.
class Counted : public SceneEntity {
public:
    explicit Counted(int& deletions) : deletions(deletions) {}
    ~Counted() override { deletions++; }
    int& deletions;
};

// The projection of a 45 degree field of view, aspect 4:3, near 1, far 100, in the row-vector layout.
Facet::Matrix4 perspective() {
    const double n = 1, f = 100, t = 1 / std::tan(45.0 / 2 * M_PI / 180), aspect = 4.0 / 3.0;
    Facet::Matrix4 p;
    p.m[0][0] = t / aspect;
    p.m[1][1] = t;
    p.m[2][2] = (f + n) / (n - f);
    p.m[2][3] = -1;
    p.m[3][2] = 2 * f * n / (n - f);
    p.m[3][3] = 0;
    return p;
}

class SceneTest : public testing::Test {
protected:
    SceneTest() {
        renderer.Resize(800, 600);
        core.useRenderer(&renderer);
        renderer.projection = perspective();
    }

    // One Render of the scene; the names of the calls it made, in order, with the markers' notes.
    std::vector<std::string> render(Scene& scene, Camera* camera = nullptr) {
        renderer.clearCalls();
        renderer.modelview = Facet::Matrix4();
        scene.Render(camera);
        return renderer.callNames();
    }
    // The markers' notes alone.
    std::vector<std::string> notes(Scene& scene, Camera* camera = nullptr) {
        std::vector<std::string> seen;
        for (const std::string& name : render(scene, camera)) {
            if (name.rfind("update ", 0) == 0 || name.rfind("draw ", 0) == 0) seen.push_back(name);
        }
        return seen;
    }
    static int indexOf(const std::vector<std::string>& names, const std::string& name) {
        for (size_t i = 0; i < names.size(); i++) {
            if (names[i] == name) return static_cast<int>(i);
        }
        return -1;
    }

    FacetTest::StubRenderer renderer;
    FacetTest::TestCore core;
};

} // namespace

TEST_F(SceneTest, ANewSceneRegistersAndDrawsThroughItsOwnCamera) {
    const std::vector<Scene*>& listed = core.getServices()->getSceneManager()->scenes;
    auto plain = std::make_unique<Scene>();
    Scene virtualScene(true);
    ASSERT_NE(plain->getDefaultCamera(), nullptr);
    EXPECT_EQ(plain->getActiveCamera(), plain->getDefaultCamera());
    EXPECT_TRUE(plain->isEnabled());
    EXPECT_FALSE(plain->isVirtual());
    EXPECT_TRUE(virtualScene.isVirtual());
    EXPECT_EQ(listed, std::vector<Scene*>{plain.get()});

    // The flag alone changes: registration stays as it was made.
    virtualScene.setVirtual(false);
    EXPECT_EQ(listed, std::vector<Scene*>{plain.get()});

    // The clear grey is the single-precision 0.13.
    EXPECT_EQ(plain->clearColor.r, static_cast<double>(0.13f));
    EXPECT_EQ(plain->ambientColor.r, 0.0);
    EXPECT_EQ(plain->ambientColor.a, 1.0);

    plain.reset();
    EXPECT_TRUE(listed.empty());
}

TEST_F(SceneTest, RenderUpdatesEveryTreeThenSetsUpAndDrawsInListOrder) {
    Scene scene;
    scene.useClearColor = true;
    scene.clearColor.setColor(0.25, 0.5, 0.75, 1);
    scene.ambientColor.setColor(0.1, 0.2, 0.3, 1);
    Marker first("first", renderer), second("second", renderer), child("child", renderer);
    first.addChild(&child);
    scene.addEntity(&first);
    scene.addEntity(&second);
    EXPECT_EQ(first.renderer, &renderer);
    EXPECT_EQ(child.renderer, &renderer);

    const std::vector<std::string> names = render(scene);
    const std::vector<std::string> expectedOrder = {
        "update first",    "update child",        "update second",       "setClearColor",
        "setAmbientColor", "multModelviewMatrix", "getProjectionMatrix", "getModelviewMatrix",
        "enableFog",       "setFogProperties",    "draw first",          "draw child",
        "draw second"};
    int previous = -1;
    for (const std::string& name : expectedOrder) {
        const int at = indexOf(names, name);
        EXPECT_GT(at, previous) << name << " out of order";
        previous = at;
    }
    EXPECT_EQ(indexOf(names, "setPerspectiveMode"), -1) << "perspective camera";
    EXPECT_EQ(renderer.clearColor.g, 0.5);
    EXPECT_EQ(renderer.ambientColor.b, 0.3);

    // An entity listed twice is updated and drawn twice; removeEntity takes one occurrence.
    scene.addEntity(&second);
    EXPECT_EQ(notes(scene),
              (std::vector<std::string>{"update first", "update child", "update second", "update second",
                                        "draw first", "draw child", "draw second", "draw second"}));
    scene.removeEntity(&second);
    EXPECT_EQ(scene.getNumEntities(), 2);
    scene.removeEntity(&second);
    scene.removeEntity(&second);
    EXPECT_EQ(scene.getNumEntities(), 1);
}

TEST_F(SceneTest, RenderWithoutAnyCameraDoesNothing) {
    Scene scene;
    Marker marker("marker", renderer);
    scene.addEntity(&marker);
    scene.setActiveCamera(nullptr);
    EXPECT_TRUE(render(scene).empty());

    // A camera given to Render serves in place of the active one.
    Camera other(&scene);
    EXPECT_EQ(notes(scene, &other), (std::vector<std::string>{"update marker", "draw marker"}));
}

TEST_F(SceneTest, AnOrthographicCameraSwitchesTheProjectionForItsRenderOnly) {
    Scene scene;
    scene.getDefaultCamera()->setOrthoMode(true, 12, 9);
    render(scene);
    const std::vector<std::string> texts = renderer.callTexts();
    const int ortho = indexOf(texts, "_setOrthoMode(12, 9)");
    ASSERT_GE(ortho, 0);
    EXPECT_LT(ortho, indexOf(renderer.callNames(), "multModelviewMatrix")) << "before the camera transform";
    EXPECT_EQ(texts.back(), "setPerspectiveMode()");
}

TEST_F(SceneTest, FogReachesTheRendererEveryFrameWithDensityZeroWhileOff) {
    Scene scene;
    render(scene);
    EXPECT_EQ(renderer.callTexts()[indexOf(renderer.callNames(), "setFogProperties")],
              "setFogProperties(0, 1, 1, 1, 1, 0, 0, 0)")
        << "unset fog fields start at 0";

    Facet::Color grey;
    grey.setColor(0.5, 0.5, 0.5, 1);
    scene.setFogProperties(Scene::FOG_EXP, grey, 0.2, 3, 40);
    render(scene);
    EXPECT_EQ(renderer.callTexts()[indexOf(renderer.callNames(), "setFogProperties")],
              "setFogProperties(1, 0.5, 0.5, 0.5, 1, 0, 3, 40)");
    EXPECT_EQ(renderer.callTexts()[indexOf(renderer.callNames(), "enableFog")], "enableFog(0)");

    scene.enableFog(true);
    render(scene);
    EXPECT_EQ(renderer.callTexts()[indexOf(renderer.callNames(), "setFogProperties")],
              "setFogProperties(1, 0.5, 0.5, 0.5, 1, 0.2, 3, 40)");
    EXPECT_EQ(renderer.callTexts()[indexOf(renderer.callNames(), "enableFog")], "enableFog(1)");

    // Lighting goes to the renderer at once, not with each frame.
    renderer.clearCalls();
    scene.enableLighting(true);
    EXPECT_EQ(renderer.callTexts(), std::vector<std::string>{"enableLighting(1)"});
    EXPECT_EQ(indexOf(render(scene), "enableLighting"), -1);
}

TEST_F(SceneTest, TopLevelEntitiesAreCulledByTheirStoredPositionAndRadius) {
    struct Case {
        const char* what;
        Vector3 position;
        double radius;
        bool culling;
        bool drawn;
    };
    const Case cases[] = {
        {"in front", {0, 0, -10}, 1, true, true},
        {"behind the camera", {0, 0, 10}, 1, true, false},
        {"radius 0 behind the camera", {0, 0, 10}, 0, true, true},
        {"negative radius behind the camera", {0, 0, 10}, -1, true, true},
        {"beyond the far plane", {0, 0, -102}, 1, true, false},
        {"far to the right", {50, 0, -10}, 1, true, false},
        {"behind the camera, culling off", {0, 0, 10}, 1, false, true},
        {"touching the near plane from outside", {0, 0, 0}, 1, true, false},
    };
    for (const Case& c : cases) {
        Scene scene;
        scene.getDefaultCamera()->frustumCulling = c.culling;
        Marker marker("marker", renderer, c.radius);
        marker.setPosition(c.position);
        scene.addEntity(&marker);
        EXPECT_EQ(indexOf(notes(scene), "draw marker") >= 0, c.drawn) << c.what;
    }
}

TEST_F(SceneTest, AnEntityUnderAParentIsTestedAtItsStoredPosition) {
    Scene scene;
    // Stored in view, but its parent carries it 40 units back, behind the camera: still drawn.
    SceneEntity farParent;
    farParent.setPosition(0, 0, 40);
    Marker carried("carried", renderer, 1);
    carried.setPosition(0, 0, -10);
    farParent.addChild(&carried);
    // Stored behind the camera, though its parent brings it into view: culled.
    SceneEntity nearParent;
    nearParent.setPosition(0, 0, -20);
    Marker brought("brought", renderer, 1);
    brought.setPosition(0, 0, 10);
    nearParent.addChild(&brought);
    scene.addEntity(&carried);
    scene.addEntity(&brought);

    const std::vector<std::string> seen = notes(scene);
    EXPECT_GE(indexOf(seen, "draw carried"), 0);
    EXPECT_EQ(indexOf(seen, "draw brought"), -1);
}

TEST_F(SceneTest, EnabledLightsReachTheRendererWithWorldPositionAndDirection) {
    Scene scene;
    SceneEntity holder;
    holder.setPosition(10, 0, 0);
    holder.setYaw(90);
    SceneLight turned(0, &scene, 2, 1, 0.5, 0.25);
    turned.setPosition(1, 2, 3);
    turned.setLightImportance(3);
    turned.setDiffuseLightColor(0.5, 0.6, 0.7);
    holder.addChild(&turned);
    SceneLight off(0, &scene, 1);
    off.enabled = false;
    scene.addLight(&turned);
    scene.addLight(&off);
    EXPECT_EQ(scene.getNumLights(), 2);
    EXPECT_EQ(scene.getNumEntities(), 2) << "a light is also an entity of the scene";
    EXPECT_EQ(scene.getNearestLight(Vector3(100, 100, 100)), &turned);

    render(scene);
    ASSERT_EQ(renderer.getNumLights(), 1) << "a disabled light is not handed over";
    ASSERT_EQ(renderer.areaLights.size(), 1u);
    const Facet::LightInfo& light = renderer.areaLights[0];
    // Its own position through its parent's matrix.
    const Vector3 expected = holder.getConcatenatedMatrix() * Vector3(1, 2, 3);
    EXPECT_NEAR(light.position.x, expected.x, 1e-9);
    EXPECT_NEAR(light.position.y, expected.y, 1e-9);
    EXPECT_NEAR(light.position.z, expected.z, 1e-9);
    // -z turned by the parent's yaw of 90 degrees.
    const Vector3 minusZ =
        holder.getConcatenatedMatrix() * Vector3(0, 0, -1) - holder.getConcatenatedMatrix() * Vector3();
    EXPECT_NEAR(light.dir.x, minusZ.x, 1e-6);
    EXPECT_NEAR(light.dir.z, minusZ.z, 1e-6);
    EXPECT_NEAR(std::fabs(light.dir.x), 1, 1e-6);
    EXPECT_EQ(light.lightImportance, 3);
    EXPECT_EQ(light.intensity, 2);
    EXPECT_EQ(light.linearAttenuation, 0.5);
    EXPECT_EQ(light.quadraticAttenuation, 0.25);
    EXPECT_EQ(light.color.y, 0.6);
    EXPECT_FALSE(light.shadowsEnabled);
    EXPECT_EQ(light.shadowMapTexture, nullptr);

    scene.removeLight(&turned);
    EXPECT_EQ(scene.getNumLights(), 1);
    EXPECT_EQ(scene.getNumEntities(), 1);
    scene.removeLight(&off);
    EXPECT_EQ(scene.getNearestLight(Vector3()), nullptr);
}

TEST_F(SceneTest, AShadowedSpotLightRendersItsDepthMapBeforeAnyEntityIsDrawn) {
    Scene scene;
    Marker marker("marker", renderer);
    scene.addEntity(&marker);
    SceneLight spot(1, &scene, 1);
    spot.enableShadows(true, 64);
    SceneLight area(0, &scene, 1);
    area.enableShadows(true, 64);
    scene.addLight(&spot);
    scene.addLight(&area);

    renderer.clearCalls();
    scene.Render();
    std::vector<std::string> bindings;
    int depthPass = -1, drawn = -1;
    for (size_t i = 0; i < renderer.calls.size(); i++) {
        const FacetTest::RendererCall& call = renderer.calls[i];
        if (call.name == "bindFrameBufferTexture" && call.object == spot.getZBufferTexture() && depthPass < 0)
            depthPass = static_cast<int>(i);
        if (call.name == "bindFrameBufferTexture" && call.object == area.getZBufferTexture())
            ADD_FAILURE() << "an area light gets no depth pass";
        if (call.name == "draw marker" && drawn < 0) drawn = static_cast<int>(i);
    }
    ASSERT_GE(depthPass, 0) << testing::PrintToString(renderer.callTexts());
    EXPECT_LT(depthPass, drawn);

    ASSERT_EQ(renderer.spotLights.size(), 1u);
    ASSERT_EQ(renderer.areaLights.size(), 1u);
    EXPECT_EQ(renderer.spotLights[0].shadowMapTexture.get(), spot.getZBufferTexture());
    // The light's view times the bias that maps -1..1 to 0..1.
    Facet::Matrix4 bias;
    bias.m[0][0] = bias.m[1][1] = bias.m[2][2] = 0.5;
    bias.m[3][0] = bias.m[3][1] = bias.m[3][2] = 0.5;
    const Facet::Matrix4 expected = spot.getLightViewMatrix() * bias;
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) EXPECT_EQ(renderer.spotLights[0].textureMatrix.m[r][c], expected.m[r][c]);
    }
    EXPECT_TRUE(renderer.areaLights[0].shadowsEnabled) << "the flag goes through unchanged";
    EXPECT_EQ(renderer.areaLights[0].shadowMapTexture, nullptr);
    EXPECT_EQ(renderer.areaLights[0].textureMatrix.m[3][0], 0) << "no texture matrix for an area light";
}

TEST_F(SceneTest, TheDepthPassDrawsOnlyShadowCastersWithFrontFacesCulledAndShadersOff) {
    Scene scene;
    Marker caster("caster", renderer), noShadow("noShadow", renderer), behind("behind", renderer, 1);
    noShadow.castShadows = false;
    behind.setPosition(0, 0, 10);
    scene.addEntity(&caster);
    scene.addEntity(&noShadow);
    scene.addEntity(&behind);
    // Each marker notes whether shaders were on when it was drawn.
    renderer.clearCalls();
    scene.RenderDepthOnly(scene.getDefaultCamera());
    const std::vector<std::string> names = renderer.callNames();
    EXPECT_EQ(names.front(), "cullFrontFaces");
    EXPECT_EQ(renderer.callTexts().front(), "cullFrontFaces(1)");
    EXPECT_EQ(renderer.callTexts().back(), "cullFrontFaces(0)");
    EXPECT_LT(indexOf(names, "setTexture"), indexOf(names, "draw caster"));
    EXPECT_EQ(indexOf(names, "draw noShadow"), -1);
    EXPECT_EQ(indexOf(names, "draw behind"), -1) << "culled like in Render";
    EXPECT_EQ(indexOf(names, "update caster"), -1) << "nothing is updated";
    EXPECT_EQ(indexOf(names, "setFogProperties"), -1);
    EXPECT_TRUE(renderer.shadersEnabled);
}

TEST_F(SceneTest, DestructionDeletesEachOwnedEntityOnceAndTheDefaultCamera) {
    int deletions = 0;
    std::weak_ptr<const void> camera;
    {
        auto scene = std::make_unique<Scene>();
        scene->ownsChildren = true;
        camera = scene->getDefaultCamera()->getLifetime();
        // Another camera active: the default one is still the scene's to delete.
        Camera other(scene.get());
        scene->setActiveCamera(&other);

        auto* twice = new Counted(deletions);
        auto* parent = new Counted(deletions);
        auto* child = new Counted(deletions);
        parent->ownsChildren = true;
        parent->addChild(child);
        scene->addEntity(twice);
        scene->addEntity(parent);
        scene->addEntity(twice);
        // Listed after its parent, which deletes it first.
        scene->addEntity(child);
        scene.reset();
        EXPECT_EQ(deletions, 3);
        EXPECT_TRUE(camera.expired());
    }

    // The default camera listed as an entity too is deleted once.
    {
        Scene scene;
        scene.ownsChildren = true;
        scene.addEntity(scene.getDefaultCamera());
    }

    // Without ownsChildren nothing listed is deleted; without ownsCamera the camera stays.
    Counted kept(deletions);
    Camera* defaultCamera = nullptr;
    {
        Scene scene;
        scene.ownsCamera = false;
        defaultCamera = scene.getDefaultCamera();
        scene.addEntity(&kept);
    }
    EXPECT_EQ(deletions, 3);
    delete defaultCamera;
}

TEST_F(SceneTest, CustomEntitiesAreFoundByTypeName) {
    // The scene file fills the custom entities; a derived scene stands in for it here.
    class FilledScene : public Scene {
    public:
        void add(SceneEntity* entity) { customEntities.push_back(entity); }
    };
    FilledScene scene;
    SceneEntity a, b, c;
    a.custEntityType = "door";
    b.custEntityType = "lamp";
    c.custEntityType = "door";
    scene.add(&a);
    scene.add(&b);
    scene.add(&c);
    EXPECT_EQ(scene.getCustomEntityByType("door"), &a);
    EXPECT_EQ(scene.getCustomEntityByType("doo"), nullptr);
    EXPECT_EQ(scene.getCustomEntitiesByType("door"), (std::vector<SceneEntity*>{&a, &c}));
    EXPECT_EQ(scene.getEntityAtScreenPosition(1, 1), nullptr);
    EXPECT_EQ(scene.getEntity(5), nullptr);
    EXPECT_EQ(scene.getLight(-1), nullptr);
}

// An entity, a light, cameras and scene-file entries deleted while the scene still names them: the
// scene forgets each, so the next frame reads none of them (the sanitizer build checks the reads).
TEST_F(SceneTest, EntitiesDeletedWhileListedLeaveEveryList) {
    // A scene file fills the static geometry and the custom entities; a derived scene stands in.
    class FilledScene : public Scene {
    public:
        void addFromFile(Facet::SceneMesh* mesh, SceneEntity* custom) {
            staticGeometry.push_back(mesh);
            addEntity(mesh);
            customEntities.push_back(custom);
        }
    };
    FilledScene scene;
    scene.ownsChildren = true;
    auto* kept = new Marker("kept", renderer);
    auto* gone = new Marker("gone", renderer);
    auto* light = new SceneLight(0, &scene, 1);
    auto* mesh = new Facet::SceneMesh(0);
    auto* custom = new SceneEntity();
    custom->custEntityType = "door";
    scene.addEntity(gone);
    scene.addEntity(kept);
    scene.addEntity(gone);
    scene.addLight(light);
    scene.addFromFile(mesh, custom);
    auto* camera = new Camera(&scene);
    scene.setActiveCamera(camera);
    render(scene);

    delete gone;
    delete light;
    delete mesh;
    delete custom;
    EXPECT_EQ(notes(scene), (std::vector<std::string>{"update kept", "draw kept"}));
    EXPECT_EQ(renderer.getNumLights(), 0);
    EXPECT_EQ(scene.getNumEntities(), 1);
    EXPECT_EQ(scene.getEntity(0), kept);
    EXPECT_EQ(scene.getNumLights(), 0);
    EXPECT_EQ(scene.getNumStaticGeometry(), 0);
    EXPECT_EQ(scene.getCustomEntityByType("door"), nullptr);

    // The active camera deleted: nothing is drawn until another is set.
    delete camera;
    EXPECT_EQ(scene.getActiveCamera(), nullptr);
    EXPECT_TRUE(notes(scene).empty());
    scene.setActiveCamera(scene.getDefaultCamera());
    EXPECT_EQ(notes(scene), (std::vector<std::string>{"update kept", "draw kept"}));

    // An update that deletes the active camera and entities listed before and after it (itself
    // among them): the rest of the list is updated, and the frame ends before anything is drawn.
    class Deleter : public SceneEntity {
    public:
        void Update() override {
            std::vector<SceneEntity*> doomed;
            doomed.swap(victims);
            // Itself last: nothing of it is read after.
            for (SceneEntity* entity : doomed) delete entity;
        }
        std::vector<SceneEntity*> victims;
    };
    auto* deleter = new Deleter();
    auto* after = new Marker("after", renderer);
    scene.addEntity(deleter);
    scene.addEntity(after);
    auto* last = new Marker("last", renderer);
    scene.addEntity(last);
    deleter->victims = {kept, after, scene.getDefaultCamera(), deleter};
    EXPECT_EQ(notes(scene), (std::vector<std::string>{"update kept", "update last"}));
    EXPECT_EQ(scene.getNumEntities(), 1);
    EXPECT_EQ(scene.getDefaultCamera(), nullptr);
    EXPECT_EQ(scene.getActiveCamera(), nullptr);
    // The scene, owning its children and its camera, deletes nothing twice when it goes.
}

TEST_F(SceneTest, AnUpdateThatDeletesTheCameraGivenToRenderEndsTheFrameBeforeDrawing) {
    class CameraDeleter : public Marker {
    public:
        using Marker::Marker;
        void Update() override {
            Marker::Update();
            delete std::exchange(camera, nullptr);
        }
        Camera* camera = nullptr;
    };
    Scene scene;
    CameraDeleter deleter("deleter", renderer);
    Marker after("after", renderer);
    scene.addEntity(&deleter);
    scene.addEntity(&after);
    auto* camera = new Camera(&scene);
    deleter.camera = camera;
    EXPECT_EQ(notes(scene, camera), (std::vector<std::string>{"update deleter", "update after"}));
}

TEST_F(SceneTest, AnUpdateThatTakesOutEntitiesTogetherLeavesEveryOtherEntityUpdatedOnce) {
    // The middle entity takes out itself, one entity before it and one after it in one call.
    class Remover : public Marker {
    public:
        using Marker::Marker;
        void Update() override {
            Marker::Update();
            if (scene) std::exchange(scene, nullptr)->removeEntities(gone);
        }
        Scene* scene = nullptr;
        std::unordered_set<const SceneEntity*> gone;
    };
    Scene scene;
    Marker a("a", renderer), b("b", renderer), c("c", renderer), d("d", renderer);
    Remover remover("remover", renderer);
    for (SceneEntity* entity : std::initializer_list<SceneEntity*>{&a, &b, &remover, &c, &d})
        scene.addEntity(entity);
    remover.scene = &scene;
    remover.gone = {&a, &remover, &c};
    EXPECT_EQ(notes(scene), (std::vector<std::string>{"update a", "update b", "update remover", "update d",
                                                      "draw b", "draw d"}));
}

TEST_F(SceneTest, ASceneDeletedWhileScenesForgetAnEntityLeavesTheNextOneTold) {
    // Each scene notes when it hears of the entity's deletion; the second deletes the first then.
    class Noting : public Scene {
    public:
        Noting(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}
        void entityGone(SceneEntity* entity) override {
            if (entity == watched) log.push_back(name);
            if (act) std::exchange(act, nullptr)();
            Scene::entityGone(entity);
        }
        std::string name;
        std::vector<std::string>& log;
        const SceneEntity* watched = nullptr;
        std::function<void()> act;
    };
    std::vector<std::string> log;
    auto* first = new Noting("first", log);
    Noting second("second", log), third("third", log);
    auto* entity = new Marker("entity", renderer);
    third.addEntity(entity);
    first->watched = second.watched = third.watched = entity;
    second.act = [&] { delete first; };
    delete entity;
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(third.getNumEntities(), 0) << "the third scene forgot the entity";
}

TEST_F(SceneTest, AnEntityThatMovesItselfToTheEndInEveryUpdateIsUpdatedOncePerFrame) {
    // Taken out and added again on every update, up to a cap that ends a walk that would not end.
    class Mover : public Marker {
    public:
        using Marker::Marker;
        void Update() override {
            Marker::Update();
            if (++updates > 20) return;
            scene->removeEntity(this);
            scene->addEntity(this);
        }
        Scene* scene = nullptr;
        int updates = 0;
    };
    Scene scene;
    Marker a("a", renderer), b("b", renderer);
    Mover mover("mover", renderer);
    mover.scene = &scene;
    for (SceneEntity* entity : std::initializer_list<SceneEntity*>{&a, &mover, &b}) scene.addEntity(entity);
    EXPECT_EQ(notes(scene), (std::vector<std::string>{"update a", "update mover", "update b", "draw a",
                                                      "draw b", "draw mover"}));
}
