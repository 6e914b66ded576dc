// The script bridge's table functions in a plain interpreter, as the "Project" library hands them to
// scripts: each is called with the bridge as argument 1, here the global "B". For tests and
// benchmarks of the game shell, which see its headers.
#pragma once

#include <lua.hpp>

#include "bridge.h"

namespace FacetTest {

// A bridge member as a Lua function; the member's arguments start at stack index 2.
template <int (project_bridge::*member)(lua_State*)> int callBridge(lua_State* L) {
    project_bridge bridge;
    return (bridge.*member)(L);
}

// Sets "B" to the bridge and registers saveTableIntoXml, saveTableIntoFile, loadTableFromXml,
// loadTableFromFile, saveTableIntoObject and loadTableFromObject as globals.
inline void registerTableFunctions(lua_State* L, project_bridge* bridge) {
    lua_pushlightuserdata(L, bridge);
    lua_setglobal(L, "B");
    lua_register(L, "saveTableIntoXml", callBridge<&project_bridge::saveTableIntoXml>);
    lua_register(L, "saveTableIntoFile", callBridge<&project_bridge::saveTableIntoFile>);
    lua_register(L, "loadTableFromXml", callBridge<&project_bridge::loadTableFromXml>);
    lua_register(L, "loadTableFromFile", callBridge<&project_bridge::loadTableFromFile>);
    lua_register(L, "saveTableIntoObject", callBridge<&project_bridge::saveTableIntoObject>);
    lua_register(L, "loadTableFromObject", callBridge<&project_bridge::loadTableFromObject>);
}

} // namespace FacetTest
