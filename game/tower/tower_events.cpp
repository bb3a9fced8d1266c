// The tower's reaction to the game events every listener allowed (see velbin_tower.h): the moves
// between its states, the chute's reloads and spawns, the per-player statistics, turn and drop
// requests, the butterflies' orders, creatures, hammer throws, the race attack, and the ends of
// the level. Events raised here are delivered whole, this tower included, before the handler
// goes on.
#include "engine/game/game.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/random.h"
#include "engine/ground/os/revision.h"
#include "engine/media/effects/flarion.h"
#include "game/core/asset_sets.h"
#include "game/core/nettable_pool.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_game.h"
#include "game/core/velbin_input.h"
#include "game/core/velbin_stats.h"
#include "game/screens/tower_hud_screen.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"

namespace {

constexpr int kNoRing = 5;
constexpr float kChargeFull = 0.99f;
constexpr int kChargeBarFiring = 3;
constexpr int kFirstHammerLevel = 20;
constexpr float kHammerStartDistance = 15.0f;
constexpr float kHammerSpeed = 125.0f;
constexpr float kHammerNoModelTime = 0.7f;

void raise(int type, int player, int p0 = 0, int p1 = 0, int p2 = 0, int fieldCount = 1) {
    const VelbinEvent ev = {type, player, p0, p1, p2, uint8_t(fieldCount)};
    gVelbinEvents.triggerEvent(ev, false);
}

bool isControlEvent(int type) {
    return type == eVelbinEventTurnPlatformInPlay || type == eVelbinEventDropRequest ||
           (type >= eVelbinEventThrowHammer && type <= eVelbinEventAction6Pressed);
}

// Whole seconds, rounded, as minutes and seconds.
void splitResultTime(float seconds, VelbinTower::ResultTime& out) {
    const int whole = int(seconds + 0.5f);
    out.mMinutes = whole / 60;
    out.mSeconds = whole % 60;
}

} // namespace

void VelbinTower::doEvent(const VelbinEvent& ev) {
    if (ev.type < 0 || ev.type > eVelbinEventAction6Pressed) {
        return;
    }
    const int me = getLocalPlayerIndex();
    const int mode = gGame->getGameMode();
    if (isControlEvent(ev.type) && mState == eTowerStartup) {
        return;
    }
    if (mode == 3 && ev.player != me) {
        return;
    }
    const bool bonus = isInBonusLevelState();

    switch (ev.type) {
    case eVelbinEventChuteSpawnTick:
        mChute.spawnStack();
        break;
    case eVelbinEventChuteDroppedStack:
        gVelbinStats.incStat(eStatStacksDropped, 1, -1);
        gVelbinStats.incStat(eStatShapesDropped, mChute.mInitalStackSize, -1);
        break;
    case eVelbinEventOpenTrapdoor:
        if (!bonus) {
            setState(eDropping);
        }
        break;
    case eVelbinEventStackDroppedThrough:
        if (!bonus && VelbinStackMgr::isIndex(ev.p0)) {
            gVelbinStats.incStat(eStatShapesThroughTrapdoor, mStackMgr.stack(ev.p0).mCount, me);
            gVelbinStats.incStat(eStatStacksThroughTrapdoor, 1, me);
            gVelbinStats.incStat(eStatStacksThroughTrapdoorThisFrame, 1, me);
        }
        break;
    case eVelbinEventPrepareTrapdoors:
        setState(ePrepareTrapdoors);
        break;
    case eVelbinEventOpenTrapdoors:
        setState(eActivateTrapdoors);
        break;
    case eVelbinEventStartDropping:
        setState(eDropping);
        break;
    case eVelbinEventReturnToChute:
        returnToChute();
        break;
    case eVelbinEventReloadChute:
        mChute.reload();
        setState(eChuteActive);
        break;
    case eVelbinEventShapeLost:
        shapeLost(ev);
        break;
    case eVelbinEventLevelWon:
        debugPrintf("\n\n **** PlayTime = %f, Shapes Lost = %i **** \n\n", mPlayTime,
                    gVelbinStats.getStat(eStatShapesLost, me));
        splitResultTime(mPlayTime, mResultTime[me & 3]);
        setState(mode != 3 && hasBonusLevel() ? eBonusPrep : ePostGameWinWaitToSink);
        break;
    case eVelbinEventLevelLost:
        // A player loses once.
        if (gVelbinStats.getStat(eStatHasLost, me) != 0) {
            break;
        }
        gVelbinStats.setStat(eStatHasLost, 1, me);
        if (isEarlyRevision()) {
            stopLevelMusicAtEnd();
        }
        splitResultTime(mStartupTimer, mResultTime[me & 3]);
        raise(eVelbinEventTowerCollapses, me);
        setState(ePostGameLostWaitForCollapse);
        break;
    case eVelbinEventStackLanded:
        stackLanded(ev);
        break;
    case eVelbinEventGameplayStarts:
        for (int i = 0; i < mNumPlatforms; ++i) {
            raise(eVelbinEventRandomPlatformTurn, me, i, 0, 0, 2);
            for (int s = 0; s < mStage.mNumSlots; ++s) {
                const int creatures = mPlatforms[i] ? mPlatforms[i]->getNumStartingPibbetOnSlot(PlatformSlot(s)) : 0;
                for (int k = 0; k < creatures; ++k) {
                    raise(eVelbinEventPlaceCreature, me, i, s, 0, 3);
                }
            }
        }
        if (!(mode == 3 && isSecondRaceTower())) {
            startLevelMusic();
        }
        break;
    case eVelbinEventShapeKindComplete:
        if (VelbinTowerHudScreen* hud = towerHudOverlay()) {
            hud->mBonusStageHUD.triggerShapesComplete(Velbin::EShape(ev.p0), Velbin::EShapeSet(ev.p1));
        }
        mChute.doneWithShape(Velbin::EShape(ev.p0), Velbin::EShapeSet(ev.p1));
        if (mChute.getNumShapeTypesLeft() > 0) {
            break;
        }
        if (mode == 3) {
            mRaceChuteEmpty = true;
        } else if (mAlternateHUDType == 0 || mAlternateHUDType == 4) {
            raise(eVelbinEventLevelWon, me);
        }
        callEventCommandPassingThis(mLevelWon);
        break;
    case eVelbinEventTurnPlatformInPlay:
        turnRequest(ev);
        break;
    case eVelbinEventDropRequest:
        if (ev.player != me) {
            break;
        }
        fireSATrigger(2);
        if (mState == eChuteActive || mState == eDropping || mState == eBonusPlaying) {
            raise(eVelbinEventPlatformDropRequest, me, mCurPlatformIdx, 0, 0, 2);
        } else if (mState == eRising) {
            raise(eVelbinEventPlatformDropRequest, me, mCurPlatformIdx + 1, 0, 0, 2);
        }
        break;
    case eVelbinEventPlatformInPlayChanged:
        if (mState != eRising) {
            // The early build passes the turn at once, not once the trapdoors have opened.
            if (!isEarlyRevision()) {
                mToggleOnPlatformChange = true;
            } else if (canTogglePlayer()) {
                togglePlayer();
            }
        }
        break;
    case eVelbinEventStartRising:
        if (gVelbinStats.getStat(eStatRandomTurnsThisFrame, -1) == 0) {
            for (int i = 0; i < mNumPlatforms; ++i) {
                raise(eVelbinEventRandomPlatformTurn, me, i, 0, 0, 2);
            }
        }
        setState(eSwitchToRising);
        switchCamRail(eSwitchToRisingRail, mCurPlatformIdx);
        break;
    case eVelbinEventStackLiftedBack:
        if (!bonus) {
            gVelbinStats.incStat(eStatStacksLiftedBack, 1, me);
            gVelbinStats.incStat(eStatStacksLiftedBackThisFrame, 1, me);
            gVelbinStats.incStat(eStatStacksLiftedBackAllPlayersThisFrame, 1, -1);
        }
        break;
    case eVelbinEventEndRising:
        raise(eVelbinEventReturnToChute, me, mCurPlatformIdx, 0, 0, 2);
        break;
    case eVelbinEventStackMovedUp:
        gVelbinStats.incStat(eStatStacksMovedUp, 1, me);
        gVelbinStats.incStat(eStatStacksMovedUpThisFrame, 1, me);
        break;
    case eVelbinEventStackMovedDown:
        gVelbinStats.incStat(eStatStacksMovedDown, 1, me);
        gVelbinStats.incStat(eStatStacksMovedDownThisFrame, 1, me);
        break;
    case eVelbinEventRisingStackLanded:
        gVelbinStats.incStat(eStatRisingStacksLanded, 1, me);
        gVelbinStats.incStat(eStatRisingStacksLandedThisFrame, 1, me);
        break;
    case eVelbinEventButterflyGoes:
        if (ev.p1 >= 0 && ev.p1 < kNumButterflies) {
            const VelbinPlatform* platform = getPlatform(ev.p0);
            Butterfly& b = mButterflies[ev.p1];
            b.mState = Butterfly::eFlyingToStack;
            b.mTimer = 0.0f;
            b.mStack = platform ? platform->mClosestStacks[ev.p1].mStack : -1;
            b.mPlatform = ev.p0;
        }
        break;
    case eVelbinEventButterflyLetsGo:
        if (ev.p1 >= 0 && ev.p1 < kNumButterflies) {
            Butterfly& b = mButterflies[ev.p1];
            b.mState = Butterfly::eFlyingBack;
            b.mTimer = 0.0f;
            b.mStack = -1;
            b.mPlatform = ev.p0;
            b.mStart = b.mPosition;
        }
        break;
    case eVelbinEventPlaceCreature:
        placeCreature(ev);
        break;
    case eVelbinEventCreatureKnockedOff:
        knockOffTopCreature(ev);
        break;
    case eVelbinEventQueueCreatureAttack:
        addToAttackQueue(ev.p0, PlatformSlot(ev.p1));
        break;
    case eVelbinEventAfterCollapse:
        afterCollapse();
        break;
    case eVelbinEventInstaWin:
    case eVelbinEventInstaLose:
        // Only the early build answers the debug flags' events.
        if (isEarlyRevision()) {
            endLevelAtOnce(ev.type == eVelbinEventInstaWin);
        }
        break;
    case eVelbinEventFireRaceAttack:
        if (mode == 3) {
            fireRaceAttack();
        }
        break;
    case eVelbinEventThrowHammer:
        throwHammer(ev.player);
        break;
    case eVelbinEventPrimaryActionPressed:
        hammerControl(ev);
        break;
    case eVelbinEventTowerCollapses:
        towerCollapse();
        VelbinGameTypeAssets::playSound(TowerGameTypeAsset::Sound::TowerCollapse);
        VelbinGameTypeAssets::playSound(TowerGameTypeAsset::Sound::LoseStage);
        raise(eVelbinEventAfterCollapse, me);
        break;
    case eVelbinEventLoseMeterFull:
        if (mode == 3) {
            if (!gGame->isDebugFlagSet(eDebugFlagUseInfiniplay)) {
                mRaceLost = true;
            }
        } else if (mAlternateHUDType == 0 || mAlternateHUDType == 4) {
            raise(eVelbinEventLevelLost, me);
        }
        break;
    case eVelbinEventAltActionPressed:
    case eVelbinEventAction6Pressed:
        turnControl(ev);
        break;
    case eVelbinEventDownActionPressed:
    case eVelbinEventAction5Pressed:
        if (!isGameScreenPaused()) {
            raise(eVelbinEventDropRequest, ev.player);
        }
        break;
    default:
        break;
    }
}

void VelbinTower::returnToChute() {
    const int me = getLocalPlayerIndex();
    bool nettable = gGame->getGameMode() != 3 && gNettableObjectPool.isObjectTypeInPool(eNettableShape);
    callEventCommandPassingThis(mAboutToReturnToChute);
    const bool fromRising = gVelbinStats.getStat(eStatRisingStacksLandedThisFrame, me) != 0 || mState == eRising;
    if (isEarlyRevision()) {
        // The early build waits after a rise too, and a second return while waiting ends the wait.
        if (mState == eWaitForNetObjects) {
            nettable = false;
        }
    } else if (fromRising) {
        nettable = false;
    }
    if (nettable) {
        mNetWaitTime = 0.0f;
        mNetWaitFromRising = isEarlyRevision() && fromRising;
        setState(eWaitForNetObjects);
        return;
    }
    setState(fromRising ? eReturningToChuteFromRising : eReturningToChute);
    switchCamRail(fromRising ? eReturnFromButterflyRail : eReturnRail, mCurPlatformIdx);
    for (int i = 0; i < mNumPlatforms; ++i) {
        raise(eVelbinEventRandomPlatformTurn, me, i, 0, 0, 2);
    }
    for (int s = 0; s < mStage.mNumSlots && s < kNumSlotRecords; ++s) {
        mSlotRecords[s].mActive = false;
        mSlotRecords[s].mRadialPos = kNoRing;
        mSlotRecords[s].mUp = CVector(0.0f, 1.0f, 0.0f);
    }
}

void VelbinTower::shapeLost(const VelbinEvent& ev) {
    const int me = getLocalPlayerIndex();
    if (isInBonusLevelState()) {
        gVelbinStats.incStat(eStatBonusShapesLost, 1, me);
    } else {
        gVelbinStats.incStat(eStatShapesLost, 1, me);
        gVelbinStats.incStat(eStatShapesLostAllPlayers, 1, -1);
        gVelbinStats.incStat(eStatShapesLostThisFrame, 1, me);
        gVelbinStats.incStat(eStatShapesLostAllPlayersThisFrame, 1, -1);
    }
    // The meter as the last update left it: the level is lost on the first shape lost after it
    // filled.
    if (mLoseMeter >= 1.0f && !mAIEnabled) {
        raise(eVelbinEventLoseMeterFull, me);
    }
    if (ev.p2 == 1) {
        const int draw = iRand(0, 100);
        if (draw < mStage.mPibbetJumpOdds && mStage.mPibbetJumpOdds >= 1) {
            raise(eVelbinEventQueueCreatureAttack, me, ev.p0, ev.p1, 0, 3);
        }
    }
    VelbinGameTypeAssets::playSound(TowerGameTypeAsset::Sound::ShapeBounce);
    if (gGame->getGameMode() == 2) {
        const VelbinPlatform* current = curPlatform();
        if (!isEarlyRevision()) {
            mToggleOnShapeLost = true;
        } else if (current && !current->anyMidAirShapes()) {
            togglePlayer();
        }
    }
}

void VelbinTower::stackLanded(const VelbinEvent& ev) {
    if (!VelbinStackMgr::isIndex(ev.p0)) {
        return;
    }
    const int me = getLocalPlayerIndex();
    const VelbinStack& st = mStackMgr.stack(ev.p0);
    VelbinPlatform* platform = getPlatform(st.mPlatform);
    // The slot is the event's: a stack that merged into the one on the slot keeps the radial
    // position it fell in.
    if (platform && gFlarion && ev.p2 >= 0 && ev.p2 < platform->numSlots()) {
        gFlarion->startEffect(VelbinEnvironmentAssets::getEffectName(EnvironmentAsset::Effect::PlatformHit),
                              platform->getCurPlatformSlotPos(PlatformSlot(ev.p2)), platform->orient);
    }
    if (isInBonusLevelState()) {
        VelbinPlatform* last = getPlatform(mNumPlatforms - 1);
        if (platform && platform == last) {
            gVelbinStats.incStat(eStatBonusShapesLanded, st.mCount, me);
            if (st.mState != VelbinStack::eStackFallingToDeath) {
                last->dropAllLandedStacksToDeath();
            }
        }
        return;
    }
    const bool chute = platform && platform->getType() == VelbinPlatform::eChute;
    gVelbinStats.incStat(eStatShapesLanded, st.mCount, me);
    if (!chute) {
        gVelbinStats.incStat(eStatScore, 30 * st.mCount, me);
    }
    gVelbinStats.incStat(eStatStacksLanded, 1, me);
    gVelbinStats.incStat(eStatStacksLandedThisFrame, 1, me);
    if (chute) {
        return;
    }
    gVelbinStats.incStat(eStatStacksLandedAllPlayersThisFrame, 1, -1);
    if (getMPBarChargeVal() < kChargeFull) {
        gVelbinStats.incStat(eStatRaceCharge, 1, me);
    }
}

void VelbinTower::turnRequest(const VelbinEvent& ev) {
    const int me = getLocalPlayerIndex();
    const VelbinPlatform* current = curPlatform();
    if (mPauseCount > 0 || (current && current->mTwistLock) || ev.player != me) {
        return;
    }
    gVelbinStats.incStat(ev.p0 < 0 ? eStatTurnsLeft : eStatTurnsRight, 1, ev.player);
    if (gVelbinStats.getStat(eStatTurnsLeft, ev.player) >= 1 && gVelbinStats.getStat(eStatTurnsRight, ev.player) >= 1) {
        fireSATrigger(1);
    }
    raise(eVelbinEventTurnPlatformByNotches, me, mCurPlatformIdx, ev.p0, 1, 4);
    if (mVisiblePlatformIdx != mCurPlatformIdx) {
        raise(eVelbinEventTurnPlatformByNotches, me, mVisiblePlatformIdx, ev.p0, 1, 4);
    }
}

void VelbinTower::turnControl(const VelbinEvent& ev) {
    int direction = ev.type == eVelbinEventAltActionPressed ? 1 : -1;
    if (gVelbinInput && ev.player >= 0 && ev.player < VelbinInput::kPlayers && gVelbinInput->mInvertTurn[ev.player]) {
        direction = -direction;
    }
    raise(eVelbinEventTurnPlatformInPlay, ev.player, direction, 0, 0, 2);
    // A shooter the player spins turns with the platform under it.
    VelbinPlatform* current = curPlatform();
    const VelbinPlatform* above = current ? current->getPrevPlat() : nullptr;
    if (mPauseCount == 0 && above && above != current && above->mIsShooter && above->mPlayerSpinsShooter &&
        !above->mTwistLock && current->tryToRotateMidAirShapesForShooter(direction)) {
        raise(eVelbinEventTurnPlatformByNotches, getLocalPlayerIndex(), mCurPlatformIdx - 1, direction, 1, 4);
    }
}

void VelbinTower::hammerControl(const VelbinEvent& ev) {
    if (isGameScreenPaused()) {
        return;
    }
    if (gGame->getGameMode() == 3) {
        raise(eVelbinEventFireRaceAttack, ev.player);
        return;
    }
    if ((gVelbinInput && gVelbinInput->isHandBusy(ev.player)) || mPointerClaimed) {
        return;
    }
    raise(eVelbinEventThrowHammer, gGame->getPlayerIndexWithController(ev.player));
}

void VelbinTower::fireRaceAttack() {
    const int me = getLocalPlayerIndex();
    VelbinGameTypeAssets::playSound(TowerGameTypeAsset::Sound::HammerThrow);
    gVelbinStats.setStat(eStatRaceCharge, 0, me);
    gVelbinStats.incStat(eStatRaceAttacksFired, 1, me);
    mChargeBarState = kChargeBarFiring;
    mChargeBarTimer = 0.0f;
}

void VelbinTower::throwHammer(int player) {
    const int mode = gGame->getGameMode();
    // Before the hammer's level the early build holds back the first player only, in every mode.
    const bool early = isEarlyRevision();
    if ((early ? player == gGame->getFirstPlayerController() : mode != 2) &&
        gGame->getCurrentLevelIndex() < kFirstHammerLevel) {
        return;
    }
    if (mDisableHammer || mPointerClaimed || player < 0 || player >= kMaxControllers) {
        return;
    }
    const int controller = gGame->getControllerIndexWithPlayer(player);
    if (gVelbinInput && gVelbinInput->isHandBusy(controller)) {
        return;
    }
    if ((player != gGame->getFirstPlayerController() && !mEveryoneCanThrowHammers) || mHammersAvailable[player] <= 0) {
        return;
    }
    VelbinGameTypeAssets::playSound(TowerGameTypeAsset::Sound::HammerThrow);
    CVector origin(0.0f, 0.0f, 0.0f);
    CVector direction(0.0f, 0.0f, 1.0f);
    if (gVelbinInput) {
        gVelbinInput->mHammerTimer[player] = kHammerNoModelTime;
        gVelbinInput->getPointerRay(origin, direction, player);
    }
    ThrowingHammer hammer;
    hammer.mPos = origin + direction * kHammerStartDistance;
    hammer.mHead = hammer.mPos;
    hammer.mVel = direction * kHammerSpeed;
    hammer.mPlayer = player;
    hammer.mSteerable = true;
    hammer.mOrientation = thrownHammerOrientation(direction, player);
    hammer.mSpin = CQuat(1.0f, 0.0f, 0.0f, 0.0f);
    mThrownHammers.add(hammer);
    --mHammersAvailable[player];
    gVelbinStats.incStat(eStatHammersThrown, 1, player);
}
