/*
 * Keeps a GL 2D texture object for a texture's pixels. Its GL formats come from the pixel size,
 * and it is created with wrap, filtering, anisotropy and mipmaps. When the recorded storage still
 * matches, new pixels are uploaded in place. Every step that changes or deletes the object first
 * flushes the renderer's pending draws. setGLInfo adopts a texture and framebuffer made elsewhere,
 * and the framebuffer's deletion is shared through a shared_ptr among the textures that
 * shareFrameBuffer links.
 */
#include "FacetGLTexture.h"

#include <epoxy/gl.h>

#include <GL/glu.h>

#include <cstring>

#include "FacetCoreServices.h"
#include "FacetGLRenderer.h"
#include "FacetRenderer.h"

namespace Facet {

OpenGLTexture::OpenGLTexture(unsigned int width, unsigned int height, char* textureData, bool clamp,
                             bool createMipmaps, int filteringMode, int type)
    : Texture(width, height, textureData, clamp, createMipmaps, type), textureObjectCreated(false),
      filteringMode(filteringMode), textureID(0), frameBufferID(NO_FRAMEBUFFER) {
    // Formats must be set before recreateFromImageData reads them.
    setFormats();
    recreateFromImageData();
}

// This constructor creates no GL object until setGLInfo or recreateFromImageData.
OpenGLTexture::OpenGLTexture(unsigned int width, unsigned int height)
    : Texture(width, height, nullptr, true, true, 1), textureObjectCreated(false), filteringMode(1),
      textureID(0), frameBufferID(NO_FRAMEBUFFER) {
    setFormats();
}

// Every change of a texture object first lets the renderer draw what it collected with the old one.
OpenGLTexture::~OpenGLTexture() {
    if (!textureObjectCreated) return;
    OpenGLRenderer::flushPendingDraws();
    glDeleteTextures(1, &textureID);
}

void OpenGLTexture::setFormats() {
    // Pixel size 3 gives RGB bytes, and 16 gives four floats stored as half floats. Any other size
    // gives RGBA bytes.
    switch (pixelSize) {
    case 3:
        pixelFormat = GL_RGB;
        internalFormat = GL_RGB;
        componentType = GL_UNSIGNED_BYTE;
        break;
    case 16:
        pixelFormat = GL_RGBA;
        internalFormat = GL_RGBA16F_ARB;
        componentType = GL_FLOAT;
        break;
    default:
        pixelFormat = GL_RGBA;
        internalFormat = GL_RGBA;
        componentType = GL_UNSIGNED_BYTE;
        break;
    }
}

void OpenGLTexture::setGLInfo(unsigned int textureID, unsigned int frameBufferID) {
    OpenGLRenderer::flushPendingDraws();
    // Passing the same id again keeps the object instead of deleting it.
    if (textureObjectCreated && this->textureID != textureID) glDeleteTextures(1, &this->textureID);
    this->textureID = textureID;
    textureObjectCreated = true;
    // With -1, storageFits fails, so the next setTextureData rebuilds, which deletes the adopted
    // object and makes a new one.
    storedWidth = storedHeight = -1;
    this->frameBufferID = frameBufferID;
    // This drops this texture's share of the previous framebuffer, which is deleted if it was the
    // last share.
    frameBufferOwner.reset();
    if (frameBufferID == NO_FRAMEBUFFER) return;
    // The deleter runs once, whichever of the sharing textures goes last.
    frameBufferOwner = std::shared_ptr<void>(nullptr, [frameBufferID](void*) {
        // A mutable copy is needed because the captured value is const inside the lambda.
        GLuint name = frameBufferID;
        glDeleteFramebuffersEXT(1, &name);
    });
}

void OpenGLTexture::shareFrameBuffer(const OpenGLTexture& other) {
    frameBufferID = other.frameBufferID;
    // Assigning releases this texture's previous share first.
    frameBufferOwner = other.frameBufferOwner;
}

namespace {

double currentAnisotropy() {
    Renderer* renderer = CoreServices::getInstance()->getRenderer();
    // Without a renderer the amount is 0, which turns anisotropy off.
    return renderer ? renderer->getAnisotropyAmount() : 0;
}

} // namespace

bool OpenGLTexture::storageFits() const {
    // A null data pointer, a size or format change, a change of clamping or a new renderer
    // anisotropy amount each forces a rebuild.
    return textureObjectCreated && textureData && width > 0 && height > 0 && storedWidth == width &&
           storedHeight == height && storedFormat == internalFormat && storedClamp == clamp &&
           storedAnisotropy == currentAnisotropy();
}

void OpenGLTexture::setTextureData(char* data) {
    if (data != textureData) copyPixels(data);
    setFormats();
    // This is checked after setFormats, so a change of pixel size forces a rebuild.
    if (!storageFits()) {
        recreateFromImageData();
        return;
    }
    // The same texels as a rebuild gives, without a new texture object and storage each time.
    OpenGLRenderer::flushPendingDraws();
    glBindTexture(GL_TEXTURE_2D, textureID);
    // Only level 0 is replaced here.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, pixelFormat, componentType, textureData);
}

void OpenGLTexture::recreateFromImageData() {
    OpenGLRenderer::flushPendingDraws();
    const double anisotropy = currentAnisotropy();

    if (textureObjectCreated) glDeleteTextures(1, &textureID);
    glGenTextures(1, &textureID);
    glBindTexture(GL_TEXTURE_2D, textureID);

    // Clamping uses GL_CLAMP; otherwise the texture repeats.
    const GLint wrap = clamp ? GL_CLAMP : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);

    // Reset first, so a rebuild that uploads nothing leaves storageFits false.
    storedWidth = storedHeight = -1;
    auto uploadLevelZero = [this, anisotropy] {
        if (textureData) {
            glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, pixelFormat,
                         componentType, textureData);
            storedWidth = width;
            storedHeight = height;
            storedFormat = internalFormat;
            storedClamp = clamp;
            storedAnisotropy = anisotropy;
        }
    };
    // Mode 0 is nearest and mode 1 is linear. Any other mode sets no filter and uploads nothing.
    switch (filteringMode) {
    case 0:
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        uploadLevelZero();
        break;
    case 1:
        // Anisotropy applies only in mode 1 and only when the amount is above 0.
        if (anisotropy > 0) {
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, static_cast<GLfloat>(anisotropy));
        }
        if (createMipmaps) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            // This path records no stored size, so setTextureData always rebuilds mipmapped
            // textures.
            if (textureData) {
                gluBuild2DMipmaps(GL_TEXTURE_2D, static_cast<GLint>(internalFormat), width, height,
                                  pixelFormat, componentType, textureData);
            }
        } else {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            uploadLevelZero();
        }
        break;
    default:
        break;
    }
    // The object counts as created even without data, so the destructor and the next rebuild
    // delete it.
    textureObjectCreated = true;
}

} // namespace Facet
