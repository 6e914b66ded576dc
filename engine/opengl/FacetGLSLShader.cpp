/*
 * Links one vertex and one fragment shader object into a GL program, and keeps per binding the
 * named textures, cube maps and parsed parameter values. The constructor links at once; reload
 * deletes the GL program and links again from the programs' current shader objects. Each link
 * records which objects it attached, so the destructor detaches exactly those. A binding owns the
 * values its addParam parses and tracks each with its kind, so the module can check a value
 * against a parameter's kind before reading it.
 */
#include "FacetGLSLShader.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "FacetCubemap.h"
#include "FacetGLSLProgram.h"

namespace Facet {

namespace {

// The generic vertex attribute the OpenGL renderer feeds with tangents.
constexpr GLuint kTangentAttribute = 6;

} // namespace

GLSLShader::GLSLShader(GLSLProgram* vp, GLSLProgram* fp)
    : Shader(MODULE_SHADER), shader_id(0), vp(vp), fp(fp), attachedVertexObject(0),
      attachedFragmentObject(0) {
    // shader_id names a GL program as soon as construction returns, whether or not it linked.
    linkProgram();
}

GLSLShader::~GLSLShader() {
    // These are the objects recorded at the last link, not the programs' current ones, which a
    // recompile may have replaced.
    glDetachShader(shader_id, attachedFragmentObject);
    glDetachShader(shader_id, attachedVertexObject);
    glDeleteProgram(shader_id);
}

ShaderBinding* GLSLShader::createBinding() {
    return new GLSLShaderBinding(this);
}

void GLSLShader::reload() {
    // A deleted program reads as null here, and linkProgram dereferences both, so the old link
    // stays.
    if (!vp.get() || !fp.get()) return;
    glDeleteProgram(shader_id);
    linkProgram();
}

void GLSLShader::linkProgram() {
    shader_id = glCreateProgram();
    // Recorded for the destructor's detach calls.
    attachedFragmentObject = fp.get()->program;
    attachedVertexObject = vp.get()->program;
    glAttachShader(shader_id, attachedFragmentObject);
    glAttachShader(shader_id, attachedVertexObject);
    // This must come before glLinkProgram, because attribute bindings take effect only at the next
    // link.
    glBindAttribLocation(shader_id, kTangentAttribute, "vTangent");
    glLinkProgram(shader_id);

    GLint linked = GL_FALSE;
    glGetProgramiv(shader_id, GL_LINK_STATUS, &linked);
    if (linked) return;
    GLint logLength = 0;
    glGetProgramiv(shader_id, GL_INFO_LOG_LENGTH, &logLength);
    // At least one byte, so data() and back() are valid when the driver reports a length of 0.
    std::vector<char> log(static_cast<size_t>(std::max(logLength, 1)), '\0');
    glGetProgramInfoLog(shader_id, static_cast<GLsizei>(log.size()), nullptr, log.data());
    log.back() = '\0';
    std::printf("GLSL ERROR: %s\n", log.data());
}

GLSLShaderBinding::GLSLShaderBinding(GLSLShader* shader) : ShaderBinding(shader) {}

GLSLShaderBinding::~GLSLShaderBinding() {
    // Only the values parsed by addParam are freed here.
    for (const auto& [kind, data] : parsedValues) GLSLProgramParam::deleteParamData(kind, data);
}

Texture* GLSLShaderBinding::getTexture(const String& name) {
    for (const GLSLTextureBinding& binding : textures) {
        if (binding.name == name) return binding.texture;
    }
    return nullptr;
}

void GLSLShaderBinding::clearTexture(const String& name) {
    for (auto it = textures.begin(); it != textures.end(); ++it) {
        if (it->name == name) {
            // Returning right after erase removes only the first match and never touches the
            // invalidated iterator.
            textures.erase(it);
            return;
        }
    }
}

void GLSLShaderBinding::addTexture(const String& name, Texture* texture) {
    textures.push_back({texture, name});
}

void GLSLShaderBinding::addCubemap(const String& name, Cubemap* cubemap) {
    cubemaps.push_back({Watched<Cubemap>(cubemap), name});
}

void GLSLShaderBinding::addParam(const String& type, const String& name, const String& value) {
    int kind = ProgramParam::PARAM_NONE;
    void* data = nullptr;
    void* min = nullptr;
    void* max = nullptr;
    // Min and max are given empty and then thrown away, because a binding holds only a value.
    GLSLProgramParam::createParamData(&kind, type, value, "", "", &data, &min, &max);
    // Bindings keep no range.
    GLSLProgramParam::deleteParamData(kind, min);
    GLSLProgramParam::deleteParamData(kind, max);
    // A value of an unknown type is null and is not tracked, but the name is still added with
    // null, which the module reads as no value.
    if (data) parsedValues.push_back({kind, data});
    addLocalParam(name, data);
}

// The lookup is a linear search by pointer identity.
int GLSLShaderBinding::getKindOfParsedValue(const void* data) const {
    for (const auto& [kind, value] : parsedValues) {
        if (value == data) return kind;
    }
    return -1;
}

} // namespace Facet
