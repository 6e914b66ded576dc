// Keeps the managed textures (cached by file path), the registered materials, shaders and shader
// modules, and reads the elements of material files for the resource manager's folder scans. The
// core services own the one material manager and update it every frame.
// Image loading, render targets and shader references are completed by the rendering code.
#pragma once

#include <vector>

#include "FacetString.h"

class TiXmlNode;

namespace Facet {

class Cubemap;
class FacetShaderModule;
class Material;
class Shader;
class Texture;

class MaterialManager {
public:
    MaterialManager();
    ~MaterialManager();

    // Advances the managed textures by the frame's elapsed milliseconds.
    void Update(int elapsed);

    // The managed texture whose resource path is exactly this path, loaded from the PNG file on first
    // request. A file that cannot be loaded gives the texture of "default/default.png" (null when that
    // was never loaded) and is tried again on the next request.
    Texture* createTextureFromFile(const String& fileName, bool clamp, bool createMipmaps);
    // A managed texture made by the renderer from the pixels; null, with a log line, without a renderer.
    Texture* createTexture(int width, int height, char* imageData, bool clamp, bool createMipmaps, int type);
    // The first managed texture whose resource path is exactly the path, or null.
    Texture* getTextureByResourcePath(const String& path) const;
    // A shader from a shader element, made by the registered module whose shader type equals the
    // element's "type" attribute (the last such module wins); null for anything else.
    Shader* createShaderFromXMLNode(TiXmlNode* node);
    // A cube map from an element holding six texture resource names separated by commas; null when
    // the node is no element or the names are not six.
    Cubemap* cubemapFromXMLNode(TiXmlNode* node);
    // The materials of the file's "materials" container, in document order; empty on any error.
    std::vector<Material*> loadMaterialsFromFile(const String& fileName);

    void addShaderModule(FacetShaderModule* module);
    void registerShader(Shader* shader);
    void addMaterial(Material* material);

    // Textures loaded from files get premultiplied alpha before upload.
    bool premultiplyAlphaOnLoad;

private:
    std::vector<Texture*> textures;
    std::vector<Material*> materials;
    std::vector<Shader*> shaders;
    std::vector<FacetShaderModule*> shaderModules;
};

} // namespace Facet
