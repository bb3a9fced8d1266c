// The platforms on the event bus, on written tower levels: the turns they allow and make, the
// trapdoor and rising vetoes with their trapdoor strength, random and scripted turns, frozen
// stacks landing, sinking, boosting and releasing, and events whose numbers name nothing.
#include "engine/ground/math/random.h"
#include "engine/ground/os/revision.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_stats.h"
#include "game/screens/game_screen_base.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_stack_mgr.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_play_fixture.h"
#include "tests/game/tower/tower_sound_cues.h"
#include "tests/game/tower/tower_test_screens.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

// allowed() asks for the bus's verdict alone, while the tests call triggerEvent() to have an event
// judged and carried out.
class PlatformEventsTest : public CTowerPlayFixture {
  protected:
    // Fills in the tower's local player, so the event counts as this tower's own. Tests about
    // other players write their events out in full instead.
    VelbinEvent ev(int type, int p0, int p1 = 0, int p2 = 0) const {
        return {type, mTower->getLocalPlayerIndex(), p0, p1, p2, 4};
    }
    // Asking is not always free of effects: a platform told to skip its next scramble uses that up
    // while answering, as the random turn test shows.
    bool allowed(const VelbinEvent& e) { return gVelbinEvents.eventAllowed(e); }
};

constexpr int kChuteE = eTowerPlatChute;
constexpr int kStdE = eTowerPlatStandard;
constexpr int kTermE = eTowerPlatTerminal;

TEST_F(PlatformEventsTest, APlayersTurnOfASelfTurningPlatformIsVetoed) {
    playTypes({kChuteE, kStdE, kStdE, kTermE}, {}, {{2, {{"mSolveIncorrectly", "1"}}}});
    // The third number of the event matters as much as the platform: the self-turning platform 2
    // refuses the turn when it is 1 and takes it when it is 0. Platform 1 takes both.
    const struct {
        int platform;
        int sound;
        bool allowed;
    } cases[] = {{2, 1, false}, {2, 0, true}, {1, 1, true}, {1, 0, true}};
    for (const auto& c : cases) {
        const int before = platform(c.platform)->mNotchAspect.mCurNotch;
        const bool done =
            gVelbinEvents.triggerEvent(ev(eVelbinEventTurnPlatformByNotches, c.platform, 1, c.sound), false);
        EXPECT_EQ(done, c.allowed) << c.platform << " " << c.sound;
        // Notches wrap at four, so a platform on notch 3 is expected on notch 0 after one turn. A
        // vetoed turn must leave the notch as it was.
        EXPECT_EQ(platform(c.platform)->mNotchAspect.mCurNotch, c.allowed ? (before + 1) % 4 : before)
            << c.platform << " " << c.sound;
    }
}

TEST_F(PlatformEventsTest, TheAllSlotLockCountsEmptySlotsUntilUnlocked) {
    playTypes({kChuteE, kStdE, kTermE}, {{"mStage.mNumSlots", "3"}}, {{1, {{"mTDS", "3"}, {"mUseTotalTDSLock", "1"}}}});
    VelbinPlatform* p = platform(1);
    // Slots 0 and 1 reach the strength of 3 with three and four shapes. Slot 2 stays empty, and
    // under the lock that is enough to keep the trapdoor of slot 0 shut.
    landedStack(1, 0, 0, 3);
    landedStack(1, 1, 1, 4);
    EXPECT_FALSE(allowed(ev(eVelbinEventOpenTrapdoor, 1, 0))) << "slot 2 holds 0";
    p->unlockTotalTDSLock();
    EXPECT_TRUE(allowed(ev(eVelbinEventOpenTrapdoor, 1, 0)));
    EXPECT_FALSE(allowed(ev(eVelbinEventOpenTrapdoor, 1, 2))) << "an empty slot";
    // Stacks in the air are placed by radial position and landed ones by slot, and a turn of the
    // platform changes which belongs to which. The conversion puts the falling stack right above
    // slot 0.
    const int r = ConvertToRP(PlatformSlot(0), p).val();
    fallingStack(1, r, 0, 1, 6.0f);
    EXPECT_FALSE(allowed(ev(eVelbinEventOpenTrapdoor, 1, 0))) << "shapes above the slot";
    // The airspace is emptied again so that the next veto can come from the shape count alone.
    p->mAirspaces[r].removeAllOfType(VelbinAirspace::eAirspaceStack);
    stack(p->mLandedStacks[0]).mCount = 2;
    EXPECT_FALSE(allowed(ev(eVelbinEventOpenTrapdoor, 1, 0))) << "below the trapdoor strength";
    // Back to exactly the strength, which is enough: the trapdoor needs at least 3 and not more
    // than 3.
    stack(p->mLandedStacks[0]).mCount = 3;
    CTowerEventLog log;
    // The index is kept because the slot reads -1 after the drop. The stack itself lives on and is
    // then found on platform 2.
    const int dropped = p->mLandedStacks[0];
    EXPECT_TRUE(gVelbinEvents.triggerEvent(ev(eVelbinEventOpenTrapdoor, 1, 0), false));
    EXPECT_EQ(p->mLandedStacks[0], -1);
    EXPECT_EQ(stack(dropped).mPlatform, 2);
    EXPECT_EQ(log.count(eVelbinEventStackDroppedThrough), 1);
    EXPECT_TRUE(stacks().validate());
}

TEST_F(PlatformEventsTest, RisingIsVetoedWhenEveryFilledSlotCouldDropInstead) {
    playTypes({kChuteE, kStdE, kTermE}, {}, {{1, {{"mTDS", "3"}}}});
    // With a strength of 3, rising needs a landed stack of fewer than 3 shapes and nothing in the
    // air. Two shapes pass, three or five could drop instead, and a bare platform has no stack to
    // lift.
    const struct {
        const char* what;
        int count; // on slot 1; 0 for none
        bool midAir;
        bool allowed;
    } cases[] = {
        {"exactly the trapdoor strength", 3, false, false},
        {"more", 5, false, false},
        {"fewer", 2, false, true},
        {"fewer, shapes in the air", 2, true, false},
        {"nothing landed", 0, false, false},
    };
    for (const auto& c : cases) {
        const int s = c.count ? landedStack(1, 1, 1, c.count) : -1;
        if (c.midAir) {
            // Placed at position 3, away from the landed stack, to show that shapes anywhere
            // around the platform block the rise.
            fallingStack(1, 3, 3, 1, 7.0f);
        }
        EXPECT_EQ(allowed(ev(eVelbinEventStartRising, 1)), c.allowed) << c.what;
        // Each row must start from a bare platform. The airspaces and the slot let go of their
        // stacks first, and then the landed stack is reset.
        for (VelbinAirspace& a : platform(1)->mAirspaces) {
            a.removeAllOfType(VelbinAirspace::eAirspaceStack);
        }
        platform(1)->mLandedStacks[1] = -1;
        if (s >= 0) {
            stack(s).reset(0);
        }
    }
    // Allowed, every landed stack is lifted and held.
    const int s = landedStack(1, 1, 1, 2);
    EXPECT_TRUE(gVelbinEvents.triggerEvent(ev(eVelbinEventStartRising, 1), false));
    // A rising stack shares the falling state. Its speed mode and the held flag are what tell it
    // from one on its way down.
    EXPECT_EQ(stack(s).mState, VelbinStack::eStackFalling);
    EXPECT_TRUE(stack(s).mHeld);
    EXPECT_EQ(stack(s).mSpeedMode, VelbinStack::eSpeedRising);
}

TEST_F(PlatformEventsTest, ARandomTurnNeverEndsOnTheNotchAbove) {
    playTypes({kChuteE, kStdE, kStdE, kTermE});
    // The statistic is compared as a difference, since its count need not start at zero.
    const int statBefore = gVelbinStats.getStat(eStatRandomTurnsThisFrame, -1);
    for (unsigned seed = 1; seed <= 40; ++seed) {
        // Setting the random state from the loop counter makes the 40 turns the same on every run,
        // so a failure can be repeated from the seed it prints.
        gRandomNumber = seed * 7919u;
        // Starts from the same notch as the platform above. A turn of nothing or of a full circle
        // would therefore fail the check as well.
        platform(2)->mNotchAspect.setCurrentNotch(platform(1)->mNotchAspect.mCurNotch);
        ASSERT_TRUE(gVelbinEvents.triggerEvent(ev(eVelbinEventRandomPlatformTurn, 2), false));
        EXPECT_NE(platform(2)->mNotchAspect.mCurNotch, platform(1)->mNotchAspect.mCurNotch) << seed;
    }
    EXPECT_EQ(gVelbinStats.getStat(eStatRandomTurnsThisFrame, -1), statBefore + 40);
    EXPECT_FALSE(allowed(ev(eVelbinEventRandomPlatformTurn, 0))) << "never the chute";
    // The flag is used up by the refusal itself, so the very next request goes through. No turn
    // has to be triggered for that.
    platform(2)->mSkipNextScramble = true;
    EXPECT_FALSE(allowed(ev(eVelbinEventRandomPlatformTurn, 2)));
    EXPECT_TRUE(allowed(ev(eVelbinEventRandomPlatformTurn, 2))) << "skipped once";
}

TEST_F(PlatformEventsTest, AScriptedTurnTurnsItsPlatformByExactlyItsNotches) {
    std::vector<int> types(10, kStdE);
    types.front() = kChuteE;
    types.back() = kTermE;
    playTypes(types);
    int before[10];
    for (int i = 0; i < 10; ++i) {
        // The target angle is recorded and not the notch, because it tells the way round: three
        // notches forward add 270, while one notch back would end on the same notch with -90.
        before[i] = platform(i)->mNotchAspect.mTargetAngle;
    }
    // rotatePlatform(0, true, 3) called on platform 4.
    const VelbinEvent request = {eVelbinEventScriptTurnNotches, 0, 4, 1, 3, 4};
    EXPECT_TRUE(gVelbinEvents.triggerEvent(request, false));
    for (int i = 0; i < 10; ++i) {
        // The other nine platforms must not move at all, so a request handled by each platform it
        // reaches would be caught here.
        EXPECT_EQ(platform(i)->mNotchAspect.mTargetAngle - before[i], i == 4 ? 3 * 90 : 0) << i;
    }
}

TEST_F(PlatformEventsTest, FrozenStacksLandingFreezeMergeOrShatter) {
    playTypes({kChuteE, kStdE, kTermE});
    VelbinPlatform* p = platform(1);
    const int r = ConvertToRP(PlatformSlot(2), p).val();
    // A stack half the core path tall: the release breaks a frozen stack it lands on, the early
    // build has no such height rule.
    const int halfPath = int(std::ceil(0.5f * p->getShapePathLength(RadialPos(5)) / 1.04f));
    // In the death type columns 2 is a stack left frozen and 0 a plain one. The two builds differ
    // in the last two rows, where the height rule applies.
    const struct {
        const char* what;
        bool incomingFrozen;
        int oldCount; // 0: the slot is empty
        bool oldFrozen;
        bool boosted;
        int incomingCount;
        int deathType; // of the stack left on the slot, at release and in the early build
        bool changed;
        int earlyDeathType;
        bool earlyChanged;
    } cases[] = {
        {"frozen on frozen, boosted: shatters", true, 2, true, true, 2, 0, false, 0, false},
        {"frozen on frozen: merges frozen", true, 2, true, false, 2, 2, false, 2, false},
        {"frozen on plain: freezes it", true, 2, false, false, 2, 2, true, 2, true},
        {"plain on frozen: freezes", false, 2, true, false, 2, 2, true, 2, true},
        {"plain on frozen, boosted: shatters", false, 2, true, true, 2, 0, false, 0, false},
        {"frozen on plain, boosted: freezes", true, 2, false, true, 2, 2, true, 2, true},
        {"plain on plain", false, 2, false, true, 2, 0, false, 0, false},
        {"a tall frozen stack on an empty slot shatters", true, 0, false, false, 4, 0, true, 2, true},
        {"half the core path, plain on frozen", false, 2, true, false, halfPath, 0, true, 2, true},
    };
    const bool early = isEarlyRevision();
    for (const auto& c : cases) {
        int old = -1;
        if (c.oldCount) {
            old = landedStack(1, 2, 2, c.oldCount);
            stack(old).mDeathType = c.oldFrozen ? Velbin::eShapeDeathFrozen : 0;
        }
        const int in = fallingStack(1, r, 2, c.incomingCount, 0.0f,
                                    c.boosted ? VelbinStack::eSpeedBoost : VelbinStack::eSpeedNormal);
        stack(in).mDeathType = c.incomingFrozen ? Velbin::eShapeDeathFrozen : 0;
        // The incoming stack is already at height 0, so the request is about a stack at the
        // platform's surface and no frames need to be played.
        gVelbinEvents.triggerEvent(ev(eVelbinEventStackTriesToLand, in, 1, r), true);
        const int left = p->mLandedStacks[2];
        // On a filled slot the old stack stays and takes in the new one; on an empty slot the
        // incoming stack becomes the landed one. The check is fatal because the index is used on
        // the lines below.
        ASSERT_EQ(left, c.oldCount ? old : in) << c.what;
        // The shapes add up even in the rows that shatter, so shattering ends the frozen state and
        // costs no shapes.
        EXPECT_EQ(stack(left).mCount, c.oldCount + c.incomingCount) << c.what;
        EXPECT_EQ(stack(left).mDeathType, early ? c.earlyDeathType : c.deathType) << c.what;
        EXPECT_EQ(stack(left).mDeathTypeChanged, early ? c.earlyChanged : c.changed) << c.what;
        p->mLandedStacks[2] = -1;
        for (VelbinAirspace& a : p->mAirspaces) {
            a.removeAllOfType(VelbinAirspace::eAirspaceStack);
        }
        stack(in).reset(0);
        if (old >= 0) {
            stack(old).reset(0);
        }
    }
}

// A frozen landed stack must be tall enough before its trapdoor opens: 0.35 of the core path at
// release, three quarters in the early build, the limit itself allowed.
TEST_F(PlatformEventsTest, AFrozenStackDropsOnlyOnceTallEnough) {
    playTypes({kChuteE, kStdE, kTermE});
    VelbinPlatform* p = platform(1);
    const float core = p->getShapePathLength(RadialPos(5));
    // With a path of zero every share below would be zero too, and the rows could not be told
    // apart.
    ASSERT_GT(core, 0.0f);
    const struct {
        float share; // of the core path
        bool release;
        bool early;
    } cases[] = {
        {0.3f, false, false}, {0.35f, true, false}, {0.5f, true, false}, {0.75f, true, true}, {0.9f, true, true}};
    for (const auto& c : cases) {
        const int s = landedStack(1, 1, 1, 1);
        stack(s).mDeathType = Velbin::eShapeDeathFrozen;
        const float target = c.share * core;
        // A landed stack's height is its own offset plus that of its shapes. One shape is enough
        // here, because the offset is set to make up the rest.
        stack(s).mHeight = target - stacks().stackHeight(s);
        // Rounding may leave the sum just under the target. Stepping to the next larger float
        // until it is reached puts the rows at 0.35 and 0.75 on the limit and not a hair below it.
        while (p->getHeightOfLandedStack(PlatformSlot(1)) < target) {
            stack(s).mHeight = std::nextafter(stack(s).mHeight, 1e9f);
        }
        EXPECT_EQ(allowed(ev(eVelbinEventOpenTrapdoor, 1, 1)), isEarlyRevision() ? c.early : c.release) << c.share;
        // The same stack at the same height, no longer frozen, must be let through. This shows
        // that the height was the one thing holding it back.
        stack(s).mDeathType = 0;
        EXPECT_TRUE(allowed(ev(eVelbinEventOpenTrapdoor, 1, 1))) << c.share << ": no height rule unfrozen";
        p->mLandedStacks[1] = -1;
        stack(s).reset(0);
    }
}

// A gesture drills on the drillable platform in play: at release only unpaused and from the
// tower's own player, in the early build for every gesture; away from a drillable platform in play
// only the release's platforms refuse it.
TEST_F(PlatformEventsTest, AGestureOnTheDrillablePlatformInPlayPlaysTheDrill) {
    playTypes({kChuteE, kStdE, eTowerPlatDrillable, kTermE});
    CTowerSoundCues cues({TowerGameTypeAsset::Sound::Drill02});
    ASSERT_TRUE(cues.ready());
    const int me = mTower->getLocalPlayerIndex();
    // Each row changes one thing from the first. In the early build only the platform in play
    // matters; at release the player and the game screen's own pause count too, but a pause of
    // gameplay does not.
    const struct {
        const char* what;
        int current;
        int player;
        bool screenPaused; // the game screen's own pause
        bool gameplayPaused;
        int release;
        int early;
    } cases[] = {
        {"the tower's own player", 2, me, false, false, 1, 1},
        {"while the game screen is paused", 2, me, true, false, 0, 1},
        {"while only gameplay is paused", 2, me, false, true, 1, 1},
        {"another player", 2, me + 1, false, false, 0, 1},
        {"another platform in play", 1, me, false, false, 0, 0},
    };
    const bool early = isEarlyRevision();
    CTowerTestScreens screens;
    for (const auto& c : cases) {
        mTower->mCurPlatformIdx = c.current;
        VelbinGameScreenBase screen;
        screen.mPaused = c.screenPaused;
        // The screen belongs to this pass of the loop, so the pointer to it is cleared at the end
        // of the pass before the screen is destroyed.
        screens.mCurScreen = &screen;
        if (c.gameplayPaused) {
            mTower->pauseGameplay();
        }
        // Counts start again for each row, so a drill sound played in an earlier row cannot be
        // taken for this one.
        cues.clear();
        // Sent straight to the platform and not over the bus, so no veto stands in the way and the
        // platform's own handling is what gets tested.
        platform(2)->doEvent({eVelbinEventShake, c.player, 0, 0, 0, 1});
        EXPECT_EQ(cues.plays(TowerGameTypeAsset::Sound::Drill02), early ? c.early : c.release) << c.what;
        if (c.gameplayPaused) {
            mTower->unpauseGameplay();
        }
        screens.mCurScreen = nullptr;
    }
    const VelbinEvent shake = {eVelbinEventShake, me, 0, 0, 0, 1};
    mTower->mCurPlatformIdx = 1;
    EXPECT_EQ(platform(1)->allowEvent(shake), early) << "a standard platform in play";
    // The drillable platform refuses as well while it is not the one in play.
    EXPECT_EQ(platform(2)->allowEvent(shake), early);
    mTower->mCurPlatformIdx = 2;
    // Here the standard platform agrees, because the answer depends on the kind of the platform in
    // play and not on the platform that is asked.
    EXPECT_TRUE(platform(1)->allowEvent(shake));
}

TEST_F(PlatformEventsTest, EventsNamingNothingAreIgnored) {
    // A terminal that matches a platform it cannot name passes the rules.
    playTypes({kChuteE, kStdE, kTermE}, {}, {{2, {{"mRotToMatch", "5"}}}});
    // Two shapes on the terminal and one on platform 1 are the counts that must survive each of
    // the events below.
    landedStack(2, 1, 1, 2);
    landedStack(1, 0, 0, 1);
    // The level has platforms 0 to 2 and two landed stacks. The list mixes negative and too large
    // numbers for neighbours, stacks and slots, so both ends of the range are tried.
    const VelbinEvent cases[] = {
        ev(eVelbinEventTurnToNeighbour, 2, 3),        ev(eVelbinEventTurnToNeighbour, 2, -1),
        ev(eVelbinEventStackTriesToLand, 500, 1, 0),  ev(eVelbinEventStackLosesLowestShape, -3, 1),
        ev(eVelbinEventStackPassesSlot, 128),         ev(eVelbinEventOpenTrapdoor, 1, 9),
        ev(eVelbinEventOpenTrapdoor, 1, -1),          ev(eVelbinEventDropChuteStack, 1, 5),
        ev(eVelbinEventTerminalStackSinks, 2, 7),     ev(eVelbinEventTerminalStackSinks, 2, -2),
        ev(eVelbinEventStackKeepsLowest, 4000, 1, 1), ev(eVelbinEventStackAtTrampolineStop, -1),
    };
    for (const VelbinEvent& e : cases) {
        // Read again before each event, so that a failure names the event that turned a platform
        // and not a later one.
        int notches[3];
        for (int i = 0; i < 3; ++i) {
            notches[i] = platform(i)->mNotchAspect.mCurNotch;
        }
        gVelbinEvents.triggerEvent(e, true);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(platform(i)->mNotchAspect.mCurNotch, notches[i]) << e.type << " " << e.p0 << " " << e.p1;
        }
        EXPECT_EQ(platform(2)->getNumLandedShapes(), 2) << e.type;
        EXPECT_EQ(platform(1)->getNumLandedShapes(), 1) << e.type;
        EXPECT_TRUE(stacks().validate()) << e.type;
    }
    // A neighbour it can name: turned until the notches agree.
    platform(1)->mNotchAspect.rotate(3);
    EXPECT_TRUE(gVelbinEvents.triggerEvent(ev(eVelbinEventTurnToNeighbour, 2, 1), false));
    EXPECT_EQ(platform(2)->mNotchAspect.mCurNotch, platform(1)->mNotchAspect.mCurNotch);
}

TEST_F(PlatformEventsTest, ATerminalStackSinksWhenItHoldsEnough) {
    CTowerEventLog log;
    playTypes({kChuteE, kStdE, kTermE}, {}, {{2, {{"mTDS", "2"}}}});
    // Two shapes are exactly the strength set for the terminal, so reaching it is enough.
    const int s = landedStack(2, 3, 3, 2);
    EXPECT_FALSE(allowed(ev(eVelbinEventTerminalStackSinks, 1, 3))) << "not the terminal";
    EXPECT_TRUE(gVelbinEvents.triggerEvent(ev(eVelbinEventTerminalStackSinks, 2, 3), false));
    EXPECT_EQ(stack(s).mState, VelbinStack::eStackSinking);
    // The completion is announced as the stack starts to sink, without a frame being played.
    ASSERT_EQ(log.count(eVelbinEventShapeKindComplete), 1);
    EXPECT_EQ(log.types({eVelbinEventShapeKindComplete}).size(), 1u);
    EXPECT_FALSE(allowed(ev(eVelbinEventTerminalStackSinks, 2, 3))) << "already sinking";
}

TEST_F(PlatformEventsTest, ADropRequestBoostsTheStacksAboutAsLowAsTheLowest) {
    playTypes({kChuteE, kStdE, kTermE});
    // The lowest stack is at 3.0. The one at 3.4 is close enough to be boosted with it, and the
    // one at 6.0 keeps its normal speed. The rising one at 3.2 is also in reach but gets the
    // rising kind of boost.
    const int lowest = fallingStack(1, 0, 0, 1, 3.0f);
    const int near = fallingStack(1, 1, 1, 1, 3.4f);
    const int far = fallingStack(1, 2, 2, 1, 6.0f);
    const int rising = fallingStack(1, 3, 3, 1, 3.2f, VelbinStack::eSpeedRising);
    // The stacks were placed by hand, so the platform has to look for its closest ones before a
    // request that works from them.
    platform(1)->scanForClosestStacks();
    EXPECT_TRUE(gVelbinEvents.triggerEvent(ev(eVelbinEventPlatformDropRequest, 1), false));
    EXPECT_EQ(stack(lowest).mSpeedMode, VelbinStack::eSpeedBoost);
    EXPECT_EQ(stack(near).mSpeedMode, VelbinStack::eSpeedBoost);
    EXPECT_EQ(stack(far).mSpeedMode, VelbinStack::eSpeedNormal);
    EXPECT_EQ(stack(rising).mSpeedMode, VelbinStack::eSpeedRisingBoost);
}

TEST_F(PlatformEventsTest, HeldRisingStacksAreReleasedWithTheirTopsLevel) {
    playTypes({kChuteE, kStdE, kTermE});
    // Five, one and two shapes, all with their lower ends at 0, so their tops differ and the one
    // at position 1 is the shortest.
    const int a = fallingStack(1, 0, 0, 5, 0.0f, VelbinStack::eSpeedRising);
    const int b = fallingStack(1, 1, 1, 1, 0.0f, VelbinStack::eSpeedRising);
    const int c = fallingStack(1, 2, 2, 2, 0.0f, VelbinStack::eSpeedRising);
    for (int i : {a, b, c}) {
        stack(i).mHeld = true;
    }
    platform(1)->scanForClosestStacks();
    mTower->setState(VelbinTower::eRising); // the tower releases rising stacks only then
    gVelbinEvents.triggerEvent(ev(eVelbinEventReleaseRisingStacks, 1), false);
    EXPECT_FALSE(stack(b).mHeld) << "all held: only the shortest goes";
    EXPECT_TRUE(stack(a).mHeld);
    EXPECT_TRUE(stack(c).mHeld);
    // Its top is now at 3.0 + 1.04 = 4.04. The stack of two is 2.08 high, so it is let go with its
    // lower end at 1.96 to bring the tops level. The stack of five is 5.2 high, already above
    // that, and stays held.
    stack(b).mHeight = 3.0f; // it rose on
    platform(1)->scanForClosestStacks();
    gVelbinEvents.triggerEvent(ev(eVelbinEventReleaseRisingStacks, 1), false);
    EXPECT_TRUE(stack(a).mHeld) << "taller than the shortest's top";
    EXPECT_FALSE(stack(c).mHeld);
    EXPECT_NEAR(stack(c).mHeight + 2.0f * 1.04f, 3.0f + 1.04f, 1e-5f) << "its top level with the shortest's";
}

TEST_F(PlatformEventsTest, SelfTurningPlatformsTurnTowardOrAwayFromTheLowestStack) {
    playTypes({kChuteE, kStdE, kTermE}, {}, {{1, {{"mSolveIncorrectly", "1"}}}});
    VelbinPlatform* chute = platform(0);
    const int n = mTower->numSlots();
    const int s = fallingStack(0, 1, Velbin::eShapeCircle, 1, 5.0f);
    // Marked by hand as waiting in the chute. The platform must then scan again, as it must after
    // the height is changed below.
    stack(s).mState = VelbinStack::eStackInChute;
    chute->scanForClosestStacks();
    EXPECT_FALSE(allowed(ev(eVelbinEventSelfTurnToMatch, 0))) << "too high in the chute";
    EXPECT_FALSE(allowed(ev(eVelbinEventSelfTurnAway, 0))) << "the chute never turns away";
    // Lowered from 5.0 to 3.0 with nothing else changed, so the height is what decides whether the
    // chute may turn.
    stack(s).mHeight = 3.0f;
    chute->scanForClosestStacks();
    EXPECT_TRUE(gVelbinEvents.triggerEvent(ev(eVelbinEventSelfTurnToMatch, 0), false));
    EXPECT_EQ(ConvertToPS(RadialPos(1), chute).val(), Velbin::eShapeCircle) << "the circle slot under it";
    // The same result from the notch: the slot under a position is the notch plus that position,
    // wrapped at the number of slots.
    EXPECT_EQ(WrapNotch(chute->mNotchAspect.mCurNotch + 1, n), Velbin::eShapeCircle);

    // A platform solving wrongly turns its matching slot away.
    VelbinPlatform* p = platform(1);
    // The notch is chosen so that position 2 starts right over the square slot, since the notch
    // plus 2 gives the square. WrapNotch brings a negative result back into range.
    p->mNotchAspect.setCurrentNotch(WrapNotch(Velbin::eShapeSquare - 2, n));
    fallingStack(1, 2, Velbin::eShapeSquare, 1, 4.0f);
    p->scanForClosestStacks();
    EXPECT_TRUE(gVelbinEvents.triggerEvent(ev(eVelbinEventSelfTurnAway, 1), false));
    EXPECT_NE(WrapNotch(p->mNotchAspect.mCurNotch + 2, n), Velbin::eShapeSquare);
}

TEST_F(PlatformEventsTest, InTheRaceAnotherPlayersEventsAreAllowedAndIgnored) {
    playTypes({kChuteE, kStdE, kStdE, kTermE}, {}, {{2, {{"mSolveIncorrectly", "1"}}}});
    gGame->setGameMode(3);
    // The two events differ only in the player, 0 for the local one and 1 for the other, so the
    // different answers can come from nothing else.
    const VelbinEvent mine = {eVelbinEventTurnPlatformByNotches, 0, 2, 1, 1, 4};
    const VelbinEvent theirs = {eVelbinEventTurnPlatformByNotches, 1, 2, 1, 1, 4};
    const int before = platform(2)->mNotchAspect.mCurNotch;
    EXPECT_FALSE(allowed(mine)) << "the local player's turn of a self-turning platform";
    EXPECT_TRUE(allowed(theirs));
    // A true result means that the event was not vetoed. It does not mean that a platform turned,
    // as the next line shows.
    EXPECT_TRUE(gVelbinEvents.triggerEvent(theirs, false));
    EXPECT_EQ(platform(2)->mNotchAspect.mCurNotch, before) << "and left to the other tower";
    // The gesture has no gate: its veto holds for everyone (the early build's platforms have none).
    const VelbinEvent shake = {eVelbinEventShake, 1, 0, 0, 0, 1};
    EXPECT_EQ(allowed(shake), isEarlyRevision()) << "no drillable platform in play";
}

} // namespace
