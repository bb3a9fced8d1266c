// The engine's geometric value types: CVector (3D, feet), CVector2D (screen and 2D layout) and
// CEulerAngles (radians), with the axis conventions every subsystem relies on:
//   y is up, +z is forward, all-zero angles look along +z with local x = +x and local y = +y;
//   heading turns +z toward +x, a positive pitch looks down (+z toward -y), bank turns local x
//   toward +y; cross products follow x × y = z.
// Arithmetic is single precision; trigonometry goes through the C library's double functions
// rounded to float so that results match to the bit.
#pragma once

#include "engine/ground/math/byte_order.h"

#include <cmath>

class CVector {
  public:
    float x, y, z;

    CVector() = default; // components undefined
    constexpr CVector(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

    void zero();

    CVector operator+(const CVector& v) const;
    CVector operator-(const CVector& v) const;
    CVector operator-() const;
    CVector& operator+=(const CVector& v);
    CVector& operator-=(const CVector& v);
    CVector operator*(float f) const;
    CVector& operator*=(float f);
    CVector operator/(float f) const;        // multiplies by the reciprocal 1/f
    bool operator==(const CVector& v) const; // exact compare, no epsilon (!= follows)

    float operator*(const CVector& v) const; // dot product
    float dotProduct(const CVector& v) const;
    CVector crossProduct(const CVector& v) const; // this × v

    float length() const;
    float lengthSq() const;
    void normalize();          // a zero vector stays zero
    void setLength(float len); // a zero vector stays zero
    bool isNormalized() const; // |lengthSq - 1| < 0.001
};

class CVector2D {
  public:
    float x, y;

    CVector2D() = default; // components undefined
    constexpr CVector2D(float ax, float ay) : x(ax), y(ay) {}
    void set(float ax, float ay) {
        x = ax;
        y = ay;
    }
};

// Stored pitch, heading, bank (the "PBH" order of operation names).
class CEulerAngles {
  public:
    float pitch, heading, bank;

    CEulerAngles() = default; // angles undefined
    constexpr CEulerAngles(float p, float h, float b) : pitch(p), heading(h), bank(b) {}
};

extern const CVector vzero;
extern const CVector kZeroVector;
extern const CVector kMaxVector; // 2147483648.0 on every axis
extern const CVector kUnitVectorX;
extern const CVector kUnitVectorY;
extern const CVector kUnitVectorZ;
extern const CEulerAngles kZeroEulerAngles;

float distance(const CVector& a, const CVector& b);

// The unit forward direction of the angles: column 2 of genMatrix.
CVector orient2Delta(const CEulerAngles& e);
// The angles (bank 0) that look along d; straight up gives pitch -π/2, straight down or zero +π/2.
CEulerAngles delta2Orient(const CVector& d);

// File order -> host order, every 32-bit component (see byte_order.h).
void SwapBytes(CVector& v);
void SwapBytes(CVector2D& v);
void SwapBytes(CEulerAngles& e);
void SwapBytesBE(CVector& v);
void SwapBytesBE(CVector2D& v);
void SwapBytesBE(CEulerAngles& e);
template <> inline void FixBytes<CVector>(CVector& v) {
    SwapBytes(v);
}
template <> inline void FixBytes<CVector2D>(CVector2D& v) {
    SwapBytes(v);
}
template <> inline void FixBytes<CEulerAngles>(CEulerAngles& e) {
    SwapBytes(e);
}
template <> inline void FixBytesBE<CVector>(CVector& v) {
    SwapBytesBE(v);
}
template <> inline void FixBytesBE<CVector2D>(CVector2D& v) {
    SwapBytesBE(v);
}
template <> inline void FixBytesBE<CEulerAngles>(CEulerAngles& e) {
    SwapBytesBE(e);
}

// ---------------------------------------------------------------------------------------------
// Inline bodies.

inline void CVector::zero() {
    x = y = z = 0.0f;
}
inline CVector CVector::operator+(const CVector& v) const {
    return CVector(x + v.x, y + v.y, z + v.z);
}
inline CVector CVector::operator-(const CVector& v) const {
    return CVector(x - v.x, y - v.y, z - v.z);
}
inline CVector CVector::operator-() const {
    return CVector(-x, -y, -z);
}
inline CVector& CVector::operator+=(const CVector& v) {
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
}
inline CVector& CVector::operator-=(const CVector& v) {
    x -= v.x;
    y -= v.y;
    z -= v.z;
    return *this;
}
inline CVector CVector::operator*(float f) const {
    return CVector(x * f, y * f, z * f);
}
inline CVector& CVector::operator*=(float f) {
    x *= f;
    y *= f;
    z *= f;
    return *this;
}
inline CVector CVector::operator/(float f) const {
    float k = 1.0f / f;
    return CVector(x * k, y * k, z * k);
}
inline bool CVector::operator==(const CVector& v) const {
    return x == v.x && y == v.y && z == v.z;
}
inline float CVector::operator*(const CVector& v) const {
    return x * v.x + y * v.y + z * v.z;
}
inline float CVector::dotProduct(const CVector& v) const {
    return x * v.x + y * v.y + z * v.z;
}
inline CVector CVector::crossProduct(const CVector& v) const {
    return CVector(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
}
inline float CVector::lengthSq() const {
    return x * x + y * y + z * z;
}
// sqrtf is correctly rounded, so it equals the double square root rounded to float.
inline float CVector::length() const {
    return std::sqrt(lengthSq());
}
inline void CVector::normalize() {
    float len = length();
    if (len > 0.0f) {
        float k = 1.0f / len;
        x *= k;
        y *= k;
        z *= k;
    } else {
        zero();
    }
}
inline void CVector::setLength(float newLength) {
    float len = length();
    if (len > 0.0f) {
        float k = newLength / len;
        x *= k;
        y *= k;
        z *= k;
    } else {
        zero();
    }
}
inline bool CVector::isNormalized() const {
    return std::fabs(lengthSq() - 1.0f) < 0.001f;
}
inline float distance(const CVector& a, const CVector& b) {
    return (a - b).length();
}
