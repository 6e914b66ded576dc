// How the engine follows an object's lifetime; the one place that says it for every class.
//
// - Who deletes: every object has one owner, named in its class's header ("owns"); everyone else
//   borrows it. A script may still delete a borrowed object at any time.
// - A borrower that keeps a pointer across frames keeps a Watched<T> (two followed together, a
//   WatchedPair): it reads null once the object is deleted, so the borrower never touches a dangling
//   pointer and never hands one out. An object that can be watched (every entity, screens, scenes)
//   carries a Lifetime and hands out its token by getLifetime().
// - A list that holds an object (an entity's children, a screen's children, a scene's entities, a
//   bone's children) forgets it when it is deleted: the object's destructor reports to every list
//   that holds it, so no list is ever walked past a deleted member.
// - Code that calls out of itself (an Update, an input listener, a script handler) while the object
//   it works on may be deleted by that call marks the call with Entity::LifeMark, and touches nothing
//   of the object once the mark reads not alive. LifeMark is the tool for "still alive after this
//   call"; a Watched or a token is not used for it.
#pragma once

#include <memory>

namespace Facet {

// The token of an object that others watch without owning it; it expires when the object, and with it
// its Lifetime, is destroyed.
class Lifetime {
public:
    // Made on the first call.
    std::weak_ptr<const void> watch() {
        if (!token) token = std::make_shared<char>(0);
        return token;
    }

private:
    std::shared_ptr<const void> token;
};

// A pointer to an object the holder does not own (one with getLifetime), which reads null once the
// object is gone.
template <class T> class Watched {
public:
    Watched() = default;
    explicit Watched(T* object) { reset(object); }
    void reset(T* newObject = nullptr) {
        object = newObject;
        lifetime = newObject ? newObject->getLifetime() : std::weak_ptr<const void>();
    }
    // Null when none was given or it was deleted since.
    T* get() const { return lifetime.expired() ? nullptr : object; }
    // Whether an object was given and is deleted since.
    bool gone() const { return object && lifetime.expired(); }

private:
    T* object = nullptr;
    std::weak_ptr<const void> lifetime;
};

// Two objects followed together, as a line follows the entities at its two ends: both while both
// live; once either is deleted, or when one was never given, neither, for good.
template <class T> class WatchedPair {
public:
    WatchedPair() = default;
    WatchedPair(T* first, T* second) : first(first), second(second) {}
    // True with both objects while both live; otherwise forgets them and gives false with two nulls.
    bool get(T*& outFirst, T*& outSecond) {
        outFirst = first.get();
        outSecond = second.get();
        if (outFirst && outSecond) return true;
        first.reset();
        second.reset();
        outFirst = outSecond = nullptr;
        return false;
    }
    // Each alone, null once deleted or forgotten.
    T* getFirst() const { return first.get(); }
    T* getSecond() const { return second.get(); }

private:
    Watched<T> first;
    Watched<T> second;
};

} // namespace Facet
