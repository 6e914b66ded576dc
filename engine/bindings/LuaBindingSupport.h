// What every generated Lua library of the engine shares: reading checked arguments, pushing results
// by kind, and turning bad addresses and C++ exceptions into Lua errors that name the function.
// Included by the generated sources and by the hand-written bodies they include.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <type_traits>
#include <utility>

#include <lua.hpp>

#include "FacetLifetime.h"
#include "FacetString.h"

namespace Facet {

// Scripts' integers are rounded to the nearest integer, halves to even, and keep their low 32 bits,
// as the 32-bit interpreter the scripts were written for converts numbers; values beyond 64 bits and
// NaN give the x86 "integer indefinite" value.
inline int32_t luaNumberToInt32(lua_Number value) {
    double rounded = std::nearbyint(value);
    if (!(rounded > -9223372036854775808.0 && rounded < 9223372036854775808.0)) return INT32_MIN;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(rounded))));
}

inline int32_t luaToInt32(lua_State* L, int index) {
    return luaNumberToInt32(lua_tonumber(L, index));
}

// Integer results reach Lua as 32-bit signed values: an unsigned 0xFFFFFFFF arrives as -1.
template <class T> inline void luaPushInt32(lua_State* L, T value) {
    lua_pushinteger(L, static_cast<int32_t>(static_cast<uint32_t>(value)));
}

inline void luaPushText(lua_State* L, const String& text) {
    lua_pushstring(L, text.c_str());
}
inline void luaPushText(lua_State* L, const std::string& text) {
    lua_pushstring(L, text.c_str());
}
inline void luaPushText(lua_State* L, const char* text) {
    lua_pushstring(L, text ? text : "");
}

// Object results: the address as light userdata, nil for null.
template <class T> inline void luaPushObject(lua_State* L, T* object) {
    if (object)
        lua_pushlightuserdata(L, const_cast<void*>(static_cast<const void*>(object)));
    else
        lua_pushnil(L);
}

// Whether objects of the class can be watched (entities, scenes): they hand out a lifetime token.
template <class T, class = void> struct LuaWatchable : std::false_type {};
template <class T>
struct LuaWatchable<T, std::void_t<decltype(std::declval<T&>().getLifetime())>> : std::true_type {};

// Whether objects of the class keep the note of their fields for tweens (targetsNoted, noteTargets).
template <class T, class = void> struct LuaNotesTargets : std::false_type {};
template <class T>
struct LuaNotesTargets<T, std::void_t<decltype(std::declval<T&>().noteTargets(nullptr, size_t()))>>
    : std::true_type {};

// Notes the class's part of the object; kept off the getters' common path.
template <class T> [[gnu::cold, gnu::noinline]] void luaNoteTargets(T* self) {
    self->noteTargets(self, sizeof(T));
}

// A field's address as light userdata. The part of an object that can be watched that holds the field
// (the bytes of the getter's class) is noted with the object's lifetime the first time, so that a
// tween a script makes on the address stops writing once the object is deleted; afterwards the getter
// only reads that it was noted.
template <class T, class F> inline void luaPushFieldAddress(lua_State* L, T* self, F* field) {
    lua_pushlightuserdata(L, const_cast<void*>(static_cast<const void*>(field)));
    if constexpr (LuaWatchable<T>::value) {
        static_assert(LuaNotesTargets<T>::value,
                      "an object that can be watched notes the fields it hands out");
        if (__builtin_expect(!self->targetsNoted(self, sizeof(T)), 0)) luaNoteTargets(self);
    }
}

// An object argument: the address is handed on unchanged as whatever pointer the member takes.
struct LuaAddress {
    explicit LuaAddress(const void* address) : address(const_cast<void*>(address)) {}
    template <class T> operator T*() const { return static_cast<T*>(address); }
    void* address;
};

// The interpreter's own argument error, but naming the library key rather than whatever name the
// caller's code used for the function (a local alias, or none under pcall).
inline void luaArgumentError(lua_State* L, int index, const char* key, const char* message) {
    luaL_error(L, "bad argument #%d to '%s' (%s)", index, key, message);
}

// The error for an argument of another type than expected; kept off the callers' common path.
[[noreturn]] __attribute__((cold, noinline)) inline void luaArgTypeError(lua_State* L, int index, int type,
                                                                         const char* key) {
    lua_pushfstring(L, "%s expected, got %s", lua_typename(L, type), luaL_typename(L, index));
    luaArgumentError(L, index, key, lua_tostring(L, -1));
    std::abort(); // not reached: the error does not return
}

inline void luaCheckArg(lua_State* L, int index, int type, const char* key) {
    if (lua_type(L, index) != type) luaArgTypeError(L, index, type, key);
}

// A required number argument, checked and read in one step: a string that reads as a number is
// refused like any other type.
inline lua_Number luaNumberArg(lua_State* L, int index, const char* key) {
    if (__builtin_expect(lua_type(L, index) != LUA_TNUMBER, 0)) luaArgTypeError(L, index, LUA_TNUMBER, key);
    return lua_tonumber(L, index);
}

// An object argument whose table row names its class: converts only to a pointer to that class, which
// picks among overloads, and never to a base (that conversion could move the address).
template <class C> struct LuaAddressOf {
    explicit LuaAddressOf(const void* address) : address(const_cast<void*>(address)) {}
    template <class T, class = std::enable_if_t<std::is_same_v<std::remove_const_t<T>, C>>>
    operator T*() const {
        return static_cast<T*>(address);
    }
    void* address;
};

// Checks that the argument is a light userdata and not null; a null address would be dereferenced by
// the member, so it is refused with an error naming the function.
inline void luaCheckAddress(lua_State* L, int index, const char* key) {
    luaCheckArg(L, index, LUA_TLIGHTUSERDATA, key);
    if (!lua_topointer(L, index)) luaArgumentError(L, index, key, "null address");
}

// Whether the engine knows which objects of the class are alive (a static isLive): a class whose
// objects an owner deletes while a script may still hold their addresses (a scene's physics records).
template <class T, class = void> struct LuaKnowsLive : std::false_type {};
template <class T>
struct LuaKnowsLive<T, std::void_t<decltype(T::isLive(static_cast<const T*>(nullptr)))>> : std::true_type {};

// Refuses, for such a class, an address at index that names no live object, so that the function
// never touches a deleted one; nothing for any other class, or for a null address. Called once every
// argument's kind is checked, so that a wrong kind is reported first; with the address where the
// function has read it already.
template <class T> inline void luaRefuseDeleted(lua_State* L, int index, const char* key, const T* object) {
    if constexpr (LuaKnowsLive<T>::value) {
        if (object && !T::isLive(object)) luaArgumentError(L, index, key, "the object was deleted");
    }
}
template <class T> inline void luaRefuseDeleted(lua_State* L, int index, const char* key) {
    if constexpr (LuaKnowsLive<T>::value) luaRefuseDeleted(L, index, key, static_cast<const T*>(lua_topointer(L, index)));
}

template <class T> inline T* luaSelf(lua_State* L, int index, const char* key) {
    // One read of the address on the common path; the full check only when it looks wrong.
    const void* address = lua_topointer(L, index);
    if (!address || lua_type(L, index) != LUA_TLIGHTUSERDATA) luaCheckAddress(L, index, key);
    return static_cast<T*>(const_cast<void*>(address));
}

// Field setters take what they are given: a number gives its text, anything else the empty string.
inline String luaLooseText(lua_State* L, int index) {
    const char* text = lua_tolstring(L, index, nullptr);
    return String(text);
}

inline int luaEngineError(lua_State* L, const char* key, const char* what) {
    return luaL_error(L, "%s: %s", key, what);
}

} // namespace Facet
