// Hand-written parts of the Physics2D library, included by its generated source.

// The opener's first step (PhysicsModuleOpener.h).
void physics2dOpening(lua_State* L) {
    physicsModuleOpening(L, "luaopen_Physics2D");
}
