// The script bridge: the game shell's interface for scripts, which the "Project" library hands to Lua
// member by member. It keeps nothing itself; every member acts on the current room, the console, the
// save record or the engine at the moment of the call. Also the conversion between Lua tables and
// object trees that the bridge's table persistence is built on.
#pragma once

#include <string>

#include "FacetObject.h"
#include "FacetString.h"

struct lua_State;

// Pushes exactly one Lua value for the entry (nil for a null or untyped entry); arrays become sequences
// and containers tables keyed by their children's names.
void push_objectentry(lua_State* L, Facet::ObjectEntry* entry);
// Converts the value on top of the stack into the entry, appending after the children it has, and pops
// the value. Numbers become floats; a table with any key that is not a string becomes an array. The
// caller makes sure the value holds no table that contains itself (refuseSelfReference).
void pop_objectEntry(lua_State* L, Facet::ObjectEntry* entry);
// Raises a Lua error when the value at the index is a table that contains itself, directly or through
// other tables, or nests too deep for the interpreter's stack: converting it would never end.
void refuseSelfReference(lua_State* L, int index);
// The address in the table's field (null when absent or not an address).
const void* pointerFieldFromObject(lua_State* L, int index, const char* field);
// The table's "__ptr".
const void* ptrFromObject(lua_State* L, int index);
// The object address in the table at the index; raises a Lua error naming the member when it is null.
void* requirePtr(lua_State* L, int index, const char* member);
// Calls the function below its arguments in protected mode. On error the message stays in place of the
// results and the global "__customError" is called with it, unprotected.
void pcall(lua_State* L, int nargs, int nresults);

class project_bridge {
public:
    // Table persistence. Argument 1 is the bridge, the member's own arguments follow; each returns the
    // number of values it leaves for Lua.
    int userSettings(lua_State* L);
    int debugSettings(lua_State* L);
    int loadTableFromXml(lua_State* L);
    int loadTableFromFile(lua_State* L);
    int saveTableIntoXml(lua_State* L);
    int saveTableIntoFile(lua_State* L);
    int loadTableFromObject(lua_State* L);
    int saveTableIntoObject(lua_State* L);
    int getChildAtScreenPosition(lua_State* L);
    int luaTestAddOne(lua_State* L);

    // The help text of a topic such as "Entity.setPosition(x, y)", or "No help found.".
    Facet::String help(const Facet::String& topic);
};
