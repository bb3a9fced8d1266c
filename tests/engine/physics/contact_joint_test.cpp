// Contact joints: row counts, the normal row's correction and bounce, the friction basis and
// the surface mode bits.
#include "engine/physics/contact_joint.h"
#include "tests/support/physics_constants.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Calls contactGetInfo1 and contactGetInfo2 directly, without stepping the world, and reads the
// constraint rows they produce. A test makes a contact joint through the fixture, sets its
// surface, attaches it to bodies and then passes in a fresh set of these row buffers. Row 0 is the
// normal and rows 1 and 2 are friction. The buffers start with recognisable values, such as a cfm
// of 7 and infinite limits, so entries that were left alone can be told from written ones.
struct ContactRows {
    // Distance in floats between rows, so row i of a Jacobian starts at i * kSkip.
    static constexpr int kSkip = 8;
    float J1l[3 * kSkip] = {}, J1a[3 * kSkip] = {}, J2l[3 * kSkip] = {}, J2a[3 * kSkip] = {};
    float c[3] = {}, cfm[3] = {7, 7, 7}, lo[3] = {-kInf, -kInf, -kInf}, hi[3] = {kInf, kInf, kInf};
    int findex[3] = {-1, -1, -1};
    // The pointers aim at this object's own arrays, so a copied ContactRows would still write into
    // the original. The 60 and 0.5 are the factors that turn penetration depth into the normal
    // row's correction.
    dxJoint::Info2 info{60, 0.5f, J1l, J1a, J2l, J2a, kSkip, c, cfm, lo, hi, findex};
};

struct ContactJointTest : ::testing::Test {
    // Members are initialised in declaration order, so the world has to stay ahead of the bodies
    // created in it.
    dxWorld* w = WorldCreate();
    dxBody* b1 = BodyCreate(w);
    dxBody* b2 = BodyCreate(w);
    dxJointGroup* group = JointGroupCreate(0);
    ~ContactJointTest() override {
        // The group goes first, while the world its joints were created in still exists.
        JointGroupDestroy(group);
        WorldDestroy(w);
    }
    // Sets the normal, depth and a friction of 1 only. The joint is not attached to bodies here;
    // tests that need rows must call JointAttach themselves.
    dxJointContact* make(float nx, float ny, float nz, float depth) {
        dxJointContact* j = static_cast<dxJointContact*>(createJoint(w, group, &__contact_vtable));
        j->contact.geom.normal[0] = nx;
        j->contact.geom.normal[1] = ny;
        j->contact.geom.normal[2] = nz;
        j->contact.geom.depth = depth;
        j->contact.surface.mu = 1;
        return j;
    }
};

void expectRowVec(const float* v, float x, float y, float z) {
    EXPECT_NEAR(v[0], x, 1e-6f);
    EXPECT_NEAR(v[1], y, 1e-6f);
    EXPECT_NEAR(v[2], z, 1e-6f);
}

} // namespace

TEST_F(ContactJointTest, RowCounts) {
    dxJointContact* j = make(0, 1, 0, 0);
    EXPECT_EQ(JointGetType(j), 5);
    // There is one normal row plus one row for each friction direction whose coefficient is above
    // zero; m counts them and nub counts the infinite ones. Without kContactMu2, mu serves both
    // directions and mu2 is ignored, so {0, 1, 0} still gives 3 rows.
    struct Case {
        unsigned mode;
        float mu, mu2;
        int m, nub;
    } cases[] = {
        {0, 1, 0, 3, 0},
        {0, 0, 0, 1, 0},
        {0, -2, 0, 1, 0},
        {0, kInf, 0, 3, 2},
        {kContactMu2, 1, 1, 3, 0},
        {kContactMu2, 1, 0, 2, 0},
        {kContactMu2, 0, 1, 2, 0},
        {kContactMu2, kInf, -1, 2, 1},
        {kContactMu2, kInf, kInf, 3, 2},
    };
    for (const Case& k : cases) {
        j->contact.surface.mode = k.mode;
        j->contact.surface.mu = k.mu;
        j->contact.surface.mu2 = k.mu2;
        dxJoint::Info1 info;
        contactGetInfo1(j, &info);
        EXPECT_EQ(info.m, k.m) << k.mode << " " << k.mu << " " << k.mu2;
        EXPECT_EQ(info.nub, k.nub) << k.mode << " " << k.mu << " " << k.mu2;
        // A negative coefficient is clamped in the joint itself, which is why each case sets all
        // the surface values again.
        EXPECT_GE(j->contact.surface.mu, 0.0f);
        EXPECT_EQ(j->rowsInUse, k.m);
    }
}

TEST_F(ContactJointTest, NormalRowCorrectionIsCapped) {
    // The first 0.04 of depth is tolerated, so 0.14 leaves 0.1 and gives 60 * 0.5 * 0.1 = 3. For a
    // depth of 1000 the formula would give nearly 30000, and the cap holds it at 30.
    struct Case {
        float depth, c;
    } cases[] = {{0.03f, 0}, {0.04f, 0}, {0.14f, 60 * 0.5f * 0.1f}, {1000.0f, 30.0f}, {1e30f, 30.0f}};
    for (const Case& k : cases) {
        dxJointContact* j = make(0, 1, 0, k.depth);
        JointAttach(j, b1, b2);
        ContactRows r;
        contactGetInfo2(j, &r.info);
        EXPECT_NEAR(r.c[0], k.c, 1e-4f) << k.depth;
        EXPECT_LE(r.c[0], 30.0f);
        EXPECT_EQ(r.lo[0], 0.0f);
        EXPECT_EQ(r.hi[0], kInf);
        EXPECT_EQ(j->rowsInUse, 3);
    }
    // Soft ERP and CFM.
    dxJointContact* j = make(0, 1, 0, 0.14f);
    j->contact.surface.mode = kContactSoftERP | kContactSoftCFM;
    j->contact.surface.softErp = 0.1f;
    j->contact.surface.softCfm = 0.01f;
    JointAttach(j, b1, b2);
    ContactRows r;
    contactGetInfo2(j, &r.info);
    // The joint's own softErp of 0.1 replaces the 0.5 from info: 60 * 0.1 * 0.1 = 0.6.
    EXPECT_NEAR(r.c[0], 60 * 0.1f * 0.1f, 1e-4f);
    EXPECT_EQ(r.cfm[0], 0.01f);
    EXPECT_EQ(r.cfm[1], 7.0f); // presets left alone
}

TEST_F(ContactJointTest, FrictionBasis) {
    // In each case t2 is n × t1, for example (0, 1, 0) × (-1, 0, 0) = (0, 0, 1). The sign of t1
    // depends on the normal, so these values pin down the exact basis.
    struct Case {
        float n[3], t1[3], t2[3];
    } cases[] = {
        {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
        {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    };
    for (const Case& k : cases) {
        dxJointContact* j = make(k.n[0], k.n[1], k.n[2], 0);
        JointAttach(j, b1, nullptr);
        ContactRows r;
        contactGetInfo2(j, &r.info);
        expectRowVec(r.J1l, k.n[0], k.n[1], k.n[2]);
        expectRowVec(r.J1l + ContactRows::kSkip, k.t1[0], k.t1[1], k.t1[2]);
        expectRowVec(r.J1l + 2 * ContactRows::kSkip, k.t2[0], k.t2[1], k.t2[2]);
        EXPECT_EQ(r.J2l[0], 0.0f); // no second body, no J2
        EXPECT_EQ(r.lo[1], -1.0f);
        EXPECT_EQ(r.hi[2], 1.0f);
    }
}

TEST_F(ContactJointTest, ReversedJointLeverArmsAndModes) {
    BodySetPosition(b1, 0, 1, 0);
    BodySetPosition(b2, 0, -1, 0);
    dxJointContact* j = make(0, 1, 0, 0);
    // With the bodies at y = 1 and y = -1, the lever arms to (1, 0, 0) are (1, -1, 0) and (1, 1,
    // 0).
    j->contact.geom.pos[0] = 1;
    JointAttach(j, b1, b2);
    ContactRows r;
    contactGetInfo2(j, &r.info);
    expectRowVec(r.J1a, 0, 0, 1);  // (1, -1, 0) × (0, 1, 0)
    expectRowVec(r.J2a, 0, 0, -1); // -((1, 1, 0) × (0, 1, 0))
    expectRowVec(r.J2l, 0, -1, 0);

    JointAttach(j, nullptr, b2); // reversed: b2 is stored first and the normal flips
    ContactRows rev;
    contactGetInfo2(j, &rev.info);
    expectRowVec(rev.J1l, 0, -1, 0);

    JointAttach(j, b1, b2);
    // Clears what make() set, so only the modes and values below take effect.
    j->contact.surface = {};
    j->contact.surface.mode = kContactMu2 | kContactFDir1 | kContactMotion1 | kContactMotion2 | kContactFrictionCFM1 |
                              kContactFrictionCFM2 | kContactApprox1_1 | kContactApprox1_2;
    j->contact.surface.mu = 0;
    j->contact.surface.mu2 = 2;
    j->contact.surface.motion1 = 3;
    j->contact.surface.motion2 = 4;
    j->contact.surface.frictionCfm1 = 0.1f;
    j->contact.surface.frictionCfm2 = 0.2f;
    j->contact.fdir1[2] = 1;
    ContactRows m;
    // Only contactGetInfo2 runs here and it writes both friction rows, whereas contactGetInfo1
    // would leave out the one with mu 0.
    contactGetInfo2(j, &m.info);
    expectRowVec(m.J1l + ContactRows::kSkip, 0, 0, 1);
    expectRowVec(m.J1l + 2 * ContactRows::kSkip, 1, 0, 0); // n × t1
    EXPECT_EQ(m.lo[1], 0.0f);
    EXPECT_EQ(m.hi[1], 0.0f); // mu 0: a row without force
    EXPECT_EQ(m.lo[2], -2.0f);
    EXPECT_EQ(m.c[1], 3.0f);
    EXPECT_EQ(m.c[2], 4.0f);
    EXPECT_EQ(m.cfm[1], 0.1f);
    EXPECT_EQ(m.cfm[2], 0.2f);
    // Friction limits refer to row 0, so they scale with the force of the normal row.
    EXPECT_EQ(m.findex[1], 0);
    EXPECT_EQ(m.findex[2], 0);
}

TEST_F(ContactJointTest, Bounce) {
    // Closing at 2 with a bounce of 0.5 asks for a speed of 1 away from the surface. Closing at
    // 0.05 is below bounceVel, and a body already moving apart gets nothing.
    struct Case {
        float u, c;
    } cases[] = {{-2.0f, 1.0f}, {-0.05f, 0.0f}, {1.0f, 0.0f}};
    for (const Case& k : cases) {
        dxJointContact* j = make(0, 1, 0, 0);
        j->contact.surface.mode = kContactBounce;
        j->contact.surface.bounce = 0.5f;
        j->contact.surface.bounceVel = 0.1f;
        BodySetLinearVel(b1, 0, k.u, 0);
        JointAttach(j, b1, nullptr);
        ContactRows r;
        contactGetInfo2(j, &r.info);
        // The depth is 0, so the whole right-hand side comes from the bounce.
        EXPECT_FLOAT_EQ(r.c[0], k.c) << k.u;
    }
}
