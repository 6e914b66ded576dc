// Delivers events synchronously to the handlers registered for each event code, in registration
// order. The core, input, timers, tweens, screens, scenes and entities are dispatchers.
#pragma once

#include <vector>

#include "FacetEvent.h"
#include "FacetEventHandler.h"

namespace Facet {

struct EventEntry {
    EventHandler* handler;
    int eventCode;
};

class EventDispatcher : public EventHandler {
public:
    EventDispatcher();
    // A copy takes the registrations, never the deliveries in progress.
    EventDispatcher(const EventDispatcher& other);
    EventDispatcher& operator=(const EventDispatcher& other);
    virtual ~EventDispatcher();

    // Appends a registration; the same handler and code may be registered more than once.
    void addEventListener(EventHandler* handler, int eventCode);
    // Removes every registration of this handler for this code.
    void removeEventListener(EventHandler* handler, int eventCode);
    void removeAllHandlersForListener(EventHandler* handler);
    void removeAllHandlers();

    // Delivers the event, then deletes it (the event must come from new).
    virtual void dispatchEvent(Event* event, int eventCode);
    // Delivers the event; the caller keeps it.
    virtual void dispatchEventNoDelete(Event* event, int eventCode);
    void __dispatchEvent(Event* event, int eventCode);

    std::vector<EventEntry> handlerEntries;

private:
    // One record per delivery in progress on this dispatcher, innermost first. A listener may
    // delete the dispatcher that is delivering to it (a tween deleted by its own completion
    // listener); the destructor marks every delivery in progress so none touches it afterwards.
    struct Delivery {
        bool dispatcherAlive;
        Delivery* outer;
    };
    Delivery* activeDelivery;
};

} // namespace Facet
