// Geometry helpers: closest points, ray/sphere, normals, perpendiculars, the oriented-box fit,
// launch velocities and the 4×4 array helpers.
#include "engine/ground/math/geometry.h"
#include "engine/ground/math/scalar_helpers.h"
#include "tests/engine/ground/math/math_test_util.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Checks the geometry helpers first on small cases whose answers can be worked by hand, then on
// properties that must hold for seeded random inputs, such as a zero dot product or a trajectory
// that ends on its target. Results expected to be free of rounding are compared with EXPECT_EQ,
// the others with a tolerance. The tests share no state, since each one that needs random input
// makes its own CTestInputs. elevation and randomMatrix serve the tests that follow them.
TEST(GeometryTest, ClosestPointOnLineSegment) {
    struct Case {
        CVector a, b, p, expected;
        float t;
    } cases[] = {
        {CVector(1, 1, 1), CVector(1, 1, 1), CVector(5, 5, 5), CVector(1, 1, 1), 0},    // a = b
        {CVector(0, 0, 0), CVector(10, 0, 0), CVector(15, 3, 0), CVector(10, 0, 0), 1}, // beyond b
        {CVector(0, 0, 0), CVector(10, 0, 0), CVector(-2, 3, 0), CVector(0, 0, 0), 0},  // before a
        {CVector(0, 0, 0), CVector(10, 0, 0), CVector(2.5f, 3, 1), CVector(2.5f, 0, 0), 0.25f},
    };
    for (const Case& c : cases) {
        float t = -1;
        EXPECT_TRUE(vectorNear(closestPointOnLineSegment(c.a, c.b, c.p, &t), c.expected, 1e-6f));
        EXPECT_FLOAT_EQ(t, c.t);
        EXPECT_TRUE(vectorNear(closestPointOnLineSegment(c.a, c.b, c.p, nullptr), c.expected, 1e-6f));
    }
}

// The rays run against a sphere of radius 2 about the origin. From x = -10 towards +x the surface
// is met at x = -2, so t is 8. With the direction reversed the line still counts as a hit, and the
// smaller of its two roots, -12, is returned (-10 + 12 = 2, the far side).
TEST(GeometryTest, RayIntersectSphere) {
    struct Case {
        const char* name;
        CVector origin, dir;
        int result;
        float t;
    } cases[] = {
        {"inside", CVector(0, 0, 0), CVector(1, 0, 0), 2, 0},
        {"ahead", CVector(-10, 0, 0), CVector(1, 0, 0), 1, 8},
        {"behind still hits", CVector(-10, 0, 0), CVector(-1, 0, 0), 1, -12},
        {"tangent", CVector(-10, 2, 0), CVector(1, 0, 0), 1, 10},
        {"miss", CVector(-10, 3, 0), CVector(1, 0, 0), 0, 99},
    };
    for (const Case& c : cases) {
        // 99 is a marker: the miss case expects it back, which proves that t is left unwritten
        // when nothing is hit.
        float t = 99;
        EXPECT_EQ(rayIntersectSphere(c.origin, c.dir, vzero, 2, &t), c.result) << c.name;
        EXPECT_FLOAT_EQ(t, c.t) << c.name;
    }
}

TEST(GeometryTest, NormalsPerpendicularsAndTolerances) {
    EXPECT_EQ(computeNormal(CVector(0, 0, 0), CVector(1, 0, 0), CVector(1, 1, 0)), CVector(0, 0, 1));
    // Three points on one line span no plane; the expected answer is the zero vector, not the NaN
    // that normalising a zero cross product would give.
    EXPECT_EQ(computeNormal(CVector(0, 0, 0), CVector(1, 1, 1), CVector(2, 2, 2)), vzero);

    EXPECT_EQ(vectorPerpendicularTo(vzero), vzero);
    CVector p = vectorPerpendicularTo(CVector(1, 0, 0));
    EXPECT_EQ(p, CVector(0, 0, 1));
    // Negative zero compares equal to zero, so the equality above cannot see the sign and it needs
    // a check of its own.
    EXPECT_TRUE(std::signbit(p.x)); // (-v.z, 0, v.x) with v.z = 0
    EXPECT_EQ(vectorPerpendicularTo(CVector(0, 3, 4)), CVector(0, -4, 3));
    // The component of smallest magnitude is zeroed and the other two trade places with one
    // negated: in (3, 1, 2) that is y, giving (-2, 0, 3), while in (3, 2, 1) it is z. The result
    // keeps its length and is not a unit vector.
    EXPECT_EQ(vectorPerpendicularTo(CVector(3, 1, 2)), CVector(-2, 0, 3));
    EXPECT_EQ(vectorPerpendicularTo(CVector(3, 2, 1)), CVector(-2, 3, 0));
    CTestInputs in;
    for (int i = 0; i < kRandomCases; ++i) {
        CVector v = in.vector(10);
        EXPECT_NEAR(vectorPerpendicularTo(v) * v, 0.0f, 1e-5f);
        CVector n = in.unitVector();
        EXPECT_NEAR(tangentComponent(n, v) * n, 0.0f, 1e-4f);
    }
    EXPECT_EQ(tangentComponent(kUnitVectorY, CVector(1, 2, 3)), CVector(1, 0, 3));

    // The tolerance applies to each axis by itself: x and z are both off by 0.1, a distance of
    // about 0.14, yet 0.11 accepts them.
    EXPECT_TRUE(isWithinTolerance(CVector(1, 2, 3), CVector(1.1f, 2, 2.9f), 0.11f));
    EXPECT_FALSE(isWithinTolerance(CVector(1, 2, 3), CVector(1, 2.2f, 3), 0.1f));
}

TEST(GeometryTest, OrientedBoxFitOfFewPoints) {
    CBoundingBox3D box;
    // The rotation starts away from identity, so finding identity afterwards proves that the fit
    // wrote it even without points.
    CMatrix rot = GenMatrix(CEulerAngles(1, 1, 1));
    findBestOrientedBoundingBox(0, nullptr, 12, &box, &rot);
    // No points give an inverted box, with min above max on each axis. A null array is accepted
    // when the count is zero.
    EXPECT_EQ(box.min, CVector(1e37f, 1e37f, 1e37f));
    EXPECT_EQ(box.max, CVector(-1e37f, -1e37f, -1e37f));
    EXPECT_EQ(rot, kMatrixIdentity);
    CVector one(4, 5, 6);
    rot = GenMatrix(CEulerAngles(1, 1, 1));
    findBestOrientedBoundingBox(1, &one, 12, &box, &rot);
    EXPECT_EQ(box.min, one);
    EXPECT_EQ(box.max, one);
    EXPECT_EQ(rot, kMatrixIdentity);
}

TEST(GeometryTest, OrientedBoxFitKeepsAnAlignedSquareAndFindsATurnedOne) {
    // Records with a vector and a trailing tag: a 16-byte stride.
    struct SRecord {
        // The vector must stay the first member: the fit receives the address of the record and
        // steps from there by sizeof(SRecord).
        CVector p;
        int tag;
    };
    std::vector<SRecord> square;
    for (float x : {-2.0f, 2.0f})
        for (float z : {-1.0f, 1.0f})
            square.push_back({CVector(x, 0, z), 7});
    CBoundingBox3D box;
    CMatrix rot;
    findBestOrientedBoundingBox(int(square.size()), square.data(), sizeof(SRecord), &box, &rot);
    // Compared exactly, so points that already line up with the axes must not pick up even a
    // rounding-sized turn.
    EXPECT_EQ(rot, kMatrixIdentity);
    EXPECT_TRUE(vectorNear(box.min, CVector(-2, 0, -1), 1e-6f));
    EXPECT_TRUE(vectorNear(box.max, CVector(2, 0, 1), 1e-6f));

    // A long thin bar turned by 30° of heading: the fit follows it.
    CMatrix turn = GenMatrix(CEulerAngles(0, kPi / 6, 0));
    std::vector<SRecord> bar;
    for (float x : {-0.1f, 0.1f})
        for (float z : {-5.0f, 5.0f})
            for (float y : {-0.1f, 0.1f})
                bar.push_back({turn.xformB2I(CVector(x, y, z)), 0});
    findBestOrientedBoundingBox(int(bar.size()), bar.data(), sizeof(SRecord), &box, &rot);
    EXPECT_TRUE(matrixNear(rot, turn, 1e-6f));
    // The size is measured along the fitted axes. A box along the world axes would be about 5.2 by
    // 8.8 in x and z (10 · sin 30° + 0.2 · cos 30° for x), so this also shows that the turn was
    // used.
    EXPECT_TRUE(vectorNear(box.size(), CVector(0.2f, 0.2f, 10), 1e-4f));
}

TEST(GeometryTest, LaunchVelocity) {
    CVector p(3, 4, 5);
    EXPECT_TRUE(vectorNear(calcLaunchVelocity(p, p + CVector(10, 0, 0), 1, 32), CVector(10, 16, 0), 1e-6f));
    EXPECT_EQ(calcLaunchVelocity(p, p + CVector(10, 0, 0), 0, 32), CVector(1, 0, 0)); // a direction
    // With no distance to cover, only the lift against gravity is left: half of 32 times 2 seconds
    // is 32. Raising the target by 8 adds 8 / 2 = 4 and gives the 36 below.
    EXPECT_EQ(calcLaunchVelocity(p, p, 2, 32), CVector(0, 32, 0));
    // Straight up: no horizontal part.
    EXPECT_TRUE(vectorNear(calcLaunchVelocity(p, p + CVector(0, 8, 0), 2, 32), CVector(0, 36, 0), 1e-5f));

    // Where the velocity lands after the flight time.
    CTestInputs in;
    for (int i = 0; i < 200; ++i) {
        CVector from = in.vector(50), to = in.vector(50);
        float t = in.uniform(0.2f, 4);
        CVector v = calcLaunchVelocity(from, to, t, 32);
        // Position after t seconds, where 16 is half the gravity of 32 passed to the launch
        // helper; the two must change together.
        CVector land = from + v * t + CVector(0, -16 * t * t, 0);
        EXPECT_TRUE(vectorNear(land, to, 1e-3f));
    }
}

// Angle above the horizontal in radians, negative for a downward velocity. Taking the horizontal
// length as the second argument keeps it within a quarter turn either way, whatever the heading.
float elevation(const CVector& v) {
    return mathf::atan2(v.y, mathf::sqrt(v.x * v.x + v.z * v.z));
}

TEST(GeometryTest, LaunchVelocityElevationLimit) {
    CVector from(0, 0, 0), to(40, 0, 0);
    // The first guess (one second) is already inside a wide window.
    float firstElevation = elevation(calcLaunchVelocity(from, to, 1, 32));
    EXPECT_EQ(calcLaunchVelocityElevationLimit(from, to, -1.0f, 1.2f), calcLaunchVelocity(from, to, 1, 32));
    EXPECT_LT(firstElevation, 1.2f);

    // A flight of t seconds over 40 level units leaves at atan(0.4 · t²), about 0.38 for one
    // second. The first and third windows therefore need a longer flight and the second a shorter
    // one, so the search is driven both ways.
    struct Window {
        float lo, hi;
    } windows[] = {{0.9f, 1.1f}, {0.1f, 0.2f}, {1.3f, 1.4f}};
    for (const Window& w : windows) {
        float a = elevation(calcLaunchVelocityElevationLimit(from, to, w.lo, w.hi));
        EXPECT_GE(a, w.lo - 0.01f) << w.lo;
        EXPECT_LE(a, w.hi + 0.01f) << w.hi;
    }
}

TEST(GeometryTest, LaunchVelocityScriptForms) {
    CVector p(1, 2, 3);
    // A negative or NaN time is answered with the zero vector, so script callers get a defined
    // value and no NaN velocity.
    EXPECT_EQ(calcLaunchVelocityTime(p, p + CVector(10, 0, 0), -1), vzero);
    EXPECT_EQ(calcLaunchVelocityTime(p, p + CVector(10, 0, 0), NAN), vzero);
    EXPECT_TRUE(vectorNear(calcLaunchVelocityTime(p, p + CVector(10, 0, 0), 1), CVector(10, 16, 0), 1e-6f));
    EXPECT_EQ(calcLaunchVelocityPitch(p, p + CVector(10, 0, 0), 90, 10), vzero);
    // The limits are in degrees. Here -90 and 10 are in order, so it is the vertical limit itself
    // that is refused.
    EXPECT_EQ(calcLaunchVelocityPitch(p, p + CVector(10, 0, 0), -90, 10), vzero);
    EXPECT_EQ(calcLaunchVelocityPitch(p, p + CVector(10, 0, 0), 10, -95), vzero);
    float a = elevation(calcLaunchVelocityPitch(p, p + CVector(30, 0, 0), 40, 50));
    // elevation works in radians, hence the factor pi / 180. A one-second flight over 30 units
    // would leave at about 28°, outside this window.
    EXPECT_GE(a, 40 * 0.017453292f - 0.01f);
    EXPECT_LE(a, 50 * 0.017453292f + 0.01f);
}

void randomMatrix(CTestInputs& in, float* m) {
    for (int i = 0; i < 16; ++i)
        m[i] = in.uniform(-1, 1);
    // Adds 4 at indices 0, 5, 10 and 15. The diagonal then lies between 3 and 5 while the other
    // three entries of a row sum to at most 3 in magnitude, which keeps the inverse accurate
    // enough for the 1e-5 check.
    for (int i = 0; i < 4; ++i)
        m[5 * i] += 4; // well conditioned
}

TEST(GeometryTest, FourByFourHelpers) {
    CTestInputs in;
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int n = 0; n < 200; ++n) {
        float a[16], b[16], ab[16], inv[16], check[16];
        randomMatrix(in, a);
        randomMatrix(in, b);
        matrixMult(ab, a, b);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                float sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += a[4 * i + k] * b[4 * k + j];
                // Pins the layout and the order of the factors: element (i, j) sits at 4 · i + j
                // and is row i of a times column j of b.
                ASSERT_NEAR(ab[4 * i + j], sum, 1e-5f);
            }
        // Aliasing the output with either input.
        float left[16], right[16];
        std::memcpy(left, a, sizeof(a));
        std::memcpy(right, b, sizeof(b));
        matrixMult(left, left, b);
        matrixMult(right, a, right);
        // Compared byte for byte, so writing over an input must not change even the last bit.
        EXPECT_EQ(std::memcmp(left, ab, sizeof(ab)), 0);
        EXPECT_EQ(std::memcmp(right, ab, sizeof(ab)), 0);

        invertMatrix(inv, a);
        matrixMult(check, a, inv);
        for (int i = 0; i < 16; ++i)
            ASSERT_NEAR(check[i], identity[i], 1e-5f);
        float self[16];
        std::memcpy(self, a, sizeof(a));
        invertMatrix(self, self);
        EXPECT_EQ(std::memcmp(self, inv, sizeof(inv)), 0);
    }
    float singular[16] = {};
    float out[16];
    invertMatrix(out, singular);
    // An all-zero matrix has no inverse. This helper returns non-finite values and carries on,
    // unlike CMatrix::invert, which ends the process.
    EXPECT_FALSE(std::isfinite(out[0]));

    // A point through a row-vector transform: rotation rows then translation row.
    CXForm x;
    x.setupLocalToParent(CVector(1, 2, 3), CEulerAngles(0.3f, 0.6f, 0.9f));
    float m[16];
    std::memcpy(m, x.X, sizeof(m));
    float v[3] = {4, -5, 6};
    // Input and output are the same array, so all three coordinates must be read before the first
    // is written.
    transformVectorBy4x4Matrix(v, v, m);
    EXPECT_TRUE(vectorNear(CVector(v[0], v[1], v[2]), CVector(4, -5, 6) * x, 1e-6f));
}

} // namespace
