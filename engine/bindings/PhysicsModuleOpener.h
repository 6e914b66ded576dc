// The first step of the physics modules' openers (luaopen_Physics2D, luaopen_Physics3D), shared by
// both: it ties the module to the program's build and checks what the caller passed as services.
#pragma once

#include <lua.hpp>

#include "FacetCoreServices.h"
#include "physics/FacetModuleStamp.h"

namespace Facet {

// Argument 1 is what the opener was called with: require passes the module's name, and a host that
// opens the module through package.loadlib may pass its core services. A module takes the engine, and
// with it the services, from the program, so the running instance is the one address accepted: any
// other address is a Lua error naming the opener, and the services stay as they are. Anything that
// is not an address (nothing, nil, a string, a number, a null address) is passed over.
inline void physicsModuleOpening(lua_State* L, const char* opener) {
    // A read the compiler keeps: the module needs the stamp's symbol, and the dynamic loader refuses
    // a module from another build, whose stamp the program does not define.
    static_cast<void>(*static_cast<const volatile int*>(&FACET_MODULE_STAMP));
    if (lua_type(L, 1) != LUA_TLIGHTUSERDATA || !lua_topointer(L, 1)) return;
    if (lua_topointer(L, 1) != CoreServices::getExistingInstance())
        luaL_error(L, "%s: argument 1 is an address but not the program's core services", opener);
}

} // namespace Facet
