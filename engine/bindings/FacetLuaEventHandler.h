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
    // Takes the value on top of L's stack into the registry (popping it); the reference is never
    // released, so the script object outlives the handler. Events are delivered on mainState, the
    // interpreter's main thread: L may be a coroutine, which is collected once the script drops it.
    LuaEventHandler(lua_State* L, lua_State* mainState);
    ~LuaEventHandler() override {}

    // The main thread of L's interpreter: L itself when it is the main thread, else the one
    // rememberMainState noted in the registry; null when none was noted.
    static lua_State* mainStateOf(lua_State* L);
    // Notes L in its interpreter's registry when L is the main thread; does nothing otherwise.
    static void rememberMainState(lua_State* L);

    // Calls EventHandler.__handleEvent(scriptObject, event) in protected mode, looking it up there
    // too. Any failure, a missing global or function or a full memory budget included, is dropped,
    // and the stack is left as it was.
    void handleEvent(Event* event) override;

    int32_t scriptRef;
    lua_State* luaState;
};

} // namespace Facet
