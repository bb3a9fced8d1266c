// Shooters on written tower levels: a stack dropped through the shooter is drawn up under it and
// held until every column's lowest stack is held; the drop request fires the shooter's ammo off
// the bottom of each held stack (or the whole stack), and the player's turn carries the held
// stacks to other columns.
#include "game/core/asset_names.h"
#include "game/core/velbin_events.h"
#include "game/tower/velbin_airspace.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_stack_mgr.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_play_fixture.h"
#include "tests/game/tower/tower_sound_cues.h"

#include <gtest/gtest.h>

namespace {

// Listed in platform order: chute 0, then two standard platforms, then the terminal. The shooter
// rows go to platform 1, so platform 2 is the one below it.
constexpr int kChuteSh = eTowerPlatChute;
constexpr int kStdSh = eTowerPlatStandard;
constexpr int kTermSh = eTowerPlatTerminal;
// At the fall speed of 3 feet a second a free stack drops 0.3 feet in one such frame.
constexpr float kShDt = 0.1f;
// Distance in feet from the top of the column down to the top of a held stack, when the shooter is
// not also a springboard.
constexpr float kShHoldGap = 1.1f;

// The shooter's state is kept on the platform below it, as mShooterState: 0 idle, 1 loading after
// a drop, 2 loaded. Loading draws falling stacks up to the hold line and ends when no column's
// lowest stack is left unheld; only then do shots and turns act on the held stacks. The tests
// either go through the events or set the state by hand to reach one step alone.
class PlatformShooterTest : public CTowerPlayFixture {
  protected:
    // Platform 1 a shooter firing `ammo` shapes (TDS 2) with `rows` more, over platform 2, where
    // its mechanics run; stacks fall 3 feet a second.
    VelbinPlatform* playShooter(int ammo, const CLevelFileWriter::Pairs& rows = {}, int slots = 4) {
        CLevelFileWriter::Pairs shooter = shooterRows(ammo);
        shooter.push_back({"mTDS", "2"});
        shooter.insert(shooter.end(), rows.begin(), rows.end());
        if (!playTypes({kChuteSh, kStdSh, kStdSh, kTermSh}, {{"mStage.mNumSlots", std::to_string(slots)}},
                       {{1, shooter}})) {
            return nullptr;
        }
        // Heights count upwards from the slot, so falling is a negative speed.
        mTower->mStage.mFallSpeed = -3.0f;
        return platform(2);
    }
    // Height of one star in the tower's shape set. The tests use it for triangles and squares as
    // well.
    float shapeHeight() const { return GetShapeHeight(Velbin::eShapeStar, Velbin::EShapeSet(mTower->mShapeSet)); }
    // A stack of `count` stars landed on the shooter's star slot and dropped through its trapdoor
    // (event 3), then frames until the platform below has loaded.
    int dropThroughShooterAndLoad(int count) {
        const int s = landedStack(1, Velbin::eShapeStar, Velbin::eShapeStar, count);
        // The third field is the platform, here the shooter itself, and the fourth the slot whose
        // trapdoor opens.
        const VelbinEvent open = {eVelbinEventOpenTrapdoor, 0, 1, Velbin::eShapeStar, 0, 3};
        gVelbinEvents.triggerEvent(open, true);
        // Checked before a frame has run, so the event itself must start the loading. It is a
        // non-fatal check because fatal ones cannot stand in a function that returns a value.
        EXPECT_EQ(platform(2)->mShooterState, 1) << "the drop through the shooter starts the loading";
        // Gives up after 200 frames, 20 s, so callers check for state 2 themselves.
        for (int f = 0; f < 200 && platform(2)->mShooterState != 2; ++f) {
            frame(kShDt);
        }
        return s;
    }
};

TEST_F(PlatformShooterTest, AStackDroppedThroughTheShooterIsHeldJustUnderItAndLoadsIt) {
    VelbinPlatform* under = playShooter(1);
    ASSERT_NE(under, nullptr);
    // The stack keeps its record on the way through the trapdoor, so the same index now finds it
    // on platform 2.
    const int s = dropThroughShooterAndLoad(4);
    ASSERT_EQ(under->mShooterState, 2);
    const float column = under->getShapePathLength(RadialPos(5));
    EXPECT_TRUE(stack(s).mHeld);
    EXPECT_EQ(stack(s).mPlatform, 2);
    // mHeight is the stack's bottom. Adding four shapes gives its top, which must lie 1.1 feet
    // under the column's end.
    EXPECT_NEAR(stack(s).mHeight + 4.0f * shapeHeight(), column - kShHoldGap, 1e-4f);
    const float held = stack(s).mHeight;
    // In this one second a free stack would fall 3 feet, so an unchanged height shows that it is
    // held.
    for (int f = 0; f < 10; ++f) {
        frame(kShDt);
    }
    EXPECT_EQ(stack(s).mHeight, held) << "held where it was drawn";
    EXPECT_EQ(under->mShooterState, 2);
}

TEST_F(PlatformShooterTest, LoadingWaitsForEveryColumnAndUnderASpringboardHoldsTheTopAtTheBoard) {
    // A second column's stack still high above the hold line keeps the shooter loading.
    VelbinPlatform* under = playShooter(1);
    ASSERT_NE(under, nullptr);
    const float column = under->getShapePathLength(RadialPos(5));
    const float h = shapeHeight();
    under->mShooterState = 1;
    const int low = fallingStack(2, 0, Velbin::eShapeStar, 2, 1.0f);
    // The hold line for one shape is column - 1.1 - h. This bottom lies h + 0.6 above it, so the
    // stack has not yet fallen far enough to be caught.
    const int high = fallingStack(2, 1, Velbin::eShapeTriangle, 1, column - 0.5f);
    stack(high).mHeld = false;
    // Called directly rather than through frame(), so the stacks do not fall and only the shooter
    // moves them.
    under->updateShooter(kShDt);
    EXPECT_TRUE(stack(low).mHeld);
    // The low stack is lifted from 1.0 to its place in a single update, without waiting for the
    // other column.
    EXPECT_NEAR(stack(low).mHeight, column - kShHoldGap - 2.0f * h, 1e-4f) << "drawn up under the shooter";
    EXPECT_FALSE(stack(high).mHeld);
    EXPECT_EQ(under->mShooterState, 1);
    // Now 0.2 below its own hold line, so the next update catches it and, with nothing left to
    // wait for, finishes the loading.
    stack(high).mHeight = column - kShHoldGap - h - 0.2f;
    under->updateShooter(kShDt);
    EXPECT_TRUE(stack(high).mHeld);
    EXPECT_EQ(under->mShooterState, 2);

    // Under a shooter that is also a springboard the stack's top is held at the board itself.
    VelbinPlatform* boardUnder = playShooter(1, springboardRows(0.5f));
    ASSERT_NE(boardUnder, nullptr);
    boardUnder->mShooterState = 1;
    const int s = fallingStack(2, 2, Velbin::eShapeSquare, 3, 2.0f);
    boardUnder->updateShooter(kShDt);
    EXPECT_TRUE(stack(s).mHeld);
    // No gap is taken off here: three shapes below the column's end puts the top right at the
    // board.
    EXPECT_NEAR(stack(s).mHeight, boardUnder->getShapePathLength(RadialPos(5)) - 3.0f * h, 1e-4f);
    EXPECT_EQ(boardUnder->mShooterState, 2);
}

TEST_F(PlatformShooterTest, AStackThatLandsInTheFrameIsNotDrawnBackUp) {
    VelbinPlatform* under = playShooter(1);
    ASSERT_NE(under, nullptr);
    under->mShooterState = 1;
    // Just above its own slot: this frame's sweep lands it, after the closest stacks were found.
    const int s = fallingStack(2, Velbin::eShapeCircle, Velbin::eShapeCircle, 2, 0.01f);
    frame(kShDt);
    ASSERT_EQ(under->mLandedStacks[Velbin::eShapeCircle], s);
    EXPECT_EQ(stack(s).mState, VelbinStack::eStackLanded);
    EXPECT_EQ(stack(s).mHeight, 0.0f);
    // The stack was falling when the closest stacks were found, so the shooter must look at its
    // present state. Lifting it would leave a landed stack hanging in the air.
    EXPECT_FALSE(stack(s).mHeld);
    EXPECT_EQ(under->mShooterState, 2) << "no column holds a falling stack";
}

// The shot is the ammo limited to between 1 and the stack's 4 shapes: 6 fires 4, and 0 or -2 fires
// 1. A shot of fewer than 4 splits the stack in two records, while a full one sends off the
// stack's own record.
TEST_F(PlatformShooterTest, TheDropRequestFiresTheAmmoOffTheBottomOrTheWholeStack) {
    const struct {
        const char* what;
        int ammo;
        int fired; // shapes in the shot; 4 means the whole stack goes
    } cases[] = {
        {"one shape of four", 1, 1},
        {"three of four", 3, 3},
        {"all four", 4, 4},
        {"more than it holds", 6, 4},
        // Less than a shape a shot fired nothing and grew the stack it came from.
        {"no ammo", 0, 1},
        {"negative ammo", -2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VelbinPlatform* under = playShooter(c.ammo);
        ASSERT_NE(under, nullptr);
        CTowerSoundCues cues({TowerGameTypeAsset::Sound::Sproing});
        ASSERT_TRUE(cues.ready());
        const int s = dropThroughShooterAndLoad(4);
        ASSERT_EQ(under->mShooterState, 2);
        const int r = stack(s).mRadialPos;
        const float before = stack(s).mHeight;
        int listed[VelbinStackMgr::kMaxStacks];
        int n = 0;
        under->mAirspaces[r].getStacks(listed, n);
        ASSERT_EQ(n, 1);
        // Sounds from the drop and the loading are dropped, so the count below is the shot's
        // alone.
        cues.clear();

        const VelbinEvent drop = {eVelbinEventPlatformDropRequest, 0, 2, 0, 0, 2};
        gVelbinEvents.triggerEvent(drop, true);
        EXPECT_EQ(cues.plays(TowerGameTypeAsset::Sound::Sproing), 1) << "the held stack springs";
        under->mAirspaces[r].getStacks(listed, n);
        // Nothing is split off when the whole stack goes: the same record is let go at its old
        // height with a speed boost.
        if (c.fired == 4) {
            EXPECT_EQ(n, 1);
            EXPECT_FALSE(stack(s).mHeld);
            EXPECT_EQ(stack(s).mSpeedMode, VelbinStack::eSpeedBoost);
            EXPECT_EQ(stack(s).mCount, 4);
            EXPECT_EQ(stack(s).mHeight, before);
            continue;
        }
        ASSERT_EQ(n, 2);
        // The column now lists both records in an order the test does not rely on, so the shot is
        // the one that is not s.
        const int shot = listed[0] == s ? listed[1] : listed[0];
        EXPECT_TRUE(stack(s).mHeld) << "the rest stays held";
        EXPECT_EQ(stack(s).mCount, 4 - c.fired);
        EXPECT_EQ(stack(s).mDisplayedCount, 4 - c.fired);
        // Shapes leave from the bottom, so the rest's bottom rises by as many shapes and its top
        // stays put. With 3 fired, one shape is left three shape heights higher.
        EXPECT_NEAR(stack(s).mHeight, before + float(c.fired) * shapeHeight(), 1e-5f);
        EXPECT_TRUE(stack(shot).mInUse);
        EXPECT_EQ(stack(shot).mState, VelbinStack::eStackFalling);
        EXPECT_EQ(stack(shot).mCount, c.fired);
        EXPECT_EQ(stack(shot).mDisplayedCount, c.fired);
        EXPECT_EQ(stack(shot).mShape, Velbin::eShapeStar);
        EXPECT_EQ(stack(shot).mPlatform, 2);
        EXPECT_EQ(stack(shot).mRadialPos, r);
        // The shot starts a hair below the old bottom, which sets it apart from the stack that
        // stays above it.
        EXPECT_NEAR(stack(shot).mHeight, before - 0.001f, 1e-5f);
        EXPECT_EQ(stack(shot).mSpeedMode, VelbinStack::eSpeedBoost);
        EXPECT_FALSE(stack(shot).mHeld);
    }
}

TEST_F(PlatformShooterTest, WithEveryRecordInPlayTheShotLeavesWhole) {
    VelbinPlatform* under = playShooter(1);
    ASSERT_NE(under, nullptr);
    // Every record falling: the pool can only hand out record 0, which the held stack takes.
    for (int k = 0; k < VelbinStackMgr::kMaxStacks; ++k) {
        VelbinStack& r = stack(k);
        r.mInUse = true;
        r.mState = VelbinStack::eStackFalling;
        // The other records are parked on platform 3, so the column under test holds record 0
        // alone.
        r.mPlatform = 3;
        r.mCount = r.mDisplayedCount = 1;
    }
    VelbinStack& held = stack(0);
    held.mPlatform = 2;
    held.mRadialPos = 1;
    held.mCount = held.mDisplayedCount = 4;
    held.mHeight = 3.0f;
    held.mHeld = true;
    // No frame runs to fill the column's list, so the stack is entered by hand for shootShape to
    // find.
    under->mAirspaces[1].addObj(VelbinAirspace::eAirspaceStack, 0);
    under->mShooterState = 2;
    under->shootShape(RadialPos(1));
    EXPECT_TRUE(stack(0).mInUse);
    // Count and height unchanged show that no split was tried; splitting into record 0 would have
    // overwritten the held stack itself.
    EXPECT_EQ(stack(0).mCount, 4);
    EXPECT_EQ(stack(0).mHeight, 3.0f);
    EXPECT_FALSE(stack(0).mHeld);
    EXPECT_EQ(stack(0).mSpeedMode, VelbinStack::eSpeedBoost);
    int listed[VelbinStackMgr::kMaxStacks];
    int n = 0;
    under->mAirspaces[1].getStacks(listed, n);
    EXPECT_EQ(n, 1);
}

TEST_F(PlatformShooterTest, OnlyALoadedShooterFires) {
    VelbinPlatform* under = playShooter(1);
    ASSERT_NE(under, nullptr);
    CTowerSoundCues cues({TowerGameTypeAsset::Sound::Sproing});
    ASSERT_TRUE(cues.ready());
    const int s = fallingStack(2, 0, Velbin::eShapeStar, 4, 3.0f);
    stack(s).mHeld = true;
    // Neither idle nor loading may fire, even though the stack is already marked as held.
    for (int state : {0, 1}) {
        under->mShooterState = state;
        under->shootShape(RadialPos(0));
        EXPECT_EQ(stack(s).mCount, 4) << state;
        EXPECT_TRUE(stack(s).mHeld) << state;
    }
    under->mShooterState = 2;
    under->shootShape(RadialPos(1)); // an empty column
    // The ring has columns 0 to 3, so 7 must be turned away before it is used as an index.
    under->shootShape(RadialPos(7)); // no column
    EXPECT_EQ(cues.plays(TowerGameTypeAsset::Sound::Sproing), 0);
    EXPECT_EQ(stack(s).mCount, 4);
}

TEST_F(PlatformShooterTest, TheTurnCarriesHeldStacksToOtherColumnsOnlyWhenLoaded) {
    VelbinPlatform* under = playShooter(1, {}, 5);
    ASSERT_NE(under, nullptr);
    const int held = fallingStack(2, 0, Velbin::eShapeStar, 2, 5.0f);
    stack(held).mHeld = true;
    const int free = fallingStack(2, 2, Velbin::eShapeSquare, 1, 3.0f);
    // Set to a value other than zero so that the reset by the turn can be seen.
    stack(held).mStateTime = 4.0f;

    under->mShooterState = 1;
    // While loading, the call reports false and leaves both the stack and the column lists as they
    // were.
    EXPECT_FALSE(under->tryToRotateMidAirShapesForShooter(1));
    EXPECT_EQ(stack(held).mRadialPos, 0);
    EXPECT_TRUE(under->mAirspaces[0].containsStack(held));

    under->mShooterState = 2;
    const struct {
        int notches;
        // The column goes down by the notches and wraps at five: 0 - 1 gives 4, 4 - 1 gives 3, 3 +
        // 2 gives 0, and 0 - 6 gives 4 again.
        int to;
    } turns[] = {{1, 4}, {1, 3}, {-2, 0}, {6, 4}};
    int from = 0;
    for (const auto& t : turns) {
        EXPECT_TRUE(under->tryToRotateMidAirShapesForShooter(t.notches));
        EXPECT_EQ(stack(held).mRadialPos, t.to) << t.notches;
        // The stack's own column and the airspace lists are separate records and must change
        // together, or later sweeps would look for it in the wrong column.
        EXPECT_TRUE(under->mAirspaces[t.to].containsStack(held)) << t.notches;
        if (from != t.to) {
            EXPECT_FALSE(under->mAirspaces[from].containsStack(held)) << t.notches;
        }
        EXPECT_EQ(stack(held).mState, VelbinStack::eStackFalling);
        // The turn restarts the stack's state time although its state stays falling.
        EXPECT_EQ(stack(held).mStateTime, 0.0f);
        EXPECT_EQ(stack(held).mPlatform, 2);
        from = t.to;
    }
    EXPECT_EQ(stack(free).mRadialPos, 2) << "a stack not held stays in its column";
    EXPECT_TRUE(under->mAirspaces[2].containsStack(free));
    EXPECT_TRUE(stacks().validate());
}

TEST_F(PlatformShooterTest, APlayerTurnUnderAShooterTheyTurnCarriesItsHeldStacksAndTurnsIt) {
    for (bool spins : {true, false}) {
        SCOPED_TRACE(spins ? "the player turns the shooter" : "a shooter that stays");
        VelbinPlatform* under = playShooter(1, {{"mPlayerSpinsShooter", spins ? "1" : "0"}}, 5);
        ASSERT_NE(under, nullptr);
        // The player's turn acts on the platform in play, so that has to be the one under the
        // shooter.
        mTower->mCurPlatformIdx = mTower->mVisiblePlatformIdx = 2;
        mTower->mState = VelbinTower::eDropping; // controls count from the end of start-up
        under->mShooterState = 2;
        const int held = fallingStack(2, 0, Velbin::eShapeStar, 2, 5.0f);
        stack(held).mHeld = true;
        const VelbinEvent press = {eVelbinEventAltActionPressed, 0, 0, 0, 0, 1};
        gVelbinEvents.triggerEvent(press, false);
        // One notch takes column 0 to 4 on a ring of five, but only if the player also turns the
        // shooter; otherwise the held stack stays above the turning platform.
        EXPECT_EQ(stack(held).mRadialPos, spins ? 4 : 0);
        EXPECT_TRUE(under->mAirspaces[spins ? 4 : 0].containsStack(held));
        EXPECT_EQ(under->mNotchAspect.mCurNotch, 1) << "the platform in play turns";
        EXPECT_EQ(platform(1)->mNotchAspect.mCurNotch, spins ? 1 : 0) << "the shooter turns along";
    }
}

} // namespace
