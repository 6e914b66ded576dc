// Hand-written parts of the Physics3D library, included by its generated source.

// The opener's first step (PhysicsModuleOpener.h).
void physics3dOpening(lua_State* L) {
    physicsModuleOpening(L, "luaopen_Physics3D");
}

// The collision tests and the ray query answer with plain tables (vectors as {x, y, z} tables), which
// the interpreter frees: nothing is left on the heap for the script to release.
void physics3dPushVector(lua_State* L, const Vector3& v) {
    lua_createtable(L, 0, 3);
    lua_pushnumber(L, v.x);
    lua_setfield(L, -2, "x");
    lua_pushnumber(L, v.y);
    lua_setfield(L, -2, "y");
    lua_pushnumber(L, v.z);
    lua_setfield(L, -2, "z");
}

// {collided = boolean, normal = {x, y, z}, depth = number}
int physics3dPushCollision(lua_State* L, const CollisionResult& result) {
    lua_createtable(L, 0, 3);
    lua_pushboolean(L, result.collided ? 1 : 0);
    lua_setfield(L, -2, "collided");
    physics3dPushVector(L, result.normal);
    lua_setfield(L, -2, "normal");
    lua_pushnumber(L, result.depth);
    lua_setfield(L, -2, "depth");
    return 1;
}

// {entity = address or nil, normal = {x, y, z}, position = {x, y, z}}
int Physics3D_CollisionScene_getFirstEntityInRay(lua_State* L) {
    const char* key = "CollisionScene_getFirstEntityInRay";
    CollisionScene* self = luaSelf<CollisionScene>(L, 1, key);
    luaCheckAddress(L, 2, key);
    luaCheckAddress(L, 3, key);
    Vector3 origin = *static_cast<const Vector3*>(lua_topointer(L, 2));
    Vector3 dest = *static_cast<const Vector3*>(lua_topointer(L, 3));
    RayTestResult result = self->getFirstEntityInRay(origin, dest);
    lua_createtable(L, 0, 3);
    luaPushObject(L, result.entity);
    lua_setfield(L, -2, "entity");
    physics3dPushVector(L, result.normal);
    lua_setfield(L, -2, "normal");
    physics3dPushVector(L, result.position);
    lua_setfield(L, -2, "position");
    return 1;
}

int Physics3D_CollisionScene_testCollision(lua_State* L) {
    const char* key = "CollisionScene_testCollision";
    CollisionScene* self = luaSelf<CollisionScene>(L, 1, key);
    luaCheckAddress(L, 2, key);
    luaCheckAddress(L, 3, key);
    auto* a = static_cast<SceneEntity*>(const_cast<void*>(lua_topointer(L, 2)));
    auto* b = static_cast<SceneEntity*>(const_cast<void*>(lua_topointer(L, 3)));
    return physics3dPushCollision(L, self->testCollision(a, b));
}

int Physics3D_CollisionScene_testCollisionOnCollisionChild(lua_State* L) {
    const char* key = "CollisionScene_testCollisionOnCollisionChild";
    CollisionScene* self = luaSelf<CollisionScene>(L, 1, key);
    luaCheckAddress(L, 2, key);
    luaCheckAddress(L, 3, key);
    luaRefuseDeleted<CollisionSceneEntity>(L, 2, key);
    luaRefuseDeleted<CollisionSceneEntity>(L, 3, key);
    auto* a = static_cast<CollisionSceneEntity*>(const_cast<void*>(lua_topointer(L, 2)));
    auto* b = static_cast<CollisionSceneEntity*>(const_cast<void*>(lua_topointer(L, 3)));
    return physics3dPushCollision(L, self->testCollisionOnCollisionChild(a, b));
}

int Physics3D_CollisionScene_testCollisionOnCollisionChild_Convex(lua_State* L) {
    const char* key = "CollisionScene_testCollisionOnCollisionChild_Convex";
    CollisionScene* self = luaSelf<CollisionScene>(L, 1, key);
    luaCheckAddress(L, 2, key);
    luaCheckAddress(L, 3, key);
    luaRefuseDeleted<CollisionSceneEntity>(L, 2, key);
    luaRefuseDeleted<CollisionSceneEntity>(L, 3, key);
    auto* a = static_cast<CollisionSceneEntity*>(const_cast<void*>(lua_topointer(L, 2)));
    auto* b = static_cast<CollisionSceneEntity*>(const_cast<void*>(lua_topointer(L, 3)));
    return physics3dPushCollision(L, self->testCollisionOnCollisionChild_Convex(a, b));
}
