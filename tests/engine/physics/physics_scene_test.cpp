// Whole scenes through the world manager with the real joints and box generators: boxes resting
// and stacked on a ground box, hinged bodies and their iteration count, a hinged pendulum's
// period, bounce by material, a capsule lying on a box and the repeatability of a mixed scene.
// Every sub-step is followed by the structure checks of the world, its islands and the space.
#include "engine/ground/math/vector.h"
#include "engine/physics/body.h"
#include "engine/physics/contact_process.h"
#include "engine/physics/geom.h"
#include "engine/physics/joint_types.h"
#include "engine/physics/physics.h"
#include "engine/physics/solver.h"
#include "tests/support/physics_constants.h"
#include "tests/support/physics_scene.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Keeps a body out of sleep, so that a scene shows what the solver does to it at every step.
void holdAwake(dxBody* b) {
    BodyEnable(b);
    b->autoDisableTimer = 1.0f;
}

// The iteration count the solver settles on for these bodies.
int iterationsFor(std::vector<dxBody*> bodies) {
    SSolverInstance s;
    s.setup(gPhysics->mWorld, bodies.data(), int(bodies.size()), nullptr, 0, nullptr, 0, kH);
    s.computeUnconstrainedVelocities();
    const int n = s.iterations;
    s.freeMemory();
    return n;
}

// Sizes of the contact groups a geom was told of.
struct SContactSizes {
    std::vector<int> counts;
    static void record(void* c, const dxJointContactGroup* g) {
        static_cast<SContactSizes*>(c)->counts.push_back(g->count);
    }
};

} // namespace

TEST(PhysicsSceneTest, BoxOnAGroundBoxNeitherSlidesNorSinks) {
    for (float yaw : {0.0f, 0.5f}) {
        CPhysicsScene scene;
        scene.groundBox(20.0f);
        dxBody* b = scene.box(1.0f, 1.0f, 0.5f, -2.0f);
        const float c = std::cos(yaw), sn = std::sin(yaw);
        const float R[12] = {c, 0, sn, 0, 0, 1, 0, 0, -sn, 0, c, 0}; // turned about y
        BodySetRotation(b, R);
        std::string why;
        for (int s = 0; s < 600; ++s) { // ten seconds, awake throughout
            holdAwake(b);
            ASSERT_TRUE(scene.subStep(&why)) << why << " at sub-step " << s;
            ASSERT_GT(b->pos[1], 0.5f - 0.01f) << "sinks at " << s << ", yaw " << yaw;
            ASSERT_LT(b->pos[1], 0.5f + 1e-3f) << "lifts at " << s << ", yaw " << yaw;
        }
        EXPECT_NEAR(b->pos[0], 1.0f, 1e-3f) << yaw;
        EXPECT_NEAR(b->pos[2], -2.0f, 1e-3f) << yaw;
        EXPECT_NEAR(b->R[5], 1.0f, 1e-4f) << yaw;          // still upright
        EXPECT_NEAR(b->R[0], std::cos(yaw), 1e-3f) << yaw; // and not turned
        EXPECT_NEAR(BodyGetLinearVel(b)[1], 0.0f, 1e-3f) << yaw;
    }
}

TEST(PhysicsSceneTest, StackOfBoxesStandsAndSleepsAsOneIsland) {
    CPhysicsScene scene;
    scene.groundBox(20.0f);
    const std::vector<dxBody*> stack = scene.boxStacks(1, 4);
    std::string why;
    std::vector<int> sleptAt(stack.size(), -1);
    for (int s = 0; s < 300; ++s) {
        ASSERT_TRUE(scene.subStep(&why)) << why << " at sub-step " << s;
        for (size_t i = 0; i < stack.size(); ++i) {
            if (sleptAt[i] < 0 && !BodyIsEnabled(stack[i])) {
                sleptAt[i] = s;
            }
            if (sleptAt[i] < 0) {
                ASSERT_EQ(stack[i]->island, stack[0]->island) << i << " at sub-step " << s;
            }
        }
    }
    for (size_t i = 0; i < stack.size(); ++i) {
        EXPECT_GE(sleptAt[i], 59) << i; // not before a slow second
        EXPECT_EQ(sleptAt[i], sleptAt[0]) << i;
        EXPECT_NEAR(stack[i]->pos[0], 0.0f, 0.02f) << i;
        EXPECT_NEAR(stack[i]->pos[2], 0.0f, 0.02f) << i;
        EXPECT_NEAR(stack[i]->pos[1], 0.5f + float(i), 0.02f) << i;
    }
}

TEST(PhysicsSceneTest, HingedBodiesRunAtLeastTwentyIterations) {
    CPhysicsScene scene;
    dxBody* free = scene.box(1.0f, 10.0f, 5.0f, 0.0f);
    EXPECT_EQ(iterationsFor({free}), 10);
    const std::vector<dxBody*> chain = scene.hingedChain(2, 0.0f, 5.0f, 0.0f);
    EXPECT_EQ(iterationsFor({chain[0]}), 20); // hinged to the world
    EXPECT_EQ(iterationsFor(chain), 20);
    std::string why;
    ASSERT_TRUE(scene.frame(&why)) << why;
    EXPECT_EQ(chain[0]->island, chain[1]->island);
    EXPECT_NE(free->island, chain[0]->island);
}

TEST(PhysicsSceneTest, HingedPendulumKeepsThePhysicalPendulumsPeriod) {
    // A ball of radius 0.25 ft on a hinge 2 ft above its centre, let go at 0.1 rad.
    const float L = 2.0f, r = 0.25f, theta0 = 0.1f;
    CPhysicsScene scene;
    dxBody* b = scene.sphere(r, L * std::sin(theta0), 10.0f - L * std::cos(theta0), 0.0f);
    dxJoint* j = JointCreateHinge(gPhysics->mWorld, nullptr);
    JointAttach(j, b, nullptr);
    JointSetHingeAnchor(j, 0.0f, 10.0f, 0.0f);
    JointSetHingeAxis(j, 0.0f, 0.0f, 1.0f);
    const double inertia = 0.4 * r * r + double(L) * L; // about the pivot, per unit mass
    const double expected = 2.0 * M_PI * std::sqrt(inertia / (32.0 * L)) * (1.0 + theta0 * theta0 / 16.0);
    std::vector<double> crossings;
    std::string why;
    float last = b->pos[0];
    for (int s = 0; s < 60 * 12 && crossings.size() < 6; ++s) {
        holdAwake(b); // slow near the turning points, but never resting
        ASSERT_TRUE(scene.subStep(&why)) << why;
        const float x = b->pos[0];
        if (last < 0.0f && x >= 0.0f) {
            crossings.push_back((double(s) + double(-last / (x - last))) * kH);
        }
        last = x;
        ASSERT_NEAR(b->pos[2], 0.0f, 1e-4f); // the hinge keeps it in its plane
    }
    ASSERT_EQ(crossings.size(), 6u);
    const double period = (crossings.back() - crossings.front()) / 5.0;
    EXPECT_NEAR(period, expected, 0.01 * expected);
    float anchor2[4];
    JointGetHingeAnchor2(j, anchor2);
    EXPECT_NEAR(anchor2[1], 10.0f, 1e-2f);
}

TEST(PhysicsSceneTest, OnlyModesWithTheBounceBitBounceABox) {
    struct Case {
        EGeomMaterial material;
        bool bounces;
    } cases[] = {{eGeomMaterialDefault, true}, // 0x3014
                 {eGeomMaterialSticky, true},  // 0x14
                 {EGeomMaterial(9), false},    // 0x3018
                 {EGeomMaterial(10), false},   // 0x18
                 {EGeomMaterial(14), false}};  // 0x3010
    for (const Case& k : cases) {
        CPhysicsScene scene;
        gPhysics->setGravity(CVector(0, 0, 0));
        scene.groundBox(20.0f);
        dxBody* b = scene.box(1.0f, 0.0f, 0.5f, 0.0f);
        GeomSetMaterial(b->firstGeom, k.material);
        BodySetLinearVel(b, 0, -3.0f, 0);
        std::string why;
        float highest = -1.0f;
        for (int s = 0; s < 10; ++s) {
            ASSERT_TRUE(scene.subStep(&why)) << why;
            highest = std::fmax(highest, BodyGetLinearVel(b)[1]);
        }
        if (k.bounces) {
            EXPECT_NEAR(highest, 0.3f, 0.02f) << k.material; // bounce 0.1 of 3 ft/s
        } else {
            EXPECT_NEAR(highest, 0.0f, 1e-3f) << k.material;
        }
        EXPECT_NEAR(b->R[5], 1.0f, 1e-4f) << k.material; // struck flat, it does not tip
    }
}

TEST(PhysicsSceneTest, CapsuleDroppedFlatOnABoxRestsOnTwoContacts) {
    CPhysicsScene scene;
    dxGeom* ground = scene.groundBox(20.0f);
    dxBody* cap = scene.capsule(0.25f, 1.0f, 0.0f, 1.0f, 0.0f);
    SContactSizes sizes;
    GeomSetNotifyContext(ground, &sizes);
    GeomSetNotifyContactCallback(ground, SContactSizes::record);
    std::string why;
    for (int s = 0; s < 120; ++s) {
        ASSERT_TRUE(scene.subStep(&why)) << why << " at sub-step " << s;
    }
    ASSERT_FALSE(sizes.counts.empty());
    EXPECT_EQ(sizes.counts.back(), 2);
    // A landing leaves up to the 0.04 ft the contacts do not correct, never more.
    EXPECT_GE(cap->pos[1], 0.25f - 0.04f - 1e-3f);
    EXPECT_LE(cap->pos[1], 0.25f);
    EXPECT_NEAR(cap->pos[0], 0.0f, 1e-3f);
    EXPECT_NEAR(cap->pos[2], 0.0f, 1e-3f);
    EXPECT_NEAR(cap->R[10], 1.0f, 1e-4f); // still lying along z
    EXPECT_NEAR(BodyGetLinearVel(cap)[1], 0.0f, 1e-3f);
}

TEST(PhysicsSceneTest, MixedSceneRunTwiceGivesBitIdenticalPoses) {
    // Box stacks, a hinged chain and a dropped jointed capsule chain, with validation throughout.
    auto runScene = []() {
        CPhysicsScene scene;
        scene.groundBox(40.0f);
        std::vector<dxBody*> bodies = scene.boxStacks(2, 3);
        const std::vector<dxBody*> chain = scene.hingedChain(5, -10.0f, 8.0f, 0.0f);
        const std::vector<dxBody*> doll = scene.ragdollChain(7, 5.0f, 1.5f, -3.0f);
        bodies.insert(bodies.end(), chain.begin(), chain.end());
        bodies.insert(bodies.end(), doll.begin(), doll.end());
        std::string why;
        std::vector<float> poses;
        for (int f = 0; f < 90; ++f) {
            EXPECT_TRUE(scene.frame(&why)) << why << " at frame " << f;
            for (dxBody* b : bodies) {
                poses.insert(poses.end(), b->pos, b->pos + 3);
                poses.insert(poses.end(), b->q, b->q + 4);
                poses.insert(poses.end(), b->lvel, b->lvel + 3);
            }
        }
        return poses;
    };
    const std::vector<float> first = runScene();
    const std::vector<float> second = runScene();
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
    for (float v : first) {
        ASSERT_TRUE(std::isfinite(v));
    }
}
