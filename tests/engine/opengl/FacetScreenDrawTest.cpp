// Screens drawn by the core services' frame on a real GL context (SDL's offscreen driver with Mesa's
// software rasteriser): shapes, images and labels read back at their positions, screen offsets, and
// the orthographic projection that the first screen of a frame leaves to the later ones.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "FacetCoreServices.h"
#include "FacetFontManager.h"
#include "FacetImage.h"
#include "FacetMaterialManager.h"
#include "FacetScreen.h"
#include "FacetScreenImage.h"
#include "FacetScreenLabel.h"
#include "FacetScreenLine.h"
#include "FacetScreenMesh.h"
#include "FacetPolygon.h"
#include "FacetScreenShape.h"
#include "FacetTexture.h"
#include "GLDrawing.h"
#include "TestFolder.h"
#include "Win32CoreHarness.h"
#include "opengl/FacetGLRenderer.h"
#include "opengl/FacetGLTexture.h"

using Facet::Screen;
using Facet::ScreenShape;
using FacetTest::CoreOptions;
using FacetTest::pixelAt;
using FacetTest::Rgba;
using FacetTest::Win32CoreHarness;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

const Rgba kBlack{0, 0, 0, 255};
const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kYellow{255, 255, 0, 255};

// A rectangle of one colour placed by its centre.
std::unique_ptr<ScreenShape> rectangle(double x, double y, double width, double height, double r, double g,
                                       double b) {
    auto shape = std::make_unique<ScreenShape>(ScreenShape::SHAPE_RECTANGLE, width, height, 0, 0);
    shape->setPosition(x, y);
    shape->setColor(r, g, b, 1);
    return shape;
}

class ScreenDrawTest : public testing::Test {
protected:
    ScreenDrawTest() : harness(CoreOptions{kWidth, kHeight}), renderer(harness.renderer()) {
        renderer->setClearColor(0, 0, 0);
        renderer->setTextureFilteringMode(0);
    }

    // One frame of the services' drawing, left in the back buffer for reading.
    void drawFrame() {
        renderer->BeginRender();
        harness.core->getServices()->Update(0);
    }
    // One frame drawn with the collected draws on or off, read back whole.
    std::vector<unsigned char> frameDrawn(bool collect) {
        renderer->collectDraws = collect;
        drawFrame();
        Facet::OpenGLRenderer::flushPendingDraws();
        renderer->collectDraws = true;
        std::vector<unsigned char> frame(kWidth * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
        return frame;
    }
    // How many pixels differ between two frames read back whole.
    static int differingPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
        int differing = 0;
        for (size_t i = 0; i < a.size(); i += 4)
            if (std::memcmp(&a[i], &b[i], 4) != 0) differing++;
        return differing;
    }
    // Debian's DejaVu Sans, registered as "sans" from the test's folder.
    void registerSans() {
        {
            std::ifstream font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
            folder.writeFile("sans.ttf", std::string(std::istreambuf_iterator<char>(font), {}));
        }
        harness.core->getServices()->getFontManager()->registerFont("sans", "sans.ttf");
    }
    // The pixel at (x, y) counted from the top-left corner, as the screens place things.
    static Rgba at(int x, int y) { return pixelAt(x, kHeight - 1 - y); }

    FacetTest::TestFolder folder;
    Win32CoreHarness harness;
    Facet::OpenGLRenderer* renderer;
};

} // namespace

TEST_F(ScreenDrawTest, ShapeImageAndLabelShowTheirColoursWhereTheyArePlaced) {
    // An 8 x 8 picture, green above blue; image rows are stored bottom row first.
    {
        Facet::Image picture(8, 8, 1);
        for (int y = 0; y < 8; y++) {
            const bool upper = y >= 4;
            for (int x = 0; x < 8; x++) picture.setPixel(x, y, 0, upper ? 1 : 0, upper ? 0 : 1, 1);
        }
        ASSERT_TRUE(picture.savePNG("picture.png"));
    }
    registerSans();

    Screen screen;
    // 40 x 20 around (30, 20): x 10..50, y 10..30.
    std::unique_ptr<ScreenShape> red = rectangle(30, 20, 40, 20, 1, 0, 0);
    screen.addChild(red.get());
    // Top-left corner at (100, 10), four times its size: x 100..132, y 10..42.
    Facet::ScreenImage image("picture.png");
    ASSERT_EQ(image.getImageWidth(), 8);
    // The material manager keeps the texture it loaded; it goes when the test is done.
    std::unique_ptr<Facet::Texture, std::function<void(Facet::Texture*)>> loaded(
        image.getTexture(), [this](Facet::Texture* texture) {
            harness.core->getServices()->getMaterialManager()->deleteTexture(texture);
        });
    image.setPosition(100, 10);
    image.setScale(4, 4);
    screen.addChild(&image);
    // Two capitals, yellow, the label's top-left corner at (200, 20).
    Facet::ScreenLabel label("HI", 64, "sans", 0, false);
    label.setColor(1, 1, 0, 1);
    label.setPosition(200, 20);
    screen.addChild(&label);
    ASSERT_GT(label.getWidth(), 4);
    ASSERT_GT(label.getHeight(), 4);

    // A second screen moved by (150, 60): its 20 x 20 square around (20, 20) lands around (170, 80).
    Screen moved;
    moved.setScreenOffset(150, 60);
    std::unique_ptr<ScreenShape> blue = rectangle(20, 20, 20, 20, 0, 0, 1);
    moved.addChild(blue.get());

    drawFrame();
    EXPECT_EQ(at(30, 20), kRed);
    EXPECT_EQ(at(12, 12), kRed);
    EXPECT_EQ(at(52, 20), kBlack) << "right of the rectangle";
    EXPECT_EQ(at(116, 18), kGreen) << "upper half of the picture";
    EXPECT_EQ(at(116, 34), kBlue) << "lower half of the picture";
    EXPECT_EQ(at(134, 26), kBlack) << "right of the picture";
    // The glyphs' stems are solid yellow, and nothing of the label lies outside its box.
    int yellow = 0, outside = 0;
    const int labelWidth = static_cast<int>(label.getWidth());
    const int labelHeight = static_cast<int>(label.getHeight());
    for (int y = 18; y < 20 + labelHeight + 2; y++) {
        for (int x = 198; x < 200 + labelWidth + 2; x++) {
            const bool inBox = x >= 200 && x < 200 + labelWidth && y >= 20 && y < 20 + labelHeight;
            const Rgba c = at(x, y);
            if (inBox && c == kYellow) yellow++;
            if (!inBox && !(c == kBlack)) outside++;
        }
    }
    EXPECT_GT(yellow, 200) << "of " << labelWidth << " x " << labelHeight;
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(at(170, 80), kBlue) << "the offset screen's square";
    EXPECT_EQ(at(20, 20), kRed) << "nothing of the offset screen at its unmoved place";
}

TEST_F(ScreenDrawTest, LaterScreensKeepTheProjectionOfTheFirstScreenOfTheFrame) {
    Screen pixels;
    Screen normalized;
    // 2 units high: 120 pixels per unit on this window.
    normalized.setNormalizedCoordinates(true, 2);
    std::unique_ptr<ScreenShape> small = rectangle(1, 1, 0.5, 0.5, 0, 1, 0);
    std::unique_ptr<ScreenShape> large = rectangle(10, 10, 8, 8, 0, 1, 0);
    normalized.addChild(small.get());
    normalized.addChild(large.get());

    // Alone, the normalized screen draws in its own units: the small square covers 90..150.
    pixels.enabled = false;
    drawFrame();
    EXPECT_EQ(at(120, 120), kGreen);
    EXPECT_EQ(at(10, 10), kBlack);

    // After a screen in pixels, the same units are pixels: the large square covers 6..14.
    pixels.enabled = true;
    drawFrame();
    EXPECT_EQ(at(120, 120), kBlack);
    EXPECT_EQ(at(10, 10), kGreen);
}

namespace {

// Rewrites a texture's pixels when the screen updates it, between the draws of its siblings.
class TextureRewriter : public Facet::ScreenEntity {
public:
    TextureRewriter(Facet::Texture* texture, std::vector<char> pixels)
        : texture(texture), pixels(std::move(pixels)) {}
    void Update() override { texture->setTextureData(pixels.data()); }

    Facet::Texture* texture;
    std::vector<char> pixels;
};

std::vector<char> solidPixels(int count, unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    std::vector<char> pixels;
    for (int i = 0; i < count; i++)
        pixels.insert(pixels.end(), {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b),
                                     static_cast<char>(a)});
    return pixels;
}

} // namespace

// Collected 2D draws make the same picture as draws made one by one: overlapping images of two
// textures in turn, a rotated and scaled child, an ellipse, a translucent and an additive image, a line
// between them, a texture rewritten between two draws that use it (the first keeps the old pixels), and
// a translucent fill over an opaque one (collected opaque fills are drawn without blending).
TEST_F(ScreenDrawTest, CollectedDrawsShowTheSameFrameAsDrawsMadeOneByOne) {
    std::vector<char> redGreen;
    for (int i = 0; i < 16; i++) {
        std::vector<char> p = solidPixels(1, i < 8 ? 255 : 0, i < 8 ? 0 : 255, 0, 255);
        redGreen.insert(redGreen.end(), p.begin(), p.end());
    }
    std::vector<char> blue = solidPixels(16, 0, 0, 255, 200);
    auto makeTexture = [this](std::vector<char>& pixels) {
        return std::unique_ptr<Facet::Texture>(renderer->createTexture(4, 4, pixels.data(), true, false, 1));
    };

    std::vector<unsigned char> frames[2];
    for (bool collect : {true, false}) {
        std::unique_ptr<Facet::Texture> first = makeTexture(redGreen);
        std::unique_ptr<Facet::Texture> second = makeTexture(blue);
        Screen screen;
        std::vector<std::unique_ptr<Facet::ScreenEntity>> entities;
        auto image = [&](Facet::Texture* texture, double x, double y, double scale) {
            auto entity = std::make_unique<Facet::ScreenImage>(texture);
            entity->setPosition(x, y);
            entity->setScale(scale, scale);
            screen.addChild(entity.get());
            entities.push_back(std::move(entity));
            return static_cast<Facet::ScreenImage*>(entities.back().get());
        };
        image(first.get(), 10, 10, 12);
        image(second.get(), 30, 20, 12);
        image(first.get(), 50, 30, 12)->setColor(1, 1, 1, 0.5);
        image(second.get(), 60, 60, 10)->setBlendingMode(1);
        Facet::ScreenImage* parent = image(second.get(), 160, 40, 6);
        auto child = std::make_unique<Facet::ScreenImage>(first.get());
        child->setPosition(3, 3);
        child->setRotation(30);
        child->setScale(0.5, 2);
        parent->addChild(child.get());
        auto ellipse = std::make_unique<ScreenShape>(ScreenShape::SHAPE_ELLIPSE, 60, 40, 24, 0);
        ellipse->setPosition(100, 150);
        ellipse->setColor(0.2, 0.8, 0.4, 1);
        screen.addChild(ellipse.get());
        Facet::Vector2 from(0, 0), to(300, 220);
        Facet::ScreenLine line(&from, &to);
        line.setColor(1, 1, 1, 1);
        screen.addChild(&line);
        TextureRewriter rewriter(first.get(), solidPixels(16, 255, 255, 0, 255));
        screen.addChild(&rewriter);
        image(first.get(), 220, 150, 12);
        // An opaque fill, a batch of another kind, then a translucent fill over the opaque one: the
        // translucent one still blends.
        std::unique_ptr<ScreenShape> opaque = rectangle(260, 60, 40, 40, 0.2, 0.4, 0.6);
        screen.addChild(opaque.get());
        image(second.get(), 300, 20, 4);
        std::unique_ptr<ScreenShape> translucent = rectangle(270, 70, 40, 40, 0.9, 0.7, 0.1);
        translucent->setColor(0.9, 0.7, 0.1, 0.5);
        screen.addChild(translucent.get());

        frames[collect ? 0 : 1] = frameDrawn(collect);
        for (auto& entity : entities) screen.removeChild(entity.get());
        screen.removeChild(&line);
        screen.removeChild(&rewriter);
        screen.removeChild(ellipse.get());
        screen.removeChild(opaque.get());
        screen.removeChild(translucent.get());
        parent->removeChild(child.get());
    }

    // The picture is not empty, the rewritten texture shows its old pixels first and its new ones last.
    auto collected = [&](int x, int y) {
        const unsigned char* p = &frames[0][((kHeight - 1 - y) * kWidth + x) * 4];
        return Rgba{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(collected(14, 14), kGreen);
    EXPECT_EQ(collected(226, 156), kYellow);
    EXPECT_EQ(collected(245, 45), (Rgba{51, 102, 153, 255})) << "the opaque fill alone";
    const Rgba mixed = collected(275, 75);
    EXPECT_NEAR(mixed.r, (51 + 230) / 2, 2) << "the translucent fill over the opaque one";
    EXPECT_NEAR(mixed.b, (153 + 26) / 2, 2);
    EXPECT_EQ(differingPixels(frames[0], frames[1]), 0);
}

// The collected draws place their vertices with the renderer's own copy of the model-view stack: a
// chain of nested shapes deeper than GL's stack (whose pushes beyond it GL ignores, and whose pops
// then undo too much) lands where the same draws made one by one land.
TEST_F(ScreenDrawTest, CollectedDrawsFollowAModelviewStackDeeperThanGLKeeps) {
    GLint maxDepth = 0;
    glGetIntegerv(GL_MAX_MODELVIEW_STACK_DEPTH, &maxDepth);
    const int levels = maxDepth + 6;
    std::vector<unsigned char> frames[2];
    for (bool collect : {true, false}) {
        Screen screen;
        std::vector<std::unique_ptr<ScreenShape>> chain, siblings;
        for (int i = 0; i < levels; i++) {
            chain.push_back(rectangle(i == 0 ? 20 : 5, 4, 6, 6, i % 2, 1, 0.25 * (i % 4)));
            if (i % 5 == 0) chain.back()->setRotation(3);
            if (i % 7 == 3) chain.back()->setScale(1.05, 0.95);
            if (i == 0)
                screen.addChild(chain.back().get());
            else
                chain[i - 1]->addChild(chain.back().get());
        }
        // Siblings after a child are drawn with the matrix that the child's pop leaves.
        for (int i = 3; i < levels; i += 4) {
            siblings.push_back(rectangle(-8, 6, 4, 4, 1, 1, 1));
            chain[i - 1]->addChild(siblings.back().get());
        }
        frames[collect ? 0 : 1] = frameDrawn(collect);
        for (int i = 3, k = 0; i < levels; i += 4, k++) chain[i - 1]->removeChild(siblings[k].get());
        for (int i = levels - 1; i > 0; i--) chain[i - 1]->removeChild(chain[i].get());
        screen.removeChild(chain.front().get());
    }
    int drawn = 0;
    for (size_t i = 0; i < frames[1].size(); i += 4) drawn += frames[1][i + 1] != 0;
    EXPECT_GT(drawn, 500) << "the chain shows";
    EXPECT_EQ(differingPixels(frames[0], frames[1]), 0);
}

// A fan too large to collect (a long filled path) is drawn from its own arrays between collected
// draws: the same frame as draws made one by one, and the collected arrays stay within one batch.
TEST_F(ScreenDrawTest, AFanLargerThanABatchDrawsTheSameFrameWithoutGrowingTheBatch) {
    const int vertices = Facet::OpenGLRenderer::kBatchVertices / 2;
    Screen screen;
    std::unique_ptr<ScreenShape> before = rectangle(20, 20, 16, 16, 1, 0, 0);
    Facet::ScreenMesh fan(2);
    auto* polygon = new Facet::Polygon();
    for (int i = 0; i < vertices; i++) polygon->addVertex(i % 97 * 3 - 140, (i * 7) % 89 * 2 - 90, 0);
    fan.getMesh()->addPolygon(polygon);
    fan.setPosition(160, 120);
    fan.setColor(0.2, 0.6, 1, 0.5);
    std::unique_ptr<ScreenShape> after = rectangle(300, 220, 16, 16, 1, 1, 0);
    for (Facet::ScreenEntity* entity : {static_cast<Facet::ScreenEntity*>(before.get()),
                                        static_cast<Facet::ScreenEntity*>(&fan),
                                        static_cast<Facet::ScreenEntity*>(after.get())})
        screen.addChild(entity);

    const std::vector<unsigned char> collected = frameDrawn(true);
    EXPECT_LE(renderer->batchBytesReserved(),
              static_cast<size_t>(Facet::OpenGLRenderer::kBatchVertices) * 10 * sizeof(float));
    const std::vector<unsigned char> oneByOne = frameDrawn(false);
    int fanPixels = 0;
    for (size_t i = 0; i < oneByOne.size(); i += 4) fanPixels += oneByOne[i + 2] != 0;
    EXPECT_GT(fanPixels, 10000) << "the fan shows";
    EXPECT_EQ(differingPixels(collected, oneByOne), 0);
    EXPECT_EQ(at(20, 20), kRed);
    EXPECT_EQ(at(300, 220), kYellow);
    screen.removeChild(&fan);
    screen.removeChild(before.get());
    screen.removeChild(after.get());
}

TEST_F(ScreenDrawTest, RelabelledLabelShowsWhatAFreshLabelShowsAndKeepsItsTextureWhenItsSizeStays) {
    registerSans();
    Facet::MaterialManager* materials = harness.core->getServices()->getMaterialManager();

    // The pixels of the label's box, drawn alone on a screen.
    auto picture = [&](Facet::ScreenLabel& label) {
        Screen screen;
        label.setColor(1, 1, 0, 1);
        label.setPosition(10, 10);
        screen.addChild(&label);
        drawFrame();
        std::vector<Rgba> pixels;
        for (int y = 8; y < 14 + static_cast<int>(label.getHeight()); y++)
            for (int x = 8; x < 12 + static_cast<int>(label.getWidth()); x++) pixels.push_back(at(x, y));
        screen.removeChild(&label);
        return pixels;
    };
    struct Case {
        const char* before;
        const char* after;
        bool sameSize;
        // A script deleted the label's texture before the relabelling.
        bool textureDeleted;
    };
    const Case cases[] = {
        {"HI", "IH", true, false},
        {"HI", "HIHI", false, false},
        {"HI", "IH", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
        Facet::ScreenLabel relabelled(c.before, 40, "sans", 0, false);
        picture(relabelled);
        Facet::Texture* first = relabelled.getTexture();
        const unsigned int firstName = static_cast<Facet::OpenGLTexture*>(first)->getTextureID();
        if (c.textureDeleted) materials->deleteTexture(first);
        relabelled.setText(c.after);
        Facet::ScreenLabel fresh(c.after, 40, "sans", 0, false);
        ASSERT_EQ(relabelled.getWidth(), fresh.getWidth());
        ASSERT_EQ(relabelled.getHeight(), fresh.getHeight());
        EXPECT_EQ(picture(relabelled), picture(fresh));
        ASSERT_TRUE(materials->holdsTexture(relabelled.getTexture()));
        if (c.sameSize && !c.textureDeleted) {
            EXPECT_EQ(relabelled.getTexture(), first);
            EXPECT_EQ(static_cast<Facet::OpenGLTexture*>(relabelled.getTexture())->getTextureID(), firstName);
        }
    }
}
