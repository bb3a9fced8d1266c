// The tower's state machine: the count-in, the play cycle, the ends of the game and the bonus
// stage (see velbin_tower.h). The play cycle's states raise an event every frame; the tower's
// event handler makes the move when no listener vetoes it, so the vetoes decide how long each
// state lasts. Events are delivered synchronously: a move made by the handler takes effect at
// once while the rest of the state's work in the same call still runs.
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/random.h"
#include "engine/ground/os/revision.h"
#include "game/core/asset_sets.h"
#include "game/core/level_helpers.h"
#include "game/core/nettable_pool.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_game.h"
#include "game/core/velbin_stats.h"
#include "game/screens/screen_mgr.h"
#include "game/screens/tower_hud_screen.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"

namespace {

constexpr float kStartupTime = 3.0f;
constexpr float kWinSinkWait = 1.0f;
constexpr float kResultsDelay = 0.1f;
constexpr float kCollapseWait = 3.0f;
constexpr float kBonusIntroTime = 1.0f;
constexpr float kBonusRiseTime = 2.5f; // every bonus stack rises its whole path in this time
constexpr float kBonusResultsTime = 2.0f;
constexpr float kNetWaitLimit = 1.4f;
constexpr float kEarlyNetWaitTime = 2.0f;
// Bounds the random search for a filled slot, so that a platform with few or no stacks cannot hold
// up the frame.
constexpr int kBonusSlotDraws = 100;

// Indexed by the value of ETowerState, so the order here must follow the enum. A value beyond the
// end is answered with "Unknown" by getStateStr.
const char* const kStateNames[] = {
    "eTowerStartup",
    "eChuteActive",
    "eDropping",
    "eRising",
    "eSwitchToRising",
    "eReturningToChuteFromRising",
    "eReturningToChute",
    "ePrepareTrapdoors",
    "eActivateTrapdoors",
    "ePostGameWinWaitToSink",
    "ePostGameWinFallToDeath",
    "ePostGameLostWaitForCollapse",
    "ePostGameLostIdle",
    "ePostGameWinIdle",
    "eBonusPrep",
    "eBonusIntro",
    "eBonusRising",
    "eBonusPlaying",
    "eBonusResults",
};

void openOverlay(EVelbinScreenType type, int param) {
    if (gVelbinScreenMgr) {
        gVelbinScreenMgr->gotoNewOverlay(type, unsigned(param));
    }
}

// A script hook counts as set when it names a function still to bind or is bound to a script
// function or native (the built-in placeholders do nothing).
bool hookIsSet(const CEventCommand& hook) {
    switch (hook.getBindKind()) {
    case CEventBase::eUnbound:
        return hook.getName()[0] != '\0';
    case CEventBase::eNative:
    case CEventBase::eScript:
        return true;
    default:
        return false;
    }
}

} // namespace

const char* VelbinTower::getStateStr(ETowerState state) const {
    const int i = int(state);
    return i >= 0 && i < int(sizeof(kStateNames) / sizeof(kStateNames[0])) ? kStateNames[i] : "Unknown";
}

// Setting the state already held restarts its timer but does not count as entering it, so the
// entry work is not repeated. A real change raises mStateEntered, which the next updateState call
// picks up.
void VelbinTower::setState(ETowerState state) {
    if (state != mState) {
        mStateEntered = true;
    }
    mState = state;
    mStateTimer = 0.0f;
}

// The idle states do no work in updateState, so the results overlay is opened once, here. The
// overlay's parameter is -1 for a loss and 0 for a win.
void VelbinTower::endLevelAtOnce(bool won) {
    pauseGameplay();
    openOverlay(eScrTowerResults, won ? 0 : -1);
    setState(won ? ePostGameWinIdle : ePostGameLostIdle);
}

void VelbinTower::updateState(float dt) {
    mStateTimer += dt;
    VelbinGameType::mPlayTime += dt;
    if (mState >= 0 && mState < kMaxStates) {
        // The frame's time goes to the state held at its start, even if an event moves the tower
        // on later in this call.
        mTimeInState[mState] += dt;
    }
    // The flag is copied and cleared before the switch. A setState inside the switch raises it
    // again for the next call; clearing it afterwards would lose that state's entry work.
    const bool entered = mStateEntered;
    mStateEntered = false;
    const int me = getLocalPlayerIndex();
    // The field count covers the player, p0 and p1 in that order: 2 for an event about a platform,
    // 3 for one about a platform and a slot.
    const auto raise = [me](int type, int p0, int p1, int fieldCount, bool force = false) {
        const VelbinEvent ev = {type, me, p0, p1, 0, uint8_t(fieldCount)};
        return gVelbinEvents.triggerEvent(ev, force);
    };
    const int mode = gGame->getGameMode();
    const int slots = mStage.mNumSlots;

    switch (mState) {
    case eTowerStartup:
        // The game type's clock counts from the end of the count-in.
        VelbinGameType::mPlayTime = 0.0f;
        if (entered) {
            raise(eVelbinEventGameplayStarts, 0, 0, 1);
            openOverlay(mode == 3 ? eScrLMPRHud : eScrTowerHUD, 0);
        }
        // The count-in has its own timer because mStateTimer runs on through a pause. Three
        // seconds must pass unpaused before the chute becomes active.
        if (!isGameplayPaused()) {
            mStartupTimer += dt;
        }
        if (mStartupTimer >= kStartupTime) {
            setState(eChuteActive);
        }
        break;

    case eChuteActive: {
        // The order matters: the chute gets its chance to spawn, then each filled slot is asked to
        // drop, and only then is the tower asked to move to dropping. A landed entry of -1 is an
        // empty slot.
        raise(eVelbinEventChuteSpawnTick, 0, 0, 2);
        const VelbinPlatform* chute = getPlatform(0);
        for (int s = 0; chute && s < slots; ++s) {
            if (chute->mLandedStacks[s] != -1) {
                raise(eVelbinEventDropChuteStack, 0, s, 3);
            }
        }
        raise(eVelbinEventStartDropping, 0, 0, 2);
        break;
    }

    case eDropping:
        raise(eVelbinEventPrepareTrapdoors, 0, 0, 1);
        break;

    case eRising:
        raise(eVelbinEventEndRising, 0, 0, 1);
        // The platform index is read after the first event has been handled, so a change made by
        // its handler shows here. With platform 3 in play, the stacks released are those of
        // platform 4.
        raise(eVelbinEventReleaseRisingStacks, mCurPlatformIdx + 1, 0, 2);
        break;

    case eSwitchToRising: {
        // The stacks to be lifted belong to the platform below the one in play. If there is none,
        // no butterfly is sent and the tower stays in this state.
        const VelbinPlatform* below = getPlatform(mCurPlatformIdx + 1);
        for (int s = 0; below && s < slots; ++s) {
            if (below->mClosestStacks[s].mStack != -1) {
                raise(eVelbinEventButterflyGoes, mCurPlatformIdx + 1, s, 3);
            }
        }
        // Butterflies are asked for on every frame until the platform's rise delay is over, the
        // last one included. Then state, camera rail and butterflies change together; parked
        // butterflies had no stack to fetch and are left alone.
        if (below && mStateTimer >= below->getRiseDelay()) {
            setState(eRising);
            switchCamRail(eButterflyRail, mCurPlatformIdx);
            for (int s = 0; s < slots && s < kNumButterflies; ++s) {
                if (mButterflies[s].mState != Butterfly::eParked) {
                    mButterflies[s].mState = Butterfly::eCarrying;
                    mButterflies[s].mTimer = 0.0f;
                }
            }
        }
        break;
    }

    case eReturningToChuteFromRising:
    case eReturningToChute:
        // The chute is not reloaded until the camera is back on the standard rail, so the length
        // of the camera's return sets the length of these states.
        if (mCamRailType == eStandardRail) {
            raise(eVelbinEventReloadChute, 0, 0, 1);
        }
        break;

    case ePrepareTrapdoors:
        raise(eVelbinEventOpenTrapdoors, 0, 0, 1);
        break;

    case eActivateTrapdoors:
        updateActivateTrapdoors();
        break;

    case ePostGameWinWaitToSink:
        if (entered && isEarlyRevision()) {
            stopLevelMusicAtEnd();
        }
        if (entered) {
            VelbinGameTypeAssets::playSound(TowerGameTypeAsset::Sound::WinStage);
        }
        // While stacks still sink the timer is held at zero, so the one-second wait starts after
        // the last has gone. If the sinking takes 4 seconds, the fall begins about 5 seconds after
        // entry. With an alternate result or in mode 3 the wait runs from entry.
        if ((mAlternateHUDType == 0 || mAlternateHUDType == 4) && mAlternateResult == eAlternateNone && mode != 3 &&
            mStackMgr.areAnyStacksSinking()) {
            mStateTimer = 0.0f;
        } else if (mStateTimer > kWinSinkWait) {
            setState(ePostGameWinFallToDeath);
        }
        break;

    case ePostGameWinFallToDeath:
        // An alternate HUD or result goes straight to the results after the short delay, with no
        // post-game ticks.
        if (mAlternateHUDType != 0 || mAlternateResult != eAlternateNone) {
            if (mStateTimer > kResultsDelay) {
                openOverlay(eScrTowerResults, me);
                setState(ePostGameWinIdle);
            }
        } else {
            const bool race = mode == 3;
            // The tick is raised on every frame here, the one that opens the results included. In
            // mode 3 it names the platform in play, otherwise the last one of the tower.
            raise(eVelbinEventPostGameTick, race ? mCurPlatformIdx : mNumPlatforms - 1, 0, 2);
            if (mStateTimer > kResultsDelay) {
                openOverlay(race ? eScrLMPRResults : eScrTowerResults, me);
                setState(ePostGameWinIdle);
            }
        }
        break;

    case ePostGameLostWaitForCollapse:
        // Mode 3 waits out the collapse time and opens no overlay here. The other modes open the
        // results at once, unless the tower collapses on a loss; then they wait more than 3
        // seconds.
        if (mode == 3) {
            if (mStateTimer > kCollapseWait) {
                setState(ePostGameLostIdle);
            }
        } else if (!mCollapseOnLoss || mStateTimer > kCollapseWait) {
            openOverlay(eScrTowerResults, -1);
            setState(ePostGameLostIdle);
        }
        break;

    case ePostGameLostIdle:
    case ePostGameWinIdle:
        break;

    case eBonusPrep: {
        if (mStackMgr.areAnyStacksSinking()) {
            break;
        }
        // The HUD is the overlay the count-in opened.
        const VelbinTowerHudScreen* hud = towerHudOverlay();
        if (hud && hud->mBonusStageHUD.isBusy()) {
            break;
        }
        setState(eBonusIntro);
        // The intro starts in the same frame, but the flag passed is the one for the prep state.
        // After a wait it is false, and the entry work is done on the next call, for which
        // setState has raised the flag.
        updateBonusIntro(entered);
        break;
    }

    case eBonusIntro:
        updateBonusIntro(entered);
        break;

    case eBonusRising:
        updateBonusRising(entered, dt);
        break;

    case eBonusPlaying:
        updateBonusPlaying(dt);
        break;

    case eBonusResults:
        if (entered) {
            const int caught = gVelbinStats.getStat(eStatBonusShapesLanded, 0);
            const int lost = gVelbinStats.getStat(eStatBonusShapesLost, 0);
            // No bonus shape caught or lost is no share at all, not a division by zero.
            const float ratio = caught + lost > 0 ? float(caught) / float(caught + lost) : 0.0f;
            debugPrintf("Less Cool Bonus Results!\n");
            debugPrintf("Catches = %i, Lost = %i\n", caught, lost);
            if (VelbinTowerHudScreen* hud = towerHudOverlay()) {
                hud->mBonusStageHUD.triggerBonusResults(ratio);
            }
        }
        if (mStateTimer > kBonusResultsTime) {
            setState(ePostGameWinFallToDeath);
        }
        break;

    case eWaitForNetObjects:
        // The early build waits its whole time, netted or not.
        if (isEarlyRevision()
                ? mNetWaitTime < kEarlyNetWaitTime
                : mNetWaitTime < kNetWaitLimit && gNettableObjectPool.isObjectTypeInPool(eNettableShape)) {
            break;
        }
        // State and camera rail are picked by the same flag and must match, as the returning
        // states wait for the camera to finish that rail.
        setState(mNetWaitFromRising ? eReturningToChuteFromRising : eReturningToChute);
        switchCamRail(mNetWaitFromRising ? eReturnFromButterflyRail : eReturnRail, mCurPlatformIdx);
        break;

    default:
        break;
    }
}

void VelbinTower::updateActivateTrapdoors() {
    const int me = getLocalPlayerIndex();
    const int slots = mStage.mNumSlots;
    // Kept in a local because a handler may change mCurPlatformIdx during this call; all the
    // events below must name the platform the step began with.
    const int platformIdx = mCurPlatformIdx;
    const VelbinPlatform* platform = curPlatform();
    mTogglePending = !isEarlyRevision();

    // The slots are first asked without dropping anything. The count decides whether the script
    // hook is called and whether a fully locked platform may open.
    int allowed = 0;
    for (int s = 0; s < slots; ++s) {
        const VelbinEvent ev = {eVelbinEventOpenTrapdoor, me, platformIdx, s, 0, 3};
        allowed += gVelbinEvents.eventAllowed(ev) ? 1 : 0;
    }
    const bool totalLock = platform && platform->mUseTotalTDSLock;
    // With five slots and four allowed, a platform with the total lock drops nothing, while one
    // without it drops the four.
    const bool willDrop = totalLock ? allowed == slots : allowed > 0;
    if (willDrop && hookIsSet(mPlatAboutToDrop)) {
        int32_t block = platformIdx;
        mPlatAboutToDrop.call(&block, int(sizeof(block)), nullptr);
    }
    // The pause is tested after the hook has run, so a script that pauses the game holds back the
    // drop in the same frame. The state is kept and the step is tried again on the next call.
    if (mPauseCount > 0 || !platform) {
        return;
    }
    const auto raise = [me](int type, int p0, int p1, int fieldCount, bool force) {
        const VelbinEvent ev = {type, me, p0, p1, 0, uint8_t(fieldCount)};
        gVelbinEvents.triggerEvent(ev, force);
    };

    // Nothing falls through the last kind of platform: its stacks are asked to sink, and the tower
    // then returns to the chute without any trapdoor opening.
    if (platform->getType() == VelbinPlatform::eTerminal) {
        for (int s = 0; s < slots; ++s) {
            raise(eVelbinEventTerminalStackSinks, platformIdx, s, 3, false);
        }
        raise(eVelbinEventReturnToChute, platformIdx, 0, 2, false);
        return;
    }
    if (platform->getType() == VelbinPlatform::eTrampolineStart) {
        raise(eVelbinEventStartRising, platformIdx, 0, 2, false);
        // Events are handled before triggerEvent returns, so this count already includes the lift
        // just asked for. If no stack was lifted, the platform goes on to open its trapdoors like
        // an ordinary one.
        if (gVelbinStats.getStat(eStatStacksLiftedBackThisFrame, me) != 0) {
            return;
        }
    }
    // Every slot is asked even after the first drop has moved the tower on.
    if (!totalLock) {
        for (int s = 0; s < slots; ++s) {
            raise(eVelbinEventOpenTrapdoor, platformIdx, s, 3, false);
        }
    } else if (allowed == slots) {
        for (int s = 0; s < slots; ++s) {
            // Raised with force set because the vote was already taken above: either all the slots
            // open or none does.
            raise(eVelbinEventOpenTrapdoor, platformIdx, s, 3, true);
        }
    }
    // When no stack went through a trapdoor this frame there is nothing left to follow down, so
    // the tower goes back to the chute.
    if (gVelbinStats.getStat(eStatStacksThroughTrapdoorThisFrame, me) == 0) {
        raise(eVelbinEventReturnToChute, platformIdx, 0, 2, false);
    }
}

void VelbinTower::updateBonusIntro(bool entered) {
    if (entered) {
        debugPrintf("Super Cool Bonus Intro!\n");
        const VelbinPlatform* platform = curPlatform();
        const int size = mStage.mBonusInitStackSize;
        for (int s = 0; platform && s < mStage.mNumSlots; ++s) {
            const int i = platform->mLandedStacks[s];
            if (!VelbinStackMgr::isIndex(i)) {
                continue;
            }
            VelbinStack& st = mStackMgr.stack(i);
            st.mCount = st.mDisplayedCount = size;
            // The height is set so that height plus the thickness of all the shapes is -0.1
            // whatever the size. Ten shapes of 0.5 give -5.1.
            st.mHeight =
                -(0.1f + GetShapeHeight(Velbin::EShape(st.mShape), Velbin::EShapeSet(st.mShapeSet)) * float(size));
        }
        if (VelbinTowerHudScreen* hud = towerHudOverlay()) {
            hud->mBonusStageHUD.triggerBonusIntro();
        }
    }
    if (mStateTimer > kBonusIntroTime) {
        setState(eBonusRising);
    }
}

void VelbinTower::updateBonusRising(bool entered, float dt) {
    VelbinPlatform* platform = curPlatform();
    if (!platform) {
        return;
    }
    const int terminal = mNumPlatforms - 1;
    const int above = mNumPlatforms - 2;
    const int me = getLocalPlayerIndex();
    if (entered) {
        // The stacks must leave the landed slots for the airspace before the butterflies carry
        // them up, and the entry flag makes sure this happens once.
        platform->levelBonusTransferLandedStacksToAirspace();
    }
    const float riseDelay = platform->getRiseDelay();
    // One column's length serves for all the slots, so the stacks share one rise speed and one
    // finishing height.
    const float pathLength = platform->getShapePathLength(RadialPos(5));
    bool allReady = true;
    for (int s = 0; s < mStage.mNumSlots && s < kNumButterflies; ++s) {
        Butterfly& b = mButterflies[s];
        switch (b.mState) {
        case Butterfly::eParked:
            if (entered) {
                // Before the delay is over a parked butterfly is still to be sent. After it,
                // parked means finished or never sent, and does not hold up the others. The entry
                // frame clears allReady so that the state cannot end before it has begun.
                allReady = false;
            } else if (mStateTimer < riseDelay) {
                const VelbinEvent ev = {eVelbinEventButterflyGoes, me, terminal, s, 0, 3};
                gVelbinEvents.triggerEvent(ev, false);
                allReady = false;
            }
            break;
        case Butterfly::eFlyingToStack:
            allReady = false;
            if (mStateTimer >= riseDelay) {
                b.mTimer = 0.0f;
                b.mState = Butterfly::eCarrying;
                if (VelbinStackMgr::isIndex(b.mStack)) {
                    mStackMgr.stack(b.mStack).mSpeedMode = VelbinStack::eSpeedRising;
                }
            }
            break;
        case Butterfly::eCarrying:
            allReady = false;
            if (VelbinStackMgr::isIndex(b.mStack)) {
                VelbinStack& st = mStackMgr.stack(b.mStack);
                // The early build rises at the stack's own speed, so a longer path takes longer.
                st.mHeight += (isEarlyRevision() ? getBaseSpeed(st.mSpeedMode) : pathLength / kBonusRiseTime) * dt;
                if (st.mHeight >= pathLength) {
                    // The stack is landed on the platform above first, and the butterfly is told
                    // to let go afterwards. While it flies back, the default case keeps the state
                    // from ending.
                    platform->levelBonusTransferToPrevAirspaceAndLand(b.mStack);
                    const VelbinEvent ev = {eVelbinEventButterflyLetsGo, me, above, s, 0, 3};
                    gVelbinEvents.triggerEvent(ev, false);
                }
            }
            break;
        default:
            allReady = false;
            break;
        }
    }
    if (allReady) {
        setState(eBonusPlaying);
    }
}

void VelbinTower::updateBonusPlaying(float dt) {
    const int terminalIdx = mNumPlatforms - 1;
    const int aboveIdx = mNumPlatforms - 2;
    const VelbinPlatform* above = getPlatform(aboveIdx);
    const VelbinPlatform* terminal = getPlatform(terminalIdx);
    if (!above || !terminal) {
        return;
    }
    const int me = getLocalPlayerIndex();
    const int slots = mStage.mNumSlots;
    mBonusDropTimer -= dt;
    for (int s = 0; s < slots; ++s) {
        const int i = above->mLandedStacks[s];
        if (VelbinStackMgr::isIndex(i)) {
            VelbinStack& st = mStackMgr.stack(i);
            // A stack above zero moves with the fall speed until it is no longer above it. The
            // height is tested before the step, so the last step may end slightly below zero.
            if (st.mState == VelbinStack::eStackLanded && st.mHeight > 0.0f) {
                st.mHeight += dt * mStage.mFallSpeed;
            }
        }
    }
    // One roll is made per shot, once less than half the delay is left. With five slots the limit
    // is 100 / 5 = 20, so roughly four rolls in five ask the platform to turn.
    if (mBonusDropTimer < 0.5f * mStage.mBonusDropDelay && !mBonusShotRolled) {
        const int r = iRand(0, 100);
        if (slots > 0 && r > 100 / slots) {
            const VelbinEvent ev = {eVelbinEventRandomPlatformTurn, me, aboveIdx, 0, 0, 2};
            gVelbinEvents.triggerEvent(ev, false);
        }
        mBonusShotRolled = true;
    }
    // A shot that falls due during a turn waits for the turn to end. The timer is then set to the
    // full delay, so the lateness is not made up on the next shot.
    if (mBonusDropTimer <= 0.0f && !above->mNotchAspect.mRotating) {
        mBonusDropTimer = mStage.mBonusDropDelay;
        mBonusShotRolled = false;
        int s = 0;
        for (int draw = 0; draw < kBonusSlotDraws; ++draw) {
            s = iRand(0, slots - 1);
            if (s >= 0 && s < slots && above->mLandedStacks[s] != -1) {
                break;
            }
        }
        // If all the draws hit empty slots, the last one is passed on and shootBonusShape returns
        // without a shot.
        shootBonusShape(PlatformSlot(s));
    }
    if (terminal->getNumLandedShapes() > 0) {
        const VelbinEvent ev = {eVelbinEventPostGameTick, me, terminalIdx, 0, 0, 2};
        gVelbinEvents.triggerEvent(ev, false);
    }
    const VelbinPlatform* inPlay = curPlatform();
    // An empty platform above is not enough: shapes still in the air can yet be caught or lost,
    // and the results must count them.
    if (above->getNumLandedShapes() == 0 && (!inPlay || inPlay->getNumMidAirShapes() == 0)) {
        setState(eBonusResults);
    }
}

void VelbinTower::shootBonusShape(PlatformSlot slot) {
    const int aboveIdx = mNumPlatforms - 2;
    VelbinPlatform* above = getPlatform(aboveIdx);
    VelbinPlatform* inPlay = curPlatform();
    if (!above || !inPlay || slot.val() < 0 || slot.val() >= mStage.mNumSlots) {
        return;
    }
    // Landed stacks are kept by slot, which turns with the platform, but falling ones by column.
    // The slot is converted now, so the new stack falls below where the slot stands at this
    // moment.
    const RadialPos rp = ConvertToRP(slot, above);
    const int old = above->mLandedStacks[slot.val()];
    if (!VelbinStackMgr::isIndex(old)) {
        return;
    }
    const int n = mStage.mBonusStackSize;
    VelbinStack& oldStack = mStackMgr.stack(old);
    // The last shot takes the whole stack through the trapdoor. With 12 shapes and 5 to a shot,
    // two shots leave 7 and then 2, and the third opens the door.
    if (oldStack.mCount <= n) {
        const VelbinEvent ev = {eVelbinEventOpenTrapdoor, getLocalPlayerIndex(), aboveIdx, slot.val(), 0, 3};
        gVelbinEvents.triggerEvent(ev, true);
        return;
    }
    const auto clampCount = [](int c) { return c < 1 ? 1 : (c > 255 ? 255 : c); };
    oldStack.mCount = clampCount(oldStack.mCount - n);
    // The displayed count was not part of the test above and may be smaller than the real one, so
    // taking n away could bring it below 1 without the clamp.
    oldStack.mDisplayedCount = clampCount(oldStack.mDisplayedCount - n);
    const int i = mStackMgr.getNewStack();
    // With every record in play the manager hands back record 0, which may be the shot stack.
    if (!VelbinStackMgr::isIndex(i) || i == old) {
        return;
    }
    VelbinStack& fresh = mStackMgr.stack(i);
    VelbinStack& kept = mStackMgr.stack(old);
    fresh.mInUse = true;
    fresh.mState = VelbinStack::eStackFalling;
    fresh.mStateTime = 0.0f;
    fresh.mPlatform = mCurPlatformIdx;
    fresh.mRadialPos = rp.val();
    fresh.mShape = kept.mShape;
    fresh.mCount = fresh.mDisplayedCount = n;
    // Starts just inside the top of the path in play: a length of 50 gives 49.999.
    fresh.mHeight = inPlay->getShapePathLength(RadialPos(5)) - 0.001f;
    fresh.mSpeedMode = VelbinStack::eSpeedNormal;
    fresh.mHeld = false;
    // Lifting the kept stack by the thickness of the shapes removed leaves the rest where they
    // were, as if the lowest had gone. Five shapes of 0.5 lift it by 2.5; updateBonusPlaying then
    // lets it settle if it is above zero.
    kept.mHeight += GetShapeHeight(Velbin::EShape(kept.mShape), Velbin::EShapeSet(mShapeSet)) * float(n);
    // The record is filled in before it is handed over, so the platform receives a complete stack
    // with its own column and state.
    inPlay->addBonusLevelStackToAirspace(rp, i);
}
