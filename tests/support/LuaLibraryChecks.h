// What the tests of the generated Lua libraries share: running script text, calling one library
// function with arguments pushed by the test, and the checks every library must pass against its
// manifest (exactly its keys, each a C function; every required argument checked by position and kind).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <lua.hpp>

namespace FacetTest {

// The argument kinds of a manifest row, e.g. "self,number,object Scene,boolean?".
inline std::vector<std::string> splitKinds(const std::string& text) {
    std::vector<std::string> kinds;
    size_t start = 0;
    while (start < text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        kinds.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return kinds;
}

// Runs a chunk; its error message, or "" when it ran.
inline std::string runLua(lua_State* L, const std::string& code) {
    if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)";
        lua_pop(L, 1);
        return message;
    }
    return "";
}

// The value of a Lua expression as a number.
inline double luaNumber(lua_State* L, const std::string& expression) {
    EXPECT_EQ("", runLua(L, "result = " + expression));
    lua_getglobal(L, "result");
    double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

// Calls library.key with whatever pushArguments pushes; its error message, or "".
inline std::string callLibrary(lua_State* L, const char* library, const char* key,
                               const std::function<void()>& pushArguments) {
    int top = lua_gettop(L);
    lua_getglobal(L, library);
    lua_getfield(L, -1, key);
    lua_remove(L, -2);
    pushArguments();
    std::string message;
    if (lua_pcall(L, lua_gettop(L) - top - 1, 0, 0) != 0) message = lua_tostring(L, -1);
    lua_settop(L, top);
    return message;
}

// The library table holds exactly the manifest's keys, each a C function, and nothing else.
template <class Entry, size_t N>
void expectExactlyTheManifestKeys(lua_State* L, const char* library, const Entry (&manifest)[N]) {
    std::set<std::string> expected;
    for (const Entry& entry : manifest) expected.insert(entry.key);
    EXPECT_EQ(expected.size(), N) << "a key is listed twice";
    std::set<std::string> found;
    lua_getglobal(L, library);
    ASSERT_TRUE(lua_istable(L, -1)) << library;
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        EXPECT_EQ(LUA_TSTRING, lua_type(L, -2));
        std::string key = lua_tostring(L, -2);
        EXPECT_TRUE(lua_iscfunction(L, -1)) << key;
        found.insert(key);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    EXPECT_EQ(expected, found);
}

// For every function and every required argument position: earlier arguments get values of the right
// type (addresses that must never be read), the position itself a value of the wrong type; the call
// must fail with the argument error naming the key and the position, before anything is read or
// called. Returns the number of positions checked.
template <class Entry, size_t N>
int expectEveryRequiredArgumentChecked(lua_State* L, const char* library, const Entry (&manifest)[N]) {
    static char neverRead[1];
    int checked = 0;
    for (const Entry& entry : manifest) {
        std::string family = entry.family;
        if (family == "setter") continue; // setters take any value
        std::vector<std::string> kinds = splitKinds(entry.args);
        if (family == "delete") kinds = {"object"};
        for (size_t wrong = 0; wrong < kinds.size(); wrong++) {
            const std::string& kind = kinds[wrong];
            if (kind.back() == '?' || kind == "any") continue;
            std::string message = callLibrary(L, library, entry.key, [&] {
                for (size_t i = 0; i < wrong; i++) {
                    const std::string& k = kinds[i];
                    if (k.rfind("number", 0) == 0 || k.rfind("integer", 0) == 0)
                        lua_pushnumber(L, 1);
                    else if (k.rfind("boolean", 0) == 0)
                        lua_pushboolean(L, 1);
                    else if (k.rfind("string", 0) == 0)
                        lua_pushstring(L, "x");
                    else if (k == "any")
                        lua_pushnil(L);
                    else
                        lua_pushlightuserdata(L, neverRead);
                }
                if (kind.rfind("boolean", 0) == 0)
                    lua_pushnumber(L, 0);
                else
                    lua_pushboolean(L, 1);
            });
            std::string expected = "bad argument #" + std::to_string(wrong + 1) + " to '" + entry.key + "'";
            EXPECT_NE(std::string::npos, message.find(expected))
                << entry.key << " argument " << wrong + 1 << ": " << message;
            checked++;
        }
    }
    return checked;
}

} // namespace FacetTest
