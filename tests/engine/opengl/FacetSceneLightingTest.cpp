// Scene lights on a real GL context (SDL's offscreen driver with Mesa's software rasteriser): the
// colour a lit primitive takes from a light's colour, intensity, attenuation and angle, and a spot
// light's shadow map darkening a floor under a box, each read back at single pixels. The shaders are
// written here: lighting reaches the GL only through a material's shader.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "FacetCamera.h"
#include "FacetCoreServices.h"
#include "FacetResourceManager.h"
#include "FacetScene.h"
#include "FacetSceneLight.h"
#include "FacetScenePrimitive.h"
#include "GLDrawing.h"
#include "LightingShaders.h"
#include "TestFolder.h"
#include "Win32CoreHarness.h"
#include "opengl/FacetGLRenderer.h"

using Facet::Scene;
using Facet::SceneLight;
using Facet::ScenePrimitive;
using FacetTest::CoreOptions;
using FacetTest::pixelAt;
using FacetTest::Rgba;
using FacetTest::Win32CoreHarness;

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

// Whether each channel lies within tolerance of the expected one.
testing::AssertionResult near(const Rgba& actual, const Rgba& expected, int tolerance = 2) {
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << actual << " instead of " << expected;
}

class SceneLightingTest : public testing::Test {
protected:
    SceneLightingTest() : harness(CoreOptions{kWidth, kHeight}), renderer(harness.renderer()) {
        renderer->setClearColor(0, 0, 0);
        FacetTest::writeLightingShaders(folder, "res");
        harness.core->getServices()->getResourceManager()->addDirResource("res", true);
    }

    // Two frames of the services' drawing, left in the back buffer for reading: the renderer finds a
    // material's shader module at its first use and applies it from then on.
    void drawFrames() {
        for (int i = 0; i < 2; i++) {
            renderer->BeginRender();
            harness.core->getServices()->Update(0);
        }
    }

    FacetTest::TestFolder folder;
    Win32CoreHarness harness;
    Facet::OpenGLRenderer* renderer;
};

} // namespace

TEST_F(SceneLightingTest, LitPrimitiveTakesTheLightsColourIntensityAttenuationAndAngle) {
    Scene scene;
    // A 4 x 4 wall facing the camera, 6 units in front of it.
    ScenePrimitive wall(ScenePrimitive::TYPE_VPLANE, 4, 4);
    wall.setPosition(0, 0, -6);
    wall.setColor(1, 1, 1, 1);
    wall.setMaterialByName("Lit");
    ASSERT_NE(wall.getMaterial(), nullptr);
    scene.addEntity(&wall);
    SceneLight light(0, &scene, 0.5, 1, 0, 0);
    light.setLightColor(1, 0.5, 0.25);
    light.setPosition(0, 0, -4); // 2 units in front of the wall's centre
    scene.addLight(&light);

    const int cx = kWidth / 2, cy = kHeight / 2;
    drawFrames();
    // Head on, unattenuated: colour times intensity.
    EXPECT_TRUE(near(pixelAt(cx, cy), Rgba{128, 64, 32, 255})) << "head on";

    // Twice the intensity, halved by linear attenuation over 2 units.
    light.setIntensity(1);
    light.setAttenuation(0, 0.5, 0);
    drawFrames();
    EXPECT_TRUE(near(pixelAt(cx, cy), Rgba{255, 128, 64, 255})) << "1 / (0.5 * 2)";

    // From 60 degrees off the wall's normal, the wall's centre gets half the light.
    light.setAttenuation(1, 0, 0);
    light.setPosition(2 * std::sin(M_PI / 3), 0, -6 + 2 * std::cos(M_PI / 3));
    drawFrames();
    EXPECT_TRUE(near(pixelAt(cx, cy), Rgba{128, 64, 32, 255})) << "cos 60";

    // Behind the wall: no light at all.
    light.setPosition(0, 0, -8);
    drawFrames();
    EXPECT_TRUE(near(pixelAt(cx, cy), Rgba{0, 0, 0, 255})) << "from behind";
}

TEST_F(SceneLightingTest, ShadowMapDarkensTheFloorUnderABox) {
    // A scene drawn earlier in the frame: a red patch left of the floor, which the shadowed scene's
    // depth pass must leave on the screen.
    Scene earlier;
    ScenePrimitive patch(ScenePrimitive::TYPE_VPLANE, 0.5, 0.5);
    patch.setPosition(-2.4, 0, -5);
    patch.setColor(1, 0, 0, 1);
    earlier.addEntity(&patch);
    const int patchColumn =
        kWidth / 2 - static_cast<int>(std::lround(2.4 / (5 * std::tan(22.5 * M_PI / 180)) * kHeight / 2));

    Scene scene;
    // The camera looks straight down at a 10 x 10 floor from 12 units up.
    Facet::Camera* camera = scene.getDefaultCamera();
    camera->setPosition(0, 12, 0);
    camera->setPitch(-90);
    ScenePrimitive floor(ScenePrimitive::TYPE_PLANE, 10, 10);
    floor.setColor(1, 1, 1, 1);
    floor.setMaterialByName("Shadowed");
    ASSERT_NE(floor.getMaterial(), nullptr);
    scene.addEntity(&floor);
    // A unit box 2.5 to 3.5 units up; seen from the light 5 units up its shadow reaches about 1.7
    // units out, while from the camera it hides only about 0.7 units of floor.
    ScenePrimitive box(ScenePrimitive::TYPE_BOX, 1, 1, 1);
    box.setPosition(0, 3, 0);
    box.setColor(0, 0, 1, 1);
    scene.addEntity(&box);
    SceneLight light(1, &scene, 1, 1, 0, 0);
    light.setPosition(0, 5, 0);
    light.setPitch(-90);
    light.setShadowMapFOV(120);
    light.enableShadows(true, 256);
    scene.addLight(&light);

    // Floor points at (1.2, 0, 0) and (3.5, 0, 0), 12 units below the camera, on the pixel row through
    // the centre: the field of view is 45 degrees over the 120 pixel rows and square pixels.
    const double pixelsPerUnit = (kHeight / 2) / (12 * std::tan(22.5 * M_PI / 180));
    const int shaded = kWidth / 2 + static_cast<int>(std::lround(1.2 * pixelsPerUnit));
    const int open = kWidth / 2 + static_cast<int>(std::lround(3.5 * pixelsPerUnit));
    const int row = kHeight / 2;

    drawFrames();
    const Rgba underBox = pixelAt(shaded, row);
    const Rgba beside = pixelAt(open, row);
    EXPECT_TRUE(near(pixelAt(kWidth / 2, row), Rgba{0, 0, 255, 255})) << "the box's top is seen";
    EXPECT_EQ(pixelAt(patchColumn, row), (Rgba{255, 0, 0, 255})) << "the earlier scene stays";

    // Without the box in the depth map, the same floor point is lit.
    box.castShadows = false;
    drawFrames();
    const Rgba unshaded = pixelAt(shaded, row);
    EXPECT_GT(unshaded.r, 100);
    EXPECT_LT(underBox.r * 3, unshaded.r) << underBox << " is not darker than " << unshaded;
    EXPECT_TRUE(near(pixelAt(open, row), beside)) << "beside the shadow nothing changes";
    EXPECT_GT(beside.r, 60);

    // The depth pass gives the window's viewport back.
    EXPECT_EQ(renderer->getViewportWidth(), kWidth);
    EXPECT_EQ(renderer->getViewportHeight(), kHeight);
}
