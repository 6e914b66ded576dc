// An axis-aligned rectangle given by its corner and size: hit areas, scissor boxes, sprite frames.
// A plain value of four 64-bit numbers.
#pragma once

namespace Facet {

class Rectangle {
public:
    Rectangle() : x(0), y(0), w(0), h(0) {}

    void setRect(double newX, double newY, double newW, double newH);

    double x;
    double y;
    double w;
    double h;
};

} // namespace Facet
