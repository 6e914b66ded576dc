/*
 * Builds one GL cube-map texture from six textures' pixels, taken in the order the constructor
 * receives them, and deletes it with the object.
 */
#include "FacetGLCubemap.h"

#include <epoxy/gl.h>

#include "FacetLogger.h"
#include "FacetTexture.h"

namespace Facet {

OpenGLCubemap::OpenGLCubemap(Texture* t0, Texture* t1, Texture* t2, Texture* t3, Texture* t4, Texture* t5)
    : Cubemap(t0, t1, t2, t3, t4, t5), textureID(0) {
    // The texture stays bound to the cube-map target after construction.
    glGenTextures(1, &textureID);
    glBindTexture(GL_TEXTURE_CUBE_MAP, textureID);
    Texture* faces[6] = {t0, t1, t2, t3, t4, t5};
    // face is added to GL_TEXTURE_CUBE_MAP_POSITIVE_X, and GL's six face targets run +X, -X, +Y,
    // -Y, +Z, -Z in that order, so t0 is +X and t5 is -Z.
    for (int face = 0; face < 6; face++) {
        Texture* texture = faces[face];
        if (!texture) {
            Logger::log("Cubemap face %d is missing; it stays without image\n", face);
            continue;
        }
        // A pixel size of 4 bytes is taken to mean 8-bit RGBA; any other size is not uploaded.
        if (texture->getPixelSize() != 4) {
            Logger::log("Cubemap face %d (%s) does not hold 8-bit RGBA pixels; it stays without image\n",
                        face, texture->getResourceName().c_str());
            continue;
        }
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face), 0, GL_RGBA,
                     texture->getWidth(), texture->getHeight(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     texture->getTextureData());
    }
    // These are set once for all faces. Linear minification without mipmaps keeps the single-level
    // texture complete.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
}

OpenGLCubemap::~OpenGLCubemap() {
    // An id of 0, where no texture was made, is ignored by glDeleteTextures.
    glDeleteTextures(1, &textureID);
}

} // namespace Facet
