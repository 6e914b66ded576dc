// Feeds arbitrary text to the bridge's XML-to-table conversion, as a script's loadTableFromXml does,
// and saves each table that comes back as XML again and reads that once more: a table that the save
// accepts must come back exactly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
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

// Whether the values at the two indexes (absolute) are the same: same type, numbers equal (NaN
// matches NaN), strings byte for byte, tables with the same keys holding the same values.
bool same(lua_State* L, int a, int b) {
    if (lua_type(L, a) != lua_type(L, b)) return false;
    if (lua_type(L, a) == LUA_TNUMBER) {
        double x = lua_tonumber(L, a), y = lua_tonumber(L, b);
        return x == y || (x != x && y != y);
    }
    if (lua_type(L, a) != LUA_TTABLE) return lua_rawequal(L, a, b) != 0;
    if (!lua_checkstack(L, 4)) return true;
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, a)) {
        count++;
        lua_pushvalue(L, -2);
        lua_rawget(L, b);
        bool equal = same(L, lua_gettop(L) - 1, lua_gettop(L));
        lua_pop(L, 2);
        if (!equal) {
            lua_pop(L, 1);
            return false;
        }
    }
    lua_pushnil(L);
    while (lua_next(L, b)) {
        count--;
        lua_pop(L, 1);
    }
    return count == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lua_State* L = luaL_newstate();
    lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
    callBridge(L, loadTable, 1);
    if (lua_istable(L, -1)) {
        int loaded = lua_gettop(L);
        lua_pushstring(L, "root");
        lua_pushvalue(L, loaded);
        callBridge(L, saveTable, 2);
        if (lua_isstring(L, -1)) {
            callBridge(L, loadTable, 1);
            if (!same(L, loaded, lua_gettop(L))) std::abort();
        }
    }
    lua_close(L);
    return 0;
}
