// The damped spring: calibration from a load and travel, clamping to the limit, and the rule
// that a limited spring never pulls.
#include "engine/objects/physobj/damped_spring.h"

#include <gtest/gtest.h>

namespace {

TEST(DampedSpring, CalibrationCarriesTheLoadAtHalfTravel) {
    struct Case {
        float mass, accel, ratio, travel, stiffness, damping;
    };
    const Case cases[] = {
        {1.0f, 32.0f, 0.5f, 1.0f, 64.0f, -8.0f}, // k = 2ma/t, c = -2zm sqrt(2a/t)
        {3.0f, 32.0f, 0.5f, 1.0f, 192.0f, -24.0f}, {2.0f, 8.0f, 1.0f, 4.0f, 8.0f, -8.0f},
        {5.0f, 32.0f, 0.5f, 0.0f, 0.0f, 0.0f},  // no travel: no spring
        {5.0f, -32.0f, 0.5f, 1.0f, 0.0f, 0.0f}, // a negative load cannot be carried
    };
    for (const Case& c : cases) {
        CSpring spring;
        spring.limit = 2.5f;
        spring.calibrate(c.mass, c.accel, c.ratio, c.travel);
        EXPECT_NEAR(spring.stiffness, c.stiffness, 1e-3f * (1.0f + c.stiffness)) << c.mass << " " << c.travel;
        EXPECT_NEAR(spring.damping, c.damping, 1e-3f * (1.0f - c.damping)) << c.mass << " " << c.travel;
        EXPECT_EQ(spring.travel, c.travel);
        EXPECT_EQ(spring.dampingRatio, c.ratio);
        EXPECT_EQ(spring.limit, 2.5f);
    }
}

TEST(DampedSpring, ForceClampsToTheLimitAndNeverPullsWhenLimited) {
    CSpring spring;
    spring.calibrate(1.0f, 32.0f, 0.5f, 1.0f); // k 64, c -8
    struct Case {
        float limit, x, v, force;
    };
    const Case cases[] = {
        {1.5f, 3.0f, 0.0f, 96.0f},                                // compression beyond the limit acts as the limit
        {1.5f, 1.0f, 0.0f, 64.0f},   {1.5f, -2.0f, -1.0f, 8.0f},  // above the surface only damping pushes, and only up
        {1.5f, -2.0f, 1.0f, 0.0f},   {1.5f, 1.0f, 100.0f, 64.0f}, // rising fast: the spring alone, never negative
        {1.5f, 1.0f, 2.0f, 48.0f},                                // damping weakens it
        {0.0f, -1.0f, 0.0f, -64.0f},                              // unlimited: the spring can pull
        {0.0f, 3.0f, 0.0f, 192.0f},
    };
    for (const Case& c : cases) {
        spring.limit = c.limit;
        EXPECT_FLOAT_EQ(spring.calculateForce(c.x, c.v), c.force) << c.limit << " " << c.x << " " << c.v;
        EXPECT_EQ(spring.lastX, c.x); // the unclamped compression is kept
        EXPECT_EQ(spring.lastV, c.v);
    }
}

TEST(DampedSpring, UncalibratedSpringGivesNothing) {
    CSpring spring;
    EXPECT_EQ(spring.calculateForce(1.0f, -1.0f), 0.0f);
    EXPECT_EQ(spring.stiffness, 0.0f);
    EXPECT_EQ(spring.limit, 0.0f);
}

} // namespace
