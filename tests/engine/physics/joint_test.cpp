// The joint framework: attaching and reversal, groups on alternating arena stacks, oversize
// requests, parameter rules, the limit-and-motor rows and the shared row builders.
#include "engine/ground/math/rigid_rotation.h"
#include "engine/physics/joint.h"
#include "tests/support/physics_constants.h"
#include "tests/support/report_capture.h"
#include "tests/support/solver_rows.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

// Exercises the joint code by calling it directly, without stepping a world, through two stub
// vtables whose null entries are never needed because nothing here asks a joint for its rows.
// Bodies, joints and groups are built in a fixture's world, changed by attaching, emptying or
// destroying, and then checked through the lists, counts and arena pointers they leave behind. The
// limit-and-motor block is set up by hand, so a test can put it at a stop without moving a body
// there. Row builders write into a fresh row buffer, which is then compared with worked values.
const dxJointVtable kHinge = {int(sizeof(dxJoint)), nullptr, nullptr, nullptr, 3};
const dxJointVtable kBall = {int(sizeof(dxJoint)), nullptr, nullptr, nullptr, 1};

using Rows = SSolverRows;

// Each test gets its own world, destroyed only after the test body ends, so a group made in the
// body must be destroyed there, while its joints' world still exists.
struct JointTest : ::testing::Test {
    dxWorld* w = WorldCreate();
    ~JointTest() override { WorldDestroy(w); }
    void expectValid() {
        const char* why = "";
        EXPECT_TRUE(w->validate(&why)) << why;
    }
};

} // namespace

TEST_F(JointTest, AttachReversedMovedAndConnected) {
    dxBody* a = BodyCreate(w);
    dxBody* b = BodyCreate(w);
    dxJoint* j = createJoint(w, nullptr, &kHinge);
    // With only the second body given, the joint stores it reversed and sets the flag;
    // JointGetBody undoes the swap, so callers still see the order they passed. An index past 1
    // gives null.
    JointAttach(j, nullptr, b);
    EXPECT_EQ(j->flags & kJointReversed, kJointReversed);
    EXPECT_EQ(JointGetBody(j, 0), nullptr);
    EXPECT_EQ(JointGetBody(j, 1), b);
    EXPECT_EQ(JointGetBody(j, 2), nullptr);
    expectValid();

    JointAttach(j, a, b);
    EXPECT_EQ(j->flags & kJointReversed, 0u);
    EXPECT_EQ(JointGetBody(j, 0), a);
    EXPECT_EQ(JointGetBody(j, 1), b);
    // The last argument is the joint type to ignore. The only joint is a hinge, type 3, so leaving
    // out type 1 still finds it and leaving out type 3 finds nothing, until the ball joint is
    // added.
    EXPECT_EQ(AreConnectedExcluding(a, b, 1), 1);
    EXPECT_EQ(AreConnectedExcluding(a, b, 3), 0);
    dxJoint* ball = createJoint(w, nullptr, &kBall);
    JointAttach(ball, b, a);
    EXPECT_EQ(AreConnectedExcluding(a, b, 3), 1);
    JointDestroy(ball);

    dxBody* c = BodyCreate(w);
    JointAttach(j, c, nullptr); // moved: the old bodies no longer list it
    EXPECT_EQ(a->firstJoint, nullptr);
    EXPECT_EQ(b->firstJoint, nullptr);
    // The body's list holds the node of the opposite slot: c is the joint's first body, yet its
    // list starts at node[1].
    EXPECT_EQ(c->firstJoint, &j->node[1]);
    expectValid();
    JointDestroy(j);
    EXPECT_EQ(w->jointCount, 0);
    expectValid();
}

TEST_F(JointTest, AttachingAcrossALockUnlocksTheLockedSide) {
    dxBody* a = BodyCreate(w);
    dxBody* b = BodyCreate(w);
    dxBody* c = BodyCreate(w);
    dxJoint* bc = createJoint(w, nullptr, &kHinge);
    JointAttach(bc, b, c);
    // The lock spreads over the joint, so c is locked along with b.
    BodyLock(b);
    ASSERT_TRUE(BodyIsLocked(c));
    CReportCapture capture;
    dxJoint* j = createJoint(w, nullptr, &kHinge);
    JointAttach(j, a, b);
    EXPECT_NE(capture.text().find("Attaching an unlocked body to a locked body"), std::string::npos);
    EXPECT_FALSE(BodyIsLocked(b));
    EXPECT_FALSE(BodyIsLocked(c));
    // Unlocking does not wake the body: b is free again but still disabled.
    EXPECT_FALSE(BodyIsEnabled(b));
    expectValid();
}

TEST_F(JointTest, GroupStacksAlternateAndKeepObjectsReadable) {
    dxJointGroup* g = JointGroupCreate(0);
    dxJoint* first = createJoint(w, g, &kHinge);
    first->tag = 77;
    EXPECT_EQ(g->num, 1);
    EXPECT_EQ(first->flags & kJointInGroup, kJointInGroup);
    JointDestroy(first); // left to its group
    EXPECT_EQ(w->jointCount, 1);
    // Emptying destroys the group's joints and switches to the other stack. The first stack's
    // memory is left alone until that stack becomes current again.
    JointGroupEmpty(g);
    EXPECT_EQ(w->jointCount, 0);
    dxObjectStack* a = g->stackA;
    EXPECT_EQ(g->current, g->stackB);

    void* inB = JointGroupAlloc(g, 64);
    // The pattern lets the last byte show, after the next switch, whether the block was
    // overwritten.
    std::memset(inB, 0x5A, 64);
    JointGroupClear(g);
    EXPECT_EQ(g->current, a);
    void* again = JointGroupAlloc(g, 64);
    EXPECT_EQ(again, static_cast<void*>(first));           // the first stack's memory is reused
    EXPECT_EQ(static_cast<unsigned char*>(inB)[63], 0x5A); // the other stack is still readable
    JointGroupClear(g);
    EXPECT_EQ(JointGroupAlloc(g, 64), inB);
    JointGroupClear(g); // the raw blocks are no joints: leave an empty stack to the group's end
    JointGroupDestroy(g);
}

TEST_F(JointTest, OversizeRequestIsRefusedWithoutTouchingTheArena) {
    dxJointGroup* g = JointGroupCreate(0);
    // A small request comes first so that an arena exists whose fill level and links can be
    // compared after the refusal.
    void* p = JointGroupAlloc(g, 100);
    ASSERT_NE(p, nullptr);
    dxArena* arena = g->current->first;
    const int used = arena->used;
    CReportCapture capture;
    EXPECT_EQ(JointGroupAlloc(g, kMaxObject + 1), nullptr);
    char expected[128];
    std::snprintf(expected, sizeof(expected), "dxObjectStack::alloc - Trying to allocate %d bytes, but max is %d bytes",
                  kMaxObject + 1, kMaxObject);
    EXPECT_NE(capture.text().find(expected), std::string::npos) << capture.text();
    EXPECT_EQ(arena->used, used);
    EXPECT_EQ(arena->next, nullptr);
    EXPECT_EQ(g->current->current, arena);

    // The largest object fits a fresh arena exactly; the arena grows with its warning.
    capture.clear();
    char* big = static_cast<char*>(JointGroupAlloc(g, kMaxObject));
    ASSERT_NE(big, nullptr);
    EXPECT_NE(capture.text().find("WARNING: dxObjectStack::alloc - Growing arena by 16384 bytes"), std::string::npos);
    dxArena* grown = g->current->current;
    // An arena's header lies at the start of its own block and counts in its size, so the object
    // must lie between header end and block end.
    EXPECT_LE(big + kMaxObject, reinterpret_cast<char*>(grown) + grown->size);
    EXPECT_GE(big, reinterpret_cast<char*>(grown) + kArenaHeader);
    std::memset(big, 1, kMaxObject); // the sanitizer build checks the bounds
    EXPECT_EQ(grown->used % 16, 0);
    JointGroupClear(g);
    JointGroupDestroy(g);
}

TEST_F(JointTest, PresizedArenasOfAnySizeHoldTheirObjects) {
    // The smallest sizes could not even hold the arena header, so the created size must be raised
    // to at least that. 100 is not a multiple of 16, which tests the rounding near the arena's
    // end.
    for (int size : {1, 8, 16, 100, 40000}) {
        dxJointGroup* g = JointGroupCreate(size);
        ASSERT_GE(g->stackA->first->size, kArenaHeader) << size;
        for (int i = 0; i < 3; ++i) {
            dxJoint* j = createJoint(w, g, &kHinge);
            ASSERT_NE(j, nullptr);
            // Looked up again for each joint, since a small first arena may be followed by
            // another.
            dxArena* a = g->current->current;
            EXPECT_LE(reinterpret_cast<char*>(j) + sizeof(dxJoint), reinterpret_cast<char*>(a) + a->size) << size;
        }
        JointGroupDestroy(g);
        EXPECT_EQ(w->jointCount, 0);
    }
}

TEST_F(JointTest, EmptyAfterAShorterRefillSeesOnlyLiveJoints) {
    dxBody* b = BodyCreate(w);
    dxJointGroup* g = JointGroupCreate(0);
    // Fill the first stack across two arenas, then empty it.
    const int perArena = (kArenaSize - kArenaHeader) / ((int(sizeof(dxJoint)) + 15) & ~15);
    // Each joint takes its size rounded up to 16, so a 200-byte one would use 208. The five beyond
    // a full arena force a second one.
    for (int i = 0; i < perArena + 5; ++i) {
        JointAttach(createJoint(w, g, &kHinge), b, nullptr);
    }
    ASSERT_NE(g->stackA->first->next, nullptr);
    JointGroupEmpty(g); // now on stack B
    EXPECT_EQ(w->jointCount, 0);
    JointGroupEmpty(g); // back on stack A, its second arena holding stale joints
    JointAttach(createJoint(w, g, &kHinge), b, nullptr);
    // Only one joint is live now. The walk must stop at what this fill has used, or it would
    // destroy the stale joints in the second arena a second time.
    JointGroupEmpty(g);
    EXPECT_EQ(w->jointCount, 0);
    EXPECT_EQ(b->firstJoint, nullptr);
    expectValid();
    JointGroupDestroy(g);
}

TEST_F(JointTest, WorldDestroyCutsGroupJointsLoose) {
    dxWorld* other = WorldCreate();
    dxBody* b = BodyCreate(other);
    dxJointGroup* g = JointGroupCreate(1024);
    dxJoint* j = createJoint(other, g, &kHinge);
    JointAttach(j, b, nullptr);
    WorldDestroy(other);
    // The joint's memory belongs to the group, not the world, so it can still be read here.
    EXPECT_EQ(j->world, nullptr);
    EXPECT_EQ(j->node[0].body, nullptr);
    JointGroupDestroy(g); // skips the loose joint
}

TEST(JointLimitMotorTest, ParameterRules) {
    dxWorld* w = WorldCreate();
    dxJointLimitMotor m;
    m.init(w);
    EXPECT_EQ(m.normalCfm, w->cfm);
    EXPECT_EQ(m.stopErp, w->erp);
    m.set(eParamFMax, 2.0f);
    // A negative force is ignored and the earlier value stays; the fudge factor likewise keeps 0.5
    // when given values outside 0 to 1.
    m.set(eParamFMax, -1.0f);
    EXPECT_EQ(m.fmax, 2.0f);
    m.set(eParamFudgeFactor, 0.5f);
    m.set(eParamFudgeFactor, 1.5f);
    m.set(eParamFudgeFactor, -0.1f);
    EXPECT_EQ(m.fudgeFactor, 0.5f);
    m.set(0x101, 3.0f); // the second axis' high stop reaches the block by its low byte
    EXPECT_EQ(m.histop, 3.0f);
    // The block has no parameter 9: the write is dropped and the read gives 0, not 4.
    m.set(9, 4.0f);
    EXPECT_EQ(m.get(9), 0.0f);
    EXPECT_EQ(m.get(eParamHiStop), 3.0f);
    WorldDestroy(w);
}

TEST(JointLimitMotorTest, LimitTest) {
    dxWorld* w = WorldCreate();
    dxJointLimitMotor m;
    m.init(w);
    // A limit of 0 means no stop is hit, 1 the low and 2 the high. The error is the position minus
    // the stop, so 1.5 against a high stop of 1 gives 0.5. Standing exactly on a stop counts as
    // hitting it, while a low stop above the high one disables both.
    struct Case {
        float lo, hi, x;
        bool rotational;
        int limit;
        float err;
    } cases[] = {
        {-1, 1, 0, true, 0, 0},        {-1, 1, -1, true, 1, 0},   {-1, 1, 1.5f, true, 2, 0.5f},
        {-kInf, kInf, 9, true, 0, 0},  {2, 1, 5, true, 0, 0},     {-kInf, 1, 4, false, 2, 3},
        {-kInf, kInf, 4, false, 0, 0}, {-4, 3, -10, true, 1, -6}, // wrapped: -6 + 2π
    };
    for (const Case& c : cases) {
        m.lostop = c.lo;
        m.histop = c.hi;
        // A value testLimit never yields, so a call that leaves the field unset fails even where 0
        // is expected.
        m.limit = 7;
        m.testLimit(c.x, c.rotational);
        EXPECT_EQ(m.limit, c.limit) << c.x;
        if (c.limit) {
            // The -6 in the table is a marker: -10 lies 6 below the stop at -4, and a rotational
            // error below -π gains a full turn, giving about 0.283.
            const float expected = c.err == -6 ? -6 + 6.2831855f : c.err;
            EXPECT_NEAR(m.limitErr, expected, 1e-5f) << c.x;
        }
    }
    WorldDestroy(w);
}

TEST_F(JointTest, AddLimotRows) {
    dxBody* b1 = BodyCreate(w);
    dxBody* b2 = BodyCreate(w);
    // Two units apart, so half the separation is the unit vector d used for the linear row below.
    BodySetPosition(b2, 2, 0, 0);
    dxJoint* j = createJoint(w, nullptr, &kHinge);
    JointAttach(j, b1, b2);
    const float axis[3] = {0, 0, 1};
    dxJointLimitMotor m;
    m.init(w);
    {
        Rows r(60, 0.2f);
        EXPECT_EQ(m.addLimot(j, &r.info, 0, axis, 1), 0); // neither motor nor limit
    }
    m.fmax = 5;
    m.vel = 2;
    {
        Rows r(60, 0.2f);
        // Written to row 1 rather than 0 to check the row offset. A motor alone asks for its
        // velocity, bounded by plus and minus its force.
        ASSERT_EQ(m.addLimot(j, &r.info, 1, axis, 1), 1);
        EXPECT_EQ(r.J1a[1 * Rows::kSkip + 2], 1.0f);
        EXPECT_EQ(r.J2a[1 * Rows::kSkip + 2], -1.0f);
        EXPECT_EQ(r.c[1], 2.0f);
        EXPECT_EQ(r.lo[1], -5.0f);
        EXPECT_EQ(r.hi[1], 5.0f);
        EXPECT_EQ(r.cfm[1], w->cfm);
    }
    // A linear row acts at the midpoint: J1a = J2a = d × a with d = (1, 0, 0).
    {
        const float x[3] = {0, 1, 0};
        Rows r(60, 0.2f);
        m.addLimot(j, &r.info, 0, x, 0);
        EXPECT_EQ(r.J1l[1], 1.0f);
        EXPECT_EQ(r.J2l[1], -1.0f);
        EXPECT_EQ(r.J1a[2], 1.0f);
        EXPECT_EQ(r.J2a[2], 1.0f);
    }
    // Powered at the high stop pushing on: the full force as direct torque.
    m.limit = 2;
    m.limitErr = 0.1f;
    m.lostop = -1;
    m.histop = 1;
    m.fudgeFactor = 0.25f;
    {
        Rows r(60, 0.2f);
        BodySetTorque(b1, 0, 0, 0);
        BodySetTorque(b2, 0, 0, 0);
        // The single row goes to the stop, so the motor's force is added to the bodies' torques
        // instead, equal and opposite. The stop may only push back, hence the range from -infinity
        // to 0.
        m.addLimot(j, &r.info, 0, axis, 1);
        EXPECT_EQ(b1->tacc[2], 5.0f);
        EXPECT_EQ(b2->tacc[2], -5.0f);
        EXPECT_FLOAT_EQ(r.c[0], -60 * w->erp * 0.1f);
        EXPECT_EQ(r.lo[0], -kInf);
        EXPECT_EQ(r.hi[0], 0.0f);
        EXPECT_EQ(r.cfm[0], w->cfm);
    }
    // At the low stop pushing away from it: scaled by the fudge factor.
    m.limit = 1;
    {
        Rows r(60, 0.2f);
        // The torque accumulates: without this reset, the 5 from the previous block would remain
        // and the sum would be 6.25 instead of 1.25.
        BodySetTorque(b1, 0, 0, 0);
        m.addLimot(j, &r.info, 0, axis, 1);
        EXPECT_FLOAT_EQ(b1->tacc[2], 5.0f * 0.25f);
        EXPECT_EQ(r.lo[0], 0.0f);
        EXPECT_EQ(r.hi[0], kInf);
    }
    // Locked at one value: an unbounded row, and the motor does nothing.
    m.lostop = m.histop = 0.5f;
    {
        Rows r(60, 0.2f);
        BodySetTorque(b1, 0, 0, 0);
        m.addLimot(j, &r.info, 0, axis, 1);
        EXPECT_EQ(b1->tacc[2], 0.0f);
        EXPECT_EQ(r.lo[0], -kInf);
        EXPECT_EQ(r.hi[0], kInf);
    }
    // Bounce off the low stop raises the correction.
    m.fmax = 0;
    m.lostop = -1;
    m.histop = 1;
    m.bounce = 0.5f;
    m.limitErr = 0;
    // The limit is still 1 from above. With no position error the plain correction is 0; closing
    // on the low stop at 4 with bounce 0.5 raises it to 2.
    BodySetAngularVel(b1, 0, 0, -4);
    {
        Rows r(60, 0.2f);
        m.addLimot(j, &r.info, 0, axis, 1);
        EXPECT_FLOAT_EQ(r.c[0], 2.0f);
    }
}

TEST_F(JointTest, AnchorsAxesAndFixedOrientation) {
    dxBody* b1 = BodyCreate(w);
    dxBody* b2 = BodyCreate(w);
    BodySetPosition(b1, 1, 0, 0);
    const float quarter[12] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}; // +90° about z
    BodySetRotation(b1, quarter);
    BodySetPosition(b2, 0, 0, 5);
    dxJoint* j = createJoint(w, nullptr, &kHinge);
    float a1[4] = {9, 9, 9, 9}, a2[4] = {9, 9, 9, 9};
    setAnchors(j, 1, 1, 0, a1, a2); // detached: only the fourth components
    EXPECT_EQ(a1[0], 9.0f);
    EXPECT_EQ(a1[3], 0.0f);
    JointAttach(j, b1, b2);
    // The anchor is (0, 1, 0) from the first body, which its quarter turn makes (1, 0, 0) in body
    // space. From the second, unturned body it is (1, 1, -5).
    setAnchors(j, 1, 1, 0, a1, a2);
    EXPECT_NEAR(a1[0], 1.0f, 1e-6f); // world +y is body +x
    EXPECT_NEAR(a1[1], 0.0f, 1e-6f);
    EXPECT_EQ(a2[2], -5.0f);
    setAxes(j, 0, 3, 0, a1, a2);
    EXPECT_NEAR(a1[0], 1.0f, 1e-6f);
    EXPECT_EQ(a2[1], 1.0f);
    JointAttach(j, b1, nullptr);
    setAxes(j, 0, 3, 0, a1, a2);
    EXPECT_EQ(a2[1], 3.0f); // unnormalised without a second body

    // Fixed orientation: no error when the relative turn matches.
    JointAttach(j, b1, b2);
    float qrel[4];
    // The inverse of the first orientation times the second: the relative turn the joint is to
    // hold.
    dQMultiply1(qrel, b1->q, b2->q);
    Rows r(60, 0.5f);
    setFixedOrientation(j, &r.info, qrel, 2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.J1a[(2 + i) * Rows::kSkip + i], 1.0f);
        EXPECT_EQ(r.J2a[(2 + i) * Rows::kSkip + i], -1.0f);
        EXPECT_NEAR(r.c[2 + i], 0.0f, 1e-5f);
    }
    // A small extra turn of the second body about z gives a correction about z.
    const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    BodySetRotation(b1, identity);
    const float q[4] = {1, 0, 0, 0};
    const float small[12] = {std::cos(0.1f), -std::sin(0.1f), 0, 0, std::sin(0.1f), std::cos(0.1f), 0, 0, 0, 0, 1, 0};
    BodySetRotation(b2, small);
    Rows s(60, 0.5f);
    setFixedOrientation(j, &s.info, q, 0);
    // The error is twice the vector part of the half-angle quaternion, so 0.1 radians gives 2 × 60
    // × 0.5 × sin(0.05), about 3.0.
    EXPECT_NEAR(s.c[2], 2 * 60 * 0.5f * std::sin(0.05f), 1e-3f);
    EXPECT_NEAR(s.c[0], 0.0f, 1e-5f);
}
