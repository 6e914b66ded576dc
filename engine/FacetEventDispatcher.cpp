#include "FacetEventDispatcher.h"

#include <algorithm>

namespace Facet {

EventDispatcher::EventDispatcher() : activeDelivery(nullptr) {}

EventDispatcher::EventDispatcher(const EventDispatcher& other)
    : EventHandler(other), handlerEntries(other.handlerEntries), activeDelivery(nullptr) {}

EventDispatcher& EventDispatcher::operator=(const EventDispatcher& other) {
    handlerEntries = other.handlerEntries;
    return *this;
}

EventDispatcher::~EventDispatcher() {
    for (Delivery* delivery = activeDelivery; delivery; delivery = delivery->outer)
        delivery->dispatcherAlive = false;
}

void EventDispatcher::addEventListener(EventHandler* handler, int eventCode) {
    handlerEntries.push_back(EventEntry{handler, eventCode});
}

void EventDispatcher::removeEventListener(EventHandler* handler, int eventCode) {
    handlerEntries.erase(std::remove_if(handlerEntries.begin(), handlerEntries.end(),
                                        [&](const EventEntry& entry) {
                                            return entry.handler == handler && entry.eventCode == eventCode;
                                        }),
                         handlerEntries.end());
}

void EventDispatcher::removeAllHandlersForListener(EventHandler* handler) {
    handlerEntries.erase(std::remove_if(handlerEntries.begin(), handlerEntries.end(),
                                        [&](const EventEntry& entry) { return entry.handler == handler; }),
                         handlerEntries.end());
}

void EventDispatcher::removeAllHandlers() {
    handlerEntries.clear();
}

void EventDispatcher::__dispatchEvent(Event* event, int eventCode) {
    event->setDispatcher(this);
    event->setEventCode(eventCode);
    // Walk by position and re-read the size after every call: listeners may add or remove
    // registrations while the event is being delivered, and those changes apply at once.
    Delivery delivery{true, activeDelivery};
    activeDelivery = &delivery;
    for (size_t i = 0; i < handlerEntries.size(); i++) {
        if (handlerEntries[i].eventCode != eventCode) continue;
        EventHandler* handler = handlerEntries[i].handler;
        handler->handleEvent(event);
        if (!delivery.dispatcherAlive) return;
        handler->EventHandler::secondaryHandler(event);
    }
    activeDelivery = delivery.outer;
}

void EventDispatcher::dispatchEventNoDelete(Event* event, int eventCode) {
    __dispatchEvent(event, eventCode);
}

void EventDispatcher::dispatchEvent(Event* event, int eventCode) {
    __dispatchEvent(event, eventCode);
    delete event;
}

} // namespace Facet
