// Hand-written bodies of the Facetcore functions that do more than the declaration table's rules.
// Included by the generated library source inside its anonymous namespace.

// String_substr(self, start, count): the bytes from start, at most count of them. A start past the
// end gives the empty string instead of the engine's out-of-range exception.
int Facetcore_String_substr(lua_State* L) {
    String* self = luaSelf<String>(L, 1, "String_substr");
    luaCheckAddress(L, 2, "String_substr");
    luaCheckAddress(L, 3, "String_substr");
    uint32_t start = *static_cast<const uint32_t*>(lua_topointer(L, 2));
    uint32_t count = *static_cast<const uint32_t*>(lua_topointer(L, 3));
    const std::string& bytes = self->getSTLString();
    if (start >= bytes.size()) {
        lua_pushstring(L, "");
        return 1;
    }
    std::string part = bytes.substr(start, count);
    lua_pushstring(L, part.c_str());
    return 1;
}

// The opener's first step: the state it opens the library on is, for a host, the interpreter's main
// thread, which every script event handler delivers on, wherever it was made.
void facetcoreRememberMainState(lua_State* L) {
    LuaEventHandler::rememberMainState(L);
}

// EventHandler(object): a handler that delivers events to the script object given last. Not checked:
// any value is accepted, and a call without one stores nil. Made in a coroutine, it still delivers on
// the main thread: the coroutine may be collected long before the handler's last event.
int Facetcore_EventHandler(lua_State* L) {
    lua_State* mainState = LuaEventHandler::mainStateOf(L);
    if (!mainState) return luaL_error(L, "EventHandler: the library was not opened on the main thread");
    if (lua_gettop(L) == 0) lua_pushnil(L);
    lua_pushlightuserdata(L, new LuaEventHandler(L, mainState));
    return 1;
}

// Logger_log(text address): the script's characters are written as they stand, never read as a format.
int Facetcore_Logger_log(lua_State* L) {
    luaCheckAddress(L, 1, "Logger_log");
    Logger::log("%s", static_cast<const char*>(lua_topointer(L, 1)));
    return 0;
}
