#include "FacetLuaEventHandler.h"

namespace Facet {

LuaEventHandler::LuaEventHandler(lua_State* L, lua_State* mainState)
    : scriptRef(luaL_ref(L, LUA_REGISTRYINDEX)), luaState(mainState) {}

namespace {

// Its address is the registry key of the interpreter's main thread.
const char mainStateKey = 0;

} // namespace

lua_State* LuaEventHandler::mainStateOf(lua_State* L) {
    bool isMain = lua_pushthread(L) == 1;
    lua_pop(L, 1);
    if (isMain) return L;
    lua_pushlightuserdata(L, const_cast<char*>(&mainStateKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_State* main = lua_tothread(L, -1);
    lua_pop(L, 1);
    return main;
}

void LuaEventHandler::rememberMainState(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&mainStateKey));
    if (lua_pushthread(L) == 1)
        lua_rawset(L, LUA_REGISTRYINDEX);
    else
        lua_pop(L, 2);
}

namespace {

struct Delivery {
    int32_t scriptRef;
    Event* event;
};

// Runs inside the protected call with the delivery as its argument: every push, a missing or
// unindexable global "EventHandler" and a memory budget that is full fail like any other error of
// the handler instead of escaping to the interpreter's panic.
int deliver(lua_State* L) {
    const Delivery* delivery = static_cast<const Delivery*>(lua_touserdata(L, 1));
    lua_getfield(L, LUA_GLOBALSINDEX, "EventHandler");
    lua_getfield(L, -1, "__handleEvent");
    lua_rawgeti(L, LUA_REGISTRYINDEX, delivery->scriptRef);
    lua_pushlightuserdata(L, delivery->event);
    lua_call(L, 2, 0);
    return 0;
}

} // namespace

void LuaEventHandler::handleEvent(Event* event) {
    lua_State* L = luaState;
    int top = lua_gettop(L);
    Delivery delivery{scriptRef, event};
    lua_cpcall(L, deliver, &delivery);
    lua_settop(L, top);
}

} // namespace Facet
