// Particle collision modules: bounces off a frame's plane with every kind of factor, the plane
// carried by the effect's placement, removal on contact with and without contact effects, the
// ground plane found below the instance (and not searched for again until it moves), and the
// world sweep with its bounce, hooks, zero-length sweeps and removals.
#include "engine/level/portal_set.h"
#include "engine/media/effects/flarion_pool.h"
#include "engine/media/effects/particle_collisions.h"
#include "engine/media/effects/ref_frames.h"
#include "tests/engine/media/effects/effect_run_util.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/flarion_fixture.h"
#include "tests/support/one_room_level.h"
#include "tests/support/particle_checks.h"
#include "tests/support/report_capture.h"

#include <gtest/gtest.h>

namespace {

// A rig in the world's frame whose particles are placed by hand.
struct SCollisionRig : SRig {
    SCollisionRig() { system->mFrame = gQfxWorldFrame; }
    // Adds one particle and writes to the last record, so particle 0 is the first one placed. A
    // failed assertion here leaves this helper but not the test that called it.
    void place(const CVector& position, const CVector& velocity) {
        ASSERT_NE(add(), nullptr);
        vec(count() - 1, eParticleAttribPosition) = position;
        vec(count() - 1, eParticleAttribVelocity) = velocity;
    }
};

// The live instances of an effect, with their positions.
std::vector<CVector> instancePositionsOf(const CEffect* effect) {
    // Effects are compared by pointer, and the result keeps the order of the manager's list, on
    // which the contact effect test depends.
    std::vector<CVector> at;
    for (CEffectInstance* i = effectInstances.getFirst(); i; i = effectInstances.getNext(i)) {
        if (i->mEffect == effect) {
            at.push_back(i->mPosition);
        }
    }
    return at;
}

// ---- The frame's plane ----------------------------------------------------------------------

TEST(CollisionPlaneTest, BouncesSplitTheVelocityIntoANormalAndATangentialPart) {
    // Each case moves one particle for half a second and then compares where it was put with what
    // became of its velocity. Starting at z = 1, a speed of −2 ends at 1 − 2 × 0.5 = 0, which
    // already counts as a contact, while −4 ends at −1 and has to be lifted back to 0. Starting at
    // z = 3, it ends at 2 and never meets the plane.
    struct SCase {
        const char* name;
        bool separate;
        float bounce, normal, tangent;
        float startZ;
        // The sideways 1 shows what happens to the tangential part apart from the normal −2: a
        // tangent factor of −1 turns (1, 0, −2) into (−1, 0, 2).
        CVector velocity;
        CVector position; // expected after a half-second frame
        CVector after;    // expected velocity
    } cases[] = {
        {"exactly on the plane is a contact; factors 1 keep the speed", false, 1, 1, 1, 1.0f, CVector(1, 0, -2),
         CVector(0.5f, 0, 0), CVector(1, 0, 2)},
        {"a negative bounce stops it on the plane", false, -1, 1, 1, 1.0f, CVector(1, 0, -2), CVector(0.5f, 0, 0),
         CVector(0, 0, 0)},
        {"separate factors scale the normal part", true, 1, 0.5f, 1, 1.0f, CVector(1, 0, -2), CVector(0.5f, 0, 0),
         CVector(1, 0, 1)},
        {"a negative normal factor acts as 0", true, 1, -1, 1, 1.0f, CVector(1, 0, -2), CVector(0.5f, 0, 0),
         CVector(1, 0, 0)},
        {"a negative tangent factor reverses the sliding", true, 1, 1, -1, 1.0f, CVector(1, 0, -2), CVector(0.5f, 0, 0),
         CVector(-1, 0, 2)},
        {"behind the plane: put back onto it", false, 1, 1, 1, 1.0f, CVector(0, 0, -4), CVector(0, 0, 0),
         CVector(0, 0, 4)},
        {"in front: untouched", false, 1, 1, 1, 3.0f, CVector(0, 0, -2), CVector(0, 0, 2), CVector(0, 0, -2)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new run and rig for each case, so that no particle or factor is carried over from the
        // case before.
        CFlarionRun run;
        SCollisionRig rig;
        auto* plane = rig.module<CCollisionPlaneModule>();
        plane->mFrame = gQfxWorldFrame; // the world's x-y plane, its normal +z
        plane->mBounce.mSeparateBounce = c.separate;
        plane->mBounce.mBounce = constantOf(*rig.effect, c.bounce);
        plane->mBounce.mNormalBounce = constantOf(*rig.effect, c.normal);
        plane->mBounce.mTangentBounce = constantOf(*rig.effect, c.tangent);
        CReportCapture quiet;
        ASSERT_NE(rig.start(), 0);
        rig.place(CVector(0, 0, c.startZ), c.velocity);
        gFlarion->process(0.5f, 0);
        ASSERT_EQ(rig.count(), 1);
        expectNear(rig.vec(0, eParticleAttribPosition), c.position, "position");
        expectNear(rig.vec(0, eParticleAttribVelocity), c.after, "velocity");
    }
}

// The module keeps its default frame here, so moving and turning the effect has to move and turn
// the plane with it. The particle itself stays in the world's frame, so its coordinates are not
// affected by the placement.
TEST(CollisionPlaneTest, ThePlaneFollowsTheFrameItLiesIn) {
    CFlarionRun run;
    SCollisionRig rig;
    rig.module<CCollisionPlaneModule>(); // in the effect's frame
    CReportCapture quiet;
    ASSERT_NE(rig.start(), 0);
    // The effect at height 5, its +z turned to point up: a floor at y = 5.
    gFlarion->setEffectPosition(rig.handle, CVector(0, 5, 0));
    gFlarion->setEffectOrientation(rig.handle, CMatrix(1, 0, 0, 0, 0, 1, 0, -1, 0));
    // Half a second at −4 takes the particle from y = 6 to 4, one below the floor at 5. It is put
    // back to 5 with its x unchanged, and its speed becomes +4.
    rig.place(CVector(2, 6, 0), CVector(0, -4, 0));
    gFlarion->process(0.5f, 0);
    expectNear(rig.vec(0, eParticleAttribPosition), CVector(2, 5, 0), "on the floor");
    expectNear(rig.vec(0, eParticleAttribVelocity), CVector(0, 4, 0), "bounced up");
}

// Three particles end the frame at z = 0, −1 and 2, so the first two touch the plane and the third
// does not. The same scene runs with and without a contact effect name, and the removals must be
// the same in both.
TEST(CollisionPlaneTest, KillingOnContactRemovesInTheDeathPassAndStartsEachContactEffectOnce) {
    for (bool named : {false, true}) {
        SCOPED_TRACE(named ? "with a contact effect" : "without one");
        CFlarionRun run;
        // Cached in both rounds, so an empty list in the unnamed round means that no effect was
        // started, not that there was none to start.
        CEffect* splash = cacheEmptyEffect("splash");
        SCollisionRig rig;
        auto* plane = rig.module<CCollisionPlaneModule>();
        plane->mFrame = gQfxWorldFrame;
        plane->mKillOnContact = true;
        plane->mContactEffectName = named ? "splash" : "";
        CReportCapture quiet;
        ASSERT_NE(rig.start(), 0);
        rig.place(CVector(1, 0, 1), CVector(0, 0, -2)); // exactly on it after the frame
        rig.place(CVector(3, 0, 1), CVector(0, 0, -4)); // behind it
        rig.place(CVector(5, 0, 3), CVector(0, 0, -2)); // still in front
        gFlarion->process(0.5f, 0);
        // Removal closes the gap: the survivor was placed third and is now particle 0.
        ASSERT_EQ(rig.count(), 1);
        expectNear(rig.vec(0, eParticleAttribPosition), CVector(5, 0, 2), "the one in front");
        std::vector<CVector> splashes = instancePositionsOf(splash);
        if (!named) {
            EXPECT_TRUE(splashes.empty());
            continue;
        }
        ASSERT_EQ(splashes.size(), 2u);
        // The newest instance is first in the manager's list.
        expectNear(splashes[0], CVector(3, 0, 0), "where the second touched");
        expectNear(splashes[1], CVector(1, 0, 0), "where the first touched");
        // The survivor goes from z = 2 to 1 and is still in front, so this frame has no contact.
        // The count of 2 also shows that the first two effects are still alive.
        gFlarion->process(0.5f, 0);
        EXPECT_EQ(instancePositionsOf(splash).size(), 2u) << "no more contacts, no more effects";
    }
}

// ---- The ground plane -----------------------------------------------------------------------

class GroundPlaneTest : public ::testing::Test {
  protected:
    // The members are destroyed in reverse order, so the effect run ends before the level goes,
    // and the level before the file system is reset. A rig local to a test is gone before all of
    // them.
    CFileSystemReset mFileSystem;
    COneRoomLevel mLevel; // a room from (0, 0, 0) to (100, 12, 100), walled inside
    CFlarionRun mRun;
};

// The floor is at y = 0, so an offset of 0.5 puts the plane at 0.5. The particle falls from 2 to 2
// − 4 × 0.5 = 0, which is behind that plane, and is lifted to 0.5. Its x keeps the half unit it
// travelled.
TEST_F(GroundPlaneTest, TheGroundBelowTheInstanceRaisedByTheOffsetIsThePlane) {
    std::string error;
    ASSERT_TRUE(mLevel.load(&error)) << error;
    SCollisionRig rig;
    auto* plane = rig.module<CCollisionPlaneModule>();
    plane->mUseGroundPlane = true;
    plane->mGroundOffset = 0.5f;
    CReportCapture quiet;
    ASSERT_NE(rig.start(), 0);
    // The search starts from the instance, not from the particles, so the effect has to stand
    // inside the room, above its floor.
    gFlarion->setEffectPosition(rig.handle, CVector(50, 5, 50));
    rig.place(CVector(50, 2, 50), CVector(1, -4, 0));
    gFlarion->process(0.5f, 0);
    const auto* record = static_cast<const SCollisionPlaneInstance*>(rig.instance()->mModuleData[plane->mIndex]);
    EXPECT_TRUE(record->mValid);
    expectNear(rig.vec(0, eParticleAttribPosition), CVector(50.5f, 0.5f, 50), "on the raised plane");
    expectNear(rig.vec(0, eParticleAttribVelocity), CVector(1, 4, 0), "bounced");
}

// A failed search is remembered with the position it was made from. The test runs the same fall
// three times: without a level, with a level but no movement of the instance, and after a small
// movement.
TEST_F(GroundPlaneTest, AnInstanceThatHasNotMovedSinceAFailedSearchNeverSearchesAgain) {
    SCollisionRig rig;
    auto* plane = rig.module<CCollisionPlaneModule>();
    plane->mUseGroundPlane = true;
    CReportCapture quiet;
    ASSERT_NE(rig.start(), 0);
    gFlarion->setEffectPosition(rig.handle, CVector(50, 5, 50));
    rig.place(CVector(50, 2, 50), CVector(0, -4, 0));
    gFlarion->process(0.5f, 0); // no level yet: nothing below
    // The record belongs to the instance and stays in place from frame to frame, so the checks
    // after the later frames can read it through this same pointer.
    const auto* record = static_cast<const SCollisionPlaneInstance*>(rig.instance()->mModuleData[plane->mIndex]);
    EXPECT_FALSE(record->mValid);
    expectNear(rig.vec(0, eParticleAttribPosition), CVector(50, 0, 50), "fell freely");

    std::string error;
    ASSERT_TRUE(mLevel.load(&error)) << error;
    // Only the position is reset. With no bounce so far the velocity is still −4, so the next
    // frame repeats the same fall from 2 to 0.
    rig.vec(0, eParticleAttribPosition) = CVector(50, 2, 50);
    gFlarion->process(0.5f, 0);
    EXPECT_FALSE(record->mValid) << "the floor is there now, but the instance has not moved";
    expectNear(rig.vec(0, eParticleAttribPosition), CVector(50, 0, 50), "still falls through");

    // A quarter of a unit along z is enough to count as a move. The floor is then found at 0,
    // where the particle arrives exactly, and that is a contact.
    gFlarion->setEffectPosition(rig.handle, CVector(50, 5, 50.25f));
    rig.vec(0, eParticleAttribPosition) = CVector(50, 2, 50);
    gFlarion->process(0.5f, 0);
    EXPECT_TRUE(record->mValid) << "moved: searched again";
    expectNear(rig.vec(0, eParticleAttribVelocity), CVector(0, 4, 0), "bounces off the floor");
}

// ---- The world sweep ------------------------------------------------------------------------

struct SHookCounts {
    int queries = 0;
    int hits = 0;
};

// The hooks get back the pointer stored in mUser, which must therefore point to an SHookCounts.
void countQuery(CCollisionInfo&, void* user) {
    ++static_cast<SHookCounts*>(user)->queries;
}

void countHit(CCollisionInfo&, void* user) {
    ++static_cast<SHookCounts*>(user)->hits;
}

class WorldCollisionTest : public GroundPlaneTest {
  protected:
    // Loads the level before the test body creates its rig. If this assertion fails, the body is
    // not run at all.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(mLevel.load(&error)) << error;
    }
    // The module's hooks, counting into mCounts.
    void hook(const CCollisionModule* module, CEffectInstance* instance) {
        // The hooks are kept in the instance's data and not in the module, so this has to be
        // called after the rig has started, and before the first frame if no sweep is to be
        // missed.
        auto* hooks = static_cast<SCollisionModuleInstance*>(instance->mModuleData[module->mIndex]);
        ASSERT_EQ(hooks->mQueryHook, nullptr) << "set-up leaves them empty";
        hooks->mQueryHook = countQuery;
        hooks->mHitHook = countHit;
        // The counters are a member of the fixture and so outlive the instance of a rig that is
        // local to the test.
        hooks->mUser = &mCounts;
    }
    SHookCounts mCounts;
};

TEST_F(WorldCollisionTest, ASweptParticleStopsAtTheContactAndBouncesOnFromThere) {
    SCollisionRig rig;
    auto* collision = rig.module<CCollisionModule>();
    CReportCapture quiet;
    ASSERT_NE(rig.start(), 0);
    hook(collision, rig.instance());
    // Radius 1 (the mean of the size's x and y); from 4 down to -2, the sphere meets the floor
    // with its centre at 1, half-way.
    rig.place(CVector(50, 4, 50), CVector(2, -12, 0));
    rig.place(CVector(60, 6, 60), CVector(0, 0, 0)); // still: a sweep of no length, far above
    gFlarion->process(0.5f, 0);
    // The contact comes after half of the frame, 0.25 s, so x has moved by 2 × 0.25 = 0.5. The
    // rest of the frame is not spent flying back up, which would have taken y from 1 to 1 + 12 ×
    // 0.25 = 4.
    expectNear(rig.vec(0, eParticleAttribPosition), CVector(50.5f, 1, 50), "at the contact", 1e-3f);
    expectNear(rig.vec(0, eParticleAttribVelocity), CVector(2, 12, 0), "reflected", 1e-3f);
    expectNear(rig.vec(1, eParticleAttribPosition), CVector(60, 6, 60), "untouched");
    EXPECT_EQ(mCounts.queries, 2) << "the particle at rest is swept too";
    EXPECT_EQ(mCounts.hits, 1);
}

// With two particles, one sweep each gives 2 queries; sweeping after the movement as well would
// give 4. The falling particle is the single hit, and it is removed in that same pass.
TEST_F(WorldCollisionTest, KillingWithoutAContactEffectSweepsInTheDeathPassOnly) {
    SCollisionRig rig;
    auto* collision = rig.module<CCollisionModule>();
    collision->mKillOnContact = true;
    CReportCapture quiet;
    ASSERT_NE(rig.start(), 0);
    hook(collision, rig.instance());
    rig.place(CVector(50, 4, 50), CVector(0, -12, 0));
    rig.place(CVector(60, 6, 60), CVector(0, 0, 0));
    gFlarion->process(0.5f, 0);
    ASSERT_EQ(rig.count(), 1);
    expectNear(rig.vec(0, eParticleAttribPosition), CVector(60, 6, 60), "the one in the air stays");
    EXPECT_EQ(mCounts.queries, 2) << "killing without an effect: the death pass only";
    EXPECT_EQ(mCounts.hits, 1);
}

// One particle gives two queries and two hits, because it is swept after the movement and again in
// the death pass. Just one of the two hits starts the effect, so there is a single puff.
TEST_F(WorldCollisionTest, KillingWithAContactEffectStartsItAtTheHitAndSweepsTwice) {
    CEffect* puff = cacheEmptyEffect("puff");
    SCollisionRig rig;
    auto* collision = rig.module<CCollisionModule>();
    collision->mKillOnContact = true;
    collision->mContactEffectName = "puff";
    CReportCapture quiet;
    ASSERT_NE(rig.start(), 0);
    hook(collision, rig.instance());
    rig.place(CVector(50, 4, 50), CVector(0, -12, 0));
    gFlarion->process(0.5f, 0);
    EXPECT_EQ(rig.count(), 0);
    const std::vector<CVector> puffs = instancePositionsOf(puff);
    ASSERT_EQ(puffs.size(), 1u);
    // The effect starts where the sphere touches the floor, at y = 0, and not at the sphere's
    // centre, which is at 1 at that moment.
    EXPECT_NEAR(puffs[0].y, 0.0f, 1e-3f) << "the hit point on the floor";
    EXPECT_EQ(mCounts.queries, 2) << "once after movement, once in the death pass";
    EXPECT_EQ(mCounts.hits, 2);
}

} // namespace
