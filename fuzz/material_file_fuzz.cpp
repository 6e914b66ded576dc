// Feeds arbitrary bytes to the material file reader: the input is written to a file in a private
// temporary folder and read by the material manager's three passes (shader elements, cube maps,
// materials) on a renderer that draws nothing, with no shader module and one fixed-function shader
// resource that shader references can name. Whatever is made is deleted again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "FacetCoreServices.h"
#include "FacetCubemap.h"
#include "FacetMaterial.h"
#include "FacetMaterialManager.h"
#include "FacetResourceManager.h"
#include "FacetShader.h"
#include "FacetXMLDocument.h"
#include "FuzzScratch.h"
#include "StubRenderer.h"

namespace {

// The services with a stub renderer of 640 x 480 pixels and a shader resource named "Lit".
Facet::CoreServices* services() {
    static Facet::CoreServices* instance = [] {
        Facet::CoreServices* made = Facet::CoreServices::getInstance();
        auto* renderer = new FacetTest::StubRenderer();
        renderer->Resize(640, 480);
        made->setRenderer(renderer);
        auto* shader = new Facet::FixedShader();
        shader->setResourceName("Lit");
        made->getResourceManager()->addResource(shader);
        return made;
    }();
    return instance;
}

// Each child node of the root's first element of that name.
template <typename Visit> void forEachChild(const std::string& path, const char* container, Visit visit) {
    Facet::XMLDocument doc;
    if (!doc.LoadFile(path.c_str())) return;
    TiXmlElement* root = doc.RootElement();
    TiXmlElement* element = root ? root->FirstChildElement(container) : nullptr;
    if (!element) return;
    for (TiXmlNode* node = element->FirstChild(); node; node = node->NextSibling()) visit(node);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Facet::CoreServices* core = services();
    Facet::MaterialManager* manager = core->getMaterialManager();
    const std::string input = FacetFuzz::scratchPath("input.mat");
    if (!FacetFuzz::writeScratchFile(input, data, size)) return 0;

    forEachChild(input, "shaders", [&](TiXmlNode* node) {
        // No module is registered: no element may yield a shader.
        if (manager->createShaderFromXMLNode(node)) std::abort();
    });
    forEachChild(input, "cubemaps", [&](TiXmlNode* node) { delete manager->cubemapFromXMLNode(node); });
    for (Facet::Material* material : manager->loadMaterialsFromFile(input)) {
        for (unsigned int i = 0; i < material->getNumShaderRenderTargets(); i++) {
            core->getRenderer()->destroyTexture(material->getShaderRenderTarget(i)->texture);
        }
        delete material;
    }
    return 0;
}
