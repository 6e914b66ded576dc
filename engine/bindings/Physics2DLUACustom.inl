// Hand-written parts of the Physics2D library, included by its generated source.

// The opener's first step: a host passes its core services as argument 1, so that the module's
// screens register with the host's screen manager and draw with its renderer. Anything that is not
// an address (nothing, nil, a number, a null address) leaves the services as they are.
void physics2dInstallServices(lua_State* L) {
    if (lua_type(L, 1) != LUA_TLIGHTUSERDATA || !lua_topointer(L, 1)) return;
    CoreServices::setInstance(static_cast<CoreServices*>(const_cast<void*>(lua_topointer(L, 1))));
}
