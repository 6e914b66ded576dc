// Base of everything the resource manager keeps by type and name: textures, materials, shaders,
// shader programs and cube maps. The material manager, scenes, screens and scripts look resources up
// through ResourceManager::getResource.
//
// A script may delete any resource it reaches (delete_Texture, delete_Material, delete_Shader, ...):
// whoever keeps one it does not own follows it by its lifetime token (a Watched<T>, or for textures a
// BorrowedTexture) and forgets it then (FacetLifetime.h).
#pragma once

#include <memory>

#include "FacetLifetime.h"
#include "FacetString.h"

namespace Facet {

class Resource {
public:
    static constexpr int RESOURCE_TEXTURE = 0;
    static constexpr int RESOURCE_MATERIAL = 1;
    static constexpr int RESOURCE_SHADER = 2;
    static constexpr int RESOURCE_PROGRAM = 3;
    static constexpr int RESOURCE_CUBEMAP = 6;

    explicit Resource(int type);
    virtual ~Resource();

    int getResourceType() const { return type; }
    const String& getResourceName() const { return name; }
    const String& getResourcePath() const { return path; }
    void setResourceName(const String& newName) { name = newName; }
    void setResourcePath(const String& newPath) { path = newPath; }

    // A token that expires when the resource is destroyed.
    std::weak_ptr<const void> getLifetime() { return lifetime.watch(); }

protected:
    int type;
    String path;
    String name;

private:
    Lifetime lifetime;
};

} // namespace Facet
