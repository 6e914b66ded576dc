// A 4 x 4 transform of 64-bit numbers for entities, cameras, bones and the renderer. Points are row
// vectors multiplied on the left, so the translation lives in the last row and in a product A * B
// the left matrix applies first.
#pragma once

#include "FacetVector3.h"

namespace Facet {

class Matrix4 {
public:
    Matrix4() { identity(); }
    // Row by row: the first four numbers are row 0.
    Matrix4(double m00, double m01, double m02, double m03, double m10, double m11, double m12, double m13,
            double m20, double m21, double m22, double m23, double m30, double m31, double m32, double m33);
    // Sixteen numbers, row by row.
    explicit Matrix4(const double* values);

    void identity();

    void setPosition(double x, double y, double z) {
        m[3][0] = x;
        m[3][1] = y;
        m[3][2] = z;
    }
    Vector3 getPosition() const { return Vector3(m[3][0], m[3][1], m[3][2]); }
    // Writes the diagonal only; the rest of the matrix is kept.
    void setScale(const Vector3& scale) {
        m[0][0] = scale.x;
        m[1][1] = scale.y;
        m[2][2] = scale.z;
    }

    // v through the upper-left 3 x 3 block, without the translation.
    Vector3 rotateVector(const Vector3& v) const;
    // v as the point (x, y, z, 1); there is no division by a fourth coordinate.
    Vector3 operator*(const Vector3& v) const;
    Matrix4 operator*(const Matrix4& other) const;

    Matrix4 transpose() const;
    // The full inverse by cofactors; a singular matrix is not detected (the division is carried out).
    Matrix4 inverse() const;
    // Inverts the matrix as an affine transform whose translation is in the last column; the last
    // row is not read and the result's last row is (0, 0, 0, 1).
    Matrix4 inverseAffine() const;
    double determinant() const;
    // Determinant of an n x n matrix given as n row pointers, by expansion along the first row;
    // 0 when n < 1.
    static double generalDeterminant(const double* const* rows, int n);

    // Pitch, yaw and roll in degrees: ay and az in [0, 360), ax the negated x angle in (-360, 0].
    void getEulerAngles(double* ax, double* ay, double* az) const;

    double m[4][4];
};

} // namespace Facet
