// Under AddressSanitizer: keeps Mesa's GL libraries loaded until the process ends. Mesa unloads them in
// its own exit handlers, before LeakSanitizer reports the allocations they never free; unloaded, those
// allocations have no module name and tests/lsan-gl.supp could not single them out.
// Included by one source file of each test program that makes GL contexts.
#pragma once

#if defined(__SANITIZE_ADDRESS__)

#include <dlfcn.h>

namespace {

const bool glDriversPinned = [] {
    const char* libraries[] = {"libEGL_mesa.so.0", "libGLX_mesa.so.0",
                               "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"};
    for (const char* library : libraries) dlopen(library, RTLD_LAZY | RTLD_NODELETE);
    return true;
}();

} // namespace

#endif
