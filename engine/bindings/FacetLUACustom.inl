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

// The engine takes some objects for one of a derived class that only the engine makes (the renderer's
// cube maps and vertex buffers, input events, the resources of a type code): a script's plain object
// in their place would be read past its end. These bodies make the derived object instead, or refuse
// the plain one with an error that names the class needed.

// Cubemap(six textures): the renderer's cube map of the faces, as Renderer_createCubemap makes it.
int Facetcore_Cubemap(lua_State* L) {
    const char* key = "Cubemap";
    for (int index = 1; index <= 6; index++) luaCheckAddress(L, index, key);
    Texture* faces[6];
    for (int face = 0; face < 6; face++)
        faces[face] = static_cast<Texture*>(const_cast<void*>(lua_topointer(L, face + 1)));
    Renderer* renderer = CoreServices::getInstance()->getRenderer();
    if (!renderer) return luaEngineError(L, key, "there is no renderer to make the cube map");
    try {
        luaPushObject(L, renderer->createCubemap(faces[0], faces[1], faces[2], faces[3], faces[4], faces[5]));
    } catch (const std::exception& e) {
        return luaEngineError(L, key, e.what());
    }
    return 1;
}

// VertexBuffer(): refused. A vertex buffer is the renderer's copy of a mesh in graphics memory, and the
// renderer draws any buffer it is given as one of its own.
int Facetcore_VertexBuffer(lua_State* L) {
    return luaEngineError(L, "VertexBuffer",
                          "only the renderer makes a VertexBuffer, for a mesh (Renderer_createVertexBufferForMesh)");
}

// Resource(type): a resource of a type no engine class has. A registered resource of the type of a
// texture, material, shader, program or cube map is looked up as an object of that class, so a plain
// one of those types is refused.
int Facetcore_Resource(lua_State* L) {
    const char* key = "Resource";
    const int32_t type = luaNumberToInt32(luaNumberArg(L, 1, key));
    static const struct {
        int type;
        const char* className;
    } kTypesOfClasses[] = {{Resource::RESOURCE_TEXTURE, "Texture"},
                           {Resource::RESOURCE_MATERIAL, "Material"},
                           {Resource::RESOURCE_SHADER, "Shader"},
                           {Resource::RESOURCE_PROGRAM, "GLSLProgram"},
                           {Resource::RESOURCE_CUBEMAP, "Cubemap"}};
    for (const auto& owned : kTypesOfClasses) {
        if (owned.type != type) continue;
        lua_pushfstring(L, "type %d is that of a %s, which only its own class makes", type, owned.className);
        return luaEngineError(L, key, lua_tostring(L, -1));
    }
    try {
        lua_pushlightuserdata(L, new Resource(type));
    } catch (const std::exception& e) {
        return luaEngineError(L, key, e.what());
    }
    return 1;
}

// CoreInput_createEvent(event): the same event as an input event; an event of another class has no
// input fields and is refused.
int Facetcore_CoreInput_createEvent(lua_State* L) {
    const char* key = "CoreInput_createEvent";
    luaCheckAddress(L, 1, key);
    InputEvent* event = CoreInput::createEvent(static_cast<Event*>(const_cast<void*>(lua_topointer(L, 1))));
    if (!event) return luaEngineError(L, key, "the event is not an InputEvent");
    luaPushObject(L, event);
    return 1;
}

// Material_addShader(shader, binding): the renderer draws a fixed shader with its binding's diffuse
// texture, which only a FixedShaderBinding keeps; a fixed shader with a binding of another class is
// refused. Not a drawing path: the class is asked of the binding itself.
int Facetcore_Material_addShader(lua_State* L) {
    const char* key = "Material_addShader";
    Material* self = luaSelf<Material>(L, 1, key);
    luaCheckAddress(L, 2, key);
    luaCheckAddress(L, 3, key);
    auto* shader = static_cast<Shader*>(const_cast<void*>(lua_topointer(L, 2)));
    auto* binding = static_cast<ShaderBinding*>(const_cast<void*>(lua_topointer(L, 3)));
    luaRefuseKept(L, key, binding);
    if (shader->getType() == Shader::FIXED_SHADER && !dynamic_cast<FixedShaderBinding*>(binding))
        return luaEngineError(L, key, "a fixed shader needs a FixedShaderBinding (Shader_createBinding makes one)");
    try {
        self->addShader(shader, binding);
    } catch (const std::exception& e) {
        return luaEngineError(L, key, e.what());
    }
    return 0;
}

// EventDispatcher_dispatchEvent(event, code): an event being delivered is refused. The dispatcher
// would delete it after its own delivery, under the delivery that hands it on, whose owner deletes it
// again; dispatchEventNoDelete hands it on without deleting it.
int Facetcore_EventDispatcher_dispatchEvent(lua_State* L) {
    const char* key = "EventDispatcher_dispatchEvent";
    EventDispatcher* self = luaSelf<EventDispatcher>(L, 1, key);
    luaCheckAddress(L, 2, key);
    const int32_t eventCode = luaNumberToInt32(luaNumberArg(L, 3, key));
    Event* event = static_cast<Event*>(const_cast<void*>(lua_topointer(L, 2)));
    if (const char* why = luaKeptBy(event))
        return luaL_error(L, "%s: %s; dispatchEventNoDelete hands it on without deleting it", key, why);
    try {
        self->dispatchEvent(event, eventCode);
    } catch (const std::exception& e) {
        return luaEngineError(L, key, e.what());
    }
    return 0;
}

// Entity_addEntity, Entity_addChild, ScreenEntity_addEntity and Entity_setParentEntity: a link that
// would close a cycle of entities, which drawing, updating and the combined getters would follow
// forever, is refused with an error that names the link; the engine alone only logs the refusal and
// goes on. The engine checks each link once; the reason is worked out only for a refusal.
inline int luaRefuseCycle(lua_State* L, const char* key, const Entity* self, const Entity* child) {
    if (child == self) return luaEngineError(L, key, "the child is the entity itself, which would make a cycle");
    if (!self->isSelfOrAncestor(child))
        return luaEngineError(L, key, "the child's child lists lead down to the entity, which would make a cycle");
    const Entity* linked = self->unlistedLinkUpTo(child);
    if (!linked) return luaEngineError(L, key, "the child is above the entity in the tree, which would make a cycle");
    const void* parent = linked->getParentEntity();
    return luaL_error(L,
                      "%s: the child is above the entity through a parent link that no child list holds: entity "
                      "%p names %p as its parent (setParentEntity made the link or removeChild kept it), which "
                      "would make a cycle; Entity_setParentEntity(%p, nil) clears the link",
                      key, static_cast<const void*>(linked), parent, static_cast<const void*>(linked));
}

template <class Self, class Add> int luaAddChildWithoutCycle(lua_State* L, const char* key, Add add) {
    Self* self = luaSelf<Self>(L, 1, key);
    luaCheckAddress(L, 2, key);
    auto* child = static_cast<Entity*>(const_cast<void*>(lua_topointer(L, 2)));
    bool added = false;
    try {
        added = add(self, child);
    } catch (const std::exception& e) {
        return luaEngineError(L, key, e.what());
    }
    if (!added) return luaRefuseCycle(L, key, self, child);
    return 0;
}

int Facetcore_Entity_addEntity(lua_State* L) {
    return luaAddChildWithoutCycle<Entity>(L, "Entity_addEntity",
                                           [](Entity* self, Entity* child) { return self->addEntity(child); });
}

int Facetcore_Entity_addChild(lua_State* L) {
    return luaAddChildWithoutCycle<Entity>(L, "Entity_addChild",
                                           [](Entity* self, Entity* child) { return self->addChild(child); });
}

int Facetcore_ScreenEntity_addEntity(lua_State* L) {
    return luaAddChildWithoutCycle<ScreenEntity>(
        L, "ScreenEntity_addEntity", [](ScreenEntity* self, Entity* child) { return self->addEntity(child); });
}

// nil clears the link.
int Facetcore_Entity_setParentEntity(lua_State* L) {
    const char* key = "Entity_setParentEntity";
    Entity* self = luaSelf<Entity>(L, 1, key);
    // One read of the address on the common path; the kind is checked for a null one, which only nil
    // (or nothing) may give.
    auto* parent = static_cast<Entity*>(const_cast<void*>(lua_topointer(L, 2)));
    if (parent ? lua_type(L, 2) != LUA_TLIGHTUSERDATA : !lua_isnoneornil(L, 2)) luaCheckAddress(L, 2, key);
    if (!self->setParentEntity(parent))
        return luaEngineError(L, key,
                              "the parent is the entity itself or below it in the tree, which would make a cycle");
    return 0;
}
