/*
 * Implements the 4 x 4 transform's arithmetic: vector and matrix products, transpose, determinant,
 * a full and an affine inverse, and Euler angles. The determinant and both inverses go through
 * generalDeterminant, which expands along the first row and recurses on minors. invertByCofactors
 * builds each cofactor from a minor's determinant and divides it by the whole determinant.
 */
#include "FacetMatrix4.h"

#include <cmath>
#include <vector>

namespace Facet {

namespace {

// One inversion by cofactors for both the 4 x 4 and the affine 3 x 3 case: out[i * n + j] is the
// cofactor of element (j, i) divided by the determinant.
void invertByCofactors(const double* const* rows, int n, double* out) {
    const double det = Matrix4::generalDeterminant(rows, n);
    // Holds the current minor; its rows stay 3 wide even for n == 3, where only the 2 x 2 corner
    // is filled and read.
    double cells[3][3];
    const double* minorRows[3] = {cells[0], cells[1], cells[2]};
    for (int row = 0; row < n; ++row) {
        for (int column = 0; column < n; ++column) {
            int r = 0;
            for (int i = 0; i < n; ++i) {
                if (i == row) continue;
                int c = 0;
                for (int j = 0; j < n; ++j) {
                    if (j != column) cells[r][c++] = rows[i][j];
                }
                ++r;
            }
            // Checkerboard sign: (0, 0) is +, (0, 1) is -, (1, 1) is +.
            const double sign = ((row + column) % 2 == 0) ? 1.0 : -1.0;
            // Storing at [column][row] transposes the cofactors, which gives the adjugate; the
            // cofactor of (0, 1) lands at out[1 * n + 0].
            out[column * n + row] = sign * Matrix4::generalDeterminant(minorRows, n - 1) / det;
        }
    }
}

} // namespace

Matrix4::Matrix4(double m00, double m01, double m02, double m03, double m10, double m11, double m12,
                 double m13, double m20, double m21, double m22, double m23, double m30, double m31,
                 double m32, double m33)
    : m{{m00, m01, m02, m03}, {m10, m11, m12, m13}, {m20, m21, m22, m23}, {m30, m31, m32, m33}} {}

Matrix4::Matrix4(const double* values) {
    // Index i goes to row i / 4, column i % 4, so values[6] becomes m[1][2].
    for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = values[i];
}

void Matrix4::identity() {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) m[i][j] = (i == j) ? 1.0 : 0.0;
    }
}

Vector3 Matrix4::rotateVector(const Vector3& v) const {
    // Row vector times the block: each output coordinate is v dotted with one column, e.g. x' = v
    // . (m[0][0], m[1][0], m[2][0]).
    return Vector3(v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0],
                   v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
                   v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]);
}

Vector3 Matrix4::operator*(const Vector3& v) const {
    // As rotateVector, plus the last row, which holds the translation.
    return Vector3(v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0] + m[3][0],
                   v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1] + m[3][1],
                   v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2] + m[3][2]);
}

Matrix4 Matrix4::operator*(const Matrix4& other) const {
    Matrix4 result;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Row i of this matrix dotted with column j of the other.
            result.m[i][j] = m[i][0] * other.m[0][j] + m[i][1] * other.m[1][j] + m[i][2] * other.m[2][j] +
                             m[i][3] * other.m[3][j];
        }
    }
    return result;
}

Matrix4 Matrix4::transpose() const {
    Matrix4 result;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) result.m[i][j] = m[j][i];
    }
    return result;
}

Matrix4 Matrix4::inverse() const {
    const double* rows[4] = {m[0], m[1], m[2], m[3]};
    Matrix4 result;
    // The result's 16 numbers are contiguous, so they are written as one flat array.
    invertByCofactors(rows, 4, &result.m[0][0]);
    return result;
}

Matrix4 Matrix4::inverseAffine() const {
    const double* rows[3] = {m[0], m[1], m[2]};
    double inverted[9];
    invertByCofactors(rows, 3, inverted);
    // Starts as the identity, which is how the last row stays (0, 0, 0, 1).
    Matrix4 result;
    for (int i = 0; i < 3; ++i) {
        const double* r = &inverted[i * 3];
        for (int j = 0; j < 3; ++j) result.m[i][j] = r[j];
        // The new translation is minus the inverted block applied to the original column 3 of rows
        // 0 to 2.
        result.m[i][3] = -(r[0] * m[0][3] + r[1] * m[1][3] + r[2] * m[2][3]);
    }
    return result;
}

double Matrix4::determinant() const {
    const double* rows[4] = {m[0], m[1], m[2], m[3]};
    return generalDeterminant(rows, 4);
}

double Matrix4::generalDeterminant(const double* const* rows, int n) {
    // Base cases end the recursion; n == 2 is the cross product of the diagonals.
    if (n < 1) return 0.0;
    if (n == 1) return rows[0][0];
    if (n == 2) return rows[0][0] * rows[1][1] - rows[1][0] * rows[0][1];

    const int size = n - 1;
    // The engine's own matrices need minors of at most 3 x 3; larger ones go to the heap.
    double localCells[9];
    const double* localRows[3];
    std::vector<double> heapCells;
    std::vector<const double*> heapRows;
    double* cells = localCells;
    const double** minorRows = localRows;
    // For n == 4 the minors are 3 x 3 and fit the stack buffers; only n >= 5 allocates.
    if (size > 3) {
        heapCells.resize(static_cast<size_t>(size) * size);
        heapRows.resize(size);
        cells = heapCells.data();
        minorRows = heapRows.data();
    }
    // Each minor row points into the flat buffer, size numbers apart.
    for (int r = 0; r < size; ++r) minorRows[r] = cells + r * size;

    double det = 0.0;
    for (int column = 0; column < n; ++column) {
        // The minor of element (0, column): rows 1 to n - 1 with that column left out. Each
        // recursive call has its own buffers, so refilling cells for the next column is harmless.
        for (int r = 1; r < n; ++r) {
            double* out = cells + (r - 1) * size;
            for (int c = 0; c < n; ++c) {
                if (c != column) *out++ = rows[r][c];
            }
        }
        const double sign = (column % 2 == 0) ? 1.0 : -1.0;
        det += sign * rows[0][column] * generalDeterminant(minorRows, size);
    }
    return det;
}

void Matrix4::getEulerAngles(double* ax, double* ay, double* az) const {
    // Degrees per radian, 180 / pi.
    const double toDegrees = 57.2957795;
    // y comes from m[0][2] alone, so before wrapping it lies within [-90, 90] degrees.
    const double yRadians = std::asin(m[0][2]);
    const float c = std::cos(static_cast<float>(yRadians));
    double xRadians;
    double zRadians;
    // Near y = +-90 degrees, cos y is about zero and x and z cannot be told apart; x is then 0 and
    // z takes the whole rotation from row 1.
    if (std::fabs(c) > 0.005) {
        xRadians = std::atan2(static_cast<float>(-m[1][2] / c), static_cast<float>(m[2][2] / c));
        zRadians = std::atan2(static_cast<float>(-m[0][1] / c), static_cast<float>(m[0][0] / c));
    } else {
        xRadians = 0.0;
        zRadians = std::atan2(static_cast<float>(m[1][0]), static_cast<float>(m[1][1]));
    }
    // Degrees brought into [0, 360) by one turn, then the magnitude; x is reported negated.
    auto wrapped = [toDegrees](double radians) {
        double degrees = radians * toDegrees;
        // One turn added to a negative angle: -30 degrees becomes 330.
        if (degrees < 0) degrees += 360.0;
        return std::fabs(degrees);
    };
    *ax = -wrapped(xRadians);
    *ay = wrapped(yRadians);
    *az = wrapped(zRadians);
}

} // namespace Facet
