// A notification delivered by an EventDispatcher: a code, the dispatcher that delivered it and a
// type name that subclasses set ("InputEvent", "ScreenEvent", ...).
#pragma once

#include "FacetString.h"

namespace Facet {

class EventDispatcher;

class Event {
public:
    Event();
    explicit Event(int eventCode);
    virtual ~Event();

    const String& getEventType() const { return eventType; }
    int getEventCode() const { return eventCode; }
    EventDispatcher* getDispatcher() const { return dispatcher; }
    void setEventCode(int code) { eventCode = code; }
    void setDispatcher(EventDispatcher* newDispatcher) { dispatcher = newDispatcher; }

    // Read by the core's delivery of events queued by threaded objects; dispatchEvent ignores it.
    bool deleteOnDispatch;

protected:
    String eventType;
    EventDispatcher* dispatcher;
    int eventCode;
};

} // namespace Facet
