// Frames per second of 1,000 quads, each drawn as its own object through a GLSL material: the material
// applied (program, "modelMatrix", a colour parameter and the renderer's ambient colour, one texture),
// the quad's arrays pushed and drawn, the shader cleared. Each frame waits for the rasteriser
// (glFinish). Runs headless (offscreen video, Mesa's software GL) unless the environment picks other
// drivers.

#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <tinyxml.h>

#include "FacetCoreServices.h"
#include "FacetMaterial.h"
#include "FacetMaterialManager.h"
#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetRenderDataArray.h"
#include "FacetResourceManager.h"
#include "FacetShader.h"
#include "FacetTexture.h"
#include "opengl/FacetGLRenderer.h"
#include "opengl/FacetGLSLShaderModule.h"
#include "win32/FacetWinCore.h"

#include "BenchCore.h"

namespace {

// Measures frames of 1,000 separate quad meshes, each drawn with a GLSL material applied before it
// and the shader cleared after. benchMaterial writes the two shader sources to a temporary folder,
// compiles them through the renderer's first shader module, registers them under the names the
// shader XML refers to, then builds the shader, a checker texture and a material from them. The
// benchmark owns a local shader binding and the meshes, and deletes the material at the end; the
// offscreen core is made once and kept.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kQuads = 1000;

// Multiplies the position by modelMatrix[3][3] so the program reads the modelMatrix uniform.
const char* const kVert = R"(uniform mat4 modelMatrix;
varying vec2 uv;
void main() { uv = gl_MultiTexCoord0.xy; gl_Position = ftransform() * modelMatrix[3][3]; }
)";
// Texture times Color, plus the ambient colour's rgb with alpha 0 so the ambient term does not
// change alpha.
const char* const kFrag = R"(uniform sampler2D diffuse;
uniform vec4 Color;
uniform vec4 ambient_color;
varying vec2 uv;
void main() { gl_FragColor = texture2D(diffuse, uv) * Color + vec4(ambient_color.rgb, 0.0); }
)";
// The vp and fp sources name the resources registered in benchMaterial as bench.vert and
// bench.frag.
const char* const kShader = R"(<shader type="glsl" name="Bench">
  <vp source="bench.vert"/>
  <fp source="bench.frag">
    <params>
      <param name="Color" type="Color" default="1 0.8 0.6 1"/>
      <param name="ambient_color" type="Color" default="0 0 0 1" auto="true"/>
    </params>
    <textures><texture name="diffuse"/></textures>
  </fp>
</shader>)";

Facet::Win32Core* benchCore() {
    static Facet::Win32Core* core = FacetBench::offscreenCore(u"GLSL material benchmark", kWidth, kHeight);
    return core;
}

void writeFile(const std::string& path, const char* text) {
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file) std::abort();
    std::fputs(text, file);
    std::fclose(file);
}

// A material with the GLSL shader above and a 16 x 16 checker texture.
Facet::Material* benchMaterial() {
    Facet::CoreServices* services = benchCore()->getServices();
    Facet::ResourceManager* resources = services->getResourceManager();
    Facet::MaterialManager* materials = services->getMaterialManager();
    // at(0) throws if the renderer has no shader module.
    auto* module = static_cast<Facet::GLSLShaderModule*>(services->getRenderer()->shaderModules.at(0));

    char folder[] = "/tmp/facet-glsl-bench-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    const std::string base(folder);
    // substr(6) takes the extension after "bench.": "vert" for bench.vert and "frag" for
    // bench.frag.
    for (const auto& [name, source] : {std::pair{"bench.vert", kVert}, std::pair{"bench.frag", kFrag}}) {
        writeFile(base + "/" + name, source);
        const std::string extension = std::string(name).substr(6);
        Facet::Resource* program = module->createProgramFromFile(extension, base + "/" + name);
        program->setResourceName(name);
        program->setResourcePath(base + "/" + name);
        resources->addResource(program);
        // The file is removed once its program is registered, so the folder is empty when rmdir
        // runs.
        std::remove((base + "/" + name).c_str());
    }
    rmdir(folder);

    TiXmlDocument doc;
    doc.Parse(kShader);
    Facet::Shader* shader = materials->createShaderFromXMLNode(doc.RootElement());
    // Named by its own name, "Bench", which createMaterial below asks for.
    shader->setResourceName(shader->getName());
    resources->addResource(shader);

    unsigned char pixels[16 * 16 * 4];
    for (int i = 0; i < 16 * 16; i++) {
        bool dark = ((i % 16) / 4 + (i / 16) / 4) % 2 == 0;
        for (int c = 0; c < 3; c++) pixels[i * 4 + c] = dark ? 60 : 220;
        pixels[i * 4 + 3] = 255;
    }
    Facet::Texture* texture =
        materials->createTexture(16, 16, reinterpret_cast<char*>(pixels), false, true, 1);
    Facet::Material* material = materials->createMaterial("bench", "Bench");
    // Bound under "diffuse", the sampler name in kFrag and in the XML's texture list.
    material->getShaderBinding(0)->addTexture("diffuse", texture);
    return material;
}

// 40 x 25 quads of 14 x 14 pixels over a 640 x 480 window.
std::vector<std::unique_ptr<Facet::Mesh>> quads() {
    std::vector<std::unique_ptr<Facet::Mesh>> result;
    for (int i = 0; i < kQuads; i++) {
        // Steps of 16 and 19 for 14-pixel quads leave gaps of 2 and 5 pixels; the last quad ends
        // at 638 by 470, inside 640 by 480.
        double x = (i % 40) * 16.0;
        double y = (i / 40) * 19.0;
        // One mesh per quad, so each draw pays its own material application and array push.
        auto mesh = std::make_unique<Facet::Mesh>(0);
        auto* polygon = new Facet::Polygon();
        polygon->addVertex(x, y, 0, 0, 1);
        polygon->addVertex(x + 14, y, 0, 1, 1);
        polygon->addVertex(x + 14, y + 14, 0, 1, 0);
        polygon->addVertex(x, y + 14, 0, 0, 0);
        mesh->addPolygon(polygon);
        result.push_back(std::move(mesh));
    }
    return result;
}

void BM_GLSLMaterialFrameOf1000Quads(benchmark::State& state) {
    Facet::Material* material = benchMaterial();
    auto* renderer = static_cast<Facet::OpenGLRenderer*>(benchCore()->getServices()->getRenderer());
    // Made from the material's first shader and owned here; the same binding is passed to every
    // applyMaterial.
    std::unique_ptr<Facet::ShaderBinding> local(material->getShader(0)->createBinding());
    std::vector<std::unique_ptr<Facet::Mesh>> meshes = quads();
    // The first application only finds the material's module.
    renderer->applyMaterial(material, local.get(), 0);
    renderer->clearShader();
    for (auto _ : state) {
        renderer->BeginRender();
        renderer->setOrthoMode();
        renderer->setVertexColor(1, 1, 1, 1);
        for (const std::unique_ptr<Facet::Mesh>& mesh : meshes) {
            // Applied and cleared around every quad, so each frame pays 1,000 material
            // applications.
            renderer->applyMaterial(material, local.get(), 0);
            renderer->pushDataArrayForMesh(mesh.get(), Facet::RenderDataArray::VERTEX_DATA_ARRAY);
            renderer->pushDataArrayForMesh(mesh.get(), Facet::RenderDataArray::TEXCOORD_DATA_ARRAY);
            renderer->drawArrays(mesh->getMeshType());
            renderer->clearShader();
        }
        renderer->setPerspectiveMode();
        glFinish();
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // Deleted here because benchMaterial returns a raw pointer; the shader, programs and texture
    // it registered stay with the managers.
    delete material;
}
BENCHMARK(BM_GLSLMaterialFrameOf1000Quads)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
