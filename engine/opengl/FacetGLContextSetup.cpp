/*
 * Turns on multisampled rasterisation in whichever GL context is current.
 */
#include "FacetGLContextSetup.h"

#include <epoxy/gl.h>

namespace Facet {

void enableGLMultisampling() {
    glEnable(GL_MULTISAMPLE_ARB);
}

} // namespace Facet
