// Objects a script handed over to an owner in the engine that deletes them itself (a mesh's polygons,
// a material's shader bindings): the generated libraries note each one with its owner when the owner
// takes it (an argument marked `owned` in the declaration table), and a script's delete_ of an object
// its owner still owns is refused with a Lua error. The owner says what it owns now (owns(object)), so
// an object it deleted, replaced or gave back since, and a new object at the same address, are deleted
// as usual; an owner that is gone owns nothing.
#pragma once

#include <cstddef>
#include <memory>

#include <lua.hpp>

namespace Facet {

class LuaHandovers {
public:
    // Notes that owner (an object with a lifetime token and owns(const T*)) took object over.
    template <class T, class Owner> static void note(Owner* owner, T* object, const char* ownerClass) {
        if (!owner || !object) return;
        add(object, owner, owner->getLifetime(), ownerClass, [](const void* who, const void* what) {
            return static_cast<const Owner*>(who)->owns(static_cast<const T*>(what));
        });
    }
    // Raises the Lua error of the delete_ function key when an owner still owns the object at index 1.
    static void refuse(lua_State* L, const char* key);

    // How many notes are kept: while there are none, a deletion looks nothing up.
    static size_t count;

private:
    using Owns = bool (*)(const void* owner, const void* object);
    static void add(const void* object, const void* owner, std::weak_ptr<const void> lifetime,
                    const char* ownerClass, Owns owns);
};

// The first step of a delete_ function after its argument check.
inline void luaRefuseHandedOver(lua_State* L, const char* key) {
    if (__builtin_expect(LuaHandovers::count != 0, 0)) LuaHandovers::refuse(L, key);
}

} // namespace Facet
