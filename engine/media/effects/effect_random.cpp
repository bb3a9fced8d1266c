// The effects' random functions (see effect_random.h).
#include "engine/media/effects/effect_random.h"

#include "engine/ground/math/random.h"
#include "engine/ground/math/scalar_helpers.h"

#include <cmath>

// Turns steps of the shared generator into directions, points in a ball and normal variates.
// saveLast is the only state kept here: fRandGaussian fills it on one call and empties it on the
// next, so callers share the spare.
float saveLast = kGaussianSpareEmpty;

// fRand computes lo + (hi − lo) × seed·2⁻³¹, which for these bounds is the draw to the bit.
float qfxUnitDraw() {
    return fRand(0.0f, 1.0f);
}

float qfxSignedDraw() {
    return fRand(-1.0f, 1.0f);
}

namespace {

// Zero, negative and NaN arguments all give 0.
float sqrtOrZero(float a) {
    return a > 0.0f ? mathf::sqrt(a) : 0.0f;
}

float clampTo(float x, float limit) {
    if (x < -limit) {
        return -limit;
    }
    return x > limit ? limit : x;
}

} // namespace

CVector qfxRandomDirectionVector() {
    // Bands of equal height on a sphere have equal area, so an even z gives an even spread.
    const float z = qfxSignedDraw();
    const float theta = kTwoPi * qfxUnitDraw();
    const float rho = sqrtOrZero(1.0f - z * z);
    return CVector(rho * mathf::cos(theta), rho * mathf::sin(theta), z);
}

CVector qfxRandomPointInUnitSphere() {
    constexpr int kTries = 11;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    // The ball fills about 52% of the cube, so eleven misses in a row happen about three times in
    // 10,000.
    for (int i = 0; i < kTries; ++i) {
        x = qfxSignedDraw();
        y = qfxSignedDraw();
        z = qfxSignedDraw();
        if (x * x + y * y + z * z <= 1.0f) {
            return CVector(x, y, z);
        }
    }
    // Bounded rejection: the last try is folded into the ball instead of drawing on.
    const float r = sqrtOrZero(1.0f - x * x);
    const float theta = kPi + kPi * y;
    const float s = sqrtOrZero(0.5f + 0.5f * z);
    const float k = 1.0f - s;
    // The vector's length is k, which lies between 0 and 1.
    return CVector(r * k * mathf::cos(theta), r * k * mathf::sin(theta), x * k);
}

float fRandGaussian(float mean, float deviation, float limit) {
    if (saveLast != kGaussianSpareEmpty) {
        const float g = clampTo(saveLast, limit);
        saveLast = kGaussianSpareEmpty;
        return mean + deviation * g;
    }
    float u = 0.0f, v = 0.0f, w = 0.0f;
    do {
        u = qfxSignedDraw();
        v = qfxSignedDraw();
        w = u * u + v * v;
    } while (!(w < 1.0f));
    // Guards the logarithm and the division against zero; the next call also gets its mean.
    if (w <= 0.0f) {
        saveLast = 0.0f;
        return mean;
    }
    const float m = mathf::sqrt(-2.0f * float(std::log(double(w))) / w);
    // Stored unclamped because the next caller may pass another limit.
    saveLast = v * m;
    return mean + deviation * clampTo(u * m, limit);
}
