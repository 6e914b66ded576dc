// Scene labels with DejaVu Sans copied in at test time, on the recording renderer: the plane takes
// the rendered image's size times the scale, the text stands upright, and each new text replaces
// texture and plane without leaving the old texture behind or freeing one the label did not make.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "FacetCoreServices.h"
#include "FacetFontManager.h"
#include "FacetLabel.h"
#include "FacetMaterial.h"
#include "FacetMaterialManager.h"
#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetSceneLabel.h"
#include "FacetShader.h"
#include "FacetTexture.h"
#include "FacetVertex.h"
#include "NearMatchers.h"
#include "RecyclingRenderer.h"
#include "StubRenderer.h"
#include "TestCore.h"
#include "TestFolder.h"
#include "TestShader.h"

using Facet::SceneLabel;
using Facet::Texture;
using Facet::Vector3;

namespace {

// A binding that notes how its textures are replaced.
class RecordingBinding : public Facet::ShaderBinding {
public:
    using Facet::ShaderBinding::ShaderBinding;
    // Each clear is logged as "clear <name>", so a test can check the order in which the binding
    // drops and re-adds textures; nothing else changes.
    void clearTexture(const Facet::String& name) override { log.push_back("clear " + name.getSTLString()); }
    // Each add is logged as "add <name>", and the texture is kept as diffuse whatever its name, so
    // diffuse holds the texture added last.
    void addTexture(const Facet::String& name, Texture* texture) override {
        log.push_back("add " + name.getSTLString());
        diffuse = texture;
    }
    std::vector<std::string> log;
    Texture* diffuse = nullptr;
};

// Bindings made through this shader are RecordingBindings, which lets the material test cast the
// label's local shader options to one.
class RecordingShader : public FacetTest::TestShader {
public:
    Facet::ShaderBinding* createBinding() override { return new RecordingBinding(this); }
};

class SceneLabelTest : public testing::Test {
protected:
    // The font is copied into the test folder, and the renderer is sized and installed, before the
    // font is registered by its relative name. The call log is cleared last, so a test sees only
    // the calls it caused.
    SceneLabelTest() {
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                   folder.path() + "/sans.ttf");
        renderer.Resize(640, 480);
        core.useRenderer(&renderer);
        core.getServices()->getFontManager()->registerFont("sans", "sans.ttf");
        renderer.clearCalls();
    }

    // Textures made minus textures destroyed since the calls were last cleared.
    int liveTextures() const {
        // Only the balance since the last clearCalls counts: one destroy plus one create reads as
        // 0, and a texture destroyed that was made earlier lowers it below the textures still
        // alive.
        int n = 0;
        for (const FacetTest::RendererCall& call : renderer.calls) {
            if (call.name == "createTexture") n++;
            if (call.name == "destroyTexture") n--;
        }
        return n;
    }

    // Members are destroyed in reverse order, so core goes before the renderer it uses, and the
    // folder holding the copied font goes last.
    FacetTest::TestFolder folder;
    FacetTest::StubRenderer renderer;
    FacetTest::TestCore core;
};

TEST_F(SceneLabelTest, PlaneIsTheImageSizeTimesTheScaleWithUprightText) {
    SceneLabel label("sans", "Brindle", 16, 0.1, 0);
    Facet::Label* image = label.getLabel();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getText(), "Brindle");
    // For example, an image 120 pixels wide at scale 0.1 gives a plane 12 wide. The greater-than-2
    // check makes sure the image has some width, so the size checks below cannot pass on an empty
    // image.
    const double w = image->getWidth() * 0.1, h = image->getHeight() * 0.1;
    EXPECT_GT(w, 2);
    EXPECT_TRUE(FacetTest::near(label.bBox, Vector3(w, h, 0)));
    // The radius is the full plane width, not half the diagonal.
    EXPECT_EQ(label.bBoxRadius, w);

    // A vertical quad centred on the origin; v runs top down as the image rows do.
    Facet::Mesh* mesh = label.getMesh();
    ASSERT_EQ(mesh->getPolygonCount(), 1u);
    std::vector<double> corners;
    for (const Facet::Vertex* v : mesh->getPolygon(0)->vertices) {
        for (double value : {v->x, v->y, v->z, v->texCoord.x, v->texCoord.y}) corners.push_back(value);
    }
    // Corners run bottom-left, bottom-right, top-right, top-left. Texture v is 1 at the bottom
    // edge and 0 at the top, because image row 0 is the top of the text.
    EXPECT_EQ(corners, (std::vector<double>{-w / 2, -h / 2, 0, 0, 1, w / 2,  -h / 2, 0, 1, 1,
                                            w / 2,  h / 2,  0, 1, 0, -w / 2, h / 2,  0, 0, 0}));

    Texture* texture = label.getTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getWidth(), static_cast<int>(image->getWidth()));
    EXPECT_EQ(texture->getHeight(), static_cast<int>(image->getHeight()));
    EXPECT_FALSE(texture->clamp);
    // Only the constructor's texture is counted, because the fixture cleared the calls just
    // before.
    EXPECT_EQ(liveTextures(), 1);
}

TEST_F(SceneLabelTest, NewTextReplacesTextureAndPlaneAndKeepsOneTextureAlive) {
    {
        SceneLabel label("sans", "Hi", 16, 0.5, 0);
        const double narrow = label.bBox.x;
        label.setText("Hi there");
        // Two texts in a row: each must destroy the texture before it, or the balance would reach
        // 3.
        label.setText("Hi there, a longer line");
        EXPECT_EQ(liveTextures(), 1);
        EXPECT_GT(label.bBox.x, narrow);
        EXPECT_EQ(label.bBox.x, label.getLabel()->getWidth() * 0.5);
        // The old quad is removed, not kept next to the new one.
        EXPECT_EQ(label.getMesh()->getPolygonCount(), 1u) << "one new plane, not one more";
    }
    // Leaving the scope runs the label's destructor, which must destroy the last texture it made.
    EXPECT_EQ(liveTextures(), 0) << "the label releases its texture";
}

TEST_F(SceneLabelTest, MaterialGetsEachNewTextureAsDiffuse) {
    RecordingShader shader;
    Facet::Material material("label");
    // The plain binding given here is not what the test inspects. The cast below depends on the
    // label building its local options through RecordingShader::createBinding.
    material.addShader(&shader, new Facet::ShaderBinding(&shader));
    SceneLabel label("sans", "one", 16, 1, 0);
    label.setMaterial(&material);
    auto* binding = static_cast<RecordingBinding*>(label.getLocalShaderOptions());
    // Log entries from setMaterial are dropped, so only the calls made by setText are compared.
    binding->log.clear();
    label.setText("two");
    // The old diffuse texture is cleared before the new one is added.
    EXPECT_EQ(binding->log, (std::vector<std::string>{"clear diffuse", "add diffuse"}));
    EXPECT_EQ(binding->diffuse, label.getTexture());
    label.clearMaterial();
}

TEST_F(SceneLabelTest, ATextureThatTookTheAddressOfADeletedLabelTextureStaysItsMakers) {
    // The assertion below relies on this renderer giving a new texture the address of one just
    // deleted.
    FacetTest::RecyclingRenderer recycling;
    core.useRenderer(&recycling);
    Facet::MaterialManager* materials = core.getServices()->getMaterialManager();
    {
        auto* label = new SceneLabel("sans", "ab", 16, 1, 0);
        // A script deletes the label's texture and makes one of the same size, before a new text and
        // again before the label goes.
        for (bool relabel : {true, false}) {
            Texture* own = label->getTexture();
            const int width = own->getWidth(), height = own->getHeight();
            // The size is cast to size_t before multiplying so the product is not computed in int.
            // Four bytes per pixel, each set to a marker byte, let memcmp show whether the label
            // wrote over these pixels.
            const std::vector<char> marked(static_cast<size_t>(width) * height * 4, 7);
            materials->deleteTexture(own);
            Texture* other =
                materials->createTexture(width, height, const_cast<char*>(marked.data()), false, false, 1);
            ASSERT_EQ(other, own) << "the new texture took the old one's address";
            if (relabel) {
                label->setText("ba");
                EXPECT_NE(label->getTexture(), other) << "the label made a texture of its own";
            } else {
                delete label;
            }
            // The label must tell its own texture from one that merely has the same address.
            EXPECT_TRUE(materials->holdsTexture(other)) << "the label deleted a texture it did not make";
            EXPECT_EQ(std::memcmp(other->getTextureData(), marked.data(), marked.size()), 0)
                << "the script's texture keeps its pixels";
            // The test deletes the script's texture on each pass, so nothing carries over into the
            // next pass.
            materials->deleteTexture(other);
        }
    }
    // The default renderer is put back before the recycling one goes out of scope.
    core.useRenderer(&renderer);
}

TEST_F(SceneLabelTest, TextureSetFromOutsideIsNotDeleted) {
    SceneLabel label("sans", "x", 16, 1, 0);
    Texture* own = core.getServices()->getMaterialManager()->createNewTexture(4, 4, true, false, 1);
    label.setTexture(own);
    // Clearing here leaves out setTexture's own calls, so only setText's calls are checked.
    renderer.clearCalls();
    label.setText("y");
    // No renderer call made during setText touches the texture handed in from outside.
    for (const FacetTest::RendererCall& call : renderer.calls) EXPECT_NE(call.object, own) << call.name;
    EXPECT_NE(label.getTexture(), own);
    // setText made one texture and destroyed one, and neither of them was the outside texture.
    EXPECT_EQ(liveTextures(), 0) << "the label's own old texture went, its new one came";
    // The outside texture stays the test's to delete.
    core.getServices()->getMaterialManager()->deleteTexture(own);
}

// The texture is never wider or higher than the renderer's largest side, and the plane follows it: a
// long text is drawn as far as it reaches, and a size above the side draws one transparent pixel.
TEST_F(SceneLabelTest, TextureStaysWithinTheRenderersLargestSide) {
    struct SmallTextures : FacetTest::StubRenderer {
        // Any side above 64 is over the limit.
        int getMaxTextureSize() override { return 64; }
    } small;
    small.Resize(640, 480);
    core.useRenderer(&small);
    {
        Facet::Font* font = core.getServices()->getFontManager()->getFontByName("sans");
        // This is the expected texture height for one line of size-16 text.
        const int lineHeight = Facet::Label::getTextHeight(font, "W", 16) + 16;
        // Starting from an empty text and then setting a long one takes the setText path to the
        // same limit the constructor path meets.
        SceneLabel relabelled("sans", "", 16, 0.5, 0);
        relabelled.setText("WWWWWWWWWWWW");
        SceneLabel wide("sans", "WWWWWWWWWWWW", 16, 0.5, 0);
        // A size of 65 is over the 64-pixel side, and the label is expected to report this on
        // stderr.
        testing::internal::CaptureStderr();
        SceneLabel tall("sans", "W", 65, 0.5, 0);
        EXPECT_NE(testing::internal::GetCapturedStderr(), "");
        struct Case {
            SceneLabel* label;
            int width, height;
        } cases[] = {{&relabelled, 64, lineHeight}, {&wide, 64, lineHeight}, {&tall, 1, 1}};
        for (const Case& c : cases) {
            const char* text = c.label->getLabel()->getText().c_str();
            ASSERT_NE(c.label->getTexture(), nullptr) << text;
            EXPECT_EQ(c.label->getTexture()->getWidth(), c.width) << text;
            EXPECT_EQ(c.label->getTexture()->getHeight(), c.height) << text;
            // The plane follows the clamped texture: for example, 64 pixels at scale 0.5 gives a
            // width of 32.
            EXPECT_TRUE(FacetTest::near(c.label->bBox, Vector3(c.width * 0.5, c.height * 0.5, 0))) << text;
        }
    }
    core.useRenderer(&renderer);
}

} // namespace
