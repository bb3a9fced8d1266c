// CQuat: the engine's rotation quaternion, stored w, x, y, z (scalar first). A unit quaternion
// (cos θ/2, sin θ/2·n) is the rotation by θ about n in the sense of the column-vector matrices
// (CMatrix::fromQuatL2P is its matrix); q and -q are the same rotation.
//
// Product convention: a * b is the rotation a FOLLOWED BY b, which is the Hamilton product
// b ⊗ a. Names ending _L2P produce or read the local-to-parent rotation (the one whose matrix is
// genMatrix of the angles); _P2L its inverse, the conjugate.
#pragma once

#include "engine/ground/math/byte_order.h"
#include "engine/ground/math/vector.h"

#include <cmath>

class CQuat {
  public:
    float w, x, y, z;

    CQuat() = default; // components undefined
    constexpr CQuat(float aw, float ax, float ay, float az) : w(aw), x(ax), y(ay), z(az) {}

    void identity(); // (1, 0, 0, 0)

    CQuat operator*(const CQuat& b) const; // this followed by b (= b ⊗ this)
    CQuat& operator*=(const CQuat& b);     // this = this * b
    CQuat operator*(float f) const;        // all four components scaled
    CQuat& operator+=(const CQuat& q);     // component-wise sum

    // Divides by the length when the squared length is above 0; otherwise unchanged.
    void normalize();
    // Angle wrapped into [-π, π] and unit axis ((0, 0, 0) for no rotation); either may be null.
    void extractAngleAndAxis(float* angle, CVector* axis) const;
};

extern const CQuat quatIdentity; // (1, 0, 0, 0)

// (w, -x, -y, -z): the inverse rotation of a unit quaternion.
CQuat conjugate(const CQuat& q);

// t ≤ 0 gives a, t ≥ 1 gives b; takes the shorter arc; blends linearly when nearly equal; the
// result is not renormalised.
CQuat slerp(const CQuat& a, const CQuat& b, float t);

// What slerp works out from its two ends before t enters: the far end taken the shorter way
// round, and the angle between them with its sine (or that they are close enough to blend
// linearly). Kept for a pair that is interpolated often (animation keys), so that slerpAlong
// gives slerp's result, bit for bit, without the square root and the arc tangent.
struct SSlerpArc {
    CQuat b;     // the far end, negated when that is the shorter way
    float s;     // sine of the angle
    float theta; // the angle
    bool linear; // nearly equal ends: a plain blend
};
SSlerpArc slerpArc(const CQuat& a, const CQuat& b);
// slerp(a, b, t), where arc is slerpArc(a, b).
inline CQuat slerpAlong(const CQuat& a, const CQuat& b, const SSlerpArc& arc, float t);
// Spherical cubic through p and q with the intermediate points a and b.
CQuat squad(const CQuat& p, const CQuat& q, const CQuat& a, const CQuat& b, float t);
// The squad intermediate point at cur, from its neighbours.
CQuat squad_computeIntermediatePoint(const CQuat& prev, const CQuat& cur, const CQuat& next);

CQuat quatRotZ(float angle);
CQuat quatRotAxis(float angle, const CVector& axis); // the axis is not normalised
CQuat quatPow(const CQuat& q, float p);              // the rotation angle scaled by p
// The shortest-arc rotation taking the unit vector from onto the unit vector to.
CQuat quatRotVectorIntoVector(const CVector& from, const CVector& to);

CEulerAngles quat2euler_L2P(const CQuat& q);
CEulerAngles quat2euler_P2L(const CQuat& q);
CQuat euler2quat_L2P(const CEulerAngles& e);
CQuat euler2quat_P2L(const CEulerAngles& e);

// File order -> host order, every component (see byte_order.h).
void SwapBytes(CQuat& q);
void SwapBytesBE(CQuat& q);
template <> inline void FixBytes<CQuat>(CQuat& q) {
    SwapBytes(q);
}
template <> inline void FixBytesBE<CQuat>(CQuat& q) {
    SwapBytesBE(q);
}

// ---------------------------------------------------------------------------------------------
// Inline bodies.

inline void CQuat::identity() {
    w = 1.0f;
    x = y = z = 0.0f;
}
inline CQuat CQuat::operator*(const CQuat& b) const {
    return CQuat(w * b.w - (x * b.x + y * b.y + z * b.z), w * b.x + x * b.w + z * b.y - y * b.z,
                 w * b.y + y * b.w + x * b.z - z * b.x, w * b.z + z * b.w + y * b.x - x * b.y);
}
inline CQuat& CQuat::operator*=(const CQuat& b) {
    return *this = *this * b;
}
inline CQuat CQuat::operator*(float f) const {
    return CQuat(w * f, x * f, y * f, z * f);
}
inline CQuat& CQuat::operator+=(const CQuat& q) {
    w += q.w;
    x += q.x;
    y += q.y;
    z += q.z;
    return *this;
}
inline CQuat conjugate(const CQuat& q) {
    return CQuat(q.w, -q.x, -q.y, -q.z);
}

inline CQuat slerpAlong(const CQuat& a, const CQuat& b, const SSlerpArc& arc, float t) {
    if (t <= 0.0f) {
        return a;
    }
    if (t >= 1.0f) {
        return b;
    }
    float ka, kb;
    if (arc.linear) {
        ka = 1.0f - t;
        kb = t;
    } else {
        // mathf::sin, spelt out: the sines in double, rounded to float.
        ka = float(std::sin(double((1.0f - t) * arc.theta))) / arc.s;
        kb = float(std::sin(double(t * arc.theta))) / arc.s;
    }
    const CQuat& f = arc.b;
    return CQuat(ka * a.w + kb * f.w, ka * a.x + kb * f.x, ka * a.y + kb * f.y, ka * a.z + kb * f.z);
}
