// CMatrix: the 3×3 rotation used with COLUMN vectors (v' = M·v). Nine floats stored row by row:
//   row 0 = (m0, m1, m2), row 1 = (m3, m4, m5), row 2 = (m6, m7, m8).
// Its columns are the object's local axes in the parent frame: column 0 (m0, m3, m6) right,
// column 1 (m1, m4, m7) up, column 2 (m2, m5, m8) forward. Body to parent is M·v, parent to body
// Mᵀ·v. (CXForm, by contrast, transforms row vectors: its rows are these columns.)
#pragma once

#include "engine/ground/math/byte_order.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/math/vector.h"

class CMatrix {
  public:
    float m0, m1, m2, m3, m4, m5, m6, m7, m8;

    CMatrix() = default; // elements undefined
    constexpr CMatrix(float a0, float a1, float a2, float a3, float a4, float a5, float a6, float a7, float a8)
        : m0(a0), m1(a1), m2(a2), m3(a3), m4(a4), m5(a5), m6(a6), m7(a7), m8(a8) {}

    void identity();
    void transpose(); // in place

    // Ry(heading)·Rx(pitch)·Rz(bank).
    void genMatrix(const CEulerAngles& e);
    // In place; a determinant of exactly 0 stops the program ("CMatrix::invert - Singular matrix").
    void invert();
    // The angles of a pure rotation; at pitch ±π/2 bank is 0 and heading absorbs it.
    CEulerAngles extractPBH() const;

    // First failing test of: unit rows, unit columns, orthogonal rows (tolerance 0.01).
    bool isBadRotMatrix() const;
    bool isMirrored() const;                 // determinant below 0
    bool operator==(const CMatrix& o) const; // exact, element by element; NaN is unequal
    // Each row's dot product with the other's same row is at least 1 - tolerance (a closeness
    // test for rotations: it compares nothing else).
    bool isEqualToWithinTolerance(const CMatrix& o, float tolerance) const;

    // Forward column = dir as given (unnormalised), right column horizontal; a nearly vertical
    // dir gets right = (1, 0, 0) and up = (0, 0, -dir.y).
    void setupToLookInDirection(const CVector& dir);

    void fromQuatL2P(const CQuat& q); // a non-unit q is normalised implicitly
    CQuat toQuatL2P() const;

    CVector xformB2I(const CVector& v) const; // M·v
    CVector xformI2B(const CVector& v) const; // Mᵀ·v
    CVector getBodyXAxisInInertialSpace() const { return CVector(m0, m3, m6); }
    CVector getBodyYAxisInInertialSpace() const { return CVector(m1, m4, m7); }
    CVector getBodyZAxisInInertialSpace() const { return CVector(m2, m5, m8); }
};

extern const CMatrix kMatrixIdentity;

CMatrix GenMatrix(const CEulerAngles& e);
// result = a·b (b acts first on a column vector, then a). Every input is read before the result
// is written, so result may be a or b.
void matrixConcatonate(CMatrix* result, const CMatrix& a, const CMatrix& b);

// File order -> host order, all nine elements (see byte_order.h).
void SwapBytes(CMatrix& m);
void SwapBytesBE(CMatrix& m);
template <> inline void FixBytes<CMatrix>(CMatrix& m) {
    SwapBytes(m);
}
template <> inline void FixBytesBE<CMatrix>(CMatrix& m) {
    SwapBytesBE(m);
}

// ---------------------------------------------------------------------------------------------
// Inline bodies.

inline CVector CMatrix::xformB2I(const CVector& v) const {
    return CVector(m0 * v.x + m1 * v.y + m2 * v.z, m3 * v.x + m4 * v.y + m5 * v.z, m6 * v.x + m7 * v.y + m8 * v.z);
}
inline CVector CMatrix::xformI2B(const CVector& v) const {
    return CVector(m0 * v.x + m3 * v.y + m6 * v.z, m1 * v.x + m4 * v.y + m7 * v.z, m2 * v.x + m5 * v.y + m8 * v.z);
}
