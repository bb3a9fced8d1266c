// The engine random generator and its draws.
#include "engine/ground/math/random.h"

#include "engine/ground/math/quat.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/math/xform.h"

// Produces integers, floats, weighted choices and random vectors from one global seed. Every draw
// goes through advance, which steps the seed, so all callers share one sequence and a result
// depends on the draws made before it. Restoring the seed replays the sequence if the same calls
// follow in the same order. Adding, removing or reordering a draw changes what later callers get.
unsigned int gRandomNumber = 0;

static unsigned int advance() {
    // Unsigned arithmetic wraps, and the mask keeps 31 bits so the value is never negative as an
    // int. Seed 0 gives 12345.
    gRandomNumber = (gRandomNumber * 1103515245u + 12345u) & 0x7FFFFFFFu;
    return gRandomNumber;
}

// u in [0, 1]: the largest seeds round up to exactly 1.
static float unitDraw() {
    return float(advance()) * (1.0f / 2147483648.0f);
}
// s in [-1, 1].
static float signedDraw() {
    return float(advance()) * (1.0f / 1073741824.0f) - 1.0f;
}

static float sqrtOrZero(float a) {
    return a > 0.0f ? mathf::sqrt(a) : 0.0f;
}

int inlineRand() {
    return int(advance());
}

int iRand(int lo, int hi) {
    float u = unitDraw();
    // hi - lo as an integer: wraps like the console's for ranges beyond 2³¹.
    int span = int(unsigned(hi) - unsigned(lo));
    // Adding nearly 1 to the span gives hi its share: for 1 to 6, u = 0.75 gives 5.49, so 5, and u
    // = 1 gives 6.
    int n = mathf::truncToInt32(float(lo) + (0.99999f + float(span)) * u);
    // Float rounding in wide ranges, or truncation towards zero when hi is negative, can step
    // outside the range.
    if (n < lo)
        return lo;
    if (n > hi)
        return hi;
    return n;
}

float fRand(float lo, float hi) {
    return lo + (hi - lo) * unitDraw();
}

int randChoice(int n, const float* weights) {
    if (n <= 1)
        return 0;
    float sum = weights[0];
    int chosen = 0;
    for (int i = 1; i < n; ++i) {
        if (weights[i] <= 0.0f)
            continue;
        sum += weights[i];
        // Each item replaces the choice with its share of the sum so far, which leaves final odds
        // of weight over total. Weights 1, 1, 2 end at 1/4, 1/4, 1/2.
        if (unitDraw() < weights[i] / sum)
            chosen = i;
    }
    return chosen;
}

CVector randomPointInUnitSphere() {
    // Separate statements fix the order of the draws, which function arguments would not.
    float s1 = signedDraw();
    float s2 = signedDraw();
    float s3 = signedDraw();
    float x = s1 * s1 * s1;
    float y = s2 * std::fabs(s2) * sqrtOrZero(1.0f - x * x);
    float z = s3 * sqrtOrZero(1.0f - x * x - y * y);
    return CVector(x, y, z);
}

CVector randomDirectionVector() {
    float x = signedDraw();
    float y = signedDraw() * sqrtOrZero(1.0f - x * x);
    signedDraw(); // a third signed draw is made and not used: the sequence depends on it
    float z = sqrtOrZero(1.0f - x * x - y * y);
    if (unitDraw() < 0.5f)
        z = -z;
    return CVector(x, y, z);
}

CVector perturbVector(const CVector& dir, float pitchRange, float headingRange) {
    float a1 = headingRange * signedDraw();
    float S1 = mathf::sin(a1), C1 = mathf::cos(a1);
    float a2 = pitchRange * signedDraw();
    float S2 = mathf::sin(a2), C2 = mathf::cos(a2);
    // A vertical dir has no heading and would make h zero below.
    if (dir.x == 0.0f && dir.z == 0.0f)
        return CVector(S1 * dir.y * S2, dir.y * C2, C1 * dir.y * S2);
    float h = mathf::sqrt(dir.x * dir.x + dir.z * dir.z);
    // k rescales the horizontal part after the pitch turn, so the length of dir is kept.
    float k = C2 + dir.y * S2 / h;
    return CVector(k * (dir.z * S1 + dir.x * C1), dir.y * C2 - h * S2, k * (dir.z * C1 - dir.x * S1));
}

CVector perturbVector(const CVector& dir, float maxAngle) {
    if (maxAngle <= 0.0f)
        return dir;
    float s1 = signedDraw();
    float s2 = signedDraw();
    float s3 = signedDraw();
    // The axis is perpendicular to dir, so the result lies exactly angle away from it.
    CVector axis = CVector(s1, s2, s3).crossProduct(dir);
    axis.normalize();
    float angle = maxAngle * unitDraw();
    CXForm turn = kXFormIdentity;
    turn.setRotationFromQuat(quatRotAxis(angle, axis));
    return turn.rotate(dir);
}
