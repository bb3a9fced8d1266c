// The constraint solver: the integrator sub-step by sub-step, gravity scale, the velocity clamps,
// time factor, finite rotation, the iteration count rules (stack hops, joints, fidelity, heavy on
// light), joint rows with warm start and feedback, the row layout, and the sweeps in waves
// against the sweeps in row order, also where NaNs meet.
#include "engine/ground/math/rigid_rotation.h"
#include "engine/physics/body.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/contact_process.h"
#include "engine/physics/island_step.h"
#include "engine/physics/mass.h"
#include "engine/physics/physics.h"
#include "engine/physics/solver.h"
#include "engine/physics/space.h"
#include "tests/support/physics_constants.h"
#include "tests/support/physics_scene.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

// A test joint pinning a body point (anchor, body frame) to a world point: three linear rows.
struct STestPin : dxJoint {
    float anchor[4];
    float target[4];
    int rows; // 0 gives a joint without rows
    // Per row: the row (relative to the joint's first, as getInfo2 gives it) whose impulse bounds
    // this one, with the coefficient as -lo; -1 for none.
    int bound[3];
    float coefficient;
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
        if (p->bound[i] >= 0) {
            info->findex[i] = p->bound[i];
            info->lo[i] = -p->coefficient;
        }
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
    j->bound[0] = j->bound[1] = j->bound[2] = -1;
    j->coefficient = 0.0f;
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

namespace {

// The solver's arrays a sweep changes: the constraint velocities and the impulses.
struct SSweepState {
    std::vector<float> velocities, impulses;

    explicit SSweepState(const SSolverInstance& s)
        : velocities(s.vConstraint, s.vConstraint + 8 * s.bodyCount), impulses(s.lambda, s.lambda + s.m) {}
    void restore(SSolverInstance& s) const {
        std::memcpy(s.vConstraint, velocities.data(), velocities.size() * sizeof(float));
        std::memcpy(s.lambda, impulses.data(), impulses.size() * sizeof(float));
    }
    bool sameBits(const SSweepState& o) const {
        return velocities.size() == o.velocities.size() && impulses.size() == o.impulses.size() &&
               std::memcmp(velocities.data(), o.velocities.data(), velocities.size() * sizeof(float)) == 0 &&
               std::memcmp(impulses.data(), o.impulses.data(), impulses.size() * sizeof(float)) == 0;
    }
};

// Bodies' joints and this pass's contacts, each once, for one solver instance of those bodies.
void gatherJoints(const std::vector<dxBody*>& bodies, std::vector<dxJoint*>& joints, std::vector<dxJoint*>& contacts) {
    std::set<const void*> seen;
    for (dxBody* b : bodies) {
        for (dxJointNode* n = b->firstJoint; n; n = n->next) {
            if (seen.insert(n->joint).second) {
                joints.push_back(n->joint);
            }
        }
        for (dxContactGroupLink* l = b->currentContacts; l; l = l->next) {
            dxJointContact* first = l->group->contacts();
            if (l->group->count > 0 && seen.insert(first).second) {
                for (int i = 0; i < l->group->count; ++i) {
                    contacts.push_back(first + i);
                }
            }
        }
    }
}

// One collision pass, then the sweeps of an instance of those bodies and joints (and the bodies'
// contacts) in waves and in row order, over the whole row range and over sub-ranges cut inside
// a joint run and inside a contact triple; the pass ends as a sub-step does.
void expectWavesMatchRowOrder(dxWorld* w, const std::vector<dxBody*>& bodies, std::vector<dxJoint*> joints,
                              size_t leastContacts, const char* what) {
    SPhysicsContext context{w, gPhysics->mSpace, gPhysics->mContactGroup};
    gPhysics->mNumActivate = 0;
    SpaceCollide(gPhysics->mSpace, &context, nearCallback);
    enableCollidedBodies(&context);
    std::vector<dxJoint*> found, contacts;
    gatherJoints(bodies, found, contacts);
    if (joints.empty()) {
        joints = found;
    }
    EXPECT_GE(contacts.size(), leastContacts) << what;
    // The instance must hold every body its joints and contacts reach.
    const std::set<const dxBody*> listed(bodies.begin(), bodies.end());
    for (const std::vector<dxJoint*>* js : {&joints, &contacts}) {
        for (const dxJoint* j : *js) {
            for (const dxJointNode& n : j->node) {
                ASSERT_TRUE(!n.body || listed.count(n.body))
                    << what << ": a body at " << n.body->pos[0] << ", " << n.body->pos[1] << ", " << n.body->pos[2];
            }
        }
    }
    SSolverInstance s;
    std::vector<dxBody*> list = bodies;
    s.setup(w, list.data(), int(list.size()), joints.data(), int(joints.size()), contacts.data(), int(contacts.size()),
            kH);
    s.computeUnconstrainedVelocities();
    s.computeJacobianArray(0, s.jointCount);
    const SSweepState start(s);
    const int c = s.firstContactRow;
    const int cuts[][2] = {{0, s.m}, {1, c + 7}, {c + 1, s.m - 2}, {c - 4, c + 11}};
    for (const auto& cut : cuts) {
        const int range[2] = {std::clamp(cut[0], 0, s.m), std::clamp(cut[1], 0, s.m)};
        if (range[1] - range[0] < 3) {
            continue;
        }
        start.restore(s);
        s.computeConstrainedVelocities(range[0], range[1]);
        const SSweepState waves(s);
        start.restore(s);
        s.computeConstrainedVelocitiesInOrder(range[0], range[1]);
        const SSweepState inOrder(s);
        EXPECT_FALSE(inOrder.sameBits(start)) << what << " " << range[0] << ".." << range[1];
        EXPECT_TRUE(waves.sameBits(inOrder)) << what << " " << range[0] << ".." << range[1];
    }
    s.freeMemory();
    WorldStepFast1(w, kH, 1);
    JointGroupClear(gPhysics->mContactGroup);
}

} // namespace

TEST_F(SolverTest, SweepsInWavesGiveTheRowOrderSweepsBitForBit) {
    // Stacks and a ragdoll on the ground (contact runs, joint runs, both at once), a hanging chain
    // (one long chain of joint runs) and a pin whose rows are bounded by rows of its own.
    scene.groundBox(40.0f);
    const std::vector<dxBody*> stacks = scene.boxStacks(3, 6);
    const std::vector<dxBody*> chain = scene.hingedChain(8, -12.0f, 12.0f, 0.0f);
    scene.ragdollChain(9, 8.0f, 1.0f, -4.0f);
    // Pinned off its centre on every axis: its three rows pull on each other through the turn,
    // so their impulses keep moving from sweep to sweep.
    dxBody* hung = body(-6, 6, 6);
    const float above[3] = {-5.4f, 6.8f, 6.5f};
    STestPin* own = pin(w, hung, above);
    own->bound[1] = 0;
    own->bound[2] = 1;
    own->coefficient = 0.3f;
    // A pinned box on the ground whose first row is bounded by the hanging pin's first row (3
    // rows on, the pin after it): its contacts hold its next sweep back while the hanging pin's
    // goes ahead in the waves, so only the sweep in row order reads that row at the right time.
    dxBody* held = scene.box(1.0f, -8, 0.5f, 6);
    const float aside[3] = {-8, 1.5f, 6};
    STestPin* other = pin(w, held, aside);
    other->bound[0] = 3;
    other->coefficient = 0.5f;
    // A plank on three boxes: the plank is the second body of every run it is in.
    std::vector<dxBody*> star;
    for (int i = 0; i < 3; ++i) {
        star.push_back(scene.box(1.0f, -14.0f + 1.5f * float(i), 0.5f, 9));
    }
    Mass plank;
    MassSetBoxTotal(&plank, 2.0f, 4.5f, 0.5f, 1.0f);
    star.push_back(scene.body(CreateBox(gPhysics->mSpace, 4.5f, 0.5f, 1.0f), -12.5f, 1.25f, 9, plank));
    for (int f = 0; f < 20; ++f) {
        ASSERT_TRUE(scene.frame(&why)) << why;
    }
    std::vector<dxBody*> all;
    for (dxBody* b = w->firstEnabled; b; b = b->nextEnabled) {
        if (b != held) {
            all.push_back(b);
        }
    }
    expectWavesMatchRowOrder(w, all, {}, 60, "the scene");
    // Alone, with lanes to spare, the waves run far ahead of row order.
    expectWavesMatchRowOrder(w, chain, {}, 0, "the chain");
    expectWavesMatchRowOrder(w, std::vector<dxBody*>(stacks.begin(), stacks.begin() + 6), {}, 20, "a stack");
    expectWavesMatchRowOrder(w, star, {}, 12, "a plank on boxes");
    // Both pins pulled hard, so that the bounded row is held at its bound and that bound moves
    // from sweep to sweep.
    BodySetLinearVel(hung, 4, 0, 0);
    BodySetLinearVel(held, 3, 0, 0);
    expectWavesMatchRowOrder(w, {held, hung}, {other, own}, 4, "bounded across joints");
    JointDestroy(own);
    JointDestroy(other);
}

namespace {

// One body against the static world through one contact (a normal row and its two friction
// rows), every value zero but what the case sets, swept in waves and in row order.
struct SNaNRows {
    SSolverRow rows[3];
    float lambda[3];
    float v[8];
    SSolverRun runs[4];
    int32_t lastWave[1];

    void sweep(void (*change)(SSolverRow*), int iterations, bool waves) {
        std::memset(static_cast<void*>(this), 0, sizeof(*this));
        for (int r = 0; r < 3; ++r) {
            rows[r].body1 = 0;
            rows[r].body2 = -1;
            rows[r].findex = r == 0 ? -1 : 0;
            rows[r].hi = r == 0 ? 0.0f : std::numeric_limits<float>::infinity();
        }
        rows[0].runLength = 3;
        change(rows);
        SSolverInstance s;
        std::memset(static_cast<void*>(&s), 0, sizeof s);
        s.bodyCount = 1;
        s.m = 3;
        s.rows = rows;
        s.lambda = lambda;
        s.vConstraint = v;
        s.runs = runs;
        s.lastWave = lastWave;
        s.iterations = iterations;
        s.firstContactRow = 0;
        if (waves) {
            s.computeConstrainedVelocities(0, 3);
        } else {
            s.computeConstrainedVelocitiesInOrder(0, 3);
        }
    }
};

std::string bitsOf(const float* values, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) {
        char word[12];
        std::snprintf(word, sizeof word, " %08x", std::bit_cast<uint32_t>(values[i]));
        text += word;
    }
    return text;
}

} // namespace

TEST_F(SolverTest, SweepsInWavesGiveTheRowOrderSweepsBitForBitWhereNaNsMeet) {
    // Two NaNs of opposite sign in one sum or product: the processor keeps the one the compiled
    // code puts first. An infinity times a zero velocity is the processor's own NaN (negative).
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        void (*change)(SSolverRow*);
    } cases[] = {
        {"the row's sum: a NaN term and infinity times the world's zero",
         [](SSolverRow* r) {
             r[0].J1a[0] = kNaN;
             r[0].J2l[0] = kInf;
         }},
        {"the impulse step: a negative NaN right-hand side against a NaN sum",
         [](SSolverRow* r) {
             r[0].rhs = -kNaN;
             r[0].J1l[0] = kNaN;
         }},
        {"the velocity update: a friction row's NaN step onto infinity times a zero step",
         [](SSolverRow* r) {
             r[0].MJ1l[0] = kInf;
             r[1].rhs = kNaN;
             r[1].MJ1l[0] = 1.0f;
         }},
    };
    for (const auto& c : cases) {
        for (int iterations : {1, 3}) {
            SNaNRows waves, inOrder;
            waves.sweep(c.change, iterations, true);
            inOrder.sweep(c.change, iterations, false);
            const std::string where = std::string(c.what) + ", " + std::to_string(iterations) + " sweeps";
            EXPECT_TRUE(std::isnan(inOrder.lambda[0]) || std::isnan(inOrder.lambda[1])) << where;
            EXPECT_EQ(bitsOf(waves.lambda, 3), bitsOf(inOrder.lambda, 3)) << where << ": impulses";
            EXPECT_EQ(bitsOf(waves.v, 8), bitsOf(inOrder.v, 8)) << where << ": velocities";
        }
    }
}
