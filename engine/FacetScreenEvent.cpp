/*
 * Tags every screen event with its type name; destruction releases nothing.
 */
#include "FacetScreenEvent.h"

namespace Facet {

ScreenEvent::ScreenEvent() {
    eventType = "ScreenEvent";
}

ScreenEvent::~ScreenEvent() {}

} // namespace Facet
