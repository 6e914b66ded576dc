// Scenes drawn by the core services' frame on a real GL context (SDL's offscreen driver with Mesa's
// software rasteriser): a scene on the screen, a render texture's content, and a colour-inverting post
// filter on the screen and into a render texture, each read back at the centres of uniform regions.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FacetCamera.h"
#include "FacetCoreServices.h"
#include "FacetResourceManager.h"
#include "FacetScene.h"
#include "FacetSceneEntity.h"
#include "FacetSceneRenderTexture.h"
#include "GLDrawing.h"
#include "TestFolder.h"
#include "Win32CoreHarness.h"
#include "opengl/FacetGLRenderer.h"
#include "opengl/FacetGLTexture.h"

using Facet::Scene;
using Facet::SceneRenderTexture;
using FacetTest::CoreOptions;
using FacetTest::pixelAt;
using FacetTest::Rgba;
using FacetTest::Win32CoreHarness;

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

const Rgba kBlack{0, 0, 0, 255};
const Rgba kRed{255, 0, 0, 255};
const Rgba kCyan{0, 255, 255, 255};
const Rgba kWhite{255, 255, 255, 255};

// The screen quad's corners are given in clip space (-1..1) already; the fragment stage inverts the
// scene image's colour.
const char* const kPassVert = R"(void main() {
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_Position = gl_Vertex;
}
)";
const char* const kInvertFrag = R"(uniform sampler2D screenColorBuffer;
void main() {
    vec4 scene = texture2D(screenColorBuffer, gl_TexCoord[0].st);
    gl_FragColor = vec4(1.0 - scene.rgb, 1.0);
}
)";
const char* const kInvertMaterial = R"(<library>
  <shaders>
    <shader type="glsl" name="Invert">
      <vp source="pass.vert"/>
      <fp source="invert.frag"/>
    </shader>
  </shaders>
  <materials>
    <material name="Invert"><shader name="Invert"/></material>
  </materials>
</library>
)";

// A flat square of side 2 around the entity's origin, facing +z, in the entity's colour.
class Square : public Facet::SceneEntity {
public:
    Square() : mesh(FacetTest::quadMesh(-1, -1, 1, 1)) {
        backfaceCulled = false;
        setColor(1, 0, 0, 1);
    }
    void Render() override {
        renderer->setTexture(nullptr);
        FacetTest::drawFromArrays(renderer, mesh.get());
    }
    std::unique_ptr<Facet::Mesh> mesh;
};

class SceneDrawTest : public testing::Test {
protected:
    SceneDrawTest() : harness(CoreOptions{kWidth, kHeight}), renderer(harness.renderer()) {
        renderer->setClearColor(0, 0, 0);
        square.setPosition(0, 0, -5);
    }

    // One frame of the services' drawing, left in the back buffer for reading.
    void drawFrame() {
        renderer->BeginRender();
        harness.core->getServices()->Update(0);
    }
    // The inverting material, from the resource folder the test writes.
    void loadInvertMaterial() {
        folder.writeFile("res/pass.vert", kPassVert);
        folder.writeFile("res/invert.frag", kInvertFrag);
        folder.writeFile("res/invert.mat", kInvertMaterial);
        harness.core->getServices()->getResourceManager()->addDirResource("res", true);
    }
    // The colour at (x, y), origin at the bottom left, of a render texture; its alpha (which render
    // targets keep, unlike the window) is read as 255.
    static Rgba texel(Facet::Texture* texture, int x, int y) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER,
                          static_cast<Facet::OpenGLTexture*>(texture)->getFrameBufferID());
        Rgba c = pixelAt(x, y);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        c.a = 255;
        return c;
    }

    FacetTest::TestFolder folder;
    Win32CoreHarness harness;
    Facet::OpenGLRenderer* renderer;
    Square square;
};

} // namespace

TEST_F(SceneDrawTest, ASceneDrawsWhatItsCameraSees) {
    Scene scene;
    scene.addEntity(&square);
    drawFrame();
    EXPECT_EQ(pixelAt(kWidth / 2, kHeight / 2), kRed);
    EXPECT_EQ(pixelAt(2, 2), kBlack);

    // Turned away, the camera sees nothing of it.
    scene.getDefaultCamera()->setYaw(180);
    drawFrame();
    EXPECT_EQ(pixelAt(kWidth / 2, kHeight / 2), kBlack);
}

TEST_F(SceneDrawTest, ARenderTextureHoldsItsSceneAsItsCameraSeesIt) {
    Scene offscreen(true);
    offscreen.addEntity(&square);
    // Moved back, the camera of the texture sees the square smaller.
    Facet::Camera far(&offscreen);
    far.setPosition(0, 0, 15);
    SceneRenderTexture near(&offscreen, offscreen.getDefaultCamera(), 64, 64);
    SceneRenderTexture distant(&offscreen, &far, 64, 64);
    drawFrame();

    EXPECT_EQ(pixelAt(kWidth / 2, kHeight / 2), kBlack) << "a virtual scene is not drawn on the screen";
    EXPECT_EQ(texel(near.getTargetTexture(), 32, 32), kRed);
    EXPECT_EQ(texel(near.getTargetTexture(), 2, 2), kBlack);
    // At 5 units the square spans about 31 of the 64 texels, at 20 units about 8.
    EXPECT_EQ(texel(near.getTargetTexture(), 32 + 9, 32), kRed);
    EXPECT_EQ(texel(distant.getTargetTexture(), 32, 32), kRed);
    EXPECT_EQ(texel(distant.getTargetTexture(), 32 + 9, 32), kBlack);
    EXPECT_EQ(renderer->getViewportWidth(), kWidth) << "the viewport is given back";
}

TEST_F(SceneDrawTest, AnInvertingPostFilterInvertsTheSceneOnTheScreenAndInATexture) {
    loadInvertMaterial();
    Scene scene;
    scene.addEntity(&square);
    scene.getDefaultCamera()->setPostFilter("Invert");
    ASSERT_TRUE(scene.getDefaultCamera()->hasFilterShader());
    // The renderer finds the material's shader module at its first use and applies it from then on.
    drawFrame();
    drawFrame();
    EXPECT_EQ(pixelAt(kWidth / 2, kHeight / 2), kCyan);
    EXPECT_EQ(pixelAt(2, 2), kWhite);

    // Into a render texture: the scene goes into the filter's colour target, the pass into the texture.
    scene.setEnabled(false);
    SceneRenderTexture filtered(&scene, scene.getDefaultCamera(), 64, 64);
    drawFrame();
    EXPECT_EQ(texel(filtered.getTargetTexture(), 32, 32), kCyan);
    EXPECT_EQ(texel(filtered.getTargetTexture(), 2, 2), kWhite);
    EXPECT_EQ(pixelAt(kWidth / 2, kHeight / 2), kBlack) << "the disabled scene is not on the screen";
}
