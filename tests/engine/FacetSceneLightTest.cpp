// Scene lights on the recording renderer: their settings, the shadow camera and depth texture they
// make and release, the depth pass (what it draws into, what it leaves behind) and what the scene
// hands the renderer for each light.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "FacetCamera.h"
#include "FacetCoreServices.h"
#include "FacetScene.h"
#include "FacetSceneLight.h"
#include "NearMatchers.h"
#include "StubRenderer.h"
#include "TestCore.h"

using Facet::Camera;
using Facet::Matrix4;
using Facet::Scene;
using Facet::SceneLight;
using Facet::Vector3;

namespace {

// Exposes what the light keeps to itself.
class ProbeLight : public SceneLight {
public:
    using SceneLight::SceneLight;
    // The camera stays owned by the light; only its raw pointer is returned.
    Camera* camera() const { return spotCamera.get(); }
    // This returns the resolution as it was passed, before rounding, such as 512.7.
    double depthPassSize() const { return shadowMapRes; }
    double depthPassFOV() const { return shadowMapFOV; }
};

// A scene that only notes the cameras its depth pass is drawn through, and what the renderer's
// viewport was meanwhile.
class DepthScene : public Scene {
public:
    DepthScene() : Scene(true) {}
    // This replaces the real depth drawing. It notes the camera and takes a snapshot of the
    // renderer's viewport size and fov at that moment, so a test can check what the light set up
    // before drawing.
    void RenderDepthOnly(Camera* camera) override {
        depthCameras.push_back(camera);
        Facet::Renderer* renderer = Facet::CoreServices::getInstance()->getRenderer();
        viewportDuringPass = {renderer->getViewportWidth(), renderer->getViewportHeight(), renderer->fov};
    }
    std::vector<Camera*> depthCameras;
    std::vector<double> viewportDuringPass;
};

class SceneLightTest : public testing::Test {
protected:
    SceneLightTest() {
        renderer.Resize(640, 480);
        core.useRenderer(&renderer);
        renderer.clearCalls();
    }

    // Each matching call adds 1, because the bool comparison converts to 0 or 1.
    int count(const std::string& name) const {
        int n = 0;
        for (const auto& call : renderer.calls) n += call.name == name;
        return n;
    }

    // core is destroyed before the renderer it was handed.
    FacetTest::StubRenderer renderer;
    FacetTest::TestCore core;
};

TEST_F(SceneLightTest, NewLightHasWhiteColoursDefaultSpotAndNoShadows) {
    // The arguments are type 1, no scene, intensity 2.5, then the constant, linear and quadratic
    // attenuation, as the getters below confirm.
    ProbeLight light(1, nullptr, 2.5, 0.5, 0.25, 0.125);
    EXPECT_EQ(light.getType(), 1);
    EXPECT_EQ(light.getLightType(), 1);
    EXPECT_EQ(light.getIntensity(), 2.5);
    EXPECT_EQ(light.getConstantAttenuation(), 0.5);
    EXPECT_EQ(light.getLinearAttenuation(), 0.25);
    EXPECT_EQ(light.getQuadraticAttenuation(), 0.125);
    for (const Facet::Color& c : {light.lightColor, light.specularLightColor}) {
        // All four channels add up to 4, as they do for white with alpha 1.
        EXPECT_EQ(c.r + c.g + c.b + c.a, 4.0);
    }
    EXPECT_EQ(light.getSpotlightCutoff(), 40);
    // The stored exponent is cos(cutoff × 0.0174532925) − exponent × 0.02. The default equals cos
    // 40° − 0.002, which matches an exponent of 0.1.
    EXPECT_EQ(light.getSpotlightExponent(), 0.7640444436317502);
    EXPECT_EQ(light.getLightImportance(), 0);
    EXPECT_EQ(light.depthPassFOV(), 60);
    EXPECT_FALSE(light.areShadowsEnabled());
    EXPECT_EQ(light.getZBufferTexture(), nullptr);
    EXPECT_FALSE(light.depthWrite);
    // Bounded like a 0.1 box at its position.
    EXPECT_TRUE(FacetTest::near(light.bBox, Vector3(0.1, 0.1, 0.1), 1e-12));
    // The radius is half the diagonal of a cube with sides of 0.1: √3 × 0.05 ≈ 0.0866.
    EXPECT_NEAR(light.bBoxRadius, std::sqrt(3.0) * 0.05, 1e-8);
    EXPECT_TRUE(renderer.calls.empty()) << "a light draws nothing and makes nothing up front";

    // When the attenuations are left out, their sum is 3.
    SceneLight defaults(0, nullptr, 1);
    EXPECT_EQ(defaults.getConstantAttenuation() + defaults.getLinearAttenuation() +
                  defaults.getQuadraticAttenuation(),
              3.0);
}

TEST_F(SceneLightTest, SettersStoreColoursAndSpotThreshold) {
    SceneLight light(1, nullptr, 1);
    // Alpha is set first, so the check below can show that setLightColor keeps it.
    light.lightColor.a = 0.3;
    // setLightColor sets the RGB of both colours and gives the specular colour an alpha of 1.
    light.setLightColor(0.5, 0.25, 0.125);
    EXPECT_EQ(light.lightColor.r, 0.5);
    EXPECT_EQ(light.lightColor.b, 0.125);
    EXPECT_EQ(light.lightColor.a, 0.3) << "the diffuse alpha stays";
    EXPECT_EQ(light.specularLightColor.g, 0.25);
    EXPECT_EQ(light.specularLightColor.a, 1.0);
    light.setDiffuseLightColor(1, 0, 0);
    EXPECT_EQ(light.lightColor.g, 0.0);
    EXPECT_EQ(light.lightColor.a, 0.3);
    EXPECT_EQ(light.specularLightColor.g, 0.25) << "the diffuse setter leaves the specular colour";
    light.setSpecularLightColor(0.1, 0.2, 0.3, 0.4);
    EXPECT_EQ(light.specularLightColor.a, 0.4);

    // The stored exponent is the cosine threshold the shaders compare against, with the degree factor
    // taken to ten digits: at 90 degrees it is 1.79e-9, not the 6e-17 of the exact factor.
    struct Case {
        double cutoff, exponent, stored;
    };
    // Each case follows the formula cos(cutoff × 0.0174532925) − exponent × 0.02. For example, a
    // cutoff of 0 with exponent 5 gives 1 − 0.1 = 0.9, and a cutoff of 40 with exponent 0.1 gives
    // 0.76604 − 0.002.
    for (const Case& c : {Case{40, 0.1, 0.7640444436317502}, Case{40, 0, 0.7660444436317502},
                          Case{90, 0, 1.7948967369654108e-09}, Case{0, 5, 0.9}}) {
        light.setSpotlightProperties(c.cutoff, c.exponent);
        EXPECT_EQ(light.getSpotlightCutoff(), c.cutoff);
        EXPECT_NEAR(light.getSpotlightExponent(), c.stored, 1e-15) << c.cutoff << ", " << c.exponent;
    }

    light.setAttenuation(3, 4, 5);
    light.setIntensity(7);
    light.setLightImportance(-2);
    EXPECT_EQ(light.getQuadraticAttenuation(), 5);
    EXPECT_EQ(light.getIntensity(), 7);
    EXPECT_EQ(light.getLightImportance(), -2);
}

TEST_F(SceneLightTest, ShadowsMakeOneCameraChildAndADepthTextureOfTheResolution) {
    Scene scene(true);
    ProbeLight light(1, &scene, 1);
    // A resolution of 512.7 gives a 512-pixel square texture, while the resolution itself is
    // stored unrounded.
    light.enableShadows(true, 512.7);
    ASSERT_NE(light.getZBufferTexture(), nullptr);
    EXPECT_EQ(renderer.callTexts(), std::vector<std::string>{"createRenderTextures(512, 512, 0)"});
    EXPECT_EQ(light.getZBufferTexture()->getWidth(), 512);
    ASSERT_NE(light.camera(), nullptr);
    // The shadow camera is the light's only child and belongs to the light's scene.
    EXPECT_EQ(light.getNumChildren(), 1u);
    EXPECT_EQ(light.getChildAtIndex(0), light.camera());
    EXPECT_EQ(light.camera()->getParentScene(), &scene);
    EXPECT_TRUE(light.areShadowsEnabled());
    EXPECT_EQ(light.depthPassSize(), 512.7);

    // Off and on again at the same size: the same camera and texture.
    Facet::Texture* texture = light.getZBufferTexture();
    Camera* camera = light.camera();
    light.enableShadows(false);
    EXPECT_FALSE(light.areShadowsEnabled());
    EXPECT_EQ(light.getZBufferTexture(), texture);
    // Re-enabling at 512, the same size as before, makes no second texture and no second camera.
    light.enableShadows(true, 512);
    EXPECT_EQ(light.getZBufferTexture(), texture);
    EXPECT_EQ(light.camera(), camera);
    EXPECT_EQ(light.getNumChildren(), 1u);
    EXPECT_EQ(count("createRenderTextures"), 1);

    // The camera moves and turns with the light.
    light.setPosition(1, 2, 3);
    light.setYaw(90);
    Matrix4 world = camera->getConcatenatedMatrix();
    EXPECT_TRUE(FacetTest::near(world.getPosition(), Vector3(1, 2, 3)));
    EXPECT_TRUE(
        FacetTest::near(Vector3(-world.m[2][0], -world.m[2][1], -world.m[2][2]), Vector3(-1, 0, 0), 1e-8));
}

TEST_F(SceneLightTest, NewShadowResolutionReplacesTheDepthTexture) {
    Scene scene(true);
    ProbeLight light(1, &scene, 1);
    light.enableShadows(true, 512);
    Facet::Texture* first = light.getZBufferTexture();
    renderer.clearCalls();
    light.enableShadows(true, 1024);
    // The old texture is destroyed first and the new one created after, and nothing else is
    // called.
    ASSERT_EQ(renderer.calls.size(), 2u);
    EXPECT_EQ(renderer.calls[0].name, "destroyTexture");
    EXPECT_EQ(renderer.calls[0].object, first);
    EXPECT_EQ(renderer.calls[1].text(), "createRenderTextures(1024, 1024, 0)");
    EXPECT_EQ(light.getZBufferTexture()->getWidth(), 1024);
    EXPECT_EQ(light.getNumChildren(), 1u);
}

TEST_F(SceneLightTest, ResolutionWithoutAPixelGivesNoDepthTextureAndNoPass) {
    DepthScene scene;
    ProbeLight light(1, &scene, 1);
    // Zero, negative, below one pixel (0.5 rounds down to 0) and NaN all give no texture, and
    // renderDepthMap then draws nothing.
    for (double resolution : {0.0, -64.0, 0.5, std::nan("")}) {
        light.enableShadows(true, resolution);
        EXPECT_EQ(light.getZBufferTexture(), nullptr) << resolution;
        light.renderDepthMap(&scene);
    }
    EXPECT_TRUE(scene.depthCameras.empty());
    EXPECT_EQ(count("createRenderTextures"), 0);
    // A usable size later still gets its texture.
    light.enableShadows(true, 32);
    EXPECT_EQ(light.getZBufferTexture()->getWidth(), 32);
}

TEST_F(SceneLightTest, DestroyedLightReleasesTextureAndCameraAndSaysSo) {
    Scene scene(true);
    auto* light = new SceneLight(1, &scene, 1);
    // With ownsChildren set, the entity's own teardown deletes its children too, so the light must
    // not delete the camera a second time.
    light->ownsChildren = true; // the camera must still go only once
    light->enableShadows(true, 64);
    Facet::Texture* texture = light->getZBufferTexture();
    renderer.clearCalls();
    testing::internal::CaptureStdout();
    delete light;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Destroying scene light...\n");
    // The depth texture is the only renderer object released.
    ASSERT_EQ(renderer.calls.size(), 1u);
    EXPECT_EQ(renderer.calls[0].name, "destroyTexture");
    EXPECT_EQ(renderer.calls[0].object, texture);
    // The camera and the culling box go too: the sanitizer build reports a leak otherwise.
}

TEST_F(SceneLightTest, DepthPassDrawsIntoTheMapAndGivesBackViewportAndFOV) {
    DepthScene scene;
    ProbeLight light(1, &scene, 1);
    light.enableShadows(true, 128);
    light.setShadowMapFOV(35);
    // The renderer is set to distinct values, so the test can see both their restoration and the
    // matrices recorded during the pass.
    renderer.setViewportSizeAndFOV(300, 200, 70);
    renderer.modelview.setPosition(1, 2, 3);
    renderer.projection.m[0][0] = 2;
    renderer.projection.m[2][3] = -1;
    renderer.clearCalls();

    light.renderDepthMap(&scene);

    // The pass saves the matrix, loads identity, sets the viewport, binds the depth texture, lets
    // the scene draw, reads both matrices, then unbinds, pops and restores the viewport.
    EXPECT_EQ(renderer.callNames(),
              (std::vector<std::string>{"pushMatrix", "loadIdentity", "resetViewport",
                                        "bindFrameBufferTexture", "getModelviewMatrix", "getProjectionMatrix",
                                        "unbindFramebuffers", "popMatrix", "resetViewport"}))
        << "no clearScreen: the target bound now keeps what earlier scenes drew";
    // The fourth call is the bind, and its target is the light's depth texture.
    EXPECT_EQ(renderer.calls[3].object, light.getZBufferTexture());
    EXPECT_EQ(scene.depthCameras, std::vector<Camera*>{light.camera()});
    // During the pass the viewport is the 128-pixel map, and the fov is the shadow-map fov.
    EXPECT_EQ(scene.viewportDuringPass, (std::vector<double>{128, 128, 35}));
    EXPECT_EQ(renderer.getViewportWidth(), 300);
    EXPECT_EQ(renderer.getViewportHeight(), 200);
    EXPECT_EQ(renderer.fov, 70);

    // The light's view matrix is modelview times projection, in that order.
    Matrix4 expected = renderer.modelview * renderer.projection;
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(light.getLightViewMatrix().m[i / 4][i % 4], expected.m[i / 4][i % 4]) << i;

    // Without shadows ever enabled there is nothing to draw into.
    ProbeLight plain(1, &scene, 1);
    renderer.clearCalls();
    plain.renderDepthMap(&scene);
    EXPECT_TRUE(renderer.calls.empty());
    EXPECT_EQ(scene.depthCameras.size(), 1u);
}

TEST_F(SceneLightTest, SceneHandsEachLightToTheRenderer) {
    DepthScene scene;
    Camera camera(&scene);
    ProbeLight area(0, &scene, 3, 0.5, 0.25, 0.125);
    area.setPosition(4, 5, 6);
    area.setPitch(90);
    area.setLightImportance(2);
    area.setDiffuseLightColor(0.1, 0.2, 0.3);
    area.setSpecularLightColor(0.4, 0.5, 0.6, 0.7);
    // With no resolution given, the light's info still reports shadows on but carries no
    // shadow-map texture.
    area.enableShadows(true); // an area light gets no depth pass however it is set
    ProbeLight spot(1, &scene, 1);
    spot.setSpotlightProperties(30, 1);
    spot.enableShadows(true, 64);
    spot.setPosition(0, 10, 0);
    ProbeLight off(1, &scene, 1);
    // A disabled light gets neither a depth pass nor an entry in the renderer's lights.
    off.enabled = false;
    scene.addLight(&area);
    scene.addLight(&spot);
    scene.addLight(&off);

    scene.Render(&camera);

    EXPECT_EQ(scene.depthCameras, std::vector<Camera*>{spot.camera()});
    ASSERT_EQ(renderer.lights.size(), 2u) << "a disabled light is not handed over";
    const Facet::LightInfo& a = renderer.lights[0];
    EXPECT_EQ(a.type, 0);
    EXPECT_EQ(a.lightImportance, 2);
    EXPECT_TRUE(FacetTest::near(a.position, Vector3(4, 5, 6)));
    EXPECT_TRUE(FacetTest::near(a.dir, Vector3(0, 1, 0), 1e-8)) << "(0, 0, -1) pitched up by 90 degrees";
    EXPECT_TRUE(FacetTest::near(a.color, Vector3(0.1, 0.2, 0.3)));
    EXPECT_EQ(a.specularColor.a, 0.7);
    // 0.5 + 0.25 + 0.125 = 0.875.
    EXPECT_EQ(a.constantAttenuation + a.linearAttenuation + a.quadraticAttenuation, 0.875);
    EXPECT_EQ(a.intensity, 3);
    EXPECT_TRUE(a.shadowsEnabled);
    EXPECT_EQ(a.shadowMapTexture, nullptr);

    const Facet::LightInfo& s = renderer.lights[1];
    EXPECT_EQ(s.type, 1);
    EXPECT_EQ(s.spotlightCutoff, 30);
    // A cutoff of 30 with exponent 1 gives cos 30° − 0.02.
    EXPECT_NEAR(s.spotlightExponent, std::cos(30 * 0.0174532925) - 0.02, 1e-15);
    EXPECT_EQ(s.shadowMapTexture, spot.getZBufferTexture());
    // The texture matrix is the light's view matrix followed by the bias into 0..1.
    Matrix4 bias;
    bias.m[0][0] = bias.m[1][1] = bias.m[2][2] = 0.5;
    // The bias maps −1..1 to 0..1 by computing x × 0.5 + 0.5, with the translation held in row 3.
    bias.m[3][0] = bias.m[3][1] = bias.m[3][2] = 0.5;
    Matrix4 expected = spot.getLightViewMatrix() * bias;
    for (int i = 0; i < 16; i++) EXPECT_EQ(s.textureMatrix.m[i / 4][i % 4], expected.m[i / 4][i % 4]) << i;
}

} // namespace
