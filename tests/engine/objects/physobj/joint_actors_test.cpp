// The joint actors: stops from the rotation properties and natives, the ratchet, the breaking
// universal joint, and the pitch and rhythm of their sounds.
#include "engine/game/game_base.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/strings/strlist.h"
#include "engine/objects/physobj/joint_actors.h"
#include "engine/physics/body.h"
#include "engine/physics/geom_container.h"
#include "engine/physics/joint.h"
#include "engine/physics/joint_types.h"
#include "engine/physics/mass.h"
#include "engine/physics/physics.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "tests/support/physical_actor_fixture.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Drives hinge and universal joint actors through process() and reads the outcome back from the
// physics joint, not just from the actor's own fields. Where an angle or a force is needed, the
// test attaches a free body to the actor's joint and sets the angle by turning that body, or
// writes the force into the feedback record, so no simulation step is run. Such a body is detached
// from the joint before it is destroyed. The last test needs no actor and calls the pitch and
// click helpers directly.
class JointActorTest : public PhysicalActorTest {
  protected:
    // A free body at the origin, turned about x by `degrees`.
    dxBody* bodyTurned(float degrees) {
        dxBody* b = BodyCreate(gPhysics->mWorld);
        Mass m;
        // Unit mass centred on the body's origin, with a unit diagonal inertia and no cross terms.
        MassSetParameters(&m, 1.0f, 0, 0, 0, 1, 1, 1, 0, 0, 0);
        BodySetMass(b, &m);
        turn(b, degrees);
        return b;
    }
    static void turn(dxBody* b, float degrees) {
        // The angle goes from degrees to radians for the Euler angles, and the matrix is then laid
        // out as the 12 floats a body rotation takes, three rows of four.
        CMatrix r;
        r.genMatrix(CEulerAngles(degrees * kPi / 180.0f, 0.0f, 0.0f));
        float R[12];
        matrixToRotation(r, R);
        BodySetRotation(b, R);
    }
};

TEST_F(JointActorTest, HingeStopsFollowTheLimitsAndTheNatives) {
    auto* h = static_cast<CHingeActor*>(make("CHingeActor", CVector(0, 0, 0)));
    EXPECT_FALSE(h->actorFlags & kActorFlag_Draws);
    EXPECT_TRUE(h->actorFlags & kActorFlag_ProcessCandidate);
    EXPECT_EQ(h->getAngle(), 0.0f); // attach pending
    EXPECT_FALSE(h->atMinimumRotation());
    // The joint is attached by the first process(), so its stops are read only after this call.
    h->process(1.0f / 30.0f);
    EXPECT_NEAR(JointGetHingeParam(h->joint, 0), -kPi, 1e-6f); // limits off
    EXPECT_NEAR(JointGetHingeParam(h->joint, 1), kPi, 1e-6f);

    // The native's arguments: the object at offset 0 and the angle at offset 4. The second call
    // reuses the block with only the object cleared.
    alignas(4) static unsigned char block[16];
    kelvoSetPointer(block, 0, h);
    kelvoSetFloat(block, 4, -45.0f);
    CHingeActor_setMinimumRotation_proxy(block);
    EXPECT_EQ(h->minRot, -45.0f);
    // The native keeps degrees in minRot and sets the joint's stop at once in radians, with no
    // process() between: -45 * pi / 180 = -0.7853982.
    EXPECT_NEAR(JointGetHingeParam(h->joint, 0), -0.7853982f, 2e-7f);
    kelvoSetPointer(block, 0, static_cast<const void*>(nullptr));
    CHingeActor_setMaximumRotation_proxy(block);
    EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, -10);
    EXPECT_STREQ(static_cast<const char*>(KelvoVirtualMachine::nativeFunctionExceptionMessage),
                 "CHingeActor::setMaximumRotation - called on NULL object");

    auto* limited = static_cast<CHingeActor*>(createActorOfType("CHingeActor", nullptr, 0));
    // Limits are switched on with minRot and maxRot left at their defaults, which reach the joint
    // as -pi/2 and pi/2, that is -90 and 90 degrees.
    limited->useRotationalLimits = true;
    String error;
    CStrList warnings;
    ASSERT_TRUE(limited->setupGracefully(error, warnings));
    limited->process(1.0f / 30.0f);
    EXPECT_NEAR(JointGetHingeParam(limited->joint, 0), -kPi / 2.0f, 1e-6f);
    EXPECT_NEAR(JointGetHingeParam(limited->joint, 1), kPi / 2.0f, 1e-6f);
    deleteActor(limited);
}

TEST_F(JointActorTest, ARatchetHoldsTheLargestAngleReached) {
    auto* h = static_cast<CHingeActor*>(make("CHingeActor", CVector(0, 0, 0)));
    h->ratchet = 1;
    h->process(1.0f / 30.0f); // attaches to the world
    dxBody* b = bodyTurned(0.0f);
    // The body is attached before the anchor and axis are set, because the joint stores both
    // relative to its bodies and measures its angle from the pose at that moment. The axis is x,
    // the one turn() rotates about.
    JointAttach(h->joint, b, nullptr);
    JointSetHingeAnchor(h->joint, 0, 0, 0);
    JointSetHingeAxis(h->joint, 1, 0, 0);
    for (float degrees : {10.0f, 25.0f, 40.0f}) {
        turn(b, degrees);
        h->process(1.0f / 30.0f);
    }
    const float reached = std::fabs(JointGetHingeAngle(h->joint));
    EXPECT_NEAR(reached, 40.0f * kPi / 180.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(h->minRot), 40.0f, 1e-2f);
    EXPECT_NEAR(JointGetHingeParam(h->joint, 0), JointGetHingeAngle(h->joint), 1e-6f);
    // Turning back leaves the stop where it was.
    turn(b, 20.0f);
    const float stop = JointGetHingeParam(h->joint, 0);
    h->process(1.0f / 30.0f);
    EXPECT_EQ(JointGetHingeParam(h->joint, 0), stop);
    JointAttach(h->joint, nullptr, nullptr);
    BodyDestroy(b);
}

TEST_F(JointActorTest, AUniversalJointBreaksAboveTwiceItsBreakVelocity) {
    // The limit is twice maxBreakVelocity: 10 gives 20, so 19 holds and 21 breaks. A
    // maxBreakVelocity of 0 means the joint does not break, even at 1000.
    const struct {
        float maxBreak, force;
        bool breaks;
    } cases[] = {{10.0f, 19.0f, false}, {10.0f, 21.0f, true}, {0.0f, 1000.0f, false}};
    for (const auto& c : cases) {
        auto* u = static_cast<CUniversalJointActor*>(make("CUniversalJointActor", CVector(0, 0, 0)));
        u->maxBreakVelocity = c.maxBreak;
        gGameBase->enableActor(u, true);
        u->process(1.0f / 30.0f);
        dxBody* b = bodyTurned(0.0f);
        JointAttach(u->joint, b, nullptr);
        // process() reads this force and then clears it, whether or not the joint broke, so an old
        // reading can't count twice.
        u->feedback.f1[0] = c.force;
        u->process(1.0f / 30.0f);
        EXPECT_EQ(JointGetBody(u->joint, 0) == nullptr, c.breaks) << c.force;
        EXPECT_EQ(u->isEnabled(), !c.breaks) << c.force;
        EXPECT_EQ(u->feedback.f1[0], 0.0f);
        JointAttach(u->joint, nullptr, nullptr);
        BodyDestroy(b);
        deleteActor(u);
    }
}

TEST_F(JointActorTest, BendPitchAndClickRhythm) {
    // Pitch runs linearly between the two rates: 15 is halfway from 0 to 30, giving 0.1 + 0.5 *
    // 0.9 = 0.55. A rate of 45 is held at the high pitch.
    const struct {
        float rate, lo, hi, freq;
    } bends[] = {
        {0.0f, 0.0f, 30.0f, 0.1f},  {15.0f, 0.0f, 30.0f, 0.55f}, {30.0f, 0.0f, 30.0f, 1.0f},
        {45.0f, 0.0f, 30.0f, 1.0f}, {20.0f, 20.0f, 20.0f, 0.1f}, // equal rates: the low pitch, no division
    };
    for (const auto& b : bends) {
        const float f = bendFrequency(b.rate, b.lo, b.hi, 0.1f, 1.0f);
        EXPECT_TRUE(std::isfinite(f));
        EXPECT_NEAR(f, b.freq, 1e-6f) << b.rate << " " << b.lo << " " << b.hi;
    }
    // At a rate of 90 a full turn takes 360 / 90 = 4; four clicks in that turn come 4 / 4 = 1
    // apart.
    EXPECT_FLOAT_EQ(clickInterval(90.0f, 1), 4.0f);
    EXPECT_FLOAT_EQ(clickInterval(90.0f, 4), 1.0f);
}

} // namespace
