#include "FacetResourceManager.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <string>

#include <physfs.h>

#include "FacetCoreServices.h"
#include "FacetCubemap.h"
#include "FacetFontManager.h"
#include "FacetLogger.h"
#include "FacetMaterial.h"
#include "FacetMaterialManager.h"
#include "FacetModule.h"
#include "FacetShader.h"
#include "FacetTexture.h"
#include "FacetXMLDocument.h"
#include "OSBasics.h"

namespace Facet {

namespace {

// Visits every file of the folder in listing order, entering each sub-folder where it is listed when
// recursive. relativeFolder is the path of the current folder below the scanned one, "/" between
// parts, starting from the caller's base ("" names files by their bare name). A folder is entered
// once however many links lead to it, the first time it is reached: a link back to a folder above
// would otherwise make the walk go round for ever (two such links double the paths at each level).
void walkFolder(const String& dirPath, bool recursive, const String& relativeFolder,
                const std::function<void(const OSFileEntry&, const String&)>& visit,
                std::set<std::string>& entered) {
    for (const OSFileEntry& entry : OSBasics::parseFolder(dirPath, false)) {
        if (entry.type == OSFileEntry::TYPE_FOLDER) {
            if (!recursive) continue;
            const String path = dirPath + "/" + entry.name;
            const std::string identity = OSBasics::folderIdentity(path);
            if (identity.empty() || !entered.insert(identity).second) continue;
            String subFolder = relativeFolder.size() == 0 ? entry.name : relativeFolder + "/" + entry.name;
            walkFolder(path, true, subFolder, visit, entered);
        } else {
            visit(entry, relativeFolder);
        }
    }
}

void walkFolder(const String& dirPath, bool recursive, const String& relativeFolder,
                const std::function<void(const OSFileEntry&, const String&)>& visit) {
    std::set<std::string> entered;
    const std::string identity = OSBasics::folderIdentity(dirPath);
    if (!identity.empty()) entered.insert(identity);
    walkFolder(dirPath, recursive, relativeFolder, visit, entered);
}

// Hands every child node of the root's first element named containerName in a material file to
// visit. An XML error is logged; a file without that element yields nothing.
void forEachMaterialFileChild(const String& fileName, const char* containerName,
                              const std::function<void(TiXmlNode*)>& visit) {
    XMLDocument doc;
    if (!doc.LoadFile(fileName.c_str())) {
        Logger::log("XML Error: %s\n", doc.ErrorDesc());
        return;
    }
    TiXmlElement* root = doc.RootElement();
    TiXmlElement* container = root ? root->FirstChildElement(containerName) : nullptr;
    if (!container) return;
    for (TiXmlNode* node = container->FirstChild(); node; node = node->NextSibling()) visit(node);
}

} // namespace

ResourceManager::ResourceManager() {
    PHYSFS_init(nullptr);
}

ResourceManager::~ResourceManager() {
    std::printf("Shutting down resource manager...\n");
    PHYSFS_deinit();
    // A texture the material manager hands out twice is registered twice under different names: once
    // deleted, its other entries read null. So does every resource a script deleted, and any that
    // deleting another took with it (a material's own shader).
    for (const Watched<Resource>& registered : resources) delete registered.get();
    resources.clear();
}

void ResourceManager::addArchive(const String& path) {
    if (PHYSFS_mount(path.c_str(), nullptr, 1)) {
        Logger::log("Added archive: %s\n", path.c_str());
    } else {
        Logger::log("Error adding archive to resource manager... %s (%s)\n",
                    PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()), path.c_str());
    }
}

void ResourceManager::removeArchive(const String& path) {
    PHYSFS_unmount(path.c_str());
}

void ResourceManager::addResource(Resource* resource) {
    resources.erase(std::remove_if(resources.begin(), resources.end(),
                                   [](const Watched<Resource>& registered) { return registered.gone(); }),
                    resources.end());
    resources.emplace_back(resource);
}

Resource* ResourceManager::getResource(int resourceType, const String& resourceName) const {
    static const String kDefaultTexture(MaterialManager::DEFAULT_TEXTURE_PATH);
    Logger::log("requested %s\n", resourceName.c_str());
    for (const Watched<Resource>& registered : resources) {
        Resource* resource = registered.get();
        if (resource && resource->getResourceName() == resourceName &&
            resource->getResourceType() == resourceType)
            return resource;
    }
    const bool defaultTexture = resourceType == Resource::RESOURCE_TEXTURE && resourceName == kDefaultTexture;
    // The default texture answers to its file as well as to its name: the scan of the folder "default"
    // registers it under the name "default.png".
    if (defaultTexture) {
        if (Texture* loaded = CoreServices::getInstance()->getMaterialManager()->getTextureByResourcePath(
                kDefaultTexture))
            return loaded;
    }
    if (resourceType != Resource::RESOURCE_TEXTURE || defaultTexture) {
        Logger::log("return NULL\n");
        return nullptr;
    }
    Logger::log("Texture not found, using default\n");
    return getResource(Resource::RESOURCE_TEXTURE, kDefaultTexture);
}

std::vector<Resource*> ResourceManager::getResources(int resourceType) {
    Logger::log("requested all of type %d\n", resourceType);
    std::vector<Resource*> result;
    for (const Watched<Resource>& registered : resources) {
        Resource* resource = registered.get();
        if (resource && resource->getResourceType() == resourceType) result.push_back(resource);
    }
    return result;
}

void ResourceManager::addShaderModule(FacetShaderModule* module) {
    shaderModules.push_back(module);
}

void ResourceManager::addDirResource(const String& dirPath, bool recursive) {
    parseTextures(dirPath, recursive, "");
    parsePrograms(dirPath, recursive);
    parseShaders(dirPath, recursive);
    parseCubemaps(dirPath, recursive);
    parseMaterials(dirPath, recursive);
    parseOthers(dirPath, recursive);
}

void ResourceManager::parseTextures(const String& dirPath, bool recursive, const String& basePath) {
    walkFolder(dirPath, recursive, basePath, [this](const OSFileEntry& entry, const String& folder) {
        if (entry.extension != "png") return;
        Logger::log("Adding texture %s\n", entry.nameWithoutExtension.c_str());
        Texture* texture = CoreServices::getInstance()->getMaterialManager()->createTextureFromFile(
            entry.fullPath, false, true);
        if (!texture) return;
        texture->setResourceName(folder.size() == 0 ? entry.name : folder + "/" + entry.name);
        addResource(texture);
    });
}

void ResourceManager::parsePrograms(const String& dirPath, bool recursive) {
    walkFolder(dirPath, recursive, "", [this](const OSFileEntry& entry, const String&) {
        for (FacetShaderModule* module : shaderModules) {
            if (!module->acceptsExtension(entry.extension)) continue;
            Resource* program = module->createProgramFromFile(entry.extension, entry.fullPath);
            if (!program) continue;
            program->setResourceName(entry.name);
            program->setResourcePath(entry.fullPath);
            addResource(program);
        }
    });
}

void ResourceManager::parseShaders(const String& dirPath, bool recursive) {
    walkFolder(dirPath, recursive, "", [this](const OSFileEntry& entry, const String&) {
        if (entry.extension != "mat") return;
        Logger::log("Adding shaders from %s\n", entry.nameWithoutExtension.c_str());
        MaterialManager* materialManager = CoreServices::getInstance()->getMaterialManager();
        forEachMaterialFileChild(entry.fullPath, "shaders", [&](TiXmlNode* node) {
            Shader* shader = materialManager->createShaderFromXMLNode(node);
            if (!shader) return;
            Logger::log("Adding shader %s\n", shader->getName().c_str());
            shader->setResourceName(shader->getName());
            addResource(shader);
            materialManager->registerShader(shader);
        });
    });
}

void ResourceManager::parseCubemaps(const String& dirPath, bool recursive) {
    walkFolder(dirPath, recursive, "", [this](const OSFileEntry& entry, const String&) {
        if (entry.extension != "mat") return;
        Logger::log("Adding cubemaps from %s\n", entry.nameWithoutExtension.c_str());
        MaterialManager* materialManager = CoreServices::getInstance()->getMaterialManager();
        forEachMaterialFileChild(entry.fullPath, "cubemaps", [&](TiXmlNode* node) {
            if (Cubemap* cubemap = materialManager->cubemapFromXMLNode(node)) addResource(cubemap);
        });
    });
}

void ResourceManager::parseMaterials(const String& dirPath, bool recursive) {
    walkFolder(dirPath, recursive, "", [this](const OSFileEntry& entry, const String&) {
        if (entry.extension != "mat") return;
        MaterialManager* materialManager = CoreServices::getInstance()->getMaterialManager();
        for (Material* material : materialManager->loadMaterialsFromFile(entry.fullPath)) {
            material->setResourceName(material->getName());
            addResource(material);
            materialManager->addMaterial(material);
        }
    });
}

void ResourceManager::parseOthers(const String& dirPath, bool recursive) {
    walkFolder(dirPath, recursive, "", [](const OSFileEntry& entry, const String&) {
        if (entry.extension != "ttf") return;
        Logger::log("Registering font: %s\n", entry.nameWithoutExtension.c_str());
        CoreServices::getInstance()->getFontManager()->registerFont(entry.nameWithoutExtension,
                                                                    entry.fullPath);
    });
}

bool ResourceManager::readFile(const String& fileName) {
    (void)fileName;
    return false;
}

} // namespace Facet
