// Objects a script handed over to an owner in the engine that deletes them itself, while that owner may
// give them back (a box that releases what it keeps, a screen mesh that clears ownsMesh), or where the
// object has no mark of its own (a vehicle's wheel entities, one of the many classes an entity may be,
// and its Bullet raycaster): the generated libraries note each one with its owner when the owner takes
// it (an argument marked `owned` in the declaration table), hands it out (a result marked `owned`) or
// takes it back (a field setter marked `takes back`, such as a screen mesh's ownsMesh set again).
// The owner says what it owns now (owns(object)), so an object it deleted, replaced or gave back
// since, and a new object at the same address, are the script's again; an owner that is gone owns
// nothing. Other owners that never give an object back mark it in the object instead (LuaHolders.h),
// and note nothing here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

namespace Facet {

class LuaHandovers {
public:
    // Notes that owner (an object with a lifetime token and owns(const T*)) took object over. A getter
    // that hands out what its owner owns notes it on every call: a note already there, of the same
    // live owner, is left as it stands, so that a call in a game's every frame writes nothing. An
    // owner with a handoverNoted member keeps there the object it has a note of, which is cleared
    // when the note is dropped or taken by another owner: its getters then look up nothing.
    template <class T, class Owner> static void note(Owner* owner, T* object, const char* ownerClass) {
        if (!owner || !object) return;
        if constexpr (KeepsNoted<Owner>::value) {
            if (owner->handoverNoted == object) return;
        }
        if (!noted(owner, object, ownerClass))
            add(object, owner, owner->getLifetime(), ownerClass, ownsOf<T, Owner>(), forgetOf<Owner>());
        if constexpr (KeepsNoted<Owner>::value) owner->handoverNoted = object;
    }
    // Whether the note of object is the one note would write now. The lifetime tells an owner deleted
    // since from a new one at its address.
    template <class T, class Owner> static bool noted(const Owner* owner, const T* object, const char* ownerClass) {
        if constexpr (KeepsNoted<Owner>::value) {
            if (owner->handoverNoted == object) return true;
        }
        const Note* kept = find(object);
        return kept && kept->owner == owner && kept->owns == ownsOf<T, Owner>() && kept->ownerClass == ownerClass &&
               !kept->lifetime.expired();
    }
    // The class of the owner that owns the object now, or null.
    static const char* holder(const void* object) {
        return __builtin_expect(count != 0, 0) ? holderNow(object) : nullptr;
    }

private:
    using Owns = bool (*)(const void* owner, const void* object);
    // Clears a live owner's handoverNoted when its note of the object is dropped; null for owners
    // without one.
    using Forget = void (*)(const void* owner, const void* object);
    template <class Owner, class = void> struct KeepsNoted : std::false_type {};
    template <class Owner>
    struct KeepsNoted<Owner, std::void_t<decltype(std::declval<Owner&>().handoverNoted = nullptr)>> : std::true_type {};
    template <class Owner> static Forget forgetOf() {
        if constexpr (KeepsNoted<Owner>::value) {
            return [](const void* who, const void* what) {
                auto* owner = static_cast<Owner*>(const_cast<void*>(who));
                if (owner->handoverNoted == what) owner->handoverNoted = nullptr;
            };
        } else {
            return nullptr;
        }
    }
    template <class T, class Owner> static Owns ownsOf() {
        return [](const void* who, const void* what) {
            return static_cast<const Owner*>(who)->owns(static_cast<const T*>(what));
        };
    }
    // One cache line each, so that a check of a note reads one line.
    struct alignas(64) Note {
        const void* object = nullptr;
        const void* owner = nullptr;
        std::weak_ptr<const void> lifetime;
        const char* ownerClass = nullptr;
        Owns owns = nullptr;
        Forget forget = nullptr;
    };

    // The notes are an open-addressed table, at most half full, probed from the slot the object's
    // address mixes to; a getter's note is nearly always found in that first slot.
    static size_t slotOf(const void* object, size_t tableMask) {
        return static_cast<size_t>((reinterpret_cast<uintptr_t>(object) * UINT64_C(0x9E3779B97F4A7C15)) >> 32) &
               tableMask;
    }
    static Note* find(const void* object) {
        if (count == 0) return nullptr;
        for (size_t slot = slotOf(object, mask);; slot = (slot + 1) & mask) {
            Note& note = notes[slot];
            if (note.object == object) return &note;
            if (!note.object) return nullptr;
        }
    }
    static void add(const void* object, const void* owner, std::weak_ptr<const void> lifetime,
                    const char* ownerClass, Owns owns, Forget forget);
    // Tells the note's owner, while it lives, that its note is dropped.
    static void dropping(const Note& note) {
        if (note.forget && !note.lifetime.expired()) note.forget(note.owner, note.object);
    }
    static const char* holderNow(const void* object);
    static void erase(Note* note);
    static void rebuild();

    // Never freed: a script's deletion may run while statics are destroyed at exit.
    static Note* notes;
    static size_t mask;
    // How many notes are kept: while there are none, nothing is looked up.
    static size_t count;
};

} // namespace Facet
