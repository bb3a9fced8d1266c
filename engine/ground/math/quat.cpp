// Quaternion normalisation, interpolation (slerp, squad), axis-angle forms and the conversions
// to and from Euler angles.
#include "engine/ground/math/quat.h"

#include "engine/ground/math/scalar_helpers.h"

// Builds, blends and converts rotations held as quaternions. slerp prepares an arc with slerpArc
// and evaluates it with slerpAlong; squad nests three slerps around control points from
// squad_computeIntermediatePoint. quatPow takes a rotation apart with extractAngleAndAxis and
// rebuilds it with quatRotAxis. Most functions expect unit input and do not renormalise their
// result, so long chains of products need normalize.
constinit const CQuat quatIdentity(1.0f, 0.0f, 0.0f, 0.0f);

// The plain Hamilton product p ⊗ q (the engine's q * p).
static CQuat hamilton(const CQuat& p, const CQuat& q) {
    return q * p;
}

void CQuat::normalize() {
    float lenSq = w * w + x * x + y * y + z * z;
    if (lenSq > 0.0f) {
        float len = mathf::sqrt(lenSq);
        w /= len;
        x /= len;
        y /= len;
        z /= len;
    }
}

void CQuat::extractAngleAndAxis(float* angle, CVector* axis) const {
    float s = mathf::sqrt(x * x + y * y + z * z);
    // atan2 is unaffected by the quaternion's scale. As s is not negative, the doubled angle lies
    // in [0, 2π], and a negative w wraps to a negative angle: 270 degrees becomes -90 about the
    // same axis.
    if (angle)
        *angle = wrapPi(2.0f * mathf::atan2(s, w));
    if (axis) {
        if (s > 0.0f)
            *axis = CVector(x, y, z) / s;
        else
            axis->zero();
    }
}

SSlerpArc slerpArc(const CQuat& a, const CQuat& bIn) {
    SSlerpArc arc;
    arc.b = bIn;
    // The cosine of the angle between the two as 4D vectors, which is half the rotation angle
    // between them.
    float d = a.w * bIn.w + a.x * bIn.x + a.y * bIn.y + a.z * bIn.z;
    if (d < 0.0f) { // the shorter way round
        arc.b = CQuat(-bIn.w, -bIn.x, -bIn.y, -bIn.z);
        d = -d;
    }
    // Close ends have a sine near 0, which slerpAlong would divide by, and d may round above 1.
    // The limit is an arc of about 0.0045 radians; s and theta then stay 0 and are not read.
    arc.linear = d > 0.99999f;
    arc.s = 0.0f;
    arc.theta = 0.0f;
    if (!arc.linear) {
        arc.s = mathf::sqrt(1.0f - d * d);
        arc.theta = mathf::atan2(arc.s, d);
    }
    return arc;
}

CQuat slerp(const CQuat& a, const CQuat& b, float t) {
    if (t <= 0.0f) {
        return a;
    }
    if (t >= 1.0f) {
        // This is b as passed, even if the arc used its negation; the sign may flip at the end,
        // but the rotation is the same.
        return b;
    }
    return slerpAlong(a, b, slerpArc(a, b), t);
}

CQuat squad(const CQuat& p, const CQuat& q, const CQuat& a, const CQuat& b, float t) {
    CQuat outer = slerp(a, b, t);
    CQuat inner = slerp(p, q, t);
    // The weight is 0 at both ends, so the curve passes through p and q, and peaks at 0.5 halfway.
    return slerp(inner, outer, 2.0f * t * (1.0f - t));
}

// θ·(d.x, d.y, d.z) of d = -(conj(cur) ⊗ n).
static CVector intermediateContribution(const CQuat& cur, const CQuat& n) {
    CQuat h = hamilton(conjugate(cur), n);
    CQuat d(-h.w, -h.x, -h.y, -h.z);
    float theta;
    // Rounding can carry d.w past ±1, where acos gives NaN.
    if (d.w <= -1.0f)
        theta = kPi;
    else if (d.w >= 1.0f)
        theta = 0.0f;
    else
        theta = mathf::acos(d.w);
    return CVector(d.x, d.y, d.z) * theta;
}

CQuat squad_computeIntermediatePoint(const CQuat& prev, const CQuat& cur, const CQuat& next) {
    CVector toNext = intermediateContribution(cur, next);
    CVector toPrev = intermediateContribution(cur, prev);
    CVector v = (toNext + toPrev) * -0.25f;
    float e = v.length();
    CQuat ex(1.0f, 0.0f, 0.0f, 0.0f);
    // ex turns v into a unit quaternion. When the two contributions cancel, as for neighbours
    // evenly spaced about one axis, e is 0 and the result is cur itself.
    if (e != 0.0f) {
        float k = mathf::sin(e) / e;
        ex = CQuat(mathf::cos(e), k * v.x, k * v.y, k * v.z);
    }
    return hamilton(cur, ex);
}

CQuat quatRotZ(float angle) {
    float half = angle * 0.5f;
    return CQuat(mathf::cos(half), 0.0f, 0.0f, mathf::sin(half));
}

CQuat quatRotAxis(float angle, const CVector& axis) {
    float half = angle * 0.5f;
    float s = mathf::sin(half);
    return CQuat(mathf::cos(half), s * axis.x, s * axis.y, s * axis.z);
}

// The angle is the wrapped one, so scaling goes the short way: 270 degrees at p = 0.5 gives -45.
// No rotation has a zero axis and angle 0, which yields the identity.
CQuat quatPow(const CQuat& q, float p) {
    float angle;
    CVector axis;
    q.extractAngleAndAxis(&angle, &axis);
    return quatRotAxis(angle * p, axis);
}

CQuat quatRotVectorIntoVector(const CVector& a, const CVector& b) {
    float c = a * b;
    // NaN fails every comparison, so it is caught first; the clamp keeps both square roots below
    // real.
    if (!(c == c))
        c = 0.0f;
    else if (c < -1.0f)
        c = -1.0f;
    else if (c > 1.0f)
        c = 1.0f;
    float h = 0.5f * (1.0f + c);
    // w is cos(θ/2). The cross product has length sin θ = 2·sin(θ/2)·cos(θ/2), so scaling it by
    // 0.5/w leaves sin(θ/2). Perpendicular vectors give c = 0 and w = 0.7071.
    float w = mathf::sqrt(h);
    CVector v;
    if (w >= 0.02f) {
        v = a.crossProduct(b) * (0.5f / w);
    } else {
        // Nearly opposite: any axis perpendicular to a will do.
        // a x b is still the best axis while it is long enough to normalise; only when it is not
        // are the fixed axes tried, x only when a lies along y.
        CVector n = a.crossProduct(b);
        if (n.length() < 1e-6f) {
            n = a.crossProduct(kUnitVectorY);
            if (n.length() < 0.01f)
                n = a.crossProduct(kUnitVectorX);
        }
        n.normalize();
        // sqrt(1 - h) is sin(θ/2), which keeps the result unit length.
        v = n * mathf::sqrt(1.0f - h);
    }
    return CQuat(w, v.x, v.y, v.z);
}

CQuat euler2quat_L2P(const CEulerAngles& e) {
    float hp = e.pitch * 0.5f, hh = e.heading * 0.5f, hb = e.bank * 0.5f;
    float cp = mathf::cos(hp), sp = mathf::sin(hp);
    float ch = mathf::cos(hh), sh = mathf::sin(hh);
    float cb = mathf::cos(hb), sb = mathf::sin(hb);
    return CQuat(ch * cp * cb + sh * sp * sb, ch * sp * cb + sh * cp * sb, sh * cp * cb - ch * sp * sb,
                 ch * cp * sb - sh * sp * cb);
}

CQuat euler2quat_P2L(const CEulerAngles& e) {
    return conjugate(euler2quat_L2P(e));
}

CEulerAngles quat2euler_L2P(const CQuat& q) {
    // The sine of pitch, equal to -m5 of the matrix for a unit q. The limits and the vertical case
    // match CMatrix::extractPBH; the atan2 arguments are halved matrix elements, whose common
    // factor cancels.
    float s = 2.0f * (q.w * q.x - q.y * q.z);
    if (s < -0.99999f || s > 0.99999f) {
        float heading = mathf::atan2(q.w * q.y - q.x * q.z, 0.5f - q.y * q.y - q.z * q.z);
        return CEulerAngles(s < 0.0f ? -kHalfPi : kHalfPi, heading, 0.0f);
    }
    return CEulerAngles(mathf::asin(s), mathf::atan2(q.x * q.z + q.w * q.y, 0.5f - q.x * q.x - q.y * q.y),
                        mathf::atan2(q.x * q.y + q.w * q.z, 0.5f - q.x * q.x - q.z * q.z));
}

CEulerAngles quat2euler_P2L(const CQuat& q) {
    return quat2euler_L2P(conjugate(q));
}

void SwapBytes(CQuat& q) {
    SwapBytes(q.w);
    SwapBytes(q.x);
    SwapBytes(q.y);
    SwapBytes(q.z);
}
void SwapBytesBE(CQuat& q) {
    SwapBytesBE(q.w);
    SwapBytesBE(q.x);
    SwapBytesBE(q.y);
    SwapBytesBE(q.z);
}
