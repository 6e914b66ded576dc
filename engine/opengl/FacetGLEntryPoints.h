// Installs entry points that the OpenGL back end fetches by name from the platform into the
// extension loader's pointers, through which every later call goes. Used by the OpenGL renderer and
// the GLSL shader module.
#pragma once

#include "WinApi.h"

namespace Facet {

// Stores the driver's entry point in the loader's pointer of the same name. A name the driver does not
// know keeps the loader's own resolver, which reports the missing function by name if it is ever called.
template <typename EntryPoint> void fetchEntryPoint(EntryPoint& loaderPointer, const char* name) {
    PROC found = wglGetProcAddress(name);
    if (found) loaderPointer = reinterpret_cast<EntryPoint>(found);
}

} // namespace Facet
