#include "FacetEventDispatcher.h"

namespace Facet {

EventHandler::~EventHandler() {
    deliveries.objectDeleted();
    std::unordered_set<EventDispatcher*> dispatchers;
    dispatchers.swap(listedBy);
    for (EventDispatcher* dispatcher : dispatchers) dispatcher->removeAllHandlersForListener(this);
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

void EventDispatcher::removeRegistrations(EventHandler* handler, const int* eventCode) {
    // In one pass; each erased registration is reported at the position it would have had, had the
    // ones before it been erased one by one, so that the deliveries move back by the erased ones
    // before them.
    const size_t before = handlerEntries.size();
    bool stillListed = false;
    size_t kept = 0;
    for (size_t i = 0; i < before; i++) {
        const EventEntry entry = handlerEntries[i];
        if (entry.handler == handler && (!eventCode || entry.eventCode == *eventCode)) {
            deliveryWalks.erased(kept);
            continue;
        }
        stillListed = stillListed || entry.handler == handler;
        handlerEntries[kept++] = entry;
    }
    if (kept == before) return;
    handlerEntries.resize(kept);
    if (!stillListed) leaveListing(handler);
}

void EventDispatcher::removeEventListener(EventHandler* handler, int eventCode) {
    removeRegistrations(handler, &eventCode);
}

void EventDispatcher::removeAllHandlersForListener(EventHandler* handler) {
    removeRegistrations(handler, nullptr);
}

void EventDispatcher::removeAllHandlers() {
    for (const EventEntry& entry : handlerEntries) leaveListing(entry.handler);
    // From the back, so that each erased position is still right for the deliveries.
    if (deliveryWalks.walking()) {
        for (size_t i = handlerEntries.size(); i-- > 0;) deliveryWalks.erased(i);
    }
    handlerEntries.clear();
}

void EventDispatcher::__dispatchEvent(Event* event, int eventCode) {
    event->setDispatcher(this);
    event->setEventCode(eventCode);
    // Listeners may add or remove registrations while the event is being delivered, and those
    // changes apply at once: the walk goes on with the registration after the one delivered to, as
    // the list then stands, so one added meanwhile is reached, one removed before its turn is not,
    // and none still listed is skipped or reached twice. A listener may delete this dispatcher (a
    // tween deleted by its own completion listener) or itself; the marks tell which of the two is
    // gone.
    LifeMark dispatcher(deliveries);
    ListWalk walk(deliveryWalks, 0);
    while (walk.position < handlerEntries.size()) {
        const EventEntry entry = handlerEntries[walk.position++];
        if (entry.eventCode != eventCode) continue;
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
