// Keeps the managed textures (cached by file path), the registered materials, shaders and shader
// modules, and reads the elements of material files for the resource manager's folder scans. The
// core services own the one material manager and update it every frame.
#pragma once

#include <vector>

#include "FacetLifetime.h"
#include "FacetString.h"
#include "FacetTexture.h"

class TiXmlNode;

namespace Facet {

class Cubemap;
class FacetShaderModule;
class Image;
class Material;
class Shader;

class MaterialManager {
public:
    // The file of the default texture, which stands in for a texture that cannot be loaded or found.
    static constexpr const char* DEFAULT_TEXTURE_PATH = "default/default.png";

    MaterialManager();
    ~MaterialManager();

    // Advances the scroll offsets of the managed textures by the frame's elapsed milliseconds.
    void Update(int elapsed);

    // The managed texture whose resource path is exactly this path, loaded from the PNG file on first
    // request. A file that cannot be loaded gives the texture of "default/default.png" (null when that
    // was never loaded) and is tried again on the next request.
    Texture* createTextureFromFile(const String& fileName, bool clamp, bool createMipmaps);
    // A managed texture made by the renderer from the pixels; null, with a log line, without a renderer.
    Texture* createTexture(int width, int height, char* imageData, bool clamp, bool createMipmaps, int type);
    // A managed texture of that size and pixel type in opaque white.
    Texture* createNewTexture(int width, int height, bool clamp, bool createMipmaps, int type);
    // A managed texture of the image's pixels; the image stays the caller's.
    Texture* createTextureFromImage(Image* image, bool clamp, bool createMipmaps);
    // The renderer's framebuffer texture of that size, not managed; the third value is not used.
    Texture* createFramebufferTexture(int width, int height, int type);
    // The first managed texture whose resource path is exactly the path, or null.
    Texture* getTextureByResourcePath(const String& path) const;
    // Removes a managed texture and destroys it through the renderer; any other texture is left alone.
    void deleteTexture(Texture* texture);
    // Whether the texture is one of the managed textures (not yet deleted).
    bool holdsTexture(const Texture* texture) const;

    // Every managed texture rebuilds its graphics data from its pixels.
    void reloadTextures();
    // Every shader module recompiles its programs, then every shader resource relinks.
    void reloadPrograms();
    void reloadProgramsAndTextures();

    void addShaderModule(FacetShaderModule* module);
    void registerShader(Shader* shader);
    void addMaterial(Material* material);
    // Deleted shaders still count: their places read null.
    unsigned int getNumShaders() const { return static_cast<unsigned int>(shaders.size()); }
    // Null when the index is not below the count, and once the shader was deleted.
    Shader* getShaderByIndex(unsigned int index) const;

    // A new material, registered nowhere, with the shader resource of that name (if any) and a new
    // binding of it.
    Material* createMaterial(const String& materialName, const String& shaderName);

    // A shader from a shader element, made by the registered module whose shader type equals the
    // element's "type" attribute (the last such module wins); null for anything else.
    Shader* createShaderFromXMLNode(TiXmlNode* node);
    // The shader of a material's shader reference: a new fixed-function shader for the type "fixed",
    // else the shader resource the "name" attribute names; null otherwise.
    Shader* setShaderFromXMLNode(TiXmlNode* node);
    // A cube map from an element holding six texture resource names separated by commas; null when
    // the node is no element or the names are not six.
    Cubemap* cubemapFromXMLNode(TiXmlNode* node);
    // A new material from a material element: its render targets, then its shader references with
    // their params, target textures, textures and cube maps. Null when the node is no element.
    Material* materialFromXMLNode(TiXmlNode* node);
    // The materials of the file's "materials" container, in document order; empty on any error.
    std::vector<Material*> loadMaterialsFromFile(const String& fileName);

    // Textures loaded from files get premultiplied alpha before upload.
    bool premultiplyAlphaOnLoad;

private:
    // The managed textures. A script may still delete one itself (delete_Texture); the manager then
    // forgets it rather than handing out or touching the freed texture.
    std::vector<BorrowedTexture> textures;
    // Registered here, owned by the resource manager; each forgotten once deleted.
    std::vector<Watched<Material>> materials;
    std::vector<Watched<Shader>> shaders;
    std::vector<FacetShaderModule*> shaderModules;
};

} // namespace Facet
