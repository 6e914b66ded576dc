// Base of every listener: dispatchers call handleEvent for each event a handler registered for.
#pragma once

namespace Facet {

class Event;

class EventHandler {
public:
    EventHandler() {}
    virtual ~EventHandler() {}
    virtual void handleEvent(Event* event) { (void)event; }
    // Called after handleEvent on every delivery; does nothing, and delivery always calls this
    // base version.
    void secondaryHandler(Event* event) { (void)event; }
};

} // namespace Facet
