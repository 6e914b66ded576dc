// Base of every listener: dispatchers call handleEvent for each event a handler registered for.
#pragma once

#include <unordered_set>

#include "FacetLifetime.h"

namespace Facet {

class Event;
class EventDispatcher;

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
    std::unordered_set<EventDispatcher*> listedBy;
    // The deliveries in progress to this handler, and, for a dispatcher, by it.
    LifeMarks deliveries;
};

} // namespace Facet
