// Vector constants, the angle/direction conversions and the byte-order functions of the vector
// types.
#include "engine/ground/math/vector.h"

#include "engine/ground/math/scalar_helpers.h"

// Constant-initialised, so they hold their values before any static constructor runs.
constinit const CVector vzero(0.0f, 0.0f, 0.0f);
constinit const CVector kZeroVector(0.0f, 0.0f, 0.0f);
constinit const CVector kMaxVector(2147483648.0f, 2147483648.0f, 2147483648.0f);
constinit const CVector kUnitVectorX(1.0f, 0.0f, 0.0f);
constinit const CVector kUnitVectorY(0.0f, 1.0f, 0.0f);
constinit const CVector kUnitVectorZ(0.0f, 0.0f, 1.0f);
constinit const CEulerAngles kZeroEulerAngles(0.0f, 0.0f, 0.0f);

CVector orient2Delta(const CEulerAngles& e) {
    float cp = mathf::cos(e.pitch);
    return CVector(mathf::sin(e.heading) * cp, -mathf::sin(e.pitch), mathf::cos(e.heading) * cp);
}

CEulerAngles delta2Orient(const CVector& d) {
    if (d.x == 0.0f && d.z == 0.0f) {
        // Straight up looks "backwards" in pitch; a zero vector falls to the downward case.
        return CEulerAngles(d.y > 0.0f ? -kHalfPi : kHalfPi, 0.0f, 0.0f);
    }
    float horizontal = mathf::sqrt(d.x * d.x + d.z * d.z);
    return CEulerAngles(-mathf::atan2(d.y, horizontal), mathf::atan2(d.x, d.z), 0.0f);
}

void SwapBytes(CVector& v) {
    SwapBytes(v.x);
    SwapBytes(v.y);
    SwapBytes(v.z);
}
void SwapBytes(CVector2D& v) {
    SwapBytes(v.x);
    SwapBytes(v.y);
}
void SwapBytes(CEulerAngles& e) {
    SwapBytes(e.pitch);
    SwapBytes(e.heading);
    SwapBytes(e.bank);
}
void SwapBytesBE(CVector& v) {
    SwapBytesBE(v.x);
    SwapBytesBE(v.y);
    SwapBytesBE(v.z);
}
void SwapBytesBE(CVector2D& v) {
    SwapBytesBE(v.x);
    SwapBytesBE(v.y);
}
void SwapBytesBE(CEulerAngles& e) {
    SwapBytesBE(e.pitch);
    SwapBytesBE(e.heading);
    SwapBytesBE(e.bank);
}
