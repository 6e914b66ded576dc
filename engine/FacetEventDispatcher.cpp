#include "FacetEventDispatcher.h"

namespace Facet {

size_t DispatcherSet::home(std::uintptr_t key) const {
    // Fibonacci hashing: the top bits of the product spread addresses that differ in any bit.
    const int bits = __builtin_ctzll(static_cast<unsigned long long>(slots.size()));
    return static_cast<size_t>((static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}

void DispatcherSet::grow() {
    std::vector<std::uintptr_t> old;
    old.swap(slots);
    size_t size = 8;
    while (size < 2 * (static_cast<size_t>(members) + 1)) size *= 2;
    slots.assign(size, kFree);
    members = 0;
    used = 0;
    for (std::uintptr_t key : old) {
        if (key != kFree && key != kErased) insert(reinterpret_cast<EventDispatcher*>(key));
    }
}

void DispatcherSet::insert(EventDispatcher* dispatcher) {
    const auto key = reinterpret_cast<std::uintptr_t>(dispatcher);
    // At most three quarters in use, so that every probe meets a free slot.
    if (4 * (static_cast<size_t>(used) + 1) > 3 * slots.size()) grow();
    const size_t mask = slots.size() - 1;
    size_t erasedSlot = slots.size();
    for (size_t i = home(key);; i = (i + 1) & mask) {
        if (slots[i] == key) return;
        if (slots[i] == kErased && erasedSlot == slots.size()) erasedSlot = i;
        if (slots[i] != kFree) continue;
        if (erasedSlot != slots.size()) {
            i = erasedSlot;
        } else {
            used++;
        }
        slots[i] = key;
        members++;
        return;
    }
}

void DispatcherSet::erase(EventDispatcher* dispatcher) {
    if (members == 0) return;
    const auto key = reinterpret_cast<std::uintptr_t>(dispatcher);
    const size_t mask = slots.size() - 1;
    for (size_t i = home(key); slots[i] != kFree; i = (i + 1) & mask) {
        if (slots[i] != key) continue;
        slots[i] = kErased;
        members--;
        return;
    }
}

std::vector<EventDispatcher*> DispatcherSet::take() {
    std::vector<EventDispatcher*> taken;
    taken.reserve(members);
    for (std::uintptr_t key : slots) {
        if (key != kFree && key != kErased) taken.push_back(reinterpret_cast<EventDispatcher*>(key));
    }
    slots.clear();
    slots.shrink_to_fit();
    members = 0;
    used = 0;
    return taken;
}

EventHandler::~EventHandler() {
    deliveries.objectDeleted();
    for (EventDispatcher* dispatcher : listedBy.take()) dispatcher->listenerDeleted(this);
}

EventDispatcher::EventDispatcher() {}

EventDispatcher::EventDispatcher(const EventDispatcher& other)
    : EventHandler(other), handlerEntries(other.handlerEntries) {
    for (const EventEntry& entry : handlerEntries) enterListing(entry.handler);
}

EventDispatcher& EventDispatcher::operator=(const EventDispatcher& other) {
    if (this == &other) return *this;
    removeAllHandlers();
    handlerEntries = other.handlerEntries;
    for (const EventEntry& entry : handlerEntries) enterListing(entry.handler);
    return *this;
}

EventDispatcher::~EventDispatcher() {
    removeAllHandlers();
}

void EventDispatcher::enterListing(EventHandler* handler) {
    if (handler) handler->listedBy.insert(this);
}

void EventDispatcher::leaveListing(EventHandler* handler) {
    if (handler) handler->listedBy.erase(this);
}

void EventDispatcher::addEventListener(EventHandler* handler, int eventCode) {
    handlerEntries.push_back(EventEntry{handler, eventCode});
    enterListing(handler);
}

void EventDispatcher::removeRegistrations(EventHandler* handler, const int* eventCode, bool deleted) {
    // In one pass; each erased registration is reported at the position it would have had, had the
    // ones before it been erased one by one, so that the deliveries move back by the erased ones
    // before them.
    const size_t before = handlerEntries.size();
    bool stillListed = false;
    size_t kept = 0;
    for (size_t i = 0; i < before; i++) {
        const EventEntry entry = handlerEntries[i];
        if (entry.handler == handler && (!eventCode || entry.eventCode == *eventCode)) {
            if (deleted)
                deliveryWalks.erased(kept);
            else
                deliveryWalks.erased(kept, [entry] { return entry; });
            continue;
        }
        stillListed = stillListed || entry.handler == handler;
        handlerEntries[kept++] = entry;
    }
    if (kept == before) return;
    handlerEntries.resize(kept);
    if (stillListed || (deliveryWalks.walking() && keptByDeliveries(handler))) return;
    leaveListing(handler);
}

void EventDispatcher::listenerDeleted(EventHandler* handler) {
    removeRegistrations(handler, nullptr, true);
    if (deliveryWalks.walking())
        deliveryWalks.forget([handler](const EventEntry& gone) { return gone.handler == handler; });
}

void EventDispatcher::removeEventListener(EventHandler* handler, int eventCode) {
    removeRegistrations(handler, &eventCode, false);
}

void EventDispatcher::removeAllHandlersForListener(EventHandler* handler) {
    removeRegistrations(handler, nullptr, false);
}

void EventDispatcher::removeAllHandlers() {
    for (const EventEntry& entry : handlerEntries) leaveListing(entry.handler);
    if (deliveryWalks.walking()) {
        // The handlers of the registrations the deliveries kept are registered no more either.
        deliveryWalks.forEachKept([this](const EventEntry& gone) { leaveListing(gone.handler); });
        deliveryWalks.endWalks();
    }
    handlerEntries.clear();
}

bool EventDispatcher::heardBefore(const Delivery& delivery, size_t index) const {
    const EventEntry entry = handlerEntries[index];
    auto same = [entry](const EventEntry& other) {
        return other.handler == entry.handler && other.eventCode == entry.eventCode;
    };
    for (size_t i = 0; i < index; i++) {
        if (same(handlerEntries[i])) return true;
    }
    return delivery.cameBack(index, same);
}

bool EventDispatcher::keptByDeliveries(EventHandler* handler) const {
    bool kept = false;
    deliveryWalks.forEachKept(
        [&kept, handler](const EventEntry& gone) { kept = kept || gone.handler == handler; });
    return kept;
}

void EventDispatcher::settleListings(Delivery& delivery) {
    std::vector<EventEntry> left;
    left.swap(delivery.left);
    for (const EventEntry& gone : left) {
        bool registered = false;
        for (const EventEntry& entry : handlerEntries)
            registered = registered || entry.handler == gone.handler;
        if (!registered && !keptByDeliveries(gone.handler)) leaveListing(gone.handler);
    }
}

void EventDispatcher::__dispatchEvent(Event* event, int eventCode) {
    event->setDispatcher(this);
    event->setEventCode(eventCode);
    // Listeners may add or remove registrations while the event is being delivered, and those
    // changes apply at once: the walk goes on with the registration after the one delivered to, as
    // the list then stands, so one added meanwhile is reached, one removed before its turn is not,
    // and none still listed is skipped or reached twice. One added meanwhile whose handler heard the
    // event already (it removed its registration and made it again) is passed over, and emptying the
    // list ends the walk. A listener may delete this dispatcher (a tween deleted by its own
    // completion listener) or itself; the marks tell which of the two is gone.
    LifeMark dispatcher(deliveries);
    Delivery walk(deliveryWalks, 0, handlerEntries.size());
    // However the walk ends, the handlers it kept listed for registrations that left are settled.
    struct Settle {
        EventDispatcher& self;
        const LifeMark& alive;
        Delivery& walk;
        ~Settle() {
            if (alive.alive && !walk.left.empty()) self.settleListings(walk);
        }
    } settle{*this, dispatcher, walk};
    for (;;) {
        // First the registrations listed when the delivery began (those before walk.added, which are
        // all still listed), then the ones added meanwhile.
        const bool added = walk.position >= walk.added;
        if (added && (walk.ended || walk.position >= handlerEntries.size())) break;
        const size_t index = walk.position++;
        const EventEntry entry = handlerEntries[index];
        if (entry.eventCode != eventCode) continue;
        if (added && heardBefore(walk, index)) continue;
        EventHandler* handler = entry.handler;
        LifeMark listener(handler->deliveries);
        handler->handleEvent(event);
        if (!dispatcher.alive) return;
        if (listener.alive) handler->EventHandler::secondaryHandler(event);
    }
}

void EventDispatcher::dispatchEventNoDelete(Event* event, int eventCode) {
    __dispatchEvent(event, eventCode);
}

void EventDispatcher::dispatchEvent(Event* event, int eventCode) {
    __dispatchEvent(event, eventCode);
    delete event;
}

} // namespace Facet
