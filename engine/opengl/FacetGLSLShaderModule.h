// First form only, completed by the rendering code: it claims the program files but compiles nothing yet.
// The engine's GLSL shader module: it turns "vert" and "frag" files into GLSL programs and shader
// elements of type "glsl" into shaders, and applies a material's GLSL shader when the renderer draws.
// The Win32 core creates one and installs it through the core services.
#pragma once

#include "FacetModule.h"

namespace Facet {

class GLSLShaderModule : public FacetShaderModule {
public:
    GLSLShaderModule();
    virtual ~GLSLShaderModule();

    // True for exactly "vert" and "frag".
    bool acceptsExtension(const String& extension) override;
    // Null: no program is compiled yet.
    Resource* createProgramFromFile(const String& extension, const String& fullPath) override;
    // "glsl".
    String getShaderType() override;
    // Null: no shader is built yet.
    Shader* createShader(TiXmlNode* node) override;
    bool applyShaderMaterial(Renderer* renderer, Material* material, ShaderBinding* localOptions,
                             unsigned int shaderIndex) override;
    void clearShader() override;
    void reloadPrograms() override;
};

} // namespace Facet
