/*
 * Creates and tracks the engine's textures, shaders and materials, and builds materials, shaders
 * and cubemaps from the XML elements of a material file. Textures made through the renderer are
 * kept in a list of borrowed pointers; Update prunes and scrolls that list each tick, and it
 * doubles as a cache by resource path. loadMaterialsFromFile walks the materials element.
 * materialFromXMLNode reads the render targets first, then the shader references with their
 * parameters and textures, and attaches both to the material only at the end. Each creating call
 * fetches the renderer from CoreServices and logs when there is none.
 */
#include "FacetMaterialManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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

// Render target sides beyond any texture size a GL gives; larger requests are cut to it.
constexpr double kLargestTargetSide = 16384;

// An attribute's text, empty when the attribute is absent.
String attributeText(TiXmlElement* element, const char* attribute) {
    const char* value = element->Attribute(attribute);
    return value ? value : "";
}

// An element's text, empty when it has none.
String elementText(TiXmlElement* element) {
    const char* text = element->GetText();
    return text ? text : "";
}

// A render target side in whole pixels; truncated, and kept within what a texture can hold, so that
// no size read from a file is out of range for an int.
int targetSide(double side) {
    // The negated test also sends NaN to 0, which a plain side <= 0 would let through; e.g. 640.7
    // gives 640, 20000 gives 16384 and -3 gives 0.
    if (!(side > 0)) return 0;
    return static_cast<int>(std::min(side, kLargestTargetSide));
}

} // namespace

MaterialManager::MaterialManager() : premultiplyAlphaOnLoad(false) {}

MaterialManager::~MaterialManager() {}

void MaterialManager::Update(int elapsed) {
    // Textures deleted elsewhere read null through their borrowed pointers. They are dropped
    // first, so the scroll loop below touches only live ones.
    textures.erase(std::remove_if(textures.begin(), textures.end(),
                                  [](const BorrowedTexture& texture) { return !texture.get(); }),
                   textures.end());
    for (const BorrowedTexture& texture : textures) texture->updateScroll(elapsed);
}

Texture* MaterialManager::createTextureFromFile(const String& fileName, bool clamp, bool createMipmaps) {
    // The cache key is the file name exactly as given, so one image reached by two different path
    // strings is loaded twice.
    if (Texture* cached = getTextureByResourcePath(fileName)) return cached;

    Image* image = new Image(fileName);
    if (!image->isLoaded()) {
        Logger::log("Error loading image, using default texture.\n");
        delete image;
        // A failed load falls back to the texture held under the default path, which is null when
        // no such texture is held.
        return getTextureByResourcePath(DEFAULT_TEXTURE_PATH);
    }
    // Premultiplying must happen before the pixels reach the renderer, because the image is
    // deleted right after upload.
    if (premultiplyAlphaOnLoad) image->premultiplyAlpha();
    Texture* texture =
        createTexture(static_cast<int>(image->getWidth()), static_cast<int>(image->getHeight()),
                      image->getPixels(), clamp, createMipmaps, 1);
    delete image;
    // The path is set only once the texture exists, and it is what lets later calls with the same
    // file name hit the cache above.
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
    // Only textures the renderer made are tracked; a null result leaves the list unchanged.
    if (texture) textures.push_back(texture);
    return texture;
}

Texture* MaterialManager::createNewTexture(int width, int height, bool clamp, bool createMipmaps, int type) {
    Image* image = new Image(width, height, type);
    // The image is filled with 1 in all four channels before upload, so the new texture starts
    // uniform.
    image->fill(1, 1, 1, 1);
    Texture* texture = createTextureFromImage(image, clamp, createMipmaps);
    delete image;
    return texture;
}

Texture* MaterialManager::createTextureFromImage(Image* image, bool clamp, bool createMipmaps) {
    return createTexture(static_cast<int>(image->getWidth()), static_cast<int>(image->getHeight()),
                         image->getPixels(), clamp, createMipmaps, image->getType());
}

// The third argument is ignored. The texture is not put in the managed list, so Update, the path
// cache, deleteTexture and reloadTextures never see it.
Texture* MaterialManager::createFramebufferTexture(int width, int height, int) {
    Renderer* renderer = CoreServices::getInstance()->getRenderer();
    if (!renderer) {
        Logger::log("Could not create a %dx%d framebuffer texture: there is no renderer\n", width, height);
        return nullptr;
    }
    return renderer->createFramebufferTexture(static_cast<unsigned int>(width),
                                              static_cast<unsigned int>(height));
}

Texture* MaterialManager::getTextureByResourcePath(const String& path) const {
    // A linear search in which the first live texture with an equal path wins.
    for (const BorrowedTexture& managed : textures) {
        Texture* texture = managed.get();
        if (texture && texture->getResourcePath() == path) return texture;
    }
    return nullptr;
}

void MaterialManager::deleteTexture(Texture* texture) {
    if (!texture) return;
    auto found = std::find_if(textures.begin(), textures.end(),
                              [texture](const BorrowedTexture& managed) { return managed.get() == texture; });
    // A texture this manager does not track is left alone, which includes framebuffer textures and
    // textures made elsewhere.
    if (found == textures.end()) return;
    // The texture leaves the list before it is destroyed; without a renderer it is only forgotten,
    // not destroyed.
    textures.erase(found);
    if (Renderer* renderer = CoreServices::getInstance()->getRenderer()) renderer->destroyTexture(texture);
}

bool MaterialManager::holdsTexture(const Texture* texture) const {
    return texture && std::any_of(textures.begin(), textures.end(), [texture](const BorrowedTexture& managed) {
               return managed.get() == texture;
           });
}

void MaterialManager::reloadTextures() {
    for (const BorrowedTexture& texture : textures) {
        if (texture.get()) texture->recreateFromImageData();
    }
}

void MaterialManager::reloadPrograms() {
    // Modules reload their programs first, then every shader resource reloads. The static_cast
    // relies on the type filter returning only shader resources.
    for (FacetShaderModule* module : shaderModules) module->reloadPrograms();
    std::vector<Resource*> shaderResources =
        CoreServices::getInstance()->getResourceManager()->getResources(Resource::RESOURCE_SHADER);
    for (Resource* resource : shaderResources) static_cast<Shader*>(resource)->reload();
}

void MaterialManager::reloadProgramsAndTextures() {
    reloadTextures();
    reloadPrograms();
}

void MaterialManager::addShaderModule(FacetShaderModule* module) {
    shaderModules.push_back(module);
}

void MaterialManager::registerShader(Shader* shader) {
    shaders.emplace_back(shader);
}

void MaterialManager::addMaterial(Material* material) {
    materials.emplace_back(material);
}

Shader* MaterialManager::getShaderByIndex(unsigned int index) const {
    return index < shaders.size() ? shaders[index].get() : nullptr;
}

// The material is returned even when no shader has that name, and then it has no shaders. It is
// not added to the manager's material list.
Material* MaterialManager::createMaterial(const String& materialName, const String& shaderName) {
    Material* material = new Material(materialName);
    Resource* shader =
        CoreServices::getInstance()->getResourceManager()->getResource(Resource::RESOURCE_SHADER, shaderName);
    if (shader) {
        Shader* materialShader = static_cast<Shader*>(shader);
        material->addShader(materialShader, materialShader->createBinding());
    }
    return material;
}

Shader* MaterialManager::createShaderFromXMLNode(TiXmlNode* node) {
    TiXmlElement* element = node ? node->ToElement() : nullptr;
    // An element without a type attribute gives null, as does a type that no module claims.
    if (!element || !element->Attribute("type")) return nullptr;
    String type = element->Attribute("type");

    Shader* shader = nullptr;
    for (FacetShaderModule* module : shaderModules) {
        // Every module whose type matches is asked, and the loop does not stop, so the shader from
        // the last match is the one kept.
        if (module->getShaderType() == type) shader = module->createShader(node);
    }
    if (!shader) return nullptr;

    const char* areaLights = element->Attribute("numAreaLights");
    const char* spotLights = element->Attribute("numSpotLights");
    const char* screen = element->Attribute("screen");
    // atoi reads 0 from text that does not start with a number, the same as a missing attribute.
    shader->numAreaLights = areaLights ? std::atoi(areaLights) : 0;
    shader->numSpotLights = spotLights ? std::atoi(spotLights) : 0;
    // Only the exact text true marks a screen shader; True or 1 do not.
    shader->screenShader = screen && String(screen) == "true";
    return shader;
}

Shader* MaterialManager::setShaderFromXMLNode(TiXmlNode* node) {
    TiXmlElement* element = node ? node->ToElement() : nullptr;
    if (!element) return nullptr;
    // With a type attribute, only fixed yields a shader: a fresh FixedShader that nothing else
    // holds. Any other type gives null, and no lookup by name is tried.
    if (const char* type = element->Attribute("type")) {
        return String(type) == "fixed" ? new FixedShader() : nullptr;
    }
    // Without a type, the reference is resolved by its name attribute among the shader resources;
    // the result is null when none matches.
    return static_cast<Shader*>(CoreServices::getInstance()->getResourceManager()->getResource(
        Resource::RESOURCE_SHADER, attributeText(element, "name")));
}

Cubemap* MaterialManager::cubemapFromXMLNode(TiXmlNode* node) {
    TiXmlElement* element = node ? node->ToElement() : nullptr;
    if (!element) return nullptr;
    std::vector<String> names = elementText(element).split(",");
    // The element text must list exactly six comma-separated texture names; five or seven give
    // null.
    if (names.size() != 6) {
        Logger::log("Error: A cubemap must contain 6 images \n");
        return nullptr;
    }
    String name = attributeText(element, "name");
    Renderer* renderer = CoreServices::getInstance()->getRenderer();
    if (!renderer) {
        Logger::log("Could not create cubemap %s: there is no renderer\n", name.c_str());
        return nullptr;
    }
    ResourceManager* resources = CoreServices::getInstance()->getResourceManager();
    Texture* faces[6];
    for (int i = 0; i < 6; i++) {
        // Face names are looked up as texture resources in the listed order; a name with no
        // texture passes null to the renderer.
        faces[i] = static_cast<Texture*>(resources->getResource(Resource::RESOURCE_TEXTURE, names[i]));
    }
    Cubemap* cubemap = renderer->createCubemap(faces[0], faces[1], faces[2], faces[3], faces[4], faces[5]);
    if (!cubemap) {
        Logger::log("Could not create cubemap %s\n", name.c_str());
        return nullptr;
    }
    // The cubemap takes the element's name attribute as its resource name; it is not registered
    // here.
    cubemap->setResourceName(name);
    return cubemap;
}

namespace {

// A render target of a "rendertarget" element, with its colour texture from the renderer.
ShaderRenderTarget* renderTargetFromElement(TiXmlElement* element, Renderer* renderer, bool floatingPoint) {
    ShaderRenderTarget* target = new ShaderRenderTarget();
    target->id = attributeText(element, "id");
    // The screen resolution is the default size; width and height override it only when both are
    // present.
    target->width = renderer->getXRes();
    target->height = renderer->getYRes();
    target->sizeMode = 0;
    const char* width = element->Attribute("width");
    const char* height = element->Attribute("height");
    if (width && height) {
        target->width = std::atof(width);
        target->height = std::atof(height);
        // Normalized sizes are fractions of the screen capped at 1; e.g. width 0.5 at 1280 gives
        // 640, and width 2 gives 1280.
        if (attributeText(element, "sizeMode") == "normalized") {
            target->width = std::min(target->width, 1.0) * renderer->getXRes();
            target->height = std::min(target->height, 1.0) * renderer->getYRes();
        }
    }
    Texture* colour = nullptr;
    Texture* depth = nullptr;
    // targetSide turns the double sizes into whole pixels for the renderer, while the record keeps
    // the unrounded values that bindings copy.
    renderer->createRenderTextures(&colour, &depth, targetSide(target->width), targetSide(target->height),
                                   floatingPoint);
    // Only the colour texture is read; the depth one is not kept.
    if (depth && depth != colour) renderer->destroyTexture(depth);
    // The colour texture takes the target id as its resource name. target->texture stays null when
    // the renderer made none.
    if (colour) colour->setResourceName(target->id);
    target->texture = colour;
    return target;
}

// A binding's link to the render target of the "targettexture" element, given the material's targets.
void addTargetTexture(TiXmlElement* element, ShaderBinding* binding,
                      const std::vector<ShaderRenderTarget*>& targets, const String& materialName) {
    RenderTargetBinding* targetBinding = new RenderTargetBinding();
    targetBinding->id = attributeText(element, "id");
    targetBinding->name = attributeText(element, "name");
    // Any mode other than exactly in, including a missing one, makes an output link.
    targetBinding->mode =
        attributeText(element, "mode") == "in" ? RenderTargetBinding::MODE_IN : RenderTargetBinding::MODE_OUT;
    // The link is attached before the search, so it stays on the binding even when no target
    // matches.
    binding->addRenderTargetBinding(targetBinding);
    bool found = false;
    // The search does not stop at a match, so with duplicate ids the last target supplies the
    // texture and size.
    for (ShaderRenderTarget* target : targets) {
        if (target->id != targetBinding->id) continue;
        std::printf("Assigning texture to %s\n", targetBinding->id.c_str());
        targetBinding->texture = target->texture;
        targetBinding->width = target->width;
        targetBinding->height = target->height;
        found = true;
    }
    if (!found) {
        Logger::log("Material %s: no render target with id %s\n", materialName.c_str(),
                    targetBinding->id.c_str());
    }
    // Only input links also expose the target's texture to the shader as a named texture; output
    // links stay as render target bindings only.
    if (targetBinding->mode == RenderTargetBinding::MODE_IN) {
        binding->addTexture(targetBinding->name, targetBinding->texture);
    }
}

} // namespace

Material* MaterialManager::materialFromXMLNode(TiXmlNode* node) {
    TiXmlElement* element = node ? node->ToElement() : nullptr;
    if (!element) return nullptr;
    Material* material = new Material(attributeText(element, "name"));
    if (const char* blendingMode = element->Attribute("blendingMode")) {
        // blendingMode keeps the constructor's 0 when the attribute is missing, and non-numeric
        // text also gives 0.
        material->blendingMode = std::atoi(blendingMode);
    }

    Renderer* renderer = CoreServices::getInstance()->getRenderer();
    ResourceManager* resources = CoreServices::getInstance()->getResourceManager();
    std::vector<ShaderRenderTarget*> targets;
    // All render target groups are read before any shader reference, wherever they stand in the
    // element, so that targettexture links can find targets by id.
    for (TiXmlElement* group = element->FirstChildElement("rendertargets"); group;
         group = group->NextSiblingElement("rendertargets")) {
        // Once a group has type rgba_fp16 the flag stays set. Later groups' targets are then
        // floating-point too, while targets made earlier stay as they were.
        if (attributeText(group, "type") == "rgba_fp16") material->fp16RenderTargets = true;
        for (TiXmlElement* child = group->FirstChildElement("rendertarget"); child;
             child = child->NextSiblingElement("rendertarget")) {
            // Without a renderer each target is skipped with a log line, and target texture links
            // then match no id.
            if (!renderer) {
                Logger::log("Material %s: no render target without a renderer\n",
                            material->getName().c_str());
                continue;
            }
            targets.push_back(renderTargetFromElement(child, renderer, material->fp16RenderTargets));
        }
    }

    std::vector<std::pair<Shader*, ShaderBinding*>> references;
    for (TiXmlElement* reference = element->FirstChildElement("shader"); reference;
         reference = reference->NextSiblingElement("shader")) {
        Shader* shader = setShaderFromXMLNode(reference);
        if (!shader) {
            Logger::log("Material %s: skipping shader %s of type %s: no such shader\n",
                        material->getName().c_str(), attributeText(reference, "name").c_str(),
                        attributeText(reference, "type").c_str());
            continue;
        }
        // Only a typed reference reaches this point, and it always carries a fresh shader from
        // setShaderFromXMLNode, so the material owns exactly those shaders. Shaders found by name
        // stay borrowed.
        if (reference->Attribute("type")) material->takeShaderOwnership(shader);
        ShaderBinding* binding = shader->createBinding();
        // The shader and its binding wait in this list so the file's params land in the binding
        // first; addShader then adds defaults only for names still missing.
        references.push_back({shader, binding});
        for (TiXmlElement* child = reference->FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            // Children other than params, targettextures and textures are ignored.
            String childName = child->Value();
            if (childName == "params") {
                for (TiXmlElement* param = child->FirstChildElement("param"); param;
                     param = param->NextSiblingElement("param")) {
                    binding->addParam(attributeText(param, "type"), attributeText(param, "name"),
                                      attributeText(param, "value"));
                }
            } else if (childName == "targettextures") {
                for (TiXmlElement* target = child->FirstChildElement("targettexture"); target;
                     target = target->NextSiblingElement("targettexture")) {
                    addTargetTexture(target, binding, targets, material->getName());
                }
            } else if (childName == "textures") {
                for (TiXmlElement* entry = child->FirstChildElement(); entry;
                     entry = entry->NextSiblingElement()) {
                    String entryName = entry->Value();
                    if (entryName == "texture") {
                        // Textures load through the path cache, unclamped and with mipmaps; a
                        // failed load binds the default texture or null.
                        binding->addTexture(attributeText(entry, "name"),
                                            createTextureFromFile(elementText(entry), false, true));
                    } else if (entryName == "cubemap") {
                        String cubemapName = elementText(entry);
                        Cubemap* cubemap = static_cast<Cubemap*>(
                            resources->getResource(Resource::RESOURCE_CUBEMAP, cubemapName));
                        // A missing cubemap is logged, yet null is still bound under the entry's
                        // name.
                        if (!cubemap) {
                            Logger::log("Material %s: no cubemap named %s\n", material->getName().c_str(),
                                        cubemapName.c_str());
                        }
                        binding->addCubemap(attributeText(entry, "name"), cubemap);
                    }
                }
            }
        }
    }

    // Shaders are attached in file order, so shader indices follow the readable references, and
    // skipped references leave no gap.
    for (const auto& [shader, binding] : references) material->addShader(shader, binding);
    // Targets pass to the material only now, after every binding has copied their textures and
    // sizes.
    for (ShaderRenderTarget* target : targets) material->addShaderRenderTarget(target);
    return material;
}

std::vector<Material*> MaterialManager::loadMaterialsFromFile(const String& fileName) {
    std::vector<Material*> result;
    XMLDocument doc;
    // A file that fails to load or parse gives an empty list after logging the parser's
    // description.
    if (!doc.LoadFile(fileName.c_str())) {
        Logger::log("XML Error: %s\n", doc.ErrorDesc());
        return result;
    }
    TiXmlElement* root = doc.RootElement();
    // Materials sit in a materials child of the root element, whatever the root is called; without
    // one the list is empty.
    TiXmlElement* materialsElement = root ? root->FirstChildElement("materials") : nullptr;
    if (!materialsElement) return result;

    for (TiXmlNode* node = materialsElement->FirstChild(); node; node = node->NextSibling()) {
        // Non-element children such as comments give null and are skipped. The materials returned
        // are not added to the manager's list.
        if (Material* material = materialFromXMLNode(node)) result.push_back(material);
    }
    return result;
}

} // namespace Facet
