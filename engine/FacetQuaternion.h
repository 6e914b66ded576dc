// A rotation as a unit quaternion: entity and bone orientations, rotation tweens and curves. Stored
// x, y, z, w but constructed and set w first; products are Hamilton's, and a unit q rotates v as
// q * (v, 0) * q^-1, the same rotation that createMatrix gives for row vectors.
#pragma once

#include "FacetMatrix4.h"
#include "FacetVector3.h"

namespace Facet {

class Quaternion {
public:
    Quaternion() : x(0), y(0), z(0), w(1) {}
    Quaternion(double w, double x, double y, double z) : x(x), y(y), z(z), w(w) {}

    void set(double newW, double newX, double newY, double newZ) {
        w = newW;
        x = newX;
        y = newY;
        z = newZ;
    }

    Quaternion operator*(const Quaternion& q) const;
    Quaternion operator*(double factor) const {
        return Quaternion(w * factor, x * factor, y * factor, z * factor);
    }
    Quaternion operator+(const Quaternion& q) const { return Quaternion(w + q.w, x + q.x, y + q.y, z + q.z); }
    Quaternion operator-() const { return Quaternion(-w, -x, -y, -z); }
    bool operator==(const Quaternion& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternion& q) const { return !(*this == q); }

    double Dot(const Quaternion& q) const { return w * q.w + x * q.x + y * q.y + z * q.z; }
    // The squared length; no square root.
    double Norm() const { return w * w + x * x + y * y + z * z; }
    // Divides by the length (no guard for zero); returns the squared length from before.
    double normalize();
    // The inverse rotation; all zeros for the zero quaternion.
    Quaternion Inverse() const;
    // The same quotient without the guard for zero.
    Quaternion inverse() const;
    Quaternion Log() const;
    Quaternion Exp() const;

    // Axis used as given (not normalised); angle in degrees.
    void createFromAxisAngle(double ax, double ay, double az, double degrees);
    void FromAngleAxis(double radians, const Vector3& axis);
    // Angle in radians and unit axis; no rotation gives angle 0 about (1, 0, 0).
    void ToAngleAxis(double& radians, Vector3& axis) const;
    // Euler angles in degrees: the rotation qY(ay) * qZ(az) * qX(ax).
    void fromAxes(double ax, double ay, double az);
    Matrix4 createMatrix() const;
    // The rotation of the matrix's upper-left 3 x 3 block, read as createMatrix writes it.
    void createFromMatrix(const Matrix4& matrix);
    // The same read of the transposed matrix: for createMatrix's output, the inverse rotation.
    void setFromMatrix(const Matrix4& matrix);
    // v rotated: the vector part of this * (v, 0) * Inverse().
    Vector3 applyTo(const Vector3& v) const;
    // Kept for the script interface; does nothing.
    void lookAt(const Vector3& direction, const Vector3& upVector);

    // An approximation of 1 / sqrt(n) refined by one Newton step.
    static double InvSqrt(double n);
    // Spherical interpolation from p (t = 0) to q (t = 1); t is not clamped. With shortestPath a
    // negative dot product sends the path through -q.
    static Quaternion Slerp(double t, const Quaternion& p, const Quaternion& q, bool shortestPath = false);
    // Spherical cubic interpolation from p to q with a and b as the inner control rotations.
    static Quaternion Squad(double t, const Quaternion& p, const Quaternion& a, const Quaternion& b,
                            const Quaternion& q, bool shortestPath);

    double x;
    double y;
    double z;
    double w;
};

inline Quaternion operator*(double factor, const Quaternion& q) {
    return q * factor;
}

} // namespace Facet
