// The OpenGL renderer on a real context: a Win32 core on SDL's offscreen driver with Mesa's software
// rasteriser, whose pixels are read back and compared at the centres of uniform regions.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FacetCoreServices.h"
#include "FacetCubemap.h"
#include "FacetImage.h"
#include "FacetMaterialManager.h"
#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetRenderDataArray.h"
#include "FacetVertex.h"
#include "GLDrawing.h"
#include "TestFolder.h"
#include "Win32CoreHarness.h"
#include "opengl/FacetGLRenderer.h"
#include "opengl/FacetGLTexture.h"
#include "opengl/FacetGLVertexBuffer.h"

using Facet::RenderDataArray;
using FacetTest::CoreOptions;
using FacetTest::drawFromArrays;
using FacetTest::pixelAt;
using FacetTest::quadMesh;
using FacetTest::Rgba;
using FacetTest::Win32CoreHarness;

namespace {

// The buffer holds width times height times 4 bytes, computed in size_t: 131072 for 256 by 128.
// Unlike pixelAt, it flushes no pending draws, so callers end their pass first.
std::vector<unsigned char> wholeWindow(int width, int height) {
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    // Pack alignment 1 keeps the rows tightly packed in the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

class OpenGLRendererTest : public testing::Test {
protected:
    // A 256 by 128 window for each test.
    OpenGLRendererTest() : harness(CoreOptions{256, 128}), renderer(harness.renderer()) {}

    Win32CoreHarness harness;
    Facet::OpenGLRenderer* renderer;
};

} // namespace

TEST_F(OpenGLRendererTest, ClearColourFillsTheWindowAndTheScreenImage) {
    renderer->setClearColor(1.0, 0.0, 0.0);
    // Setting three components gives an alpha of 1.
    EXPECT_EQ(renderer->clearColor.a, 1.0);
    renderer->BeginRender();
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    // The frame is cleared with alpha 0, yet the window's pixels read alpha 255 because the window
    // has no alpha channel.
    EXPECT_EQ(clear[3], 0.0f) << "the GL clear alpha is 0";
    for (auto [x, y] : {std::pair{0, 0}, std::pair{128, 64}, std::pair{255, 127}}) {
        EXPECT_EQ(pixelAt(x, y), (Rgba{255, 0, 0, 255})) << "at " << x << ", " << y;
    }
    renderer->enableFog(false);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[3], 1.0f) << "switching fog off restores the clear colour with its alpha";

    // The core's frame clears and swaps; the screen image reads the front buffer.
    EXPECT_TRUE(harness.core->Update());
    std::unique_ptr<Facet::Image> image(renderer->renderScreenToImage());
    ASSERT_EQ(image->getWidth(), 256u);
    ASSERT_EQ(image->getHeight(), 128u);
    Facet::Color centre = image->getPixel(128, 64);
    // Components from 0 to 1 are scaled by 255 and truncated, so an exact 1.0 reads as 255.
    EXPECT_EQ(Rgba({static_cast<int>(centre.r * 255), static_cast<int>(centre.g * 255),
                    static_cast<int>(centre.b * 255), static_cast<int>(centre.a * 255)}),
              (Rgba{255, 0, 0, 255}));
}

TEST_F(OpenGLRendererTest, LargestTextureSideIsTheContexts) {
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    ASSERT_GT(side, 0);
    EXPECT_EQ(renderer->getMaxTextureSize(), side);
}

TEST_F(OpenGLRendererTest, PngFileDrawnAsAnOrthographicQuadShowsItsPixels) {
    FacetTest::TestFolder folder;
    // Four opaque quadrants, written top row first as a picture is seen.
    const Rgba colours[2][2] = {{{255, 0, 0, 255}, {0, 255, 0, 255}}, {{0, 0, 255, 255}, {255, 255, 0, 255}}};
    {
        Facet::Image picture(2, 2, 1);
        for (int row = 0; row < 2; row++) {
            for (int column = 0; column < 2; column++) {
                const Rgba& c = colours[row][column];
                // Image rows are stored bottom row first.
                picture.setPixel(column, 1 - row, Facet::Color(c.r, c.g, c.b, c.a));
            }
        }
        ASSERT_TRUE(picture.savePNG("quadrants.png"));
    }
    renderer->setTextureFilteringMode(0);
    Facet::MaterialManager* materials = harness.core->getServices()->getMaterialManager();
    std::unique_ptr<Facet::Texture> texture(materials->createTextureFromFile("quadrants.png", true, false));
    ASSERT_NE(texture, nullptr);
    auto* glTexture = static_cast<Facet::OpenGLTexture*>(texture.get());
    // A texture loaded from a file has no framebuffer.
    EXPECT_EQ(glTexture->getFrameBufferID(), Facet::OpenGLTexture::NO_FRAMEBUFFER);

    renderer->BeginRender();
    renderer->setOrthoMode();
    renderer->setVertexColor(1, 1, 1, 1);
    renderer->setTexture(texture.get());
    // With y down, the quad covers 0 to 128 in both axes, which is the left half of the 256 by 128
    // window.
    std::unique_ptr<Facet::Mesh> mesh = quadMesh(0, 0, 128, 128);
    drawFromArrays(renderer, mesh.get());
    renderer->setTexture(nullptr);

    // The quad fills the window's left half; row 0 of the picture is its top.
    for (int row = 0; row < 2; row++) {
        for (int column = 0; column < 2; column++) {
            // Sampling at quadrant centres: x is 32 + 64 times the column, and y is measured from
            // the bottom. Row 0, column 1 reads (96, 95), which should be green.
            EXPECT_EQ(pixelAt(32 + 64 * column, 127 - (32 + 64 * row)), colours[row][column])
                << "quadrant row " << row << " column " << column;
        }
    }
    EXPECT_EQ(pixelAt(192, 64), (Rgba{51, 51, 51, 255})) << "the right half keeps the clear colour";
    renderer->setPerspectiveMode();
}

TEST_F(OpenGLRendererTest, VertexBufferDrawsTheSamePixelsAsClientArrays) {
    renderer->setTextureFilteringMode(0);
    // A 2 by 1 texture: the first texel is 200 40 10 and the second is 10 90 220.
    std::unique_ptr<Facet::Texture> texture(renderer->createTexture(2, 1, nullptr, false, false, 1));
    {
        const unsigned char pixels[8] = {200, 40, 10, 255, 10, 90, 220, 255};
        texture->setTextureData(reinterpret_cast<char*>(const_cast<unsigned char*>(pixels)));
    }
    std::unique_ptr<Facet::Mesh> mesh = quadMesh(20, 10, 200, 110);
    // Adding a triangle after the quad gives the mesh 4 + 3 = 7 vertices, which the buffer must
    // hold.
    auto* triangle = new Facet::Polygon();
    triangle->addVertex(210, 10, 0, 0, 0);
    triangle->addVertex(250, 10, 0, 1, 0);
    triangle->addVertex(230, 60, 0, 1, 1);
    mesh->addPolygon(triangle);

    // Both paths set the same state. Switching back to perspective ends the orthographic pass
    // before the whole window is read.
    auto draw = [&](bool fromBuffer) {
        renderer->BeginRender();
        renderer->setOrthoMode();
        renderer->setTexture(texture.get());
        if (fromBuffer) {
            renderer->drawVertexBuffer(mesh->getVertexBuffer(), false);
        } else {
            drawFromArrays(renderer, mesh.get());
        }
        renderer->setPerspectiveMode();
        return wholeWindow(256, 128);
    };
    std::vector<unsigned char> fromArrays = draw(false);
    renderer->createVertexBufferForMesh(mesh.get());
    ASSERT_TRUE(mesh->hasVertexBuffer());
    EXPECT_EQ(mesh->getVertexBuffer()->getVertexCount(), 7);
    std::vector<unsigned char> fromBuffer = draw(true);
    ASSERT_EQ(fromArrays.size(), fromBuffer.size());
    // A byte-for-byte comparison of the whole window.
    EXPECT_TRUE(fromArrays == fromBuffer) << "the two draws differ";
    // Both really drew something textured: the quad's left half carries the first texel.
    glReadBuffer(GL_BACK);
    // x 40 lies near the left edge of the quad from 20 to 200, so it is expected to show the first
    // texel.
    EXPECT_EQ(pixelAt(40, 64), (Rgba{200, 40, 10, 255}));

    // The buffer is a snapshot: a vertex moved afterwards does not move what it draws.
    mesh->getPolygon(0)->getVertex(0)->x = 0;
    EXPECT_TRUE(draw(true) == fromBuffer);
}

TEST_F(OpenGLRendererTest, RenderTargetIsDrawnIntoAndReadBack) {
    Facet::Texture* colour = nullptr;
    Facet::Texture* depth = nullptr;
    testing::internal::CaptureStderr();
    // A 64 by 32 colour target and a depth texture. Their creation is reported on stderr.
    renderer->createRenderTextures(&colour, &depth, 64, 32, false);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("color fbo generation successful\n"), std::string::npos) << log;
    EXPECT_NE(log.find("depth fbo generation successful\n"), std::string::npos) << log;
    ASSERT_NE(colour, nullptr);
    ASSERT_NE(depth, nullptr);
    auto* glColour = static_cast<Facet::OpenGLTexture*>(colour);
    const GLuint frameBuffer = glColour->getFrameBufferID();
    EXPECT_NE(frameBuffer, Facet::OpenGLTexture::NO_FRAMEBUFFER);
    // The depth texture shares the colour texture's framebuffer.
    EXPECT_EQ(static_cast<Facet::OpenGLTexture*>(depth)->getFrameBufferID(), frameBuffer);

    // Green on the target's left half, drawn in the target's own pixels.
    renderer->setClearColor(0, 0, 1);
    renderer->bindFrameBufferTexture(colour);
    renderer->setViewportSize(64, 32);
    // The orthographic size matches the target, so the quad from 0 to 32 covers its left half.
    renderer->setOrthoMode(64, 32);
    renderer->setTexture(nullptr);
    renderer->setVertexColor(0, 1, 0, 1);
    std::unique_ptr<Facet::Mesh> half = quadMesh(0, 0, 32, 32);
    drawFromArrays(renderer, half.get());
    renderer->setPerspectiveMode();
    EXPECT_EQ(pixelAt(16, 16), (Rgba{0, 255, 0, 255}));
    // The right half shows the blue clear colour with the GL clear alpha of 0. The alpha survives
    // because the target has an alpha channel.
    EXPECT_EQ(pixelAt(48, 16), (Rgba{0, 0, 255, 0}));
    // Drawing returns to the window, and the viewport is restored to the window's size.
    renderer->unbindFramebuffers();
    renderer->setViewportSize(256, 128);

    // Drawn onto the window as a texture across its full size.
    renderer->setClearColor(0, 0, 0);
    renderer->BeginRender();
    renderer->setOrthoMode();
    renderer->setVertexColor(1, 1, 1, 1);
    // Blending off, so that the target's transparent half shows as it is: switched in GL itself, so no
    // blending mode may be set through the renderer until the quad has been drawn (at the change of
    // projection).
    glDisable(GL_BLEND);
    renderer->setTexture(colour);
    std::unique_ptr<Facet::Mesh> screen = quadMesh(0, 0, 256, 128);
    drawFromArrays(renderer, screen.get());
    renderer->setPerspectiveMode();
    glEnable(GL_BLEND);
    EXPECT_EQ(pixelAt(64, 64), (Rgba{0, 255, 0, 255}));
    // The target's transparent half is drawn with blending off, so it shows as blue. The window
    // then reads alpha 255.
    EXPECT_EQ(pixelAt(192, 64), (Rgba{0, 0, 255, 255})) << "the window keeps no alpha";

    // Colour and depth texture share one framebuffer; it goes with the second of them.
    renderer->destroyTexture(colour);
    EXPECT_TRUE(glIsFramebufferEXT(frameBuffer));
    renderer->destroyTexture(depth);
    // Destroying the colour texture leaves the shared framebuffer in place. Destroying the depth
    // texture deletes it.
    EXPECT_FALSE(glIsFramebufferEXT(frameBuffer));
}

TEST_F(OpenGLRendererTest, NestedRenderTargetsReturnToTheOuterOne) {
    Facet::Texture* outer = nullptr;
    Facet::Texture* inner = nullptr;
    testing::internal::CaptureStderr();
    renderer->createRenderTextures(&outer, nullptr, 8, 8, false);
    // The inner target is bound while the outer one is still bound, so unbinding must return to
    // the outer one.
    renderer->createRenderTextures(&inner, nullptr, 8, 8, true);
    testing::internal::GetCapturedStderr();
    auto bound = [] {
        GLint name = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &name);
        return static_cast<GLuint>(name);
    };
    renderer->bindFrameBufferTexture(outer);
    renderer->bindFrameBufferTexture(inner);
    EXPECT_EQ(bound(), static_cast<Facet::OpenGLTexture*>(inner)->getFrameBufferID());
    // One unbind returns to the outer target and makes it current again. A second unbind returns
    // to the window, 0.
    renderer->unbindFramebuffers();
    EXPECT_EQ(bound(), static_cast<Facet::OpenGLTexture*>(outer)->getFrameBufferID());
    EXPECT_EQ(renderer->currentFrameBufferTexture.get(), outer);
    renderer->unbindFramebuffers();
    EXPECT_EQ(bound(), 0u);
    renderer->destroyTexture(outer);
    renderer->destroyTexture(inner);
}

TEST_F(OpenGLRendererTest, AnOuterRenderTargetDeletedMeanwhileIsNotBoundAgain) {
    Facet::Texture* outer = nullptr;
    Facet::Texture* inner = nullptr;
    testing::internal::CaptureStderr();
    renderer->createRenderTextures(&outer, nullptr, 8, 8, false);
    renderer->createRenderTextures(&inner, nullptr, 8, 8, false);
    testing::internal::GetCapturedStderr();
    renderer->bindFrameBufferTexture(outer);
    renderer->bindFrameBufferTexture(inner);
    // As a script's delete_Texture from an update that runs while the inner target is drawn.
    delete outer;
    renderer->unbindFramebuffers();
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    EXPECT_EQ(bound, 0) << "back to the window";
    EXPECT_FALSE(renderer->currentFrameBufferTexture);
    renderer->destroyTexture(inner);
}

TEST_F(OpenGLRendererTest, ResizeAndViewportSettersChangeTheViewportAndProjection) {
    auto viewport = [] {
        std::vector<GLint> box(4, -1);
        glGetIntegerv(GL_VIEWPORT, box.data());
        return box;
    };
    renderer->Resize(200, 100);
    EXPECT_EQ(viewport(), (std::vector<GLint>{0, 0, 200, 100}));
    EXPECT_EQ(renderer->getXRes(), 200);
    EXPECT_EQ(renderer->getViewportHeight(), 100);
    renderer->setFOV(90);
    Facet::Matrix4 projection = renderer->getProjectionMatrix();
    // For an FOV of 90, m[1][1] is cot 45° = 1. m[0][0] divides that by the aspect of 2, giving
    // 0.5.
    EXPECT_NEAR(projection.m[1][1], 1.0, 1e-6) << "cot(45 degrees)";
    EXPECT_NEAR(projection.m[1][1] / projection.m[0][0], 2.0, 1e-6) << "the aspect stays 200/100";

    // Only the viewport changes. The resolution set by Resize stays as it was.
    renderer->setViewportSize(50, 40);
    EXPECT_EQ(viewport(), (std::vector<GLint>{0, 0, 50, 40}));

    // A window size message resizes at once.
    Facet::FacetWndProc(harness.window(), WM_SIZE, 0, static_cast<LPARAM>(120 | (60 << 16)));
    EXPECT_EQ(viewport(), (std::vector<GLint>{0, 0, 120, 60}));
    EXPECT_EQ(renderer->getYRes(), 60);
}

TEST_F(OpenGLRendererTest, OrthographicProjectionIsPushedOnceAndPoppedOnce) {
    auto projectionDepth = [] {
        GLint depth = 0;
        glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
        return depth;
    };
    renderer->setPerspectiveMode();
    Facet::Matrix4 perspective = renderer->getProjectionMatrix();
    // A size of 0 falls back to the window, so m[0][0] is 2/256. The second call, made while
    // already orthographic, neither pushes again nor changes the size.
    renderer->setOrthoMode(0, 0);
    renderer->setOrthoMode(10, 10);
    // The perspective matrix plus exactly one pushed orthographic matrix gives a stack depth of 2.
    EXPECT_EQ(projectionDepth(), 2);
    EXPECT_NEAR(renderer->getProjectionMatrix().m[0][0], 2.0 / 256, 1e-9) << "the first size stays";
    renderer->setPerspectiveMode();
    EXPECT_EQ(projectionDepth(), 1);
    EXPECT_EQ(renderer->getProjectionMatrix().m[1][1], perspective.m[1][1]);

    // Sets the orthographic projection without pushing it. The height 4 gives 2/4 = 0.5 in
    // m[1][1]. The depth stays 1 and no pop follows.
    renderer->_setOrthoMode(8, 4);
    EXPECT_NEAR(renderer->getProjectionMatrix().m[1][1], 0.5, 1e-9);
    EXPECT_EQ(renderer->orthoSizeX, 8);
    renderer->setPerspectiveMode();
    EXPECT_EQ(projectionDepth(), 1);
}

TEST_F(OpenGLRendererTest, TextureObjectsFollowFilteringAnisotropyAndRebuilds) {
    // These helpers query whichever texture is bound to GL_TEXTURE_2D, which is the texture
    // constructed just before each check.
    auto levelZeroWidth = [] {
        GLint width = -1;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        return width;
    };
    auto anisotropy = [] {
        GLfloat amount = -1;
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &amount);
        return amount;
    };
    {
        Facet::OpenGLTexture plain(4, 4, nullptr, false, true, 1, 1);
        EXPECT_EQ(anisotropy(), 1.0f) << "no anisotropy parameter is set for an amount of 0";
        EXPECT_EQ(levelZeroWidth(), 4);
    }
    // Later textures get anisotropy 4. Setting it back to 0 afterwards keeps it from reaching the
    // textures that follow.
    renderer->setAnisotropyAmount(4);
    Facet::OpenGLTexture filtered(4, 4, nullptr, false, true, 1, 1);
    EXPECT_EQ(anisotropy(), 4.0f);
    renderer->setAnisotropyAmount(0);

    // A texture name is created, but with filtering mode 2 no image is uploaded, so level 0
    // reports width 0.
    Facet::OpenGLTexture unfiltered(4, 4, nullptr, false, false, 2, 1);
    EXPECT_TRUE(glIsTexture(unfiltered.getTextureID()));
    EXPECT_EQ(levelZeroWidth(), 0) << "filtering mode 2 uploads no image";

    // A texture without GL objects of its own deletes none, not even a name it never made.
    {
        // Destroying this texture at the end of the scope must not delete filtered's texture
        // object, as the check after it shows.
        std::unique_ptr<Facet::Texture> bare(renderer->createFramebufferTexture(4, 4));
        EXPECT_EQ(static_cast<Facet::OpenGLTexture*>(bare.get())->getFrameBufferID(),
                  Facet::OpenGLTexture::NO_FRAMEBUFFER);
    }
    EXPECT_TRUE(glIsTexture(filtered.getTextureID()));

    const GLuint first = filtered.getTextureID();
    Facet::OpenGLTexture other(1, 1, nullptr, false, false, 0, 1);
    // The rebuild gives filtered a new texture name, and the old one is no longer a texture.
    filtered.recreateFromImageData();
    EXPECT_NE(filtered.getTextureID(), first);
    EXPECT_FALSE(glIsTexture(first)) << "the first texture object was deleted";
}

TEST_F(OpenGLRendererTest, CubemapUploadsRgbaFacesAndSkipsMissingOrOtherFaces) {
    std::vector<std::unique_ptr<Facet::Texture>> faces;
    // Faces of sizes 1 to 4 with mode 1. The fifth face is made with mode 0 and is logged as face
    // 4. The sixth face is missing.
    for (int size : {1, 2, 3, 4}) {
        faces.emplace_back(renderer->createTexture(size, size, nullptr, false, false, 1));
    }
    faces.emplace_back(renderer->createTexture(5, 5, nullptr, false, false, 0));
    testing::internal::CaptureStderr();
    std::unique_ptr<Facet::Cubemap> cubemap(renderer->createCubemap(
        faces[0].get(), faces[1].get(), faces[2].get(), faces[3].get(), faces[4].get(), nullptr));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Cubemap face 4"), std::string::npos) << log;
    EXPECT_NE(log.find("Cubemap face 5 is missing"), std::string::npos) << log;

    std::vector<GLint> widths;
    // The faces are read from the cube map bound after creation. The skipped faces 4 and 5 have no
    // image, so they report width 0.
    for (int face = 0; face < 6; face++) {
        GLint width = -1;
        glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_TEXTURE_WIDTH, &width);
        widths.push_back(width);
    }
    EXPECT_EQ(widths, (std::vector<GLint>{1, 2, 3, 4, 0, 0}));
}

TEST_F(OpenGLRendererTest, VertexBufferHoldsOneElementPerVertexInEachBuffer) {
    std::unique_ptr<Facet::Mesh> mesh = quadMesh(0, 0, 1, 1);
    Facet::Polygon* polygon = mesh->getPolygon(0);
    // With vertex normals turned off, every vertex takes the face normal. Vertex 2's own normal is
    // ignored.
    polygon->useVertexNormals = false;
    polygon->setNormal(Facet::Vector3(0, 0, -1));
    polygon->getVertex(2)->normal = Facet::Vector3(1, 0, 0);
    renderer->createVertexBufferForMesh(mesh.get());
    auto* buffer = static_cast<Facet::OpenGLVertexBuffer*>(mesh->getVertexBuffer());
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->verticesPerFace, 4);
    EXPECT_EQ(buffer->meshType, 0);
    EXPECT_EQ(buffer->getVertexCount(), 4);

    auto contents = [](GLuint name) {
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, name);
        GLint bytes = 0;
        glGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &bytes);
        std::vector<float> floats(static_cast<size_t>(bytes) / sizeof(float));
        glGetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, bytes, floats.data());
        return floats;
    };
    // Float counts times 4 give bytes. For four vertices: position 3 floats each gives 48, texture
    // coordinates 2 give 32, colour 4 gives 64, and tangent 3 gives 48.
    EXPECT_EQ(contents(buffer->getVertexBufferID()).size() * 4, 48u);
    EXPECT_EQ(contents(buffer->getTextCoordBufferID()).size() * 4, 32u);
    EXPECT_EQ(contents(buffer->getColorBufferID()).size() * 4, 64u);
    EXPECT_EQ(contents(buffer->getTangentBufferID()).size() * 4, 48u);
    EXPECT_EQ(contents(buffer->getNormalBufferID()),
              (std::vector<float>{0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1}))
        << "the face normal for every vertex of a polygon without vertex normals";
    // The texture coordinates follow quadMesh's vertex order: (0,1), (1,1), (1,0), (0,0).
    EXPECT_EQ(contents(buffer->getTextCoordBufferID()), (std::vector<float>{0, 1, 1, 1, 1, 0, 0, 0}));
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);

    // A mesh of type 1 built as a sphere gets three vertices per face.
    Facet::Mesh sphere(1);
    sphere.createSphere(1, 4, 4);
    renderer->createVertexBufferForMesh(&sphere);
    EXPECT_EQ(sphere.getVertexBuffer()->getVertexCount(), sphere.getVertexCount());
    EXPECT_EQ(sphere.getVertexBuffer()->verticesPerFace, 3);
}

TEST_F(OpenGLRendererTest, RebuildingAMeshsVertexBufferFreesTheOldBuffers) {
    std::unique_ptr<Facet::Mesh> mesh = quadMesh(0, 0, 1, 1);
    auto bufferIds = [](const Facet::VertexBuffer* vertexBuffer) {
        auto* buffer = static_cast<const Facet::OpenGLVertexBuffer*>(vertexBuffer);
        return std::vector<GLuint>{buffer->getVertexBufferID(), buffer->getTextCoordBufferID(),
                                   buffer->getNormalBufferID(), buffer->getColorBufferID(),
                                   buffer->getTangentBufferID()};
    };
    std::set<GLuint> seen;
    // Each rebuild replaces the mesh's buffer. All five builds' ids are gathered.
    for (int rebuild = 0; rebuild < 5; rebuild++) {
        renderer->createVertexBufferForMesh(mesh.get());
        for (GLuint id : bufferIds(mesh->getVertexBuffer())) seen.insert(id);
    }
    // Handing the mesh the buffer it holds keeps it.
    mesh->setVertexBuffer(mesh->getVertexBuffer());

    std::vector<GLuint> current = bufferIds(mesh->getVertexBuffer());
    std::vector<GLuint> live;
    for (GLuint id : seen) {
        if (glIsBufferARB(id)) live.push_back(id);
    }
    std::sort(current.begin(), current.end());
    // At least some freed ids were not reused by later builds, so the check below really tests
    // freeing.
    EXPECT_GT(seen.size(), current.size());
    EXPECT_EQ(live, current) << "only the last build's five buffers stay";
}
