// A notification delivered by an EventDispatcher: a code, the dispatcher that delivered it and a
// type name that subclasses set ("InputEvent", "ScreenEvent", ...).
#pragma once

#include "FacetLifetime.h"
#include "FacetString.h"

namespace Facet {

class EventDispatcher;

class Event {
public:
    Event();
    explicit Event(int eventCode);
    // A copy names the dispatcher the original names now, and is in no delivery.
    Event(const Event& other);
    Event& operator=(const Event& other);
    virtual ~Event();

    const String& getEventType() const { return eventType; }
    int getEventCode() const { return eventCode; }
    // The dispatcher delivering the event, or else the last one that delivered it or the one set
    // since; null once that dispatcher is deleted, a listener's deletion of it included.
    EventDispatcher* getDispatcher() const {
        if (deliverer) return delivery->alive ? deliverer : nullptr;
        return dispatcher.get();
    }
    void setEventCode(int code) { eventCode = code; }
    // The event names this dispatcher from now on, during a delivery too (which goes on).
    void setDispatcher(EventDispatcher* newDispatcher);
    // Whether a dispatcher is delivering the event now, to its listeners or to those of a dispatcher
    // it was handed on to. Whoever owns the event deletes it only after the delivery.
    bool beingDelivered() const { return delivery != nullptr; }

    // Read by the core's delivery of events queued by threaded objects; dispatchEvent ignores it.
    bool deleteOnDispatch;

protected:
    String eventType;
    int eventCode;

private:
    friend class EventDispatcher;
    Watched<EventDispatcher> dispatcher;
    // While a dispatcher delivers the event: that dispatcher (null once a listener set another) and
    // the mark of its delivery, which reads not alive once a listener deletes it. Delivering costs no
    // more than two stores this way; an event that outlives its delivery watches the dispatcher from
    // then on. A delivery that keeps the event (dispatchEventNoDelete), made by a listener of another
    // delivery of it, gives the outer delivery back its mark, its dispatcher and its code when it
    // ends: delivery is set until the outermost delivery is over.
    EventDispatcher* deliverer;
    const LifeMark* delivery;
};

} // namespace Facet
