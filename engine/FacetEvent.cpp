#include "FacetEvent.h"

namespace Facet {

Event::Event() : deleteOnDispatch(true), eventType("Event"), dispatcher(nullptr), eventCode(0) {}

Event::Event(int code) : deleteOnDispatch(true), eventType("Event"), dispatcher(nullptr), eventCode(code) {}

Event::~Event() {}

} // namespace Facet
