// The tower's rule book (see velbin_tower.h): whether the chute may fire, a platform turn or drop,
// the return to the chute, a creature, a hammer or the end of a level may happen now. Most rules
// look only at the state; events not named here are allowed.
#include "engine/game/game.h"
#include "engine/ground/os/revision.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_input.h"
#include "game/core/velbin_stats.h"
#include "game/screens/screen_mgr.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"

namespace {

constexpr int kVetoRaceGameMode = 3;
constexpr int kLastRuledEvent = eVelbinEventShake;
constexpr int kChargeBarFull = 2;

bool isAlternateHUD(int hudType) {
    return !(hudType == 0 || hudType == 4);
}

// The overlay shown is one of the screens on which no hammer flies.
bool overlayBarsHammers() {
    const int overlay = gVelbinScreenMgr ? gVelbinScreenMgr->getOverlayType() : 0;
    return overlay == eScrPlatformPause || overlay == eScrTowerResults || overlay == eScrLMPRResults;
}

} // namespace

void VelbinTower::resetVetoVars() {
    mSATriggerIndex = kNoSATriggerFired;
    mSATriggerTimer = 0.0f;
    mChargeBarState = 0;
    mChargeBarTimer = 0.0f;
    mAttackCharacter.resetVars(this);
}

bool VelbinTower::anyMidAirShapesExcept(int skipA, int skipB) const {
    for (int i = 0; i < mNumPlatforms; ++i) {
        if (i != skipA && i != skipB && mPlatforms[i] && mPlatforms[i]->anyMidAirShapes()) {
            return true;
        }
    }
    return false;
}

bool VelbinTower::allowEvent(const VelbinEvent& ev) {
    if (gGame->getGameMode() == kVetoRaceGameMode && ev.player != getLocalPlayerIndex()) {
        return true; // the other race tower judges its own player's events
    }
    if (ev.type > kLastRuledEvent) {
        return true;
    }
    const VelbinPlatform* current = curPlatform();
    switch (ev.type) {
    case eVelbinEventChuteSpawnTick:
        return allowChuteSpawn(ev);
    case eVelbinEventOpenTrapdoor:
        return mState != eChuteActive && !mChute.isActive();
    case eVelbinEventDropChuteStack:
        return mState == eChuteActive && ev.p0 == 0;
    case eVelbinEventPrepareTrapdoors:
    case eVelbinEventEndRising:
        return !anyMidAirShapesExcept();
    case eVelbinEventOpenTrapdoors:
        return allowActivateTrapdoors();
    case eVelbinEventStartDropping:
        return ev.p0 == 0 && !mChute.isActive();
    case eVelbinEventReturnToChute: {
        const bool returning = mState == eReturningToChuteFromRising || mState == eReturningToChute;
        const bool ended = mState >= ePostGameWinWaitToSink && mState <= ePostGameWinIdle;
        if (returning || ended || isInBonusLevelState() || anyMidAirShapesExcept()) {
            return false;
        }
        VelbinPlatform* platform = getPlatform(mCurPlatformIdx);
        return !platform || platform->allowedToReturnToChute();
    }
    case eVelbinEventReloadChute:
        return gVelbinStats.getStat(eStatStacksThroughTrapdoorThisFrame, getLocalPlayerIndex()) == 0;
    case eVelbinEventRandomPlatformTurn: {
        const VelbinPlatform* platform = getPlatform(ev.p0);
        return ev.p0 != mCurPlatformIdx && !(platform && platform->mTwistLock);
    }
    case eVelbinEventLevelWon:
        // A level is won by its chute running dry, unless a scripted ending or another HUD's
        // rules end it.
        return isAlternateHUD(mAlternateHUDType) || gGame->getGameMode() == kVetoRaceGameMode ||
               mAlternateResult != eAlternateNone || mChute.getNumShapeTypesLeft() == 0;
    case eVelbinEventLevelLost:
        return !gGame->isDebugFlagSet(eDebugFlagUseInfiniplay) &&
               gVelbinStats.getStat(eStatHasLost, getLocalPlayerIndex()) == 0;
    case eVelbinEventStackLanded:
        return mAlternateHUDType != 1 && mAlternateHUDType != 3;
    case eVelbinEventTurnPlatformInPlay:
        return !mIsInert && mPauseCount == 0 && mState != eTowerStartup && !(current && current->mTwistLock);
    case eVelbinEventDropRequest:
        return mState != eTowerStartup;
    case eVelbinEventTurnPlatformByNotches:
        return mState != ePrepareTrapdoors;
    case eVelbinEventReleaseRisingStacks:
        return mState == eRising;
    case eVelbinEventButterflyGoes:
        return !(ev.p1 >= 0 && ev.p1 < kNumButterflies && mButterflies[ev.p1].mState == Butterfly::eFlyingToStack);
    case eVelbinEventButterflyLetsGo:
        return !(ev.p1 >= 0 && ev.p1 < kNumButterflies && mButterflies[ev.p1].mState == Butterfly::eFlyingBack);
    case eVelbinEventPlaceCreature:
        return pibbetAllowedOnSlot(ev.p0, PlatformSlot(ev.p1));
    case eVelbinEventQueueCreatureAttack:
        // With bursts of two the chute's platform has no room for a creature's pile.
        return !isInBonusLevelState() && !(mChute.mStacksPerBurst >= 2 && ev.p0 == 1);
    case eVelbinEventAfterCollapse:
        return mCollapseOnLoss;
    case eVelbinEventFireRaceAttack:
        return allowRaceAttack(ev);
    case eVelbinEventThrowHammer:
        return allowHammerThrow(ev);
    case eVelbinEventAltActionPressed:
    case eVelbinEventPrimaryActionPressed:
    case eVelbinEventLeftActionPressed:
    case eVelbinEventDownActionPressed:
    case eVelbinEventRightActionPressed:
    case eVelbinEventUpActionPressed:
    case eVelbinEventAction6Pressed:
        return mState != eTowerStartup;
    case eVelbinEventShake:
        // The early build does not wait for the game screen's pause to come in.
        return mPauseCount == 0 && (isEarlyRevision() || !isGameScreenPaused()) && mState != eTowerStartup;
    default:
        return true;
    }
}

bool VelbinTower::allowChuteSpawn(const VelbinEvent& ev) const {
    // The chute fires only onto platform 1, and only while the rest of the tower is still.
    const VelbinPlatform* chute = getPlatform(0);
    return !mChuteHeld && mState == eChuteActive && mChute.isActive() && ev.p0 == 0 && chute &&
           chute->getType() == VelbinPlatform::eChute && mCurPlatformIdx == ev.p0 + 1 && mChute.canSpawnShapeNow() &&
           mChute.getNumShapeTypesLeft() > 0 && !anyMidAirShapesExcept(ev.p0, ev.p0 + 1);
}

bool VelbinTower::allowActivateTrapdoors() {
    if (mStackMgr.areAnyStacksMerging()) {
        return false;
    }
    VelbinPlatform* current = curPlatform();
    if (!current) {
        return true;
    }
    if (mStateTimer < current->mTDDelay) {
        return false;
    }
    // The neighbour turns to match on every ask that gets this far, whatever the answer.
    if (current->mRotToMatch != 0) {
        const int neighbour = current->mRotToMatch == 1 ? mCurPlatformIdx - 1 : mCurPlatformIdx + 1;
        const VelbinEvent match = {
            eVelbinEventTurnToNeighbour, getLocalPlayerIndex(), mCurPlatformIdx, neighbour, 0, 3};
        gVelbinEvents.triggerEvent(match, false);
    }
    if (current->isTurning() || current->isFlipping()) {
        return false;
    }
    if (current->mIsSpringBoard) {
        if (!current->isSpringboardTriggered()) {
            current->triggerSpringboard();
        }
        return !current->springboardRotatingIntoPos();
    }
    return true;
}

bool VelbinTower::allowRaceAttack(const VelbinEvent& ev) const {
    // The early build fires even while paused.
    const bool pauseBars = !isEarlyRevision() && (isGameScreenPaused() || isGameplayPaused());
    return mState != eTowerStartup && !pauseBars && curStateisActivePlayState() && ev.player == getLocalPlayerIndex() &&
           gGame->getGameMode() == kVetoRaceGameMode && mChargeBarState == kChargeBarFull;
}

bool VelbinTower::allowHammerThrow(const VelbinEvent& ev) const {
    if (mState == eTowerStartup || overlayBarsHammers() || mPointerClaimed || mDisableHammer) {
        return false;
    }
    if (gVelbinInput && gVelbinInput->isHandBusy(gGame->getControllerIndexWithPlayer(ev.player))) {
        return false;
    }
    // No hammer flies while the cinematic bars are coming in.
    return !(gGame->getCineBarsLinearT() > 0.0f);
}
