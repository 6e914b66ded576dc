// GL state that the platform core sets on a context it has just made. It lives in the OpenGL back end,
// the only layer that calls OpenGL, so that the core reaches GL through this and the renderer only.
#pragma once

namespace Facet {

// Turns multisampled rasterisation on in the current context (GL_MULTISAMPLE_ARB).
void enableGLMultisampling();

} // namespace Facet
