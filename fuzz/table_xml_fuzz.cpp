// Feeds arbitrary text to the bridge's XML-to-table conversion, as a script's loadTableFromXml does,
// and saves each table that comes back as XML again and reads that once more.
#include <cstddef>
#include <cstdint>
#include <string>

#include <lua.hpp>

#include "bridge.h"

namespace {

int loadTable(lua_State* L) {
    return project_bridge().loadTableFromXml(L);
}

int saveTable(lua_State* L) {
    return project_bridge().saveTableIntoXml(L);
}

// fn(bridge, arguments...) in protected mode; the result, or nil after an error.
void callBridge(lua_State* L, lua_CFunction fn, int nargs) {
    lua_pushcfunction(L, fn);
    lua_insert(L, -nargs - 1);
    lua_pushlightuserdata(L, L);
    lua_insert(L, -nargs - 1);
    if (lua_pcall(L, nargs + 1, 1, 0) != 0) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lua_State* L = luaL_newstate();
    lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
    callBridge(L, loadTable, 1);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "root");
        lua_insert(L, -2);
        callBridge(L, saveTable, 2);
        if (lua_isstring(L, -1)) callBridge(L, loadTable, 1);
    }
    lua_close(L);
    return 0;
}
