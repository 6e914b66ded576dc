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
    //
    // Listeners may change the registrations during a delivery, and the changes apply at once: one
    // removed before its turn is not called, one that stays listed is called once, and one made for
    // the first time is called if its code matches. A registration that a listener removes and makes
    // again (or makes twice) is not called again for a handler that heard the event already, so no
    // delivery runs forever. removeAllHandlers ends the delivery after the current listener, and
    // registrations made after it wait for the next event.
    virtual void dispatchEvent(Event* event, int eventCode);
    // Delivers the event; the caller keeps it.
    virtual void dispatchEventNoDelete(Event* event, int eventCode);
    void __dispatchEvent(Event* event, int eventCode);

    // Changed only through the operations above, which keep the listeners' records of this
    // dispatcher and the deliveries in progress up to date.
    std::vector<EventEntry> handlerEntries;

private:
    friend class EventHandler;
    using Delivery = BasicListWalk<EventEntry>;

    // Records on the handler that this dispatcher lists it (once, however often it does), and
    // takes that record back; both ignore a null handler.
    void enterListing(EventHandler* handler);
    void leaveListing(EventHandler* handler);
    // Removes the handler's registrations, those for one code when one is given. A handler that had
    // none is not touched: it may be one that was deleted and so has left already. The deliveries
    // in progress keep the registrations they delivered to, unless the handler is being deleted.
    void removeRegistrations(EventHandler* handler, const int* eventCode, bool deleted);
    // A handler this dispatcher lists is being deleted.
    void listenerDeleted(EventHandler* handler);
    // Whether the handler of the registration at index, added during the delivery, heard the event
    // already under the delivery's code: through a registration before it, or one that left since.
    bool heardBefore(const Delivery& delivery, size_t index) const;
    // Whether a delivery in progress keeps a registration of the handler that it delivered to.
    bool keptByDeliveries(EventHandler* handler) const;
    // At the end of a delivery that kept registrations which left: the handlers that are neither
    // registered nor kept by another delivery leave the listing.
    void settleListings(Delivery& delivery);

    // The deliveries in progress over handlerEntries. A delivery keeps the registrations it delivered
    // to that left since; their handlers stay listed by this dispatcher until it ends, so that a
    // handler deleted meanwhile is forgotten (listenerDeleted) before its address can come back.
    BasicListWalks<EventEntry> deliveryWalks;
};

} // namespace Facet
