// The plug-in interface of the engine. A FacetModule may ask for a call every frame; a
// FacetShaderModule brings a shading language: it compiles program files, builds shaders from the
// shader elements of material files and applies a material's shader when drawing. The core services
// install modules; the resource manager, the material manager and the renderer use shader modules.
#pragma once

#include <vector>

#include "FacetLifetime.h"
#include "FacetString.h"

class TiXmlNode;

namespace Facet {

class Material;
class Renderer;
class Resource;
class Shader;
class ShaderBinding;

class FacetModule {
public:
    static constexpr int TYPE_GENERIC = 0;
    static constexpr int TYPE_SHADER = 1;

    FacetModule();
    virtual ~FacetModule();

    // Called each frame with the frame's elapsed milliseconds when requiresUpdate is true.
    virtual void Update(double elapsed);

    int getType() const { return type; }
    bool requiresUpdate() const { return _requiresUpdate; }

    // 0 a plain module, 1 a shader module; scripts read it directly.
    int type;

protected:
    bool _requiresUpdate;
};

class FacetShaderModule : public FacetModule {
public:
    FacetShaderModule();
    virtual ~FacetShaderModule();

    // Whether files with this extension (without the dot) are program files of this module.
    virtual bool acceptsExtension(const String& extension) = 0;
    // A shader program resource (type 3) compiled from the file, or null.
    virtual Resource* createProgramFromFile(const String& extension, const String& fullPath) = 0;
    // The value a shader element's "type" attribute must hold for this module.
    virtual String getShaderType() = 0;
    // A shader built from a shader element, or null; the module appends it to its own list.
    virtual Shader* createShader(TiXmlNode* node) = 0;
    virtual bool applyShaderMaterial(Renderer* renderer, Material* material, ShaderBinding* localOptions,
                                     unsigned int shaderIndex) = 0;
    virtual void clearShader() = 0;
    // Recompiles every program the module created, each from its resource path.
    virtual void reloadPrograms() = 0;

    // The shaders this module created, in order; not owned, and each null once deleted. The renderer
    // finds a shader's module here.
    std::vector<Watched<Shader>> shaders;
};

} // namespace Facet
