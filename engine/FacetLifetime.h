// How the engine follows an object's lifetime; the one place that says it for every class.
//
// - Who deletes: every object has one owner, named in its class's header ("owns"); everyone else
//   borrows it. A script may still delete a borrowed object at any time.
// - An owner that deletes an object itself and never gives it back (a mesh's polygons and vertex
//   buffer, a polygon's vertices, a material's or scene mesh's shader bindings, a label entity's
//   label, a sound entity's sound) marks the object when it takes it (heldByMesh, heldBy, ...). The
//   binding refuses a script's deletion of a marked object, and its handover to another owner.
// - A borrower that keeps a pointer across frames keeps a Watched<T> (two followed together, a
//   WatchedPair): it reads null once the object is deleted, so the borrower never touches a dangling
//   pointer and never hands one out. An object that can be watched (every entity, screens, scenes)
//   carries a Lifetime and hands out its token by getLifetime().
// - A list that holds an object (an entity's children, a screen's children, a scene's entities, a
//   bone's children) forgets it when it is deleted: the object's destructor reports to every list
//   that holds it, so no list is ever walked past a deleted member.
// - An event dispatcher's registrations are such a list: a deleted listener (every EventHandler,
//   scripts' handlers included) leaves every dispatcher that lists it, and a deleted dispatcher
//   tells its listeners it lists them no more (FacetEventDispatcher.h). An event names the dispatcher
//   delivering it through the delivery's LifeMark, and watches it once the delivery is over. While
//   it is being delivered only its owner deletes it, after the delivery: a script's delete_ of it,
//   or its hand-over to a dispatchEvent, is refused.
// - Code that calls out of itself (an Update, an input listener, a script handler) while the object
//   it works on may be deleted by that call holds a LifeMark on the object for the call, and touches
//   nothing of the object once the mark reads not alive. LifeMark is the tool for "still alive after
//   this call"; a Watched or a token is not used for it. An object that can be marked (every entity,
//   screens) carries LifeMarks and ends them first thing in its destructor.
// - A walk over a list whose callees may take members out of it (an entity's children, a screen's
//   children, the live screens, the scene manager's scenes, a dispatcher's registrations) keeps its
//   position in a ListWalk; the list's keeper erases through its ListWalks, so that no member is
//   visited twice or skipped. Where a member may also come back during the walk (a child taken out
//   and added again, a listener that registers again), the walk tells members added meanwhile apart
//   and does not visit again one it visited already (BasicListWalk).
// - A tween a script makes on the address of a field follows the object that holds the field, and
//   writes nothing once it is deleted. An object that can be watched and hands scripts the addresses
//   of its fields keeps a TargetNote: the first time the binding hands out the address of a field of
//   one of its classes, it notes the bytes of that class's part of the object with the object's
//   lifetime (Tween::noteTargetOwner), once and not on every call.
// - An object a script deletes, of whatever class, goes through its class's delete_ function in the
//   binding, which tells the tweens its bytes are gone (tellTweensDeleted): a tween that writes among
//   them, or reads its path there, writes nothing more.
// - An object whose owner deletes it while a script may still keep its address (a scene's physics
//   records, deleted with their entity) tells whether it is alive by a static isLive(object): every
//   generated function refuses, with a Lua error, such an address that names no live object.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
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
    // Whether it follows that object, alive: the same as get() == candidate for a candidate other than
    // null, without reading the lifetime unless the addresses agree.
    bool holds(const T* candidate) const { return candidate && object == candidate && !lifetime.expired(); }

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

// The objects of one class that exist, for a class each of whose objects must hear that something it
// may list is destroyed: every manager of timers, screens, scenes or tweens (a manager a script made
// included) drops a member that is destroyed. The class enters each object in its constructor and
// takes it out in its destructor.
template <class T> class LiveObjects {
public:
    static void enter(T* object) { list().push_back(object); }
    static void leave(T* object) {
        std::vector<T*>& live = list();
        live.erase(std::remove(live.begin(), live.end(), object), live.end());
    }
    static const std::vector<T*>& all() { return list(); }

private:
    // Never destroyed: a member of static storage may be destroyed after any other static at exit.
    static std::vector<T*>& list() {
        static auto* live = new std::vector<T*>();
        return *live;
    }
};

// The addresses of the objects of one class that are alive, for a class whose objects an owner
// deletes while a script may still hold their addresses (a scene's physics records): the binding asks
// contains() before it touches one, on every call, so the question costs a multiply and two reads,
// mostly, of an open-addressed table, inline. The class keeps one as a static member that its constructor
// enters each object in and its destructor takes it out of. It is constant-initialised and never
// frees its table, so that an object deleted while statics are destroyed at exit still leaves it.
class LiveSet {
public:
    constexpr LiveSet() = default;
    LiveSet(const LiveSet&) = delete;
    LiveSet& operator=(const LiveSet&) = delete;

    bool contains(const void* object) const {
        // The home slot and the next one without a branch between them: most addresses are found
        // there, and the one branch that decides is then taken the same way call after call.
        size_t slot = home(object);
        const void* first = slots[slot];
        const void* second = slots[(slot + 1) & mask];
        if ((first == object) | (second == object)) return object != nullptr;
        if (!first || !second) return false;
        for (slot = (slot + 2) & mask;; slot = (slot + 1) & mask) {
            const void* held = slots[slot];
            if (!held) return false;
            if (held == object) return true;
        }
    }
    void enter(const void* object) {
        if (!object || contains(object)) return;
        // At most a quarter full, so that nearly every address is found in its first two slots.
        if (4 * (count + 1) > mask + 1) grow();
        place(slots, mask, object);
        count++;
    }
    void leave(const void* object) {
        if (!object) return;
        size_t gap = home(object);
        while (slots[gap] != object) {
            if (!slots[gap]) return;
            gap = (gap + 1) & mask;
        }
        // Linear probing without tombstones: each later address of the run whose home does not lie
        // after the gap (cyclically, up to its own slot) moves back into it.
        for (size_t next = (gap + 1) & mask; slots[next]; next = (next + 1) & mask) {
            const size_t want = home(slots[next]);
            const bool stays = gap <= next ? (gap < want && want <= next) : (gap < want || want <= next);
            if (stays) continue;
            slots[gap] = slots[next];
            gap = next;
        }
        slots[gap] = nullptr;
        count--;
    }

private:
    // The first slot to look in. The addresses of one 64 KiB region keep their order, one slot for
    // each 64 bytes, from a start that the region's number mixed by a multiply gives: objects that an
    // allocator hands out one after another lie in slots near each other, so that deleting them in
    // that order reads the table forward rather than one random line each, while regions spread over
    // the whole table. Objects larger than 64 bytes, as the records are, never share a first slot with
    // another of their region, however densely they lie.
    static size_t slotOf(const void* object, size_t tableMask) {
        const uintptr_t address = reinterpret_cast<uintptr_t>(object);
        const size_t region = static_cast<size_t>(((address >> 16) * UINT64_C(0x9E3779B97F4A7C15)) >> 32);
        return (region + ((address >> 6) & 1023)) & tableMask;
    }
    size_t home(const void* object) const { return slotOf(object, mask); }
    static void place(const void** table, size_t tableMask, const void* object) {
        size_t slot = slotOf(object, tableMask);
        while (table[slot]) slot = (slot + 1) & tableMask;
        table[slot] = object;
    }
    void grow() {
        const size_t capacity = mask + 1 < 16 ? 16 : 2 * (mask + 1);
        const void** table = new const void*[capacity]();
        for (size_t i = 0; i <= mask; i++) {
            if (slots[i]) place(table, capacity - 1, slots[i]);
        }
        if (slots != empty) delete[] slots;
        slots = table;
        mask = capacity - 1;
    }

    // The one slot of a set that has never held anything; never written.
    static inline const void* empty[1] = {nullptr};
    const void** slots = empty;
    size_t mask = 0;
    size_t count = 0;
};

// How many bytes of an object, from its start, are noted with its lifetime for tweens. Two bytes, so
// that it fits in the room the object's members leave and the object does not grow.
class TargetNote {
public:
    TargetNote() = default;
    // A copy is another object, of which nothing is noted yet.
    TargetNote(const TargetNote&) {}
    TargetNote& operator=(const TargetNote&) { return *this; }
    // Whether the bytes [part, part + bytes) of the object at owner are noted.
    bool covers(const void* owner, const void* part, size_t bytes) const {
        return part == owner && bytes <= noted;
    }
    // Notes them with the owner's lifetime (Tween::noteTargetOwner; defined with the tweens).
    void note(const void* owner, const void* part, size_t bytes, std::weak_ptr<const void> lifetime);

private:
    uint16_t noted = 0;
};

// The bytes [begin, begin + bytes) are about to be freed: a script deletes the object there. Every tween
// whose target, or whose path curve, lies among them writes nothing from now on (defined with the
// tweens). Costs one lookup among the tweens' targets, and nothing more when there are no tweens.
void tellTweensDeleted(const void* begin, size_t bytes);

template <class Gone> class BasicListWalk;

// What a walk keeps of the members that left its list: nothing, for a list whose members leave only
// when they are deleted and so never come back.
struct KeepsNothing {};

// The walks in progress over one list, innermost first. Its keeper holds it beside the list and takes
// members out only through erase / eraseAll (or reports each erased position to erased), and reports
// a list it empties at once to endWalks. Gone is what a walk keeps of a member that left after the walk
// visited it, so that the member is not visited again if it comes back (KeepsNothing where none can).
template <class Gone> class BasicListWalks {
public:
    BasicListWalks() = default;
    BasicListWalks(const BasicListWalks&) = delete;
    BasicListWalks& operator=(const BasicListWalks&) = delete;
    // The walks still in progress touch it no more.
    ~BasicListWalks();

    bool walking() const { return innermost != nullptr; }
    // The walk in progress that began last; with each walk's outerWalk(), all of them, for a keeper
    // whose walks are of a class derived from BasicListWalk and carry more than their place.
    BasicListWalk<Gone>* innermostWalk() const { return innermost; }
    // The member at index left the list for good (it was deleted): every walk whose position lies past
    // it moves back by one.
    void erased(size_t index) { leave(index, nothing, false); }
    // The member at index left the list and may come back: besides, every walk that visited it and
    // tells the members added meanwhile apart keeps gone().
    template <class Keep> void erased(size_t index, Keep gone) { leave(index, gone, true); }
    template <class T> void erase(std::vector<T>& list, size_t index) {
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
        erased(index);
    }
    template <class T, class Keep> void erase(std::vector<T>& list, size_t index, Keep gone) {
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
        erased(index, gone);
    }
    // Every occurrence of member, from the back so that each erased index is still right.
    template <class T> void eraseAll(std::vector<T>& list, const T& member) {
        for (size_t i = list.size(); i-- > 0;) {
            if (list[i] == member) erase(list, i);
        }
    }
    template <class T, class Keep> void eraseAll(std::vector<T>& list, const T& member, Keep gone) {
        for (size_t i = list.size(); i-- > 0;) {
            if (list[i] == member) erase(list, i, gone);
        }
    }
    // The list was emptied at once: every walk in progress ends after the member it reached last, and
    // reaches none added after; what the walks kept is forgotten.
    void endWalks();
    // Calls see(gone) on everything the walks in progress keep.
    template <class See> void forEachKept(See see) const;
    // Every walk forgets what it kept that matches.
    template <class Match> void forget(Match match);

private:
    friend class BasicListWalk<Gone>;
    template <class Keep> void leave(size_t index, const Keep& gone, bool keep);
    static Gone nothing() { return Gone(); }
    // Out of line: inlined into a walk's loop, GCC 12 takes the walk for one that outlives its call.
    [[gnu::noinline]] void enter(BasicListWalk<Gone>* walk) { innermost = walk; }
    BasicListWalk<Gone>* innermost = nullptr;
};

// One walk over a list: position counts the members before the walk's boundary, and a member that
// leaves from before it moves it back, so it stays between the same two members. A walk to the end
// takes list[position++] while position < size; a walk to the front takes list[--position] while
// position > 0 (start it at the size). Walks live on the stack, so they end innermost first.
//
// A walk to the end over a list whose callees may take a member out and put it back (a child moved to
// the back, a listener that registers again) is made with the list's size and tells the members added
// meanwhile apart: from index added on. It keeps what it knows of each member it visited that left
// since, and skips a member added meanwhile that is one of those (cameBack), so that no member is
// visited twice and a member that puts itself back on every visit cannot keep the walk going forever.
// Members added for the first time are visited. A keeper that empties its list at once ends the walks
// (endWalks), and its loop stops at ended.
template <class Gone> class BasicListWalk {
public:
    // A walk from position that does not tell members added meanwhile apart.
    BasicListWalk(BasicListWalks<Gone>& walks, size_t position)
        : position(position), added(position), tellsAdded(false), walks(&walks), outer(walks.innermost) {
        walks.enter(this);
    }
    // A walk to the end from position over a list of size members, which tells members added
    // meanwhile apart.
    BasicListWalk(BasicListWalks<Gone>& walks, size_t position, size_t size)
        : position(position), added(size), tellsAdded(true), walks(&walks), outer(walks.innermost) {
        walks.enter(this);
    }
    ~BasicListWalk() {
        if (walks) walks->innermost = outer;
    }
    BasicListWalk(const BasicListWalk&) = delete;
    BasicListWalk& operator=(const BasicListWalk&) = delete;

    // Whether the member just taken from index was added meanwhile and is one this walk visited before
    // it left: same(gone) tells whether a kept gone is that member.
    template <class Same> bool cameBack(size_t index, Same same) const {
        if (index < added || left.empty()) return false;
        for (const Gone& gone : left) {
            if (same(gone)) return true;
        }
        return false;
    }
    // The same for a walk that keeps each member that left as a Watched pointer to it.
    template <class T> bool memberCameBack(size_t index, const T* member) const {
        return cameBack(index, [member](const Gone& gone) { return gone.get() == member; });
    }
    // The walk in progress that this one runs inside, if any.
    BasicListWalk* outerWalk() const { return outer; }

    size_t position;
    // The members from this index on were added after the walk began (walks that tell them apart);
    // those before it are the members the walk began with that are still listed. 0 once ended.
    size_t added;
    bool ended = false;
    // What the walk keeps of the members it visited that left the list since.
    std::vector<Gone> left;

private:
    friend class BasicListWalks<Gone>;
    bool tellsAdded;
    BasicListWalks<Gone>* walks;
    BasicListWalk* outer;
};

template <class Gone> BasicListWalks<Gone>::~BasicListWalks() {
    for (BasicListWalk<Gone>* walk = innermost; walk; walk = walk->outer) walk->walks = nullptr;
}

template <class Gone>
template <class Keep>
void BasicListWalks<Gone>::leave(size_t index, const Keep& gone, bool keep) {
    for (BasicListWalk<Gone>* walk = innermost; walk; walk = walk->outer) {
        if (index < walk->position) {
            walk->position--;
            if (keep && walk->tellsAdded && !walk->ended) walk->left.push_back(gone());
        }
        if (walk->tellsAdded && index < walk->added) walk->added--;
    }
}

template <class Gone> void BasicListWalks<Gone>::endWalks() {
    for (BasicListWalk<Gone>* walk = innermost; walk; walk = walk->outer) {
        walk->ended = true;
        walk->added = 0;
        walk->left.clear();
    }
}

template <class Gone> template <class See> void BasicListWalks<Gone>::forEachKept(See see) const {
    for (const BasicListWalk<Gone>* walk = innermost; walk; walk = walk->outer) {
        for (const Gone& gone : walk->left) see(gone);
    }
}

template <class Gone> template <class Match> void BasicListWalks<Gone>::forget(Match match) {
    for (BasicListWalk<Gone>* walk = innermost; walk; walk = walk->outer) {
        std::vector<Gone>& left = walk->left;
        left.erase(std::remove_if(left.begin(), left.end(), match), left.end());
    }
}

// Walks over a list whose members leave only when deleted.
using ListWalks = BasicListWalks<KeepsNothing>;
using ListWalk = BasicListWalk<KeepsNothing>;

} // namespace Facet
