/*
 * Compiles "vert" and "frag" files into GL shader objects and builds GLSL shaders from shader
 * elements. It then applies them per draw: GL lights, the current program, uniforms and texture
 * units. A program file goes createProgramFromFile, then createGLSLProgram, then
 * recreateGLSLProgram. createShader looks up both programs in the resource manager, appends each
 * "param" element to its program, and collects texture names from "fp" children. In
 * applyShaderMaterial one running texture unit counter is shared: shadow maps come first, then
 * material textures, material cube maps and local textures. reloadPrograms only recompiles shader
 * objects; a shader links anew only through its own reload.
 */
#include "FacetGLSLShaderModule.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <tinyxml.h>

#include "FacetColor.h"
#include "FacetCoreServices.h"
#include "FacetGLCubemap.h"
#include "FacetGLEntryPoints.h"
#include "FacetGLSLProgram.h"
#include "FacetGLSLShader.h"
#include "FacetGLTexture.h"
#include "FacetLogger.h"
#include "FacetMaterial.h"
#include "FacetRenderer.h"
#include "FacetResourceManager.h"
#include "FacetVector2.h"
#include "FacetVector3.h"
#include "OSBasics.h"

namespace Facet {

namespace {

// Shadow maps a shader can read: "shadowMap0" to "shadowMap3".
constexpr int kMaxShadowMaps = 4;

// A missing attribute reads as an empty string, so callers can compare it without checking for
// null.
String attributeText(TiXmlElement* element, const char* attribute) {
    const char* value = element->Attribute(attribute);
    return value ? value : "";
}

void setLight4(GLenum light, GLenum property, float a, float b, float c, float d) {
    const GLfloat values[4] = {a, b, c, d};
    glLightfv(light, property, values);
}

void setMatrixUniform(GLuint program, const char* name, const Matrix4& matrix) {
    GLfloat values[16];
    // values holds m row by row (values[1] is m[0][1]), and with transpose GL_FALSE, GL reads
    // those 16 floats column by column.
    for (int i = 0; i < 16; i++) values[i] = static_cast<GLfloat>(matrix.m[i / 4][i % 4]);
    glUniformMatrix4fv(glGetUniformLocation(program, name), 1, GL_FALSE, values);
}

// What area and spot lights have in common: colours, position and attenuation.
void setCommonLight(GLenum light, const LightInfo& info, const Matrix4& inverseCamera, const Color& ambient) {
    // Intensity scales the diffuse rgb and all four specular components; diffuse alpha stays 1.
    // For example, colour (1, 0.5, 0) at intensity 2 gives diffuse (2, 1, 0, 1).
    const float intensity = static_cast<float>(info.intensity);
    // The inverse camera matrix moves the position into camera space. Because applyShaderMaterial
    // has loaded the identity modelview, GL stores it as given, and w = 1 makes it a positional
    // light.
    const Vector3 position = inverseCamera * info.position;
    setLight4(light, GL_DIFFUSE, static_cast<float>(info.color.x) * intensity,
              static_cast<float>(info.color.y) * intensity, static_cast<float>(info.color.z) * intensity, 1);
    setLight4(light, GL_SPECULAR, static_cast<float>(info.specularColor.r) * intensity,
              static_cast<float>(info.specularColor.g) * intensity,
              static_cast<float>(info.specularColor.b) * intensity,
              static_cast<float>(info.specularColor.a) * intensity);
    setLight4(light, GL_AMBIENT, static_cast<float>(ambient.r), static_cast<float>(ambient.g),
              static_cast<float>(ambient.b), 1);
    setLight4(light, GL_POSITION, static_cast<float>(position.x), static_cast<float>(position.y),
              static_cast<float>(position.z), 1);
    glLightf(light, GL_CONSTANT_ATTENUATION, static_cast<float>(info.constantAttenuation));
    glLightf(light, GL_LINEAR_ATTENUATION, static_cast<float>(info.linearAttenuation));
    glLightf(light, GL_QUADRATIC_ATTENUATION, static_cast<float>(info.quadraticAttenuation));
}

// The value a binding gives the parameter, or null: a binding's value of another kind than the
// parameter's (a file that declared the param as one type and gave it as another) is not read.
void* bindingValue(ShaderBinding* binding, const GLSLProgramParam& param) {
    if (!binding) return nullptr;
    LocalShaderParam* local = binding->getLocalParamByName(param.name);
    if (!local || !local->data) return nullptr;
    if (auto* glslBinding = dynamic_cast<GLSLShaderBinding*>(binding)) {
        int kind = glslBinding->getKindOfParsedValue(local->data);
        // -1 means this binding did not parse the value, so its kind cannot be checked and the
        // value is used as it is.
        if (kind != -1 && kind != param.paramType) return nullptr;
    }
    return local->data;
}

// Binds each texture of the binding to the next unit; a binding without a texture (or whose texture was
// deleted) takes no unit.
void bindTextures(GLuint program, const GLSLShaderBinding* binding, int& unit) {
    for (unsigned int i = 0; i < binding->getNumTextures(); i++) {
        const GLSLTextureBinding& texture = binding->getTextureBinding(i);
        Texture* bound = texture.texture.get();
        // A skipped entry takes no unit, so the units in use stay contiguous.
        if (!bound) continue;
        glUniform1i(glGetUniformLocation(program, texture.name.c_str()), unit);
        glActiveTexture(GL_TEXTURE0 + unit);
        // The texture is read as an OpenGLTexture to get its GL name.
        glBindTexture(GL_TEXTURE_2D, static_cast<OpenGLTexture*>(bound)->getTextureID());
        unit++;
    }
}

} // namespace

// 8 stays when the GL_MAX_LIGHTS query yields nothing positive.
GLSLShaderModule::GLSLShaderModule() : maxLights(8) {
    fetchEntryPoint(epoxy_glUseProgram, "glUseProgram");
    fetchEntryPoint(epoxy_glUniform1i, "glUniform1i");
    fetchEntryPoint(epoxy_glUniform1f, "glUniform1f");
    fetchEntryPoint(epoxy_glUniform2f, "glUniform2f");
    fetchEntryPoint(epoxy_glUniform3f, "glUniform3f");
    fetchEntryPoint(epoxy_glCreateShader, "glCreateShader");
    fetchEntryPoint(epoxy_glShaderSource, "glShaderSource");
    fetchEntryPoint(epoxy_glCompileShader, "glCompileShader");
    fetchEntryPoint(epoxy_glCreateProgram, "glCreateProgram");
    fetchEntryPoint(epoxy_glAttachShader, "glAttachShader");
    fetchEntryPoint(epoxy_glLinkProgram, "glLinkProgram");
    fetchEntryPoint(epoxy_glDetachShader, "glDetachShader");
    fetchEntryPoint(epoxy_glDeleteShader, "glDeleteShader");
    fetchEntryPoint(epoxy_glDeleteProgram, "glDeleteProgram");
    fetchEntryPoint(epoxy_glUniformMatrix4fv, "glUniformMatrix4fv");
    fetchEntryPoint(epoxy_glGetShaderiv, "glGetShaderiv");
    fetchEntryPoint(epoxy_glGetShaderInfoLog, "glGetShaderInfoLog");
    GLint lights = 0;
    glGetIntegerv(GL_MAX_LIGHTS, &lights);
    if (lights > 0) maxLights = lights;
}

GLSLShaderModule::~GLSLShaderModule() {}

bool GLSLShaderModule::acceptsExtension(const String& extension) {
    // The match is exact and case-sensitive, so "VERT" is rejected.
    return extension == "vert" || extension == "frag";
}

Resource* GLSLShaderModule::createProgramFromFile(const String& extension, const String& fullPath) {
    if (extension == "vert") {
        Logger::log("Adding GLSL vertex program %s\n", fullPath.c_str());
        return createGLSLProgram(fullPath, GLSLProgram::TYPE_VERT);
    }
    if (extension == "frag") {
        Logger::log("Adding GLSL fragment program %s\n", fullPath.c_str());
        return createGLSLProgram(fullPath, GLSLProgram::TYPE_FRAG);
    }
    return nullptr;
}

GLSLProgram* GLSLShaderModule::createGLSLProgram(const String& fileName, int type) {
    // The program is created, recorded and returned even when its file does not open or compile.
    // It then keeps shader object 0 or the failed object.
    GLSLProgram* program = new GLSLProgram(type);
    recreateGLSLProgram(program, fileName, type);
    // Keeping a Watched entry lets reloadPrograms skip programs deleted since.
    programs.emplace_back(program);
    return program;
}

void GLSLShaderModule::recreateGLSLProgram(GLSLProgram* program, const String& fileName, int type) {
    OSFILE* file = OSBasics::open(fileName, "r");
    if (!file) {
        Logger::log("Could not open GLSL program %s\n", fileName.c_str());
        return;
    }
    int32_t length = 0;
    // The unique_ptr frees the file text on every return path below.
    std::unique_ptr<char[]> source(OSBasics::readWholeFile(file, length));
    OSBasics::close(file);
    // The file layer has logged a file it could not read whole; the program keeps what it had.
    if (!source) return;

    // The previous shader object is still attached to the linked programs, which keep it until they
    // are relinked; marking it for deletion now frees it then.
    if (program->program) glDeleteShader(program->program);
    // Any type other than TYPE_VERT compiles as a fragment shader.
    program->program = glCreateShader(type == GLSLProgram::TYPE_VERT ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const GLchar* text = source.get();
    // With a null length array, GL reads the source up to its terminating NUL.
    glShaderSource(program->program, 1, &text, nullptr);
    glCompileShader(program->program);

    GLint compiled = GL_FALSE;
    glGetShaderiv(program->program, GL_COMPILE_STATUS, &compiled);
    // On failure the failed object stays in program->program, so shaders that link with it fail at
    // that link.
    if (compiled) return;
    GLint logLength = 0;
    glGetShaderiv(program->program, GL_INFO_LOG_LENGTH, &logLength);
    std::vector<char> log(static_cast<size_t>(std::max(logLength, 1)), '\0');
    glGetShaderInfoLog(program->program, static_cast<GLsizei>(log.size()), nullptr, log.data());
    log.back() = '\0';
    std::printf("GLSL ERROR: %s\n", log.data());
}

String GLSLShaderModule::getShaderType() {
    return "glsl";
}

GLSLProgramParam GLSLShaderModule::addParamToProgram(GLSLProgram* program, TiXmlElement* node) {
    // Only the exact text "true" makes a parameter auto.
    const bool isAuto = attributeText(node, "auto") == "true";
    int kind = ProgramParam::PARAM_NONE;
    void* defaultData = nullptr;
    void* minData = nullptr;
    void* maxData = nullptr;
    const String type = attributeText(node, "type");
    const String defaultText = attributeText(node, "default");
    GLSLProgramParam::createParamData(&kind, type, defaultText, attributeText(node, "min"),
                                      attributeText(node, "max"), &defaultData, &minData, &maxData);
    // autoID is always 0 here. A missing "name" gives an empty name.
    return program->addParam(attributeText(node, "name"), type, defaultText, isAuto, 0, kind, defaultData,
                             minData, maxData);
}

Shader* GLSLShaderModule::createShader(TiXmlNode* node) {
    // A node that is no element, such as text or a comment, gives null.
    TiXmlElement* element = node ? node->ToElement() : nullptr;
    if (!element) return nullptr;

    GLSLProgram* vertexProgram = nullptr;
    GLSLProgram* fragmentProgram = nullptr;
    std::vector<ProgramParam> vertexParams;
    std::vector<ProgramParam> fragmentParams;
    std::vector<String> textureNames;
    ResourceManager* resources = CoreServices::getInstance()->getResourceManager();

    for (TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const String childName = child->Value();
        const bool isVertex = childName == "vp";
        if (!isVertex && childName != "fp") continue;
        // A later "vp" or "fp" child replaces an earlier one's program, even with null when its
        // source is not found, but the params of every found child stay in the lists.
        GLSLProgram* program = static_cast<GLSLProgram*>(
            resources->getResource(Resource::RESOURCE_PROGRAM, attributeText(child, "source")));
        (isVertex ? vertexProgram : fragmentProgram) = program;
        if (!program) continue;
        std::vector<ProgramParam>& params = isVertex ? vertexParams : fragmentParams;
        for (TiXmlElement* group = child->FirstChildElement("params"); group;
             group = group->NextSiblingElement("params")) {
            for (TiXmlElement* param = group->FirstChildElement("param"); param;
                 param = param->NextSiblingElement("param")) {
                // The parameter is also appended to the shared program itself, so each shader
                // created from the same program adds its params again.
                params.push_back(addParamToProgram(program, param));
            }
        }
        // Texture names are read only from "fp" children.
        if (isVertex) continue;
        for (TiXmlElement* group = child->FirstChildElement("textures"); group;
             group = group->NextSiblingElement("textures")) {
            for (TiXmlElement* texture = group->FirstChildElement("texture"); texture;
                 texture = texture->NextSiblingElement("texture")) {
                textureNames.push_back(attributeText(texture, "name"));
            }
        }
    }
    // Params already appended to a found program stay there even though no shader is returned.
    if (!vertexProgram || !fragmentProgram) return nullptr;

    GLSLShader* shader = new GLSLShader(vertexProgram, fragmentProgram);
    shader->setName(attributeText(element, "name"));
    shader->expectedTextures = textureNames;
    shader->expectedVertexParams = vertexParams;
    shader->expectedFragmentParams = fragmentParams;
    shaders.emplace_back(shader);
    return shader;
}

bool GLSLShaderModule::applyShaderMaterial(Renderer* renderer, Material* material,
                                           ShaderBinding* localOptions, unsigned int shaderIndex) {
    GLSLShader* shader = static_cast<GLSLShader*>(material->getShader(shaderIndex));
    // A material without a shader at this index changes nothing and still reports success.
    if (!shader) return true;
    // glLightfv transforms positions and directions by the current modelview. The identity makes
    // GL keep the camera-space values computed below, and the pop at the end restores the caller's
    // matrix.
    glPushMatrix();
    glLoadIdentity();

    // Counts come from material files: none below zero, and together no more than the GL has lights.
    const int areaSlots = std::clamp(shader->numAreaLights, 0, maxLights);
    const int spotSlots = std::clamp(shader->numSpotLights, 0, maxLights - areaSlots);
    if (areaSlots + spotSlots > 0) {
        // Sorting happens before the lists are read, so the slots take the first lights of the
        // sorted lists.
        renderer->sortLights();
        // Every slot in use starts dark and non-spot (cutoff 180), so a slot left without a light
        // contributes nothing.
        for (int i = 0; i < areaSlots + spotSlots; i++) {
            const GLenum light = GL_LIGHT0 + static_cast<GLenum>(i);
            setLight4(light, GL_DIFFUSE, 0, 0, 0, 0);
            setLight4(light, GL_SPECULAR, 0, 0, 0, 0);
            setLight4(light, GL_AMBIENT, 0, 0, 0, 0);
            setLight4(light, GL_POSITION, 0, 0, 0, 0);
            glLightf(light, GL_SPOT_CUTOFF, 180);
            glLightf(light, GL_CONSTANT_ATTENUATION, 1);
            glLightf(light, GL_LINEAR_ATTENUATION, 0);
            glLightf(light, GL_QUADRATIC_ATTENUATION, 0);
        }
    }

    const Matrix4 inverseCamera = renderer->getCameraMatrix().inverse();
    for (int i = 0; i < areaSlots && i < renderer->getNumAreaLights(); i++) {
        const GLenum light = GL_LIGHT0 + static_cast<GLenum>(i);
        setCommonLight(light, renderer->areaLights[static_cast<size_t>(i)], inverseCamera,
                       renderer->ambientColor);
        glLightf(light, GL_SPOT_CUTOFF, 180);
    }

    // Made current before the sampler and matrix uniforms below, since glUniform writes to the
    // current program.
    glUseProgram(shader->shader_id);

    int shadowCount = 0;
    int unit = 0;
    // Spot lights take the slots right after the area lights. With 2 area slots, the first spot
    // light goes to GL_LIGHT2.
    const GLenum firstSpotSlot = GL_LIGHT0 + static_cast<GLenum>(areaSlots);
    for (int j = 0; j < spotSlots && j < renderer->getNumSpotLights(); j++) {
        const LightInfo& info = renderer->spotLights[static_cast<size_t>(j)];
        const GLenum light = firstSpotSlot + static_cast<GLenum>(j);
        setCommonLight(light, info, inverseCamera, renderer->ambientColor);
        // The direction is only rotated, never translated.
        const Vector3 direction = inverseCamera.rotateVector(info.dir);
        glLightf(light, GL_SPOT_CUTOFF, static_cast<float>(info.spotlightCutoff));
        glLightf(light, GL_SPOT_EXPONENT, static_cast<float>(info.spotlightExponent));
        const GLfloat spotDirection[3] = {static_cast<float>(direction.x), static_cast<float>(direction.y),
                                          static_cast<float>(direction.z)};
        glLightfv(light, GL_SPOT_DIRECTION, spotDirection);
        // A light without shadows does not advance shadowCount.
        if (!info.shadowsEnabled) continue;
        // A shadowed light past the fourth, or one with no shadow texture, still advances the
        // count. If the first shadowed light has no texture, the second one uses shadowMap1 and
        // shadowMatrix1.
        if (shadowCount < kMaxShadowMaps && info.shadowMapTexture) {
            const String digit = String::IntToString(shadowCount);
            // Shadow maps take units from 0, and the binding textures continue from the next unit.
            glUniform1i(glGetUniformLocation(shader->shader_id, ("shadowMap" + digit).c_str()), unit);
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            glBindTexture(GL_TEXTURE_2D,
                          static_cast<OpenGLTexture*>(info.shadowMapTexture.get())->getTextureID());
            unit++;
            setMatrixUniform(shader->shader_id, ("shadowMatrix" + digit).c_str(), info.textureMatrix);
        }
        shadowCount++;
    }

    glPopMatrix();
    glEnable(GL_TEXTURE_2D);
    setMatrixUniform(shader->shader_id, "modelMatrix", renderer->getCurrentModelMatrix());

    ShaderBinding* materialOptions = material->getShaderBinding(shaderIndex);
    // Vertex params are set first, then fragment params, in the same linked program, so a name in
    // both ends with the fragment value. A deleted program is skipped.
    for (GLSLProgram* program : {shader->vp.get(), shader->fp.get()}) {
        if (!program) continue;
        for (GLSLProgramParam& param : program->params) {
            updateGLSLParam(renderer, shader, param, materialOptions, localOptions);
        }
    }

    // Only a GLSLShaderBinding's lists are bound; any other binding still supplies parameter
    // values through bindingValue.
    if (auto* binding = dynamic_cast<GLSLShaderBinding*>(materialOptions)) {
        bindTextures(shader->shader_id, binding, unit);
        for (unsigned int i = 0; i < binding->getNumCubemaps(); i++) {
            const GLSLCubemapBinding& cubemap = binding->getCubemapBinding(i);
            Cubemap* bound = cubemap.cubemap.get();
            if (!bound) continue;
            glUniform1i(glGetUniformLocation(shader->shader_id, cubemap.name.c_str()), unit);
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            glBindTexture(GL_TEXTURE_CUBE_MAP, static_cast<OpenGLCubemap*>(bound)->getTextureID());
            unit++;
        }
    }
    // Local options bind only textures, never cube maps.
    if (auto* binding = dynamic_cast<GLSLShaderBinding*>(localOptions)) {
        bindTextures(shader->shader_id, binding, unit);
    }
    return true;
}

void GLSLShaderModule::updateGLSLParam(Renderer*, GLSLShader* glslShader, GLSLProgramParam& param,
                                       ShaderBinding* materialOptions, ShaderBinding* localOptions) {
    void* data = param.defaultData;
    if (void* materialValue = bindingValue(materialOptions, param)) data = materialValue;
    if (void* localValue = bindingValue(localOptions, param)) data = localValue;
    // With no value anywhere, the uniform keeps whatever the program last held.
    if (!data) return;

    // A name that is no active uniform gives location -1, and GL ignores uniform calls at -1.
    const GLint location = glGetUniformLocation(glslShader->shader_id, param.name.c_str());
    switch (param.paramType) {
    case ProgramParam::PARAM_NUMBER:
        // Numbers are stored as double and narrowed to float.
        glUniform1f(location, static_cast<float>(*static_cast<double*>(data)));
        break;
    case ProgramParam::PARAM_VECTOR2: {
        const Vector2* value = static_cast<Vector2*>(data);
        glUniform2f(location, static_cast<float>(value->x), static_cast<float>(value->y));
        break;
    }
    case ProgramParam::PARAM_VECTOR3: {
        const Vector3* value = static_cast<Vector3*>(data);
        glUniform3f(location, static_cast<float>(value->x), static_cast<float>(value->y),
                    static_cast<float>(value->z));
        break;
    }
    case ProgramParam::PARAM_COLOR: {
        const Color* value = static_cast<Color*>(data);
        glUniform4f(location, static_cast<float>(value->r), static_cast<float>(value->g),
                    static_cast<float>(value->b), static_cast<float>(value->a));
        break;
    }
    // Kinds without a value type, such as PARAM_NONE, set no uniform.
    default:
        break;
    }
}

void GLSLShaderModule::clearShader() {
    glUseProgram(0);
}

void GLSLShaderModule::reloadPrograms() {
    // This only recompiles shader objects; each shader uses them after its own reload relinks it.
    for (const Watched<GLSLProgram>& made : programs) {
        if (GLSLProgram* program = made.get())
            recreateGLSLProgram(program, program->getResourcePath(), program->type);
    }
}

} // namespace Facet
