// The engine's one way back into Lua: an event handler that passes each event it receives to the
// script's global EventHandler.__handleEvent together with the script object it was made for.
// Made by the Lua function "EventHandler" of the Facetcore library.
#pragma once

#include <cstdint>

#include <lua.hpp>

#include "FacetEventHandler.h"

namespace Facet {

class LuaEventHandler : public EventHandler {
public:
    // Takes the value on top of the stack into the registry (popping it); the reference is never
    // released, so the script object outlives the handler.
    explicit LuaEventHandler(lua_State* L);
    ~LuaEventHandler() override {}

    // Calls EventHandler.__handleEvent(scriptObject, event) in protected mode. Any failure, a missing
    // global or function included, is dropped, and the stack is left as it was.
    void handleEvent(Event* event) override;

    int32_t scriptRef;
    lua_State* luaState;
};

} // namespace Facet
