/*
 * Builds, copies and retargets events; copying and assignment take the dispatcher the source names
 * now, read through getDispatcher, never its delivery.
 */
#include "FacetEvent.h"

#include "FacetEventDispatcher.h"

namespace Facet {

Event::Event()
    : deleteOnDispatch(true), eventType("Event"), eventCode(0), deliverer(nullptr), delivery(nullptr) {}

Event::Event(int code)
    : deleteOnDispatch(true), eventType("Event"), eventCode(code), deliverer(nullptr), delivery(nullptr) {}

Event::Event(const Event& other)
    : deleteOnDispatch(other.deleteOnDispatch), eventType(other.eventType), eventCode(other.eventCode),
      dispatcher(other.getDispatcher()), deliverer(nullptr), delivery(nullptr) {}

Event& Event::operator=(const Event& other) {
    if (this == &other) return *this;
    deleteOnDispatch = other.deleteOnDispatch;
    eventType = other.eventType;
    eventCode = other.eventCode;
    // Assigning during this event's own delivery ends the delivery's naming but leaves delivery
    // set.
    setDispatcher(other.getDispatcher());
    return *this;
}

Event::~Event() {}

void Event::setDispatcher(EventDispatcher* newDispatcher) {
    // Clearing deliverer makes getDispatcher read the watched dispatcher, and stops the delivery's
    // end from overwriting it.
    deliverer = nullptr;
    dispatcher.reset(newDispatcher);
}

} // namespace Facet
