// Screen labels with DejaVu Sans copied in at test time: the label takes the size and pixels of its
// rendered text image, replaces its texture with every text, falls back to the first font, shows
// nothing without a valid font, and keeps exactly one blurred drop shadow, all on the recording
// renderer, whose textures keep their pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "FacetCoreServices.h"
#include "FacetFontManager.h"
#include "FacetImage.h"
#include "FacetLabel.h"
#include "FacetMaterialManager.h"
#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetScreenImage.h"
#include "FacetScreenLabel.h"
#include "FacetTexture.h"
#include "FacetVertex.h"
#include "RecyclingRenderer.h"
#include "StubRenderer.h"
#include "TestCore.h"
#include "TestFolder.h"

using Facet::Color;
using Facet::Image;
using Facet::ScreenImage;
using Facet::ScreenLabel;
using Facet::Texture;

namespace {

// Font size for every label except the oversized one in the last test.
constexpr int kSize = 16;

// Whether the texture holds exactly the image's pixels.
bool samePixels(Texture* texture, Image& image) {
    // A null texture or a size mismatch counts as different. Otherwise width times height times 4
    // bytes are compared, four bytes per pixel.
    if (!texture || texture->getWidth() != static_cast<int>(image.getWidth()) ||
        texture->getHeight() != static_cast<int>(image.getHeight()))
        return false;
    return std::memcmp(texture->getTextureData(), image.getPixels(),
                       static_cast<size_t>(image.getWidth()) * image.getHeight() * 4) == 0;
}

class ScreenLabelTest : public testing::Test {
protected:
    ScreenLabelTest() {
        // copy_file throws if the system font is missing, so every test in the fixture fails at
        // construction.
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                   folder.path() + "/sans.ttf");
        renderer.Resize(640, 480);
        core.useRenderer(&renderer);
    }

    Facet::FontManager* fonts() { return core.getServices()->getFontManager(); }
    void registerSans() { fonts()->registerFont("sans", "sans.ttf"); }

    // The textures destroyed since the calls were last cleared.
    std::vector<const void*> destroyed() const {
        std::vector<const void*> textures;
        for (const FacetTest::RendererCall& call : renderer.calls)
            if (call.name == "destroyTexture") textures.push_back(call.object);
        return textures;
    }

    // Flattens the first polygon's texture coordinates as x, y pairs in vertex order.
    static std::vector<double> texCoordsOf(Facet::ScreenMesh* entity) {
        std::vector<double> values;
        for (const Facet::Vertex* v : entity->getMesh()->getPolygon(0)->vertices) {
            values.push_back(v->texCoord.x);
            values.push_back(v->texCoord.y);
        }
        return values;
    }

    // Members are built in declaration order, so the folder exists before the constructor copies
    // into it, and the core is destroyed before the renderer it uses.
    FacetTest::TestFolder folder;
    FacetTest::StubRenderer renderer;
    FacetTest::TestCore core;
};

TEST_F(ScreenLabelTest, LabelIsExactlyAsLargeAsItsRenderedImage) {
    registerSans();
    ScreenLabel label("Brindle", kSize, "sans", 0, false);
    Facet::Label* image = label.getLabel();
    ASSERT_NE(image, nullptr);
    const double w = image->getWidth(), h = image->getHeight();
    EXPECT_EQ(w, Facet::Label::getTextWidth(image->getFont(), "Brindle", kSize));
    EXPECT_GT(w, 20);
    EXPECT_EQ(label.getWidth(), w);
    EXPECT_EQ(label.getHeight(), h);
    const Facet::Rectangle box = label.getHitbox();
    EXPECT_EQ(box.x, -w / 2);
    EXPECT_EQ(box.y, -h / 2);
    EXPECT_EQ(box.w, w);
    EXPECT_EQ(box.h, h);
    EXPECT_TRUE(samePixels(label.getTexture(), *image)) << "the texture shows the rendered text";
    EXPECT_TRUE(label.getTexture()->clamp);

    EXPECT_EQ(label.getPositionMode(), ScreenLabel::POSITION_TOPLEFT);
    EXPECT_FALSE(label.colorAffectsChildren);
    EXPECT_EQ(label.getText(), "Brindle");
    EXPECT_EQ(texCoordsOf(&label), (std::vector<double>{0, 0, 1, 0, 1, 1, 0, 1})) << "flipped upright";
    const Facet::Vertex* corner = label.getMesh()->getPolygon(0)->getVertex(2);
    // The vertex at index 2 is the far corner: with an odd width such as 47 it sits at 47 - 23 =
    // 24, so the positive side takes the extra pixel.
    EXPECT_EQ(corner->x, w - std::floor(w / 2));
    EXPECT_EQ(corner->y, h - std::floor(h / 2));
}

TEST_F(ScreenLabelTest, NewTextReplacesTheTextureAndResizesTheLabel) {
    registerSans();
    ScreenLabel label("Hi", kSize, "sans", 0, false);
    Texture* first = label.getTexture();
    const double narrow = label.getWidth();
    renderer.clearCalls();
    // The old texture must be destroyed exactly once and replaced by one holding the new text's
    // pixels.
    label.setText("Hi there, a longer line");
    EXPECT_EQ(label.getText(), "Hi there, a longer line");
    EXPECT_GT(label.getWidth(), narrow);
    EXPECT_EQ(label.getWidth(), label.getLabel()->getWidth());
    EXPECT_EQ(label.getHitbox().w, label.getWidth());
    // The hit box follows the new width and stays centred.
    EXPECT_EQ(label.getHitbox().x, -label.getWidth() / 2);
    EXPECT_EQ(destroyed(), (std::vector<const void*>{first}));
    EXPECT_TRUE(samePixels(label.getTexture(), *label.getLabel()));
}

TEST_F(ScreenLabelTest, UnknownFontNameFallsBackToTheFirstFont) {
    registerSans();
    fonts()->registerFont("other", "sans.ttf");
    // "serif" is not registered, so the label uses fonts[0], the first registration, not the later
    // "other".
    ScreenLabel label("x", kSize, "serif", 1, true);
    EXPECT_EQ(label.getLabel()->getFont(), fonts()->fonts[0].font.get());
    EXPECT_NE(label.getTexture(), nullptr);
}

TEST_F(ScreenLabelTest, LabelWithoutAValidFontShowsNothingAndKeepsItsSize) {
    {
        ScreenLabel label("no fonts at all", kSize, "sans", 0, false);
        EXPECT_EQ(label.getTexture(), nullptr);
        // With no font the label keeps the default size of 1. setText still stores the text, and
        // Render runs with a null texture.
        EXPECT_EQ(label.getWidth(), 1);
        label.setText("still none");
        EXPECT_EQ(label.getWidth(), 1);
        EXPECT_EQ(label.getText(), "still none");
        label.Render();
    }
    // A file that is not a font leaves the label without a texture, as with no font at all.
    folder.writeFile("broken.ttf", "not a font");
    fonts()->registerFont("broken", "broken.ttf");
    ScreenLabel label("broken font", kSize, "broken", 0, false);
    EXPECT_EQ(label.getTexture(), nullptr);
    EXPECT_EQ(label.getHeight(), 1);
}

TEST_F(ScreenLabelTest, DropShadowIsOneBlurredChildAtTheOffset) {
    registerSans();
    ScreenLabel label("Shadow", kSize, "sans", 0, false);
    label.addDropShadow(Color(1.0, 0.0, 0.0, 1.0), 5, 1, 1);
    Texture* firstShadowTexture = static_cast<ScreenImage*>(label.getChildAtIndex(0))->getTexture();
    renderer.clearCalls();
    label.addDropShadow(Color(0.0, 0.0, 0.0, 0.5), 2.9, 3, 4);
    // Adding a shadow again replaces the old child and destroys exactly the old shadow's texture.
    ASSERT_EQ(label.getNumChildren(), 1u) << "the second shadow replaces the first";
    EXPECT_EQ(destroyed(), (std::vector<const void*>{firstShadowTexture}));

    auto* shadow = dynamic_cast<ScreenImage*>(label.getChildAtIndex(0));
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->getParentEntity(), &label);
    EXPECT_EQ(shadow->color.a, 0.5);
    EXPECT_EQ(shadow->getPosition2D().x, 3);
    EXPECT_EQ(shadow->getPosition2D().y, 4);
    EXPECT_EQ(shadow->getPositionMode(), ScreenImage::POSITION_TOPLEFT);
    EXPECT_EQ(shadow->getWidth(), label.getWidth());
    EXPECT_EQ(texCoordsOf(shadow), (std::vector<double>{0, 0, 1, 0, 1, 1, 0, 1}));

    // A blur size of 2.9 blurs with radius 2.
    Image radius2(label.getLabel()), radius3(label.getLabel());
    radius2.fastBlur(2);
    radius3.fastBlur(3);
    EXPECT_TRUE(samePixels(shadow->getTexture(), radius2));
    EXPECT_FALSE(samePixels(shadow->getTexture(), radius3));

    label.setColor(0, 1, 0, 1);
    // The label does not pass its colour to its children, so the shadow stays uncoloured by the
    // green.
    EXPECT_EQ(shadow->getCombinedColor().g, 0) << "the label's colour does not tint its shadow";
}

TEST_F(ScreenLabelTest, DeletingALabelDeletesItsTexturesAndShadow) {
    registerSans();
    auto* label = new ScreenLabel("Gone", kSize, "sans", 0, false);
    label->addDropShadow(Color(0.0, 0.0, 0.0, 1.0), 1, 2, 2);
    const void* own = label->getTexture();
    const void* shadows = static_cast<ScreenImage*>(label->getChildAtIndex(0))->getTexture();
    renderer.clearCalls();
    // Through the dispatcher base, as the application deletes labels.
    delete static_cast<Facet::EventDispatcher*>(label);
    std::vector<const void*> textures = destroyed();
    // Both vectors are sorted because the order of destruction is not part of the expectation.
    std::sort(textures.begin(), textures.end());
    std::vector<const void*> expected{own, shadows};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(textures, expected);
}

TEST_F(ScreenLabelTest, AShadowDeletedByItsHolderIsNotDeletedAgain) {
    registerSans();
    ScreenLabel label("Held", kSize, "sans", 0, false);
    label.addDropShadow(Color(0.0, 0.0, 0.0, 1.0), 1, 2, 2);
    auto* shadow = static_cast<ScreenImage*>(label.getChildAtIndex(0));
    // The texture and the shadow are freed behind the label's back, so the next addDropShadow must
    // not free either of them again.
    core.getServices()->getMaterialManager()->deleteTexture(shadow->getTexture());
    delete shadow;
    EXPECT_EQ(label.getNumChildren(), 0u);
    // ASan reports a second deletion here or when the label goes.
    label.addDropShadow(Color(0.0, 0.0, 0.0, 1.0), 1, 2, 2);
    EXPECT_EQ(label.getNumChildren(), 1u);
}

TEST_F(ScreenLabelTest, ATextureThatTookTheAddressOfADeletedLabelTextureStaysItsMakers) {
    // A renderer that hands freed addresses to the next texture, so a new texture can take the
    // deleted label texture's address.
    FacetTest::RecyclingRenderer recycling;
    core.useRenderer(&recycling);
    registerSans();
    Facet::MaterialManager* materials = core.getServices()->getMaterialManager();
    {
        auto* label = new ScreenLabel("ab", kSize, "sans", 0, false);
        label->addDropShadow(Color(0.0, 0.0, 0.0, 1.0), 1, 2, 2);
        auto* shadow = static_cast<ScreenImage*>(label->getChildAtIndex(0));
        const int width = label->getTexture()->getWidth(), height = label->getTexture()->getHeight();
        // Pixels all set to 7, used to detect whether the label overwrote the script's texture.
        const std::vector<char> marked(static_cast<size_t>(width) * height * 4, 7);

        // A script deletes the label's texture and makes one of the same size, then the shadow's.
        Texture* own = label->getTexture();
        materials->deleteTexture(own);
        Texture* other = materials->createTexture(width, height, const_cast<char*>(marked.data()), false, false, 1);
        ASSERT_EQ(other, own) << "the new texture took the old one's address";
        Texture* shadowTexture = shadow->getTexture();
        materials->deleteTexture(shadowTexture);
        Texture* shadowOther = materials->createTexture(1, 1, nullptr, false, false, 1);
        ASSERT_EQ(shadowOther, shadowTexture);

        label->setText("ba");
        // "ba" renders as wide as "ab", so the label takes its same-size path with a texture now
        // owned by the script.
        ASSERT_EQ(label->getLabel()->getWidth(), static_cast<unsigned int>(width));
        EXPECT_NE(label->getTexture(), other) << "the label made a texture of its own";
        EXPECT_TRUE(samePixels(label->getTexture(), *label->getLabel()));
        EXPECT_EQ(std::memcmp(other->getTextureData(), marked.data(), marked.size()), 0)
            << "the script's texture keeps its pixels";
        delete label;
        // The label must free only textures it made, even when one of the script's textures has an
        // address it once used.
        EXPECT_TRUE(materials->holdsTexture(other)) << "the label deleted a texture it did not make";
        EXPECT_TRUE(materials->holdsTexture(shadowOther)) << "the label deleted a texture it did not make";
        materials->deleteTexture(other);
        materials->deleteTexture(shadowOther);
    }
    // The core is switched back before the local recycling renderer is destroyed at the end of the
    // test.
    core.useRenderer(&renderer);
}

TEST_F(ScreenLabelTest, CallerTexturesAreNeverDeleted) {
    registerSans();
    // Declared before the label, so it outlives the label; it belongs to the test, not to any
    // manager.
    FacetTest::StubTexture own(4, 4, nullptr, false, false, 1);
    ScreenLabel label("Mine", kSize, "sans", 0, false);
    label.setTexture(&own);
    renderer.clearCalls();
    // The label must replace the caller's texture without destroying it.
    label.setText("Yours");
    for (const void* texture : destroyed()) EXPECT_NE(texture, &own);
    EXPECT_NE(label.getTexture(), &own) << "the label shows its new text";
}

// The texture is never wider or higher than the renderer's largest side: a long text is drawn as far as
// it reaches, and a size above the side draws one transparent pixel; the label takes the texture's size.
TEST_F(ScreenLabelTest, TextureStaysWithinTheRenderersLargestSide) {
    registerSans();
    struct SmallTextures : FacetTest::StubRenderer {
        int getMaxTextureSize() override { return 64; }
    } small;
    small.Resize(640, 480);
    core.useRenderer(&small);
    {
        // The expected height of a one-line label: the text height of "W" plus the font size.
        const unsigned int lineHeight = static_cast<unsigned int>(
            Facet::Label::getTextHeight(fonts()->getFontByName("sans"), "W", kSize) + kSize);
        // Built empty and then given its text, so setText is checked as well as the constructor.
        ScreenLabel relabelled("", kSize, "sans", 0, false);
        relabelled.setText("WWWWWWWWWWWW");
        ScreenLabel wide("WWWWWWWWWWWW", kSize, "sans", 0, false);
        testing::internal::CaptureStderr();
        // Size 65 exceeds the 64-pixel side, so a 1 by 1 transparent image is drawn and stderr
        // gets a message.
        ScreenLabel tall("W", 65, "sans", 0, false);
        EXPECT_NE(testing::internal::GetCapturedStderr(), "");
        struct Case {
            ScreenLabel* label;
            unsigned int width, height;
        } cases[] = {{&relabelled, 64, lineHeight}, {&wide, 64, lineHeight}, {&tall, 1, 1}};
        for (const Case& c : cases) {
            Facet::Label* image = c.label->getLabel();
            EXPECT_EQ(image->getWidth(), c.width) << image->getText().c_str();
            EXPECT_EQ(image->getHeight(), c.height) << image->getText().c_str();
            EXPECT_TRUE(samePixels(c.label->getTexture(), *image)) << image->getText().c_str();
            EXPECT_EQ(c.label->getWidth(), c.width) << image->getText().c_str();
            EXPECT_EQ(c.label->getHeight(), c.height) << image->getText().c_str();
        }
    }
    // The inner block has already destroyed the labels while the small renderer was still in use;
    // only then is the core switched back.
    core.useRenderer(&renderer);
}

} // namespace
