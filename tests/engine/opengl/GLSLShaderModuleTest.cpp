// The GLSL shader module on a real context: programs compiled from a scanned resource folder, materials
// drawn through their GLSL shaders and read back, the light and uniform state the module hands to GL.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "FacetColor.h"
#include "FacetCoreServices.h"
#include "FacetFontManager.h"
#include "FacetImage.h"
#include "FacetMaterial.h"
#include "FacetMaterialManager.h"
#include "FacetResourceManager.h"
#include "FacetVector2.h"
#include "FacetVector3.h"
#include "GLDrawing.h"
#include "TestFolder.h"
#include "Win32CoreHarness.h"
#include "opengl/FacetGLCubemap.h"
#include "opengl/FacetGLRenderer.h"
#include "opengl/FacetGLSLProgram.h"
#include "opengl/FacetGLSLShader.h"
#include "opengl/FacetGLSLShaderModule.h"
#include "opengl/FacetGLTexture.h"

using Facet::GLSLProgramParam;
using Facet::Material;
using Facet::Resource;
using Facet::String;
using FacetTest::Rgba;

namespace {

// Vertex stage for the flat programs: ftransform takes the position through the fixed-function
// matrices, so the quad lands where the renderer's orthographic projection puts it.
const char* const kFlatVert = "void main() { gl_Position = ftransform(); }\n";
// Fragment colour is the Color parameter plus the ambient colour, with alpha forced to 1. For
// example, Red's 1 0 0 plus an ambient of 0 0 1 reads back as (255, 0, 255, 255), which the
// material test expects.
const char* const kFlatFrag = R"(uniform vec4 Color;
uniform vec4 ambient_color;
void main() { gl_FragColor = vec4(Color.rgb + ambient_color.rgb, 1.0); }
)";

// Uses everything the module sets, so that every uniform stays active and can be read back.
const char* const kUnitsVert = R"(uniform mat4 modelMatrix;
void main() { gl_Position = ftransform() * modelMatrix[3][3]; }
)";
// Three 2D samplers and one cube sampler are all read, so each keeps a texture unit that the test
// can query. Adding gl_LightSource[0].diffuse keeps the built-in light state in use.
const char* const kUnitsFrag = R"(uniform sampler2D a;
uniform sampler2D b;
uniform samplerCube c;
uniform sampler2D d;
uniform float scale;
uniform vec2 offset;
void main() {
    gl_FragColor = texture2D(a, vec2(0.5)) + texture2D(b, vec2(0.5)) + textureCube(c, vec3(1.0))
        + texture2D(d, vec2(0.5)) + vec4(scale, offset, 1.0) + gl_LightSource[0].diffuse;
}
)";

// Four indexed shadow-map samplers and matrices, then the sampler a. The spot-light test can then
// see which unit a is given once the shadow maps have taken theirs.
const char* const kSpotsFrag = R"(uniform sampler2D shadowMap0;
uniform sampler2D shadowMap1;
uniform sampler2D shadowMap2;
uniform sampler2D shadowMap3;
uniform mat4 shadowMatrix0;
uniform mat4 shadowMatrix1;
uniform mat4 shadowMatrix2;
uniform mat4 shadowMatrix3;
uniform sampler2D a;
void main() {
    vec4 p = vec4(0.5);
    gl_FragColor = texture2D(shadowMap0, (shadowMatrix0 * p).xy) + texture2D(shadowMap1, (shadowMatrix1 * p).xy)
        + texture2D(shadowMap2, (shadowMatrix2 * p).xy) + texture2D(shadowMap3, (shadowMatrix3 * p).xy)
        + texture2D(a, vec2(0.5));
}
)";

// Flat marks ambient_color as auto, so it is the second expected fragment parameter and has isAuto
// set. Units asks for two area lights and the textures a, b and c. HalfMissing has only a vertex
// program, so it yields no shader. The cube map sky uses tex.png for all six faces. The Units
// material binds a and b to that texture and binds c to sky.
const char* const kMaterialFile = R"(<library>
  <shaders>
    <shader type="glsl" name="Flat">
      <vp source="flat.vert"/>
      <fp source="flat.frag">
        <params>
          <param name="Color" type="Color" default="0 0 0 1"/>
          <param name="ambient_color" type="Color" auto="true"/>
        </params>
      </fp>
    </shader>
    <shader type="glsl" name="Units" numAreaLights="2">
      <vp source="units.vert"/>
      <fp source="units.frag">
        <params>
          <param name="scale" type="Number" default="0.25"/>
          <param name="offset" type="Vector2" default="0.5 0.75"/>
        </params>
        <textures><texture name="a"/><texture name="b"/><texture name="c"/></textures>
      </fp>
    </shader>
    <shader type="glsl" name="HalfMissing"><vp source="flat.vert"/></shader>
  </shaders>
  <cubemaps>
    <cubemap name="sky">tex.png,tex.png,tex.png,tex.png,tex.png,tex.png</cubemap>
  </cubemaps>
  <materials>
    <material name="Red">
      <shader name="Flat"><params><param name="Color" type="Color" value="1 0 0 1"/></params></shader>
    </material>
    <material name="Units">
      <shader name="Units">
        <textures>
          <texture name="a">res/tex.png</texture>
          <texture name="b">res/tex.png</texture>
          <cubemap name="c">sky</cubemap>
        </textures>
      </shader>
    </material>
  </materials>
</library>
)";

// Copies the file's bytes unchanged, because the stream is opened in binary mode and the whole
// buffer is streamed into the string.
std::string fileBytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Gives each test a fresh core with a 64 by 64 window, a scratch folder for resource files, and
// the GLSL module taken from the renderer.
class GLSLShaderModuleTest : public testing::Test {
protected:
    // Members are initialised in declaration order, so the harness exists before renderer,
    // services, resources and materials are read from it.
    GLSLShaderModuleTest()
        : harness(FacetTest::CoreOptions{64, 64}), renderer(harness.renderer()),
          services(Facet::CoreServices::getInstance()), resources(services->getResourceManager()),
          materials(services->getMaterialManager()) {
        // The tests assume the renderer's first shader module is the GLSL one. The cast is
        // unchecked.
        module = static_cast<Facet::GLSLShaderModule*>(renderer->shaderModules.at(0));
    }

    // Textures, programs, shaders, cube maps, materials and a font, scanned in that order.
    std::string scanResourceFolder() {
        folder.writeFile("res/flat.vert", kFlatVert);
        {
            // A 1 by 1 white image. The scope ends its lifetime as soon as it has been saved to
            // tex.png.
            Facet::Image white(1, 1, 1);
            white.fill(1, 1, 1, 1);
            white.saveImage(folder.path() + "/res/tex.png");
        }
        folder.writeFile("res/flat.frag", kFlatFrag);
        folder.writeFile("res/units.vert", kUnitsVert);
        folder.writeFile("res/units.frag", kUnitsFrag);
        folder.writeFile("res/effects.mat", kMaterialFile);
        // A real font is copied into the fonts subfolder so that the scan registers one font named
        // after the file, sans.
        folder.writeFile("res/fonts/sans.ttf", fileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        // The scan's log goes to stderr, so it is captured and returned. The scan test checks the
        // order of its lines.
        testing::internal::CaptureStderr();
        // The scan must also reach res/fonts, since the scan test expects the font from that
        // subfolder.
        resources->addDirResource("res", true);
        return testing::internal::GetCapturedStderr();
    }

    // A shader built from the element's text and registered under its name.
    Facet::Shader* registerShader(const char* element) {
        // The element is parsed from text. createShaderFromXMLNode can return null, as it does for
        // an element with only a vertex program, and only a non-null shader is named and
        // registered.
        TiXmlDocument doc;
        doc.Parse(element);
        Facet::Shader* shader = materials->createShaderFromXMLNode(doc.RootElement());
        if (shader) {
            // The shader is registered under its own name, so lookups by that name and materials
            // created with it find it.
            shader->setResourceName(shader->getName());
            resources->addResource(shader);
        }
        return shader;
    }

    // A program compiled from the text, registered under the file's name.
    void registerProgram(const std::string& name, const char* source) {
        folder.writeFile("res/" + name, source);
        // The program type is the name's last four characters, for example "frag" from
        // "unlinked.frag", and the path is the file just written.
        Resource* program = module->createProgramFromFile(name.substr(name.size() - 4), "res/" + name);
        // The name and path are stored so the program can be looked up like a scanned one and
        // reread on reload.
        program->setResourceName(name);
        program->setResourcePath("res/" + name);
        resources->addResource(program);
    }

    // Preset to -1 so that entries GL does not write stay recognisable. Scalar properties such as
    // attenuation or cutoff fill only the first value, and the callers read only index 0 for them.
    std::vector<float> light(GLenum which, GLenum property) {
        std::vector<float> values(4, -1);
        glGetLightfv(which, property, values.data());
        return values;
    }

    // Unchecked cast: the caller must pass the type that matches the resource type it asks for.
    template <typename T> T* resource(int type, const char* name) {
        return static_cast<T*>(resources->getResource(type, name));
    }

    // The material drawn on a window-filling quad; the colour at the centre.
    Rgba drawQuad(Material* material, Facet::ShaderBinding* localOptions) {
        renderer->BeginRender();
        renderer->setOrthoMode();
        renderer->setVertexColor(1, 1, 1, 1);
        renderer->applyMaterial(material, localOptions, 0);
        std::unique_ptr<Facet::Mesh> mesh = FacetTest::quadMesh(0, 0, 64, 64);
        FacetTest::drawFromArrays(renderer, mesh.get());
        renderer->clearShader();
        renderer->setPerspectiveMode();
        return FacetTest::pixelAt(32, 32);
    }

    FacetTest::TestFolder folder;
    // Declared after folder, so the folder is created before the core starts and destroyed after
    // the core is gone.
    FacetTest::Win32CoreHarness harness;
    Facet::OpenGLRenderer* renderer;
    Facet::CoreServices* services;
    Facet::ResourceManager* resources;
    Facet::MaterialManager* materials;
    Facet::GLSLShaderModule* module;
};

} // namespace

// The kind codes are 1 for Number, 2 for Vector2, 3 for Vector3, 4 for Color and 0 for an unknown
// type. A wrong field count logs an error and keeps the type's default. For example, "1  2" splits
// into three fields because of the empty one between the spaces, so the Vector2 stays 0 0.
TEST(GLSLProgramParamTest, ValuesParseByTypeAndWrongFieldCountsKeepTheDefault) {
    struct Case {
        const char* type;
        const char* value;
        int kind;
        std::vector<double> expected;
        const char* message;
    };
    // The empty string counts as one field, so a Vector2 from "" reports 1 value. A Color with
    // three values keeps its default 1 1 1 1. The lowercase "color" matches no type and gives kind
    // 0.
    const Case cases[] = {
        {"Number", "2.5", 1, {2.5}, nullptr},
        {"Vector2", "1 2", 2, {1, 2}, nullptr},
        {"Vector2", "1  2", 2, {0, 0}, "Error: A Vector2 must have 2 values (3 provided)!\n"},
        {"Vector2", "", 2, {0, 0}, "Error: A Vector2 must have 2 values (1 provided)!\n"},
        {"Vector3", "1 2 3", 3, {1, 2, 3}, nullptr},
        {"Vector3", "1 2", 3, {0, 0, 0}, "Error: A Vector3 must have 3 values (2 provided)!\n"},
        {"Color", "0.1 0.2 0.3 0.4", 4, {0.1, 0.2, 0.3, 0.4}, nullptr},
        {"Color", "0.1 0.2 0.3", 4, {1, 1, 1, 1}, "Error: A Color must have 4 values (3 provided)!\n"},
        {"color", "1 1 1 1", 0, {}, nullptr},
    };
    for (const Case& c : cases) {
        int kind = -1;
        // Minimum and maximum are out-parameters. Only a Number is expected to fill them.
        void *value = nullptr, *min = nullptr, *max = nullptr;
        testing::internal::CaptureStderr();
        // The empty minimum and maximum strings are what make the minimum read as 0 for Number.
        GLSLProgramParam::createParamData(&kind, c.type, c.value, "", "", &value, &min, &max);
        std::string log = testing::internal::GetCapturedStderr();
        SCOPED_TRACE(std::string(c.type) + " \"" + c.value + "\"");
        EXPECT_EQ(kind, c.kind);
        std::vector<double> got;
        // Each kind's value is read through its own type, so a wrong kind would show up as
        // mismatching values.
        if (kind == 1) got = {*static_cast<double*>(value)};
        if (kind == 2) got = {static_cast<Facet::Vector2*>(value)->x, static_cast<Facet::Vector2*>(value)->y};
        if (kind == 3) {
            auto* v = static_cast<Facet::Vector3*>(value);
            got = {v->x, v->y, v->z};
        }
        if (kind == 4) {
            auto* v = static_cast<Facet::Color*>(value);
            got = {v->r, v->g, v->b, v->a};
        }
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(kind == 0, value == nullptr);
        EXPECT_EQ(min != nullptr, kind == 1) << "only numbers have a range";
        if (kind == 1) {
            EXPECT_EQ(*static_cast<double*>(min), 0.0) << "an empty minimum reads as 0";
        }
        if (c.message) {
            EXPECT_NE(log.find(c.message), std::string::npos) << log;
        }
        // Each pointer is freed with the kind it was created with, so the matching type is
        // deleted. Pointers left null are passed as they are.
        GLSLProgramParam::deleteParamData(kind, value);
        GLSLProgramParam::deleteParamData(kind, min);
        GLSLProgramParam::deleteParamData(kind, max);
    }
}

TEST_F(GLSLShaderModuleTest, ResourceFolderScansInPassOrderAndEveryResourceIsFound) {
    std::string log = scanResourceFolder();

    EXPECT_NE(resource<Facet::Texture>(Resource::RESOURCE_TEXTURE, "tex.png"), nullptr);
    for (const char* name : {"flat.vert", "flat.frag", "units.vert", "units.frag"}) {
        auto* program = resource<Facet::GLSLProgram>(Resource::RESOURCE_PROGRAM, name);
        ASSERT_NE(program, nullptr) << name;
        // A nonzero program field means a GL object was created for the file.
        EXPECT_NE(program->program, 0u) << name;
    }
    auto* flat = resource<Facet::GLSLShader>(Resource::RESOURCE_SHADER, "Flat");
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->getName(), "Flat");
    EXPECT_NE(flat->shader_id, 0u);
    // The parameters are listed in file order: Color, then ambient_color.
    ASSERT_EQ(flat->expectedFragmentParams.size(), 2u);
    EXPECT_TRUE(flat->expectedFragmentParams[1].isAuto);
    auto* units = resource<Facet::GLSLShader>(Resource::RESOURCE_SHADER, "Units");
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(units->numAreaLights, 2);
    EXPECT_EQ(units->expectedTextures, (std::vector<String>{"a", "b", "c"}));
    EXPECT_EQ(resource<Facet::Shader>(Resource::RESOURCE_SHADER, "HalfMissing"), nullptr)
        << "a shader element with only a vertex program gives no shader";
    std::vector<Facet::Shader*> made;
    // The module lists the shaders it created, in creation order. HalfMissing is not among them.
    for (const Facet::Watched<Facet::Shader>& shader : module->shaders) made.push_back(shader.get());
    EXPECT_EQ(made, (std::vector<Facet::Shader*>{flat, units}));
    auto* sky = resource<Facet::OpenGLCubemap>(Resource::RESOURCE_CUBEMAP, "sky");
    ASSERT_NE(sky, nullptr);
    EXPECT_NE(sky->getTextureID(), 0u);
    auto* red = resource<Material>(Resource::RESOURCE_MATERIAL, "Red");
    ASSERT_NE(red, nullptr);
    // The material holds the same object that was registered as Flat, not a copy.
    EXPECT_EQ(red->getShader(0), flat);
    ASSERT_EQ(services->getFontManager()->fonts.size(), 1u);
    EXPECT_EQ(services->getFontManager()->fonts[0].fontName, "sans");

    // Each line must be found at or after the previous line's position. For example, if "Adding
    // shader Flat" came before "Adding shaders from effects", its position would be below last and
    // the check would fail.
    size_t last = 0;
    // The lines stand for textures, programs, shaders, cube maps and fonts, which is the scan's
    // pass order.
    for (const char* line : {"Adding texture tex", "Adding GLSL vertex program res/flat.vert",
                             "Adding shaders from effects", "Adding shader Flat", "Adding shader Units",
                             "Adding cubemaps from effects", "Registering font: sans"}) {
        size_t at = log.find(line);
        ASSERT_NE(at, std::string::npos) << line << " missing from:\n" << log;
        EXPECT_GE(at, last) << line << " out of order in:\n" << log;
        last = at;
    }
}

TEST_F(GLSLShaderModuleTest, MaterialColoursTheQuadByItsParameterAndTheAmbientColour) {
    scanResourceFolder();
    Material* red = resource<Material>(Resource::RESOURCE_MATERIAL, "Red");
    ASSERT_NE(red, nullptr);
    // A binding for local options, owned by the test, which starts with nothing of its own.
    std::unique_ptr<Facet::ShaderBinding> local(red->getShader(0)->createBinding());

    // A first application with no draw. After it the material records the module, as the next
    // check shows.
    renderer->setAmbientColor(0, 0, 1);
    renderer->applyMaterial(red, local.get(), 0);
    renderer->clearShader();
    EXPECT_EQ(red->shaderModule, module) << "the first application finds the module";

    // Red 1 0 0 plus ambient 0 0 1 gives (255, 0, 255, 255).
    EXPECT_EQ(drawQuad(red, local.get()), (Rgba{255, 0, 255, 255}));
    renderer->setAmbientColor(0, 1, 0);
    // Red plus the new ambient 0 1 0 gives (255, 255, 0, 255).
    EXPECT_EQ(drawQuad(red, local.get()), (Rgba{255, 255, 0, 255}))
        << "the ambient colour is read at each draw";
    // The local Color 0 0 1 plus ambient 0 1 0 gives (0, 255, 255, 255).
    local->addParam("Color", "Color", "0 0 1 1");
    EXPECT_EQ(drawQuad(red, local.get()), (Rgba{0, 255, 255, 255})) << "local options override the material";

    // Preset to -1 so that a query that writes nothing cannot pass as 0.
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0) << "clearShader leaves the fixed-function pipeline";
}

TEST_F(GLSLShaderModuleTest, ApplyingSetsLightsModelMatrixParametersAndTextureUnits) {
    scanResourceFolder();
    Material* material = resource<Material>(Resource::RESOURCE_MATERIAL, "Units");
    ASSERT_NE(material, nullptr);
    auto* shader = static_cast<Facet::GLSLShader*>(material->getShader(0));
    std::unique_ptr<Facet::ShaderBinding> local(shader->createBinding());
    Facet::Texture* tex = resource<Facet::Texture>(Resource::RESOURCE_TEXTURE, "tex.png");
    // Traced: d is bound to tex and then to null. The first clearTexture drops the tex binding and
    // leaves the null one, so getTexture reads null. The second clear drops that one too, and d
    // ends with a single binding to tex.
    local->addTexture("d", tex);
    local->addTexture("d", nullptr);
    local->clearTexture("d");
    EXPECT_EQ(local->getTexture("d"), nullptr) << "clearTexture removes the first binding of the name";
    local->clearTexture("d");
    local->addTexture("d", tex);

    // The camera sits at z 5, so the light at (1, 2, 3) is expected at (1, 2, -2) in camera space.
    Facet::Matrix4 camera;
    camera.setPosition(0, 0, 5);
    renderer->setCameraMatrix(camera);
    renderer->setAmbientColor(0.1, 0.2, 0.3);
    renderer->clearLights();
    // Expected results: diffuse is the colour scaled by 0.5 with alpha kept, giving 0.5, 0.25,
    // 0.125, 1. Specular is scaled in all four components, so its alpha becomes 0.5. The three
    // attenuations come through as 0.5, 0.25 and 0.125.
    renderer->addLight(1, Facet::Vector3(1, 2, 3), Facet::Vector3(0, 0, -1), 0,
                       Facet::Color(1.0, 0.5, 0.25, 1.0), Facet::Color(0.5, 0.5, 0.5, 1.0), 0.5, 0.25, 0.125,
                       0.5, 180, 0, false, nullptr, nullptr);
    // The model translation 7 8 9 is expected in elements 12 to 14 of the modelMatrix uniform.
    Facet::Matrix4 model;
    model.setPosition(7, 8, 9);
    renderer->setCurrentModelMatrix(model);

    // The module is called directly, with no draw, so the GL state can be read right after it.
    ASSERT_TRUE(module->applyShaderMaterial(renderer, material, local.get(), 0));

    EXPECT_EQ(light(GL_LIGHT0, GL_DIFFUSE), (std::vector<float>{0.5f, 0.25f, 0.125f, 1}));
    EXPECT_EQ(light(GL_LIGHT0, GL_SPECULAR), (std::vector<float>{0.25f, 0.25f, 0.25f, 0.5f}));
    EXPECT_EQ(light(GL_LIGHT0, GL_AMBIENT), (std::vector<float>{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_EQ(light(GL_LIGHT0, GL_POSITION), (std::vector<float>{1, 2, -2, 1})) << "in camera space";
    EXPECT_EQ(light(GL_LIGHT0, GL_CONSTANT_ATTENUATION)[0], 0.5f);
    EXPECT_EQ(light(GL_LIGHT0, GL_LINEAR_ATTENUATION)[0], 0.25f);
    EXPECT_EQ(light(GL_LIGHT0, GL_QUADRATIC_ATTENUATION)[0], 0.125f);
    // The shader asks for two area lights but only one is added, so the second slot gets reset
    // values: zero diffuse, cutoff 180 and constant attenuation 1.
    EXPECT_EQ(light(GL_LIGHT1, GL_DIFFUSE), (std::vector<float>{0, 0, 0, 0}))
        << "a slot without a light is reset";
    EXPECT_EQ(light(GL_LIGHT1, GL_SPOT_CUTOFF)[0], 180);
    EXPECT_EQ(light(GL_LIGHT1, GL_CONSTANT_ATTENUATION)[0], 1);

    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    // The shader's id is the GL program that is now current.
    ASSERT_EQ(static_cast<GLuint>(program), shader->shader_id);
    auto uniformInt = [&](const char* name) {
        GLint value = -1;
        glGetUniformiv(shader->shader_id, glGetUniformLocation(shader->shader_id, name), &value);
        return value;
    };
    // Units are handed out in order: the material's textures a and b take 0 and 1, its cube map c
    // takes 2, and the local texture d takes 3.
    EXPECT_EQ((std::vector<GLint>{uniformInt("a"), uniformInt("b"), uniformInt("c"), uniformInt("d")}),
              (std::vector<GLint>{0, 1, 2, 3}))
        << "material textures, then its cube maps, then the local textures";
    GLint cubeBound = 0;
    glActiveTexture(GL_TEXTURE2);
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &cubeBound);
    EXPECT_EQ(static_cast<GLuint>(cubeBound),
              resource<Facet::OpenGLCubemap>(Resource::RESOURCE_CUBEMAP, "sky")->getTextureID());

    // Sixteen floats hold the whole mat4. Later reads reuse the vector and look only at their
    // first values.
    std::vector<float> values(16, 0);
    glGetUniformfv(shader->shader_id, glGetUniformLocation(shader->shader_id, "modelMatrix"), values.data());
    EXPECT_EQ((std::vector<float>{values[12], values[13], values[14]}), (std::vector<float>{7, 8, 9}));
    glGetUniformfv(shader->shader_id, glGetUniformLocation(shader->shader_id, "scale"), values.data());
    EXPECT_EQ(values[0], 0.25f);
    glGetUniformfv(shader->shader_id, glGetUniformLocation(shader->shader_id, "offset"), values.data());
    EXPECT_EQ((std::vector<float>{values[0], values[1]}), (std::vector<float>{0.5f, 0.75f}));
    // The program and the lights the module set are reset before the fixture is torn down.
    module->clearShader();
    renderer->clearLights();
}

TEST_F(GLSLShaderModuleTest, ReloadingRecompilesTheProgramsFromTheirFiles) {
    scanResourceFolder();
    Material* red = resource<Material>(Resource::RESOURCE_MATERIAL, "Red");
    ASSERT_NE(red, nullptr);
    renderer->setAmbientColor(0, 0, 0);
    // Only the second draw's pixel is compared. The first application also records the module for
    // the material.
    drawQuad(red, nullptr);
    EXPECT_EQ(drawQuad(red, nullptr), (Rgba{255, 0, 0, 255}));

    // The fragment file now has a constant green and no ambient term. After reloading, Flat draws
    // (0, 255, 0, 255), which shows that the program was reread from its path and relinked.
    folder.writeFile("res/flat.frag", "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n");
    materials->reloadProgramsAndTextures();
    EXPECT_EQ(drawQuad(red, nullptr), (Rgba{0, 255, 0, 255}));
}

TEST_F(GLSLShaderModuleTest, AShaderWhoseProgramAScriptDeletedKeepsItsLastLink) {
    scanResourceFolder();
    Material* red = resource<Material>(Resource::RESOURCE_MATERIAL, "Red");
    ASSERT_NE(red, nullptr);
    renderer->setAmbientColor(0, 0, 0);
    drawQuad(red, nullptr);
    ASSERT_EQ(drawQuad(red, nullptr), (Rgba{255, 0, 0, 255}));

    // As a script's delete_Resource of the program it looked up.
    delete resource<Resource>(Resource::RESOURCE_PROGRAM, "flat.frag");
    folder.writeFile("res/flat.frag", "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n");
    materials->reloadProgramsAndTextures();
    EXPECT_EQ(drawQuad(red, nullptr), (Rgba{255, 0, 0, 255})) << "neither recompiled nor relinked";
    EXPECT_EQ(resource<Resource>(Resource::RESOURCE_PROGRAM, "flat.frag"), nullptr);
}

TEST_F(GLSLShaderModuleTest, ShaderThatDoesNotLinkPrintsTheLinkersLog) {
    scanResourceFolder();
    // Compiles, but the function it calls is defined nowhere.
    testing::internal::CaptureStdout();
    // colour() is declared but never defined, so the source compiles and fails only at link time.
    registerProgram("unlinked.frag", "vec4 colour();\nvoid main() { gl_FragColor = colour(); }\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the program compiles";

    testing::internal::CaptureStdout();
    // Built from the two flat programs, which link, so nothing is printed.
    ASSERT_NE(registerShader(R"(<shader type="glsl" name="Linked"><vp source="flat.vert"/>)"
                             R"(<fp source="flat.frag"/></shader>)"),
              nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "a shader that links prints nothing";

    testing::internal::CaptureStdout();
    auto* shader = static_cast<Facet::GLSLShader*>(registerShader(
        R"(<shader type="glsl" name="Unlinked"><vp source="flat.vert"/><fp source="unlinked.frag"/></shader>)"));
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(shader, nullptr) << "the shader stays";
    // rfind with start 0 finds the prefix only at position 0, so this checks that the output
    // begins with it.
    EXPECT_EQ(out.rfind("GLSL ERROR: ", 0), 0u) << out;
    EXPECT_NE(out.find("colour"), std::string::npos) << "the linker's log names what is missing: " << out;
    // Preset to GL_TRUE so that reading GL_FALSE proves the query ran.
    GLint linked = GL_TRUE;
    glGetProgramiv(shader->shader_id, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_FALSE);

    testing::internal::CaptureStdout();
    // Reloading relinks the same programs, and the linker's failure is printed again.
    shader->reload();
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("GLSL ERROR: ", 0), 0u) << "relinking reports it again: " << out;
}

TEST_F(GLSLShaderModuleTest, ShaderThatDoesNotCompilePrintsTheErrorAndDrawsWithTheFixedPipeline) {
    scanResourceFolder();
    folder.writeFile("res/broken.frag", "void main() { gl_FragColor = ; }\n");
    testing::internal::CaptureStdout();
    // The type "frag" matches, so a program is returned even though compiling fails. The
    // compiler's log is printed after the prefix.
    Resource* broken = module->createProgramFromFile("frag", "res/broken.frag");
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(broken, nullptr) << "a program that does not compile is kept";
    EXPECT_EQ(out.rfind("GLSL ERROR: ", 0), 0u) << out;
    EXPECT_GT(out.size(), std::string("GLSL ERROR: \n").size()) << "the compiler's log follows";
    broken->setResourceName("broken.frag");
    broken->setResourcePath("res/broken.frag");
    resources->addResource(broken);

    testing::internal::CaptureStderr();
    // The type match is case-sensitive: "Frag" gives no program. A missing file still gives a
    // program, along with an error on stderr.
    EXPECT_EQ(module->createProgramFromFile("Frag", "res/broken.frag"), nullptr);
    Resource* absent = module->createProgramFromFile("frag", "res/absent.frag");
    ASSERT_NE(absent, nullptr);
    resources->addResource(absent);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Could not open GLSL program res/absent.frag"), std::string::npos) << log;

    TiXmlDocument doc;
    doc.Parse(
        R"(<shader type="glsl" name="Broken"><vp source="flat.vert"/><fp source="broken.frag"/></shader>)");
    // The shader is created from a vertex program and a fragment program that failed to compile,
    // and it is kept.
    Facet::Shader* shader = materials->createShaderFromXMLNode(doc.RootElement());
    ASSERT_NE(shader, nullptr) << "the shader is linked all the same";
    shader->setResourceName("Broken");
    resources->addResource(shader);
    std::unique_ptr<Material> material(materials->createMaterial("broken", "Broken"));
    ASSERT_EQ(material->getNumShaders(), 1u);

    // Drains the GL error queue so that errors from earlier calls do not carry over into the draw
    // below.
    while (glGetError() != GL_NO_ERROR) {
    }
    drawQuad(material.get(), nullptr);
    renderer->BeginRender();
    renderer->setOrthoMode();
    // Yellow vertex colour, so a fixed-pipeline draw differs from anything the shader could
    // produce.
    renderer->setVertexColor(1, 1, 0, 1);
    renderer->applyMaterial(material.get(), nullptr, 0);
    GLint program = -1;
    // glUseProgram refuses a program that did not link, so the current program stays 0.
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0) << "GL refuses the program that did not link";
    std::unique_ptr<Facet::Mesh> mesh = FacetTest::quadMesh(0, 0, 64, 64);
    FacetTest::drawFromArrays(renderer, mesh.get());
    renderer->clearShader();
    renderer->setPerspectiveMode();
    EXPECT_EQ(FacetTest::pixelAt(32, 32), (Rgba{255, 255, 0, 255})) << "the fixed pipeline's vertex colour";
    // Drains the errors the refused program raised, so none are left in the queue.
    while (glGetError() != GL_NO_ERROR) {
    }
}

TEST_F(GLSLShaderModuleTest, SpotLightsFollowTheAreaSlotsAndOnlyFourShadowMapsTakeUnits) {
    scanResourceFolder();
    registerProgram("spots.frag", kSpotsFrag);
    // One area slot and five spot lights, reusing the units vertex program.
    ASSERT_NE(registerShader(R"(<shader type="glsl" name="Spots" numAreaLights="1" numSpotLights="5">
        <vp source="units.vert"/><fp source="spots.frag"/></shader>)"),
              nullptr);
    std::unique_ptr<Material> material(materials->createMaterial("spots", "Spots"));
    auto* shader = static_cast<Facet::GLSLShader*>(material->getShader(0));
    ASSERT_NE(shader, nullptr);
    // Texture a goes into the material's own binding, so it is bound after the shadow maps.
    material->getShaderBinding(0)->addTexture(
        "a", resource<Facet::Texture>(Resource::RESOURCE_TEXTURE, "tex.png"));
    std::unique_ptr<Facet::ShaderBinding> local(shader->createBinding());

    std::vector<std::unique_ptr<Facet::Texture>> shadowMaps;
    // An identity camera keeps light positions unchanged in camera space. Light j at (0, 0, -1-j)
    // gives (0, 0, -5) for j = 4 in GL_LIGHT5.
    renderer->setCameraMatrix(Facet::Matrix4());
    renderer->clearLights();
    // Five lights with cutoff 30+j and a shadow map each. Each texture matrix is translated by j,
    // so shadow matrix s has s in element 12.
    for (int j = 0; j < 5; j++) {
        // 1 by 1 textures used as shadow maps, owned by the vector until the test ends.
        shadowMaps.emplace_back(renderer->createTexture(1, 1, nullptr, false, false, 1));
        Facet::Matrix4 textureMatrix;
        textureMatrix.setPosition(j, 0, 0);
        // Falling importance keeps the lights in the order added.
        renderer->addLight(5 - j, Facet::Vector3(0, 0, -1.0 - j), Facet::Vector3(0, 0, -1), 1,
                           Facet::Color(1.0, 1.0, 1.0, 1.0), Facet::Color(1.0, 1.0, 1.0, 1.0), 1, 0, 0, 1,
                           30.0 + j, 2, true, &textureMatrix, shadowMaps.back().get());
    }
    ASSERT_TRUE(module->applyShaderMaterial(renderer, material.get(), local.get(), 0));

    EXPECT_EQ(light(GL_LIGHT0, GL_DIFFUSE), (std::vector<float>{0, 0, 0, 0})) << "the area slot has no light";
    EXPECT_EQ(light(GL_LIGHT1, GL_SPOT_CUTOFF)[0], 30) << "spot lights start after the area slots";
    // The fifth spot light, j = 4, fills GL_LIGHT5 with cutoff 30 + 4.
    EXPECT_EQ(light(GL_LIGHT5, GL_SPOT_CUTOFF)[0], 34);
    EXPECT_EQ(light(GL_LIGHT1, GL_SPOT_EXPONENT)[0], 2);
    std::vector<float> direction = light(GL_LIGHT1, GL_SPOT_DIRECTION);
    EXPECT_EQ((std::vector<float>{direction[0], direction[1], direction[2]}), (std::vector<float>{0, 0, -1}));
    EXPECT_EQ(light(GL_LIGHT5, GL_POSITION), (std::vector<float>{0, 0, -5, 1}));

    auto uniformInt = [&](const std::string& name) {
        GLint value = -1;
        glGetUniformiv(shader->shader_id, glGetUniformLocation(shader->shader_id, name.c_str()), &value);
        return value;
    };
    // Each of the first four shadow maps takes its own unit, 0 to 3. Each unit has that map's
    // texture bound, and each matrix carries its translation.
    for (int s = 0; s < 4; s++) {
        EXPECT_EQ(uniformInt("shadowMap" + std::to_string(s)), s);
        GLint bound = 0;
        glActiveTexture(GL_TEXTURE0 + s);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound),
                  static_cast<Facet::OpenGLTexture*>(shadowMaps[s].get())->getTextureID())
            << "shadow map " << s;
        std::vector<float> matrix(16, -1);
        glGetUniformfv(shader->shader_id,
                       glGetUniformLocation(shader->shader_id, ("shadowMatrix" + std::to_string(s)).c_str()),
                       matrix.data());
        EXPECT_EQ(matrix[12], static_cast<float>(s)) << "shadow matrix " << s;
    }
    // Only four shadow maps take units, so a takes the next unit, 4.
    EXPECT_EQ(uniformInt("a"), 4) << "the fifth shadow map takes no unit";
    module->clearShader();
    renderer->clearLights();
}

TEST_F(GLSLShaderModuleTest, LightCountsBeyondTheGLsLightsAreCut) {
    scanResourceFolder();
    // Twenty area lights is beyond what the GL has. A negative spot count is also given.
    ASSERT_NE(registerShader(R"(<shader type="glsl" name="Many" numAreaLights="20" numSpotLights="-3">
        <vp source="flat.vert"/><fp source="flat.frag"/></shader>)"),
              nullptr);
    std::unique_ptr<Material> material(materials->createMaterial("many", "Many"));
    GLint maxLights = 0;
    glGetIntegerv(GL_MAX_LIGHTS, &maxLights);
    ASSERT_GT(maxLights, 0);
    // Every GL light's diffuse is set to white, so a reset to zero is visible.
    for (GLint i = 0; i < maxLights; i++) {
        const GLfloat white[4] = {1, 1, 1, 1};
        glLightfv(GL_LIGHT0 + i, GL_DIFFUSE, white);
    }
    // Clears the queue so that the check below sees only errors raised by applying the material.
    while (glGetError() != GL_NO_ERROR) {
    }
    ASSERT_TRUE(module->applyShaderMaterial(renderer, material.get(), nullptr, 0));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "no light beyond the GL's is named";
    // The last light the GL has, for example GL_LIGHT7 when maxLights is 8, is reset to zero
    // diffuse.
    EXPECT_EQ(light(GL_LIGHT0 + maxLights - 1, GL_DIFFUSE), (std::vector<float>{0, 0, 0, 0}))
        << "every light the GL has is reset";
    module->clearShader();
}

TEST_F(GLSLShaderModuleTest, ACubeMapAScriptDeletedIsBoundNoMore) {
    scanResourceFolder();
    Material* material = resource<Material>(Resource::RESOURCE_MATERIAL, "Units");
    ASSERT_NE(material, nullptr);
    auto* binding = static_cast<Facet::GLSLShaderBinding*>(material->getShaderBinding(0));
    auto* shader = static_cast<Facet::GLSLShader*>(material->getShader(0));
    std::unique_ptr<Facet::ShaderBinding> local(shader->createBinding());
    Facet::Texture* tex = resource<Facet::Texture>(Resource::RESOURCE_TEXTURE, "tex.png");
    // A second cube map bound as d, alongside c (sky), makes two cube-map bindings.
    Facet::Cubemap* own = renderer->createCubemap(tex, tex, tex, tex, tex, tex);
    binding->addCubemap("d", own);
    ASSERT_EQ(binding->getNumCubemaps(), 2u);
    // After the delete, the binding's watched pointer reads null.
    delete own; // as a script's delete_Cubemap

    EXPECT_EQ(binding->getCubemapBinding(1).cubemap.get(), nullptr);
    ASSERT_TRUE(module->applyShaderMaterial(renderer, material, local.get(), 0));
    GLint cubeBound = 0;
    // Unit 3 is the one d would take after a, b and c. No cube map is bound there.
    glActiveTexture(GL_TEXTURE3);
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &cubeBound);
    EXPECT_EQ(cubeBound, 0) << "no unit for the deleted cube map";
    module->clearShader();
}
