// Base of everything the resource manager keeps by type and name: textures, materials, shaders,
// shader programs and cube maps. The material manager, scenes, screens and scripts look resources up
// through ResourceManager::getResource.
#pragma once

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

protected:
    int type;
    String path;
    String name;
};

} // namespace Facet
