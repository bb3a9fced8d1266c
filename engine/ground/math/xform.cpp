// CXForm: set-ups, products, inversion, angle extraction, tweening and the quaternion
// conversions.
#include "engine/ground/math/xform.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/scalar_helpers.h"

// Builds and combines affine transforms that act on row vectors. setRows writes all sixteen floats
// at once, so an object with undefined elements is fully defined after it. A CMatrix goes in by
// rows for parent-to-local and by columns for local-to-parent, and the two directions of a
// rotation differ in just that choice. Inversion and tweening build on the same helpers, the tween
// by way of quaternions. Functions that keep the translation read it from the object, so it must
// be set before they run.
static constexpr CXForm makeIdentity() {
    CXForm x{};
    x.X[0] = x.X[5] = x.X[10] = 1.0f;
    return x;
}
constinit const CXForm kXFormIdentity = makeIdentity();

// Rows 0-2 of the block and T, keeping the unused fourth column at 0.
static void setRows(CXForm& x, const CVector& r0, const CVector& r1, const CVector& r2, const CVector& t) {
    float* X = x.X;
    X[0] = r0.x, X[1] = r0.y, X[2] = r0.z, X[3] = 0.0f;
    X[4] = r1.x, X[5] = r1.y, X[6] = r1.z, X[7] = 0.0f;
    X[8] = r2.x, X[9] = r2.y, X[10] = r2.z, X[11] = 0.0f;
    X[12] = t.x, X[13] = t.y, X[14] = t.z, X[15] = 0.0f;
}
static CVector row(const CXForm& x, int i) {
    return CVector(x.X[4 * i], x.X[4 * i + 1], x.X[4 * i + 2]);
}

// Block = m as it stands (not transposed): the parent-to-local rotation of m's frame.
static void setBlockFromMatrix(CXForm& x, const CMatrix& m, const CVector& t) {
    setRows(x, CVector(m.m0, m.m1, m.m2), CVector(m.m3, m.m4, m.m5), CVector(m.m6, m.m7, m.m8), t);
}
// Rows = m's columns: the local-to-parent rotation of m's frame.
static void setBlockFromMatrixColumns(CXForm& x, const CMatrix& m, const CVector& t) {
    setRows(x, m.getBodyXAxisInInertialSpace(), m.getBodyYAxisInInertialSpace(), m.getBodyZAxisInInertialSpace(), t);
}

void matrixConcatenate(CXForm* result, const CXForm& a, const CXForm& b) {
    const float* A = a.X;
    const float* B = b.X;
    // The product is gathered in a local and copied out last, because operator*= passes one object
    // as both result and a. Writing in place would overwrite A[4 * i] before columns 1 and 2 had
    // used it.
    CXForm r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            r.X[4 * i + j] = A[4 * i] * B[j] + A[4 * i + 1] * B[4 + j] + A[4 * i + 2] * B[8 + j];
        r.X[4 * i + 3] = 0.0f;
    }
    // a's translation goes through b's block like a direction, then gains b's translation. If a
    // moves by (1, 0, 0) and b scales by 2 and moves by (0, 5, 0), the result is (2, 5, 0).
    for (int j = 0; j < 3; ++j)
        r.X[12 + j] = A[12] * B[j] + A[13] * B[4 + j] + A[14] * B[8 + j] + B[12 + j];
    r.X[15] = 0.0f;
    *result = r;
}

CXForm CXForm::operator*(const CXForm& b) const {
    CXForm r;
    matrixConcatenate(&r, *this, b);
    return r;
}

CXForm& CXForm::operator*=(const CXForm& b) {
    matrixConcatenate(this, *this, b);
    return *this;
}

// Any NaN among the twelve floats makes the result false, even against the same object, while 0
// and -0 count as equal.
bool CXForm::operator==(const CXForm& o) const {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            if (!(X[4 * i + j] == o.X[4 * i + j]))
                return false;
    return true;
}

void CXForm::identity() {
    *this = kXFormIdentity;
}

void CXForm::setupTranslate(const CVector& t) {
    *this = kXFormIdentity;
    setTrans(t);
}

void CXForm::setupScale(float s) {
    setRows(*this, CVector(s, 0, 0), CVector(0, s, 0), CVector(0, 0, s), vzero);
}

// At a = π/2 row 2 becomes (0, -1, 0), so +z turns toward -y, as a positive pitch does.
void CXForm::setupRotX(float a) {
    float c = mathf::cos(a), s = mathf::sin(a);
    setRows(*this, CVector(1, 0, 0), CVector(0, c, s), CVector(0, -s, c), vzero);
}

void CXForm::setupRotY(float a) {
    float c = mathf::cos(a), s = mathf::sin(a);
    setRows(*this, CVector(c, 0, -s), CVector(0, 1, 0), CVector(s, 0, c), vzero);
}

void CXForm::setupRotZ(float a) {
    float c = mathf::cos(a), s = mathf::sin(a);
    setRows(*this, CVector(c, s, 0), CVector(-s, c, 0), CVector(0, 0, 1), vzero);
}

void CXForm::setupLocalToParent(const CVector& pos, const CEulerAngles& e) {
    setBlockFromMatrixColumns(*this, GenMatrix(e), pos);
}

void CXForm::setupLocalToParent(const CVector& pos, const CMatrix& m) {
    setBlockFromMatrixColumns(*this, m, pos);
}

void CXForm::setupLocalToParent(const CVector& pos, const CVector& dir) {
    CMatrix m;
    m.setupToLookInDirection(dir);
    setBlockFromMatrixColumns(*this, m, pos);
}

// Block = m, T = -(pos·block).
static void setParentToLocal(CXForm& x, const CVector& pos, const CMatrix& m) {
    setBlockFromMatrix(x, m, vzero);
    const float* X = x.X;
    x.X[12] = -(pos.x * X[0] + pos.y * X[4] + pos.z * X[8]);
    x.X[13] = -(pos.x * X[1] + pos.y * X[5] + pos.z * X[9]);
    x.X[14] = -(pos.x * X[2] + pos.y * X[6] + pos.z * X[10]);
}

void CXForm::setupParentToLocal(const CVector& pos, const CEulerAngles& e) {
    setParentToLocal(*this, pos, GenMatrix(e));
}

void CXForm::setupParentToLocal(const CVector& pos, const CMatrix& m) {
    setParentToLocal(*this, pos, m);
}

void CXForm::setupParentToLocal(const CVector& pos, const CVector& dir) {
    CMatrix m;
    m.setupToLookInDirection(dir);
    setParentToLocal(*this, pos, m);
}

void CXForm::noTrans() {
    X[12] = X[13] = X[14] = 0.0f;
}

void CXForm::noRotScale() {
    setRows(*this, kUnitVectorX, kUnitVectorY, kUnitVectorZ, extractTrans());
}

// Row 0 is never read: x is rebuilt as y × z, so a mirrored block comes out right-handed. Row 2
// keeps its direction and row 1 gives way if the two are not perpendicular. If row 1 is zero or
// parallel to row 2, x and y both end as zero rows.
void CXForm::noScale() {
    CVector z = row(*this, 2);
    z.normalize();
    CVector x = row(*this, 1).crossProduct(z);
    x.normalize();
    CVector y = z.crossProduct(x);
    setRows(*this, x, y, z, extractTrans());
}

// The whole block is replaced, so any scale it held is lost; xformTween multiplies its scale in
// afterwards for this reason.
void CXForm::setRotationFromQuat(const CQuat& q) {
    CMatrix m;
    m.fromQuatL2P(q);
    setBlockFromMatrixColumns(*this, m, extractTrans());
}

void CXForm::extractDirMatrix_L2P(CMatrix* out) const {
    *out = CMatrix(X[0], X[4], X[8], X[1], X[5], X[9], X[2], X[6], X[10]);
}

// A zero length yields 0 instead of a division by zero, so the scaled elements become 0 rather
// than infinite or NaN.
static float reciprocalLength(float a, float b, float c) {
    float len = mathf::sqrt(a * a + b * b + c * c);
    return len > 0.0f ? 1.0f / len : 0.0f;
}

CEulerAngles CXForm::extractPBH_L2P() const {
    float s0 = reciprocalLength(X[0], X[4], X[8]);
    float s1 = reciprocalLength(X[1], X[5], X[9]);
    float s2 = reciprocalLength(X[2], X[6], X[10]);
    // Row 2 is the forward axis, and its y is negative when looking down, hence the minus. With
    // uniform scale 2 and a pitch of π/6, X[9] is -1 and s1 is 0.5, so s is 0.5 and asin returns
    // π/6.
    float s = -X[9] * s1; // sine of pitch
    float c, pitch;
    // The clamps also keep a sine that rounding pushed past 1 away from asin and the square root.
    if (s < -0.99999f) {
        pitch = -kHalfPi;
        c = 0.0f;
    } else if (s > 0.99999f) {
        pitch = kHalfPi;
        c = 0.0f;
    } else {
        c = mathf::sqrt(1.0f - s * s);
        pitch = mathf::asin(s);
    }
    // Looking straight up or down, heading and bank turn about the same axis and X[8] and X[10]
    // vanish. The whole turn is then read from row 0 as heading, with bank 0.
    if (c < 1e-7f)
        return CEulerAngles(pitch, mathf::atan2(-X[2] * s2, X[0] * s0), 0.0f);
    // Bank needs no reciprocal length: X[1] and X[5] share a column, so their common scale cancels
    // in atan2.
    return CEulerAngles(pitch, mathf::atan2(X[8] * s0, X[10] * s2), mathf::atan2(X[1], X[5]));
}

CXForm inverse(const CXForm& x) {
    const float* X = x.X;
    float det =
        X[0] * (X[5] * X[10] - X[6] * X[9]) - X[1] * (X[4] * X[10] - X[6] * X[8]) + X[2] * (X[4] * X[9] - X[5] * X[8]);
    if (det == 0.0f) {
        debugPrintf("Singular matrix\n");
        debugPrintf("m1=%f,m2=%f,m3=%f\n", X[0], X[4], X[8]);
        debugPrintf("m4=%f,m5=%f,m6=%f\n", X[1], X[5], X[9]);
        debugPrintf("m7=%f,m8=%f,m9=%f\n", X[2], X[6], X[10]);
        debugPrintf("tx=%f,ty=%f,tz=%f\n", X[12], X[13], X[14]);
        GTFO("inverse() - Singular matrix");
    }
    // The block's inverse is its adjugate over det (the CMatrix::invert formulas on the rows).
    CMatrix block(X[0], X[1], X[2], X[4], X[5], X[6], X[8], X[9], X[10]);
    float k = 1.0f / det;
    CMatrix inv((block.m4 * block.m8 - block.m5 * block.m7) * k, -(block.m1 * block.m8 - block.m2 * block.m7) * k,
                (block.m1 * block.m5 - block.m2 * block.m4) * k, -(block.m3 * block.m8 - block.m5 * block.m6) * k,
                (block.m0 * block.m8 - block.m2 * block.m6) * k, -(block.m0 * block.m5 - block.m2 * block.m3) * k,
                (block.m3 * block.m7 - block.m4 * block.m6) * k, -(block.m0 * block.m7 - block.m1 * block.m6) * k,
                (block.m0 * block.m4 - block.m1 * block.m3) * k);
    CXForm r;
    setBlockFromMatrix(r, inv, vzero);
    // The product adds r's translation too, so r must still hold zero there. For scale 2 and
    // translation (4, 0, 0) the inverse scales by 0.5 and moves by (-2, 0, 0), taking 6 back to 1.
    CVector t = -(x.extractTrans() * r);
    r.setTrans(t);
    return r;
}

CXForm quat2xform(const CQuat& q) {
    CXForm x;
    // Must come first: setRotationFromQuat copies the existing translation, which is undefined in
    // a new CXForm.
    x.setTrans(vzero);
    x.setRotationFromQuat(q);
    return x;
}

CQuat xform2quat(const CXForm& x) {
    CMatrix m;
    x.extractDirMatrix_L2P(&m);
    return m.toQuatL2P();
}

CXForm xformTween(const CXForm& a, const CXForm& b, float t) {
    if (t <= 0.0f)
        return a;
    if (t >= 1.0f)
        return b;
    // Row lengths are divided out so that the quaternions see pure rotations, and are blended
    // separately. A zero-length row would give 0/0 here.
    float sa[3], sb[3];
    CXForm na = a, nb = b;
    for (int i = 0; i < 3; ++i) {
        sa[i] = row(a, i).length();
        sb[i] = row(b, i).length();
        for (int j = 0; j < 3; ++j) {
            na.X[4 * i + j] /= sa[i];
            nb.X[4 * i + j] /= sb[i];
        }
    }
    CQuat q = slerp(xform2quat(na), xform2quat(nb), t);
    CXForm r;
    r.setTrans(a.extractTrans() * (1.0f - t) + b.extractTrans() * t);
    r.setRotationFromQuat(q);
    for (int i = 0; i < 3; ++i) {
        // Row lengths 1 and 3 at t = 0.25 give 1.5.
        float scale = sa[i] + t * (sb[i] - sa[i]);
        for (int j = 0; j < 3; ++j)
            r.X[4 * i + j] *= scale;
    }
    return r;
}

void SwapBytes(CXForm& x) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            SwapBytes(x.X[4 * i + j]);
}
void SwapBytesBE(CXForm& x) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            SwapBytesBE(x.X[4 * i + j]);
}
