#include "FacetEventDispatcher.h"

#include <algorithm>

namespace Facet {

EventHandler::~EventHandler() {
    deliveries.objectDeleted();
    std::vector<EventDispatcher*> dispatchers;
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
    if (!handler) return;
    std::vector<EventDispatcher*>& listedBy = handler->listedBy;
    if (std::find(listedBy.begin(), listedBy.end(), this) == listedBy.end()) listedBy.push_back(this);
}

void EventDispatcher::leaveListing(EventHandler* handler) {
    if (!handler) return;
    std::vector<EventDispatcher*>& listedBy = handler->listedBy;
    listedBy.erase(std::remove(listedBy.begin(), listedBy.end(), this), listedBy.end());
}

void EventDispatcher::addEventListener(EventHandler* handler, int eventCode) {
    handlerEntries.push_back(EventEntry{handler, eventCode});
    enterListing(handler);
}

void EventDispatcher::removeRegistrations(EventHandler* handler, const int* eventCode) {
    size_t before = handlerEntries.size();
    handlerEntries.erase(std::remove_if(handlerEntries.begin(), handlerEntries.end(),
                                        [&](const EventEntry& entry) {
                                            return entry.handler == handler &&
                                                   (!eventCode || entry.eventCode == *eventCode);
                                        }),
                         handlerEntries.end());
    if (handlerEntries.size() == before) return;
    for (const EventEntry& entry : handlerEntries)
        if (entry.handler == handler) return;
    leaveListing(handler);
}

void EventDispatcher::removeEventListener(EventHandler* handler, int eventCode) {
    removeRegistrations(handler, &eventCode);
}

void EventDispatcher::removeAllHandlersForListener(EventHandler* handler) {
    removeRegistrations(handler, nullptr);
}

void EventDispatcher::removeAllHandlers() {
    for (const EventEntry& entry : handlerEntries) leaveListing(entry.handler);
    handlerEntries.clear();
}

void EventDispatcher::__dispatchEvent(Event* event, int eventCode) {
    event->setDispatcher(this);
    event->setEventCode(eventCode);
    // Walk by position and re-read the size after every call: listeners may add or remove
    // registrations while the event is being delivered, and those changes apply at once. A
    // listener may delete this dispatcher (a tween deleted by its own completion listener) or
    // itself; the marks tell which of the two is gone.
    LifeMark dispatcher(deliveries);
    for (size_t i = 0; i < handlerEntries.size(); i++) {
        if (handlerEntries[i].eventCode != eventCode) continue;
        EventHandler* handler = handlerEntries[i].handler;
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
