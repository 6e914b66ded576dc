// What keeps an object that a script must not delete now, or hand to an owner that deletes it: every
// generated delete_ function asks before it deletes. A class that something keeps has an overload of
// luaKeptBy here that gives the reason as a sentence (naming what keeps the object), or null while
// nothing does; every other class takes the const void* overload, which costs nothing.
#pragma once

#include <lua.hpp>

#include "FacetEvent.h"

namespace Facet {

// An event of any class while it is being delivered: its owner deletes it once the delivery is over,
// and the delivery still hands it to the listeners after this one.
inline const char* luaKeptBy(const Event* event) {
    if (!event->beingDelivered()) return nullptr;
    return "the event is being delivered: the dispatcher deletes it after the delivery, or, given to "
           "dispatchEventNoDelete, the script may delete it once that returns";
}

inline const char* luaKeptBy(const void*) { return nullptr; }

// Raises the Lua error of the function key, with the reason, when something keeps the object.
template <class T> inline void luaRefuseKept(lua_State* L, const char* key, const T* object) {
    if (const char* why = luaKeptBy(object)) luaL_error(L, "%s: %s", key, why);
}

} // namespace Facet
