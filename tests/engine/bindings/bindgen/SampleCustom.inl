// The hand-written row of the generator's test table: a body that reads Lua values of any kind.

// Tally_values(tally, ...): the count followed by the number of further arguments.
int Sample_Tally_values(lua_State* L) {
    Tally* self = luaSelf<Tally>(L, 1, "Tally_values");
    int further = lua_gettop(L) - 1;
    lua_pushnumber(L, self->count);
    lua_pushinteger(L, further);
    return 2;
}
