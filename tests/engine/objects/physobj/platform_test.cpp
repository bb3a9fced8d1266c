// The moving platform: starting towards a goal, the motor drive towards a path pose (heading
// wrap, locking when there), camera queries, and the natives without a path.
#include "engine/collision/collide_main.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/strings/strlist.h"
#include "engine/objects/physobj/platform.h"
#include "engine/physics/body.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "tests/support/physical_actor_fixture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// These platforms have no path, so the tests feed goals, poses and time steps straight to the
// methods that a path would otherwise supply. The checks go from choosing a goal and rate, through
// turning a pose difference into velocities, to locking and freeing the body. The rest covers ray
// queries and the script natives, which are called with hand-filled argument blocks.
class PlatformTest : public PhysicalActorTest {
  protected:
    CPlatform* platform() { return static_cast<CPlatform*>(make("CPlatform", CVector(0, 0, 0))); }
};

TEST_F(PlatformTest, StartMovingClampsTheGoalAndPicksStateAndRate) {
    CPlatform* p = platform();
    // The two rates differ so that a case shows which one a negative rate picked: from 1.0, goal
    // 5.0 is clamped to 3.0 and takes 2.0, while from 2.0, goal -4.0 is clamped to 0.0 and takes
    // 0.5.
    p->forwardMovementRate = 2.0f;
    p->backwardMovementRate = 0.5f;
    const struct {
        float param, goal, rate;
        int state;
        float expectGoal, expectRate;
        int expectState;
    } cases[] = {
        {1.0f, 5.0f, -1.0f, kPlatformStopped, 3.0f, 2.0f, kPlatformForward},
        {1.0f, 1.0f, 0.0f, kPlatformStopped, 1.0f, 7.0f, kPlatformStopped}, // same place: nothing changes
        {2.0f, -4.0f, -1.0f, kPlatformAtEnd, 0.0f, 0.5f, kPlatformBackward},
        {2.0f, 2.5f, 4.0f, kPlatformStopped, 2.5f, 4.0f, kPlatformForward},
        {1.0f, 1.0f, -1.0f, kPlatformAtStart, 1.0f, 7.0f, kPlatformAtStart}, // negative rate only when moving
    };
    for (const auto& c : cases) {
        p->param = c.param;
        p->state = c.state;
        // 7 appears in no case as a requested rate, so finding it afterwards proves that the rate
        // was left alone.
        p->movementRate = 7.0f;
        p->startMovingWithin(c.goal, c.rate, 3.0f);
        EXPECT_EQ(p->goalParam, c.expectGoal) << c.param << " " << c.goal;
        EXPECT_EQ(p->state, c.expectState) << c.param << " " << c.goal;
        EXPECT_EQ(p->movementRate, c.expectRate) << c.param << " " << c.goal;
    }
}

TEST_F(PlatformTest, TheDriveTakesTheShortWayRound) {
    CVector v, w;
    CMatrix R;
    R.genMatrix(CEulerAngles(0.0f, 0.0f, 0.0f));
    const float deg = kPi / 180.0f;
    // The position difference over half a second gives (2, 4, 6). A heading of 350 degrees is
    // taken as -10, which makes -20 degrees a second.
    platformDrive(CVector(0, 0, 0), R, CVector(1, 2, 3), CEulerAngles(0.0f, 350.0f * deg, 0.0f), 0.5f, &v, &w);
    EXPECT_EQ(v, CVector(2, 4, 6));
    EXPECT_NEAR(w.x, -10.0f * deg / 0.5f, 1e-4f); // the y axis (heading) comes first
    EXPECT_NEAR(w.y, 0.0f, 1e-6f);
    // A zero time step must give zero velocities instead of a division by zero. Both vectors still
    // hold values from the call above, so the zeros must have been written.
    platformDrive(CVector(0, 0, 0), R, CVector(1, 2, 3), CEulerAngles(0.0f, 1.0f, 0.0f), 0.0f, &v, &w);
    EXPECT_EQ(v, CVector(0, 0, 0));
    EXPECT_EQ(w, CVector(0, 0, 0));
}

TEST_F(PlatformTest, ABodyAtItsTargetIsLockedAndFreedWhenTheTargetMoves) {
    CPlatform* p = platform();
    ASSERT_NE(p->body, nullptr);
    ASSERT_NE(p->linearMotor, nullptr);
    p->driveTowards(p->pos + CVector(0.005f, 0.0f, 0.0f), p->orient, 1.0f / 30.0f);
    EXPECT_TRUE(BodyIsLocked(p->body));
    // A target half a foot away must undo the lock left by the previous call, and the body must
    // also be enabled to move again.
    p->driveTowards(p->pos + CVector(0.5f, 0.0f, 0.0f), p->orient, 1.0f / 30.0f);
    EXPECT_FALSE(BodyIsLocked(p->body));
    EXPECT_TRUE(BodyIsEnabled(p->body));
}

TEST_F(PlatformTest, CameraQueriesPassOnlyWhenItDoesNotPushTheCamera) {
    CPlatform* p = platform();
    for (bool push : {true, false}) {
        p->pushCamera = push;
        // A new query for each round, so that a hit from the first cannot show up in the second.
        CCollisionInfo q;
        q.setupRay(CVector(0.0f, 5.0f, 0.0f), CVector(0.0f, -5.0f, 0.0f));
        q.purpose = 4;
        EXPECT_EQ(p->collideWithMe(q), push);
    }
}

TEST_F(PlatformTest, WithoutAPathTheKeyNativesDoNothing) {
    CPlatform* p = platform();
    EXPECT_EQ(p->getPathTotalTime(), 0.0f);
    p->param = 0.0f;
    p->moveToNextKey(1.0f);
    p->moveToKey(3, 1.0f);
    EXPECT_EQ(p->state, kPlatformAtStart);
    alignas(4) static unsigned char block[16];
    kelvoSetPointer(block, 0, p);
    kelvoSetFloat(block, 4, 2.0f);
    CPlatform_setParameter_proxy(block);
    EXPECT_EQ(p->param, 2.0f);
    EXPECT_EQ(p->state, kPlatformStopped);
    // getParameter takes its object at offset 4, where setParameter took it at 0. The block still
    // holds the valid platform at 0, so the message shows that the right slot was read.
    kelvoSetPointer(block, 4, static_cast<const void*>(nullptr));
    CPlatform_getParameter_proxy(block);
    EXPECT_STREQ(static_cast<const char*>(KelvoVirtualMachine::nativeFunctionExceptionMessage),
                 "CPlatform::getParameter - called on NULL object");
}

} // namespace
