// Base of every listener: dispatchers call handleEvent for each event a handler registered for.
#pragma once

#include <cstdint>
#include <vector>

#include "FacetLifetime.h"

namespace Facet {

class Event;
class EventDispatcher;

// A set of addresses kept in one array (open addressing), so that a member enters and leaves in
// constant time without an allocation of its own. The null address is never a member (inserting it
// does nothing).
class AddressSet {
public:
    // Whether the address was not a member before.
    bool insert(const void* address);
    void erase(const void* address);
    bool contains(const void* address) const;
    bool empty() const { return members == 0; }
    size_t size() const { return members; }
    // Calls see(address) on every member.
    template <class See> void forEach(See see) const {
        for (std::uintptr_t key : slots) {
            if (key != kFree && key != kErased) see(reinterpret_cast<void*>(key));
        }
    }
    // Empties the set and frees its array.
    void clear();

private:
    // Slot values besides members' addresses.
    static constexpr std::uintptr_t kFree = 0;
    static constexpr std::uintptr_t kErased = 1;
    size_t home(std::uintptr_t key) const;
    // Makes room for one more member: a larger array, or the same size without erased marks.
    void grow();

    // Empty, or a power of two of slots.
    std::vector<std::uintptr_t> slots;
    // Members, and members plus erased marks.
    std::uint32_t members = 0;
    std::uint32_t used = 0;
};

// An AddressSet of objects of one class.
template <class T> class PointerSet {
public:
    bool insert(T* member) { return set.insert(member); }
    void erase(T* member) { set.erase(member); }
    bool contains(T* member) const { return set.contains(member); }
    bool empty() const { return set.empty(); }
    template <class See> void forEach(See see) const {
        set.forEach([&see](void* member) { see(static_cast<T*>(member)); });
    }
    void clear() { set.clear(); }
    // Empties the set and gives its members.
    std::vector<T*> take() {
        std::vector<T*> taken;
        taken.reserve(set.size());
        forEach([&taken](T* member) { taken.push_back(member); });
        set.clear();
        return taken;
    }

private:
    AddressSet set;
};

class EventHandler {
public:
    EventHandler() {}
    EventHandler(const EventHandler&) {}
    EventHandler& operator=(const EventHandler&) { return *this; }
    // Leaves every dispatcher that lists it, and every delivery to it in progress stops touching it.
    virtual ~EventHandler();
    virtual void handleEvent(Event* event) { (void)event; }
    // Called after handleEvent on every delivery; does nothing, and delivery always calls this
    // base version.
    void secondaryHandler(Event* event) { (void)event; }

private:
    friend class EventDispatcher;
    // The dispatchers that list this handler, each once however often it lists it; they keep this
    // up to date as they add and remove registrations. A copy starts as a listener of its own,
    // listed nowhere, with no delivery to it in progress. A set: one handler may be listed by very
    // many dispatchers (a screen by each of its children), each of which leaves it when deleted, and
    // deleting them all must stay linear.
    PointerSet<EventDispatcher> listedBy;
    // The deliveries in progress to this handler, and, for a dispatcher, by it.
    LifeMarks deliveries;
};

} // namespace Facet
