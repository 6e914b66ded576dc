// The camera on the recording renderer: its transform and field of view, the frustum planes and the
// sphere test, and post filters: their bindings and the passes drawFilter sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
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
#include "FacetSceneEntity.h"
#include "FacetSceneRenderTexture.h"
#include "FacetShader.h"
#include "StubRenderer.h"
#include "TestCore.h"

using Facet::Camera;
using Facet::Scene;
using Facet::Vector3;

namespace {

// A camera whose planes and bindings the tests read.
class OpenCamera : public Camera {
public:
    using Camera::Camera;
    using Camera::filterShaderBindings;
    using Camera::frustumPlanes;
};

// A binding that keeps its textures by name, as a module shader's binding does.
class KeepingBinding : public Facet::ShaderBinding {
public:
    using Facet::ShaderBinding::ShaderBinding;
    // A name never added, or since cleared, yields nullptr. The key is a std::string copy of the
    // name.
    Facet::Texture* getTexture(const Facet::String& name) override {
        auto it = textures.find(name.c_str());
        return it == textures.end() ? nullptr : it->second;
    }
    // Clearing a name that isn't there leaves the map unchanged.
    void clearTexture(const Facet::String& name) override { textures.erase(name.c_str()); }
    // Adding under an existing name replaces the texture stored there.
    void addTexture(const Facet::String& name, Facet::Texture* texture) override {
        textures[name.c_str()] = texture;
    }
    // Read directly by the tests to see which textures the camera handed to each binding.
    std::map<std::string, Facet::Texture*> textures;
};

// Every binding this shader makes is a KeepingBinding, so the camera's filter bindings record
// their textures.
class KeepingShader : public Facet::Shader {
public:
    KeepingShader() : Facet::Shader(MODULE_SHADER) {}
    Facet::ShaderBinding* createBinding() override { return new KeepingBinding(this); }
};

// The projection of a 45 degree field of view, aspect 4:3, near 1, far 100, in the row-vector layout.
Facet::Matrix4 perspective() {
    // t is the cotangent of half the field of view, about 2.414 for 45 degrees.
    const double n = 1, f = 100, t = 1 / std::tan(45.0 / 2 * M_PI / 180), aspect = 4.0 / 3.0;
    Facet::Matrix4 p;
    p.m[0][0] = t / aspect;
    p.m[1][1] = t;
    p.m[2][2] = (f + n) / (n - f);
    // Copies -z into w, so the divide by w gives the perspective. It sits at [2][3] rather than
    // [3][2] because the layout is row-vector.
    p.m[2][3] = -1;
    p.m[3][2] = 2 * f * n / (n - f);
    p.m[3][3] = 0;
    return p;
}

class CameraTest : public testing::Test {
protected:
    CameraTest() {
        // The renderer is 800 x 600, the size the final screen pass draws at. The screen textures
        // are expected at 640 x 480 instead.
        renderer.Resize(800, 600);
        core.useRenderer(&renderer);
        // buildFrustrumPlanes combines this projection with the modelview, so the expected planes
        // follow from it.
        renderer.projection = perspective();
    }

    // A material of count shaders registered under name; the second shader (when there is one)
    // writes into an output target of 32 x 16.
    Facet::Material* material(const char* name, int count) {
        auto* made = new Facet::Material(name);
        made->setResourceName(name);
        for (int i = 0; i < count; i++) {
            auto* shader = new KeepingShader();
            Facet::ShaderBinding* binding = shader->createBinding();
            // Only the first of two or more shaders gets the output target. A single shader gets
            // none and draws straight to the screen.
            if (i == 0 && count > 1) {
                auto* target = new Facet::RenderTargetBinding();
                target->mode = Facet::RenderTargetBinding::MODE_OUT;
                target->texture = &outTarget;
                target->width = 32;
                target->height = 16;
                binding->addRenderTargetBinding(target);
            }
            made->addShader(shader, binding);
            made->takeShaderOwnership(shader);
        }
        core.getServices()->getResourceManager()->addResource(made);
        return made;
    }

    FacetTest::StubRenderer renderer;
    FacetTest::TestCore core;
    // Matches the 32 x 16 given to the target binding. The drawFilter test checks that this exact
    // object is bound for the first pass.
    FacetTest::StubTexture outTarget{32, 16, nullptr, true, false, 1};
};

void expectPlane(const double* plane, std::vector<double> expected, const char* what) {
    // Checks a, b, c and d of one plane within 1e-12, naming the component that differs.
    for (int k = 0; k < 4; k++) EXPECT_NEAR(plane[k], expected[k], 1e-12) << what << " component " << k;
}

} // namespace

TEST_F(CameraTest, ANewCameraHasItsDefaultsAndLeavesTheFieldOfViewAlone) {
    Scene scene;
    OpenCamera camera(&scene);
    EXPECT_TRUE(camera.frustumCulling);
    EXPECT_EQ(camera.getFOV(), 45);
    EXPECT_EQ(camera.getExposureLevel(), 1);
    EXPECT_FALSE(camera.getOrthoMode());
    EXPECT_EQ(camera.getOrthoSizeX(), 0);
    EXPECT_FALSE(camera.hasFilterShader());
    // Before buildFrustrumPlanes runs, all six planes are zero.
    for (const double* plane : camera.frustumPlanes) expectPlane(plane, {0, 0, 0, 0}, "unbuilt");

    renderer.setFOV(70);
    renderer.clearCalls();
    camera.setExposureLevel(2.5);
    camera.doCameraTransform();
    // A camera whose FOV was never set leaves the renderer's value alone and does not reset the
    // viewport.
    EXPECT_EQ(renderer.fov, 70);
    for (const std::string& name : renderer.callNames()) EXPECT_NE(name, "resetViewport");
    EXPECT_EQ(renderer.exposureLevel, 2.5);

    camera.setFOV(60);
    // Once set, the camera's FOV is applied again each frame, overriding what the renderer was
    // given in between.
    for (int frame = 0; frame < 2; frame++) {
        renderer.setFOV(70);
        camera.doCameraTransform();
        EXPECT_EQ(renderer.fov, 60) << "frame " << frame;
    }
}

TEST_F(CameraTest, TheCameraTransformMovesTheWorldIntoCameraSpace) {
    Scene scene;
    Camera camera(&scene);
    camera.setPosition(3, 4, 5);
    camera.setYaw(30);
    renderer.clearCalls();
    camera.doCameraTransform();

    // A point of the world seen from the camera: the camera's own position becomes the origin.
    const Vector3 seen = renderer.modelview * Vector3(3, 4, 5);
    EXPECT_NEAR(seen.x, 0, 1e-12);
    EXPECT_NEAR(seen.y, 0, 1e-12);
    EXPECT_NEAR(seen.z, 0, 1e-12);
    const Facet::Matrix4 world = camera.getConcatenatedMatrix();
    for (int r = 0; r < 4; r++) {
        // The renderer's camera matrix must equal the camera's concatenated matrix entry for
        // entry.
        for (int c = 0; c < 4; c++) EXPECT_EQ(renderer.getCameraMatrix().m[r][c], world.m[r][c]);
    }
}

TEST_F(CameraTest, FrustumPlanesComeFromModelviewTimesProjection) {
    Scene scene;
    OpenCamera camera(&scene);
    camera.buildFrustrumPlanes();
    // Side planes of a 45 degree view at aspect 4:3; near at z = -1, far at z = -100.
    const double t = 1 / std::tan(45.0 / 2 * M_PI / 180), sx = t / (4.0 / 3.0);
    const double lx = std::sqrt(sx * sx + 1), ly = std::sqrt(t * t + 1);
    // With an identity modelview, the side planes pass through the eye (d = 0). Each is normalised
    // by the length of its (a, b, c).
    expectPlane(camera.frustumPlanes[Camera::PLANE_RIGHT], {-sx / lx, 0, -1 / lx, 0}, "right");
    expectPlane(camera.frustumPlanes[Camera::PLANE_LEFT], {sx / lx, 0, -1 / lx, 0}, "left");
    expectPlane(camera.frustumPlanes[Camera::PLANE_BOTTOM], {0, t / ly, -1 / ly, 0}, "bottom");
    expectPlane(camera.frustumPlanes[Camera::PLANE_TOP], {0, -t / ly, -1 / ly, 0}, "top");
    expectPlane(camera.frustumPlanes[Camera::PLANE_FAR], {0, 0, 1, 100}, "far");
    // Near (0,0,-1,-1) is positive only for z < -1. Far (0,0,1,100) is positive only for z > -100.
    expectPlane(camera.frustumPlanes[Camera::PLANE_NEAR], {0, 0, -1, -1}, "near");

    // Built after the camera transform, the planes are in world space.
    camera.setPosition(0, 0, 5);
    camera.doCameraTransform();
    camera.buildFrustrumPlanes();
    // With the eye moved to z = 5, near becomes -z + 4 and far becomes z + 95.
    expectPlane(camera.frustumPlanes[Camera::PLANE_NEAR], {0, 0, -1, 4}, "near, camera at z = 5");
    expectPlane(camera.frustumPlanes[Camera::PLANE_FAR], {0, 0, 1, 95}, "far, camera at z = 5");
}

TEST_F(CameraTest, SphereTestAgainstThePlanes) {
    Scene scene;
    Camera camera(&scene);
    camera.buildFrustrumPlanes();
    struct Case {
        const char* what;
        Vector3 center;
        double radius;
        bool inside;
    };
    // The cases fit a sphere counting as inside only when, for every plane, the signed distance
    // plus the radius is strictly positive. For a unit sphere at the origin the near distance is
    // -1, and -1 + 1 = 0 fails. At -100.5 the far distance is -0.5, and -0.5 + 1 = 0.5 passes.
    const Case cases[] = {
        {"on the view axis between near and far", {0, 0, -10}, 1, true},
        {"10 units behind the camera", {0, 0, 10}, 1, false},
        {"touching the near plane from outside", {0, 0, 0}, 1, false},
        {"overlapping the near plane", {0, 0, -0.5}, 1, true},
        {"beyond the far plane", {0, 0, -101.5}, 1, false},
        {"overlapping the far plane", {0, 0, -100.5}, 1, true},
        {"radius 0 on the near plane", {0, 0, -1}, 0, false},
        {"radius 0 just inside", {0, 0, -1.001}, 0, true},
    };
    for (const Case& c : cases) EXPECT_EQ(camera.isSphereInFrustrum(c.center, c.radius), c.inside) << c.what;

    Facet::SceneEntity onPlane;
    onPlane.setPosition(0, 0, -1);
    // An entity on the near plane with its default bounding radius is not seen, like the radius-0
    // case above.
    EXPECT_FALSE(camera.canSee(&onPlane));
    Facet::SceneEntity behind;
    behind.setPosition(0, 0, 50);
    behind.setBBoxRadius(2);
    EXPECT_FALSE(camera.canSee(&behind));

    // With culling off, every sphere and entity counts as visible.
    camera.frustumCulling = false;
    for (const Case& c : cases) EXPECT_TRUE(camera.isSphereInFrustrum(c.center, c.radius)) << c.what;
    EXPECT_TRUE(camera.canSee(&behind));
}

TEST_F(CameraTest, APostFilterBindsTheSceneImageToItsFirstPassAndExposureToAll) {
    Scene scene;
    OpenCamera camera(&scene);
    Facet::Material* three = material("three", 3);
    renderer.clearCalls();
    camera.setPostFilter("three");
    ASSERT_TRUE(camera.hasFilterShader());
    EXPECT_EQ(camera.getScreenShaderMaterial(), three);
    // The screen textures at the core's resolution, once.
    EXPECT_EQ(renderer.callTexts(), std::vector<std::string>{"createRenderTextures(640, 480, 0)"});

    ASSERT_EQ(camera.filterShaderBindings.size(), 3u);
    for (size_t i = 0; i < 3; i++) {
        auto* binding = static_cast<KeepingBinding*>(camera.filterShaderBindings[i]);
        // Only the first pass receives the scene images, as screenColorBuffer and
        // screenDepthBuffer. The later passes receive nothing.
        EXPECT_EQ(binding->textures.size(), i == 0 ? 2u : 0u) << "binding " << i;
        Facet::LocalShaderParam* exposure = binding->getLocalParamByName("exposure");
        ASSERT_NE(exposure, nullptr) << "binding " << i;
        // Each binding's exposure parameter holds a double, and setExposureLevel writes into it.
        camera.setExposureLevel(0.25 * double(i + 1));
        EXPECT_EQ(*static_cast<double*>(exposure->data), 0.25 * double(i + 1));
    }
    auto* first = static_cast<KeepingBinding*>(camera.filterShaderBindings[0]);
    EXPECT_NE(first->textures["screenColorBuffer"], nullptr);
    EXPECT_NE(first->textures["screenDepthBuffer"], nullptr);

    // A second filter replaces the bindings of the first and keeps the textures.
    material("one", 1);
    renderer.clearCalls();
    camera.setPostFilter("one");
    EXPECT_EQ(camera.filterShaderBindings.size(), 1u);
    // Replacing the filter makes no renderer call, so the screen textures are not created again.
    EXPECT_TRUE(renderer.calls.empty());

    // Unknown names, null and shaderless materials change nothing.
    camera.setPostFilter("none");
    camera.createPostFilter(nullptr);
    Facet::Material empty("empty");
    camera.createPostFilter(&empty);
    EXPECT_EQ(camera.filterShaderBindings.size(), 1u);

    camera.removePostFilter();
    EXPECT_FALSE(camera.hasFilterShader());
    EXPECT_EQ(camera.getScreenShaderMaterial(), nullptr);
    // Removing the filter drops the material and leaves the old bindings in place.
    EXPECT_EQ(camera.filterShaderBindings.size(), 1u) << "bindings stay";
}

TEST_F(CameraTest, DrawFilterRendersTheSceneThenRunsThePasses) {
    Scene scene;
    Camera& camera = *scene.getDefaultCamera();
    // Called before any filter is set; the test needs only that it returns.
    camera.drawFilter();
    material("two", 2);
    camera.setPostFilter("two");

    renderer.clearCalls();
    camera.drawFilter();
    const std::vector<std::string> toScreen = {
        "resetViewport()", "bindFrameBufferTexture()",
        // The scene's Render through this camera.
        "setAmbientColor(0, 0, 0)", "multModelviewMatrix", "getProjectionMatrix()", "getModelviewMatrix()",
        "enableFog(0)", "setFogProperties(0, 1, 1, 1, 1, 0, 0, 0)", "unbindFramebuffers()",
        // The first pass draws into its output target only.
        "applyMaterial(0)", "resetViewport()", "bindFrameBufferTexture()", "drawScreenQuad(32, 16)",
        "unbindFramebuffers()", "clearShader()", "loadIdentity()",
        // The last pass draws to the screen.
        "applyMaterial(1)", "resetViewport()", "clearScreen()", "loadIdentity()", "drawScreenQuad(800, 600)",
        "clearShader()", "loadIdentity()"};
    std::vector<std::string> texts = renderer.callTexts();
    for (std::string& text : texts) {
        // The modelview call's text carries matrix values, so it is cut down to its name before
        // comparing.
        if (text.rfind("multModelviewMatrix", 0) == 0) text = "multModelviewMatrix";
    }
    EXPECT_EQ(texts, toScreen);
    // Index 11 is the first pass's bindFrameBufferTexture.
    EXPECT_EQ(renderer.calls[11].object, &outTarget);

    // Into a target: the scene goes into the given colour source, the last pass into the target.
    FacetTest::StubTexture target(64, 32, nullptr, true, false, 1), colour(64, 32, nullptr, true, false, 1),
        depth(64, 32, nullptr, true, false, 1);
    renderer.clearCalls();
    camera.drawFilter(&target, 64, 32, &colour, &depth);
    std::vector<const void*> bound;
    for (const FacetTest::RendererCall& call : renderer.calls) {
        if (call.name == "bindFrameBufferTexture") bound.push_back(call.object);
    }
    // The scene goes into the given colour texture, the first pass into its output target, and the
    // last pass into the given target.
    EXPECT_EQ(bound, (std::vector<const void*>{&colour, &outTarget, &target}));
    // Fourth from the end here, where the screen case ends three calls after its quad.
    EXPECT_EQ(renderer.callTexts()[renderer.callTexts().size() - 4], "drawScreenQuad(64, 32)");
    EXPECT_EQ(renderer.getViewportWidth(), 64) << "the viewport is left as the last pass set it";
}

TEST_F(CameraTest, ACameraThatOutlivesItsSceneRunsItsFilterWithoutIt) {
    auto scene = std::make_unique<Scene>();
    Camera camera(scene.get());
    material("one", 1);
    camera.setPostFilter("one");
    scene.reset();
    // Once the scene is freed, getParentScene reports nullptr.
    EXPECT_EQ(camera.getParentScene(), nullptr) << "the freed scene is never handed out";
    renderer.clearCalls();
    camera.drawFilter();
    const std::vector<std::string> names = renderer.callNames();
    // Without a scene, drawFilter skips the scene render but still runs the filter's single pass.
    EXPECT_EQ(std::count(names.begin(), names.end(), "setAmbientColor"), 0) << "no scene drawn";
    EXPECT_EQ(std::count(names.begin(), names.end(), "drawScreenQuad"), 1);

    // A scene set later is drawn again.
    Scene other;
    camera.setParentScene(&other);
    renderer.clearCalls();
    camera.drawFilter();
    const std::vector<std::string> again = renderer.callNames();
    EXPECT_EQ(std::count(again.begin(), again.end(), "setAmbientColor"), 1);
}

// An entity's update, reached while the filter draws the scene, may delete the camera or the render
// texture whose textures the filter was given: the framebuffer is let go, and no pass reads the
// freed bindings or textures (ASan reports them).
TEST_F(CameraTest, DrawingTheSceneMayDeleteTheCameraOrTheTexturesGiven) {
    // Registered once and looked up by name in both rounds of the loop.
    material("two", 2);
    for (bool deletesCamera : {true, false}) {
        Scene scene;
        auto* camera = new Camera(&scene);
        camera->setPostFilter("two");
        auto* renderTexture = new Facet::SceneRenderTexture(&scene, camera, 8, 8);
        FacetTest::ActsOnUpdate<Facet::SceneEntity> entity;
        scene.addEntity(&entity);
        // std::exchange nulls the test's pointer before deleting. The checks after drawFilter can
        // then see which object went, and the deletes at 689 and 690 act on null.
        entity.act = [&] {
            if (deletesCamera)
                delete std::exchange(camera, nullptr);
            else
                delete std::exchange(renderTexture, nullptr);
        };
        renderer.clearCalls();
        if (deletesCamera)
            camera->drawFilter();
        else
            camera->drawFilter(renderTexture->getTargetTexture(), 8, 8,
                               renderTexture->getFilterColorBufferTexture(),
                               renderTexture->getFilterZBufferTexture());
        // Guards that the entity's update ran during the scene render.
        ASSERT_TRUE(deletesCamera ? camera == nullptr : renderTexture == nullptr) << "not deleted";
        const std::vector<std::string> names = renderer.callNames();
        ASSERT_FALSE(names.empty());
        // The run stops after releasing the framebuffer, and no pass applies its material.
        EXPECT_EQ(names.back(), "unbindFramebuffers") << deletesCamera;
        EXPECT_EQ(std::count(names.begin(), names.end(), "applyMaterial"), 0) << deletesCamera;
        delete renderTexture;
        delete camera;
    }
}
