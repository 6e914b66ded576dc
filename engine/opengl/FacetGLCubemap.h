// The OpenGL half of a cube map: one GL cube-map texture with the six faces' pixels uploaded. The
// OpenGL renderer makes it; GLSL bindings bind it by its id.
#pragma once

#include "FacetCubemap.h"

namespace Facet {

class OpenGLCubemap : public Cubemap {
public:
    // Uploads each face's pixel copy as 8-bit RGBA at its own size. A missing face, or one whose pixels
    // are not 8-bit RGBA, is left without image, with a log line.
    OpenGLCubemap(Texture* t0, Texture* t1, Texture* t2, Texture* t3, Texture* t4, Texture* t5);
    virtual ~OpenGLCubemap();

    unsigned int getTextureID() const { return textureID; }

protected:
    unsigned int textureID;
};

} // namespace Facet
