// Delivers events synchronously to the handlers registered for each event code, in registration
// order. The core, input, timers, tweens, screens, scenes and entities are dispatchers.
#pragma once

#include <memory>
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
    // the first time is called if its code matches. A registration made during the delivery is not
    // called for a handler that heard the event already (one that removed its registration and made
    // it again, or made it twice), so moving registrations around cannot keep a delivery going. A
    // handler that has not heard the event is called, though: a listener that makes a new handler for
    // the event whenever it hears it (a rebuilt object, or one made where a deleted one was) keeps
    // the delivery going for as long as it does so. removeAllHandlers ends the delivery after the
    // current listener, and registrations made after it wait for the next event.
    virtual void dispatchEvent(Event* event, int eventCode);
    // Delivers the event; the caller keeps it. A listener may hand on the event it hears: once this
    // returns, that listener's delivery goes on with the event's code and dispatcher as they were.
    virtual void dispatchEventNoDelete(Event* event, int eventCode);
    void __dispatchEvent(Event* event, int eventCode);

    // A token that expires when the dispatcher is destroyed, for whoever keeps a pointer to one it
    // does not own: an event that outlives its delivery, a particle emitter its screen, a render
    // texture its scene.
    std::weak_ptr<const void> getLifetime() { return lifetime.watch(); }

    // Changed only through the operations above, which keep the listeners' records of this
    // dispatcher and the deliveries in progress up to date.
    std::vector<EventEntry> handlerEntries;

private:
    friend class EventHandler;
    struct Delivery;

    // Records on the handler that this dispatcher lists it (once, however often it does), and
    // takes that record back; both ignore a null handler. Entering tells whether the handler was
    // not listed before: then no delivery in progress delivered to it, since the deliveries keep the
    // handlers they delivered to listed until they end.
    bool enterListing(EventHandler* handler);
    void leaveListing(EventHandler* handler);
    // Removes the handler's registrations, those for one code when one is given. A handler that had
    // none is not touched: it may be one that was deleted and so has left already. While deliveries
    // are in progress, a handler left without registrations stays listed until the outermost one
    // ends, unless it is being deleted.
    void removeRegistrations(EventHandler* handler, const int* eventCode, bool deleted);
    // The registration at index leaves: the deliveries in progress move back past it, and those that
    // delivered it to its handler note that the handler heard them, unless it is being deleted.
    void registrationLeft(size_t index, EventHandler* handler, int eventCode, bool deleted);
    // A handler this dispatcher lists is being deleted.
    void listenerDeleted(EventHandler* handler);
    // Whether the handler of the registration at index, added during the delivery, has yet to hear
    // the event; if so, it is noted as having heard it.
    bool firstHearing(Delivery& delivery, size_t index);
    // Delivers the event to one listener; false once the listener deleted this dispatcher (whose
    // delivery mark is dispatcher).
    static bool deliverTo(EventHandler* handler, Event* event, const LifeMark& dispatcher);
    // The delivery of every dispatch. While it is in progress, the event names this dispatcher
    // through the delivery's mark.
    void deliver(Event* event, int eventCode);
    // The delivery of an event that outlives it (the caller keeps it), which watches this dispatcher
    // afterwards.
    void deliverKept(Event* event, int eventCode);
    // deliverKept of an event that a listener of another delivery of it handed on: that delivery
    // goes on afterwards with the event as it had it.
    void deliverHandedOn(Event* event, int eventCode);
    // Calls visit(delivery) on every delivery in progress, innermost first.
    template <class Visit> void forEachDelivery(Visit visit);
    Delivery& outermostDelivery();
    // At the end of the outermost delivery: the handlers that it kept listed without a registration
    // leave the listing.
    void settleListings(Delivery& outermost);

    // The deliveries in progress over handlerEntries (each a Delivery).
    ListWalks deliveryWalks;
    Lifetime lifetime;
};

} // namespace Facet
