// CXForm: the engine's affine transform for ROW vectors. Sixteen floats X[0]..X[15], four rows
// of four: rows 0-2 hold the rotation-and-scale block R in their first three columns, row 3 the
// translation T = (X[12], X[13], X[14]). The fourth float of each row is never read (we keep it
// at 0). A point transforms as p' = p·R + T; directions use p·R.
//
// Products: a·b applies a FIRST, then b (R = Ra·Rb, T = Ta·Rb + Tb).
// L2P transforms map local to parent coordinates: rows 0-2 are the local axes in the parent
// frame (the columns of the matching CMatrix), row 3 the local origin. P2L transforms are their
// inverse: for a rotation the block is the CMatrix itself and T = -(pos·block).
#pragma once

#include "engine/ground/math/byte_order.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/math/vector.h"

class CXForm {
  public:
    float X[16];

    CXForm() = default; // elements undefined

    CXForm operator*(const CXForm& b) const; // this first, then b
    CXForm& operator*=(const CXForm& b);     // this = this·b
    bool operator==(const CXForm& o) const;  // exact, block and T only (12 floats)

    CVector rotate(const CVector& v) const; // v·R, no translation

    // Set-up: each overwrites the block and T.
    void identity();
    void setupTranslate(const CVector& t);
    void setupScale(float s);
    void setupRotX(float a); // each equals the column-vector rotation of the same name applied
    void setupRotY(float a); // to a point: setupRotY(h) turns +z toward +x like a heading
    void setupRotZ(float a);
    void setupLocalToParent(const CVector& pos, const CEulerAngles& e);
    void setupLocalToParent(const CVector& pos, const CMatrix& m);
    void setupLocalToParent(const CVector& pos, const CVector& dir); // local z along dir
    void setupParentToLocal(const CVector& pos, const CEulerAngles& e);
    void setupParentToLocal(const CVector& pos, const CMatrix& m);
    void setupParentToLocal(const CVector& pos, const CVector& dir);

    // Partial changes.
    void noTrans();    // T = 0
    void noRotScale(); // block = identity, T kept
    void noScale();    // block re-orthonormalised from rows 2 and 1, T kept
    void setTrans(const CVector& t);
    void setRotationFromQuat(const CQuat& q); // block = local-to-parent rotation of q, T kept

    CVector extractTrans() const;
    CVector extractPos_L2P() const;
    void extractDirMatrix_L2P(CMatrix* out) const; // out's columns are rows 0-2
    CEulerAngles extractPBH_L2P() const;           // tolerates uniform scale
};

extern const CXForm kXFormIdentity;

CVector operator*(const CVector& p, const CXForm& x); // p·R + T
CVector& operator*=(CVector& p, const CXForm& x);

// result = a·b, block and T only. Every input is read first, so result may be a or b.
void matrixConcatenate(CXForm* result, const CXForm& a, const CXForm& b);
// A block with determinant exactly 0 stops the program ("inverse() - Singular matrix").
CXForm inverse(const CXForm& x);
// t ≤ 0 gives a, t ≥ 1 gives b; between, rotation by slerp and row scales and T linearly.
// Callers pass transforms without zero-length rows.
CXForm xformTween(const CXForm& a, const CXForm& b, float t);

CXForm quat2xform(const CQuat& q); // T = 0
CQuat xform2quat(const CXForm& x);

// File order -> host order, the twelve used floats; the fourth column is left alone.
void SwapBytes(CXForm& x);
void SwapBytesBE(CXForm& x);
template <> inline void FixBytes<CXForm>(CXForm& x) {
    SwapBytes(x);
}
template <> inline void FixBytesBE<CXForm>(CXForm& x) {
    SwapBytesBE(x);
}

// ---------------------------------------------------------------------------------------------
// Inline bodies.

inline CVector operator*(const CVector& p, const CXForm& x) {
    const float* X = x.X;
    return CVector(p.x * X[0] + p.y * X[4] + p.z * X[8] + X[12], p.x * X[1] + p.y * X[5] + p.z * X[9] + X[13],
                   p.x * X[2] + p.y * X[6] + p.z * X[10] + X[14]);
}
inline CVector& operator*=(CVector& p, const CXForm& x) {
    return p = p * x;
}
inline CVector CXForm::rotate(const CVector& p) const {
    return CVector(p.x * X[0] + p.y * X[4] + p.z * X[8], p.x * X[1] + p.y * X[5] + p.z * X[9],
                   p.x * X[2] + p.y * X[6] + p.z * X[10]);
}
inline CVector CXForm::extractTrans() const {
    return CVector(X[12], X[13], X[14]);
}
inline CVector CXForm::extractPos_L2P() const {
    return CVector(X[12], X[13], X[14]);
}
inline void CXForm::setTrans(const CVector& t) {
    X[12] = t.x;
    X[13] = t.y;
    X[14] = t.z;
}
