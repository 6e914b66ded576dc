// The engine's GLSL shader module: it compiles "vert" and "frag" files into GLSL programs, builds
// GLSL shaders from shader elements of type "glsl", and, when the renderer draws with a material whose
// shader it made, loads the frame's lights into the GL light state, makes the shader's program current
// and sets its uniforms and texture units. The Win32 core creates one and installs it through the core
// services; the GL context must be current for everything but acceptsExtension and getShaderType.
#pragma once

#include <vector>

#include "FacetLifetime.h"
#include "FacetModule.h"

class TiXmlElement;

namespace Facet {

class GLSLProgram;
class GLSLProgramParam;
class GLSLShader;

class GLSLShaderModule : public FacetShaderModule {
public:
    // Fetches the shading entry points by name.
    GLSLShaderModule();
    // Frees its lists; the programs and shaders are resources of the resource manager.
    virtual ~GLSLShaderModule();

    // True for exactly "vert" and "frag".
    bool acceptsExtension(const String& extension) override;
    // A program compiled from the file for "vert" or "frag"; null for any other extension.
    Resource* createProgramFromFile(const String& extension, const String& fullPath) override;
    // "glsl".
    String getShaderType() override;
    // A shader of the element's "vp" and "fp" programs (program resources named by "source") with
    // their params and expected textures; null when the node is no element or a program is missing.
    Shader* createShader(TiXmlNode* node) override;
    // Lights, program, "modelMatrix", parameters and textures of the material's shader of that index,
    // with the local options' values over the material's. Always true.
    bool applyShaderMaterial(Renderer* renderer, Material* material, ShaderBinding* localOptions,
                             unsigned int shaderIndex) override;
    // Back to the fixed-function pipeline.
    void clearShader() override;
    // Recompiles every program from its resource path.
    void reloadPrograms() override;

    // A new program of the type (0 vertex, 1 fragment) compiled from the file, kept in the program list.
    GLSLProgram* createGLSLProgram(const String& fileName, int type);
    // Compiles the file into a new shader object of the program. A compile error prints the info log
    // as "GLSL ERROR: %s\n" on standard output; a file that does not open is logged and the program
    // keeps its previous shader object.
    void recreateGLSLProgram(GLSLProgram* program, const String& fileName, int type);
    // Reads a "param" element and appends the parameter to the program; returns a copy of it.
    GLSLProgramParam addParamToProgram(GLSLProgram* program, TiXmlElement* node);
    // Sets one parameter's uniform in the shader's program: the local options' value, else the
    // material binding's, else the default.
    void updateGLSLParam(Renderer* renderer, GLSLShader* glslShader, GLSLProgramParam& param,
                         ShaderBinding* materialOptions, ShaderBinding* localOptions);

protected:
    // The programs it made, which belong to the resource manager; each forgotten once deleted.
    std::vector<Watched<GLSLProgram>> programs;
    // GL lights the implementation has; the shaders' light counts are cut to it.
    int maxLights;
};

} // namespace Facet
