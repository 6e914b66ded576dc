// Hand-written parts of the Project library, included by its generated source.

// The opener's first step: the interpreter host passes the core services as argument 1. Anything that
// is not an address (nothing, nil, a number, a null address) leaves the services as they are.
void projectInstallServices(lua_State* L) {
    if (lua_type(L, 1) != LUA_TLIGHTUSERDATA || !lua_topointer(L, 1)) return;
    CoreServices::setInstance(static_cast<CoreServices*>(const_cast<void*>(lua_topointer(L, 1))));
}

// Members that take the interpreter state read their further arguments from the stack themselves and
// return the number of values they pushed.
#define PROJECT_STATE_MEMBER(member)                                                                         \
    int Project_project_bridge_##member(lua_State* L) {                                                      \
        project_bridge* self = luaSelf<project_bridge>(L, 1, "project_bridge_" #member);                     \
        return self->member(L);                                                                              \
    }

PROJECT_STATE_MEMBER(luaTestAddOne)
PROJECT_STATE_MEMBER(saveTableIntoObject)
PROJECT_STATE_MEMBER(loadTableFromObject)
PROJECT_STATE_MEMBER(saveTableIntoFile)
PROJECT_STATE_MEMBER(loadTableFromFile)
PROJECT_STATE_MEMBER(saveTableIntoXml)
PROJECT_STATE_MEMBER(loadTableFromXml)
PROJECT_STATE_MEMBER(getChildAtScreenPosition)
PROJECT_STATE_MEMBER(userSettings)
PROJECT_STATE_MEMBER(debugSettings)
PROJECT_STATE_MEMBER(register_room_onCollision)
PROJECT_STATE_MEMBER(register_room_onClick)

#undef PROJECT_STATE_MEMBER

// Resizing keeps the pixel array the size the buffer says it is: a plain write of the field would
// leave reads beyond the array's end.
int Project_gfxcontainer_set_w(lua_State* L) {
    gfxcontainer* self = luaSelf<gfxcontainer>(L, 1, "gfxcontainer_set_w");
    self->set_w(luaToInt32(L, 2));
    return 0;
}

int Project_gfxcontainer_set_h(lua_State* L) {
    gfxcontainer* self = luaSelf<gfxcontainer>(L, 1, "gfxcontainer_set_h");
    self->set_h(luaToInt32(L, 2));
    return 0;
}

// Writes nothing; the argument is checked but never read through.
int Project_gfxcontainer_save_image(lua_State* L) {
    luaSelf<gfxcontainer>(L, 1, "gfxcontainer_save_image");
    luaCheckArg(L, 2, LUA_TLIGHTUSERDATA, "gfxcontainer_save_image");
    return 0;
}

// Has no effect.
int Project_type_automaton_dump(lua_State* L) {
    luaSelf<type_automaton>(L, 1, "type_automaton_dump");
    return 0;
}
