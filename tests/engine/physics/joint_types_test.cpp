// The joint types: their row counts, that their rows let exactly the motions the joint allows
// pass, their corrections, the parameter routing of the multi-axis joints and their safe forms
// with a body missing.
#include "engine/ground/math/rigid_rotation.h"
#include "engine/physics/float3.h"
#include "engine/physics/joint_types.h"
#include "tests/support/physics_constants.h"
#include "tests/support/solver_rows.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

constexpr float kFps = 60.0f;
constexpr float kWorldErp = 0.5f;
constexpr float kWorldCfm = 1e-5f;

// PresetRows as the solver presets them for the test world.
struct PresetRows : SSolverRows {
    PresetRows() : SSolverRows(kFps, kWorldErp, kWorldCfm) {}
};

struct Motion {
    float v1[3], w1[3], v2[3], w2[3];
};

// J·(v1, w1, v2, w2) for one row.
float rowVelocity(const PresetRows& r, int row, const Motion& m) {
    const int s = row * PresetRows::kSkip;
    return dot3(r.J1l + s, m.v1) + dot3(r.J1a + s, m.w1) + dot3(r.J2l + s, m.v2) + dot3(r.J2a + s, m.w2);
}

// The rigid motion spinning at w about the point o.
void spinAbout(const float* w, const float* o, const float* pos, float* v) {
    float r[3];
    sub3(pos, o, r);
    cross3(w, r, v);
}

void setAxisAngle(dxBody* b, float x, float y, float z, float angle) {
    const float l = std::sqrt(x * x + y * y + z * z);
    const float s = std::sin(0.5f * angle) / l;
    const float q[4] = {std::cos(0.5f * angle), x * s, y * s, z * s};
    float R[12];
    dRSetIdentity(R);
    dQtoR(q, R);
    BodySetRotation(b, R);
}

struct JointTypesTest : ::testing::Test {
    dxWorld* w = WorldCreate();
    dxBody* b1 = BodyCreate(w);
    dxBody* b2 = BodyCreate(w);

    JointTypesTest() {
        WorldSetERP(w, kWorldErp);
        WorldSetCFM(w, kWorldCfm);
        BodySetPosition(b1, 0.0f, 1.0f, 0.0f);
        BodySetPosition(b2, 2.0f, 1.5f, 0.5f);
        setAxisAngle(b1, 0.3f, 1.0f, -0.2f, 0.4f);
        setAxisAngle(b2, -0.5f, 0.2f, 1.0f, 0.9f);
    }
    ~JointTypesTest() override { WorldDestroy(w); }

    static int rows(dxJoint* j) {
        dxJoint::Info1 i1{-1, -1};
        j->vtable->getInfo1(j, &i1);
        return i1.m;
    }
    static int rows(dxJoint* j, PresetRows& r) {
        const int m = rows(j);
        j->vtable->getInfo2(j, &r.info);
        return m;
    }
};

} // namespace

// Each joint's rows pass the motions the joint allows (their constraint velocity is zero) and
// stop at least one that it forbids; at the pose it was set up in, every correction is zero.
TEST_F(JointTypesTest, RowsPassAllowedMotionsAndStopForbiddenOnes) {
    const float anchor[3] = {1.0f, 1.2f, 0.3f};
    const float ax1[3] = {0.0f, 0.6f, 0.8f};
    const float ax2[3] = {1.0f, 0.0f, 0.0f}; // square to ax1
    struct Case {
        const char* name;
        dxJoint* (*make)(dxWorld*, dxBody*, dxBody*, const float*, const float*, const float*);
        int rows;
        // The joint allows b2 to spin about the anchor at a·ax1 + b·ax2 (+ c for any axis),
        // and b2 to slide at s·ax1.
        float a, b, any, slide;
    };
    const Case cases[] = {
        {"ball",
         [](dxWorld* w, dxBody* p, dxBody* q, const float* o, const float*, const float*) {
             dxJoint* j = JointCreateBall(w, nullptr);
             JointAttach(j, p, q);
             JointSetBallAnchor(j, o[0], o[1], o[2]);
             return j;
         },
         3, 0.7f, -0.4f, 1.0f, 0.0f},
        {"hinge",
         [](dxWorld* w, dxBody* p, dxBody* q, const float* o, const float* a1, const float*) {
             dxJoint* j = JointCreateHinge(w, nullptr);
             JointAttach(j, p, q);
             JointSetHingeAnchor(j, o[0], o[1], o[2]);
             JointSetHingeAxis(j, a1[0], a1[1], a1[2]);
             return j;
         },
         5, 0.7f, 0.0f, 0.0f, 0.0f},
        {"slider",
         [](dxWorld* w, dxBody* p, dxBody* q, const float*, const float* a1, const float*) {
             dxJoint* j = JointCreateSlider(w, nullptr);
             JointAttach(j, p, q);
             JointSetSliderAxis(j, a1[0], a1[1], a1[2]);
             return j;
         },
         5, 0.0f, 0.0f, 0.0f, 1.3f},
        {"fixed",
         [](dxWorld* w, dxBody* p, dxBody* q, const float*, const float*, const float*) {
             dxJoint* j = JointCreateFixed(w, nullptr);
             JointAttach(j, p, q);
             JointSetFixed(j, -1.0f, -1.0f);
             return j;
         },
         6, 0.0f, 0.0f, 0.0f, 0.0f},
        {"hinge-2",
         [](dxWorld* w, dxBody* p, dxBody* q, const float* o, const float* a1, const float* a2) {
             dxJoint* j = JointCreateHinge2(w, nullptr);
             JointAttach(j, p, q);
             JointSetHinge2Anchor(j, o[0], o[1], o[2]);
             JointSetHinge2Axis1(j, a1[0], a1[1], a1[2]);
             JointSetHinge2Axis2(j, a2[0], a2[1], a2[2]);
             return j;
         },
         4, 0.7f, -0.4f, 0.0f, 0.0f},
        {"universal",
         [](dxWorld* w, dxBody* p, dxBody* q, const float* o, const float* a1, const float* a2) {
             dxJoint* j = JointCreateUniversal(w, nullptr);
             JointAttach(j, p, q);
             JointSetUniversalAnchor(j, o[0], o[1], o[2]);
             JointSetUniversalAxis1(j, a1[0], a1[1], a1[2]);
             JointSetUniversalAxis2(j, a2[0], a2[1], a2[2]);
             return j;
         },
         4, 0.7f, -0.4f, 0.0f, 0.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        dxJoint* j = k.make(w, b1, b2, anchor, ax1, ax2);
        PresetRows r;
        ASSERT_EQ(rows(j, r), k.rows);
        for (int i = 0; i < k.rows; ++i) {
            EXPECT_NEAR(r.c[i], 0.0f, 2e-4f) << "row " << i;
        }

        // Allowed: the whole pair moving as one rigid body, plus b2's own freedom.
        const float common[3] = {0.2f, -0.3f, 0.5f};
        const float drift[3] = {0.4f, 0.1f, -0.2f};
        Motion m{};
        spinAbout(common, anchor, b1->pos, m.v1);
        spinAbout(common, anchor, b2->pos, m.v2);
        for (int i = 0; i < 3; ++i) {
            m.v1[i] += drift[i];
            m.v2[i] += drift[i];
        }
        std::memcpy(m.w1, common, sizeof(common));
        const float other[3] = {0.3f, -0.9f, 0.1f};
        float own[3], ownV[3];
        for (int i = 0; i < 3; ++i) {
            own[i] = k.a * ax1[i] + k.b * ax2[i] + k.any * other[i];
        }
        spinAbout(own, anchor, b2->pos, ownV);
        for (int i = 0; i < 3; ++i) {
            m.w2[i] = common[i] + own[i];
            m.v2[i] += ownV[i] + k.slide * ax1[i];
        }
        for (int i = 0; i < k.rows; ++i) {
            EXPECT_NEAR(rowVelocity(r, i, m), 0.0f, 1e-4f) << "row " << i;
        }

        // Forbidden: b2 pulled away sideways and twisted about a third axis.
        Motion bad{};
        float twist[3];
        cross3(ax1, ax2, twist);
        for (int i = 0; i < 3; ++i) {
            bad.v2[i] = 0.8f * twist[i] + 0.5f * ax2[i];
            bad.w2[i] = twist[i];
        }
        float worst = 0.0f;
        for (int i = 0; i < k.rows; ++i) {
            worst = std::fmax(worst, std::fabs(rowVelocity(r, i, bad)));
        }
        EXPECT_GT(worst, 0.1f);
        JointDestroy(j);
    }
}

TEST_F(JointTypesTest, BallCorrectionAnchorsAndReversal) {
    dxJoint* j = JointCreateBall(w, nullptr);
    JointAttach(j, b1, b2);
    JointSetBallAnchor(j, 1.0f, 1.0f, 1.0f);
    BodySetPosition(b2, 2.0f, 1.5f, 0.7f); // the second body's anchor moves 0.2 along z
    PresetRows r;
    rows(j, r);
    EXPECT_NEAR(r.c[0], 0.0f, 1e-4f);
    EXPECT_NEAR(r.c[2], kFps * kWorldErp * 0.2f, 1e-3f);
    float out[3] = {9, 9, 9};
    JointGetBallAnchor2(j, out);
    EXPECT_NEAR(out[2], 1.2f, 1e-5f);

    // Attached as (null, b): the first anchor asked for is the world point itself.
    dxJoint* k = JointCreateBall(w, nullptr);
    JointAttach(k, nullptr, b2);
    JointSetBallAnchor(k, 4.0f, 5.0f, 6.0f);
    JointGetBallAnchor(k, out);
    EXPECT_EQ(out[0], 4.0f);
    EXPECT_EQ(out[2], 6.0f);
    JointGetBallAnchor2(k, out);
    EXPECT_NEAR(out[1], 5.0f, 1e-5f);

    // Detached: the X setter touches nothing but the fourth components.
    dxJoint* d = JointCreateBall(w, nullptr);
    dxJointBall* db = static_cast<dxJointBall*>(d);
    db->anchor2[3] = 7.0f;
    JointSetBallAnchorX(d, 1, 2, 3);
    EXPECT_EQ(db->anchor2[0], 0.0f);
    EXPECT_EQ(db->anchor2[3], 0.0f);
    EXPECT_EQ(rows(d), 0);
}

TEST_F(JointTypesTest, HingeRowCountsLimitsAndAngleSign) {
    dxJoint* j = JointCreateHinge(w, nullptr);
    JointAttach(j, b1, b2);
    JointSetHingeAnchor(j, 1, 1, 0);
    JointSetHingeAxis(j, 1, 0, 0);
    EXPECT_NEAR(JointGetHingeAngle(j), 0.0f, 1e-6f);
    EXPECT_EQ(rows(j), 5); // default stops are never tested
    JointSetHingeParam(j, eParamFMax, 5.0f);
    JointSetHingeParam(j, eParamVel, 2.0f);
    PresetRows r;
    EXPECT_EQ(rows(j, r), 6);
    EXPECT_EQ(r.c[5], 2.0f);
    EXPECT_EQ(r.lo[5], -5.0f);
    EXPECT_EQ(r.hi[5], 5.0f);
    JointSetHingeParam(j, eParamFMax, 0.0f);
    JointSetHingeParam(j, 0x105, 0.9f); // an axis byte makes the code unknown to a hinge
    EXPECT_EQ(JointGetHingeParam(j, eParamBounce), 0.0f);
    EXPECT_EQ(JointGetHingeParam(j, 0x105), 0.0f);

    // Turn the second body about the hinge axis so that the joint reads +0.7.
    float R[12];
    std::memcpy(R, b2->R, sizeof(R));
    float q[4], turn[4] = {std::cos(-0.35f), std::sin(-0.35f), 0.0f, 0.0f};
    dQMultiply0(q, turn, b2->q);
    dQtoR(q, R);
    BodySetRotation(b2, R);
    EXPECT_NEAR(JointGetHingeAngle(j), 0.7f, 1e-4f);
    JointSetHingeParam(j, eParamLoStop, -0.5f);
    JointSetHingeParam(j, eParamHiStop, 0.5f);
    dxJointHinge* h = static_cast<dxJointHinge*>(j);
    EXPECT_EQ(rows(j), 6);
    EXPECT_EQ(h->limot.limit, 2);
    EXPECT_NEAR(h->limot.limitErr, 0.2f, 1e-4f);
    JointSetHingeParam(j, eParamLoStop, -kInf);
    JointSetHingeParam(j, eParamHiStop, kInf);
    EXPECT_EQ(rows(j), 5);
    EXPECT_EQ(h->limot.limit, 0);

    // Reversed: the getter reports the opposite sign of what the limit test uses.
    dxJoint* k = JointCreateHinge(w, nullptr);
    JointAttach(k, nullptr, b1);
    JointSetHingeAnchor(k, 0, 1, 0);
    JointSetHingeAxis(k, 0, 0, 1);
    BodySetAngularVel(b1, 0.0f, 0.0f, 0.6f);
    const float spin[4] = {std::cos(0.15f), 0.0f, 0.0f, std::sin(0.15f)}; // 0.3 about world z
    dQMultiply0(q, spin, b1->q);
    dQtoR(q, R);
    BodySetRotation(b1, R);
    JointSetHingeParam(k, eParamHiStop, 0.1f);
    EXPECT_EQ(rows(k), 6);
    dxJointHinge* hk = static_cast<dxJointHinge*>(k);
    EXPECT_EQ(hk->limot.limit, 2);
    EXPECT_NEAR(hk->limot.limitErr, 0.2f, 1e-4f);
    EXPECT_NEAR(JointGetHingeAngle(k), -0.3f, 1e-4f);
    EXPECT_NEAR(JointGetHingeAngleRate(k), -0.6f, 1e-5f);
}

TEST_F(JointTypesTest, SliderPositionLimitAndWorldLine) {
    dxJoint* j = JointCreateSlider(w, nullptr);
    JointAttach(j, b1, nullptr);
    JointSetSliderAxis(j, 0, 1, 0);
    EXPECT_NEAR(JointGetSliderPosition(j), 0.0f, 1e-6f);
    BodySetPosition(b1, 0.3f, 2.5f, 0.0f); // 1.5 along the axis, 0.3 off the line
    EXPECT_NEAR(JointGetSliderPosition(j), 1.5f, 1e-5f);
    JointSetSliderParam(j, eParamHiStop, 1.0f);
    PresetRows r;
    EXPECT_EQ(rows(j, r), 6);
    dxJointSlider* s = static_cast<dxJointSlider*>(j);
    EXPECT_EQ(s->limot.limit, 2);
    EXPECT_NEAR(s->limot.limitErr, 0.5f, 1e-5f);
    EXPECT_EQ(r.hi[5], 0.0f);
    // The sideways rows pull the body back onto the line.
    const float back = std::sqrt(r.c[3] * r.c[3] + r.c[4] * r.c[4]);
    EXPECT_NEAR(back, kFps * kWorldErp * 0.3f, 1e-3f);
    const Motion toLine{{-1, 0, 0}, {}, {}, {}};
    float pull = 0.0f;
    for (int i = 3; i < 5; ++i) {
        pull += rowVelocity(r, i, toLine) * r.c[i];
    }
    EXPECT_GT(pull, 0.0f);
}

TEST_F(JointTypesTest, FixedOverridesApplyToItsOwnRowsOnly) {
    struct Case {
        float erp, cfm;
        float wantErp, wantCfm;
    };
    for (const Case& k : {Case{0.8f, 0.0001f, 0.8f, 0.0001f}, Case{-1.0f, -1.0f, kWorldErp, kWorldCfm}}) {
        SCOPED_TRACE(k.erp);
        dxJoint* j = JointCreateFixed(w, nullptr);
        JointAttach(j, b1, b2);
        JointSetFixed(j, k.erp, k.cfm);
        BodySetPosition(b2, 2.0f, 1.6f, 0.5f); // 0.1 up
        const float turn[4] = {std::cos(0.05f), 0.0f, std::sin(0.05f), 0.0f};
        float q[4], R[12];
        dQMultiply0(q, turn, b2->q); // 0.1 about world y
        dRSetIdentity(R);
        dQtoR(q, R);
        BodySetRotation(b2, R);
        PresetRows r;
        ASSERT_EQ(rows(j, r), 6);
        EXPECT_NEAR(r.c[1], kFps * k.wantErp * 0.1f, 1e-3f);
        EXPECT_NEAR(std::fabs(r.c[4]), kFps * k.wantErp * 0.1f, 1e-2f);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(r.cfm[i], k.wantCfm);
        }
        EXPECT_EQ(r.info.erp, kWorldErp); // the next joint sees the world's again
        JointDestroy(j);
        BodySetPosition(b2, 2.0f, 1.5f, 0.5f);
        setAxisAngle(b2, -0.5f, 0.2f, 1.0f, 0.9f);
    }
}

TEST_F(JointTypesTest, Hinge2RowCountsParamsAndMissingBody) {
    BodySetPosition(b1, 0, 0, 0);
    BodySetPosition(b2, 1, 0, 0);
    dxJoint* j = JointCreateHinge2(w, nullptr);
    JointAttach(j, b1, b2);
    JointSetHinge2Anchor(j, 1, 0, 0);
    JointSetHinge2Axis1(j, 0, 1, 0);
    JointSetHinge2Axis2(j, 1, 0, 0);
    EXPECT_EQ(rows(j), 4);
    JointSetHinge2Param(j, 0x100 | eParamFMax, 5.0f);
    EXPECT_EQ(rows(j), 5);
    JointSetHinge2Param(j, eParamLoStop, 0.0f); // the steering angle, 0, sits on both stops
    JointSetHinge2Param(j, eParamHiStop, 0.0f);
    EXPECT_EQ(rows(j), 6);
    dxJointHinge2* h = static_cast<dxJointHinge2*>(j);
    EXPECT_NE(h->limot1.limit, 0);

    // 0x109: the axle's block ignores code 9; 9 alone is the suspension ERP.
    std::vector<unsigned char> before(sizeof(dxJointHinge2));
    std::memcpy(before.data(), static_cast<void*>(h), before.size());
    JointSetHinge2Param(j, 0x109, 0.123f);
    EXPECT_EQ(std::memcmp(before.data(), static_cast<void*>(h), before.size()), 0);
    JointSetHinge2Param(j, eParamSuspensionERP, 0.25f);
    JointSetHinge2Param(j, eParamSuspensionCFM, 0.01f);
    EXPECT_EQ(h->suspErp, 0.25f);

    // The suspension row corrects at its own ERP and gives way by its own CFM.
    BodySetPosition(b2, 1.0f, 0.2f, 0.1f);
    PresetRows r;
    ASSERT_EQ(rows(j, r), 6);
    EXPECT_NEAR(r.c[0], kFps * 0.25f * 0.2f, 1e-4f);
    EXPECT_NEAR(std::fabs(r.c[1]) + std::fabs(r.c[2]), kFps * kWorldErp * 0.1f, 1e-4f);
    EXPECT_EQ(r.cfm[0], 0.01f);

    // Missing either body, the joint adds no rows and writes none.
    for (int missing = 0; missing < 2; ++missing) {
        SCOPED_TRACE(missing);
        JointAttach(j, missing == 0 ? nullptr : b1, missing == 0 ? b2 : nullptr);
        PresetRows z;
        EXPECT_EQ(rows(j, z), 0);
        EXPECT_EQ(z.c[0], 0.0f);
        EXPECT_EQ(z.J1l[0], 0.0f);
        JointSetHinge2Axis1(j, 0, 0, 1); // setters do not read the absent body either
        JointSetHinge2Axis2(j, 0, 0, 1);
        JointSetHinge2Anchor(j, 0, 0, 0);
    }
}

TEST_F(JointTypesTest, Hinge2EqualAxesLeaveTheMeasuringPairAlone) {
    dxBody* a = BodyCreate(w);
    dxBody* b = BodyCreate(w);
    BodySetPosition(b, 1, 0, 0);
    dxJoint* j = JointCreateHinge2(w, nullptr);
    JointAttach(j, a, b);
    JointSetHinge2Axis1(j, 0, 1, 0);
    JointSetHinge2Axis2(j, 0, 0, 1);
    dxJointHinge2* h = static_cast<dxJointHinge2*>(j);
    EXPECT_NEAR(h->v1[2], 1.0f, 1e-6f); // the axle, square to the first axis
    float v1[4], v2[4];
    std::memcpy(v1, h->v1, sizeof(v1));
    std::memcpy(v2, h->v2, sizeof(v2));
    JointSetHinge2Axis2(j, 0, 1, 0); // now equal to the first axis, component by component
    EXPECT_EQ(std::memcmp(h->v1, v1, sizeof(v1)), 0);
    EXPECT_EQ(std::memcmp(h->v2, v2, sizeof(v2)), 0);
}

TEST_F(JointTypesTest, UniversalAnglesStartAtZeroAndStopsBite) {
    dxJoint* j = JointCreateUniversal(w, nullptr);
    JointAttach(j, b1, b2);
    JointSetUniversalAnchor(j, 1, 1, 0);
    JointSetUniversalAxis1(j, 0, 0, 1);
    JointSetUniversalAxis2(j, 0, 1, 0);
    for (int code : {eParamLoStop, eParamHiStop}) {
        const float v = code == eParamLoStop ? -0.1f : 0.1f;
        JointSetUniversalParam(j, code, v);
        JointSetUniversalParam(j, 0x100 | code, v);
    }
    EXPECT_EQ(rows(j), 4);
    // Turn the second body 0.3 about the second axis (world y).
    const float turn[4] = {std::cos(0.15f), 0.0f, std::sin(0.15f), 0.0f};
    float q[4], R[12];
    dQMultiply0(q, turn, b2->q);
    dRSetIdentity(R);
    dQtoR(q, R);
    BodySetRotation(b2, R);
    EXPECT_EQ(rows(j), 5);
    dxJointUniversal* u = static_cast<dxJointUniversal*>(j);
    EXPECT_EQ(u->limot1.limit, 0);
    EXPECT_NE(u->limot2.limit, 0);
    EXPECT_NEAR(std::fabs(u->limot2.limitErr), 0.2f, 1e-3f);

    BodySetAngularVel(b2, 0.0f, 2.0f, 0.0f);
    EXPECT_NEAR(JointGetUniversalAngle2Rate(j), -2.0f, 1e-4f);
    EXPECT_NEAR(JointGetUniversalAngle1Rate(j), 0.0f, 1e-4f);
}

TEST_F(JointTypesTest, AngularMotorAxesModesAndAngles) {
    dxJoint* j = JointCreateAMotor(w, nullptr);
    dxJointAMotor* m = static_cast<dxJointAMotor*>(j);
    JointAttach(j, b1, nullptr);
    JointSetAMotorAxis(j, 1, 2, 0, 0, 1); // no second body: stored relative to the first
    EXPECT_EQ(m->rel[1], 1);
    struct Case {
        int n, want;
    };
    for (const Case& k : {Case{7, 3}, Case{-1, 0}, Case{2, 2}}) {
        JointSetAMotorNumAxes(j, k.n);
        EXPECT_EQ(m->num, k.want) << k.n;
    }

    // Euler mode between two bodies, the second turned 0.4 about the third axis.
    dxBody* a = BodyCreate(w);
    dxBody* b = BodyCreate(w);
    dxJoint* e = JointCreateAMotor(w, nullptr);
    JointAttach(e, a, b);
    JointSetAMotorMode(e, kAMotorEuler);
    JointSetAMotorAxis(e, 0, 1, 1, 0, 0);
    JointSetAMotorAxis(e, 2, 2, 0, 0, 1);
    JointSetAMotorNumAxes(e, 2);
    EXPECT_EQ(static_cast<dxJointAMotor*>(e)->num, 3);
    EXPECT_EQ(rows(e), 0);
    // At rest every angle reads zero (a rag-doll's stops at zero hold it as it was posed).
    JointComputeAMotorAngles(e);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(JointGetAMotorAngle(e, axis), 0.0f, 1e-5f) << axis;
    }
    setAxisAngle(b, 0, 0, 1, 0.4f);
    JointComputeAMotorAngles(e);
    EXPECT_NEAR(JointGetAMotorAngle(e, 0), 0.0f, 1e-5f);
    EXPECT_NEAR(JointGetAMotorAngle(e, 1), 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(JointGetAMotorAngle(e, 2)), 0.4f, 1e-4f); // only the third angle moves
    EXPECT_EQ(JointGetAMotorAngle(e, 5), JointGetAMotorAngle(e, 2));
    EXPECT_EQ(JointGetAMotorAngle(e, -3), JointGetAMotorAngle(e, 0));

    // A motor on the third axis: one row, about the axis its angle turns on.
    JointSetAMotorParam(e, 0x200 | eParamFMax, 3.0f);
    JointSetAMotorParam(e, 0x200 | eParamVel, 1.5f);
    EXPECT_EQ(JointGetAMotorParam(e, 0x200 | eParamFMax), 3.0f);
    EXPECT_EQ(JointGetAMotorParam(e, 0x900 | eParamFMax), 3.0f); // the axis byte is clamped
    EXPECT_EQ(JointGetAMotorParam(e, 0x2ff), 0.0f);
    PresetRows r;
    ASSERT_EQ(rows(e, r), 1);
    EXPECT_NEAR(std::fabs(r.J1a[2]), 1.0f, 1e-5f);
    EXPECT_EQ(r.c[0], 1.5f);
    EXPECT_EQ(r.hi[0], 3.0f);

    // Mode 0: the angles keep their stored values and the axes are the rows.
    JointSetAMotorMode(j, kAMotorUser);
    JointSetAMotorNumAxes(j, 1);
    JointSetAMotorAxis(j, 0, 0, 0, 2, 0);
    JointSetAMotorParam(j, eParamLoStop, 0.5f); // angle 0 lies below: a stop without any usability check
    PresetRows r0;
    ASSERT_EQ(rows(j, r0), 1);
    EXPECT_EQ(m->limot[0].limit, 1);
    EXPECT_NEAR(r0.J1a[1], 1.0f, 1e-6f);

    // A low stop above the high one means no stops (as rag-doll files write "free"): no limit
    // whatever the angle, where a wrapped error would otherwise pull the joint round.
    JointSetAMotorParam(j, eParamHiStop, -9999.9f);
    JointSetAMotorParam(j, eParamLoStop, 9999.9f);
    for (float angle : {-3.0f, 0.0f, 3.0f}) {
        m->angle[0] = angle; // user mode: the stored angle is the one checked
        EXPECT_EQ(rows(j), 0) << angle;
        EXPECT_EQ(m->limot[0].limit, 0) << angle;
    }
}

TEST_F(JointTypesTest, LinearMotorPositionAndLimit) {
    dxJoint* j = JointCreateLMotor(w, nullptr);
    dxJointLMotor* m = static_cast<dxJointLMotor*>(j);
    JointAttach(j, b1, nullptr);
    JointSetLMotorNumAxes(j, 2);
    JointSetLMotorAxis(j, 0, 0, 2, 0, 0);
    JointSetLMotorAxis(j, 1, 0, 0, 0, 1);
    EXPECT_EQ(JointGetLMotorPosition(j, 0), 0.0f);
    EXPECT_EQ(JointGetLMotorPosition(j, 1), 0.0f);
    JointSetLMotorParam(j, eParamHiStop, 1.0f);
    BodySetPosition(b1, 5.0f, 1.0f, 0.0f);
    EXPECT_NEAR(JointGetLMotorPosition(j, 0), 5.0f, 1e-6f);
    PresetRows r;
    ASSERT_EQ(rows(j, r), 1);
    EXPECT_EQ(m->limot[0].limit, 2);
    EXPECT_NEAR(m->limot[0].limitErr, 4.0f, 1e-6f);
    EXPECT_NEAR(r.c[0], -kFps * kWorldErp * 4.0f, 1e-3f);
    EXPECT_EQ(r.J1l[0], 1.0f);
    JointSetLMotorParam(j, 0x100 | eParamFMax, 2.0f);
    EXPECT_EQ(rows(j), 2);
    JointSetLMotorNumAxes(j, 9);
    EXPECT_EQ(m->num, 3);
}

TEST_F(JointTypesTest, CreatorsInGroupsAndTypes) {
    dxJointGroup* g = JointGroupCreate(0);
    struct Case {
        dxJoint* (*make)(dxWorld*, dxJointGroup*);
        int type;
    };
    const Case cases[] = {{JointCreateBall, 1},      {JointCreateHinge, 3},  {JointCreateSlider, 4},
                          {JointCreateUniversal, 6}, {JointCreateHinge2, 7}, {JointCreateFixed, 8},
                          {JointCreateAMotor, 9},    {JointCreateLMotor, 10}};
    for (const Case& k : cases) {
        dxJoint* j = k.make(w, g);
        EXPECT_EQ(JointGetType(j), k.type);
        EXPECT_EQ(j->flags & kJointInGroup, kJointInGroup);
        JointAttach(j, b1, b2);
        EXPECT_GE(rows(j), 0);
    }
    EXPECT_EQ(g->num, 8);
    const char* why = "";
    EXPECT_TRUE(w->validate(&why)) << why;
    JointGroupDestroy(g);
    EXPECT_EQ(w->jointCount, 0);
}
