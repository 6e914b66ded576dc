/*
 * Tests for Matrix4 as a row-major 4×4 of doubles that transforms row vectors, with translation in
 * the last row. Constructors fill row by row, and in a product the left factor applies first. They
 * also cover cofactor determinants of any size, general and affine inverses, and Euler angles in
 * degrees. translation builds matrices through setPosition, and expectMatrixNear compares every
 * element, printing both matrices via describe on failure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "FacetMatrix4.h"

using Facet::Matrix4;
using Facet::Vector3;

namespace {

// Starts from the identity, so only the translation row differs.
Matrix4 translation(double x, double y, double z) {
    Matrix4 m;
    m.setPosition(x, y, z);
    return m;
}

// Turns +x toward +y (row vectors: row 0 is where x goes).
const Matrix4 quarterTurnZ(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

// One line per row, each number from std::to_string with six decimals.
std::string describe(const Matrix4& m) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) text += std::to_string(m.m[i][j]) + (j < 3 ? " " : "\n");
    }
    return text;
}

// A tolerance of 0 demands exact equality, which suits values made only of powers of two.
void expectMatrixNear(const Matrix4& actual, const Matrix4& expected, double tolerance) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(actual.m[i][j], expected.m[i][j], tolerance)
                << "element [" << i << "][" << j << "] of\n"
                << describe(actual) << "expected\n"
                << describe(expected);
        }
    }
}

} // namespace

// Index i lands at row i / 4, column i % 4: 13, at index 12, goes to m[3][0], and transpose moves
// it to m[0][3].
TEST(FacetMatrix4, ConstructorsFillRowByRow) {
    const double values[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const Matrix4 fromNumbers(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const Matrix4 fromArray(values);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(fromNumbers.m[i / 4][i % 4], values[i]) << "index " << i;
        EXPECT_EQ(fromArray.m[i / 4][i % 4], values[i]) << "index " << i;
    }
    EXPECT_EQ(fromNumbers.transpose().m[0][3], 13.0);
    EXPECT_EQ(fromNumbers.transpose().m[3][0], 4.0);
    EXPECT_EQ(fromNumbers.getPosition(), Vector3(13, 14, 15));
    expectMatrixNear(Matrix4(), Matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), 0);
}

// Translation moves a point, while rotateVector leaves (1, 2, 3) as it is. After setScale the
// translation stays: (1, 1, 1) scaled by (2, 3, 4) plus (10, 20, 30) gives (12, 23, 34).
TEST(FacetMatrix4, PointsAreRowVectorsWithTranslationInTheLastRow) {
    const Matrix4 move = translation(10, 20, 30);
    EXPECT_EQ(move * Vector3(1, 2, 3), Vector3(11, 22, 33));
    EXPECT_EQ(move.rotateVector(Vector3(1, 2, 3)), Vector3(1, 2, 3));
    EXPECT_EQ(quarterTurnZ * Vector3(1, 0, 0), Vector3(0, 1, 0));

    Matrix4 scaled = move;
    scaled.setScale(Vector3(2, 3, 4));
    EXPECT_EQ(scaled * Vector3(1, 1, 1), Vector3(12, 23, 34));
}

TEST(FacetMatrix4, LeftFactorOfAProductAppliesFirst) {
    EXPECT_EQ((translation(1, 2, 3) * translation(10, 20, 30)).getPosition(), Vector3(11, 22, 33));
    const Vector3 p(1, 0, 0);
    // Rotated to (0, 1, 0), then moved.
    EXPECT_EQ((quarterTurnZ * translation(10, 0, 0)) * p, Vector3(10, 1, 0));
    // Moved to (11, 0, 0), then rotated.
    EXPECT_EQ((translation(10, 0, 0) * quarterTurnZ) * p, Vector3(0, 11, 0));
}

// n of 0 or below gives 0, and n of 1 gives the element itself. 2×2: 3·6 − 8·4 = −14. 3×3 along
// the first row: 2·(12 − 2) + 1·(4 − 0) = 24.
TEST(FacetMatrix4, DeterminantsByExpansionAlongTheFirstRow) {
    const double a1[] = {7};
    const double a2[][2] = {{3, 8}, {4, 6}};
    const double a3[][3] = {{2, -1, 0}, {1, 3, 2}, {0, 1, 4}};
    const double a5[][5] = {
        {2, 1, 0, 0, 3}, {1, 3, 1, 0, 0}, {0, 1, 4, 1, 0}, {0, 0, 1, 5, 1}, {1, 0, 0, 1, 6}};
    const double* rows1[] = {a1};
    const double* rows2[] = {a2[0], a2[1]};
    const double* rows3[] = {a3[0], a3[1], a3[2]};
    const double* rows5[] = {a5[0], a5[1], a5[2], a5[3], a5[4]};
    struct Case {
        const double* const* rows;
        int n;
        double expected;
    } cases[] = {
        {rows1, 0, 0}, {rows1, -3, 0}, {rows1, 1, 7}, {rows2, 2, -14}, {rows3, 3, 24}, {rows5, 5, 340},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Matrix4::generalDeterminant(c.rows, c.n), c.expected) << "n = " << c.n;

    EXPECT_EQ(Matrix4(1, 2, 3, 4, 5, 6, 7, 8, 2, 6, 4, 8, 3, 1, 1, 2).determinant(), 72.0);
}

// Diagonal reciprocals, and translation −(1/2, 2/4, 3/8) = (−0.5, −0.5, −0.375). All are exact in
// binary, so the tolerance is 0.
TEST(FacetMatrix4, InverseUndoesTheTransform) {
    const Matrix4 scaleAndMove(2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 1, 2, 3, 1);
    const Matrix4 expected(0.5, 0, 0, 0, 0, 0.25, 0, 0, 0, 0, 0.125, 0, -0.5, -0.5, -0.375, 1);
    expectMatrixNear(scaleAndMove.inverse(), expected, 0);

    // The determinant is 72, not zero, so the inverse exists and both products must round to the
    // identity.
    const Matrix4 general(1, 2, 3, 4, 5, 6, 7, 8, 2, 6, 4, 8, 3, 1, 1, 2);
    expectMatrixNear(general * general.inverse(), Matrix4(), 1e-12);
    expectMatrixNear(general.inverse() * general, Matrix4(), 1e-12);
}

// Here the translation (1, 2, 3) sits in the last column and is undone there: −(1/2, 2/4, 3/8).
TEST(FacetMatrix4, InverseAffineReadsTheTranslationFromTheLastColumn) {
    const Matrix4 columnForm(2, 0, 0, 1, 0, 4, 0, 2, 0, 0, 8, 3, 0, 0, 0, 1);
    const Matrix4 expected(0.5, 0, 0, -0.5, 0, 0.25, 0, -0.5, 0, 0, 0.125, -0.375, 0, 0, 0, 1);
    expectMatrixNear(columnForm.inverseAffine(), expected, 0);

    // The engine's own transforms keep the translation in the last row, which is not read.
    Matrix4 rowForm;
    // A translation in the last row is ignored, so the result is the identity.
    rowForm.m[3][0] = 5;
    expectMatrixNear(rowForm.inverseAffine(), Matrix4(), 0);
}

// Negative angles wrap into 0 to 360 (−30 about y reads 330). The x angle is then negated, so x 30
// reads −30 and x −30 reads −330, and a zero x comes out as −0.0.
TEST(FacetMatrix4, EulerAnglesInDegreesWithXNegated) {
    const double c30 = std::cos(M_PI / 6);
    struct Case {
        const char* name;
        Matrix4 m;
        double ax, ay, az;
    } cases[] = {
        {"identity", Matrix4(), -0.0, 0, 0},
        {"y -30", Matrix4(c30, 0, -0.5, 0, 0, 1, 0, 0, 0.5, 0, c30, 0, 0, 0, 0, 1), -0.0, 330, 0},
        {"y +30", Matrix4(c30, 0, 0.5, 0, 0, 1, 0, 0, -0.5, 0, c30, 0, 0, 0, 0, 1), -0.0, 30, 0},
        {"z 30", Matrix4(c30, -0.5, 0, 0, 0.5, c30, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), -0.0, 0, 30},
        {"z -30", Matrix4(c30, 0.5, 0, 0, -0.5, c30, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), -0.0, 0, 330},
        {"x 30", Matrix4(1, 0, 0, 0, 0, c30, -0.5, 0, 0, 0.5, c30, 0, 0, 0, 0, 1), -30, 0, 0},
        {"x -30", Matrix4(1, 0, 0, 0, 0, c30, 0.5, 0, 0, -0.5, c30, 0, 0, 0, 0, 1), -330, 0, 0},
        // Looking straight along x: the x angle is dropped and z comes from row 1.
        {"gimbal", Matrix4(0, 0, 1, 0, 0.5, c30, 0, 0, -c30, 0.5, 0, 0, 0, 0, 0, 1), -0.0, 90, 30},
    };
    for (const Case& c : cases) {
        // Seeded with 1 so an output that is never written shows up.
        double ax = 1, ay = 1, az = 1;
        c.m.getEulerAngles(&ax, &ay, &az);
        EXPECT_NEAR(ax, c.ax, 1e-4) << c.name;
        EXPECT_NEAR(ay, c.ay, 1e-4) << c.name;
        EXPECT_NEAR(az, c.az, 1e-4) << c.name;
        // Expected values of −0.0 compare equal to 0, so the sign is checked on its own.
        if (c.ax == 0) {
            EXPECT_TRUE(std::signbit(ax)) << c.name << ": ax is " << ax;
        }
    }
}
