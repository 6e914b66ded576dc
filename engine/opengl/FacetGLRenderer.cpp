#include "FacetGLRenderer.h"

#include <epoxy/gl.h>

#include <GL/glu.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "FacetGLCubemap.h"
#include "FacetGLEntryPoints.h"
#include "FacetGLTexture.h"
#include "FacetGLVertexBuffer.h"
#include "FacetImage.h"
#include "FacetLogger.h"
#include "FacetMaterial.h"
#include "FacetMesh.h"
#include "FacetMeshArrays.h"
#include "FacetModule.h"
#include "FacetRenderDataArray.h"
#include "FacetShader.h"
#include "WinApi.h"

namespace Facet {

namespace {

// The generic vertex attribute the GLSL shaders bind to the tangent input.
constexpr GLuint kTangentAttribute = 6;

Matrix4 currentMatrix(GLenum which) {
    double values[16];
    glGetDoublev(which, values);
    return Matrix4(values);
}

void logFramebufferStatus(const char* attachment) {
    if (glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT) {
        Logger::log("%s fbo generation successful\n", attachment);
    } else {
        Logger::log("%s fbo generation failed\n", attachment);
    }
}

} // namespace

OpenGLRenderer::OpenGLRenderer() : nearPlane(static_cast<double>(0.1f)), farPlane(100), verticesToDraw(0) {
    for (int i = 0; i < 16; i++) {
        savedPerspectiveProjection[i] = i % 5 == 0 ? 1 : 0;
        savedOrthoProjection[i] = i % 5 == 0 ? 1 : 0;
    }
}

OpenGLRenderer::~OpenGLRenderer() {}

void OpenGLRenderer::Resize(int xRes, int yRes) {
    this->xRes = xRes;
    this->yRes = yRes;
    viewportWidth = xRes;
    viewportHeight = yRes;
    glClearColor(static_cast<GLfloat>(clearColor.r), static_cast<GLfloat>(clearColor.g),
                 static_cast<GLfloat>(clearColor.b), static_cast<GLfloat>(clearColor.a));
    glClearDepth(1.0);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A window without height (minimised) keeps a square aspect rather than an infinite one.
    gluPerspective(fov, yRes != 0 ? static_cast<GLdouble>(xRes) / yRes : 1.0, nearPlane, farPlane);
    glViewport(0, 0, xRes, yRes);
    glScissor(0, 0, xRes, yRes);
    glMatrixMode(GL_MODELVIEW);

    glLineWidth(1.0f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_BLEND);
    glShadeModel(GL_SMOOTH);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    glLineWidth(1.0f);
}

void OpenGLRenderer::BeginRender() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    currentTexture = nullptr;
}

void OpenGLRenderer::EndRender() {}

Cubemap* OpenGLRenderer::createCubemap(Texture* t0, Texture* t1, Texture* t2, Texture* t3, Texture* t4,
                                       Texture* t5) {
    return new OpenGLCubemap(t0, t1, t2, t3, t4, t5);
}

Texture* OpenGLRenderer::createTexture(unsigned int width, unsigned int height, char* textureData, bool clamp,
                                       bool createMipmaps, int type) {
    return new OpenGLTexture(width, height, textureData, clamp, createMipmaps, textureFilteringMode, type);
}

void OpenGLRenderer::destroyTexture(Texture* texture) {
    delete texture;
}

void OpenGLRenderer::createRenderTextures(Texture** colorBuffer, Texture** depthBuffer, int width, int height,
                                          bool floatingPointTextures) {
    GLuint frameBuffer = 0;
    glGenFramebuffersEXT(1, &frameBuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBuffer);

    GLuint colorTexture = 0;
    glGenTextures(1, &colorTexture);
    glBindTexture(GL_TEXTURE_2D, colorTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (floatingPointTextures) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F_ARB, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, colorTexture, 0);
    logFramebufferStatus("color");

    // Both textures hold the framebuffer; it goes with the last of them. A colour texture nobody asked
    // for stays attached for the framebuffer's sake.
    OpenGLTexture* color = nullptr;
    if (colorBuffer) {
        color = new OpenGLTexture(static_cast<unsigned int>(width), static_cast<unsigned int>(height));
        color->setGLInfo(colorTexture, frameBuffer);
        *colorBuffer = color;
    }

    if (depthBuffer) {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBuffer);
        GLuint depthTexture = 0;
        glGenTextures(1, &depthTexture);
        glBindTexture(GL_TEXTURE_2D, depthTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
        glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, GL_LUMINANCE);
        if (floatingPointTextures) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, width, height, 0, GL_DEPTH_COMPONENT,
                         GL_FLOAT, nullptr);
        } else {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, width, height, 0, GL_DEPTH_COMPONENT,
                         GL_UNSIGNED_BYTE, nullptr);
        }
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, depthTexture,
                                  0);
        logFramebufferStatus("depth");

        auto* depth = new OpenGLTexture(static_cast<unsigned int>(width), static_cast<unsigned int>(height));
        if (color) {
            depth->setGLInfo(depthTexture, OpenGLTexture::NO_FRAMEBUFFER);
            depth->shareFrameBuffer(*color);
        } else {
            depth->setGLInfo(depthTexture, frameBuffer);
        }
        *depthBuffer = depth;
    }

    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

Texture* OpenGLRenderer::createFramebufferTexture(unsigned int width, unsigned int height) {
    return new OpenGLTexture(width, height);
}

void OpenGLRenderer::bindFrameBufferTexture(Texture* texture) {
    if (!texture) return;
    if (currentFrameBufferTexture) previousFrameBufferTexture = currentFrameBufferTexture;
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<OpenGLTexture*>(texture)->getFrameBufferID());
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    currentFrameBufferTexture = texture;
}

void OpenGLRenderer::unbindFramebuffers() {
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    currentFrameBufferTexture = nullptr;
    if (previousFrameBufferTexture) {
        bindFrameBufferTexture(previousFrameBufferTexture);
        previousFrameBufferTexture = nullptr;
    }
}

Image* OpenGLRenderer::renderScreenToImage() {
    const int width = xRes > 0 ? xRes : 0;
    const int height = yRes > 0 ? yRes : 0;
    std::vector<char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4 + 1);
    glReadBuffer(GL_FRONT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return new Image(pixels.data(), width, height, 1);
}

void OpenGLRenderer::resetViewport() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const float aspect = static_cast<float>(viewportWidth) / static_cast<float>(viewportHeight);
    gluPerspective(fov, viewportHeight != 0 ? aspect : 1.0, nearPlane, farPlane);
    glViewport(0, 0, static_cast<GLsizei>(viewportWidth), static_cast<GLsizei>(viewportHeight));
    glScissor(0, 0, static_cast<GLsizei>(viewportWidth), static_cast<GLsizei>(viewportHeight));
    glMatrixMode(GL_MODELVIEW);
}

void OpenGLRenderer::loadIdentity() {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void OpenGLRenderer::setOrthoMode(double xSize, double ySize) {
    if (xSize == 0) xSize = xRes;
    if (ySize == 0) ySize = yRes;
    setBlendingMode(0);
    if (!orthoMode) {
        glDisable(GL_LIGHTING);
        glMatrixMode(GL_PROJECTION);
        glDisable(GL_CULL_FACE);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, xSize, ySize, 0, -1, 1);
        orthoMode = true;
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void OpenGLRenderer::_setOrthoMode(double orthoSizeX, double orthoSizeY) {
    this->orthoSizeX = orthoSizeX;
    this->orthoSizeY = orthoSizeY;
    if (!orthoMode) {
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(-orthoSizeX / 2.0, orthoSizeX / 2.0, -orthoSizeY / 2.0, orthoSizeY / 2.0, -farPlane,
                farPlane);
        orthoMode = true;
    }
    glGetDoublev(GL_PROJECTION_MATRIX, savedOrthoProjection);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void OpenGLRenderer::setPerspectiveMode() {
    setBlendingMode(0);
    if (orthoMode) {
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        orthoMode = false;
    }
    glLoadIdentity();
    glGetDoublev(GL_PROJECTION_MATRIX, savedPerspectiveProjection);
    currentTexture = nullptr;
}

void OpenGLRenderer::setTexture(Texture* texture) {
    if (!texture) {
        glActiveTexture(GL_TEXTURE0);
        glDisable(GL_TEXTURE_2D);
        return;
    }
    if (renderMode != 0) {
        glDisable(GL_TEXTURE_2D);
        currentTexture = texture;
        return;
    }
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    if (texture != currentTexture) {
        glBindTexture(GL_TEXTURE_2D, static_cast<OpenGLTexture*>(texture)->getTextureID());
    }
    currentTexture = texture;
}

void OpenGLRenderer::enableBackfaceCulling(bool val) {
    if (val) {
        glEnable(GL_CULL_FACE);
    } else {
        glDisable(GL_CULL_FACE);
    }
}

void OpenGLRenderer::setClearColor(double r, double g, double b) {
    clearColor.setColor(r, g, b, 1.0);
    glClearColor(static_cast<GLfloat>(r), static_cast<GLfloat>(g), static_cast<GLfloat>(b), 0.0f);
}

void OpenGLRenderer::clearScreen() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void OpenGLRenderer::translate2D(double x, double y) {
    glTranslatef(static_cast<GLfloat>(x), static_cast<GLfloat>(y), 0.0f);
}

void OpenGLRenderer::rotate2D(double angle) {
    glRotatef(static_cast<GLfloat>(angle), 0.0f, 0.0f, 1.0f);
}

void OpenGLRenderer::scale2D(Vector2* scale) {
    glScalef(static_cast<GLfloat>(scale->x), static_cast<GLfloat>(scale->y), 1.0f);
}

void OpenGLRenderer::setVertexColor(double r, double g, double b, double a) {
    glColor4f(static_cast<GLfloat>(r), static_cast<GLfloat>(g), static_cast<GLfloat>(b),
              static_cast<GLfloat>(a));
}

void OpenGLRenderer::pushRenderDataArray(RenderDataArray* array) {
    if (!array) return;
    // Every array comes from main memory, also after a vertex buffer was bound for drawing.
    switch (array->arrayType) {
    case RenderDataArray::VERTEX_DATA_ARRAY:
        glEnableClientState(GL_VERTEX_ARRAY);
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        glVertexPointer(array->componentCount, GL_FLOAT, 0, array->data);
        verticesToDraw = array->count;
        break;
    case RenderDataArray::COLOR_DATA_ARRAY:
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        glColorPointer(array->componentCount, GL_FLOAT, 0, array->data);
        glEnableClientState(GL_COLOR_ARRAY);
        break;
    case RenderDataArray::NORMAL_DATA_ARRAY:
        glEnableClientState(GL_NORMAL_ARRAY);
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        glNormalPointer(GL_FLOAT, 0, array->data);
        break;
    case RenderDataArray::TEXCOORD_DATA_ARRAY:
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        glTexCoordPointer(array->componentCount, GL_FLOAT, 0, array->data);
        break;
    case RenderDataArray::TANGENT_DATA_ARRAY:
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        glEnableVertexAttribArrayARB(kTangentAttribute);
        glVertexAttribPointer(kTangentAttribute, array->componentCount, GL_FLOAT, GL_FALSE, 0, array->data);
        break;
    default:
        break;
    }
}

RenderDataArray* OpenGLRenderer::createRenderDataArrayForMesh(Mesh* mesh, int arrayType) {
    RenderDataArray* array = createRenderDataArray(arrayType);
    if (!mesh || meshArrayComponentCount(arrayType) == 0) return array;
    int vertices = 0;
    float* block = flattenMeshArray(mesh, arrayType, &vertices);
    if (!block) return array;
    std::free(array->data);
    array->data = block;
    if (arrayType == RenderDataArray::VERTEX_DATA_ARRAY) array->count = vertices;
    return array;
}

RenderDataArray* OpenGLRenderer::createRenderDataArray(int arrayType) {
    auto* array = new RenderDataArray();
    array->arrayType = arrayType;
    array->componentCount = meshArrayComponentCount(arrayType);
    array->data = static_cast<float*>(std::malloc(1));
    array->count = 0;
    return array;
}

void OpenGLRenderer::setRenderArrayData(RenderDataArray* array, double* arrayData) {
    (void)array;
    (void)arrayData;
}

unsigned int OpenGLRenderer::primitiveForMeshType(int meshType) const {
    switch (meshType) {
    case 0:
    case 1:
    case 2:
        if (renderMode == 1) return GL_LINE_LOOP;
        if (renderMode != 0) return GL_TRIANGLES;
        return meshType == 0 ? GL_QUADS : meshType == 1 ? GL_TRIANGLES : GL_TRIANGLE_FAN;
    case 4:
        return GL_LINE_STRIP;
    case 5:
        return GL_POINTS;
    default:
        return GL_TRIANGLES;
    }
}

void OpenGLRenderer::drawArrays(int drawType) {
    glDrawArrays(primitiveForMeshType(drawType), 0, verticesToDraw);
    verticesToDraw = 0;
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    // The tangent array points into a block the mesh may release before the next draw.
    glDisableVertexAttribArrayARB(kTangentAttribute);
}

void OpenGLRenderer::translate3D(Vector3* position) {
    glTranslatef(static_cast<GLfloat>(position->x), static_cast<GLfloat>(position->y),
                 static_cast<GLfloat>(position->z));
}

void OpenGLRenderer::translate3D(double x, double y, double z) {
    glTranslatef(static_cast<GLfloat>(x), static_cast<GLfloat>(y), static_cast<GLfloat>(z));
}

void OpenGLRenderer::scale3D(Vector3* scale) {
    glScalef(static_cast<GLfloat>(scale->x), static_cast<GLfloat>(scale->y), static_cast<GLfloat>(scale->z));
}

void OpenGLRenderer::pushMatrix() {
    glPushMatrix();
}

void OpenGLRenderer::popMatrix() {
    glPopMatrix();
}

void OpenGLRenderer::setLineSmooth(bool val) {
    if (val) {
        glEnable(GL_LINE_SMOOTH);
    } else {
        glDisable(GL_LINE_SMOOTH);
    }
}

void OpenGLRenderer::setLineSize(double lineSize) {
    glLineWidth(static_cast<GLfloat>(lineSize));
}

void OpenGLRenderer::enableLighting(bool enable) {
    lightingEnabled = enable;
}

void OpenGLRenderer::enableFog(bool enable) {
    if (enable) {
        glEnable(GL_FOG);
    } else {
        glDisable(GL_FOG);
        glClearColor(static_cast<GLfloat>(clearColor.r), static_cast<GLfloat>(clearColor.g),
                     static_cast<GLfloat>(clearColor.b), static_cast<GLfloat>(clearColor.a));
    }
}

void OpenGLRenderer::setFogProperties(int fogMode, Color color, double density, double startDepth,
                                      double endDepth) {
    switch (fogMode) {
    case 1:
        glFogi(GL_FOG_MODE, GL_EXP);
        break;
    case 2:
        glFogi(GL_FOG_MODE, GL_EXP2);
        break;
    default:
        glFogi(GL_FOG_MODE, GL_LINEAR);
        break;
    }
    GLfloat fogColor[4] = {static_cast<GLfloat>(color.r), static_cast<GLfloat>(color.g),
                           static_cast<GLfloat>(color.b), static_cast<GLfloat>(color.a)};
    glFogfv(GL_FOG_COLOR, fogColor);
    glFogf(GL_FOG_DENSITY, static_cast<GLfloat>(density));
    glHint(GL_FOG_HINT, GL_DONT_CARE);
    glFogf(GL_FOG_START, static_cast<GLfloat>(startDepth));
    glFogf(GL_FOG_END, static_cast<GLfloat>(endDepth));
}

void OpenGLRenderer::multModelviewMatrix(Matrix4 m) {
    glMultMatrixd(&m.m[0][0]);
}

void OpenGLRenderer::setModelviewMatrix(Matrix4 m) {
    glLoadMatrixd(&m.m[0][0]);
}

void OpenGLRenderer::setBlendingMode(int blendingMode) {
    switch (blendingMode) {
    case 1:
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        break;
    case 2:
        glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
        break;
    case 3:
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case 4:
        glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
        break;
    default:
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        break;
    }
    glEnable(GL_BLEND);
}

void OpenGLRenderer::applyMaterial(Material* material, ShaderBinding* localOptions,
                                   unsigned int shaderIndex) {
    Shader* shader = material->getShader(shaderIndex);
    if (!shader || !shadersEnabled) {
        setTexture(nullptr);
        return;
    }
    if (shader->getType() == Shader::FIXED_SHADER) {
        setTexture(
            static_cast<FixedShaderBinding*>(material->getShaderBinding(shaderIndex))->getDiffuseTexture());
    } else if (shader->getType() == Shader::MODULE_SHADER) {
        currentMaterial = material;
        if (material->shaderModule) {
            material->shaderModule->applyShaderMaterial(this, material, localOptions, shaderIndex);
            currentShaderModule = material->shaderModule;
        } else {
            // Found on first use; the shader applies from the next call on.
            for (FacetShaderModule* module : shaderModules) {
                for (Shader* moduleShader : module->shaders) {
                    if (moduleShader == shader) material->shaderModule = module;
                }
            }
        }
    }
    setBlendingMode(material->blendingMode);
}

void OpenGLRenderer::clearShader() {
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    for (GLenum unit = GL_TEXTURE0; unit <= GL_TEXTURE3; unit++) {
        glActiveTexture(unit);
        glDisable(GL_TEXTURE_2D);
    }
    if (currentShaderModule) {
        currentShaderModule->clearShader();
        currentShaderModule = nullptr;
    }
    currentMaterial = nullptr;
}

void OpenGLRenderer::setDepthFunction(int depthFunction) {
    if (depthFunction == 0) glDepthFunc(GL_GREATER);
    if (depthFunction == 1) glDepthFunc(GL_LEQUAL);
}

void OpenGLRenderer::createVertexBufferForMesh(Mesh* mesh) {
    if (!mesh) {
        Logger::log("No mesh to build a vertex buffer for\n");
        return;
    }
    mesh->setVertexBuffer(new OpenGLVertexBuffer(mesh));
}

void OpenGLRenderer::drawVertexBuffer(VertexBuffer* buffer, bool enableColorBuffer) {
    if (!buffer) return;
    auto* glBuffer = static_cast<OpenGLVertexBuffer*>(buffer);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    if (enableColorBuffer) {
        glEnableClientState(GL_COLOR_ARRAY);
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, glBuffer->getColorBufferID());
        glColorPointer(4, GL_FLOAT, 0, nullptr);
    }
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, glBuffer->getVertexBufferID());
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, glBuffer->getNormalBufferID());
    glNormalPointer(GL_FLOAT, 0, nullptr);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, glBuffer->getTextCoordBufferID());
    glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, glBuffer->getTangentBufferID());
    glEnableVertexAttribArrayARB(kTangentAttribute);
    glVertexAttribPointer(kTangentAttribute, 3, GL_FLOAT, GL_FALSE, 0, nullptr);

    glDrawArrays(primitiveForMeshType(glBuffer->meshType), 0, glBuffer->getVertexCount());

    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    if (enableColorBuffer) glDisableClientState(GL_COLOR_ARRAY);
    glDisableVertexAttribArrayARB(kTangentAttribute);
}

void OpenGLRenderer::enableDepthTest(bool val) {
    if (val) {
        glEnable(GL_DEPTH_TEST);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
}

void OpenGLRenderer::enableDepthWrite(bool val) {
    glDepthMask(val ? GL_TRUE : GL_FALSE);
}

void OpenGLRenderer::setClippingPlanes(double nearPlane, double farPlane) {
    this->nearPlane = nearPlane;
    this->farPlane = farPlane;
    Resize(xRes, yRes);
}

void OpenGLRenderer::enableAlphaTest(bool val) {
    if (val) {
        glAlphaFunc(GL_GREATER, 0.01f);
        glEnable(GL_ALPHA_TEST);
    } else {
        glDisable(GL_ALPHA_TEST);
    }
}

void OpenGLRenderer::clearBuffer(bool colorBuffer, bool depthBuffer) {
    GLbitfield mask = 0;
    if (colorBuffer) mask |= GL_COLOR_BUFFER_BIT;
    if (depthBuffer) mask |= GL_DEPTH_BUFFER_BIT;
    glClear(mask);
}

void OpenGLRenderer::drawToColorBuffer(bool val) {
    glDrawBuffer(val ? GL_BACK : GL_NONE);
}

void OpenGLRenderer::drawScreenQuad(double qx, double qy) {
    setOrthoMode(0, 0);
    const double sx = qx / viewportWidth * 2;
    const double sy = qy / viewportHeight * 2;
    glBegin(GL_QUADS);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2d(-1, sy - 1);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2d(-1, -1);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2d(sx - 1, -1);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2d(sx - 1, sy - 1);
    glEnd();
    setPerspectiveMode();
}

void OpenGLRenderer::enableScissor(bool val) {
    if (val) {
        glEnable(GL_SCISSOR_TEST);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

void OpenGLRenderer::setScissorBox(Rectangle box) {
    glScissor(static_cast<GLint>(box.x), static_cast<GLint>(yRes - box.y - box.h),
              static_cast<GLsizei>(box.w), static_cast<GLsizei>(box.h));
}

void OpenGLRenderer::cullFrontFaces(bool val) {
    glCullFace(val ? GL_FRONT : GL_BACK);
    cullingFrontFaces = val;
}

Vector3 OpenGLRenderer::projectRayFrom2DCoordinate(double x, double y) {
    Matrix4 model = cameraMatrix.inverse();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble nearX, nearY, nearZ, farX, farY, farZ;
    gluUnProject(x, yRes - y, 0.0, &model.m[0][0], savedPerspectiveProjection, viewport, &nearX, &nearY,
                 &nearZ);
    gluUnProject(x, yRes - y, 1.0, &model.m[0][0], savedPerspectiveProjection, viewport, &farX, &farY, &farZ);
    Vector3 direction = Vector3(farX, farY, farZ) - Vector3(nearX, nearY, nearZ);
    direction.Normalize();
    return direction;
}

void OpenGLRenderer::initOSSpecific() {
    fetchEntryPoint(epoxy_glActiveTexture, "glActiveTexture");
    fetchEntryPoint(epoxy_glMultiTexCoord2f, "glMultiTexCoord2f");
    fetchEntryPoint(epoxy_glMultiTexCoord3f, "glMultiTexCoord3f");
    fetchEntryPoint(epoxy_glBindBufferARB, "glBindBufferARB");
    fetchEntryPoint(epoxy_glDeleteBuffersARB, "glDeleteBuffersARB");
    fetchEntryPoint(epoxy_glGenBuffersARB, "glGenBuffersARB");
    fetchEntryPoint(epoxy_glIsBufferARB, "glIsBufferARB");
    fetchEntryPoint(epoxy_glBufferDataARB, "glBufferDataARB");
    fetchEntryPoint(epoxy_glBufferSubDataARB, "glBufferSubDataARB");
    fetchEntryPoint(epoxy_glGetBufferSubDataARB, "glGetBufferSubDataARB");
    fetchEntryPoint(epoxy_glMapBufferARB, "glMapBufferARB");
    fetchEntryPoint(epoxy_glUnmapBufferARB, "glUnmapBufferARB");
    fetchEntryPoint(epoxy_glGetBufferParameterivARB, "glGetBufferParameterivARB");
    fetchEntryPoint(epoxy_glGetBufferPointervARB, "glGetBufferPointervARB");
    fetchEntryPoint(epoxy_glVertexAttribPointer, "glVertexAttribPointer");
    fetchEntryPoint(epoxy_glEnableVertexAttribArrayARB, "glEnableVertexAttribArrayARB");
    fetchEntryPoint(epoxy_glBindAttribLocation, "glBindAttribLocation");
    fetchEntryPoint(epoxy_glIsRenderbufferEXT, "glIsRenderbufferEXT");
    fetchEntryPoint(epoxy_glBindRenderbufferEXT, "glBindRenderbufferEXT");
    fetchEntryPoint(epoxy_glDeleteRenderbuffersEXT, "glDeleteRenderbuffersEXT");
    fetchEntryPoint(epoxy_glGenRenderbuffersEXT, "glGenRenderbuffersEXT");
    fetchEntryPoint(epoxy_glRenderbufferStorageEXT, "glRenderbufferStorageEXT");
    fetchEntryPoint(epoxy_glGetRenderbufferParameterivEXT, "glGetRenderbufferParameterivEXT");
    fetchEntryPoint(epoxy_glIsFramebufferEXT, "glIsFramebufferEXT");
    fetchEntryPoint(epoxy_glBindFramebufferEXT, "glBindFramebufferEXT");
    fetchEntryPoint(epoxy_glDeleteFramebuffersEXT, "glDeleteFramebuffersEXT");
    fetchEntryPoint(epoxy_glGenFramebuffersEXT, "glGenFramebuffersEXT");
    fetchEntryPoint(epoxy_glCheckFramebufferStatusEXT, "glCheckFramebufferStatusEXT");
    fetchEntryPoint(epoxy_glFramebufferTexture1DEXT, "glFramebufferTexture1DEXT");
    fetchEntryPoint(epoxy_glFramebufferTexture2DEXT, "glFramebufferTexture2DEXT");
    fetchEntryPoint(epoxy_glFramebufferTexture3DEXT, "glFramebufferTexture3DEXT");
    fetchEntryPoint(epoxy_glFramebufferRenderbufferEXT, "glFramebufferRenderbufferEXT");
    fetchEntryPoint(epoxy_glGetFramebufferAttachmentParameterivEXT,
                    "glGetFramebufferAttachmentParameterivEXT");
    fetchEntryPoint(epoxy_glGenerateMipmapEXT, "glGenerateMipmapEXT");
}

Matrix4 OpenGLRenderer::getProjectionMatrix() {
    return currentMatrix(GL_PROJECTION_MATRIX);
}

Matrix4 OpenGLRenderer::getModelviewMatrix() {
    return currentMatrix(GL_MODELVIEW_MATRIX);
}

Vector3 OpenGLRenderer::Unproject(double x, double y) {
    double modelview[16];
    double projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    const GLfloat windowY = static_cast<GLfloat>(viewport[3]) - static_cast<GLfloat>(y);
    GLfloat depth = 0;
    glReadPixels(static_cast<GLint>(x), static_cast<GLint>(windowY), 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT,
                 &depth);
    GLdouble px = 0, py = 0, pz = 0;
    gluUnProject(x, windowY, depth, modelview, projection, viewport, &px, &py, &pz);
    return Vector3(px, py, pz);
}

} // namespace Facet
