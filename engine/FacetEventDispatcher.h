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
    // Dispatchers and their listeners follow each other's lifetimes: a listener that is deleted
    // leaves every dispatcher that lists it, and a dispatcher that is deleted tells its listeners it
    // no longer lists them. Either may be deleted by a listener while a delivery is in progress; the
    // delivery then touches nothing of what was deleted.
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

    // Changed only through the operations above, which keep the listeners' records of this
    // dispatcher and the deliveries in progress up to date.
    std::vector<EventEntry> handlerEntries;

private:
    // Records on the handler that this dispatcher lists it (once, however often it does), and
    // takes that record back; both ignore a null handler.
    void enterListing(EventHandler* handler);
    void leaveListing(EventHandler* handler);
    // Removes the handler's registrations, those for one code when one is given. A handler that had
    // none is not touched: it may be one that was deleted and so has left already.
    void removeRegistrations(EventHandler* handler, const int* eventCode);

    // The deliveries in progress over handlerEntries.
    ListWalks deliveryWalks;
};

} // namespace Facet
