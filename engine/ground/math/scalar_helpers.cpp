// Angle wrapping, rate limits and lagging orientations.
#include "engine/ground/math/scalar_helpers.h"

#include <cstdint>

int32_t mathf::truncToInt32(float a) {
    if (!(a == a))
        return INT32_MIN;
    // 2³¹ is exact in float while INT32_MAX is not, so the upper test uses 2³¹ with ≥. The lower
    // test is strict because -2³¹ itself fits.
    if (a >= 2147483648.0f)
        return INT32_MAX;
    if (a < -2147483648.0f)
        return INT32_MIN;
    return int32_t(a);
}

float wrapPi(float a) {
    // Angles already in range skip the arithmetic and keep their exact bits. For a = 4, shifted is
    // 7.1416, one full turn is removed and the result is -2.2832.
    if (std::fabs(a) > kPi) {
        float shifted = a + kPi;
        // 0.15915494 is the single-precision 1/(2π).
        a = shifted - kTwoPi * mathf::floor(shifted * 0.15915494f) - kPi;
    }
    return a;
}

CEulerAngles wrapPi(const CEulerAngles& e) {
    return CEulerAngles(wrapPi(e.pitch), wrapPi(e.heading), wrapPi(e.bank));
}

float wrap2Pi(float a) {
    // Truncation toward zero leaves a remainder with the sign of a, so -1 stays -1 here and the
    // last correction makes it 5.2832.
    float r = a - kTwoPi * float(mathf::truncToInt32(a / kTwoPi));
    if (r > kTwoPi)
        r -= kTwoPi;
    if (r < 0.0f)
        r += kTwoPi;
    return r;
}

float clampAngularDisplacement(float a, float limitAngle) {
    if (std::fabs(a) <= limitAngle)
        return a;
    // Wrapping can bring the angle back inside the limit: 6.2 with a limit of 0.5 becomes -0.0832
    // and is returned unclamped.
    a = wrapPi(a);
    if (a < -limitAngle)
        return -limitAngle;
    if (a > limitAngle)
        return limitAngle;
    return a;
}

static float clampStep(float step, float maxStep) {
    if (step < -maxStep)
        return -maxStep;
    if (step > maxStep)
        return maxStep;
    return step;
}

float rateLimit(float target, float maxRate, float current, float dt) {
    return current + clampStep(target - current, maxRate * dt);
}

// Wrapping the difference takes the short way round. From 3 to -3 the difference -6 becomes
// 0.2832, so a step of 0.1 goes up to 3.1, not down.
float aRateLimit(float target, float maxRate, float current, float dt, int wrapMode) {
    float diff = target - current;
    if (std::fabs(diff) > kPi)
        diff = wrapPi(diff);
    float result = current + clampStep(diff, maxRate * dt);
    if (wrapMode == 1)
        return wrapPi(result);
    if (wrapMode == 2)
        return wrap2Pi(result);
    return result;
}

CEulerAngles lagGracefully(CEulerAngles current, CEulerAngles target, float maxRate, float dt, float fraction) {
    float maxStep = maxRate * dt;
    current.pitch += clampStep((target.pitch - current.pitch) * fraction, maxStep);
    current.heading += clampStep((target.heading - current.heading) * fraction, maxStep);
    current.bank += clampStep((target.bank - current.bank) * fraction, maxStep);
    return current;
}
