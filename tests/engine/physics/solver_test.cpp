// The constraint solver: the integrator sub-step by sub-step, gravity scale, the velocity clamps,
// time factor, finite rotation, the iteration count rules (stack hops, joints, fidelity, heavy on
// light), joint rows with warm start and feedback, and the row layout.
#include "engine/math/rigid_rotation.h"
#include "engine/physics/body.h"
#include "engine/physics/contact_process.h"
#include "engine/physics/physics.h"
#include "engine/physics/solver.h"
#include "tests/support/physics_constants.h"
#include "tests/support/physics_scene.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A test joint pinning a body point (anchor, body frame) to a world point: three linear rows.
struct STestPin : dxJoint {
    float anchor[4];
    float target[4];
    int rows; // 0 gives a joint without rows
};

void pinInfo1(dxJoint* j, dxJoint::Info1* info) {
    info->m = static_cast<STestPin*>(j)->rows;
    info->nub = info->m;
}

void pinInfo2(dxJoint* j, dxJoint::Info2* info) {
    STestPin* p = static_cast<STestPin*>(j);
    dxBody* b = j->node[0].body;
    float r[3];
    for (int i = 0; i < 3; ++i) {
        r[i] = b->R[4 * i] * p->anchor[0] + b->R[4 * i + 1] * p->anchor[1] + b->R[4 * i + 2] * p->anchor[2];
    }
    const int s = info->rowskip;
    for (int i = 0; i < 3; ++i) {
        const float e[3] = {i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f};
        info->J1l[i * s + i] = 1.0f;
        // (ω × r)_i = ω · (r × e_i)
        info->J1a[i * s + 0] = r[1] * e[2] - r[2] * e[1];
        info->J1a[i * s + 1] = r[2] * e[0] - r[0] * e[2];
        info->J1a[i * s + 2] = r[0] * e[1] - r[1] * e[0];
        info->c[i] = info->fps * info->erp * (p->target[i] - (b->pos[i] + r[i]));
    }
}

const dxJointVtable kTestPinVtable = {int(sizeof(STestPin)), nullptr, pinInfo1, pinInfo2, 99};

STestPin* pin(dxWorld* w, dxBody* b, const float* worldPoint, int rows = 3) {
    STestPin* j = static_cast<STestPin*>(createJoint(w, nullptr, &kTestPinVtable));
    JointAttach(j, b, nullptr);
    for (int i = 0; i < 3; ++i) {
        j->target[i] = worldPoint[i];
        j->anchor[i] = worldPoint[i] - b->pos[i];
    }
    j->rows = rows;
    return j;
}

struct SolverTest : ::testing::Test {
    CPhysicsScene scene;
    dxWorld* w = gPhysics->mWorld;
    std::string why;

    dxBody* body(float x, float y, float z) {
        dxBody* b = BodyCreate(w);
        BodySetPosition(b, x, y, z);
        BodyEnable(b);
        return b;
    }
    // The iteration count the solver settles on for these bodies with their current contacts.
    int iterationsFor(std::vector<dxBody*> bodies) {
        SSolverInstance s;
        s.setup(w, bodies.data(), int(bodies.size()), nullptr, 0, nullptr, 0, kH);
        s.computeUnconstrainedVelocities();
        const int n = s.iterations;
        s.freeMemory();
        return n;
    }
    // A one-contact group between the bodies, as contact processing files it (lower may be null).
    void touch(dxBody* upper, dxBody* lower) {
        dxJointContactGroup* g = gPhysics->createContactJointLocal(upper, lower, nullptr, nullptr, w,
                                                                   gPhysics->mContactGroup, &__contact_vtable, 1, true);
        gPhysics->dJointAttachContactLocal(g->contacts(), upper, lower, 1);
    }
};

} // namespace

TEST_F(SolverTest, FreeFallFollowsTheIntegratorSubStepBySubStep) {
    struct Case {
        float scale, mass;
    } cases[] = {{1.0f, 1.0f}, {0.5f, 1.0f}, {1.0f, 0.37f}};
    for (const Case& k : cases) {
        dxBody* b = body(0, 0, 0);
        Mass m;
        MassSetSphereTotal(&m, k.mass, 0.5f);
        BodySetMass(b, &m);
        BodySetGravityScale(b, k.scale);
        float v = 0.0f, y = 0.0f;
        for (int frame = 0; frame < 90; ++frame) {
            ASSERT_TRUE(scene.frame(&why)) << why;
            for (int sub = 0; sub < 2; ++sub) {
                const float force = 0.0f + -32.0f * (k.mass * k.scale) + 0.0f;
                v = v + kH * (1.0f / k.mass) * force;
                if (std::fabs(v) < 0.01f) {
                    v = 0.0f;
                }
                v = std::fmax(v, -1000.0f);
                y += (kH * 1.0f) * v;
            }
            ASSERT_EQ(BodyGetPosition(b)[1], y) << "frame " << frame << " scale " << k.scale;
            ASSERT_EQ(BodyGetLinearVel(b)[1], v);
        }
        EXPECT_EQ(BodyGetPosition(b)[0], 0.0f);
        BodyDestroy(b);
    }
}

TEST_F(SolverTest, GravityScaleHalvesTheFall) {
    dxBody* full = body(0, 0, 0);
    dxBody* half = body(10, 0, 0);
    BodySetGravityScale(half, 0.5f);
    ASSERT_TRUE(scene.subStep(&why)) << why;
    EXPECT_FLOAT_EQ(BodyGetLinearVel(full)[1], -32.0f * kH);
    EXPECT_FLOAT_EQ(BodyGetLinearVel(half)[1], 0.5f * BodyGetLinearVel(full)[1]);
    EXPECT_FLOAT_EQ(BodyGetPosition(half)[1], 0.5f * BodyGetPosition(full)[1]);
}

TEST_F(SolverTest, VelocityClampsAndTimeFactor) {
    WorldSetGravity(w, 0, 0, 0);
    dxBody* fast = body(0, 0, 0);
    dxBody* spin = body(10, 0, 0);
    dxBody* slowTime = body(20, 0, 0);
    dxBody* normalTime = body(30, 0, 0);
    BodySetLinearVelLimit(fast, 2000.0f); // set above the clamp, then lowered
    BodySetLinearVel(fast, 1500.0f, 0.005f, -20.0f);
    BodySetLinearVelLimit(fast, 1000.0f);
    BodySetAngularVelLimit(spin, 100.0f);
    BodySetAngularVel(spin, 12.0f, 16.0f, 0.0f); // length 20
    BodySetAngularVelLimit(spin, 15.708f);
    BodySetTimeFactor(slowTime, 0.5f);
    BodySetLinearVel(slowTime, 3.0f, 0, 0);
    BodySetLinearVel(normalTime, 3.0f, 0, 0);
    ASSERT_TRUE(scene.subStep(&why)) << why;
    EXPECT_EQ(BodyGetLinearVel(fast)[0], 1000.0f);
    EXPECT_EQ(BodyGetLinearVel(fast)[1], 0.0f);
    EXPECT_EQ(BodyGetLinearVel(fast)[2], -20.0f);
    const float* av = BodyGetAngularVel(spin);
    EXPECT_NEAR(std::sqrt(av[0] * av[0] + av[1] * av[1] + av[2] * av[2]), 15.708f, 1e-4f);
    EXPECT_NEAR(av[1] / av[0], 16.0f / 12.0f, 1e-5f);
    EXPECT_FLOAT_EQ(BodyGetPosition(slowTime)[0] - 20.0f, 0.5f * (BodyGetPosition(normalTime)[0] - 30.0f));
    EXPECT_EQ(BodyGetLinearVel(slowTime)[0], 3.0f);
}

TEST_F(SolverTest, FiniteRotationAgreesWithTheInfinitesimalUpdateForSmallAngles) {
    dxBody* a = body(0, 0, 0);
    dxBody* b = body(0, 0, 0);
    for (dxBody* x : {a, b}) {
        x->avel[0] = 0.002f;
        x->avel[1] = -0.003f;
        x->avel[2] = 0.001f;
    }
    BodySetFiniteRotationMode(b, 1);
    dxStepBody(a, kH);
    dxStepBody(b, kH);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(a->q[i], b->q[i], 1e-7f);
    }
    // A large finite rotation turns by exactly |ω|·h about ω.
    dxBody* c = body(0, 0, 0);
    BodySetFiniteRotationMode(c, 1);
    c->avel[2] = 30.0f;
    dxStepBody(c, 0.05f);
    EXPECT_NEAR(c->q[0], std::cos(0.75f), 1e-6f);
    EXPECT_NEAR(c->q[3], std::sin(0.75f), 1e-6f);
}

TEST_F(SolverTest, StackHopsRaiseTheIterationCount) {
    // A stack on static ground: the hop onto the bottom box does not count.
    struct Case {
        int boxes, iterations;
    } cases[] = {{1, 10}, {12, 10}, {13, 22}, {20, 36}, {70, 100}};
    for (const Case& k : cases) {
        std::vector<dxBody*> stack;
        for (int i = 0; i < k.boxes; ++i) {
            stack.push_back(body(0, 0.5f + float(i), 0));
        }
        touch(stack[0], nullptr);
        for (int i = 1; i < k.boxes; ++i) {
            touch(stack[i], stack[i - 1]);
        }
        EXPECT_EQ(iterationsFor(stack), k.iterations) << k.boxes << " boxes";
        for (dxBody* b : stack) {
            BodyDestroy(b);
        }
        JointGroupClear(gPhysics->mContactGroup);
    }
}

TEST_F(SolverTest, JointsFidelityAndHeavyOnLightRaiseTheIterationCount) {
    dxBody* a = body(0, 0, 0);
    EXPECT_EQ(iterationsFor({a}), 10);
    const float at[3] = {0, 1, 0};
    STestPin* j = pin(w, a, at, 0); // no rows: still a joined body
    EXPECT_EQ(iterationsFor({a}), 20);
    JointDestroy(j);
    BodySetFidelity(a, eSimFidelityHigh);
    EXPECT_EQ(iterationsFor({a}), 100);
    BodySetFidelity(a, eSimFidelityNormal);
    a->flags |= kBodyExtraIterations;
    EXPECT_EQ(iterationsFor({a}), 100);
    EXPECT_EQ(a->flags & kBodyExtraIterations, 0u); // used up
    EXPECT_EQ(iterationsFor({a}), 10);
}

TEST_F(SolverTest, PinnedBodyHangsAndWarmStartsFromItsImpulses) {
    dxBody* b = body(0, 0, 0);
    const float top[3] = {0, 1, 0};
    STestPin* j = pin(w, b, top);
    JointFeedback fb{};
    JointSetFeedback(j, &fb);
    for (int i = 0; i < 120; ++i) {
        ASSERT_TRUE(scene.subStep(&why)) << why;
    }
    // Hanging still under its pin: the joint carries the weight, stored for the next step.
    EXPECT_NEAR(BodyGetPosition(b)[1], 0.0f, 1e-3f);
    EXPECT_NEAR(BodyGetLinearVel(b)[1], 0.0f, 1e-2f);
    EXPECT_NEAR(j->rowForces[1], 32.0f * kH, 1e-3f); // λ: one step's momentum of the weight
    EXPECT_GT(fb.f1[1], 0.0f);
    EXPECT_EQ(fb.f2[1], 0.0f);
    JointDestroy(j);
}

TEST_F(SolverTest, RowsAreAlignedCacheLinesAndJointsWithoutRowsAreDropped) {
    dxBody* a = body(0, 0, 0);
    dxBody* b = body(0, 2, 0);
    const float p[3] = {0, 1, 0};
    STestPin* none = pin(w, a, p, 0);
    STestPin* three = pin(w, b, p, 3);
    dxJoint* joints[] = {none, three};
    dxBody* bodies[] = {a, b};
    SSolverInstance s;
    s.setup(w, bodies, 2, joints, 2, nullptr, 0, kH);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s.rows) % 128, 0u);
    EXPECT_EQ(s.jointCount, 1);
    EXPECT_EQ(s.joints[0], three);
    EXPECT_EQ(s.m, 3);
    EXPECT_EQ(s.info[0].type, 99);
    s.computeUnconstrainedVelocities();
    s.computeJacobianArray(0, s.jointCount);
    EXPECT_EQ(s.rows[0].body1, 1);
    EXPECT_EQ(s.rows[0].body2, -1);
    EXPECT_EQ(s.rows[0].runLength, 3);
    EXPECT_EQ(s.rows[1].runLength, 0);
    s.freeMemory();
    JointDestroy(none);
    JointDestroy(three);
}

namespace {

struct SLift {
    int steps = 0;
    int frameEnds = 0;
    static void derivative(void* context, float* force, float* torque, float step) {
        SLift* l = static_cast<SLift*>(context);
        if (!force) {
            // The end of the frame: no outputs, no step.
            EXPECT_EQ(torque, nullptr);
            EXPECT_EQ(step, 0.0f);
            l->frameEnds++;
            return;
        }
        EXPECT_FLOAT_EQ(step, kH);
        force[1] = 32.0f; // holds a unit mass against gravity
        l->steps++;
    }
};

} // namespace

TEST_F(SolverTest, DerivativeCallbackAddsItsForceAtEveryStep) {
    dxBody* b = body(0, 5, 0);
    SLift lift;
    BodySetNotifyContext(b, &lift);
    BodySetDerivativeCallback(b, SLift::derivative);
    for (int f = 0; f < 3; ++f) {
        ASSERT_TRUE(scene.frame(&why)) << why;
    }
    EXPECT_EQ(lift.steps, 6);
    EXPECT_EQ(lift.frameEnds, 3);
    EXPECT_EQ(BodyGetPosition(b)[1], 5.0f);
    EXPECT_EQ(b->facc[1], 0.0f); // accumulators are cleared after each step
}

TEST_F(SolverTest, PinnedPendulumKeepsThePhysicalPendulumsPeriod) {
    // A ball of radius 0.25 ft on a pivot 2 ft above its centre, let go at 0.1 rad.
    const float L = 2.0f, r = 0.25f, theta0 = 0.1f;
    dxBody* b = body(L * std::sin(theta0), 10.0f - L * std::cos(theta0), 0);
    Mass m;
    MassSetSphereTotal(&m, 1.0f, r);
    BodySetMass(b, &m);
    const float pivot[3] = {0, 10, 0};
    STestPin* j = pin(w, b, pivot);
    const double inertia = 0.4 * r * r + double(L) * L; // about the pivot, per unit mass
    const double expected = 2.0 * M_PI * std::sqrt(inertia / (32.0 * L)) * (1.0 + theta0 * theta0 / 16.0);
    std::vector<double> crossings;
    float last = b->pos[0];
    for (int s = 0; s < 60 * 12 && crossings.size() < 6; ++s) {
        b->autoDisableTimer = 1.0f; // slow near the turning points, but never resting
        ASSERT_TRUE(scene.subStep(&why)) << why;
        const float x = b->pos[0];
        if (last < 0.0f && x >= 0.0f) {
            crossings.push_back((double(s) + double(-last / (x - last))) * kH);
        }
        last = x;
    }
    ASSERT_EQ(crossings.size(), 6u);
    const double period = (crossings.back() - crossings.front()) / 5.0;
    EXPECT_NEAR(period, expected, 0.01 * expected);
    JointDestroy(j);
}
