// Island stepping: islands through joints and contacts, the enabled list in island order, the
// wake-ups before the search, sleep after a slow second, moved geoms and contact-list rotation,
// and whole scenes (resting shapes, bounce, determinism) checked after every sub-step.
#include "engine/ground/math/vector.h"
#include "engine/physics/body.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/contact_process.h"
#include "engine/physics/island_step.h"
#include "engine/physics/physics.h"
#include "engine/physics/space.h"
#include "tests/support/physics_constants.h"
#include "tests/support/physics_scene.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

void noRows(dxJoint*, dxJoint::Info1* info) {
    info->m = 0;
    info->nub = 0;
}
void noInfo2(dxJoint*, dxJoint::Info2*) {}
// A joint that ties bodies into one island without constraining them.
const dxJointVtable kTieVtable = {int(sizeof(dxJoint)), nullptr, noRows, noInfo2, 98};

struct IslandStepTest : ::testing::Test {
    CPhysicsScene scene;
    dxWorld* w = gPhysics->mWorld;
    std::string why;

    IslandStepTest() { gPhysics->setGravity(CVector(0, 0, 0)); }
    dxJoint* tie(dxBody* a, dxBody* b) {
        dxJoint* j = createJoint(w, nullptr, &kTieVtable);
        JointAttach(j, a, b);
        return j;
    }
    dxGeom* geomOf(dxBody* b) { return b->firstGeom; }
    // One contact between the pair, filed as contact processing files it.
    void touch(dxBody* a, dxBody* b, float depth) {
        Contact c[1] = {};
        initContactRecords(c, 1);
        c[0].geom.normal[1] = 1.0f;
        c[0].geom.depth = depth;
        c[0].geom.pos[1] = 0.5f * (a->pos[1] + b->pos[1]);
        SPhysicsContext main{w, gPhysics->mSpace, gPhysics->mContactGroup};
        ASSERT_EQ(gPhysics->processContacts(&main, geomOf(a), geomOf(b), c, 1), 1);
    }
    void step() {
        WorldStepFast1(w, kH, 1);
        const char* reason = "";
        ASSERT_TRUE(w->validate(&reason)) << reason;
        ASSERT_TRUE(validateIslands(w, &reason)) << reason;
        JointGroupClear(gPhysics->mContactGroup);
    }
};

} // namespace

TEST_F(IslandStepTest, SlowIslandSleepsAfterOneSecond) {
    dxBody* b = scene.sphere(0.5f, 0, 10, 0);
    int steps = 0;
    while (BodyIsEnabled(b) && steps < 200) {
        ASSERT_TRUE(scene.subStep(&why)) << why;
        ++steps;
        if (BodyIsEnabled(b)) {
            EXPECT_NEAR(b->autoDisableTimer, 1.0f - float(steps) * kH, 1e-5f);
        }
    }
    EXPECT_GE(steps, 60);
    EXPECT_LE(steps, 61);
    EXPECT_EQ(b->autoDisableTimer, 0.0f);
    EXPECT_EQ(w->enabledCount, 0);
    // A world with nothing awake: the step touches nothing.
    geomOf(b)->mFlags &= ~kGeomMoved;
    WorldStepFast1(w, kH, 1);
    EXPECT_EQ(geomOf(b)->mFlags & kGeomMoved, 0u);
}

TEST_F(IslandStepTest, TheLargestTimerOfAnIslandDecidesAndOneFastBodyKeepsItAwake) {
    dxBody* a = scene.sphere(0.5f, 0, 10, 0);
    dxBody* b = scene.sphere(0.5f, 5, 10, 0);
    dxBody* c = scene.sphere(0.5f, 10, 10, 0);
    tie(a, b);
    a->autoDisableTimer = 0.05f;
    b->autoDisableTimer = 1.0f;
    c->autoDisableTimer = 0.05f;
    step();
    EXPECT_EQ(a->autoDisableTimer, 1.0f - kH);
    EXPECT_EQ(b->autoDisableTimer, 1.0f - kH);
    EXPECT_EQ(a->island, b->island);
    EXPECT_NE(a->island, c->island);
    EXPECT_EQ(c->autoDisableTimer, 0.05f - kH);
    // Exactly 1 ft/s is not slow.
    a->autoDisableTimer = b->autoDisableTimer = 0.01f;
    BodySetLinearVel(b, 1.0f, 0, 0);
    b->autoDisableTimer = 0.01f;
    step();
    EXPECT_EQ(a->autoDisableTimer, 1.0f);
    EXPECT_EQ(b->autoDisableTimer, 1.0f);
    // A slow island at its last step goes to sleep as a whole.
    BodySetLinearVel(b, 0, 0, 0);
    a->autoDisableTimer = b->autoDisableTimer = 0.01f;
    step();
    EXPECT_FALSE(BodyIsEnabled(a));
    EXPECT_FALSE(BodyIsEnabled(b));
    EXPECT_EQ(BodyGetLinearVel(b)[0], 0.0f);
}

TEST_F(IslandStepTest, SleepersJoinedToAwakeBodiesWakeBeforeTheSearch) {
    dxBody* a = scene.sphere(0.5f, 0, 10, 0);
    dxBody* b = scene.sphere(0.5f, 5, 10, 0);
    dxBody* c = scene.sphere(0.5f, 10, 10, 0);
    tie(a, b);
    tie(b, c);
    // Put b and c to sleep behind the chain's back (a plain disable does not flood).
    BodyDisable(b);
    BodyDisable(c);
    step();
    EXPECT_TRUE(BodyIsEnabled(b));
    EXPECT_TRUE(BodyIsEnabled(c));
    EXPECT_EQ(b->island, a->island);
    EXPECT_EQ(c->island, a->island);
}

TEST_F(IslandStepTest, BodyWhoseWakeUpWasDroppedIsWokenAndSolved) {
    dxBody* mover = scene.sphere(0.5f, 0, 0.8f, 0);
    dxBody* sleeper = scene.sphere(0.5f, 0, 0, 0);
    dxBody* other = scene.sphere(0.5f, 9, 0, 0);
    BodyDisable(sleeper);
    gPhysics->mNumActivate = CPhysics::kMaxActivate; // the wake list is full
    touch(mover, sleeper, 0.2f);
    EXPECT_FALSE(BodyIsEnabled(sleeper));
    step();
    ASSERT_TRUE(BodyIsEnabled(sleeper));
    EXPECT_EQ(sleeper->island, mover->island);
    EXPECT_NE(other->island, mover->island);
    EXPECT_LT(BodyGetLinearVel(sleeper)[1], 0.0f); // pushed away like any struck body
    EXPECT_GT(BodyGetLinearVel(mover)[1], 0.0f);
    EXPECT_FLOAT_EQ(BodyGetLinearVel(sleeper)[1], -BodyGetLinearVel(mover)[1]);
}

TEST_F(IslandStepTest, SleepingBoneWhoseWakeUpWasDroppedKeepsNoGroup) {
    // Against a tyre the bone alone takes the contact; with its wake-up dropped no awake body
    // would ever lead the step to that group.
    dxBody* tyre = scene.sphere(0.5f, 0, 0.8f, 0);
    dxBody* bone = scene.sphere(0.5f, 0, 0, 0);
    GeomSetMaterial(geomOf(tyre), eGeomMaterialTyre);
    GeomSetMaterial(geomOf(bone), eGeomMaterialSoftBodyBone);
    BodyDisable(bone);
    Contact c[1] = {};
    initContactRecords(c, 1);
    c[0].geom.normal[1] = 1.0f;
    SPhysicsContext main{w, gPhysics->mSpace, gPhysics->mContactGroup};
    gPhysics->mNumActivate = CPhysics::kMaxActivate;
    EXPECT_EQ(gPhysics->processContacts(&main, geomOf(bone), geomOf(tyre), c, 1), 0);
    EXPECT_EQ(bone->currentContacts, nullptr);
    gPhysics->mNumActivate = 0; // queued: the bone keeps its group and wakes after the pass
    EXPECT_EQ(gPhysics->processContacts(&main, geomOf(bone), geomOf(tyre), c, 1), 1);
    EXPECT_NE(bone->currentContacts, nullptr);
    EXPECT_EQ(tyre->currentContacts, nullptr);
    enableCollidedBodies(&main);
    step();
    EXPECT_EQ(bone->currentContacts, nullptr);
}

TEST_F(IslandStepTest, LockedBodyInAContactGroupIsNeverSolved) {
    dxBody* mover = scene.sphere(0.5f, 0, 0.8f, 0);
    dxBody* locked = scene.sphere(0.5f, 0, 0, 0);
    BodyLock(locked);
    // Filed by hand: contact processing itself treats a locked body as static.
    dxJointContactGroup* g = gPhysics->createContactJointLocal(mover, locked, geomOf(mover), geomOf(locked), w,
                                                               gPhysics->mContactGroup, &__contact_vtable, 1, true);
    gPhysics->dJointAttachContactLocal(g->contacts(), mover, locked, 1);
    g->contacts()[0].contact.surface = defaultContactSurface();
    const float before[3] = {locked->pos[0], locked->pos[1], locked->pos[2]};
    step();
    EXPECT_FALSE(BodyIsEnabled(locked));
    EXPECT_EQ(std::memcmp(before, locked->pos, sizeof(before)), 0);
    EXPECT_EQ(w->enabledCount, 1);
}

TEST_F(IslandStepTest, MovedGeomsGoToTheHeadOfTheirSpaceAndContactsRotate) {
    dxBody* a = scene.sphere(0.5f, 0, 0.9f, 0);
    dxBody* b = scene.sphere(0.5f, 0, 0, 0);
    dxGeom* still = CreateSphere(gPhysics->mSpace, 1.0f); // static, newest: at the head
    gPhysics->mSpace->cleanGeoms();
    touch(a, b, 0.01f);
    dxContactGroupLink* current = a->currentContacts;
    step();
    EXPECT_EQ(a->previousContacts, current);
    EXPECT_EQ(a->currentContacts, nullptr);
    EXPECT_EQ(w->stepContactCount, 0);
    for (dxBody* x : {a, b}) {
        EXPECT_EQ(geomOf(x)->mFlags & (kGeomDirty | kGeomBoxStale | kGeomMoved),
                  kGeomDirty | kGeomBoxStale | kGeomMoved);
    }
    EXPECT_NE(gPhysics->mSpace->mFirst, still);
    EXPECT_EQ(still->mFlags & kGeomDirty, 0u);
    const char* reason = "";
    EXPECT_TRUE(gPhysics->mSpace->validate(&reason)) << reason;
}

namespace {

// A little scene of falling and colliding shapes; the final poses, bit for bit.
std::vector<float> runScene() {
    CPhysicsScene scene;
    scene.ground();
    std::vector<dxBody*> bodies;
    for (int i = 0; i < 6; ++i) {
        bodies.push_back(scene.sphere(0.5f, 0.3f * float(i % 3), 1.0f + 1.1f * float(i), 0.2f * float(i % 2)));
    }
    bodies.push_back(scene.box(1.0f, 3, 2, 0));
    BodySetAngularVel(bodies.back(), 1, 2, 0.5f);
    std::string why;
    for (int f = 0; f < 90; ++f) {
        EXPECT_TRUE(scene.frame(&why)) << why;
    }
    std::vector<float> poses;
    for (dxBody* b : bodies) {
        poses.insert(poses.end(), b->pos, b->pos + 3);
        poses.insert(poses.end(), b->q, b->q + 4);
        poses.insert(poses.end(), b->lvel, b->lvel + 3);
    }
    return poses;
}

} // namespace

TEST(IslandSceneTest, ScenesAreDeterministic) {
    const std::vector<float> first = runScene();
    const std::vector<float> second = runScene();
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
}

TEST(IslandSceneTest, RestingShapesNeitherSlideNorSinkAndFallAsleep) {
    CPhysicsScene scene;
    scene.ground();
    dxBody* sphere = scene.sphere(0.5f, 0, 0.5f, 0);
    dxBody* box = scene.box(1.0f, 5, 0.5f, 0);
    dxBody* left = scene.sphere(0.5f, 10, 0.5f, 0);
    dxBody* right = scene.sphere(0.5f, 11, 0.5f, 0); // touching left
    std::string why;
    int sleptAt[4] = {-1, -1, -1, -1};
    dxBody* bodies[4] = {sphere, box, left, right};
    float settled[4][3] = {};
    for (int s = 0; s < 240; ++s) {
        ASSERT_TRUE(scene.subStep(&why)) << why << " at sub-step " << s;
        if (s == 30) {
            for (int i = 0; i < 4; ++i) {
                std::memcpy(settled[i], bodies[i]->pos, sizeof(settled[i]));
            }
        }
        for (int i = 0; i < 4; ++i) {
            if (sleptAt[i] < 0 && !BodyIsEnabled(bodies[i])) {
                sleptAt[i] = s;
            }
        }
        for (dxBody* b : bodies) {
            ASSERT_GT(b->pos[1], 0.5f - 0.05f) << "sinks at " << s;
            ASSERT_LT(b->pos[1], 0.5f + 1e-3f);
        }
    }
    EXPECT_NEAR(sphere->pos[0], 0.0f, 1e-4f);
    // The box's four corners settle within a few sub-steps, then it stays put.
    EXPECT_NEAR(box->pos[0], 5.0f, 0.01f);
    EXPECT_NEAR(box->pos[2], 0.0f, 0.01f);
    EXPECT_NEAR(box->R[5], 1.0f, 1e-3f); // still upright
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(bodies[i]->pos[k], settled[i][k], 1e-4f) << i;
        }
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_GE(sleptAt[i], 59) << i;
    }
    EXPECT_EQ(sleptAt[2], sleptAt[3]); // one island sleeps as one
}

TEST(IslandSceneTest, OnlyTheBounceBitBounces) {
    struct Case {
        EGeomMaterial material;
        bool bounces;
    } cases[] = {{eGeomMaterialDefault, true}, {EGeomMaterial(14), false}, {EGeomMaterial(9), false}};
    for (const Case& k : cases) {
        CPhysicsScene scene;
        gPhysics->setGravity(CVector(0, 0, 0));
        scene.ground();
        dxBody* b = scene.sphere(0.5f, 0, 0.5f, 0);
        GeomSetMaterial(b->firstGeom, k.material);
        BodySetLinearVel(b, 0, -3.0f, 0);
        std::string why;
        float highest = -1.0f;
        for (int s = 0; s < 10; ++s) {
            ASSERT_TRUE(scene.subStep(&why)) << why;
            highest = std::fmax(highest, BodyGetLinearVel(b)[1]);
        }
        if (k.bounces) {
            EXPECT_NEAR(highest, 0.3f, 0.01f); // bounce 0.1 of 3 ft/s
        } else {
            EXPECT_EQ(highest, 0.0f) << k.material;
        }
    }
}
