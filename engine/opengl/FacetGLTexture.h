// The OpenGL half of a texture: the GL texture object built from the texture's pixel copy and, for a
// render target, the framebuffer it is drawn into. The OpenGL renderer makes them; shader bindings and
// the GLSL module bind them by their ids.
#pragma once

#include <memory>

#include "FacetTexture.h"

namespace Facet {

class OpenGLTexture : public Texture {
public:
    // The framebuffer id of a texture that is no render target.
    static constexpr unsigned int NO_FRAMEBUFFER = 999999;

    // Builds the texture object at once; filteringMode 0 nearest, 1 linear (with mipmaps when asked).
    OpenGLTexture(unsigned int width, unsigned int height, char* textureData, bool clamp, bool createMipmaps,
                  int filteringMode, int type);
    // Zeroed RGBA pixels, clamped, with mipmaps, and no GL objects until setGLInfo.
    OpenGLTexture(unsigned int width, unsigned int height);
    virtual ~OpenGLTexture();

    // Takes over the texture object and, unless it is NO_FRAMEBUFFER, the framebuffer: both are
    // deleted with the texture.
    void setGLInfo(unsigned int textureID, unsigned int frameBufferID);
    // Shares the other texture's framebuffer (colour and depth of one render target): it is deleted
    // with the last of the textures that hold it.
    void shareFrameBuffer(const OpenGLTexture& other);

    // Copies the pixels into the pixel copy and shows them: in the texture object's storage when that
    // has the same size and format and no mipmaps, else by rebuilding the texture object.
    void setTextureData(char* data) override;
    void recreateFromImageData() override;

    unsigned int getTextureID() const { return textureID; }
    unsigned int getFrameBufferID() const { return frameBufferID; }

protected:
    // Pixel format, storage format and channel type from the pixel size.
    void setFormats();
    // Whether the texture object's storage, as recreateFromImageData made it, takes the pixel copy as
    // it is now without a rebuild.
    bool storageFits() const;

    bool textureObjectCreated;
    unsigned int pixelFormat;
    unsigned int internalFormat;
    unsigned int componentType;
    int filteringMode;
    unsigned int textureID;
    unsigned int frameBufferID;
    // Size and storage format of the single level recreateFromImageData last uploaded; -1 when the
    // texture object has mipmaps, came from setGLInfo or has no storage.
    int storedWidth = -1;
    int storedHeight = -1;
    unsigned int storedFormat = 0;
    // The wrap mode and anisotropy the texture object was given.
    bool storedClamp = false;
    double storedAnisotropy = 0;
    // Deletes frameBufferID when the last texture holding it goes.
    std::shared_ptr<void> frameBufferOwner;
};

} // namespace Facet
