/*
 * Quaternion arithmetic for rotations: product, normalisation, inverse, log and exp, construction
 * from axis-angle, three angles or a matrix, conversion to a matrix or axis-angle, vector
 * rotation, and slerp and squad. Several steps round through float or the approximate InvSqrt, so
 * results carry single-precision error.
 */
#include "FacetQuaternion.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "FacetVector2.h"

namespace Facet {

Quaternion Quaternion::operator*(const Quaternion& q) const {
    // Hamilton product; it does not commute, and with applyTo p * q rotates by q first, then by p.
    return Quaternion(w * q.w - x * q.x - y * q.y - z * q.z, w * q.x + x * q.w + y * q.z - z * q.y,
                      w * q.y + y * q.w + z * q.x - x * q.z, w * q.z + z * q.w + x * q.y - y * q.x);
}

double Quaternion::normalize() {
    const double squared = Norm();
    const double len = singlePrecisionSqrt(squared);
    w /= len;
    x /= len;
    y /= len;
    z /= len;
    return squared;
}

Quaternion Quaternion::Inverse() const {
    const double n = Norm();
    // A zero quaternion has no inverse, so zero is returned instead of dividing by zero.
    if (n > 0.0) return inverse();
    return Quaternion(0, 0, 0, 0);
}

Quaternion Quaternion::inverse() const {
    const double n = Norm();
    return Quaternion(w / n, -x / n, -y / n, -z / n);
}

Quaternion Quaternion::Log() const {
    // For a unit quaternion w is the cosine of the half-angle, so the vector part is scaled by
    // angle/sine; when |w| reaches 1 or the sine is below 0.001, the vector part is kept, as the
    // ratio tends to 1 when the angle nears 0.
    if (std::fabs(w) < 1.0) {
        const double angle = std::acos(static_cast<float>(w));
        const double sine = std::sin(static_cast<float>(angle));
        if (std::fabs(sine) >= 0.001) {
            const double factor = angle / sine;
            return Quaternion(0, x * factor, y * factor, z * factor);
        }
    }
    return Quaternion(0, x, y, z);
}

Quaternion Quaternion::Exp() const {
    // Undoes Log: the vector part's length is the angle, giving cos(angle) as w and the vector
    // rescaled to length sin(angle).
    const double angle = singlePrecisionSqrt(x * x + y * y + z * z);
    const double sine = std::sin(static_cast<float>(angle));
    const double cosine = std::cos(static_cast<float>(angle));
    if (std::fabs(sine) >= 0.001) {
        const double factor = sine / angle;
        return Quaternion(cosine, x * factor, y * factor, z * factor);
    }
    return Quaternion(cosine, x, y, z);
}

void Quaternion::createFromAxisAngle(double ax, double ay, double az, double degrees) {
    // Degrees become the half angle in radians; the axis is used as given, so only a unit axis
    // gives a unit quaternion.
    const double half = degrees / 180.0 * 3.14159265 * 0.5;
    const double sine = std::sin(half);
    set(std::cos(half), ax * sine, ay * sine, az * sine);
}

void Quaternion::FromAngleAxis(double radians, const Vector3& axis) {
    const double half = radians * 0.5;
    const double sine = std::sin(half);
    set(std::cos(half), axis.x * sine, axis.y * sine, axis.z * sine);
}

void Quaternion::ToAngleAxis(double& radians, Vector3& axis) const {
    const double squared = x * x + y * y + z * z;
    if (squared > 0.0) {
        // w may stray just past 1 after single-precision normalisation; acos would give NaN.
        const double clampedW = w > 1.0 ? 1.0 : (w < -1.0 ? -1.0 : w);
        radians = 2.0 * std::acos(clampedW);
        const double inverseLength = InvSqrt(squared);
        axis.set(x * inverseLength, y * inverseLength, z * inverseLength);
    } else {
        radians = 0.0;
        axis.set(1, 0, 0);
    }
}

void Quaternion::fromAxes(double ax, double ay, double az) {
    const double hx = ax * 0.0174532925 * 0.5;
    const double hy = ay * 0.0174532925 * 0.5;
    const double hz = az * 0.0174532925 * 0.5;
    const double c1 = std::cos(hx), s1 = std::sin(hx);
    const double c2 = std::cos(hy), s2 = std::sin(hy);
    const double c3 = std::cos(hz), s3 = std::sin(hz);
    w = c1 * c2 * c3 - s1 * s2 * s3;
    x = s1 * c2 * c3 + c1 * s2 * s3;
    y = c1 * s2 * c3 + s1 * c2 * s3;
    z = c1 * c2 * s3 - s1 * s2 * c3;
}

Matrix4 Quaternion::createMatrix() const {
    return Matrix4(1.0 - 2.0 * y * y - 2.0 * z * z, 2.0 * x * y + 2.0 * w * z, 2.0 * x * z - 2.0 * w * y, 0.0,
                   2.0 * x * y - 2.0 * w * z, 1.0 - 2.0 * x * x - 2.0 * z * z, 2.0 * y * z + 2.0 * w * x, 0.0,
                   2.0 * x * z + 2.0 * w * y, 2.0 * y * z - 2.0 * w * x, 1.0 - 2.0 * x * x - 2.0 * y * y, 0.0,
                   0.0, 0.0, 0.0, 1.0);
}

void Quaternion::createFromMatrix(const Matrix4& matrix) {
    const double(&m)[4][4] = matrix.m;
    const double trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0.0) {
        // For a unit quaternion's matrix, trace + 1 is 4w^2, so s is 2w, and the off-diagonal
        // differences times r = 1/(4w) give x, y and z.
        const double s = singlePrecisionSqrt(trace + 1.0);
        const double r = 0.5 / s;
        w = s * 0.5;
        x = (m[1][2] - m[2][1]) * r;
        y = (m[2][0] - m[0][2]) * r;
        z = (m[0][1] - m[1][0]) * r;
        return;
    }
    static const int next[3] = {1, 2, 0};
    // Otherwise the component of the largest diagonal entry is solved first, which keeps s away
    // from zero; r is 0 if s is still 0, so nothing divides by it.
    int i = 0;
    if (m[1][1] > m[0][0]) i = 1;
    if (m[2][2] > m[i][i]) i = 2;
    const int j = next[i];
    const int k = next[j];
    const double s = singlePrecisionSqrt(m[i][i] - (m[j][j] + m[k][k]) + 1.0);
    const double r = (s != 0.0) ? 0.5 / s : 0.0;
    double* component[3] = {&x, &y, &z};
    *component[i] = s * 0.5;
    w = (m[j][k] - m[k][j]) * r;
    *component[j] = (m[i][j] + m[j][i]) * r;
    *component[k] = (m[i][k] + m[k][i]) * r;
}

void Quaternion::setFromMatrix(const Matrix4& matrix) {
    // Transposing flips the sign of the off-diagonal differences, so this gives the inverse of the
    // rotation that createFromMatrix gives for the same matrix.
    createFromMatrix(matrix.transpose());
}

Vector3 Quaternion::applyTo(const Vector3& v) const {
    // Rotates v as q v q^-1; for a zero quaternion, Inverse is zero and so is the result.
    const Quaternion rotated = (*this * Quaternion(0, v.x, v.y, v.z)) * Inverse();
    return Vector3(rotated.x, rotated.y, rotated.z);
}

void Quaternion::lookAt(const Vector3&, const Vector3&) {}

double Quaternion::InvSqrt(double n) {
    const float asFloat = static_cast<float>(n);
    uint32_t bits;
    std::memcpy(&bits, &asFloat, sizeof bits);
    // A bit-level first estimate of 1/sqrt(n) in float, refined by the single Newton step on the
    // return line.
    bits = 0x5F3759D5u - (bits >> 1);
    float estimate;
    std::memcpy(&estimate, &bits, sizeof estimate);
    const double y = estimate;
    return y * (1.5 - 0.5 * n * y * y);
}

Quaternion Quaternion::Slerp(double t, const Quaternion& p, const Quaternion& q, bool shortestPath) {
    double cosine = p.Dot(q);
    Quaternion target = q;
    // q and -q give the same rotation; negating the target when the dot product is negative takes
    // the shorter arc.
    if (cosine < 0.0 && shortestPath) {
        cosine = -cosine;
        target = -q;
    }
    // Near-parallel inputs would divide by a sine near 0, so they fall back to a normalised linear
    // blend; for t = 0.5 from the identity to 90 degrees about z, the cosine is about 0.707, the
    // angle about 0.785 and each weight about 0.541.
    if (std::fabs(cosine) < 0.999) {
        const float sine = singlePrecisionSqrt(1.0 - cosine * cosine);
        const float angle = std::atan2(sine, static_cast<float>(cosine));
        const double fromWeight = std::sin(static_cast<float>((1.0 - t) * angle)) / static_cast<double>(sine);
        const double toWeight = std::sin(static_cast<float>(t * angle)) / static_cast<double>(sine);
        return p * fromWeight + target * toWeight;
    }
    Quaternion result = p * (1.0 - t) + target * t;
    result.normalize();
    return result;
}

Quaternion Quaternion::Squad(double t, const Quaternion& p, const Quaternion& a, const Quaternion& b,
                             const Quaternion& q, bool shortestPath) {
    const Quaternion outer = Slerp(t, p, q, shortestPath);
    const Quaternion inner = Slerp(t, a, b, shortestPath);
    // The weight 2t(1 - t) is 0 at both ends, so the curve passes through p and q, and it peaks at
    // 0.5 halfway.
    return Slerp(2.0 * t * (1.0 - t), outer, inner, shortestPath);
}

} // namespace Facet
