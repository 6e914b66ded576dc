// The engine shader of the GLSL module (type 1): one vertex and one fragment program linked into a GL
// program; and its binding, which holds per material or per drawing object the named textures, cube
// maps and parameter values. The GLSL shader module creates shaders and applies them with a binding.
#pragma once

#include <utility>
#include <vector>

#include "FacetShader.h"

namespace Facet {

class Cubemap;
class GLSLProgram;

class GLSLTextureBinding {
public:
    // Borrowed; null once deleted, and then bound to no unit.
    BorrowedTexture texture;
    String name;
};

class GLSLCubemapBinding {
public:
    // Borrowed; null once deleted, and then bound to no unit.
    Watched<Cubemap> cubemap;
    String name;
};

class GLSLShader : public Shader {
public:
    // Links the two programs at once; the programs stay resources of their own.
    GLSLShader(GLSLProgram* vp, GLSLProgram* fp);
    virtual ~GLSLShader();

    ShaderBinding* createBinding() override;
    // Links anew with the programs' current shader objects. Once a script has deleted either program
    // the shader keeps its last link instead.
    void reload() override;

    // Attaches both programs' shader objects, names the tangent attribute "vTangent" and links. A
    // program that does not link prints the linker's log as "GLSL ERROR: %s\n", as a compile error
    // does, and stays: GL simply will not use it.
    void linkProgram();

    unsigned int shader_id;
    // Borrowed; each null once a script deleted it (its parameters are then set no more).
    Watched<GLSLProgram> vp;
    Watched<GLSLProgram> fp;

protected:
    // The shader objects attached at the last link; the destructor detaches these, since the resource
    // manager may delete the programs before the shader.
    unsigned int attachedVertexObject;
    unsigned int attachedFragmentObject;
};

class GLSLShaderBinding : public ShaderBinding {
public:
    explicit GLSLShaderBinding(GLSLShader* shader);
    // Frees the values that addParam parsed; the textures and cube maps are not the binding's.
    virtual ~GLSLShaderBinding();

    // The texture of the first binding of exactly that name, or null.
    Texture* getTexture(const String& name) override;
    // Removes the first binding of exactly that name.
    void clearTexture(const String& name) override;
    // A name may be bound more than once.
    void addTexture(const String& name, Texture* texture) override;
    // A local param of the value parsed as the type names it (null for an unknown type).
    void addParam(const String& type, const String& name, const String& value) override;
    void addCubemap(const String& name, Cubemap* cubemap) override;

    // The kind of a value that addParam parsed into this binding, or -1 for any other pointer.
    int getKindOfParsedValue(const void* data) const;

    unsigned int getNumTextures() const { return static_cast<unsigned int>(textures.size()); }
    const GLSLTextureBinding& getTextureBinding(unsigned int index) const { return textures[index]; }
    unsigned int getNumCubemaps() const { return static_cast<unsigned int>(cubemaps.size()); }
    const GLSLCubemapBinding& getCubemapBinding(unsigned int index) const { return cubemaps[index]; }

protected:
    std::vector<GLSLTextureBinding> textures;
    std::vector<GLSLCubemapBinding> cubemaps;
    // The values addParam made, with their kinds.
    std::vector<std::pair<int, void*>> parsedValues;
};

} // namespace Facet
