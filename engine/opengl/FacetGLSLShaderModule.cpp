#include "FacetGLSLShaderModule.h"

namespace Facet {

GLSLShaderModule::GLSLShaderModule() {}

GLSLShaderModule::~GLSLShaderModule() {}

bool GLSLShaderModule::acceptsExtension(const String& extension) {
    return extension == "vert" || extension == "frag";
}

Resource* GLSLShaderModule::createProgramFromFile(const String& extension, const String& fullPath) {
    (void)extension;
    (void)fullPath;
    return nullptr;
}

String GLSLShaderModule::getShaderType() {
    return "glsl";
}

Shader* GLSLShaderModule::createShader(TiXmlNode* node) {
    (void)node;
    return nullptr;
}

bool GLSLShaderModule::applyShaderMaterial(Renderer* renderer, Material* material,
                                           ShaderBinding* localOptions, unsigned int shaderIndex) {
    (void)renderer;
    (void)material;
    (void)localOptions;
    (void)shaderIndex;
    return true;
}

void GLSLShaderModule::clearShader() {}

void GLSLShaderModule::reloadPrograms() {}

} // namespace Facet
