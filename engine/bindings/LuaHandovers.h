// Objects a script handed over to an owner in the engine that deletes them itself, while that owner may
// give them back (a box that releases what it keeps, a screen mesh that clears ownsMesh), or where the
// object has no mark of its own (a vehicle's wheel entities, one of the many classes an entity may be,
// and its Bullet raycaster): the generated libraries note each one with its owner when the owner takes
// it (an argument marked `owned` in the declaration table) or hands it out (a result marked `owned`).
// The owner says what it owns now (owns(object)), so an object it deleted, replaced or gave back
// since, and a new object at the same address, are the script's again; an owner that is gone owns
// nothing. Other owners that never give an object back mark it in the object instead (LuaHolders.h),
// and note nothing here.
#pragma once

#include <cstddef>
#include <memory>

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
    // The class of the owner that owns the object now, or null.
    static const char* holder(const void* object) {
        return __builtin_expect(count != 0, 0) ? find(object) : nullptr;
    }

private:
    using Owns = bool (*)(const void* owner, const void* object);
    static void add(const void* object, const void* owner, std::weak_ptr<const void> lifetime,
                    const char* ownerClass, Owns owns);
    static const char* find(const void* object);
    // How many notes are kept: while there are none, nothing is looked up.
    static size_t count;
};

} // namespace Facet
