// Shared helpers of the math tests: tolerant comparisons of the value types and fixed-seed
// random inputs (from the host generator, so the engine generator's sequence stays untouched).
#pragma once

#include "engine/ground/math/matrix.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/math/xform.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>

// Compares the math value types component by component against an absolute tolerance and supplies
// repeatable random inputs. The comparers return gtest assertion results, so a failing EXPECT_TRUE
// prints the values that differ. A NaN component never counts as near. CTestInputs keeps a single
// generator, so each value depends on the seed and on the draws before it: adding a draw shifts
// the inputs that follow in the same test.
inline ::testing::AssertionResult vectorNear(const CVector& a, const CVector& b, float tol) {
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}

// Angles are compared as plain numbers without wrapping: 3.14 and -3.14 count as 6.28 apart
// although they face nearly the same way.
inline ::testing::AssertionResult anglesNear(const CEulerAngles& a, const CEulerAngles& b, float tol) {
    if (std::fabs(a.pitch - b.pitch) <= tol && std::fabs(a.heading - b.heading) <= tol &&
        std::fabs(a.bank - b.bank) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pbh (" << a.pitch << ", " << a.heading << ", " << a.bank << ") vs ("
                                         << b.pitch << ", " << b.heading << ", " << b.bank << ")";
}

inline ::testing::AssertionResult quatNear(const CQuat& a, const CQuat& b, float tol) {
    if (std::fabs(a.w - b.w) <= tol && std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol &&
        std::fabs(a.z - b.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.w << ", " << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.w
                                         << ", " << b.x << ", " << b.y << ", " << b.z << ")";
}

// Same rotation: q or -q.
inline ::testing::AssertionResult sameRotation(const CQuat& a, const CQuat& b, float tol) {
    if (quatNear(a, b, tol))
        return ::testing::AssertionSuccess();
    // Negating all four components gives the same rotation, so the second try flips b; a failure
    // message then shows the flipped values.
    return quatNear(a, CQuat(-b.w, -b.x, -b.y, -b.z), tol);
}

inline ::testing::AssertionResult matrixNear(const CMatrix& a, const CMatrix& b, float tol) {
    // Walks the nine elements from m0 on, which relies on m0 to m8 lying next to each other in
    // order.
    const float* pa = &a.m0;
    const float* pb = &b.m0;
    for (int i = 0; i < 9; ++i)
        if (!(std::fabs(pa[i] - pb[i]) <= tol))
            return ::testing::AssertionFailure() << "element m" << i << ": " << pa[i] << " vs " << pb[i];
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult xformNear(const CXForm& a, const CXForm& b, float tol) {
    // Only the first three columns are compared; the fourth (indices 3, 7, 11 and 15) is ignored.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            if (!(std::fabs(a.X[4 * i + j] - b.X[4 * i + j]) <= tol))
                return ::testing::AssertionFailure()
                       << "X[" << 4 * i + j << "]: " << a.X[4 * i + j] << " vs " << b.X[4 * i + j];
    return ::testing::AssertionSuccess();
}

// Fixed-seed source of random test inputs.
class CTestInputs {
  public:
    explicit CTestInputs(unsigned seed = 20240601u) : mEngine(seed) {}
    // The distribution is made anew for each call, so no state outside mEngine carries over
    // between draws.
    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(mEngine); }
    // Draws are taken one statement at a time: the order in which a call's arguments are
    // evaluated differs between compilers, and the inputs must not.
    CVector vector(float range) {
        const float x = uniform(-range, range);
        const float y = uniform(-range, range);
        return CVector(x, y, uniform(-range, range));
    }
    CVector unitVector() {
        CVector v;
        // Vectors shorter than 0.1 are drawn again, since normalising one close to zero would
        // magnify its rounding error. The number of draws used therefore varies.
        do {
            v = vector(1.0f);
        } while (v.lengthSq() < 0.01f);
        v.normalize();
        return v;
    }
    // Pitch kept off the poles, heading and bank over the open circle.
    CEulerAngles angles(float maxPitch = 1.4f) {
        // The default limit of 1.4 stays below a quarter turn (about 1.571); a caller passing 3.1
        // gets pitches beyond the poles as well.
        const float pitch = uniform(-maxPitch, maxPitch);
        const float heading = uniform(-3.1f, 3.1f);
        return CEulerAngles(pitch, heading, uniform(-3.1f, 3.1f));
    }
    CQuat unitQuat() {
        const float w = uniform(-1, 1);
        const float x = uniform(-1, 1);
        const float y = uniform(-1, 1);
        CQuat q(w, x, y, uniform(-1, 1));
        q.normalize();
        return q;
    }

  private:
    std::mt19937 mEngine;
};

constexpr int kRandomCases = 500;
