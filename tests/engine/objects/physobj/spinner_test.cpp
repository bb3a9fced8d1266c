// The spinner: turning at its speed, easing up and down, stopping, its collision part choice and
// its angular velocity.
#include "engine/collision/collide_main.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/strings/strlist.h"
#include "engine/objects/physobj/spinner.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "tests/support/physical_actor_fixture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

constexpr float kFrame = 1.0f / 30.0f;

class SpinnerTest : public PhysicalActorTest {
  protected:
    CSpinner* spinner(float rpm, float upTime, float downTime) {
        auto* s = static_cast<CSpinner*>(make("CSpinner", CVector(0, 0, 0)));
        s->rpm = rpm;
        s->spinUpTime = upTime;
        s->spinDownTime = downTime;
        return s;
    }
};

TEST_F(SpinnerTest, SixtyRpmTurnsOnceASecond) {
    CSpinner* s = spinner(60.0f, 0.0f, 0.0f);
    s->enableSpin(true);
    for (int i = 0; i < 15; ++i) {
        s->process(kFrame);
    }
    EXPECT_NEAR(std::fabs(s->spinAngle), kPi, 1e-3f); // half a turn
    EXPECT_NEAR(std::fabs(s->orient.heading), kPi, 1e-3f);
    for (int i = 0; i < 15; ++i) {
        s->process(kFrame);
    }
    EXPECT_NEAR(s->spinAngle, 0.0f, 1e-3f);
    EXPECT_EQ(s->spinState, 2);
}

TEST_F(SpinnerTest, SpinUpEasesLinearlyAndSpinDownZeroStopsNextFrame) {
    CSpinner* s = spinner(60.0f, 2.0f, 0.0f);
    s->enableSpin(true);
    EXPECT_EQ(s->spinState, 1);
    // Sampled at a quarter, half and three quarters of the 2 s ramp: a reversed or bent ramp
    // shows away from the midpoint.
    for (int quarter = 1; quarter <= 3; ++quarter) {
        for (int i = 0; i < 15; ++i) {
            s->process(kFrame);
        }
        EXPECT_NEAR(s->currentRpm, 15.0f * float(quarter), 0.01f) << quarter;
        EXPECT_EQ(s->spinState, 1);
    }
    for (int i = 0; i < 16; ++i) { // the summed frame times reach 2 s within one frame's rounding
        s->process(kFrame);
    }
    EXPECT_EQ(s->spinState, 2);
    EXPECT_NEAR(s->currentRpm, 60.0f, 1e-4f);
    alignas(4) static unsigned char block[8];
    kelvoSetPointer(block, 0, s);
    kelvoSetBool(block, 4, false);
    CSpinner_enableSpin_proxy(block);
    EXPECT_EQ(s->spinState, 3);
    const float angle = s->spinAngle;
    s->process(kFrame);
    EXPECT_EQ(s->spinState, 0);
    EXPECT_EQ(s->spinAngle, angle); // left where it was
    kelvoSetPointer(block, 0, static_cast<const void*>(nullptr));
    CSpinner_enableSpin_proxy(block);
    EXPECT_STREQ(static_cast<const char*>(KelvoVirtualMachine::nativeFunctionExceptionMessage),
                 "CSpinner::enableSpin - called on NULL object");
}

TEST_F(SpinnerTest, SpinDownEasesLinearlyToAStop) {
    CSpinner* s = spinner(60.0f, 0.0f, 2.0f);
    s->enableSpin(true);
    s->process(kFrame);
    ASSERT_EQ(s->spinState, 2);
    s->enableSpin(false);
    EXPECT_EQ(s->spinState, 3);
    // A quarter, half and three quarters into the 2 s ramp: a reversed ramp shows at both ends.
    for (int quarter = 1; quarter <= 3; ++quarter) {
        for (int i = 0; i < 15; ++i) {
            s->process(kFrame);
        }
        EXPECT_NEAR(s->currentRpm, 60.0f - 15.0f * float(quarter), 0.01f) << quarter;
        EXPECT_EQ(s->spinState, 3);
    }
    for (int i = 0; i < 16; ++i) { // the summed frame times reach 2 s within one frame's rounding
        s->process(kFrame);
    }
    EXPECT_EQ(s->spinState, 0);
    const float angle = s->spinAngle;
    s->process(kFrame);
    EXPECT_EQ(s->spinAngle, angle); // stopped: no turn
}

TEST_F(SpinnerTest, AngularVelocityIsFullSpeedEvenWhenStopped) {
    CSpinner* s = spinner(30.0f, 0.0f, 0.0f);
    const CVector w = s->getAngularVel();
    EXPECT_NEAR(w.y, kPi, 1e-5f);
    EXPECT_EQ(w.x, 0.0f);
    s->process(kFrame);
    EXPECT_EQ(s->spinAngle, 0.0f); // not enabled: no turn
}

TEST_F(SpinnerTest, CollisionPartZeroIsARealPart) {
    CSpinner* s = spinner(0.0f, 0.0f, 0.0f);
    s->collisionType = 2;
    CCollisionInfo q;
    // A ray through the box corner the part does not fill: the placeholder's part fills it all,
    // so both tests hit; what matters is that index 0 goes to the part, not the box.
    q.setupRay(CVector(0.0f, 5.0f, 0.0f), CVector(0.0f, -5.0f, 0.0f));
    q.purpose = 0;
    s->collisionPartIndex = -1;
    EXPECT_TRUE(s->collideWithMe(q));
    EXPECT_EQ(q.context.groundType, 0);
    for (int index : {0, 1}) {
        CCollisionInfo r;
        r.setupRay(CVector(0.0f, 5.0f, 0.0f), CVector(0.0f, -5.0f, 0.0f));
        r.purpose = 0;
        s->collisionPartIndex = index;
        s->groundType = 7;
        const bool hit = s->collideWithMe(r);
        // Index 0 names no collision part of a model whose parts follow its render part, so the
        // part test misses where the box test would have hit.
        EXPECT_EQ(hit, index == 1) << index;
    }
}

} // namespace
