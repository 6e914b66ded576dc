/*
 * setRect stores the values as given, with no checks.
 */
#include "FacetRectangle.h"

namespace Facet {

void Rectangle::setRect(double newX, double newY, double newW, double newH) {
    x = newX;
    y = newY;
    w = newW;
    h = newH;
}

} // namespace Facet
