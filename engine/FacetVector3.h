// A point, direction or scale in space: entity positions, vertices, normals, light and sound
// positions. A plain value of three 64-bit numbers (vertices derive from it, so it stays free of
// virtual functions); lengths are taken in single precision.
#pragma once

namespace Facet {

class Vector3 {
public:
    Vector3() : x(0), y(0), z(0) {}
    Vector3(double x, double y, double z) : x(x), y(y), z(z) {}
    explicit Vector3(double all) : x(all), y(all), z(all) {}

    void set(double newX, double newY, double newZ) {
        x = newX;
        y = newY;
        z = newZ;
    }

    double length() const;
    double distance(const Vector3& v) const { return (*this - v).length(); }
    double dot(const Vector3& v) const { return x * v.x + y * v.y + z * v.z; }
    Vector3 crossProduct(const Vector3& v) const {
        return Vector3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
    }
    // Radians in [0, pi]; a zero vector on either side gives pi/2.
    double angleBetween(const Vector3& v) const;
    // Scales to unit length; a vector no longer than 1e-8 is left as it is.
    void Normalize();

    Vector3 operator-(const Vector3& v) const { return Vector3(x - v.x, y - v.y, z - v.z); }
    Vector3 operator+(const Vector3& v) const { return Vector3(x + v.x, y + v.y, z + v.z); }
    Vector3 operator*(double factor) const { return Vector3(x * factor, y * factor, z * factor); }
    Vector3& operator+=(const Vector3& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    Vector3& operator-=(const Vector3& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    bool operator==(const Vector3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vector3& v) const { return !(*this == v); }

    double x;
    double y;
    double z;
};

} // namespace Facet
