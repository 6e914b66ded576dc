// Starts and stops the archive search path, mounts archives and folders on it, keeps the registry of
// resources by type and name (with the default texture standing in for missing textures) and scans
// folders to create and register the resources found in them. The core services own the one resource
// manager; the application mounts its archives and scans its folders through it.
// A script may still delete a registered resource itself: the registry then forgets it.
#pragma once

#include <vector>

#include "FacetLifetime.h"
#include "FacetResource.h"
#include "FacetString.h"

namespace Facet {

class FacetShaderModule;

class ResourceManager {
public:
    // Starts the archive layer.
    ResourceManager();
    // Stops the archive layer and deletes every registered resource once, but none a script deleted.
    virtual ~ResourceManager();

    // Appends an archive or folder to the end of the search path; logs the outcome.
    void addArchive(const String& path);
    void removeArchive(const String& path);

    // Registers the resource, which the registry deletes with itself unless a script deleted it first
    // (the registry follows it: the script may delete it at any time).
    void addResource(Resource* resource);
    // The first registered resource of the type with exactly this name, passing over those deleted
    // since; a missing texture is replaced by the default texture: the one registered under the name
    // "default/default.png", else the material manager's texture of that file (which the scan of the
    // folder "default" registers as "default.png"). Null when nothing is found.
    Resource* getResource(int resourceType, const String& resourceName) const;
    // Every registered resource of the type that is not deleted, in registration order.
    std::vector<Resource*> getResources(int resourceType);

    void addShaderModule(FacetShaderModule* module);

    // Scans the folder for textures, programs, shaders, cube maps, materials and fonts, one complete
    // pass each, in that order, so that each kind exists before the kinds that refer to it.
    void addDirResource(const String& dirPath, bool recursive = true);
    void parseTextures(const String& dirPath, bool recursive, const String& basePath);
    void parsePrograms(const String& dirPath, bool recursive);
    void parseShaders(const String& dirPath, bool recursive);
    void parseCubemaps(const String& dirPath, bool recursive);
    void parseMaterials(const String& dirPath, bool recursive);
    void parseOthers(const String& dirPath, bool recursive);

    // Reads nothing; kept for the scripts' interface.
    bool readFile(const String& fileName);

private:
    // Owned; a resource that is deleted elsewhere reads null and is dropped at the next registration.
    std::vector<Watched<Resource>> resources;
    std::vector<FacetShaderModule*> shaderModules;
};

} // namespace Facet
