// Shader bindings, materials and the material file on a renderer that draws nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "DeepXML.h"
#include "FacetCoreServices.h"
#include "FacetCubemap.h"
#include "FacetMaterial.h"
#include "FacetMaterialManager.h"
#include "FacetResourceManager.h"
#include "FacetShader.h"
#include "FacetTexture.h"
#include "StubRenderer.h"
#include "TestCore.h"
#include "TestFolder.h"
#include "TestImages.h"

using Facet::Material;
using Facet::RenderTargetBinding;
using Facet::Resource;
using Facet::ShaderBinding;
using Facet::String;
using Facet::Texture;

namespace {

// A binding that writes down what the material file hands it.
class RecordingBinding : public ShaderBinding {
public:
    using ShaderBinding::ShaderBinding;
    // Records each param as "type name=value" in call order. It also registers the name as a local
    // param with null data, so getLocalParamByName finds params that came through this path.
    void addParam(const String& type, const String& name, const String& value) override {
        params.push_back(type.getSTLString() + " " + name.getSTLString() + "=" + value.getSTLString());
        addLocalParam(name, nullptr);
    }
    // Records name and pointer in call order, null pointers included. The test later checks a
    // target texture that was never found arriving here as null.
    void addTexture(const String& name, Texture* texture) override {
        textures.push_back({name.getSTLString(), texture});
    }
    void addCubemap(const String& name, Facet::Cubemap* cubemap) override {
        cubemaps.push_back({name.getSTLString(), cubemap});
    }

    // The three lists are public so tests can compare them, in order, against what the file
    // declared.
    std::vector<std::string> params;
    std::vector<std::pair<std::string, Texture*>> textures;
    std::vector<std::pair<std::string, Facet::Cubemap*>> cubemaps;
};

// A shader whose bindings are all RecordingBinding, so a test can static_cast
// material->getShaderBinding(i) back and read what loading handed it. Tests fill
// expectedFragmentParams and expectedVertexParams to give the defaults a binding receives.
class RecordingShader : public Facet::Shader {
public:
    RecordingShader() : Facet::Shader(MODULE_SHADER) {}
    // Each call returns a new binding tied to this shader.
    ShaderBinding* createBinding() override { return new RecordingBinding(this); }
};

// Builds one declared shader param. With isAuto set, the test at 290 expects the loader not to
// pass the value to addParam but to bind the name to renderer data instead.
Facet::ProgramParam param(const char* name, const char* type, const char* value, bool isAuto = false) {
    Facet::ProgramParam result;
    result.name = name;
    result.typeString = type;
    result.valueString = value;
    result.isAuto = isAuto;
    return result;
}

// Each test gets its own folder, a stub renderer of 640 by 480 and a core using it. load writes
// test.mat and keeps every material it yields so the destructor can free it.
class MaterialFileTest : public testing::Test {
protected:
    MaterialFileTest()
        : manager(core.getServices()->getMaterialManager()),
          resources(core.getServices()->getResourceManager()) {
        // Screen-sized render targets measure against this size: a normalized width of 0.5 becomes
        // 320.
        renderer.Resize(640, 480);
        core.useRenderer(&renderer);
    }

    // Each render target's texture is handed back to the renderer while its material is still
    // alive, then the material is deleted. Managed textures go back through the manager that made
    // them.
    ~MaterialFileTest() override {
        for (Material* material : loaded) {
            for (unsigned int i = 0; i < material->getNumShaderRenderTargets(); i++) {
                renderer.destroyTexture(material->getShaderRenderTarget(i)->texture);
            }
            delete material;
        }
        for (Texture* texture : managed) manager->deleteTexture(texture);
    }

    // Every call overwrites the same test.mat, so a test can load several texts in turn.
    std::vector<Material*> load(const std::string& text) {
        folder.writeFile("test.mat", text);
        std::vector<Material*> materials = manager->loadMaterialsFromFile("test.mat");
        loaded.insert(loaded.end(), materials.begin(), materials.end());
        return materials;
    }

    // Members are built in this order and destroyed in reverse, so folder and renderer exist for
    // the whole lifetime of core.
    FacetTest::TestFolder folder;
    FacetTest::StubRenderer renderer;
    FacetTest::TestCore core;
    Facet::MaterialManager* manager;
    Facet::ResourceManager* resources;
    std::vector<Material*> loaded;
    std::vector<Texture*> managed;
};

} // namespace

// Each record joins the overall list and, by its mode, either the in list or the out list: two
// records give 2, 1 and 1. Each add prints one line, which is why stdout is captured first.
TEST(ShaderBindingTest, RenderTargetBindingsJoinTheListOfTheirModeAndAreDeletedOnce) {
    FacetTest::StubRenderer renderer;
    Facet::FixedShader shader;
    auto binding = std::make_unique<ShaderBinding>(&shader);
    auto* in = new RenderTargetBinding();
    in->id = "blur";
    in->name = "source";
    in->mode = RenderTargetBinding::MODE_IN;
    auto* out = new RenderTargetBinding();
    out->id = "glow";
    out->mode = RenderTargetBinding::MODE_OUT;
    testing::internal::CaptureStdout();
    binding->addRenderTargetBinding(in);
    binding->addRenderTargetBinding(out);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Adding in target binding [blur] [source]\nAdding out target binding [glow]\n");
    ASSERT_EQ(binding->getNumRenderTargetBindings(), 2u);
    ASSERT_EQ(binding->getNumInTargetBindings(), 1u);
    ASSERT_EQ(binding->getNumOutTargetBindings(), 1u);
    EXPECT_EQ(binding->getInTargetBinding(0), in);
    EXPECT_EQ(binding->getOutTargetBinding(0), out);
    // ASan reports a record deleted twice when the binding goes.
}

// Lookup matches the whole name, case included, so "Scale" and "scal" miss. With a duplicate name
// the first record added wins.
TEST(ShaderBindingTest, LocalParamLookupIsExactAndFindsTheFirst) {
    Facet::FixedShader shader;
    ShaderBinding binding(&shader);
    int first = 1, second = 2;
    binding.addLocalParam("scale", &first);
    binding.addLocalParam("scale", &second);
    ASSERT_NE(binding.getLocalParamByName("scale"), nullptr);
    EXPECT_EQ(binding.getLocalParamByName("scale")->data, &first);
    EXPECT_EQ(binding.getLocalParamByName("Scale"), nullptr);
    EXPECT_EQ(binding.getLocalParamByName("scal"), nullptr);
    EXPECT_EQ(binding.getTexture("scale"), nullptr) << "a plain binding keeps no textures";
}

// A fixed binding's diffuse texture is simply the first texture added, whatever its name
// ("whatever" beats "diffuse"). An earlier cubemap does not count.
TEST(ShaderBindingTest, FixedBindingsDiffuseTextureIsTheFirstTextureAdded) {
    FacetTest::StubRenderer renderer;
    Facet::FixedShader shader;
    std::unique_ptr<ShaderBinding> binding(shader.createBinding());
    auto* fixed = static_cast<Facet::FixedShaderBinding*>(binding.get());
    // Six null faces are enough here, since the binding only stores the pointer.
    Facet::Cubemap cubemap(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    fixed->addCubemap("sky", &cubemap);
    EXPECT_EQ(fixed->getDiffuseTexture(), nullptr) << "cube maps are no diffuse texture";
    FacetTest::StubTexture a(1, 1, nullptr, false, false, 1), b(1, 1, nullptr, false, false, 1);
    fixed->addTexture("whatever", &a);
    fixed->addTexture("diffuse", &b);
    EXPECT_EQ(fixed->getDiffuseTexture(), &a);
}

// The first rendertargets element gives three targets. The second element has no children but sets
// fp16RenderTargets through its type. The test expects a target's texture to be named after its
// id.
TEST_F(MaterialFileTest, RenderTargetsTakeTheirSizeFromTheElementOrTheScreen) {
    std::vector<Material*> materials = load(R"(<m><materials><material name="post">
      <rendertargets>
        <rendertarget id="normalized" width="0.5" height="2" sizeMode="normalized"/>
        <rendertarget id="pixels" width="0.5" height="2"/>
        <rendertarget id="widthOnly" width="100"/>
      </rendertargets>
      <rendertargets type="rgba_fp16"/>
    </material></materials></m>)");
    ASSERT_EQ(materials.size(), 1u);
    Material* material = materials[0];
    EXPECT_TRUE(material->fp16RenderTargets);
    // width and height are the values the target stores. textureWidth and textureHeight are the
    // sizes of the texture it creates.
    struct Expected {
        const char* id;
        double width, height;
        int textureWidth, textureHeight;
    };
    // normalized: 0.5 × 640 = 320 wide, and 480 high for height 2. pixels: kept as written, so the
    // texture is 0 (0.5 truncated) by 2. widthOnly: with no height, the whole target takes the 640
    // by 480 screen size.
    const Expected expected[] = {
        {"normalized", 320, 480, 320, 480}, {"pixels", 0.5, 2, 0, 2}, {"widthOnly", 640, 480, 640, 480}};
    ASSERT_EQ(material->getNumShaderRenderTargets(), 3u);
    for (unsigned int i = 0; i < 3; i++) {
        Facet::ShaderRenderTarget* target = material->getShaderRenderTarget(i);
        EXPECT_EQ(target->id, expected[i].id);
        EXPECT_EQ(target->width, expected[i].width) << expected[i].id;
        EXPECT_EQ(target->height, expected[i].height) << expected[i].id;
        ASSERT_NE(target->texture, nullptr) << expected[i].id;
        EXPECT_EQ(target->texture->getWidth(), expected[i].textureWidth) << expected[i].id;
        EXPECT_EQ(target->texture->getHeight(), expected[i].textureHeight) << expected[i].id;
        EXPECT_EQ(target->texture->getResourceName(), expected[i].id);
    }
}

TEST_F(MaterialFileTest, ShaderReferencesBindParamsTargetsTexturesAndCubemaps) {
    // The default texture is loaded first. The unreadable "missing.png" later resolves to this
    // same texture.
    folder.writeFile("default/default.png", FacetTest::kOnePixelPng);
    folder.writeFile("wall.png", FacetTest::kOnePixelPng);
    Texture* fallback = manager->createTextureFromFile("default/default.png", false, true);
    managed.push_back(fallback);

    // Registered under "Lit". tint defaults to "1 0 0 1" but the file overrides it. ambient_color
    // is automatic. scale has only its vertex default of 2.
    auto* shader = new RecordingShader();
    shader->setResourceName("Lit");
    shader->expectedFragmentParams = {param("tint", "Color", "1 0 0 1"),
                                      param("ambient_color", "Color", "", true)};
    shader->expectedVertexParams = {param("scale", "Number", "2")};
    resources->addResource(shader);
    // Registered as "sky" so that <cubemap name="env">sky</cubemap> can resolve it by resource
    // name.
    auto* sky = new Facet::Cubemap(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    sky->setResourceName("sky");
    resources->addResource(sky);

    // Progress lines such as "Assigning texture to later" go to stdout, while unknown shaders,
    // targets and cubemaps are logged to stderr.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Shader references in file order: the glsl-typed one and the unknown "Missing" are skipped,
    // then Lit gets a binding, then a fixed shader follows. The target "later" is declared only
    // after the reference that uses it. "IN" is not the exact text "in", so it becomes an out
    // binding.
    std::vector<Material*> materials = load(R"(<m><materials>
      <!-- comments yield nothing -->
      <material name="wall" blendingMode="3">
        <shader type="glsl" name="Lit"/>
        <shader name="Missing"/>
        <shader name="Lit">
          <params><param name="tint" type="Color" value="0 1 0 1"/></params>
          <targettextures>
            <targettexture id="later" name="scene" mode="in"/>
            <targettexture id="later" mode="IN"/>
            <targettexture id="nowhere" name="lost" mode="in"/>
          </targettextures>
          <textures>
            <texture name="diffuse">wall.png</texture>
            <texture name="broken">missing.png</texture>
            <cubemap name="env">sky</cubemap>
            <cubemap name="none">nothing</cubemap>
          </textures>
        </shader>
        <shader type="fixed"><textures><texture>wall.png</texture></textures></shader>
        <rendertargets><rendertarget id="later" width="64" height="32"/></rendertargets>
      </material>
    </materials></m>)");
    std::string out = testing::internal::GetCapturedStdout();
    std::string log = testing::internal::GetCapturedStderr();

    ASSERT_EQ(materials.size(), 1u);
    Material* material = materials[0];
    EXPECT_EQ(material->getName(), "wall");
    EXPECT_EQ(material->blendingMode, 3);
    ASSERT_EQ(material->getNumShaders(), 2u) << "the glsl-typed and the unknown references are skipped";
    EXPECT_EQ(material->getShader(0), shader);
    EXPECT_EQ(material->getShader(1)->getType(), Facet::Shader::FIXED_SHADER);
    // Asking past the last shader yields null rather than failing.
    EXPECT_EQ(material->getShader(2), nullptr);
    EXPECT_NE(log.find("Missing"), std::string::npos) << log;

    // The file's tint comes first, then the shader's own default for scale. ambient_color is not
    // recorded but bound straight to the renderer's ambientColor.
    auto* binding = static_cast<RecordingBinding*>(material->getShaderBinding(0));
    EXPECT_EQ(binding->params, (std::vector<std::string>{"Color tint=0 1 0 1", "Number scale=2"}))
        << "the file's value wins; other params get the shader's defaults; automatic ones are not parsed";
    ASSERT_NE(binding->getLocalParamByName("ambient_color"), nullptr);
    EXPECT_EQ(binding->getLocalParamByName("ambient_color")->data, &renderer.ambientColor);

    // Three records in total: "scene" and "lost" read targets, and the second "later" writes one.
    ASSERT_EQ(binding->getNumRenderTargetBindings(), 3u);
    ASSERT_EQ(binding->getNumInTargetBindings(), 2u);
    ASSERT_EQ(binding->getNumOutTargetBindings(), 1u) << "only the exact text \"in\" reads the target";
    // The in binding takes the target texture and its 64 by 32 size from the rendertarget element
    // that follows it in the file.
    Texture* later = material->getShaderRenderTarget(0)->texture;
    RenderTargetBinding* in = binding->getInTargetBinding(0);
    EXPECT_EQ(in->texture, later) << "a target declared after the reference is found";
    EXPECT_EQ(in->width, 64);
    EXPECT_EQ(in->height, 32);
    EXPECT_EQ(binding->getOutTargetBinding(0)->texture, later);
    // "nowhere" matches no target, so its binding keeps a null texture and the loader logs the id.
    EXPECT_EQ(binding->getInTargetBinding(1)->texture, nullptr);
    EXPECT_NE(out.find("Assigning texture to later\n"), std::string::npos) << out;
    EXPECT_NE(log.find("no render target with id nowhere"), std::string::npos) << log;

    // Loading cached wall.png under its path. It is added to managed so the fixture frees it.
    Texture* wall = manager->getTextureByResourcePath("wall.png");
    ASSERT_NE(wall, nullptr);
    managed.push_back(wall);
    // In-target bindings reach addTexture first, with their target textures, ahead of the file's
    // texture elements in order. The unreadable image falls back to the default texture.
    ASSERT_EQ(binding->textures.size(), 4u);
    EXPECT_EQ(binding->textures[0], (std::pair<std::string, Texture*>{"scene", later}));
    EXPECT_EQ(binding->textures[1], (std::pair<std::string, Texture*>{"lost", nullptr}));
    EXPECT_EQ(binding->textures[2], (std::pair<std::string, Texture*>{"diffuse", wall}));
    EXPECT_EQ(binding->textures[3], (std::pair<std::string, Texture*>{"broken", fallback}));
    EXPECT_NE(log.find("Error loading image, using default texture.\n"), std::string::npos) << log;
    // A cubemap name with no resource still reaches the binding, as null, and is logged.
    ASSERT_EQ(binding->cubemaps.size(), 2u);
    EXPECT_EQ(binding->cubemaps[0], (std::pair<std::string, Facet::Cubemap*>{"env", sky}));
    EXPECT_EQ(binding->cubemaps[1], (std::pair<std::string, Facet::Cubemap*>{"none", nullptr}));
    EXPECT_NE(log.find("no cubemap named nothing"), std::string::npos) << log;

    // The fixed shader's unnamed texture element gives the same cached wall texture as its diffuse
    // texture.
    auto* fixed = static_cast<Facet::FixedShaderBinding*>(material->getShaderBinding(1));
    EXPECT_EQ(fixed->getDiffuseTexture(), wall);
}

// An unclosed material element is a parse error that is logged and loads nothing. A root without
// materials, and a file that does not exist, also give an empty list.
TEST_F(MaterialFileTest, BrokenFilesAndCubemapsAreLoggedAndYieldNothing) {
    testing::internal::CaptureStderr();
    EXPECT_TRUE(load("<m><materials><material name=\"a\"></materials></m>").empty());
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("XML Error: "), std::string::npos) << log;
    EXPECT_TRUE(load("<m><other/></m>").empty());
    EXPECT_TRUE(manager->loadMaterialsFromFile("absent.mat").empty());

    struct Case {
        const char* text;
        bool made;
    };
    // The text must split on commas into exactly six names. Five names fail, a trailing comma
    // makes a seventh empty field and fails, and empty text fails. Only the six-name list builds a
    // cubemap, named after the element's name attribute.
    const Case cases[] = {{"a,b,c,d,e", false}, {"a,b,c,d,e,f,", false}, {"", false}, {"a,b,c,d,e,f", true}};
    for (const Case& c : cases) {
        TiXmlElement element("cubemap");
        element.SetAttribute("name", "sky");
        // For the empty case the element gets no text child at all.
        if (*c.text) element.LinkEndChild(new TiXmlText(c.text));
        testing::internal::CaptureStderr();
        // The unique_ptr frees the cubemap when one is built; null means the element was rejected.
        std::unique_ptr<Facet::Cubemap> cubemap(manager->cubemapFromXMLNode(&element));
        log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(cubemap != nullptr, c.made) << c.text;
        EXPECT_EQ(log.find("Error: A cubemap must contain 6 images \n") != std::string::npos, !c.made)
            << c.text << ": " << log;
        if (cubemap) {
            EXPECT_EQ(cubemap->getResourceName(), "sky");
        }
    }
}

// Each text nests past the loader's 1000-level bound in a different shape, named by label. The
// test expects exactly the depth message and then a parse error, and no materials.
TEST_F(MaterialFileTest, NestingPastTheParsersBoundIsLoggedAndYieldsNothing) {
    for (const FacetTest::DeepXML& deep : FacetTest::deepXMLTexts(50000)) {
        testing::internal::CaptureStderr();
        EXPECT_TRUE(load(deep.text).empty()) << deep.label;
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(log, "XML document test.mat nests elements deeper than 1000 levels\n"
                       "XML Error: Error parsing Element.\n")
            << deep.label;
    }
}

// Missing files give the default texture and are logged. The failure is not cached, so once the
// file exists the same path loads a new texture.
TEST_F(MaterialFileTest, ManagedTexturesAreCachedByPathAndFallBackWhileTheFileIsMissing) {
    folder.writeFile("default/default.png", FacetTest::kOnePixelPng);
    Texture* fallback = manager->createTextureFromFile("default/default.png", false, true);
    managed.push_back(fallback);
    testing::internal::CaptureStderr();
    EXPECT_EQ(manager->createTextureFromFile("late.png", false, true), fallback);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Error loading image, using default texture.\n"), std::string::npos) << log;

    folder.writeFile("late.png", FacetTest::kOnePixelPng);
    Texture* late = manager->createTextureFromFile("late.png", false, true);
    managed.push_back(late);
    EXPECT_NE(late, fallback) << "the failed path is tried again";
    // The cache is keyed by path alone: different flags still return the texture already made.
    EXPECT_EQ(manager->createTextureFromFile("late.png", true, false), late);
    EXPECT_NE(manager->createTextureFromFile("./late.png", false, true), late) << "the cache key is the text";
    managed.push_back(manager->getTextureByResourcePath("./late.png"));

    late->scrollSpeedX = 2;
    // Scrolling advances by speed times time: the test expects 2 × 500 / 1000 = 1.0.
    manager->Update(500);
    EXPECT_EQ(late->getScrollOffsetX(), 1.0);

    // deleteTexture on a texture the manager never made must leave it untouched, which the width
    // check shows.
    FacetTest::StubTexture foreign(1, 1, nullptr, false, false, 1);
    manager->deleteTexture(&foreign);
    EXPECT_EQ(foreign.getWidth(), 1) << "a texture the manager did not make is left alone";

    // A new 2 by 2 texture's data is expected to be filled with 255; bytes 0 and 15 are checked.
    Texture* white = manager->createNewTexture(2, 2, false, false, 1);
    managed.push_back(white);
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(static_cast<unsigned char>(white->getTextureData()[0]), 255);
    EXPECT_EQ(static_cast<unsigned char>(white->getTextureData()[15]), 255);
}

// A known shader name gives one binding that already holds the shader's default params. An unknown
// name still gives a material with its name, but with no shaders.
TEST_F(MaterialFileTest, CreateMaterialAddsTheNamedShaderWithANewBinding) {
    auto* shader = new RecordingShader();
    shader->setResourceName("Lit");
    shader->expectedVertexParams = {param("scale", "Number", "2")};
    resources->addResource(shader);
    std::unique_ptr<Material> material(manager->createMaterial("m", "Lit"));
    ASSERT_EQ(material->getNumShaders(), 1u);
    EXPECT_EQ(static_cast<RecordingBinding*>(material->getShaderBinding(0))->params,
              (std::vector<std::string>{"Number scale=2"}));
    std::unique_ptr<Material> bare(manager->createMaterial("n", "Unknown"));
    EXPECT_EQ(bare->getNumShaders(), 0u);
    EXPECT_EQ(bare->getName(), "n");
}
