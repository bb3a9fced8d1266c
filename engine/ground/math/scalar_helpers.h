// Scalar helpers applied every frame: angle wrapping, rate limiting, lagging orientations, range
// tests, plus the π constants and the double-precision C library calls rounded to float that
// every math unit uses so its results match to the bit.
#pragma once

#include "engine/ground/math/vector.h"

#include <cmath>
#include <cstdint>

constexpr float kPi = 3.14159265358979f;     // float(π)
constexpr float kTwoPi = 6.28318530717959f;  // float(2π)
constexpr float kHalfPi = 1.57079632679490f; // float(π/2)

// The C library's double-precision functions with their results rounded to float.
namespace mathf {
inline float sin(float a) {
    return float(std::sin(double(a)));
}
inline float cos(float a) {
    return float(std::cos(double(a)));
}
inline float asin(float a) {
    return float(std::asin(double(a)));
}
inline float acos(float a) {
    return float(std::acos(double(a)));
}
inline float atan2(float y, float x) {
    return float(std::atan2(double(y), double(x)));
}
inline float floor(float a) {
    return float(std::floor(double(a)));
}
inline float sqrt(float a) {
    return std::sqrt(a);
} // correctly rounded either way
// Truncation toward zero through a 32-bit integer, saturating like the console's conversion
// (NaN gives INT32_MIN) instead of the host's undefined behaviour out of range.
int32_t truncToInt32(float a);
} // namespace mathf

// An angle whose magnitude exceeds π is brought into [-π, π); ±π stay as they are.
float wrapPi(float a);
CEulerAngles wrapPi(const CEulerAngles& e);
// Into [0, 2π].
float wrap2Pi(float a);
// |a| ≤ limit: a unchanged (not wrapped); otherwise wrapped as by wrapPi and clamped to ±limit.
float clampAngularDisplacement(float a, float limit);
// current moved toward target by at most maxRate·dt.
float rateLimit(float target, float maxRate, float current, float dt);
// The angular form: the difference is wrapped first; wrapMode 1 wraps the result by wrapPi,
// 2 by wrap2Pi, any other value leaves it as it is.
float aRateLimit(float target, float maxRate, float current, float dt, int wrapMode);
// Per angle: current + clamp((target - current)·fraction, ±maxRate·dt); no wrapping.
CEulerAngles lagGracefully(CEulerAngles current, CEulerAngles target, float maxRate, float dt, float fraction);

// lo ≤ x ≤ hi, the tested value in the middle; true for a NaN x.
bool isBetween(float lo, float x, float hi);
// -range ≤ x ≤ range; true for a NaN x.
bool isBetween(float x, float range);
// x raised to lo when below it, then lowered to hi when above it (so hi wins when hi < lo).
float limit(float lo, float x, float hi);
// x - floor(x).
float frac(float x);

// ---------------------------------------------------------------------------------------------
// Inline bodies.

inline bool isBetween(float lo, float x, float hi) {
    return !(x < lo) && !(x > hi);
}
inline bool isBetween(float x, float range) {
    return !(x < -range) && !(x > range);
}
inline float limit(float lo, float x, float hi) {
    if (x < lo)
        x = lo;
    if (x > hi)
        x = hi;
    return x;
}
inline float frac(float x) {
    return x - mathf::floor(x);
}
