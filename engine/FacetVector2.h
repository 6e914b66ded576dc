// A point or direction in the plane: mouse positions, texture coordinates, 2D scales. A plain value
// of two 64-bit numbers; lengths are taken in single precision, as every length of the math types.
#pragma once

namespace Facet {

// The square root of a sum of squares as the math types take it: the sum rounded to a 32-bit float
// and its 32-bit root, widened again. Lengths, distances and normalisations all go through here.
double singlePrecisionSqrt(double value);

class Vector2 {
public:
    Vector2() : x(0), y(0) {}
    Vector2(double x, double y) : x(x), y(y) {}

    void set(double newX, double newY) {
        x = newX;
        y = newY;
    }

    double length() const;
    double distance(const Vector2& v) const { return (*this - v).length(); }
    double dot(const Vector2& v) const { return x * v.x + y * v.y; }
    double crossProduct(const Vector2& v) const { return x * v.y - y * v.x; }
    // Radians from this direction to v's, brought into [-pi, pi].
    double angle(const Vector2& v) const;
    // Scales to unit length; a vector no longer than 1e-8 is left as it is.
    void Normalize();

    Vector2 operator-(const Vector2& v) const { return Vector2(x - v.x, y - v.y); }
    Vector2 operator+(const Vector2& v) const { return Vector2(x + v.x, y + v.y); }
    Vector2 operator*(double factor) const { return Vector2(x * factor, y * factor); }
    bool operator==(const Vector2& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vector2& v) const { return !(*this == v); }

    double x;
    double y;
};

} // namespace Facet
