// CMatrix: set-up from angles and directions, inversion, angle extraction, sanity tests and the
// quaternion conversions.
#include "engine/ground/math/matrix.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/scalar_helpers.h"

#include <initializer_list>

// Builds, checks and reads back 3×3 matrices, most of the code assuming a pure rotation. Angles, a
// direction or a quaternion overwrite all nine elements, and extractPBH and toQuatL2P recover
// angles or a quaternion by relying on the layout that genMatrix and fromQuatL2P produce. Those
// two readers do not check their input; isBadRotMatrix and isMirrored are the tests for that.
// invert accepts general matrices, while transpose inverts a pure rotation without a division.
constinit const CMatrix kMatrixIdentity(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);

void CMatrix::identity() {
    *this = kMatrixIdentity;
}

void CMatrix::transpose() {
    float t = m1;
    m1 = m3;
    m3 = t;
    t = m2;
    m2 = m6;
    m6 = t;
    t = m5;
    m5 = m7;
    m7 = t;
}

// The three rotations multiplied out. extractPBH depends on this layout: m5 holds pitch alone, and
// m2, m8 and m3, m4 share the factor cp. With heading π/2 and the rest 0, the forward column
// becomes (1, 0, 0).
void CMatrix::genMatrix(const CEulerAngles& e) {
    float sp = mathf::sin(e.pitch), cp = mathf::cos(e.pitch);
    float sb = mathf::sin(e.bank), cb = mathf::cos(e.bank);
    float sh = mathf::sin(e.heading), ch = mathf::cos(e.heading);
    m0 = ch * cb + sh * sp * sb;
    m1 = -ch * sb + sh * sp * cb;
    m2 = sh * cp;
    m3 = sb * cp;
    m4 = cb * cp;
    m5 = -sp;
    m6 = -sh * cb + ch * sp * sb;
    m7 = sh * sb + ch * sp * cb;
    m8 = ch * cp;
}

CMatrix GenMatrix(const CEulerAngles& e) {
    CMatrix m;
    m.genMatrix(e);
    return m;
}

static float determinant3(float a0, float a1, float a2, float a3, float a4, float a5, float a6, float a7, float a8) {
    return a0 * (a4 * a8 - a5 * a7) - a1 * (a3 * a8 - a5 * a6) + a2 * (a3 * a7 - a4 * a6);
}

void CMatrix::invert() {
    float det = determinant3(m0, m1, m2, m3, m4, m5, m6, m7, m8);
    // The rows are printed before the stop so that the log shows which matrix failed.
    if (det == 0.0f) {
        debugPrintf("%f,%f,%f\n", m0, m1, m2);
        debugPrintf("%f,%f,%f\n", m3, m4, m5);
        debugPrintf("%f,%f,%f\n", m6, m7, m8);
        GTFO("CMatrix::invert - Singular matrix");
    }
    float k = 1.0f / det;
    // The cofactors need the original elements while the members are being overwritten, hence the
    // copy.
    CMatrix o = *this;
    m0 = (o.m4 * o.m8 - o.m5 * o.m7) * k;
    m1 = -(o.m1 * o.m8 - o.m2 * o.m7) * k;
    m2 = (o.m1 * o.m5 - o.m2 * o.m4) * k;
    m3 = -(o.m3 * o.m8 - o.m5 * o.m6) * k;
    m4 = (o.m0 * o.m8 - o.m2 * o.m6) * k;
    m5 = -(o.m0 * o.m5 - o.m2 * o.m3) * k;
    m6 = (o.m3 * o.m7 - o.m4 * o.m6) * k;
    m7 = -(o.m0 * o.m7 - o.m1 * o.m6) * k;
    m8 = (o.m0 * o.m4 - o.m1 * o.m3) * k;
}

CEulerAngles CMatrix::extractPBH() const {
    float s = -m5; // sine of pitch
    float c, pitch;
    // Rounding can push s slightly past ±1, where the square root and asin give NaN. The limit
    // snaps pitches within about 0.26 degrees of vertical to exactly ±π/2.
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
    // With cos(pitch) at 0 the elements used below vanish, and m0 and m6 hold just a combined
    // angle. At pitch π/2, heading 0.5 and bank 0.2 come back as heading 0.3; at -π/2 they come
    // back as 0.7.
    if (c <= 1e-7f) // gimbal lock: heading takes the bank
        return CEulerAngles(pitch, mathf::atan2(-m6, m0), 0.0f);
    // Both atan2 pairs carry the same positive factor cos(pitch), which cancels, so no division is
    // needed.
    return CEulerAngles(pitch, mathf::atan2(m2, m8), mathf::atan2(m3, m4));
}

// Squared lengths are compared, so a length may be off by about 0.005. A reflection passes, since
// its axes are still unit and perpendicular; isMirrored tells it apart.
bool CMatrix::isBadRotMatrix() const {
    const float tol = 0.01f;
    auto off = [tol](float lenSq) { return std::fabs(lenSq - 1.0f) > tol; };
    if (off(m0 * m0 + m1 * m1 + m2 * m2) || off(m3 * m3 + m4 * m4 + m5 * m5) || off(m6 * m6 + m7 * m7 + m8 * m8))
        return true;
    if (off(m0 * m0 + m3 * m3 + m6 * m6) || off(m1 * m1 + m4 * m4 + m7 * m7) || off(m2 * m2 + m5 * m5 + m8 * m8))
        return true;
    if (std::fabs(m0 * m3 + m1 * m4 + m2 * m5) > tol || std::fabs(m0 * m6 + m1 * m7 + m2 * m8) > tol ||
        std::fabs(m3 * m6 + m4 * m7 + m5 * m8) > tol)
        return true;
    return false;
}

bool CMatrix::isMirrored() const {
    return determinant3(m0, m1, m2, m3, m4, m5, m6, m7, m8) < 0.0f;
}

bool CMatrix::operator==(const CMatrix& o) const {
    return m0 == o.m0 && m1 == o.m1 && m2 == o.m2 && m3 == o.m3 && m4 == o.m4 && m5 == o.m5 && m6 == o.m6 &&
           m7 == o.m7 && m8 == o.m8;
}

bool CMatrix::isEqualToWithinTolerance(const CMatrix& o, float tolerance) const {
    float least = 1.0f - tolerance;
    return m0 * o.m0 + m1 * o.m1 + m2 * o.m2 >= least && m3 * o.m3 + m4 * o.m4 + m5 * o.m5 >= least &&
           m6 * o.m6 + m7 * o.m7 + m8 * o.m8 >= least;
}

void CMatrix::setupToLookInDirection(const CVector& d) {
    m2 = d.x;
    m5 = d.y;
    m8 = d.z;
    // h is the horizontal length of d. The other two columns are perpendicular to d and unit
    // length if d is: (0, 0.6, 0.8) gives h = 0.8, right (1, 0, 0) and up (0, 0.8, -0.6).
    float h = mathf::sqrt(d.x * d.x + d.z * d.z);
    // Near vertical, dividing by h would blow up and the horizontal heading is undefined, so a
    // fixed right axis is used.
    if (h < 0.0001f) {
        m0 = 1.0f;
        m3 = 0.0f;
        m6 = 0.0f;
        m1 = 0.0f;
        m4 = 0.0f;
        m7 = -d.y;
    } else {
        m0 = d.z / h;
        m3 = 0.0f;
        m6 = -d.x / h;
        m1 = -d.x * d.y / h;
        m4 = h;
        m7 = -d.y * d.z / h;
    }
}

void CMatrix::fromQuatL2P(const CQuat& q) {
    // Dividing by the squared length cancels the scale of q. A quaternion of all zeros has no
    // rotation and gives non-finite elements.
    float s = 2.0f / (q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    m0 = 1.0f - s * (q.y * q.y + q.z * q.z);
    m1 = s * (q.x * q.y - q.w * q.z);
    m2 = s * (q.x * q.z + q.w * q.y);
    m3 = s * (q.x * q.y + q.w * q.z);
    m4 = 1.0f - s * (q.x * q.x + q.z * q.z);
    m5 = s * (q.y * q.z - q.w * q.x);
    m6 = s * (q.x * q.z - q.w * q.y);
    m7 = s * (q.y * q.z + q.w * q.x);
    m8 = 1.0f - s * (q.x * q.x + q.y * q.y);
}

CQuat CMatrix::toQuatL2P() const {
    CQuat q;
    float t = m0 + m4 + m8;
    // For a rotation the trace is 4w² - 1, so a positive one means |w| is above 0.5 and r = 2w is
    // a sound divisor.
    if (t > 0.0f) {
        float r = mathf::sqrt(1.0f + t);
        float k = 0.5f / r;
        q.w = r / 2.0f;
        q.x = (m7 - m5) * k;
        q.y = (m2 - m6) * k;
        q.z = (m3 - m1) * k;
        return q;
    }
    // The largest diagonal element picks the case (strict comparisons).
    enum { eX, eY, eZ } which;
    if (m0 > m4)
        which = m0 > m8 ? eX : eZ;
    else
        which = m4 > m8 ? eY : eZ;
    // Here |w| is at most 0.5, so the largest of x, y and z is at least 0.5 in magnitude and r is
    // at least about 1. A half turn about x has diagonal (1, -1, -1), giving r = 2, x = 1 and w =
    // 0.
    if (which == eX) {
        float r = mathf::sqrt(1.0f + m0 - (m4 + m8));
        float k = 0.5f / r;
        q.x = r / 2.0f;
        q.w = (m7 - m5) * k;
        q.y = (m3 + m1) * k;
        q.z = (m6 + m2) * k;
    } else if (which == eY) {
        float r = mathf::sqrt(1.0f + m4 - (m8 + m0));
        float k = 0.5f / r;
        q.y = r / 2.0f;
        q.w = (m2 - m6) * k;
        q.x = (m1 + m3) * k;
        q.z = (m7 + m5) * k;
    } else {
        float r = mathf::sqrt(1.0f + m8 - (m0 + m4));
        float k = 0.5f / r;
        q.z = r / 2.0f;
        q.w = (m3 - m1) * k;
        q.x = (m2 + m6) * k;
        q.y = (m5 + m7) * k;
    }
    return q;
}

void matrixConcatonate(CMatrix* result, const CMatrix& a, const CMatrix& b) {
    CMatrix r;
    r.m0 = a.m0 * b.m0 + a.m1 * b.m3 + a.m2 * b.m6;
    r.m1 = a.m0 * b.m1 + a.m1 * b.m4 + a.m2 * b.m7;
    r.m2 = a.m0 * b.m2 + a.m1 * b.m5 + a.m2 * b.m8;
    r.m3 = a.m3 * b.m0 + a.m4 * b.m3 + a.m5 * b.m6;
    r.m4 = a.m3 * b.m1 + a.m4 * b.m4 + a.m5 * b.m7;
    r.m5 = a.m3 * b.m2 + a.m4 * b.m5 + a.m5 * b.m8;
    r.m6 = a.m6 * b.m0 + a.m7 * b.m3 + a.m8 * b.m6;
    r.m7 = a.m6 * b.m1 + a.m7 * b.m4 + a.m8 * b.m7;
    r.m8 = a.m6 * b.m2 + a.m7 * b.m5 + a.m8 * b.m8;
    *result = r;
}

void SwapBytes(CMatrix& m) {
    for (float* f : {&m.m0, &m.m1, &m.m2, &m.m3, &m.m4, &m.m5, &m.m6, &m.m7, &m.m8})
        SwapBytes(*f);
}
void SwapBytesBE(CMatrix& m) {
    for (float* f : {&m.m0, &m.m1, &m.m2, &m.m3, &m.m4, &m.m5, &m.m6, &m.m7, &m.m8})
        SwapBytesBE(*f);
}
