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
// - An event dispatcher's registrations are such a list: a deleted listener (every EventHandler,
//   scripts' handlers included) leaves every dispatcher that lists it, and a deleted dispatcher
//   tells its listeners it lists them no more (FacetEventDispatcher.h).
// - Code that calls out of itself (an Update, an input listener, a script handler) while the object
//   it works on may be deleted by that call holds a LifeMark on the object for the call, and touches
//   nothing of the object once the mark reads not alive. LifeMark is the tool for "still alive after
//   this call"; a Watched or a token is not used for it. An object that can be marked (every entity,
//   screens) carries LifeMarks and ends them first thing in its destructor.
// - A walk over a list whose callees may take members out of it (an entity's children, a screen's
//   children, the live screens, the scene manager's scenes) keeps its position in a ListWalk; the
//   list's keeper erases through its ListWalks, so that no member is visited twice or skipped.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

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

class LifeMark;

// The marks of the calls in progress on one object, innermost first. The object keeps it as the
// member lifeMarks (befriending LifeMark) and calls objectDeleted() first thing in its destructor.
class LifeMarks {
public:
    LifeMarks() = default;
    LifeMarks(const LifeMarks&) = delete;
    LifeMarks& operator=(const LifeMarks&) = delete;
    // Every mark in progress reads not alive from now on.
    void objectDeleted();

private:
    friend class LifeMark;
    LifeMark* innermost = nullptr;
};

// One call in progress on an object that the call may delete: alive turns false when the object is
// deleted meanwhile. Marks on one object are strictly nested (they live on the stack), so the
// innermost one is always the one that ends first.
class LifeMark {
public:
    explicit LifeMark(LifeMarks& marks) : marks(marks), outer(marks.innermost) { marks.innermost = this; }
    // A mark on any object that keeps its LifeMarks as lifeMarks.
    template <class T> explicit LifeMark(T* object) : LifeMark(object->lifeMarks) {}
    ~LifeMark() {
        if (alive) marks.innermost = outer;
    }
    LifeMark(const LifeMark&) = delete;
    LifeMark& operator=(const LifeMark&) = delete;

    bool alive = true;

private:
    friend class LifeMarks;
    LifeMarks& marks;
    LifeMark* outer;
};

inline void LifeMarks::objectDeleted() {
    for (LifeMark* mark = innermost; mark; mark = mark->outer) mark->alive = false;
    innermost = nullptr;
}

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

class ListWalk;

// The walks in progress over one list, innermost first. Its keeper holds it beside the list and takes
// members out only through erase / eraseAll (or reports each erased position to erased).
class ListWalks {
public:
    ListWalks() = default;
    ListWalks(const ListWalks&) = delete;
    ListWalks& operator=(const ListWalks&) = delete;
    // The walks still in progress touch it no more.
    ~ListWalks();

    bool walking() const { return innermost != nullptr; }
    // The member at index left the list: every walk whose position lies past it moves back by one.
    void erased(size_t index);
    template <class T> void erase(std::vector<T>& list, size_t index) {
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
        erased(index);
    }
    // Every occurrence of member, from the back so that each erased index is still right.
    template <class T> void eraseAll(std::vector<T>& list, const T& member) {
        for (size_t i = list.size(); i-- > 0;) {
            if (list[i] == member) erase(list, i);
        }
    }

private:
    friend class ListWalk;
    // Out of line: inlined into a walk's loop, GCC 12 takes the walk for one that outlives its call.
    [[gnu::noinline]] void enter(ListWalk* walk) { innermost = walk; }
    ListWalk* innermost = nullptr;
};

// One walk over a list: position counts the members before the walk's boundary, and a member that
// leaves from before it moves it back, so it stays between the same two members. A walk to the end
// takes list[position++] while position < size; a walk to the front takes list[--position] while
// position > 0 (start it at the size). Walks live on the stack, so they end innermost first.
class ListWalk {
public:
    ListWalk(ListWalks& walks, size_t position) : position(position), walks(&walks), outer(walks.innermost) {
        walks.enter(this);
    }
    ~ListWalk() {
        if (walks) walks->innermost = outer;
    }
    ListWalk(const ListWalk&) = delete;
    ListWalk& operator=(const ListWalk&) = delete;

    size_t position;

private:
    friend class ListWalks;
    ListWalks* walks;
    ListWalk* outer;
};

inline ListWalks::~ListWalks() {
    for (ListWalk* walk = innermost; walk; walk = walk->outer) walk->walks = nullptr;
}

inline void ListWalks::erased(size_t index) {
    for (ListWalk* walk = innermost; walk; walk = walk->outer) {
        if (index < walk->position) walk->position--;
    }
}

} // namespace Facet
