// Bodies and worlds: creation state, clamps, the three kinds of force and the timer, mass,
// the enable, disable and lock floods, destruction with geoms and joints attached, and long
// random sequences checked by the world's validate.
#include "engine/ground/math/vector.h"
#include "engine/physics/body.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/joint.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Drives bodies, joints and geoms through the engine's calls and compares the fields they leave
// behind, often to the exact float. A test gets its own world from the fixture, which destroys it
// at the end, so bodies and ungrouped joints are mostly left to the world. Geoms are created with
// no space and destroyed by the tests themselves. The closing test runs a seeded stream of
// operations and asks the world to validate itself after each step. The two tables here differ
// only in their last number, and join uses the first unless told otherwise.
const dxJointVtable kHingeLike = {int(sizeof(dxJoint)), nullptr, nullptr, nullptr, 3};
const dxJointVtable kBallLike = {int(sizeof(dxJoint)), nullptr, nullptr, nullptr, 1};

struct WorldFixture : ::testing::Test {
    // GoogleTest builds a new fixture object for each test, so this initialiser gives every test a
    // world with nothing left over from another.
    dxWorld* w = WorldCreate();
    ~WorldFixture() override { WorldDestroy(w); }

    void expectValid() {
        // Starts as an empty string so the message can be streamed whether or not validate writes
        // a reason.
        const char* why = "";
        EXPECT_TRUE(w->validate(&why)) << why;
    }

    dxJoint* join(dxBody* a, dxBody* b, const dxJointVtable* vt = &kHingeLike) {
        dxJoint* j = createJoint(w, nullptr, vt);
        JointAttach(j, a, b);
        return j;
    }
};

using BodyTest = WorldFixture;

} // namespace

TEST_F(BodyTest, NewBodyIsAsleepWithDefaults) {
    dxBody* b = BodyCreate(w);
    EXPECT_EQ(BodyIsEnabled(b), 0);
    EXPECT_EQ(BodyIsLocked(b), 0);
    // A new body is counted in bodyCount (1 below) but is not yet on the enabled list.
    EXPECT_EQ(w->enabledCount, 0);
    EXPECT_EQ(w->firstEnabled, nullptr);
    EXPECT_EQ(b->invMass, 1.0f);
    EXPECT_EQ(b->mass.mass, 1.0f);
    EXPECT_EQ(b->q[0], 1.0f);
    EXPECT_EQ(b->maxAngularSpeed, 15.707964f);
    EXPECT_EQ(b->maxLinearSpeed, 1000.0f);
    EXPECT_EQ(b->autoDisableTimer, 0.0f);
    EXPECT_EQ(w->erp, 0.2f);
    EXPECT_EQ(w->cfm, 9.9999997e-06f);
    EXPECT_EQ(w->bodyCount, 1);
    expectValid();
}

TEST_F(BodyTest, VelocityClampsPerComponent) {
    dxBody* b = BodyCreate(w);
    // Set far below the linear limit of 1000 so one input tells the two clamps apart: 2.5 passes
    // as a linear speed but is cut to 2 as an angular one.
    BodySetAngularVelLimit(b, 2.0f);
    struct Case {
        float in, linear, angular;
    } cases[] = {
        {2000, 1000, 2}, {1000, 1000, 2},    {999, 999, 2},      {2.5f, 2.5f, 2},
        {2, 2, 2},       {1.5f, 1.5f, 1.5f}, {0, 0, 0},          {-1.5f, -1.5f, -1.5f},
        {-2, -2, -2},    {-1000, -1000, -2}, {-3000, -1000, -2},
    };
    for (const Case& c : cases) {
        BodySetLinearVel(b, c.in, 5, -c.in);
        BodySetAngularVel(b, c.in, 0, -c.in);
        EXPECT_EQ(b->lvel[0], c.linear) << c.in;
        // The middle component shows that the clamp does not scale the vector: with 2000 beside
        // it, 5 stays 5 while 2000 becomes 1000.
        EXPECT_EQ(b->lvel[1], 5.0f);
        EXPECT_EQ(b->lvel[2], -c.linear) << c.in;
        EXPECT_EQ(b->avel[0], c.angular) << c.in;
        EXPECT_EQ(b->avel[2], -c.angular) << c.in;
    }
}

TEST_F(BodyTest, ForcesAndTheAutoDisableTimer) {
    dxBody* b = BodyCreate(w);
    BodySetPosition(b, 1, 0, 0);
    // A marker value: the dampening, set and drag calls must leave it alone, whereas the force at
    // a position below raises it to 1.
    b->autoDisableTimer = 0.25f;
    BodyAddDampeningForce(b, 1, 0, 0);
    BodyAddDampeningTorque(b, 0, 1, 0);
    BodySetForce(b, 2, 0, 0);
    BodyAddDrag(b, 0.5f);
    EXPECT_EQ(b->autoDisableTimer, 0.25f);
    EXPECT_EQ(b->facc[0], 2.0f);
    BodyAddForceAtPos(b, 0, 1, 0, 2, 0, 0); // lever arm (1, 0, 0)
    EXPECT_EQ(b->autoDisableTimer, 1.0f);
    EXPECT_EQ(b->facc[1], 1.0f);
    // Torque is arm × force: (1, 0, 0) × (0, 1, 0) = (0, 0, 1).
    EXPECT_EQ(b->tacc[2], 1.0f);
    // Left from the dampening torque above; the force at a position adds nothing about y.
    EXPECT_EQ(b->tacc[1], 1.0f);

    b->autoDisableTimer = 0.5f;
    BodyAddImpulse(b, CVector(1, 0, 0));
    // The impulse lands in the same accumulator as the force of 2, scaled first.
    EXPECT_EQ(b->facc[0], 2.0f + gBodyImpulseScale);
    EXPECT_EQ(b->autoDisableTimer, 1.0f);

    BodyInputNextFrame(b);
    EXPECT_EQ(b->autoDisableTimer, 0.9f);
    EXPECT_TRUE(BodyIsAutoDisableCandidate(b));
    EXPECT_TRUE(b->flags & kBodyInputNextFrame);

    // External forces are refused on a locked body, timer included.
    BodyLock(b);
    // Written after the lock, so the check below sees only what the refused calls do to the timer.
    b->autoDisableTimer = 0.3f;
    BodyAddExternalForce(b, 1, 2, 3);
    BodyAddExternalTorque(b, 1, 2, 3);
    BodyAddExternalForceAtPos(b, 1, 2, 3, 4, 5, 6);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(b->extForce[i], 0.0f);
        EXPECT_EQ(b->extTorque[i], 0.0f);
    }
    EXPECT_EQ(b->autoDisableTimer, 0.3f);
    BodyUnlock(b);
    BodyAddExternalForceAtPos(b, 0, 0, 1, 1, 1, 0); // arm (0, 1, 0)
    EXPECT_EQ(b->extForce[2], 1.0f);
    // (0, 1, 0) × (0, 0, 1) = (1, 0, 0), so the torque is about x.
    EXPECT_EQ(b->extTorque[0], 1.0f);
    EXPECT_EQ(b->autoDisableTimer, 1.0f);

    float v[3];
    BodySetLinearVel(b, 1, 0, 0);
    BodySetAngularVel(b, 0, 0, 1);
    BodyGetPointVel(b, 1, 1, 0, v); // r = (0, 1, 0): ω × r = (-1, 0, 0)
    // The linear velocity (1, 0, 0) cancels the (-1, 0, 0) from the spin.
    EXPECT_EQ(v[0], 0.0f);
}

TEST_F(BodyTest, SetMassInvertsOrFallsBack) {
    dxBody* b = BodyCreate(w);
    Mass m;
    // A box's inertia about x is m/12 · (ly² + lz²) = 12/12 · (4 + 9) = 13; the other two follow
    // as 1 + 9 and 1 + 4.
    MassSetBoxTotal(&m, 12, 1, 2, 3); // diag 13, 10, 5
    BodySetMass(b, &m);
    EXPECT_FLOAT_EQ(b->invMass, 1.0f / 12);
    EXPECT_FLOAT_EQ(b->invI[0], 1.0f / 13);
    EXPECT_FLOAT_EQ(b->invI[10], 1.0f / 5);
    MassSetZero(&m);
    BodySetMass(b, &m);
    // Zero mass has no reciprocal, so the inverses are stored as 0 instead of infinity.
    EXPECT_EQ(b->invMass, 0.0f);
    EXPECT_EQ(b->invI[0], 0.0f);
    MassSetZero(&m);
    m.mass = 2;
    m.I[0] = 1; // not positive definite
    BodySetMass(b, &m);
    EXPECT_EQ(b->invMass, 0.5f);
    EXPECT_EQ(b->invI[0], 1.0f);
    // The entry that proves the fallback to identity, since I[5] is 0 and has no inverse; invI[0]
    // would be 1 either way. The mass is still inverted normally, to 1/2.
    EXPECT_EQ(b->invI[5], 1.0f);
    EXPECT_EQ(BodyGetMassValue(b), 2.0f);
}

TEST_F(BodyTest, RotationIsStoredOrthonormal) {
    dxBody* b = BodyCreate(w);
    // Three rows of four, the fourth being padding. The first row is about 1.021 long and its dot
    // product with the second is -0.002, so the input is not orthonormal.
    const float skew[12] = {1.02f, 0.05f, 0, 0, -0.05f, 0.98f, 0, 0, 0, 0, 1, 0};
    BodySetRotation(b, skew);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            float d = 0;
            for (int k = 0; k < 3; ++k) {
                d += b->R[r * 4 + k] * b->R[c * 4 + k];
            }
            EXPECT_NEAR(d, r == c ? 1.0f : 0.0f, 1e-5f);
        }
    }
    EXPECT_LT(b->R[4], 0.0f); // the turn kept its sense
}

TEST_F(BodyTest, EnableFloodsOverJointsButNotThroughLocks) {
    dxBody* a = BodyCreate(w);
    dxBody* m = BodyCreate(w);
    dxBody* c = BodyCreate(w);
    // A chain a–m–c: c can be reached from a only through m.
    join(a, m);
    join(m, c);
    m->autoDisableTimer = 0.2f;
    BodyEnable(a);
    EXPECT_TRUE(BodyIsEnabled(a) && BodyIsEnabled(m) && BodyIsEnabled(c));
    EXPECT_EQ(a->autoDisableTimer, 1.0f);
    EXPECT_EQ(m->autoDisableTimer, 0.2f); // only the woken body's timer
    EXPECT_EQ(w->lockDepth, 0);
    expectValid();

    BodyDisable(a); // no flood
    EXPECT_FALSE(BodyIsEnabled(a));
    EXPECT_TRUE(BodyIsEnabled(m));
    BodyDisable(m);
    BodyDisable(c);
    // The flag is set directly because BodyLock would spread along the joints and lock a as well.
    m->flags |= kBodyLocked;
    BodyEnable(a);
    EXPECT_TRUE(BodyIsEnabled(a));
    EXPECT_FALSE(BodyIsEnabled(m));
    // c is not locked itself, but the flood stops at m and never gets to it.
    EXPECT_FALSE(BodyIsEnabled(c));
    expectValid();
}

TEST_F(BodyTest, LockAndUnlockSpreadAlongTheChain) {
    dxBody* b[4];
    for (dxBody*& x : b) {
        x = BodyCreate(w);
        // Awake and moving, so the lock has both a state and a velocity to clear.
        BodyEnable(x);
        BodySetLinearVel(x, 1, 2, 3);
    }
    join(b[0], b[1]);
    join(b[1], b[2]);
    join(nullptr, b[2]); // to the static world
    // Locking the middle body makes the spread run both ways; b[3] has no joint and must stay out
    // of it.
    BodyLock(b[1]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(BodyIsLocked(b[i])) << i;
        EXPECT_FALSE(BodyIsEnabled(b[i])) << i;
        EXPECT_EQ(b[i]->lvel[0], 0.0f);
    }
    EXPECT_FALSE(BodyIsLocked(b[3]));
    BodyEnable(b[0]); // held asleep
    EXPECT_FALSE(BodyIsEnabled(b[0]));
    expectValid();
    // Released from a different body than the one locked: the unlock spreads too, but it wakes
    // nobody.
    BodyUnlock(b[2]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(BodyIsLocked(b[i])) << i;
        EXPECT_FALSE(BodyIsEnabled(b[i])) << i;
    }
    expectValid();
}

TEST_F(BodyTest, DestroyLeavesGeomsBodilessAndJointsDetached) {
    dxBody* b = BodyCreate(w);
    dxBody* o = BodyCreate(w);
    BodySetPosition(b, 1, 2, 3);
    BodyEnable(b);
    dxGeom* g1 = CreateSphere(nullptr, 1);
    dxGeom* g2 = CreateBox(nullptr, 1, 1, 1);
    GeomSetBody(g1, b);
    GeomSetBody(g2, b);
    // The body is used as first end, second end and sole end, so destruction has to unlink it from
    // either slot.
    dxJoint* j1 = join(b, o);
    dxJoint* j2 = join(o, b);
    dxJoint* j3 = join(b, nullptr);
    BodyDestroy(b);
    EXPECT_EQ(GeomGetBody(g1), nullptr);
    EXPECT_EQ(GeomGetPosition(g2)[1], 2.0f); // kept where it was
    for (dxJoint* j : {j1, j2, j3}) {
        // The surviving partner o is dropped as well: a joint that loses one body ends up with
        // neither, yet still counts in jointCount.
        EXPECT_EQ(JointGetBody(j, 0), nullptr);
        EXPECT_EQ(JointGetBody(j, 1), nullptr);
    }
    EXPECT_EQ(o->firstJoint, nullptr);
    EXPECT_EQ(w->bodyCount, 1);
    EXPECT_EQ(w->jointCount, 3);
    expectValid();
    GeomDestroy(g1);
    GeomDestroy(g2);
}

TEST_F(BodyTest, PositionMovesOffsetGeomsWithoutSweep) {
    dxBody* b = BodyCreate(w);
    dxGeom* g = CreateSphere(nullptr, 1);
    float off[3] = {1, 0, 0};
    GeomCreateTransform(g, off, nullptr);
    GeomSetBody(g, b);
    // A quarter turn about z takes the offset (1, 0, 0) to (0, 1, 0); with the body at (10, 0, 0)
    // the geom belongs at (10, 1, 0).
    const float quarter[12] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    BodySetRotation(b, quarter);
    BodySetPosition(b, 10, 0, 0);
    EXPECT_NEAR(GeomGetPosition(g)[0], 10.0f, 1e-6f);
    EXPECT_NEAR(GeomGetPosition(g)[1], 1.0f, 1e-6f);
    // The last position follows the jump, so the move leaves no path to sweep.
    EXPECT_EQ(g->mLastPos[1], GeomGetPosition(g)[1]);
    EXPECT_TRUE(g->mFlags & kGeomMoved);
    GeomDestroy(g);
    EXPECT_EQ(b->firstGeom, nullptr);
}

TEST_F(BodyTest, RandomSequencesKeepTheWorldValid) {
    uint32_t state = 2024;
    auto pick = [&state](int n) {
        state = state * 1103515245u + 12345u;
        // The low bits of this kind of generator repeat after short cycles, so they are shifted
        // out before the modulus.
        return int((state >> 8) % uint32_t(n));
    };
    std::vector<dxBody*> bodies;
    std::vector<dxJoint*> joints;
    dxJointGroup* group = JointGroupCreate(0);
    for (int step = 0; step < 3000; ++step) {
        auto anyBody = [&]() -> dxBody* {
            // Null comes back when there are no bodies and otherwise about one time in five, which
            // also exercises joints to the static world.
            return bodies.empty() || pick(5) == 0 ? nullptr : bodies[pick(int(bodies.size()))];
        };
        switch (pick(10)) {
        case 0:
        case 1:
            bodies.push_back(BodyCreate(w));
            break;
        case 2:
            if (!bodies.empty()) {
                int i = pick(int(bodies.size()));
                BodyDestroy(bodies[i]);
                // Only the body's pointer goes; its joints stay in the other list, since
                // destruction merely detaches them.
                bodies.erase(bodies.begin() + i);
            }
            break;
        case 3:
            joints.push_back(createJoint(w, pick(3) ? nullptr : group, pick(2) ? &kHingeLike : &kBallLike));
            break;
        case 4:
            if (!joints.empty()) {
                // The ends are drawn separately, so both can be null or the same body.
                JointAttach(joints[pick(int(joints.size()))], anyBody(), anyBody());
            }
            break;
        case 5:
            if (!joints.empty()) {
                int i = pick(int(joints.size()));
                // Joints in the group are left to the group and are not destroyed singly.
                if (!(joints[i]->flags & kJointInGroup)) {
                    JointDestroy(joints[i]);
                    joints.erase(joints.begin() + i);
                }
            }
            break;
        case 6:
            if (dxBody* b = anyBody()) {
                BodyEnable(b);
            }
            break;
        case 7:
            if (dxBody* b = anyBody()) {
                BodyDisable(b);
            }
            break;
        case 8:
            if (dxBody* b = anyBody()) {
                pick(2) ? BodyLock(b) : BodyUnlock(b);
            }
            break;
        case 9:
            // With the outer draw, the group is emptied about once in 200 steps, leaving time for
            // grouped joints to gather.
            if (pick(20) == 0) {
                JointGroupEmpty(group);
                std::erase_if(joints, [](dxJoint* j) { return (j->flags & kJointInGroup) != 0; });
            }
            break;
        }
        const char* why = "";
        // An assert stops at the first bad step, before later operations run on a broken world.
        ASSERT_TRUE(w->validate(&why)) << why << " at step " << step;
    }
    JointGroupDestroy(group);
}
