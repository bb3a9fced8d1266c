// Landing and transfer on written tower levels: a stack meeting its own slot lands and a second
// merges into it, a wrong slot smashes the lowest shape each contact, rising stacks stop at a
// trampoline, and stacks move between platforms, slots and air with the events that tell of it.
#include "engine/ground/os/revision.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "game/core/asset_names.h"
#include "game/core/asset_sets.h"
#include "game/core/velbin_events.h"
#include "game/tower/velbin_airspace.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_stack_mgr.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_play_fixture.h"
#include "tests/game/tower/tower_sound_cues.h"
#include "tests/support/sound_cue_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Tests put stacks at chosen heights, then either sweep one column, which runs that column's
// contact checks without the rest of the frame, or run whole frames, which also release emptied
// and merged stacks. Slots turn with the platform's notches while columns are ring positions, so a
// slot number has to go through columnOf before it indexes mAirspaces.
class PlatformStacksTest : public CTowerPlayFixture {
  protected:
    // The ring position over the platform's slot.
    int columnOf(int platformIdx, int slot) { return ConvertToRP(PlatformSlot(slot), platform(platformIdx)).val(); }
    // One sweep of the platform's column r.
    void sweep(int platformIdx, int r) { platform(platformIdx)->mAirspaces[r].update(1.0f / 30.0f); }
};

// Platform lists run from the top of the tower down: index 0 is the chute, and a larger index lies
// lower.
constexpr int kChuteT = eTowerPlatChute;
constexpr int kStdT = eTowerPlatStandard;
constexpr int kTermT = eTowerPlatTerminal;
// Used as a filter on the log, so unrelated events do not disturb the comparisons. An exact match
// on the filtered list also proves that none of the other listed events was raised, such as a
// stack passing the slot.
const std::vector<int> kLandingEvents = {eVelbinEventStackTriesToLand,      eVelbinEventStackLanded,
                                         eVelbinEventStackLosesLowestShape, eVelbinEventShapeLost,
                                         eVelbinEventStackPassesSlot,       eVelbinEventStackAtTrampolineStop,
                                         eVelbinEventRisingStackLanded,     eVelbinEventStackKeepsLowest};

TEST_F(PlatformStacksTest, AStackOnItsOwnSlotLandsAndASecondMergesIntoIt) {
    CTowerEventLog log; // before the platforms: it hears each event before they raise the next
    playTypes({kChuteT, kStdT, kTermT});
    platform(1)->mNotchAspect.rotate(1); // slots and columns no longer coincide
    const int r = columnOf(1, Velbin::eShapeStar);
    // Height is that of the stack's bottom over the slot, in feet; -0.05 puts it just through the
    // surface, so the next sweep finds a contact.
    const int first = fallingStack(1, r, Velbin::eShapeStar, 2, -0.05f);
    sweep(1, r);
    EXPECT_EQ(log.types(kLandingEvents), (std::vector<int>{eVelbinEventStackTriesToLand, eVelbinEventStackLanded}));
    EXPECT_EQ(platform(1)->mLandedStacks[0], first);
    EXPECT_EQ(stack(first).mState, VelbinStack::eStackLanded);
    EXPECT_EQ(stack(first).mRadialPos, 0) << "a landed stack holds its slot";
    EXPECT_EQ(stack(first).mSpeedMode, VelbinStack::eSpeedLanded);
    EXPECT_FALSE(platform(1)->mAirspaces[r].containsStack(first));
    // The last entry of the unfiltered log is read, so this also checks that nothing is logged
    // after the landing.
    const VelbinEvent& landed = log.mEvents[log.mEvents.size() - 1];
    EXPECT_EQ(landed.type, eVelbinEventStackLanded);
    EXPECT_EQ(landed.p1, 1);
    EXPECT_EQ(landed.p2, 0);

    log.mEvents.clear();
    // One shape is 1.04 feet high, so the two landed stars reach 2.08. A bottom at 2.0 is 0.08
    // under that top: the contact is with the waiting stack, well above the slot itself.
    const int second = fallingStack(1, r, Velbin::eShapeStar, 3, 2.0f);
    sweep(1, r);
    EXPECT_EQ(log.types(kLandingEvents), (std::vector<int>{eVelbinEventStackTriesToLand, eVelbinEventStackLanded}));
    EXPECT_EQ(platform(1)->mLandedStacks[0], first) << "the slot keeps one stack";
    // The shapes change hands within the sweep, 2 + 3 = 5, while the second stack stays in use as
    // a merging one until later frames release it.
    EXPECT_EQ(stack(first).mCount, 5);
    EXPECT_EQ(stack(second).mState, VelbinStack::eStackMerging);
    for (int f = 0; f < 3; ++f) {
        frame();
    }
    EXPECT_FALSE(stack(second).mInUse);
    EXPECT_EQ(stack(first).mDisplayedCount, 5);
    EXPECT_EQ(platform(1)->getNumLandedShapes(), 5);
    // Landed and owned totals agree at 5, so the merged shapes are not counted a second time
    // through the stack that brought them.
    EXPECT_EQ(platform(1)->getTotalOwnedShapes(), 5);
    EXPECT_TRUE(stacks().validate());
}

TEST_F(PlatformStacksTest, AStackOverAnotherShapesSlotLosesAShapeEachContact) {
    CTowerEventLog log;
    playTypes({kChuteT, kStdT, kTermT});
    // A star over the square's column meets a slot of another shape, so contact smashes instead of
    // landing.
    const int r = columnOf(1, Velbin::eShapeSquare);
    const int s = fallingStack(1, r, Velbin::eShapeStar, 2, -0.05f);
    sweep(1, r);
    EXPECT_EQ(stack(s).mCount, 1);
    // Contact first sets the bottom to half a shape, 0.52, and removing the lowest shape then
    // raises it by a whole one, 1.04, giving 1.56.
    EXPECT_NEAR(stack(s).mHeight, 0.52f + 1.04f, 1e-5f) << "put back on the slot, then up by the lost shape";
    // The smash has lifted the stack out of reach, so it is lowered by hand to make a second
    // contact without waiting for it to fall.
    stack(s).mHeight = -0.05f;
    sweep(1, r);
    EXPECT_EQ(stack(s).mCount, 0);
    EXPECT_EQ(log.types(kLandingEvents), (std::vector<int>{eVelbinEventStackLosesLowestShape, eVelbinEventShapeLost,
                                                           eVelbinEventStackLosesLowestShape, eVelbinEventShapeLost}));
    // The loss is reported with the platform in p0 and the slot's shape in p1: the square that was
    // hit, not the star that was lost.
    EXPECT_EQ(log.mEvents.back().p0, 1);
    EXPECT_EQ(log.mEvents.back().p1, Velbin::eShapeSquare);
    // The statistic goes by the smashed shape, so both losses count as stars although the slot is
    // a square.
    EXPECT_EQ(gVelbinStats.getStat(eStatStarsSmashed, -1), 2);
    // Reaching a count of 0 does not finish the removal: a further sweep takes the stack off the
    // column's list, and a frame then frees its entry.
    sweep(1, r);
    EXPECT_FALSE(platform(1)->mAirspaces[r].containsStack(s)) << "an emptied stack leaves its column";
    frame();
    EXPECT_FALSE(stack(s).mInUse);
}

TEST_F(PlatformStacksTest, AStackSunkIntoAWrongSlotIsPutBackOnIt) {
    playTypes({kChuteT, kStdT, kTermT});
    CTowerEventLog log;
    // With the event refused the count stays 2 and the height shows the put-back alone; a smash
    // would leave one shape at 1.56 instead of two at 0.52.
    log.mVetoed = {eVelbinEventStackLosesLowestShape}; // the smash would lift it further
    const int r = columnOf(1, Velbin::eShapeCircle);
    // Over a bare slot both depths end at 0.52, however far the stack had sunk. Over three landed
    // circles, 3.12 feet high, a bottom at 2.5 is already 0.62 inside them and is left where it
    // is.
    const struct {
        const char* what;
        float height;
        int landedBelow;
        float after;
    } cases[] = {
        {"deep", -0.8f, 0, 0.52f},
        {"just touching", -0.01f, 0, 0.52f},
        {"on a landed stack", 2.5f, 3, 2.5f},
    };
    for (const auto& c : cases) {
        int below = -1;
        if (c.landedBelow > 0) {
            below = landedStack(1, Velbin::eShapeCircle, Velbin::eShapeCircle, c.landedBelow);
        }
        const int s = fallingStack(1, r, Velbin::eShapeTriangle, 2, c.height);
        sweep(1, r);
        EXPECT_FLOAT_EQ(stack(s).mHeight, c.after) << c.what;
        EXPECT_EQ(stack(s).mCount, 2) << c.what;
        // Columns and slots refer to stacks by index, so the indices are taken out before the
        // entries are reset; otherwise the next case would start with a leftover stack in its
        // column or on its slot.
        platform(1)->mAirspaces[r].removeAllOfType(VelbinAirspace::eAirspaceStack);
        stack(s).reset(0);
        if (below >= 0) {
            platform(1)->mLandedStacks[Velbin::eShapeCircle] = -1;
            stack(below).reset(0);
        }
    }
}

// The release catches a rising stack within five feet below the trampoline, the early build within
// three and a half (neither at the limit itself); the early build's caught stack lands silently.
TEST_F(PlatformStacksTest, ARisingStackStopsOnATrampolineOnlyWithinFiveFeet) {
    playTypes({kChuteT, eTowerPlatTrampolineStop, kStdT, eTowerPlatTrampolineStart, kTermT});
    CTowerSoundCues cues({TowerGameTypeAsset::Sound::ShapeLand1});
    ASSERT_TRUE(cues.ready());
    // The remainder keeps the slot valid when the level has fewer slots than the heart's shape
    // number. The same value serves as the shape, so the stack is over its own slot.
    const int r = columnOf(1, Velbin::eShapeHeart % mTower->numSlots());
    const int shape = Velbin::eShapeHeart % mTower->numSlots();
    // Heights are negative because a rising stack comes from under the platform. At -4.5 the
    // release catches it and the early build does not; at -3.0 both do; -5.0 and -3.5 are the
    // limits themselves, which lie outside.
    const struct {
        float height;
        int stopsRelease;
        int stopsEarly;
    } cases[] = {{-6.0f, 0, 0}, {-5.0f, 0, 0}, {-4.5f, 1, 0}, {-4.0f, 1, 0}, {-3.5f, 1, 0}, {-3.0f, 1, 1}};
    const bool early = isEarlyRevision();
    // Catching a stack changes the tower's state, so the state in play is kept here and put back
    // after each height.
    const VelbinTower::ETowerState state = mTower->getState();
    for (const auto& c : cases) {
        const int stops = early ? c.stopsEarly : c.stopsRelease;
        // A new log for each height starts the counts at zero, so a catch from the row before
        // cannot satisfy this one.
        CTowerEventLog log;
        cues.clear();
        const int s = fallingStack(1, r, shape, 1, c.height, VelbinStack::eSpeedRising);
        sweep(1, r);
        EXPECT_EQ(log.count(eVelbinEventStackAtTrampolineStop), stops) << c.height;
        if (stops) {
            EXPECT_EQ(cues.plays(TowerGameTypeAsset::Sound::ShapeLand1), early ? 0 : 1) << c.height;
            EXPECT_EQ(stack(s).mState, VelbinStack::eStackLanded);
            // This flag is what makes the platform refuse to open the trapdoor under a caught
            // stack.
            EXPECT_TRUE(stack(s).mPlatformEventFlag);
            // Order matters here: the butterfly releases the stack, the stack lands, and then the
            // return to the chute is raised.
            EXPECT_EQ(
                log.types({eVelbinEventButterflyLetsGo, eVelbinEventRisingStackLanded, eVelbinEventReturnToChute}),
                (std::vector<int>{eVelbinEventButterflyLetsGo, eVelbinEventRisingStackLanded,
                                  eVelbinEventReturnToChute}));
        }
        platform(1)->mAirspaces[r].removeAllOfType(VelbinAirspace::eAirspaceStack);
        // Each height on its own: no caught stack left on the slot, the tower back in play.
        for (int& landed : platform(1)->mLandedStacks) {
            if (landed >= 0) {
                stack(landed).reset(0);
            }
            landed = -1;
        }
        stack(s).reset(0);
        mTower->setState(state);
        // A catch also involves the butterflies, so they are parked again, or the next height
        // would begin with one still busy from this catch.
        for (VelbinTower::Butterfly& b : mTower->mButterflies) {
            b.mState = VelbinTower::Butterfly::eParked;
        }
    }
}

TEST_F(PlatformStacksTest, TransfersMoveStacksBetweenAirSlotsAndPlatforms) {
    // Platform 1 is a booster so that the table can tell two ways down apart: a stack dropped
    // through its trapdoor gets boost speed, while one already falling past it keeps normal speed.
    playTypes({kChuteT, kStdT, kStdT, kTermT}, {}, {{1, {{"mIsBooster", "1"}}}});
    VelbinPlatform* p = platform(1);
    // A stack handed down enters at the top of the lower platform's column, so its expected height
    // is that column's full length, read from the platform rather than written as a number.
    const float lowerColumn = platform(2)->getShapePathLength(RadialPos(5));
    const struct {
        const char* what;
        bool landed;
        int speedMode;
        int to;
        bool land;
        // -1 stands for a transfer that raises no event at all, which the loop checks against the
        // whole log.
        int event;
        int state;
        int platformAfter;
        // Going up, the expected -2.08 is two shapes of 1.04 below the upper platform, which puts
        // the top of the stack level with it. Refused transfers keep the height they started with:
        // 0 on the slot, 4 in the air.
        float height;
        int speedAfter;
        // True just for a stack lifted off its slot, which stays on its platform as a held, rising
        // stack.
        bool held;
    } cases[] = {
        {"falling on down", false, VelbinStack::eSpeedNormal, 2, false, eVelbinEventStackMovedDown,
         VelbinStack::eStackFalling, 2, lowerColumn, VelbinStack::eSpeedNormal, false},
        {"rising on up", false, VelbinStack::eSpeedRising, 0, false, eVelbinEventStackMovedUp,
         VelbinStack::eStackFalling, 0, -2.08f, VelbinStack::eSpeedRising, false},
        {"lifted off its slot", true, VelbinStack::eSpeedLanded, 1, false, eVelbinEventStackLiftedBack,
         VelbinStack::eStackFalling, 1, 0.0f, VelbinStack::eSpeedRising, true},
        {"through a booster's trapdoor", true, VelbinStack::eSpeedLanded, 2, false, eVelbinEventStackDroppedThrough,
         VelbinStack::eStackFalling, 2, lowerColumn, VelbinStack::eSpeedBoost, false},
        {"landing while rising", false, VelbinStack::eSpeedRising, 1, true, eVelbinEventRisingStackLanded,
         VelbinStack::eStackLanded, 1, 0.0f, VelbinStack::eSpeedLanded, false},
        {"landed onto another platform", true, VelbinStack::eSpeedLanded, 2, true, -1, VelbinStack::eStackLanded, 1,
         0.0f, VelbinStack::eSpeedLanded, false},
        {"landed up to the platform above", true, VelbinStack::eSpeedLanded, 0, false, -1, VelbinStack::eStackLanded, 1,
         0.0f, VelbinStack::eSpeedLanded, false},
        {"to no platform", false, VelbinStack::eSpeedNormal, 9, false, -1, VelbinStack::eStackFalling, 1, 4.0f,
         VelbinStack::eSpeedNormal, false},
    };
    for (const auto& c : cases) {
        CTowerEventLog log;
        const int slot = 2;
        const int r = columnOf(1, slot);
        const int s = c.landed ? landedStack(1, slot, slot, 2) : fallingStack(1, r, slot, 2, 4.0f, c.speedMode);
        // Set in every row, and the landed rows still lift off or drop, so transferStack itself
        // does not turn a flagged stack away; that refusal belongs to allowEvent.
        stack(s).mPlatformEventFlag = true;
        p->transferStack(s, c.to, c.land);
        EXPECT_EQ(stack(s).mState, c.state) << c.what;
        EXPECT_EQ(stack(s).mPlatform, c.platformAfter) << c.what;
        EXPECT_NEAR(stack(s).mHeight, c.height, 1e-4f) << c.what;
        EXPECT_EQ(stack(s).mSpeedMode, c.speedAfter) << c.what;
        EXPECT_EQ(stack(s).mHeld, c.held) << c.what;
        EXPECT_EQ(log.count(c.event), c.event < 0 ? 0 : 1) << c.what;
        if (c.event < 0) {
            EXPECT_TRUE(log.mEvents.empty()) << c.what;
        }
        const bool inAir = c.state == VelbinStack::eStackFalling;
        // The ring position is kept across platforms: the stack is looked for in the same column r
        // on whichever platform it ends up.
        EXPECT_EQ(platform(c.platformAfter)->mAirspaces[r].containsStack(s), inAir) << c.what;
        // A stack is listed in a column or on a slot, not both, so the slot must have let go of it
        // in each row that ends in the air.
        EXPECT_EQ(p->mLandedStacks[slot] == s, !inAir && c.platformAfter == 1) << c.what;
        EXPECT_TRUE(stacks().validate()) << c.what;
        // Platforms 0 to 2 are enough to clear, as no row moves a stack to the terminal at index
        // 3.
        for (int i = 0; i < 3; ++i) {
            for (VelbinAirspace& a : platform(i)->mAirspaces) {
                a.removeAllOfType(VelbinAirspace::eAirspaceStack);
            }
            for (int32_t& l : platform(i)->mLandedStacks) {
                l = -1;
            }
        }
        stack(s).reset(0);
    }
}

// A rising stack reaching a slot where a stack already waits merges into it: the slot keeps the
// waiting stack with its flag, and no stack is left in play on no slot.
TEST_F(PlatformStacksTest, ARisingStackLandingOnAWaitingStackMergesIntoIt) {
    playTypes({kChuteT, kStdT, kStdT, kTermT});
    const int slot = 2;
    const int r = columnOf(1, slot);
    // Both values are tried because a merge that overwrote the flag, by setting or clearing it,
    // would go unnoticed with one of them.
    for (bool flagged : {false, true}) {
        SCOPED_TRACE(flagged);
        const int waiting = landedStack(1, slot, slot, 2);
        stack(waiting).mPlatformEventFlag = flagged;
        const int rising = fallingStack(1, r, slot, 3, -1.0f, VelbinStack::eSpeedRising);
        CTowerEventLog log;
        platform(1)->transferStack(rising, 1, true);
        EXPECT_EQ(platform(1)->mLandedStacks[slot], waiting);
        EXPECT_EQ(stack(waiting).mCount, 5);
        EXPECT_EQ(stack(waiting).mPlatformEventFlag, flagged) << "the waiting stack keeps its flag";
        EXPECT_EQ(stack(rising).mState, VelbinStack::eStackMerging);
        EXPECT_FALSE(platform(1)->mAirspaces[r].containsStack(rising));
        // The landing event is raised even though the stack merges and never holds the slot
        // itself, so listeners hear of it either way.
        EXPECT_EQ(log.count(eVelbinEventRisingStackLanded), 1);
        for (int f = 0; f < 3; ++f) {
            frame();
        }
        EXPECT_FALSE(stack(rising).mInUse);
        EXPECT_EQ(platform(1)->getNumLandedShapes(), 5);
        EXPECT_TRUE(stacks().validate());
        platform(1)->mLandedStacks[slot] = -1;
        stack(waiting).reset(0);
    }
}

// Caught by a trampoline over a stack already on the slot, a rising stack merges into it, and the
// catch holds the merged stack's trapdoor as it holds a stack caught alone.
TEST_F(PlatformStacksTest, ACatchOverAStackOnTheSlotHoldsTheMergedStacksTrapdoor) {
    playTypes({kChuteT, eTowerPlatTrampolineStop, kStdT, eTowerPlatTrampolineStart, kTermT});
    const int slot = Velbin::eShapeHeart % mTower->numSlots();
    const int r = columnOf(1, slot);
    // This event is only put to allowEvent and never triggered, so asking does not open the
    // trapdoor or move the stack.
    const VelbinEvent drop = {eVelbinEventOpenTrapdoor, mTower->getLocalPlayerIndex(), 1, slot, 0, 3};
    for (bool flagged : {false, true}) {
        SCOPED_TRACE(flagged);
        const int waiting = landedStack(1, slot, slot, 2);
        stack(waiting).mPlatformEventFlag = flagged;
        EXPECT_EQ(platform(1)->allowEvent(drop), !flagged) << "before the catch";
        // One shape at -3.0 is inside both catch limits, five feet and three and a half, so the
        // test holds for either revision.
        const int rising = fallingStack(1, r, slot, 1, -3.0f, VelbinStack::eSpeedRising);
        CTowerEventLog log;
        sweep(1, r);
        ASSERT_EQ(log.count(eVelbinEventStackAtTrampolineStop), 1);
        EXPECT_EQ(platform(1)->mLandedStacks[slot], waiting);
        EXPECT_EQ(stack(rising).mState, VelbinStack::eStackMerging);
        // Here the catch raises the flag on the stack that keeps the slot, whatever it was before.
        // A rising stack landed by a plain transfer leaves the waiting stack's flag alone.
        EXPECT_TRUE(stack(waiting).mPlatformEventFlag);
        EXPECT_FALSE(platform(1)->allowEvent(drop)) << "the merged stack escapes the trampoline's hold";
        for (int f = 0; f < 3; ++f) {
            frame();
        }
        EXPECT_EQ(platform(1)->getNumLandedShapes(), 3);
        // Asked again after the merge has finished, since the hold has to outlast the stack that
        // was caught.
        EXPECT_FALSE(platform(1)->allowEvent(drop));
        platform(1)->mLandedStacks[slot] = -1;
        stack(waiting).reset(0);
        stack(rising).reset(0);
    }
}

TEST_F(PlatformStacksTest, LandedQueriesCountAndChooseBySlot) {
    playTypes({kChuteT, kStdT, kTermT}, {{"mStage.mNumSlots", "5"}});
    VelbinPlatform* p = platform(1);
    // On an empty platform the whole-platform question is answered with no, and the tallest stack
    // is -1.
    EXPECT_FALSE(p->hasLandedStack(PlatformSlot(5)));
    EXPECT_EQ(p->getTallestLandedStack(), -1);
    landedStack(1, 0, 0, 3);
    // Slots 1 and 2 both hold five shapes, so the choice between equals is tested: the lower slot
    // wins. The total is 3 + 5 + 5 = 13.
    const int second = landedStack(1, 1, 1, 5);
    landedStack(1, 2, 2, 5);
    EXPECT_EQ(p->getTallestLandedStack(), second) << "the first of the tallest";
    EXPECT_TRUE(p->hasLandedStack(PlatformSlot(5))) << "slot 5 asks for the whole platform";
    EXPECT_FALSE(p->hasLandedStack(PlatformSlot(3)));
    EXPECT_EQ(p->getNumLandedShapes(), 13);
    // Five shapes of 1.04 feet each.
    EXPECT_NEAR(p->getHeightOfLandedStack(PlatformSlot(1)), 5.2f, 1e-5f);
    EXPECT_EQ(p->numShapesOnSlot(1), 5) << "the script's count";
    EXPECT_EQ(p->popShapeFromLandedStack(1), 1);
    EXPECT_EQ(p->numShapesOnSlot(1), 4);
    // After the pop 12 shapes are landed; these two in the air bring the owned total to 14.
    fallingStack(1, 4, 3, 2, 5.0f);
    EXPECT_EQ(p->getNumMidAirShapes(), 2);
    EXPECT_EQ(p->getNumShapesOnSlot(RadialPos(4)), 2);
    EXPECT_EQ(p->getTotalOwnedShapes(), 14);
    int out[VelbinStackMgr::kMaxStacks];
    int n = 0;
    p->getMidAirShapes(n, out);
    // The list counts stacks, not shapes: one stack of two shapes gives 1, and the entry after the
    // last one is -1.
    EXPECT_EQ(n, 1);
    EXPECT_EQ(out[1], -1);
}

TEST_F(PlatformStacksTest, DisappearingTakesThisPlatformsStacksOnly) {
    playTypes({kChuteT, kStdT, kStdT, kTermT});
    const int a = fallingStack(1, 2, 0, 2, 3.0f);
    const int b = fallingStack(1, 2, 1, 1, 5.0f);
    const int landed = landedStack(1, 2, 2, 3);
    // Platform 2 gets stacks in the same column and on the same slot number, so a removal that
    // went by position without regard to the platform would show.
    const int elsewhere = fallingStack(2, 2, 0, 2, 3.0f);
    const int elsewhereLanded = landedStack(2, 2, 2, 1);
    platform(1)->disappearAllStacks();
    // Counts drop to 0 and the slot is freed within the call, but the entries are in use until the
    // next frame releases them and clears the column.
    EXPECT_EQ(stack(a).mCount, 0);
    EXPECT_EQ(stack(b).mCount, 0);
    EXPECT_EQ(stack(landed).mCount, 0);
    EXPECT_EQ(platform(1)->mLandedStacks[2], -1);
    EXPECT_EQ(stack(elsewhere).mCount, 2);
    EXPECT_EQ(stack(elsewhereLanded).mCount, 1);
    frame();
    for (int i : {a, b, landed}) {
        EXPECT_FALSE(stack(i).mInUse) << i;
        EXPECT_FALSE(platform(1)->mAirspaces[2].containsStack(i)) << i;
    }
    EXPECT_TRUE(stack(elsewhere).mInUse);
    EXPECT_TRUE(stacks().validate());
}

TEST_F(PlatformStacksTest, APoppedBackShapeFallsOntoItsSlotOrJoinsTheStackThere) {
    playTypes({kChuteT, kStdT, kTermT});
    VelbinPlatform* p = platform(1);
    // With nothing on the slot or in its column, the shape becomes a new one-shape stack half a
    // foot up, which still has to fall and land.
    p->popShapebackOnToLandedStack(PlatformSlot(3), false);
    const int r = columnOf(1, 3);
    int listed[16];
    int n = 0;
    p->mAirspaces[r].getStacks(listed, n);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(stack(listed[0]).mShape, 3);
    EXPECT_FLOAT_EQ(stack(listed[0]).mHeight, 0.5f);
    // A second call while that shape is in the air must add nothing, or two stacks would fall onto
    // the same slot.
    p->popShapebackOnToLandedStack(PlatformSlot(3), false);
    p->mAirspaces[r].getStacks(listed, n);
    EXPECT_EQ(n, 1) << "nothing while the column holds shapes";
    // At most 600 frames of 0.1 s, a minute of play, so a stack that never lands ends in a failed
    // assertion rather than an endless loop.
    for (int f = 0; f < 600 && p->mLandedStacks[3] < 0; ++f) {
        frame(0.1f);
    }
    ASSERT_GE(p->mLandedStacks[3], 0) << "it falls the last half foot and lands";
    // Now a stack is waiting, so the shape joins it directly: count and displayed count are both 2
    // without a frame in between.
    p->popShapebackOnToLandedStack(PlatformSlot(3), false);
    EXPECT_EQ(stack(p->mLandedStacks[3]).mCount, 2);
    EXPECT_EQ(stack(p->mLandedStacks[3]).mDisplayedCount, 2);
}

TEST_F(PlatformStacksTest, LandingSoundsGrowWithTheShapesAndAFrozenStackShattersAudibly) {
    playTypes({kChuteT, kStdT, kTermT});
    using Sound = TowerGameTypeAsset::Sound::EName;
    // Order is part of the test: the table below and the loop over k use positions 0 to 5 for the
    // landing sounds, and position 6 is the shatter.
    const Sound played[] = {TowerGameTypeAsset::Sound::ShapeLand1,     TowerGameTypeAsset::Sound::ShapeLand2,
                            TowerGameTypeAsset::Sound::ShapeLand3,     TowerGameTypeAsset::Sound::ShapeLand4,
                            TowerGameTypeAsset::Sound::ShapeLand5,     TowerGameTypeAsset::Sound::ShapeLand6,
                            TowerGameTypeAsset::Sound::StackIceShatter};
    std::vector<std::string> names;
    for (Sound sound : played) {
        names.push_back(TowerGameTypeAsset::Sound::GetFileName(sound));
    }
    CSoundCueSetup cues(names);
    // The loaded type and the sound table are global, so the type is saved here and both are put
    // back at the end for the tests that follow.
    const Velbin::EGameType savedType = gGameTypeAssets.mLoadedType;
    gGameTypeAssets.mLoadedType = Velbin::eGameTypeTower;
    for (Sound sound : played) {
        String error;
        CStrList warnings;
        ASSERT_TRUE(gGameTypeAssets.mSounds[sound].cache(TowerGameTypeAsset::Sound::GetFileName(sound), error, warnings,
                                                         false));
    }
    // The rows sit on the edges of the ranges: 1 shape, 2, 3 to 4, 5 to 8, 9 to 16, and 17 or more
    // give the six sounds in turn. No shapes give no sound, nor does the chute, whatever the
    // number.
    const struct {
        int platform;
        int shapes;
        int sound; // index into played; -1 none
    } cases[] = {{1, 0, -1}, {1, 1, 0}, {1, 2, 1},  {1, 3, 2},  {1, 4, 2},  {1, 5, 3},
                 {1, 8, 3},  {1, 9, 4}, {1, 16, 4}, {1, 17, 5}, {1, 90, 5}, {0, 5, -1}};
    for (const auto& c : cases) {
        // Sounds from the previous row may still be running and would be counted as this row's, so
        // they are stopped first.
        CSoundCueSetup::stopAll();
        platform(c.platform)->playStackLandedSound(c.shapes);
        // All six landing sounds are checked, so a row fails if a second one plays beside the
        // expected one.
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(CSoundCueSetup::liveInstancesOf(VelbinGameTypeAssets::getSound(played[k])), k == c.sound ? 1 : 0)
                << c.platform << " " << c.shapes << " " << k;
        }
    }
    // A frozen stack that empties shatters once as it is released.
    CSoundCueSetup::stopAll();
    const int frozen = landedStack(1, 1, 1, 2);
    stack(frozen).mDeathType = Velbin::eShapeDeathFrozen;
    stack(frozen).mCount = 0;
    // Two frames are run so that a shatter repeated after the release would show as a second
    // instance.
    frame();
    frame();
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(VelbinGameTypeAssets::getSound(played[6])), 1);
    for (Sound sound : played) {
        // These handles were cached for this test's cues, so the entries go back to -1 and no
        // later test picks one up.
        gGameTypeAssets.mSounds[sound] = -1;
    }
    gGameTypeAssets.mLoadedType = savedType;
}

} // namespace
