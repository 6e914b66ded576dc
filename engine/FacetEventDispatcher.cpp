#include "FacetEventDispatcher.h"

#include <algorithm>
#include <memory>

namespace Facet {

size_t AddressSet::home(std::uintptr_t key) const {
    // Fibonacci hashing: the top bits of the product spread addresses that differ in any bit.
    const int bits = __builtin_ctzll(static_cast<unsigned long long>(slots.size()));
    return static_cast<size_t>((static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}

void AddressSet::grow() {
    std::vector<std::uintptr_t> old;
    old.swap(slots);
    size_t size = 8;
    while (size < 2 * (static_cast<size_t>(members) + 1)) size *= 2;
    slots.assign(size, kFree);
    members = 0;
    used = 0;
    for (std::uintptr_t key : old) {
        if (key != kFree && key != kErased) insert(reinterpret_cast<const void*>(key));
    }
}

bool AddressSet::insert(const void* address) {
    const auto key = reinterpret_cast<std::uintptr_t>(address);
    // At most three quarters in use, so that every probe meets a free slot.
    if (4 * (static_cast<size_t>(used) + 1) > 3 * slots.size()) grow();
    const size_t mask = slots.size() - 1;
    size_t erasedSlot = slots.size();
    for (size_t i = home(key);; i = (i + 1) & mask) {
        if (slots[i] == key) return false;
        if (slots[i] == kErased && erasedSlot == slots.size()) erasedSlot = i;
        if (slots[i] != kFree) continue;
        if (erasedSlot != slots.size()) {
            i = erasedSlot;
        } else {
            used++;
        }
        slots[i] = key;
        members++;
        return true;
    }
}

void AddressSet::erase(const void* address) {
    if (members == 0) return;
    const auto key = reinterpret_cast<std::uintptr_t>(address);
    const size_t mask = slots.size() - 1;
    for (size_t i = home(key); slots[i] != kFree; i = (i + 1) & mask) {
        if (slots[i] != key) continue;
        slots[i] = kErased;
        members--;
        return;
    }
}

bool AddressSet::contains(const void* address) const {
    if (members == 0) return false;
    const auto key = reinterpret_cast<std::uintptr_t>(address);
    const size_t mask = slots.size() - 1;
    for (size_t i = home(key); slots[i] != kFree; i = (i + 1) & mask) {
        if (slots[i] == key) return true;
    }
    return false;
}

void AddressSet::clear() {
    slots.clear();
    slots.shrink_to_fit();
    members = 0;
    used = 0;
}

EventHandler::~EventHandler() {
    deliveries.objectDeleted();
    for (EventDispatcher* dispatcher : listedBy.take()) dispatcher->listenerDeleted(this);
}

// One delivery in progress: its place in the list (registrations from added on were made during
// it), its code, and what it knows of the handlers that heard it.
struct EventDispatcher::Delivery : ListWalk {
    Delivery(ListWalks& walks, size_t size, int eventCode) : ListWalk(walks, 0, size), eventCode(eventCode) {}

    int eventCode;
    // The registrations added meanwhile before this index were made for handlers that were not
    // listed (so had not heard the event); from it on, some may be of handlers that were, and the
    // dispatch loop asks firstHearing about them. 0 once heard holds every handler that heard it.
    size_t listedFrom = kNone;
    static constexpr size_t kNone = static_cast<size_t>(-1);
    // Whether heard holds every handler that heard the delivery.
    bool hearing = false;

    // Kept apart and made when first needed: most deliveries see no registration come or go.
    struct Handlers {
        // Until the delivery needs to know who heard it (a registration added meanwhile whose
        // handler was listed already), the handlers that heard it and whose registration for it left
        // since; from then on (hearing), every handler that heard it. A handler deleted meanwhile is
        // forgotten, so that a new one made at its address is not taken for it.
        PointerSet<EventHandler> heard;
        // Only the outermost delivery's: the handlers left without registrations during the
        // deliveries. They stay listed until it ends, so that a deleted one is forgotten by every
        // delivery that it heard.
        PointerSet<EventHandler> unregistered;
    };
    std::unique_ptr<Handlers> handlers;
    Handlers& known() {
        if (!handlers) handlers = std::make_unique<Handlers>();
        return *handlers;
    }
};

template <class Visit> void EventDispatcher::forEachDelivery(Visit visit) {
    for (ListWalk* walk = deliveryWalks.innermostWalk(); walk; walk = walk->outerWalk())
        visit(static_cast<Delivery&>(*walk));
}

EventDispatcher::Delivery& EventDispatcher::outermostDelivery() {
    ListWalk* walk = deliveryWalks.innermostWalk();
    while (walk->outerWalk()) walk = walk->outerWalk();
    return static_cast<Delivery&>(*walk);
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

bool EventDispatcher::enterListing(EventHandler* handler) {
    return handler && handler->listedBy.insert(this);
}

void EventDispatcher::leaveListing(EventHandler* handler) {
    if (handler) handler->listedBy.erase(this);
}

void EventDispatcher::addEventListener(EventHandler* handler, int eventCode) {
    handlerEntries.push_back(EventEntry{handler, eventCode});
    if (enterListing(handler) || !deliveryWalks.walking()) return;
    const size_t index = handlerEntries.size() - 1;
    forEachDelivery([index](Delivery& delivery) {
        if (delivery.listedFrom == Delivery::kNone) delivery.listedFrom = index;
    });
    if (Delivery::Handlers* known = outermostDelivery().handlers.get()) known->unregistered.erase(handler);
}

void EventDispatcher::removeRegistrations(EventHandler* handler, const int* eventCode, bool deleted) {
    // In one pass, which moves each run of kept registrations down as a block. Each erased
    // registration is reported at the position it would have had, had the ones before it been erased
    // one by one, so that the deliveries move back by the erased ones before them. Nothing called here
    // changes the list's storage.
    EventEntry* const entries = handlerEntries.data();
    const size_t before = handlerEntries.size();
    const bool walking = deliveryWalks.walking();
    bool stillListed = false;
    size_t kept = 0;
    for (size_t from = 0;;) {
        size_t to = from;
        for (; to < before; to++) {
            if (entries[to].handler != handler) continue;
            if (!eventCode || entries[to].eventCode == *eventCode) break;
            stillListed = true;
        }
        if (kept != from) std::copy(entries + from, entries + to, entries + kept);
        kept += to - from;
        if (to == before) break;
        if (walking)
            registrationLeft(kept, handler, entries[to].eventCode, deleted);
        else
            deliveryWalks.erased(kept);
        from = to + 1;
    }
    if (kept == before) return;
    handlerEntries.resize(kept);
    if (stillListed) return;
    if (!walking || deleted)
        leaveListing(handler);
    else if (handler)
        outermostDelivery().known().unregistered.insert(handler);
}

void EventDispatcher::registrationLeft(size_t index, EventHandler* handler, int eventCode, bool deleted) {
    forEachDelivery([&](Delivery& delivery) {
        if (delivery.ended) return;
        // A delivery past the registration, of its code, delivered to the handler.
        if (!deleted && index < delivery.position && eventCode == delivery.eventCode)
            delivery.known().heard.insert(handler);
        if (delivery.listedFrom != Delivery::kNone && index < delivery.listedFrom) delivery.listedFrom--;
    });
    deliveryWalks.erased(index);
}

void EventDispatcher::listenerDeleted(EventHandler* handler) {
    if (deliveryWalks.walking()) {
        bool unregistered = false;
        forEachDelivery([&](Delivery& delivery) {
            if (!delivery.handlers) return;
            delivery.handlers->heard.erase(handler);
            if (!delivery.handlers->unregistered.contains(handler)) return;
            delivery.handlers->unregistered.erase(handler);
            unregistered = true;
        });
        // Listed for the deliveries only: it has no registration left.
        if (unregistered) return;
    }
    removeRegistrations(handler, nullptr, true);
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
        // The handlers kept listed for the deliveries leave as well, and the deliveries end.
        forEachDelivery([this](Delivery& delivery) {
            if (!delivery.handlers) return;
            for (EventHandler* handler : delivery.handlers->unregistered.take()) leaveListing(handler);
            delivery.handlers->heard.clear();
        });
        deliveryWalks.endWalks();
    }
    handlerEntries.clear();
}

bool EventDispatcher::firstHearing(Delivery& delivery, size_t index) {
    const EventEntry& entry = handlerEntries[index];
    PointerSet<EventHandler>& heard = delivery.known().heard;
    if (!delivery.hearing) {
        // Every registration before this one was visited: those of the delivery's code still listed
        // delivered to their handlers, or passed over handlers that heard already.
        delivery.hearing = true;
        delivery.listedFrom = 0;
        for (size_t i = 0; i < index; i++) {
            if (handlerEntries[i].eventCode == delivery.eventCode) heard.insert(handlerEntries[i].handler);
        }
    }
    return heard.insert(entry.handler);
}

void EventDispatcher::settleListings(Delivery& outermost) {
    for (EventHandler* handler : outermost.handlers->unregistered.take()) leaveListing(handler);
}

// Inlined into both loops of a delivery, which run it for every listener.
[[gnu::always_inline]] inline bool EventDispatcher::deliverTo(EventHandler* handler, Event* event,
                                                             const LifeMark& dispatcher) {
    LifeMark listener(handler->deliveries);
    handler->handleEvent(event);
    if (!dispatcher.alive) return false;
    if (listener.alive) handler->EventHandler::secondaryHandler(event);
    return true;
}

void EventDispatcher::__dispatchEvent(Event* event, int eventCode) {
    deliverKept(event, eventCode);
}

void EventDispatcher::deliverKept(Event* event, int eventCode) {
    if (event->delivery) {
        deliverHandedOn(event, eventCode);
        return;
    }
    // However the delivery ends, the event watches this dispatcher from then on, or names none once
    // a listener deleted it; unless a listener set another meanwhile (which ended the naming).
    struct Watch {
        EventDispatcher* self;
        Event* event;
        LifeMark alive;
        ~Watch() {
            event->delivery = nullptr;
            if (!event->deliverer) return;
            event->deliverer = nullptr;
            event->dispatcher.reset(alive.alive ? self : nullptr);
        }
    } watch{this, event, LifeMark(deliveries)};
    deliver(event, eventCode);
}

void EventDispatcher::deliverHandedOn(Event* event, int eventCode) {
    // However this delivery ends, the outer one goes on with the event as it had it: its code, the
    // mark of the outer delivery and the dispatcher it named. Only the event is written: a listener
    // may have deleted this dispatcher or the outer one, whose mark then reads not alive.
    struct Restore {
        Event* event;
        int eventCode;
        EventDispatcher* deliverer;
        const LifeMark* delivery;
        Watched<EventDispatcher> dispatcher;
        ~Restore() {
            event->eventCode = eventCode;
            event->deliverer = deliverer;
            event->delivery = delivery;
            event->dispatcher = dispatcher;
        }
    } restore{event, event->eventCode, event->deliverer, event->delivery, event->dispatcher};
    deliver(event, eventCode);
}

void EventDispatcher::deliver(Event* event, int eventCode) {
    event->setEventCode(eventCode);
    // Listeners may add or remove registrations while the event is being delivered, and those
    // changes apply at once: the walk goes on with the registration after the one delivered to, as
    // the list then stands, so one added meanwhile is reached, one removed before its turn is not,
    // and none still listed is skipped or reached twice. One added meanwhile whose handler heard the
    // event already (it removed its registration and made it again) is passed over, and emptying the
    // list ends the walk. A listener may delete this dispatcher (a tween deleted by its own
    // completion listener) or itself; the marks tell which of the two is gone.
    LifeMark dispatcher(deliveries);
    // The event names this dispatcher through the mark while it is delivered.
    event->deliverer = this;
    event->delivery = &dispatcher;
    Delivery delivery(deliveryWalks, handlerEntries.size(), eventCode);
    // However the outermost delivery ends, the handlers it kept listed without registrations leave.
    struct Settle {
        EventDispatcher& self;
        const LifeMark& alive;
        Delivery& delivery;
        ~Settle() {
            if (alive.alive && delivery.handlers && !delivery.handlers->unregistered.empty())
                self.settleListings(delivery);
        }
    } settle{*this, dispatcher, delivery};
    // First the registrations listed when the delivery began (those before delivery.added, which are
    // all still listed).
    while (delivery.position < delivery.added) {
        const EventEntry entry = handlerEntries[delivery.position++];
        if (entry.eventCode != eventCode) continue;
        if (!deliverTo(entry.handler, event, dispatcher)) return;
    }
    // Then the ones added meanwhile, each to a handler that has yet to hear the event. Only a listener
    // ends the delivery, and it may have done so in the first part.
    if (delivery.ended) return;
    while (delivery.position < handlerEntries.size()) {
        const size_t index = delivery.position++;
        const EventEntry entry = handlerEntries[index];
        if (entry.eventCode != eventCode) continue;
        if (index >= delivery.listedFrom && !firstHearing(delivery, index)) continue;
        if (!deliverTo(entry.handler, event, dispatcher) || delivery.ended) return;
    }
}

void EventDispatcher::dispatchEventNoDelete(Event* event, int eventCode) {
    deliverKept(event, eventCode);
}

void EventDispatcher::dispatchEvent(Event* event, int eventCode) {
    // The event goes with the delivery: it needs no watch of this dispatcher afterwards.
    deliver(event, eventCode);
    delete event;
}

} // namespace Facet
