#include "FacetMaterialManager.h"

#include <cstdlib>

#include "FacetCoreServices.h"
#include "FacetCubemap.h"
#include "FacetImage.h"
#include "FacetLogger.h"
#include "FacetMaterial.h"
#include "FacetModule.h"
#include "FacetRenderer.h"
#include "FacetResourceManager.h"
#include "FacetShader.h"
#include "FacetTexture.h"
#include "FacetXMLDocument.h"

namespace Facet {

namespace {

// Where a texture file that does not load takes its pixels from instead.
const char* const kDefaultTexturePath = "default/default.png";

} // namespace

MaterialManager::MaterialManager() : premultiplyAlphaOnLoad(false) {}

MaterialManager::~MaterialManager() {}

void MaterialManager::Update(int elapsed) {
    (void)elapsed;
}

Texture* MaterialManager::createTextureFromFile(const String& fileName, bool clamp, bool createMipmaps) {
    if (Texture* cached = getTextureByResourcePath(fileName)) return cached;

    Image* image = new Image(fileName);
    if (!image->isLoaded()) {
        Logger::log("Error loading image, using default texture.\n");
        delete image;
        return getTextureByResourcePath(kDefaultTexturePath);
    }
    if (premultiplyAlphaOnLoad) image->premultiplyAlpha();
    Texture* texture =
        createTexture(static_cast<int>(image->getWidth()), static_cast<int>(image->getHeight()),
                      image->getPixels(), clamp, createMipmaps, 1);
    delete image;
    if (texture) texture->setResourcePath(fileName);
    return texture;
}

Texture* MaterialManager::createTexture(int width, int height, char* imageData, bool clamp,
                                        bool createMipmaps, int type) {
    Renderer* renderer = CoreServices::getInstance()->getRenderer();
    if (!renderer) {
        Logger::log("Could not create a %dx%d texture: there is no renderer\n", width, height);
        return nullptr;
    }
    Texture* texture =
        renderer->createTexture(static_cast<unsigned int>(width), static_cast<unsigned int>(height),
                                imageData, clamp, createMipmaps, type);
    if (texture) textures.push_back(texture);
    return texture;
}

Texture* MaterialManager::getTextureByResourcePath(const String& path) const {
    for (Texture* texture : textures) {
        if (texture->getResourcePath() == path) return texture;
    }
    return nullptr;
}

Shader* MaterialManager::createShaderFromXMLNode(TiXmlNode* node) {
    TiXmlElement* element = node ? node->ToElement() : nullptr;
    if (!element || !element->Attribute("type")) return nullptr;
    String type = element->Attribute("type");

    Shader* shader = nullptr;
    for (FacetShaderModule* module : shaderModules) {
        if (module->getShaderType() == type) shader = module->createShader(node);
    }
    if (!shader) return nullptr;

    const char* areaLights = element->Attribute("numAreaLights");
    const char* spotLights = element->Attribute("numSpotLights");
    const char* screen = element->Attribute("screen");
    shader->numAreaLights = areaLights ? std::atoi(areaLights) : 0;
    shader->numSpotLights = spotLights ? std::atoi(spotLights) : 0;
    shader->screenShader = screen && String(screen) == "true";
    return shader;
}

Cubemap* MaterialManager::cubemapFromXMLNode(TiXmlNode* node) {
    TiXmlElement* element = node ? node->ToElement() : nullptr;
    if (!element) return nullptr;
    std::vector<String> names = String(element->GetText()).split(",");
    if (names.size() != 6) {
        Logger::log("Error: A cubemap must contain 6 images \n");
        return nullptr;
    }
    ResourceManager* resources = CoreServices::getInstance()->getResourceManager();
    Texture* faces[6];
    for (int i = 0; i < 6; i++) {
        faces[i] = static_cast<Texture*>(resources->getResource(Resource::RESOURCE_TEXTURE, names[i]));
    }
    Cubemap* cubemap = new Cubemap(faces[0], faces[1], faces[2], faces[3], faces[4], faces[5]);
    const char* name = element->Attribute("name");
    cubemap->setResourceName(name ? name : "");
    return cubemap;
}

std::vector<Material*> MaterialManager::loadMaterialsFromFile(const String& fileName) {
    std::vector<Material*> result;
    XMLDocument doc;
    if (!doc.LoadFile(fileName.c_str())) {
        Logger::log("XML Error: %s\n", doc.ErrorDesc());
        return result;
    }
    TiXmlElement* root = doc.RootElement();
    TiXmlElement* materialsElement = root ? root->FirstChildElement("materials") : nullptr;
    if (!materialsElement) return result;

    for (TiXmlNode* node = materialsElement->FirstChild(); node; node = node->NextSibling()) {
        TiXmlElement* element = node->ToElement();
        if (!element) continue;
        const char* name = element->Attribute("name");
        Material* material = new Material(name ? name : "");
        if (const char* blendingMode = element->Attribute("blendingMode")) {
            material->blendingMode = std::atoi(blendingMode);
        }
        result.push_back(material);
    }
    return result;
}

void MaterialManager::addShaderModule(FacetShaderModule* module) {
    shaderModules.push_back(module);
}

void MaterialManager::registerShader(Shader* shader) {
    shaders.push_back(shader);
}

void MaterialManager::addMaterial(Material* material) {
    materials.push_back(material);
}

} // namespace Facet
