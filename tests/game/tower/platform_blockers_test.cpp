// The platforms' blockers on written levels: a flipper's and a clamshell's spans and hits, the
// drill caps that shrink as a stack drills through them and then leave the column, and the air
// mine that circles below its platform, holds the columns near it and ends its attack when hit.
#include "engine/ground/os/revision.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/effects/flarion.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_input.h"
#include "game/tower/platform_blockers.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_play_fixture.h"
#include "tests/support/flarion_fixture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/effect_writer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr float kBlockersShapeH = 1.04f; // a shape of the normal set
constexpr float kBlockersDt = 1.0f / 30.0f;

// The first delivered event of the type (handlers raise events of their own on the way).
const VelbinEvent* firstOf(const CTowerEventLog& log, int type) {
    // Hands back a pointer into the log's own storage, so it must not be kept across a clear of
    // the log. It is null when the type was not delivered; the tests dereference it unchecked and
    // therefore assert the count first.
    for (const VelbinEvent& ev : log.mEvents) {
        if (ev.type == type) {
            return &ev;
        }
    }
    return nullptr;
}

// Each level has its feature platform at index 2. A test sets platform, stack and tower fields by
// hand, then steps either one blocker or one column. A failed load leaves no tower and a null
// platform, which is why the tests assert the pointer before using it.
class PlatformBlockersTest : public CTowerPlayFixture {
  protected:
    void SetUp() override {
        CTowerPlayFixture::SetUp();
        mEffects = std::make_unique<CFlarionRun>();
    }
    // The tower's table points at blockers that live inside the platforms, and several tests start
    // an attack by hand, so both are cleared before the base fixture tears the level down. The
    // effects go last, after everything that may still hold an effect. There is no tower if no
    // level was played.
    void TearDown() override {
        if (mTower) {
            mTower->mNumBlockers = 0;
            mTower->mCurAttack = VelbinTower::eAttackNone;
        }
        CTowerPlayFixture::TearDown();
        mEffects.reset();
    }
    // Chute, standard, the feature platform (2), standard, terminal; five slots on request.
    VelbinPlatform* blockerLevel(int type, const CLevelFileWriter::Pairs& rows = {}, int slots = 4) {
        // The rows apply to platform 2 alone. Calling this again within one test plays a new
        // level, so platform pointers and stack indices from the earlier call must not be used
        // afterwards.
        playTypes({eTowerPlatChute, eTowerPlatStandard, type, eTowerPlatStandard, eTowerPlatTerminal},
                  {{"mStage.mNumSlots", std::to_string(slots)}}, {{2, rows}});
        return mTower ? platform(2) : nullptr;
    }
    // The tower's own gathering of this frame's blockers; the blocker's entry in its table (-1
    // when the tower did not take it).
    int gathered(const VelbinBlocker* blocker) {
        // The scan does more than fill the table: it also enters the blockers in the columns they
        // occupy. The index returned is the id that an airspace's find expects, and it holds only
        // until the next scan.
        mTower->scanForBlockersAndAssignToAirspaces();
        for (int i = 0; i < mTower->mNumBlockers; ++i) {
            if (mTower->getBlocker(i) == blocker) {
                return i;
            }
        }
        return -1;
    }
    // The platform's air mine attack running.
    void mineOn(VelbinPlatform* p) {
        // Sets the attack's fields directly instead of letting the tower start one. The 12 seconds
        // is a mark as well: the hit test looks for it unchanged after a miss and zero after a
        // hit.
        mTower->mCurAttack = VelbinTower::eAttackAirMine;
        mTower->mAttackPlatformIdx = p->getPlatformIdx();
        mTower->mAttackTimer = 12.0f;
    }
    // The grass environment's drill effect, cached as the environment's set caches it.
    bool cacheDrillEffect() {
        // The file has to be on the mounted disc before it can be cached. An empty description is
        // enough, because the tests only ask whether the effect is running.
        mLevel->disc().add(effectFilePath("EnvGrassDrill"), writeEffectFile(SEffectFileDesc()));
        mLevel->disc().mount();
        String error;
        CStrList warnings;
        const bool cached = gFlarion->cacheEffect("EnvGrassDrill", error, warnings);
        EXPECT_TRUE(cached) << static_cast<const char*>(error);
        return cached;
    }
    // Both ends start at 0, so a blocker that writes nothing reads as an empty span from 0 to 0. A
    // test expecting zeros can't tell that from a blocker that writes them.
    static float span(const VelbinBlocker& b, int column, bool top) {
        float t = 0.0f;
        float bottom = 0.0f;
        b.getSpanForAirspace(RadialPos(column), t, bottom);
        return top ? t : bottom;
    }

    std::unique_ptr<CFlarionRun> mEffects;
};

// The reach follows the size of the angle's sine with a peak of 6.65: at 30 degrees it is 0.5 *
// 6.65 = 3.325, and at 270 the negative sine counts as positive. At 0 and 180 the top is 0, below
// the stack's top, so nothing lies between the two ends.
TEST_F(PlatformBlockersTest, AFlipperSweepsFromTheLandedStackUpToItsReach) {
    VelbinPlatform* p = blockerLevel(eTowerPlatFlipping, flipperRows(2.0f, 1.0f));
    ASSERT_NE(p, nullptr);
    const VelbinPlatformBlocker& lid = p->mPlatformBlocker;
    const int column = 1;
    // Columns belong to the tower and slots to the platform, which can be turned, so the column
    // has to be converted before the stack is placed under it.
    const int slot = ConvertToPS(RadialPos(column), p).val();
    const int landed = landedStack(2, slot, slot, 2);
    // Raising the landed stack off 0 makes its own height count: the sweep starts at 0.25 + 2 *
    // 1.04 = 2.33. A span that added up only the shapes would give 2.08 and fail.
    stack(landed).mHeight = 0.25f;
    const float stackTop = 0.25f + 2.0f * kBlockersShapeH;
    const struct {
        bool flipping;
        float angle;
        float top;
    } cases[] = {
        {true, 90.0f, 6.65f}, {true, 270.0f, 6.65f}, {true, 30.0f, 3.325f},
        {true, 0.0f, 0.0f},   {true, 180.0f, 0.0f},  {false, 0.0f, stackTop}, // between flips: no height
    };
    for (const auto& c : cases) {
        p->mFlipping = c.flipping;
        p->mFlipAngle = c.angle;
        // Activity depends on the flipping flag and not on the angle, so the lid is still active
        // at 0 and 180 where it reaches nothing. It also counts as being in the column between
        // flips, where its span merely has no height.
        EXPECT_EQ(lid.isActive(), c.flipping) << c.angle;
        EXPECT_TRUE(lid.isInAirspace(RadialPos(column)));
        EXPECT_NEAR(span(lid, column, true), c.top, 1.0e-4f) << c.angle;
        EXPECT_NEAR(span(lid, column, false), stackTop, 1.0e-5f) << "from the landed top, " << c.angle;
    }
    // A column whose slot is empty sweeps from the platform.
    p->mFlipping = true;
    p->mFlipAngle = 90.0f;
    EXPECT_EQ(span(lid, 0, false), 0.0f);
    EXPECT_NEAR(span(lid, 0, true), 6.65f, 1.0e-4f);
}

// The top falls as about 2.84 times the cosine of the angle: 2.008 at 45 degrees and 0.493 at 80,
// with 0.25 as the floor at 90. The bottom is -100 throughout, so a top of -100 means an empty
// span, which is the result for angles of 0 or less and for the open period.
TEST_F(PlatformBlockersTest, ShellsReachLessAsTheyCloseAndNowhereWhenOpen) {
    VelbinPlatform* p = blockerLevel(eTowerPlatClamshell, clamshellRows(1.0f, 1.0f));
    ASSERT_NE(p, nullptr);
    const VelbinPlatformBlocker& lid = p->mPlatformBlocker;
    const struct {
        bool closedPeriod;
        int state;
        float angle;
        float top;
    } cases[] = {
        {true, VelbinPlatform::eClamClosing, 45.0f, 2.0082016f},
        {true, VelbinPlatform::eClamShut, 90.0f, 0.25f}, // at least a quarter foot
        {true, VelbinPlatform::eClamClosing, 80.0f, 0.49316f},
        {true, VelbinPlatform::eClamOpening, -10.0f, -100.0f}, // overshooting open
        {true, VelbinPlatform::eClamClosing, 0.0f, -100.0f},
        {false, VelbinPlatform::eClamOpen, 45.0f, -100.0f}, // open whatever the angle says
    };
    for (const auto& c : cases) {
        p->mClamClosed = c.closedPeriod;
        p->mClamState = c.state;
        p->mClamAngle = c.angle;
        // Active means the closed period is on, whatever the reach. At 0 and -10 degrees the lid
        // is active and still blocks nothing.
        EXPECT_EQ(lid.isActive(), c.closedPeriod) << c.angle;
        EXPECT_NEAR(span(lid, 2, true), c.top, 1.0e-4f) << c.angle;
        EXPECT_EQ(span(lid, 2, false), -100.0f) << c.angle;
    }
}

TEST_F(PlatformBlockersTest, ALidCostsAFallingStackItsLowestShapeButLeavesALandedOneAlone) {
    const struct {
        int type;
        CLevelFileWriter::Pairs rows;
        int what; // event 14's code
    } cases[] = {
        {eTowerPlatFlipping, flipperRows(2.0f, 1.0f), 2},
        {eTowerPlatClamshell, clamshellRows(1.0f, 1.0f), 5},
        {eTowerPlatStandard, {}, 0},
    };
    for (const auto& c : cases) {
        VelbinPlatform* p = blockerLevel(c.type, c.rows);
        ASSERT_NE(p, nullptr);
        // A new log for each case, made after its level is built, keeps the events of loading and
        // of the earlier cases out of the counts.
        CTowerEventLog log;
        const int landed = landedStack(2, 0, 0, 2);
        // The lid is called directly, without a column update, so neither its span nor its
        // activity plays a part. That is how even the standard platform, which has no moving lid,
        // can be asked for its code, 0.
        p->mPlatformBlocker.handleStackCollision(landed);
        EXPECT_EQ(log.mEvents.size(), 0u) << "a landed stack touching the lid: " << c.type;
        const int falling = fallingStack(2, 1, 1, 3, 2.0f);
        p->mPlatformBlocker.handleStackCollision(falling);
        ASSERT_EQ(log.count(eVelbinEventStackLosesLowestShape), 1) << c.type;
        const VelbinEvent& ev = *firstOf(log, eVelbinEventStackLosesLowestShape);
        EXPECT_EQ(ev.player, mTower->getLocalPlayerIndex());
        EXPECT_EQ(ev.p0, falling);
        EXPECT_EQ(ev.p1, c.what) << c.type;
        EXPECT_EQ(ev.p2, 0);
        EXPECT_EQ(ev.fieldCount, 3);
    }
}

TEST_F(PlatformBlockersTest, AFlippingLidInAColumnMeetsTheStackFallingThroughIt) {
    VelbinPlatform* p = blockerLevel(eTowerPlatFlipping, flipperRows(2.0f, 1.0f));
    ASSERT_NE(p, nullptr);
    p->mFlipping = true;
    p->mFlipAngle = 90.0f;
    // The column updates below find the lid through the entries this scan makes, so it has to run
    // before them and after the flip is set up.
    const int id = gathered(&p->mPlatformBlocker);
    ASSERT_GE(id, 0);
    for (int k = 0; k < 4; ++k) {
        EXPECT_GE(p->mAirspaces[k].find(VelbinAirspace::eAirspaceBlocker, id), 0) << "every column, " << k;
    }
    CTowerEventLog log;
    const int through = fallingStack(2, 3, 0, 3, 5.0f); // 5 to 8.12: reaches into the sweep
    const int above = fallingStack(2, 2, 0, 1, 7.0f);   // above the reach, below the ceiling
    // With the lid at 90 degrees the sweep ends at 6.65. The stack at 5 overlaps it and drops from
    // three shapes to two, while the one at 7 is clear of it and keeps its single shape.
    p->mAirspaces[3].update(kBlockersDt);
    p->mAirspaces[2].update(kBlockersDt);
    ASSERT_EQ(log.count(eVelbinEventStackLosesLowestShape), 1);
    EXPECT_EQ(firstOf(log, eVelbinEventStackLosesLowestShape)->p0, through);
    EXPECT_EQ(firstOf(log, eVelbinEventStackLosesLowestShape)->p1, 2);
    EXPECT_EQ(stack(through).mCount, 2);
    EXPECT_EQ(stack(above).mCount, 1);
}

TEST_F(PlatformBlockersTest, DrillCapsFollowTheTurnAndShrinkByDrillState) {
    VelbinPlatform* p = blockerLevel(eTowerPlatDrillable);
    ASSERT_NE(p, nullptr);
    // The loop covers the whole array and not just the four slots of this level: each cap is set
    // up with its slot and owner and starts active.
    for (int k = 0; k < VelbinPlatform::kMaxSlots; ++k) {
        EXPECT_EQ(p->mDrillableBlockers[k].mSlot, k);
        EXPECT_EQ(p->mDrillableBlockers[k].getOwnerPlatform(), 2);
        EXPECT_TRUE(p->mDrillableBlockers[k].isActive());
        EXPECT_EQ(p->mDrillableBlockers[k].getType(), VelbinBlocker::eBlockerDrillable);
    }
    EXPECT_FALSE(platform(1)->mDrillableBlockers[0].isActive()) << "only on a drillable platform";
    // Cap 1 sits over the column its slot is turned to.
    VelbinDrillableBlocker& cap = p->mDrillableBlockers[1];
    // The notch is turned one step per pass and is back where it began after four. The expected
    // column is converted again at each turn, so a cap that remembered its first column would fail
    // from the second pass on.
    for (int turn = 0; turn < 4; ++turn) {
        const int column = ConvertToRP(PlatformSlot(1), p).val();
        for (int r = 0; r < 4; ++r) {
            EXPECT_EQ(cap.isInAirspace(RadialPos(r)), r == column) << turn << " " << r;
        }
        p->mNotchAspect.mCurNotch = (p->mNotchAspect.mCurNotch + 1) % 4;
    }
    // The height shrinks in proportion to the state, from the full hole at 0 through half at 2 to
    // nothing at 4, while the bottom stays on the platform.
    const struct {
        int state;
        float top;
    } cases[] = {{0, kTowerDrillHoleHeight}, {2, 0.5f * kTowerDrillHoleHeight}, {4, 0.0f}};
    for (const auto& c : cases) {
        cap.mDrillState = c.state;
        EXPECT_FLOAT_EQ(span(cap, 0, true), c.top) << c.state;
        EXPECT_EQ(span(cap, 0, false), 0.0f) << c.state;
    }
}

TEST_F(PlatformBlockersTest, ADrilledThroughCapLeavesItsColumnAndTheStackLands) {
    VelbinPlatform* p = blockerLevel(eTowerPlatDrillable);
    ASSERT_NE(p, nullptr);
    const int column = 2;
    const int slot = ConvertToPS(RadialPos(column), p).val();
    VelbinDrillableBlocker& cap = p->mDrillableBlockers[slot];
    const int id = gathered(&cap);
    ASSERT_GE(id, 0);
    ASSERT_GE(p->mAirspaces[column].find(VelbinAirspace::eAirspaceBlocker, id), 0);
    CTowerEventLog log;
    const int s = fallingStack(2, column, slot, 2, 0.5f); // inside the intact cap
    p->mAirspaces[column].update(kBlockersDt);
    ASSERT_EQ(log.count(eVelbinEventStackLosesLowestShape), 1) << "an intact cap costs a shape";
    EXPECT_EQ(firstOf(log, eVelbinEventStackLosesLowestShape)->p1, 6);
    // Losing a shape to the cap is not a landing: the stack is still in play, which the second
    // half of the test depends on.
    EXPECT_NE(stack(s).mState, VelbinStack::eStackLanded);

    cap.mDrillState = VelbinDrillableBlocker::eDrilledThrough;
    stack(s).mHeight = -0.5f; // touching only the platform
    // The intact cap's event is still in the log and would otherwise be counted against the
    // drilled one.
    log.mEvents.clear();
    p->mAirspaces[column].update(kBlockersDt);
    EXPECT_EQ(log.count(eVelbinEventStackLosesLowestShape), 0);
    EXPECT_EQ(p->mAirspaces[column].find(VelbinAirspace::eAirspaceBlocker, id), -1) << "the cap leaves the column";
    EXPECT_EQ(gathered(&cap), -1) << "and the next frame's table";
    EXPECT_NE(stack(s).mState, VelbinStack::eStackLanded) << "the cap took the contact this frame";
    // The first update with the drilled cap spends the contact on removing it, so the stack needs
    // a second one to reach the platform. The scan just above does not bring the cap back, as the
    // tower no longer takes it.
    p->mAirspaces[column].update(kBlockersDt);
    EXPECT_EQ(stack(s).mState, VelbinStack::eStackLanded);
}

TEST_F(PlatformBlockersTest, TwoDrillingHitsOpenACapAndBounceTheStack) {
    VelbinPlatform* p = blockerLevel(eTowerPlatDrillable);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(cacheDrillEffect());

    const int column = 1;
    const int slot = ConvertToPS(RadialPos(column), p).val();
    VelbinDrillableBlocker& cap = p->mDrillableBlockers[slot];
    const int s = fallingStack(2, column, slot, 2, 0.3f);
    // The cap is updated directly here, outside the platform's own update, so the closest stacks
    // have to be gathered by hand. The assert makes sure the column really names this stack.
    p->scanForClosestStacks();
    ASSERT_EQ(p->mClosestStacks[column].mStack, s);

    stack(s).mDrilling = true;
    cap.drilledUpdate(s);
    EXPECT_EQ(cap.mDrillState, VelbinDrillableBlocker::eHalfDrilled);
    EXPECT_TRUE(stack(s).mBouncing);
    EXPECT_EQ(stack(s).mBounceTime, 0.0f);
    // The bounce starts from the height at which the stack was hit, which is why the test lowers
    // it to 0.1 before the second hit: a base left over from the first would still read 0.3.
    EXPECT_EQ(stack(s).mBounceBaseHeight, 0.3f);
    EXPECT_EQ(stack(s).mBounceHeight, 2.0f);
    EXPECT_EQ(stack(s).mBounceSpeed, 5.0f);
    // The tower holds a single handle for the drill effect, with 0 meaning none. The first hit
    // fills it and the one that opens the cap sets it back to 0.
    const int effect = mTower->mDrillEffect;
    ASSERT_NE(effect, 0) << "the drill effect runs at the slot";
    EXPECT_TRUE(gFlarion->isEffectActive(effect));

    stack(s).mHeight = 0.1f;
    cap.drilledUpdate(s);
    EXPECT_EQ(cap.mDrillState, VelbinDrillableBlocker::eDrilledThrough);
    EXPECT_EQ(stack(s).mBounceBaseHeight, 0.1f);
    EXPECT_EQ(mTower->mDrillEffect, 0) << "released once through";
    // Once through, more hits change nothing.
    stack(s).mBouncing = false;
    cap.drilledUpdate(s);
    EXPECT_EQ(cap.mDrillState, VelbinDrillableBlocker::eDrilledThrough);
    EXPECT_FALSE(stack(s).mBouncing);

    // A cap whose column holds no falling stack is not drilled.
    VelbinDrillableBlocker& other = p->mDrillableBlockers[ConvertToPS(RadialPos(3), p).val()];
    // The stack passed in is a real falling one, but it is in column 1 and this cap sits over
    // column 3, so the cap stays intact.
    other.drilledUpdate(s);
    EXPECT_EQ(other.mDrillState, VelbinDrillableBlocker::eIntact);
}

// A stack that is not drilling meets a reset cap twice: the release leaves the cap alone, the
// early build drills it through all the same.
TEST_F(PlatformBlockersTest, AStackThatIsNotDrillingOpensACapOnlyInTheEarlyBuild) {
    const struct {
        ERevision revision;
        int afterFirst;
        int afterSecond;
        bool bounces;
    } byRevision[] = {
        {ERevision::Release, VelbinDrillableBlocker::eIntact, VelbinDrillableBlocker::eIntact, false},
        {ERevision::Early, VelbinDrillableBlocker::eHalfDrilled, VelbinDrillableBlocker::eDrilledThrough, true},
    };
    VelbinPlatform* p = blockerLevel(eTowerPlatDrillable);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(cacheDrillEffect());
    const int column = 1;
    VelbinDrillableBlocker& cap = p->mDrillableBlockers[ConvertToPS(RadialPos(column), p).val()];
    const int s = fallingStack(2, column, ConvertToPS(RadialPos(column), p).val(), 2, 0.3f);
    p->scanForClosestStacks();
    ASSERT_EQ(p->mClosestStacks[column].mStack, s);
    ASSERT_FALSE(stack(s).mDrilling);
    for (const auto& c : byRevision) {
        // Both builds' expectations are compiled in, but a run checks only the row of its own
        // revision.
        if (c.revision != gBuildRevision) {
            continue;
        }
        cap.drilledUpdate(s);
        EXPECT_EQ(cap.mDrillState, c.afterFirst);
        EXPECT_EQ(stack(s).mBouncing, c.bounces);
        EXPECT_EQ(mTower->mDrillEffect != 0, c.bounces) << "the effect runs while the cap is drilled";
        cap.drilledUpdate(s);
        EXPECT_EQ(cap.mDrillState, c.afterSecond);
        EXPECT_EQ(mTower->mDrillEffect, 0) << "none left running";
    }
}

// Too little drill input against a cap: the release stops the cap's effect first, the early
// build hands the stack straight to the cap and leaves the effect running.
TEST_F(PlatformBlockersTest, ASlowStackAgainstACapStopsTheDrillEffectAtOnce) {
    const bool early = isEarlyRevision();
    VelbinPlatform* p = blockerLevel(eTowerPlatDrillable);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(cacheDrillEffect());
    const int column = 0;
    const int slot = ConvertToPS(RadialPos(column), p).val();
    ASSERT_GE(gathered(&p->mDrillableBlockers[slot]), 0);
    const int s = fallingStack(2, column, slot, 2, 0.3f);
    p->scanForClosestStacks();
    stack(s).mDrilling = true;
    const int player = mTower->getLocalPlayerIndex();
    gVelbinInput->mSpinRate[player] = 12.0f;
    p->mAirspaces[column].update(kBlockersDt);
    // The handle is kept in a local because the release build zeroes the tower's copy, and the
    // effect itself must still be asked about afterwards.
    const int effect = mTower->mDrillEffect;
    ASSERT_NE(effect, 0);
    EXPECT_EQ(p->mDrillableBlockers[slot].mDrillState, VelbinDrillableBlocker::eHalfDrilled);
    gVelbinInput->mSpinRate[player] = 11.0f;
    p->mAirspaces[column].update(kBlockersDt);
    EXPECT_EQ(mTower->mDrillEffect, early ? effect : 0);
    EXPECT_EQ(gFlarion->isEffectActive(effect), early) << "killed at release, not left to finish";
    EXPECT_EQ(p->mDrillableBlockers[slot].mDrillState, VelbinDrillableBlocker::eHalfDrilled);
}

TEST_F(PlatformBlockersTest, TheScriptResetsAndKillsEveryCap) {
    VelbinPlatform* p = blockerLevel(eTowerPlatDrillable);
    ASSERT_NE(p, nullptr);
    alignas(4) unsigned char block[16] = {};
    // The proxies take their arguments from a raw block, with the platform's pointer at offset 0.
    // It is written again before the second call so that nothing depends on what the first one
    // leaves in the block.
    kelvoSetPointer(block, 0, p);
    VelbinPlatform_killDrillableBlockers_proxy(block);
    for (const VelbinDrillableBlocker& cap : p->mDrillableBlockers) {
        EXPECT_EQ(cap.mDrillState, VelbinDrillableBlocker::eDrilledThrough);
    }
    // Setting one cap back to half makes the reset start from mixed states, so it has to restore
    // partly drilled caps as well as opened ones.
    p->mDrillableBlockers[3].mDrillState = VelbinDrillableBlocker::eHalfDrilled;
    kelvoSetPointer(block, 0, p);
    VelbinPlatform_resetDrillableBlockers_proxy(block);
    for (const VelbinDrillableBlocker& cap : p->mDrillableBlockers) {
        EXPECT_EQ(cap.mDrillState, VelbinDrillableBlocker::eIntact);
    }
}

// Each round lasts 3 seconds, the first of them at rest, and moves the mine on by one column, 360
// / 4 = 90 degrees here. At 7.0 two rounds and one rest have passed, so it stands at 2 * 90 = 180.
TEST_F(PlatformBlockersTest, TheMineRestsOverAColumnThenCirclesToTheNext) {
    VelbinPlatform* p = blockerLevel(eTowerPlatStandard, {}, 4);
    ASSERT_NE(p, nullptr);
    const struct {
        float time;
        float angle;
    } cases[] = {
        {0.0f, 0.0f}, {1.0f, 0.0f}, {2.0f, 226.0f}, {2.5f, 337.5f}, {3.0f, 90.0f}, {3.5f, 90.0f}, {7.0f, 180.0f},
    };
    for (const auto& c : cases) {
        p->mAirMineBlocker.mMineTime = c.time;
        EXPECT_NEAR(p->getCurAirMineAngInDeg(), c.angle, 0.01f) << c.time;
    }
    // Its clock runs only while the attack targets this platform.
    p->mAirMineBlocker.mMineTime = 0.0f;
    // An attack on a neighbouring platform must neither advance this mine's clock nor make it
    // active. Once the attack is moved here, two updates add exactly two time steps.
    mineOn(platform(3));
    p->update(kBlockersDt);
    EXPECT_EQ(p->mAirMineBlocker.mMineTime, 0.0f);
    EXPECT_FALSE(p->mAirMineBlocker.isActive());
    mineOn(p);
    p->update(kBlockersDt);
    p->update(kBlockersDt);
    EXPECT_FLOAT_EQ(p->mAirMineBlocker.mMineTime, 2.0f * kBlockersDt);
    EXPECT_TRUE(p->mAirMineBlocker.isActive());
    EXPECT_EQ(p->mAirMineBlocker.getType(), VelbinBlocker::eBlockerAirMine);
}

TEST_F(PlatformBlockersTest, TheMineHoldsTheColumnsWithinAboutFortyFiveDegrees) {
    VelbinPlatform* p = blockerLevel(eTowerPlatStandard, {}, 5);
    ASSERT_NE(p, nullptr);
    const VelbinAirMineBlocker& mine = p->mAirMineBlocker;
    p->mAirMineBlocker.mMineTime = 1.5f; // circling
    EXPECT_FALSE(mine.isInAirspace(RadialPos(0))) << "no attack, no mine";
    mineOn(p);
    // The time in the first circling at which the mine is at 30 degrees.
    float lo = 1.0f;
    float hi = 1.5f;
    // The angle climbs from 0 at 1.0 second to beyond 30 by 1.5, so halving the interval closes in
    // on the moment sought. Sixty halvings are more than a float can resolve, and the last
    // midpoint stays in the mine's clock for the checks below.
    for (int i = 0; i < 60; ++i) {
        p->mAirMineBlocker.mMineTime = 0.5f * (lo + hi);
        (p->getCurAirMineAngInDeg() < 30.0f ? lo : hi) = p->mAirMineBlocker.mMineTime;
    }
    ASSERT_NEAR(p->getCurAirMineAngInDeg(), 30.0f, 1.0e-3f);
    // Five columns stand 72 degrees apart. From 30 degrees, column 0 is 30 away and column 1 is
    // 42, both held; column 2 at 144 is 114 away. Column 4 at 288 is measured the short way round.
    const bool holds[5] = {true, true, false, false, false}; // column 4 is 102 degrees away
    // Read only after the search, because the height bobs with the same clock. The span reaches
    // 1.8 to each side of it.
    const float y = p->getAirMineHeight();
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(mine.isInAirspace(RadialPos(r)), holds[r]) << r;
        EXPECT_FLOAT_EQ(span(mine, r, true), holds[r] ? y + 1.8f : 0.0f) << r;
        EXPECT_FLOAT_EQ(span(mine, r, false), holds[r] ? y - 1.8f : 0.0f) << r;
    }
}

TEST_F(PlatformBlockersTest, TheMineFloatsAQuarterUpTheColumnAtItsAngle) {
    VelbinPlatform* p = blockerLevel(eTowerPlatStandard, {}, 4);
    ASSERT_NE(p, nullptr);
    const float core = p->mCorePath.getLength();
    // Makes sure a quarter of the column is above the 1.8 margin; on a shorter one the margin
    // would lift the mine and the plain formula below would not hold.
    ASSERT_GT(0.25f * core, 1.8f);
    const struct {
        float time;
        int column; // the mine rests over it
    } cases[] = {{0.0f, 0}, {0.5f, 0}, {3.5f, 1}, {6.2f, 2}};
    for (const auto& c : cases) {
        p->mAirMineBlocker.mMineTime = c.time;
        // A quarter of the length plus a bob that depends on time: at 0.5 seconds it adds 0.55 *
        // sin(2.5) / 1.8, about 0.18.
        const float y = 0.25f * core + 0.55f * std::sin(5.0f * c.time) / 1.8f;
        EXPECT_NEAR(p->getAirMineHeight(), y, 1.0e-5f) << c.time;
        CVector at;
        CEulerAngles facing;
        p->getLocalAirMinePosAndOrient(at, facing);
        CVector onPath;
        CVector ignored;
        // A column's path can differ in length from the core's, so the height is carried over as
        // the same fraction of the way along and not as the same distance.
        p->mShapePaths[c.column].getPosAndTangent(y / core * p->mShapePaths[c.column].getLength(), onPath, ignored);
        EXPECT_NEAR((at - onPath).length(), 0.0f, 1.0e-3f) << "over column " << c.column;
        // It faces out from the tower's axis.
        CVector centre;
        p->mCorePath.getPosAndTangent(y, centre, ignored);
        CVector out = at - centre;
        out.normalize();
        const CVector facingDir = orient2Delta(facing);
        EXPECT_NEAR(facingDir.x, out.x, 1.0e-4f) << c.time;
        EXPECT_NEAR(facingDir.z, out.z, 1.0e-4f) << c.time;
    }
    // Kept 1.8 feet from either end of a short column.
    p->mAirMineBlocker.mMineTime = 0.0f;
    const struct {
        float length;
        float y;
    } ends[] = {{3.0f, 1.8f}, {5.0f, 1.8f}, {8.0f, 2.0f}, {40.0f, 10.0f}};
    for (const auto& e : ends) {
        p->mCorePath.init(p->pos, p->pos + CVector(0.0f, e.length, 0.0f), kUnitVectorY, -kUnitVectorY, 2.0f, 2.0f);
        ASSERT_NEAR(p->mCorePath.getLength(), e.length, 1.0e-3f);
        EXPECT_NEAR(p->getAirMineHeight(), e.y, 1.0e-3f) << e.length;
    }
    // A column too short to follow puts the mine at the platform's centre.
    p->mCorePath.resetVars();
    ASSERT_LT(p->mCorePath.getLength(), 0.001f);
    // At 3.5 seconds the mine would rest over column 1, away from the axis, so landing on the
    // platform's centre shows that the path was not used.
    p->mAirMineBlocker.mMineTime = 3.5f;
    CVector at;
    CEulerAngles facing;
    p->getLocalAirMinePosAndOrient(at, facing);
    EXPECT_NEAR((at - p->pos).length(), 0.0f, 1.0e-5f);
}

TEST_F(PlatformBlockersTest, AStackHittingTheMineEndsTheAttack) {
    VelbinPlatform* p = blockerLevel(eTowerPlatStandard, airMineAttackRows(), 4);
    ASSERT_NE(p, nullptr);
    // The attack must be running before the scan, since a mine without an attack is in no column.
    mineOn(p);
    p->mAirMineBlocker.mMineTime = 0.0f; // resting over column 0
    const int id = gathered(&p->mAirMineBlocker);
    ASSERT_GE(id, 0);
    EXPECT_GE(p->mAirspaces[0].find(VelbinAirspace::eAirspaceBlocker, id), 0);
    EXPECT_EQ(p->mAirspaces[2].find(VelbinAirspace::eAirspaceBlocker, id), -1);
    CTowerEventLog log;
    const float y = p->getAirMineHeight();
    // Both stacks are placed at the mine's own height, so the column alone decides which is hit.
    // Column 2 is 180 degrees from the resting mine.
    const int missed = fallingStack(2, 2, 2, 2, y);
    p->mAirspaces[2].update(kBlockersDt);
    EXPECT_EQ(log.count(eVelbinEventStackLosesLowestShape), 0);
    EXPECT_EQ(mTower->mAttackTimer, 12.0f);
    const int hit = fallingStack(2, 0, 0, 2, y);
    p->mAirspaces[0].update(kBlockersDt);
    ASSERT_EQ(log.count(eVelbinEventStackLosesLowestShape), 1);
    EXPECT_EQ(firstOf(log, eVelbinEventStackLosesLowestShape)->p0, hit);
    EXPECT_EQ(firstOf(log, eVelbinEventStackLosesLowestShape)->p1, 7);
    // The hit only runs the timer out and does not itself end the attack, so code that acts on the
    // hit must not expect the attack to be over at once.
    EXPECT_EQ(mTower->mAttackTimer, 0.0f) << "the attack ends at the next attack update";
    EXPECT_EQ(stack(missed).mCount, 2);
}

} // namespace
