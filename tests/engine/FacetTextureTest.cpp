/*
 * Exercises textures and the code that hands them out or borrows them, against a stub renderer
 * that records its calls. Stub textures are checked for pixel size per type, copied pixels,
 * scrolling and taking over image data. The material manager is checked for loading files once,
 * premultiplying, falling back to a default texture and refusing images beyond the renderer's
 * largest side. The borrow tests lend one texture to each kind of holder and delete it by each
 * route a script can take. They then check that holders and the manager forget it, that nothing is
 * drawn with it, and that a render texture destroys only what remains.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FacetCoreServices.h"
#include "FacetImage.h"
#include "FacetMaterial.h"
#include "FacetMaterialManager.h"
#include "FacetScene.h"
#include "FacetSceneManager.h"
#include "FacetSceneMesh.h"
#include "FacetSceneRenderTexture.h"
#include "FacetScreenImage.h"
#include "FacetScreenSprite.h"
#include "FacetShader.h"
#include "FacetTexture.h"
#include "StubRenderer.h"
#include "TestCore.h"
#include "TestFolder.h"

using FacetTest::StubTexture;

// Types 0, 1, 2 and 5 give 3, 4, 16 and 4 bytes per pixel. The source buffer is sized for the
// largest, 2 x 2 x 16, and only the first four pixels' worth must come through as the 0x5a fill.
TEST(FacetTexture, PixelCopySizeFollowsThePixelType) {
    struct Case {
        int type;
        int pixelSize;
    };
    for (Case c : {Case{0, 3}, Case{1, 4}, Case{2, 16}, Case{5, 4}}) {
        std::vector<char> pixels(2 * 2 * 16, 0x5a);
        StubTexture texture(2, 2, pixels.data(), false, false, c.type);
        EXPECT_EQ(texture.getPixelSize(), c.pixelSize) << "type " << c.type;
        const std::vector<char> copy(texture.getTextureData(), texture.getTextureData() + 4 * c.pixelSize);
        EXPECT_EQ(copy, std::vector<char>(4 * c.pixelSize, 0x5a)) << "type " << c.type;
    }
    // With no pixel data the buffer is zero-filled: 3 x 1 pixels of type 1 is 12 bytes.
    StubTexture blank(3, 1, nullptr, true, true, 1);
    EXPECT_EQ(std::vector<char>(blank.getTextureData(), blank.getTextureData() + 12),
              std::vector<char>(12, 0));
}

// Each update adds speed times elapsed milliseconds over 1000. One call gives 0.5 x 500 / 1000 =
// 0.25. After eight calls (4000 ms), X is 2.0 and Y is -3 x 4 = -12, and neither is reduced into
// the 0..1 range.
TEST(FacetTexture, ScrollOffsetsGrowWithElapsedTimeWithoutWrapping) {
    StubTexture texture(1, 1, nullptr, false, false, 1);
    texture.scrollSpeedX = 0.5;
    texture.scrollSpeedY = -3;
    texture.updateScroll(500);
    EXPECT_DOUBLE_EQ(texture.getScrollOffsetX(), 0.25);
    for (int i = 0; i < 7; i++) texture.updateScroll(500);
    EXPECT_DOUBLE_EQ(texture.getScrollOffsetX(), 2.0);
    EXPECT_DOUBLE_EQ(texture.getScrollOffsetY(), -12.0);
}

TEST(FacetTexture, ImageDataReplacesSizeLayoutAndPixels) {
    StubTexture texture(1, 1, nullptr, false, false, 1);
    // Image type 0 has 3 bytes per pixel, so the 3 x 2 image is 18 bytes, all set to 9, and it
    // replaces the 1 x 1 texture entirely.
    Facet::Image image(3, 2, 0);
    std::memset(image.getPixels(), 9, 3 * 2 * 3);
    texture.setImageData(&image);
    EXPECT_EQ(texture.getWidth(), 3);
    EXPECT_EQ(texture.getHeight(), 2);
    EXPECT_EQ(texture.getPixelSize(), 3);
    EXPECT_EQ(std::vector<char>(texture.getTextureData(), texture.getTextureData() + 18),
              std::vector<char>(18, 9));
}

class FacetTextureFileTest : public testing::Test {
protected:
    // manager is read from core in the initialiser list, which works because core is declared
    // before it. The stub renderer is attached before any texture is made.
    FacetTextureFileTest() : manager(core.getServices()->getMaterialManager()) {
        core.useRenderer(&renderer);
    }
    // The manager deletes none of its textures.
    ~FacetTextureFileTest() override {
        // Runs before the members are destroyed, so core and renderer still exist while the
        // textures are torn down. Paths a test never loaded give null, which delete ignores.
        std::vector<Facet::Texture*> made;
        for (const char* path : {"a.png", "b.png", "missing.png", "default/default.png"}) {
            made.push_back(manager->getTextureByResourcePath(path));
        }
        for (Facet::Texture* texture : made) delete texture;
    }

    // A 2 x 1 PNG: a red pixel, then a half-transparent blue one.
    void writePng(const std::string& path) {
        // Type 1 stores 4 bytes per pixel, so the saved file holds RGBA.
        Facet::Image image(2, 1, 1);
        image.setPixel(0, 0, Facet::Color(255, 0, 0, 255));
        image.setPixel(1, 0, Facet::Color(0, 0, 255, 128));
        const std::filesystem::path parent = std::filesystem::path(path).parent_path();
        // Needed for default/default.png, whose folder does not exist yet.
        if (!parent.empty()) std::filesystem::create_directories(parent);
        ASSERT_TRUE(image.savePNG(path.c_str()));
    }

    FacetTest::TestFolder folder;
    FacetTest::StubRenderer renderer;
    FacetTest::TestCore core;
    Facet::MaterialManager* manager;
};

TEST_F(FacetTextureFileTest, FilesLoadOnceIntoTexturesWithTheirPixels) {
    writePng("a.png");
    Facet::Texture* texture = manager->createTextureFromFile("a.png", true, false);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getResourcePath(), "a.png");
    EXPECT_EQ(texture->getWidth(), 2);
    EXPECT_EQ(texture->getHeight(), 1);
    // The second argument of createTextureFromFile ends up in clamp.
    EXPECT_TRUE(texture->clamp);
    const unsigned char* pixels = reinterpret_cast<unsigned char*>(texture->getTextureData());
    // Bytes come back in file order, R G B A per pixel, with alpha left unscaled because
    // premultiplying is still off.
    EXPECT_EQ(std::vector<int>(pixels, pixels + 8), (std::vector<int>{255, 0, 0, 255, 0, 0, 255, 128}));

    // With the file gone and the flags changed, the earlier texture is still returned for the same
    // path.
    std::remove("a.png");
    EXPECT_EQ(manager->createTextureFromFile("a.png", false, true), texture) << "served from the cache";
    EXPECT_EQ(manager->getTextureByResourcePath("a.png"), texture);

    manager->premultiplyAlphaOnLoad = true;
    writePng("b.png");
    Facet::Texture* premultiplied = manager->createTextureFromFile("b.png", false, true);
    ASSERT_NE(premultiplied, nullptr);
    // Byte 6 is the blue of the second pixel: 255 x 128 / 255 = 128.
    EXPECT_EQ(static_cast<unsigned char>(premultiplied->getTextureData()[6]), 128) << "blue times alpha";
}

TEST_F(FacetTextureFileTest, UnreadableFilesFallBackToTheDefaultTextureAndAreTriedAgain) {
    testing::internal::CaptureStderr();
    // With no default texture loaded yet, a missing file gives null plus a logged error.
    EXPECT_EQ(manager->createTextureFromFile("missing.png", false, true), nullptr);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Error loading image, using default texture.\n"), std::string::npos) << log;

    // Once default/default.png is loaded, it is what later failures return.
    writePng("default/default.png");
    Facet::Texture* fallback = manager->createTextureFromFile("default/default.png", false, true);
    ASSERT_NE(fallback, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(manager->createTextureFromFile("missing.png", false, true), fallback);
    testing::internal::GetCapturedStderr();

    // Writing the file afterwards shows that a failed path is loaded again rather than answered
    // from the cache.
    writePng("missing.png");
    Facet::Texture* loaded = manager->createTextureFromFile("missing.png", false, true);
    EXPECT_NE(loaded, fallback) << "the fallback was not cached under the failed path";
    EXPECT_EQ(loaded->getResourcePath(), "missing.png");
}

TEST_F(FacetTextureFileTest, AFileLargerThanTheRenderersLargestTextureFallsBackUndecoded) {
    // A renderer whose largest texture side is 2, so the 2 x 1 default fits but 3 x 1 and 1 x 3 do
    // not.
    struct SmallTextures : FacetTest::StubRenderer {
        int getMaxTextureSize() override { return 2; }
    } small;
    core.useRenderer(&small);
    writePng("default/default.png");
    Facet::Texture* fallback = manager->createTextureFromFile("default/default.png", false, true);
    ASSERT_NE(fallback, nullptr) << "2 x 1 pixels fit";
    struct Case {
        int width;
        int height;
        const char* line;
    };
    // A limit exceeded on either side is refused, and the log names the path, both sizes and the
    // limit.
    for (const Case& c : {Case{3, 1, "Image too large for a texture: missing.png: 3 x 1 pixels, more than the "
                                     "largest texture side 2\n"},
                          Case{1, 3, "missing.png: 1 x 3 pixels"}}) {
        Facet::Image picture(c.width, c.height, 1);
        ASSERT_TRUE(picture.savePNG("missing.png"));
        testing::internal::CaptureStderr();
        EXPECT_EQ(manager->createTextureFromFile("missing.png", false, true), fallback);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
    }
    // Put back before small goes out of scope at the end of the test body, so the fixture's
    // teardown does not reach a destroyed renderer.
    core.useRenderer(&renderer);
}

// Texture borrowers: whoever draws with a texture it does not own forgets it once it is deleted
// elsewhere, and a render texture outlives a script that deleted one of its own textures.
namespace {

class TextureBorrowTest : public testing::Test {
protected:
    // renderer is declared before core, so it is built first and destroyed last, and the core
    // never holds a renderer that is already gone.
    TextureBorrowTest() : manager(core.getServices()->getMaterialManager()), scene(true) {
        core.useRenderer(&renderer);
    }

    // Whether a renderer call since the last clearCalls carried that address.
    bool drawnWith(const void* address) const {
        for (const FacetTest::RendererCall& call : renderer.calls) {
            if (call.object == address) return true;
        }
        return false;
    }

    // Notes the render textures it makes, colour then depth.
    struct Renderer : FacetTest::StubRenderer {
        void createRenderTextures(Facet::Texture** colorBuffer, Facet::Texture** depthBuffer, int width,
                                  int height, bool floatingPoint) override {
            // The stub fills both pointers first; only then are they recorded.
            StubRenderer::createRenderTextures(colorBuffer, depthBuffer, width, height, floatingPoint);
            made.push_back(*colorBuffer);
            made.push_back(*depthBuffer);
        }
        std::vector<Facet::Texture*> made;
    } renderer;
    FacetTest::TestCore core;
    Facet::MaterialManager* manager;
    Facet::Scene scene;
};

} // namespace

TEST_F(TextureBorrowTest, BorrowersForgetATextureDeletedElsewhereAndDrawUntextured) {
    // One borrower of each kind, given the texture: what it gives as its texture, and its draw (none
    // for the records that only hold one for the renderer).
    struct Borrower {
        const char* name;
        std::function<void(Facet::Texture*)> lend;
        std::function<Facet::Texture*()> shown;
        std::function<void()> draw;
    };
    Facet::FixedShader fixedShader;
    std::unique_ptr<Facet::Material> material;
    std::unique_ptr<Facet::SceneMesh> sceneMesh;
    std::unique_ptr<Facet::ScreenShape> shape;
    std::unique_ptr<Facet::ScreenImage> image;
    std::unique_ptr<Facet::ScreenSprite> sprite;
    std::unique_ptr<Facet::FixedShaderBinding> binding;
    Facet::RenderTargetBinding targetBinding;
    // Each lend builds a new holder that replaces the previous one, so every pairing of deletion
    // and borrower starts clean.
    const Borrower borrowers[] = {
        {"scene mesh",
         [&](Facet::Texture* t) {
             sceneMesh = std::make_unique<Facet::SceneMesh>(1);
             sceneMesh->setTexture(t);
         },
         [&] { return sceneMesh->getTexture(); }, [&] { sceneMesh->Render(); }},
        {"scene mesh's material binding",
         [&](Facet::Texture* t) {
             // The texture is set before the material, and shown reads it from the mesh's local
             // shader options. Setting the material must therefore carry the mesh texture into the
             // binding as its diffuse texture.
             material = std::make_unique<Facet::Material>("lit");
             material->addShader(&fixedShader, fixedShader.createBinding());
             sceneMesh = std::make_unique<Facet::SceneMesh>(1);
             sceneMesh->setTexture(t);
             sceneMesh->setMaterial(material.get());
         },
         [&] {
             return static_cast<Facet::FixedShaderBinding*>(sceneMesh->getLocalShaderOptions())->getDiffuseTexture();
         },
         [&] { sceneMesh->Render(); }},
        {"screen shape",
         [&](Facet::Texture* t) {
             shape = std::make_unique<Facet::ScreenShape>(Facet::ScreenShape::SHAPE_RECTANGLE, 10, 10, 0, 0);
             shape->setTexture(t);
         },
         [&] { return shape->getTexture(); }, [&] { shape->Render(); }},
        {"screen image",
         [&](Facet::Texture* t) { image = std::make_unique<Facet::ScreenImage>(t); },
         [&] { return image->getTexture(); }, [&] { image->Render(); }},
        {"screen sprite",
         [&](Facet::Texture* t) {
             testing::internal::CaptureStderr(); // no sheet file: a line about the default texture
             sprite = std::make_unique<Facet::ScreenSprite>("no-sheet.png", 4, 4);
             testing::internal::GetCapturedStderr();
             sprite->setTexture(t);
         },
         [&] { return sprite->getTexture(); }, [&] { sprite->Render(); }},
        {"shader binding",
         [&](Facet::Texture* t) {
             // createBinding returns a general binding pointer; the cast lets shown call
             // getDiffuseTexture.
             binding.reset(static_cast<Facet::FixedShaderBinding*>(fixedShader.createBinding()));
             binding->addTexture("diffuse", t);
         },
         [&] { return binding->getDiffuseTexture(); }, nullptr},
        {"material's render target binding", [&](Facet::Texture* t) { targetBinding.texture = t; },
         [&]() -> Facet::Texture* { return targetBinding.texture; }, nullptr},
    };

    // The two ways a script deletes a texture it did not make itself.
    struct Deletion {
        const char* name;
        std::function<Facet::Texture*()> make;
        std::function<void()> remove;
    };
    std::unique_ptr<Facet::SceneRenderTexture> monitor;
    Facet::Texture* managed = nullptr;
    const Deletion deletions[] = {
        {"a render texture's picture, with the render texture",
         [&] {
             // Resetting monitor deletes this render texture and, with it, its picture, which is
             // the texture lent out.
             monitor = std::make_unique<Facet::SceneRenderTexture>(&scene, scene.getDefaultCamera(), 8, 8);
             return monitor->getTargetTexture();
         },
         [&] { monitor.reset(); }},
        {"a managed texture, through the material manager",
         [&] { return managed = manager->createTexture(4, 4, nullptr, true, false, 1); },
         [&] { manager->deleteTexture(managed); }},
    };

    // Every deletion route is tried with every borrower, 2 x 7 runs, each with a newly made
    // texture.
    for (const Deletion& deletion : deletions) {
        for (const Borrower& borrower : borrowers) {
            SCOPED_TRACE(std::string(borrower.name) + " of " + deletion.name);
            Facet::Texture* texture = deletion.make();
            ASSERT_NE(texture, nullptr);
            borrower.lend(texture);
            ASSERT_EQ(borrower.shown(), texture);
            deletion.remove();
            // The holder reads null as soon as the texture is gone, with no call needed in
            // between.
            EXPECT_EQ(borrower.shown(), nullptr);
            // Records that only hold the texture for the renderer have nothing to draw.
            if (!borrower.draw) continue;
            renderer.clearCalls();
            borrower.draw();
            // The draw still runs, untextured, and no renderer call may name the freed address.
            EXPECT_FALSE(drawnWith(texture)) << "drawn with the deleted texture";
        }
    }
}

TEST_F(TextureBorrowTest, ARenderTextureWhoseTextureAScriptDeletedDrawsNothingAndDestroysTheRest) {
    // Each of its four textures in turn, in the order made: the picture and its depth, the filter's
    // colour and depth.
    for (size_t deleted = 0; deleted < 4; deleted++) {
        SCOPED_TRACE(deleted);
        renderer.made.clear();
        // Four render textures come from createRenderTextures and are recorded by the fixture's
        // renderer.
        auto* monitor = new Facet::SceneRenderTexture(&scene, scene.getDefaultCamera(), 8, 8);
        ASSERT_EQ(renderer.made.size(), 4u);
        renderer.clearCalls();
        // An update while all four exist must draw into the picture, made[0].
        core.getServices()->getSceneManager()->UpdateVirtual();
        ASSERT_TRUE(drawnWith(renderer.made[0])) << "drawn into while whole";

        Facet::Texture* gone = renderer.made[deleted];
        // Destroyed through the renderer directly, as a script's delete would be, so the render
        // texture is not told.
        renderer.destroyTexture(gone);
        EXPECT_FALSE(monitor->targetsAlive());
        // Losing any one of the four marks the targets dead, but the picture reads null only when
        // it was the one destroyed.
        EXPECT_EQ(monitor->getTargetTexture(), deleted == 0 ? nullptr : renderer.made[0]);
        renderer.clearCalls();
        core.getServices()->getSceneManager()->UpdateVirtual();
        // After that, an update issues nothing for this render texture.
        EXPECT_EQ(renderer.callTexts(), std::vector<std::string>{"resetViewport()"}) << "only the screen's viewport";

        renderer.clearCalls();
        // Deleting the render texture must destroy the three survivors in the order they were
        // made, and never the one already freed.
        delete monitor;
        std::vector<const void*> destroyed;
        for (const FacetTest::RendererCall& call : renderer.calls) {
            if (call.name == "destroyTexture") destroyed.push_back(call.object);
        }
        std::vector<const void*> rest(renderer.made.begin(), renderer.made.end());
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(deleted));
        EXPECT_EQ(destroyed, rest);
    }
}

TEST(FacetTexture, CopiedMovedAndReassignedBorrowsAllForgetTheTextureAndOutliveIt) {
    // Borrows are copied and moved wherever their holders are (a shader binding's list of textures
    // grows): every copy follows the one texture, whichever of them or the texture goes first.
    auto texture = std::make_unique<StubTexture>(2, 2, nullptr, false, false, 1);
    StubTexture other(2, 2, nullptr, false, false, 1);
    std::vector<Facet::BorrowedTexture> borrows;
    // Twenty emplaces make the vector reallocate and move the borrows, which must keep following
    // the texture.
    for (int i = 0; i < 20; i++) borrows.emplace_back(texture.get()); // moved as the list grows
    Facet::BorrowedTexture copied(borrows[3]);
    Facet::BorrowedTexture assigned(&other);
    // Assigning from a borrow switches it from other to texture.
    assigned = copied;
    // The source of a move is left holding null.
    Facet::BorrowedTexture moved(std::move(borrows[5]));
    Facet::BorrowedTexture self(texture.get());
    // Assigning a borrow to itself must keep it.
    self = *&self;
    auto early = std::make_unique<Facet::BorrowedTexture>(texture.get());
    early.reset(); // a borrower that goes before the texture
    // Rebinding to another texture or to null detaches these two borrows from texture.
    borrows[7] = &other;
    borrows[8] = nullptr;
    for (const Facet::BorrowedTexture* b : {&copied, &assigned, &moved, &self, &borrows[0], &borrows[19]})
        EXPECT_EQ(b->get(), texture.get());
    EXPECT_EQ(borrows[5].get(), nullptr) << "moved from";
    EXPECT_EQ(borrows[7].get(), &other);

    // Destroying the texture clears every borrow still pointing at it, including the copied,
    // assigned and moved ones.
    texture.reset();
    for (const Facet::BorrowedTexture* b : {&copied, &assigned, &moved, &self, &borrows[0], &borrows[19]})
        EXPECT_EQ(b->get(), nullptr);
    EXPECT_EQ(borrows[7].get(), &other) << "a borrow of another texture is untouched";
    // Copying a borrow that was already cleared gives another null borrow.
    Facet::BorrowedTexture afterwards(copied);
    EXPECT_EQ(afterwards.get(), nullptr);
}

TEST_F(TextureBorrowTest, TheMaterialManagerForgetsAManagedTextureAScriptDeletedItself) {
    // A script's delete_Texture on a managed texture, rather than the manager's deleteTexture.
    Facet::Texture* gone = manager->createTexture(4, 4, nullptr, true, false, 1);
    Facet::Texture* kept = manager->createTexture(4, 4, nullptr, true, false, 1);
    ASSERT_TRUE(gone && kept);
    gone->setResourcePath("shared.png");
    kept->setResourcePath("kept.png");
    delete gone;

    // The manager drops the freed texture from its set and its path lookup, while the other stays
    // findable by path.
    EXPECT_FALSE(manager->holdsTexture(gone));
    EXPECT_EQ(manager->getTextureByResourcePath("shared.png"), nullptr);
    EXPECT_EQ(manager->getTextureByResourcePath("kept.png"), kept);
    // Update and reloadTextures must run over the remaining textures without reaching the freed
    // one.
    manager->Update(100);
    manager->reloadTextures();
    renderer.clearCalls();
    // deleteTexture with the stale address finds nothing to act on and makes no renderer call.
    manager->deleteTexture(gone);
    EXPECT_TRUE(renderer.calls.empty()) << "the freed texture is not destroyed again";
    EXPECT_TRUE(manager->holdsTexture(kept));
    manager->deleteTexture(kept);
    EXPECT_FALSE(manager->holdsTexture(kept));
}
