#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "FacetCoreServices.h"
#include "FacetImage.h"
#include "FacetMaterialManager.h"
#include "FacetTexture.h"
#include "StubRenderer.h"
#include "TestCore.h"
#include "TestFolder.h"

using FacetTest::StubTexture;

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
    StubTexture blank(3, 1, nullptr, true, true, 1);
    EXPECT_EQ(std::vector<char>(blank.getTextureData(), blank.getTextureData() + 12),
              std::vector<char>(12, 0));
}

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
    FacetTextureFileTest() : manager(core.getServices()->getMaterialManager()) {
        core.useRenderer(&renderer);
    }
    // The manager deletes none of its textures.
    ~FacetTextureFileTest() override {
        std::vector<Facet::Texture*> made;
        for (const char* path : {"a.png", "b.png", "missing.png", "default/default.png"}) {
            made.push_back(manager->getTextureByResourcePath(path));
        }
        for (Facet::Texture* texture : made) delete texture;
    }

    // A 2 x 1 PNG: a red pixel, then a half-transparent blue one.
    void writePng(const std::string& path) {
        Facet::Image image(2, 1, 1);
        image.setPixel(0, 0, Facet::Color(255, 0, 0, 255));
        image.setPixel(1, 0, Facet::Color(0, 0, 255, 128));
        const std::filesystem::path parent = std::filesystem::path(path).parent_path();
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
    EXPECT_TRUE(texture->clamp);
    const unsigned char* pixels = reinterpret_cast<unsigned char*>(texture->getTextureData());
    EXPECT_EQ(std::vector<int>(pixels, pixels + 8), (std::vector<int>{255, 0, 0, 255, 0, 0, 255, 128}));

    std::remove("a.png");
    EXPECT_EQ(manager->createTextureFromFile("a.png", false, true), texture) << "served from the cache";
    EXPECT_EQ(manager->getTextureByResourcePath("a.png"), texture);

    manager->premultiplyAlphaOnLoad = true;
    writePng("b.png");
    Facet::Texture* premultiplied = manager->createTextureFromFile("b.png", false, true);
    ASSERT_NE(premultiplied, nullptr);
    EXPECT_EQ(static_cast<unsigned char>(premultiplied->getTextureData()[6]), 128) << "blue times alpha";
}

TEST_F(FacetTextureFileTest, UnreadableFilesFallBackToTheDefaultTextureAndAreTriedAgain) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(manager->createTextureFromFile("missing.png", false, true), nullptr);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Error loading image, using default texture.\n"), std::string::npos) << log;

    writePng("default/default.png");
    Facet::Texture* fallback = manager->createTextureFromFile("default/default.png", false, true);
    ASSERT_NE(fallback, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(manager->createTextureFromFile("missing.png", false, true), fallback);
    testing::internal::GetCapturedStderr();

    writePng("missing.png");
    Facet::Texture* loaded = manager->createTextureFromFile("missing.png", false, true);
    EXPECT_NE(loaded, fallback) << "the fallback was not cached under the failed path";
    EXPECT_EQ(loaded->getResourcePath(), "missing.png");
}

TEST_F(FacetTextureFileTest, AFileLargerThanTheRenderersLargestTextureFallsBackUndecoded) {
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
    core.useRenderer(&renderer);
}
