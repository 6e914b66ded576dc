// The scene manager and render textures on the recording renderer: which scenes a frame updates and
// draws, in which order, through which camera and into which texture, and what a render texture
// whose scene or camera is gone does.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ActsOnUpdate.h"
#include "FacetCamera.h"
#include "FacetCoreServices.h"
#include "FacetMaterial.h"
#include "FacetResourceManager.h"
#include "FacetScene.h"
#include "FacetSceneManager.h"
#include "FacetSceneRenderTexture.h"
#include "FacetShader.h"
#include "StubRenderer.h"
#include "TestCore.h"

using Facet::Camera;
using Facet::Scene;
using Facet::SceneManager;
using Facet::SceneRenderTexture;

namespace {

// A scene that notes its updates and renders (with the camera it was given) among the renderer's
// calls.
class NamedScene : public Scene {
public:
    // virtualScene goes straight to Scene; the tests show that virtual scenes are skipped by
    // Update and drawn only through render textures.
    NamedScene(std::string name, FacetTest::StubRenderer& log, bool virtualScene = false)
        : Scene(virtualScene), name(std::move(name)), log(log) {}
    // Logs "update <name>" into the renderer's own call list, with no arguments and a null object,
    // so scene steps and renderer calls share one ordered log.
    void Update() override { log.calls.push_back({"update " + name, {}, nullptr}); }
    // Logs "render <name>" with the given camera as the call's object, then runs the base Render
    // so that its renderer calls follow in the log.
    void Render(Camera* camera) override {
        log.calls.push_back({"render " + name, {}, camera});
        Scene::Render(camera);
    }
    std::string name;
    // A reference, so the renderer must outlive every NamedScene; the fixture's renderer is
    // created before any test-local scene.
    FacetTest::StubRenderer& log;
};

// A named scene that runs a function once in its update.
using Acting = FacetTest::ActsOnUpdate<NamedScene>;

// Notes the viewport size with each viewport change.
class ViewportRenderer : public FacetTest::StubRenderer {
public:
    // Records the renderer's current viewport size as the two arguments; seen() turns them into
    // "viewport WxH".
    void resetViewport() override { record("resetViewport", {viewportWidth, viewportHeight}); }
};

class SceneManagerTest : public testing::Test {
protected:
    SceneManagerTest() {
        renderer.Resize(800, 600);
        core.useRenderer(&renderer);
        // This is the core's own manager, so scenes built in a test appear in its frames without
        // calling addScene, as the first test shows.
        manager = core.getServices()->getSceneManager();
    }

    // The scenes' notes, the identity loads, the viewport sizes and the framebuffer switches of one
    // call of step, in order.
    template <typename Step> std::vector<std::string> seen(Step step) {
        // Cleared first, so the result holds only what step caused.
        renderer.clearCalls();
        step();
        std::vector<std::string> out;
        for (const FacetTest::RendererCall& call : renderer.calls) {
            // rfind(prefix, 0) == 0 is a prefix test: any call whose name begins with "update " or
            // "render " is kept by name.
            if (call.name.rfind("update ", 0) == 0 || call.name.rfind("render ", 0) == 0 ||
                call.name == "loadIdentity" || call.name == "unbindFramebuffers" ||
                call.name == "clearScreen") {
                out.push_back(call.name);
            } else if (call.name == "resetViewport") {
                out.push_back("viewport " + std::to_string(int(call.args[0])) + "x" +
                              std::to_string(int(call.args[1])));
            } else if (call.name == "bindFrameBufferTexture") {
                // Only tells whether a framebuffer texture or null was bound; objectsOf gives the
                // actual texture pointers.
                out.push_back(call.object == nullptr ? "bind null" : "bind");
            }
        }
        return out;
    }
    std::vector<std::string> frame() {
        return seen([this] { manager->Update(); });
    }
    std::vector<std::string> virtualFrame() {
        return seen([this] { manager->UpdateVirtual(); });
    }

    // The objects of the calls named name, in order.
    std::vector<const void*> objectsOf(const std::string& name) const {
        std::vector<const void*> out;
        for (const FacetTest::RendererCall& call : renderer.calls) {
            if (call.name == name) out.push_back(call.object);
        }
        return out;
    }

    // The viewport-recording subclass, so that seen() can report viewport sizes.
    ViewportRenderer renderer;
    FacetTest::TestCore core;
    SceneManager* manager;
};

} // namespace

TEST_F(SceneManagerTest, UpdateDrawsEachEnabledNonVirtualSceneInListOrder) {
    NamedScene first("first", renderer), off("off", renderer), offscreen("offscreen", renderer, true),
        last("last", renderer);
    off.setEnabled(false);
    // Added by hand, a virtual scene is still skipped.
    manager->addScene(&offscreen);
    // Each drawn scene gets its own loadIdentity before its update. off is disabled and offscreen
    // is virtual, so both are missing.
    EXPECT_EQ(frame(), (std::vector<std::string>{"loadIdentity", "update first", "render first",
                                                 "loadIdentity", "update last", "render last"}));
    // Update passes a null camera to Render; a scene given null draws with its own camera.
    EXPECT_EQ(objectsOf("render first"), std::vector<const void*>{nullptr}) << "Render is given no camera";

    // Added twice, drawn twice; one removeScene removes both.
    manager->addScene(&first);
    EXPECT_EQ(frame(), (std::vector<std::string>{"loadIdentity", "update first", "render first",
                                                 "loadIdentity", "update last", "render last", "loadIdentity",
                                                 "update first", "render first"}));
    // One removeScene removes both of first's entries, so only last remains.
    manager->removeScene(&first);
    manager->removeScene(&offscreen);
    EXPECT_EQ(frame(), (std::vector<std::string>{"loadIdentity", "update last", "render last"}));
    // Lists first again, as it was before the removals.
    manager->addScene(&first);
}

TEST_F(SceneManagerTest, AnUpdateThatDeletesAListedSceneLeavesEveryOtherSceneDrawnOnce) {
    enum Deleted { EARLIER, ITSELF, LATER };
    // Indexed by Deleted. With EARLIER, first has already drawn, so all three appear. With ITSELF,
    // second's render is missing but third still draws. With LATER, third never appears.
    const std::vector<std::string> expected[] = {
        {"loadIdentity", "update first", "render first", "loadIdentity", "update second", "render second",
         "loadIdentity", "update third", "render third"},
        {"loadIdentity", "update first", "render first", "loadIdentity", "update second", "loadIdentity",
         "update third", "render third"},
        {"loadIdentity", "update first", "render first", "loadIdentity", "update second", "render second"},
    };
    for (Deleted deleted : {EARLIER, ITSELF, LATER}) {
        auto* first = new NamedScene("first", renderer);
        auto* second = new Acting("second", renderer);
        auto* third = new NamedScene("third", renderer);
        Scene* victim = deleted == EARLIER ? first : deleted == ITSELF ? second : third;
        // Runs inside second's update, so the deletion happens while the manager is partway
        // through its scene list.
        second->act = [victim] { delete victim; };
        // Streaming the enum labels a failure with its case number.
        EXPECT_EQ(frame(), expected[deleted]) << deleted;
        // The victim was already deleted by act, so only the others are freed here.
        for (Scene* scene : {static_cast<Scene*>(first), static_cast<Scene*>(second), static_cast<Scene*>(third)})
            if (scene != victim) delete scene;
    }
}

TEST_F(SceneManagerTest, AnActiveCameraWithAPostFilterDrawsTheSceneThroughIt) {
    // Builds a material named "invert" with one fixed shader and registers it as a resource, so
    // setPostFilter can find it by name.
    auto* material = new Facet::Material("invert");
    material->setResourceName("invert");
    auto* shader = new Facet::FixedShader();
    material->addShader(shader, shader->createBinding());
    material->takeShaderOwnership(shader);
    core.getServices()->getResourceManager()->addResource(material);

    NamedScene scene("filtered", renderer);
    scene.getDefaultCamera()->setPostFilter("invert");
    const std::vector<std::string> calls = frame();
    // With a post filter, the scene draws into a bound framebuffer texture sized to the 800x600
    // viewport. Then the framebuffers are unbound, the screen is cleared and the filtered result
    // is drawn, ending with two identity loads.
    EXPECT_EQ(calls, (std::vector<std::string>{"loadIdentity", "update filtered", "viewport 800x600", "bind",
                                               "render filtered", "unbindFramebuffers", "viewport 800x600",
                                               "clearScreen", "loadIdentity", "loadIdentity"}));
    // The camera that renders is the scene's default camera, not null as in a plain frame.
    EXPECT_EQ(objectsOf("render filtered"), std::vector<const void*>{scene.getDefaultCamera()});

    // Without an active camera the scene still updates and draws nothing.
    scene.setActiveCamera(nullptr);
    // There is no bind or viewport change, and the scene's Render still runs.
    EXPECT_EQ(frame(), (std::vector<std::string>{"loadIdentity", "update filtered", "render filtered"}));
}

TEST_F(SceneManagerTest, RenderTexturesDrawTheirScenesThroughTheirCamerasBeforeTheScreen) {
    NamedScene offscreen("offscreen", renderer, true), onscreen("onscreen", renderer);
    Camera other(&onscreen);
    // Cleared so callTexts() indices count from the first texture's construction.
    renderer.clearCalls();
    SceneRenderTexture twiceA(&offscreen, offscreen.getDefaultCamera(), 64, 32);
    SceneRenderTexture twiceB(&offscreen, offscreen.getDefaultCamera(), 16, 16);
    SceneRenderTexture shown(&onscreen, &other, 128, 64, true);
    // The trailing true in shown's constructor reaches createRenderTextures as its third argument.
    EXPECT_EQ(renderer.callTexts()[4], "createRenderTextures(128, 64, 1)");
    // Each texture registers itself with the manager in construction order, including two textures
    // that share one scene and camera.
    EXPECT_EQ(manager->renderTextures, (std::vector<SceneRenderTexture*>{&twiceA, &twiceB, &shown}));

    // A virtual scene is updated once for each texture; a non-virtual one is left to Update.
    const std::vector<std::string> rendered = virtualFrame();
    // For each texture in registration order: set the viewport to the texture size, load the
    // identity, update the scene only if it is virtual, bind, render, unbind, clear and load the
    // identity again. The viewport then goes back to 800x600. offscreen is updated twice, once per
    // texture; onscreen is never updated here.
    EXPECT_EQ(rendered, (std::vector<std::string>{"viewport 64x32",
                                                  "loadIdentity",
                                                  "update offscreen",
                                                  "bind",
                                                  "render offscreen",
                                                  "unbindFramebuffers",
                                                  "clearScreen",
                                                  "loadIdentity",
                                                  "viewport 16x16",
                                                  "loadIdentity",
                                                  "update offscreen",
                                                  "bind",
                                                  "render offscreen",
                                                  "unbindFramebuffers",
                                                  "clearScreen",
                                                  "loadIdentity",
                                                  "viewport 128x64",
                                                  "loadIdentity",
                                                  "bind",
                                                  "render onscreen",
                                                  "unbindFramebuffers",
                                                  "clearScreen",
                                                  "loadIdentity",
                                                  "viewport 800x600"}));
    // The bound objects are each texture's target texture, in registration order.
    EXPECT_EQ(objectsOf("bindFrameBufferTexture"),
              (std::vector<const void*>{twiceA.getTargetTexture(), twiceB.getTargetTexture(),
                                        shown.getTargetTexture()}));
    // Renders through the camera given to the texture, not through onscreen's default camera.
    EXPECT_EQ(objectsOf("render onscreen"), std::vector<const void*>{&other}) << "the texture's camera";
    EXPECT_EQ(shown.getTargetTexture()->getWidth(), 128);

    // The on-screen scene is updated once per frame, by Update.
    EXPECT_EQ(frame(), (std::vector<std::string>{"loadIdentity", "update onscreen", "render onscreen"}));
}

TEST_F(SceneManagerTest, AnUpdateThatDeletesARenderTextureOrItsCameraLeavesEveryOtherTextureDrawnOnce) {
    // The second texture's scene deletes one texture, or its own camera, in its update.
    enum Deleted { EARLIER, ITSELF, ITS_CAMERA, LATER };
    // Indexed by Deleted. ITSELF and ITS_CAMERA both drop second's render but keep third. LATER
    // removes third before its turn.
    const std::vector<std::string> expected[] = {
        {"update first", "render first", "update second", "render second", "update third", "render third"},
        {"update first", "render first", "update second", "update third", "render third"},
        {"update first", "render first", "update second", "update third", "render third"},
        {"update first", "render first", "update second", "render second"},
    };
    for (Deleted deleted : {EARLIER, ITSELF, ITS_CAMERA, LATER}) {
        NamedScene first("first", renderer, true), third("third", renderer, true);
        Acting second("second", renderer, true);
        // On the heap, so act can delete it during the frame.
        auto* camera = new Camera(&second);
        SceneRenderTexture* textures[] = {new SceneRenderTexture(&first, first.getDefaultCamera(), 8, 8),
                                          new SceneRenderTexture(&second, camera, 8, 8),
                                          new SceneRenderTexture(&third, third.getDefaultCamera(), 8, 8)};
        // std::exchange nulls the deleted pointer, so the cleanup below deletes null instead of
        // freeing it again.
        second.act = [&] {
            if (deleted == ITS_CAMERA)
                delete std::exchange(camera, nullptr);
            else
                delete std::exchange(textures[deleted == EARLIER ? 0 : deleted == ITSELF ? 1 : 2], nullptr);
        };
        std::vector<std::string> drawn = virtualFrame();
        // Keeps only the update and render notes, because the viewport and bind entries vary with
        // which texture is gone.
        drawn.erase(std::remove_if(drawn.begin(), drawn.end(),
                                   [](const std::string& call) {
                                       return call.rfind("update ", 0) != 0 && call.rfind("render ", 0) != 0;
                                   }),
                    drawn.end());
        EXPECT_EQ(drawn, expected[deleted]) << deleted;
        // Deleting the nulled entry is a no-op; each remaining texture unregisters itself as it
        // goes.
        for (SceneRenderTexture* texture : textures) delete texture;
        delete camera;
    }
}

TEST_F(SceneManagerTest, WithoutRenderTexturesUpdateVirtualOnlySetsTheViewport) {
    // A 10x10 viewport set beforehand is replaced by the renderer's 800x600 size, so UpdateVirtual
    // resets the viewport even with nothing to draw.
    renderer.setViewportSize(10, 10);
    EXPECT_EQ(virtualFrame(), std::vector<std::string>{"viewport 800x600"});
}

TEST_F(SceneManagerTest, ARenderTextureWhoseSceneOrCameraIsGoneIsNotDrawn) {
    NamedScene kept("kept", renderer, true);
    auto lostScene = std::make_unique<NamedScene>("lostScene", renderer, true);
    auto lostCamera = std::make_unique<Camera>(&kept);
    SceneRenderTexture ofLostScene(lostScene.get(), kept.getDefaultCamera(), 8, 8);
    SceneRenderTexture ofLostCamera(&kept, lostCamera.get(), 8, 8);
    // The default camera goes with its scene.
    SceneRenderTexture ofLostDefaultCamera(&kept, lostScene->getDefaultCamera(), 8, 8);
    lostScene.reset();
    lostCamera.reset();

    // None of the three textures is drawn: each has lost its scene or its camera, so only the
    // closing viewport reset shows.
    EXPECT_EQ(virtualFrame(), std::vector<std::string>{"viewport 800x600"});
    EXPECT_EQ(manager->renderTextures.size(), 3u) << "they stay registered until destroyed";
    // A script that reads them back gets null for the gone ones, never the freed object.
    EXPECT_EQ(ofLostScene.getTargetScene(), nullptr);
    // Losing the scene does not clear a camera that is still alive.
    EXPECT_EQ(ofLostScene.getTargetCamera(), kept.getDefaultCamera());
    EXPECT_EQ(ofLostCamera.getTargetCamera(), nullptr);
    EXPECT_EQ(ofLostDefaultCamera.getTargetCamera(), nullptr);
}

TEST_F(SceneManagerTest, DestroyingARenderTextureUnregistersItAndDestroysItsTextures) {
    Scene scene(true);
    auto texture = std::make_unique<SceneRenderTexture>(&scene, scene.getDefaultCamera(), 8, 8);
    // The target, filter colour buffer and filter depth buffer textures, as made by the
    // constructor.
    const std::vector<const void*> made = {texture->getTargetTexture(),
                                           texture->getFilterColorBufferTexture(),
                                           texture->getFilterZBufferTexture()};
    // Cleared so that only destroyTexture calls from the destruction are counted.
    renderer.clearCalls();
    texture.reset();
    EXPECT_TRUE(manager->renderTextures.empty());
    // Four textures are destroyed; the three kept above appear at positions 0, 2 and 3.
    const std::vector<const void*> destroyed = objectsOf("destroyTexture");
    ASSERT_EQ(destroyed.size(), 4u);
    EXPECT_EQ(destroyed[0], made[0]);
    EXPECT_EQ(destroyed[2], made[1]);
    EXPECT_EQ(destroyed[3], made[2]);
}

TEST_F(SceneManagerTest, TheManagerDeletesTheScenesStillListedOnce) {
    // A separate manager from the core's, so its deletion affects only the scenes added to it.
    auto* own = new SceneManager();
    auto* scene = new Scene(true);
    // A weak handle on the scene's lifetime, which shows whether the scene was deleted without
    // touching freed memory.
    std::weak_ptr<const void> alive = scene->getLifetime();
    own->addScene(scene);
    // Listed twice, yet deleting the manager frees the scene only once.
    own->addScene(scene);
    delete own;
    EXPECT_TRUE(alive.expired());
}
