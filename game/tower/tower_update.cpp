// The tower's frame update (see velbin_tower.h): every sub-system of the tower game in a fixed
// order, the play clock with its script events, the camera rail's ease, the shape-path marker,
// the meters that end a game, the emitter that rides with the camera, and the scripted ending.
#include "engine/game/game.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_game.h"
#include "game/core/velbin_stats.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"

#include <cmath>

namespace {

// Seconds between flips of mBlinkOn, so a full on-and-off cycle takes about 1.6 seconds.
constexpr float kBlinkPeriod = 0.8f;
constexpr float kSnap = 0.01f; // rail and marker positions this close land on their targets
constexpr float kMarkerRate = 6.0f;
constexpr float kMarkerUpSnap = 0.1f;
// The startup pulse reverses on crossing these two values and not on reaching its target, because
// an ease with a small rate times dt nears its target without landing on it.
constexpr float kPulseLow = 1.1f;
constexpr float kPulseHigh = 1.2f;

float updateClampTo(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

void raiseForPlayer(int type, int player) {
    const VelbinEvent ev = {type, player, 0, 0, 0, 1};
    gVelbinEvents.triggerEvent(ev, false);
}

} // namespace

// Moves x by the share rate times dt of the gap, and returns y itself once the step would reach or
// pass it. From 0 toward 10 at rate 6, a dt of 0.1 gives 6; a dt of 0.2 would give 12, so 10 comes
// back. A long frame therefore cannot overshoot.
float VelbinTower::approach(float x, float y, float rate, float dt) {
    if (x == y) {
        return x;
    }
    const float next = x * (1.0f - dt * rate) + y * dt * rate;
    if ((x < y && next >= y) || (x > y && next <= y)) {
        return y;
    }
    return next;
}

// The pause is read once here, so a pause that begins during this call takes effect on the next
// frame, while mState is read afresh at each test. The steps outside the pause checks, such as the
// rail, the platforms and the marker, are called on paused frames too.
void VelbinTower::update(float dt) {
    const bool paused = isGameplayPaused();
    const int me = getLocalPlayerIndex();
    const int mode = gGame->getGameMode();

    updateMiddleOfGameSAs(dt);
    if (mState == eTowerStartup) {
        updateStartupPulse(dt);
    }
    if (gGame->isDebugFlagSet(eDebugFlagInstaWin)) {
        raiseForPlayer(eVelbinEventInstaWin, 0);
    }
    if (gGame->isDebugFlagSet(eDebugFlagInstaLose)) {
        raiseForPlayer(eVelbinEventInstaLose, 0);
    }
    if (curStateisActivePlayState() && !paused) {
        // Every frame past the par time tells the script, not only the first.
        if (mStage.mParTime - mPlayTime <= 0.0f) {
            callEventCommandPassingThis(mParTimeExpired);
        }
        // Adding dt below moves the clock off zero, which is what keeps the start event from being
        // raised again on the next frame.
        if (mPlayTime <= 0.0f) {
            mMusic.setEvolvedPercentage(20);
            callEventCommandPassingThis(mGameplayStarted);
        }
        mPlayTime += dt;
    }
    // The two race towers share the statistics: only the first controller's tower clears them.
    if (mode != 3 || me == gGame->getFirstPlayerController()) {
        gVelbinStats.clearPerFrameStats();
    }
    if (!paused) {
        mChute.update(dt);
        mBlinkTimer += dt;
        if (mBlinkTimer > kBlinkPeriod) {
            mBlinkTimer = 0.0f;
            mBlinkOn = mBlinkOn ? 0 : 1;
        }
    }
    // In these end states the rail leaves mViewPos and mViewOrient as they are.
    if (mState != ePostGameWinWaitToSink && mState != ePostGameWinFallToDeath &&
        mState != ePostGameLostWaitForCollapse && mState != ePostGameWinIdle) {
        updateCamRail(dt);
    }
    if (gGame->isDebugFlagSet(eDebugFlagUseShapeCam)) {
        updateShapeCamera(dt);
    }
    if (!paused) {
        scanForBlockersAndAssignToAirspaces();
        mStackMgr.update(dt);
    }
    for (int i = 0; i < mNumPlatforms; ++i) {
        if (mPlatforms[i]) {
            mPlatforms[i]->update(dt);
        }
    }
    if (!paused) {
        updateState(dt);
    }
    if (mAIEnabled) {
        mAIController.update(dt);
    }
    findSelectedPlatform();
    updateShapePathMarker(dt);
    updateSlotSelectionRings(dt);
    updateShapePaths(dt);
    updateTimerTriggers(dt);
    mPhysicsObjectPool.update();
    if (!paused) {
        updateButterflies(dt);
        updatePibbet(dt);
        updateAttacks(dt);
        updateRacePos(dt);
        if (mode == 3) {
            // A race tower records its present progress under its own player, so the figure can
            // fall again; the other modes keep the best percentage reached, under player -1. The
            // cast cuts fractions: 0.756 becomes 75.
            gVelbinStats.setStat(eStatRaceProgress, int(100.0f * mRaceProgress), me);
            updateChargeBarState(dt);
        } else {
            const int progress = int(100.0f * mRaceProgress);
            if (progress > mBestProgressPercent) {
                mBestProgressPercent = progress;
            }
            gVelbinStats.setStat(eStatBestProgress, mBestProgressPercent, -1);
        }
        updateMeters(dt);
    }
    updateInputModelCollision(dt);
    placeAtCurrentView(mPlayerCameraEffect.get());
    mNetWaitTime += dt;
    // allowHammerThrow refuses while this is set, so a claim bars hammers until the end of the
    // next update and must be made again each frame to last.
    mPointerClaimed = false;
    updateAlternateResult(dt);
}

void VelbinTower::updateStartupPulse(float dt) {
    mStartupPulse = updateClampTo(approach(mStartupPulse, mStartupPulseTarget, mStartupPulseRate, dt), mStartupPulseMin,
                                  mStartupPulseMax);
    if (mStartupPulse >= kPulseHigh) {
        mStartupPulseTarget = mStartupPulseMin;
    } else if (mStartupPulse <= kPulseLow) {
        mStartupPulseTarget = mStartupPulseMax;
    }
}

void VelbinTower::updateCamRail(float dt) {
    const bool returning = mState == eReturningToChuteFromRising || mState == eReturningToChute;
    // The distance from the rail's zero at which the return hands over to the standard rail. A
    // return speed of -1.5 gives 0.5; speeds above -0.3 give the floor of 0.1.
    if (returning && std::fabs(mCamRailPos) < updateClampTo(-0.33333334f * mReturnCamSpeed, 0.1f, 1.0f)) {
        switchCamRail(eStandardRail, 1);
    }
    const float speed = returning ? mReturnCamSpeed : mCamSpeed;
    // Read after the possible switch above, so that the target belongs to the rail now in use.
    const float t = getCurRailTargetPos();
    if (mCamRailPos > t - kSnap && mCamRailPos < t + kSnap) {
        mCamRailPos = t;
    } else {
        mCamRailPos = mCamRailPos * (1.0f - dt * speed) + t * dt * speed;
    }
    getCurRailView(mViewPos, mViewOrient);
}

// The marker's place is kept as a distance from the far end of the whole path. With three
// platforms of length 10 and index 0 visible, the target is 30 - 10 = 20. The distance eases
// there, then a walk from platform 0 finds the one that holds it.
void VelbinTower::updateShapePathMarker(float dt) {
    const float total = mTotalShapePathLength;
    float above = 0.0f;
    for (int i = 0; i <= mVisiblePlatformIdx && i < mNumPlatforms; ++i) {
        above += mPlatforms[i]->getShapePathLength(RadialPos(5));
    }
    const float target = total - above;
    float& d = mShapePathMarkerDist;
    if (d > target - kSnap && d < target + kSnap) {
        d = target;
    } else {
        d = d * (1.0f - kMarkerRate * dt) + target * kMarkerRate * dt;
    }
    float sum = 0.0f;
    for (int i = 0; i < mNumPlatforms; ++i) {
        const VelbinPlatform* platform = mPlatforms[i];
        sum += platform->getShapePathLength(RadialPos(5));
        // Path left beyond this platform. The small margin gives a marker exactly on a boundary to
        // the earlier platform: at distance 20 in a path of 30, platform 0 has 19.999 left and is
        // chosen, where a plain 20 would pass it over.
        const float rest = total - sum - 0.001f;
        if (!(rest < d)) {
            continue;
        }
        // While the springboard is at work the marker takes the platform's own up direction at
        // once and keeps its last position.
        if (platform->mSpringboardState != 0) {
            mShapePathMarkerUp = platform->getCurUp();
        } else {
            CVector up;
            platform->getShapePathPosAndUp(RadialPos(5), d - rest, mShapePathMarkerPos, up);
            const CVector gap = up - mShapePathMarkerUp;
            if (gap.length() < kMarkerUpSnap) {
                mShapePathMarkerUp = up;
            } else {
                mShapePathMarkerUp = mShapePathMarkerUp + gap * (kMarkerRate * dt);
            }
        }
        // Blending two unit vectors shortens the result, so it is brought back to unit length; a
        // zero vector has no direction and is left alone.
        if (mShapePathMarkerUp.length() > 0.0f) {
            mShapePathMarkerUp.normalize();
        }
        break;
    }
}

void VelbinTower::updateMeters(float dt) {
    const int me = getLocalPlayerIndex();
    const float toLose = float(mStage.mNumShapesToLose);
    float lost = 0.0f;
    if (gGame->getGameMode() == 3) {
        lost = float(gVelbinStats.getStat(eStatShapesLost, me));
    } else {
        lost = float(gVelbinStats.getStat(eStatShapesLostAllPlayers, me)) -
               float(gVelbinStats.getStat(eStatShapesDumpedFromNet, -1));
    }
    // Runs from 0 to 1, whereas mNettedMeter runs from 0 to 100 and fills at twice the losing
    // count. With 10 to lose, 4 lost gives 0.4 and 4 netted gives 20. The clamp also holds a
    // negative difference at zero.
    mLoseMeter = updateClampTo(lost / toLose, 0.0f, 1.0f);
    int netted = 0;
    for (int player = 0; player < kMaxControllers; ++player) {
        netted += gVelbinStats.getStat(eStatShapesInNet, player);
    }
    mNettedMeter = 100.0f * updateClampTo(0.5f * float(netted) / toLose, 0.0f, 1.0f);
    mNettedMeterShown = approach(mNettedMeterShown, mNettedMeter, mNettedMeterShownRate, dt);
    mLoseMeterShown = approach(mLoseMeterShown, mLoseMeter, mLoseMeterShownRate, dt);
}

// Fires once, on the frame the delay runs out; after that the spent delay makes each call return
// early. A delay that starts at zero raises nothing. mAlternateResult stays set, and allowEvent
// relies on that to let a scripted win through while the chute still has shapes.
void VelbinTower::updateAlternateResult(float dt) {
    if ((mAlternateResult != eAlternateWin && mAlternateResult != eAlternateLose) || mAlternateResultDelay <= 0.0f) {
        return;
    }
    mAlternateResultDelay -= dt;
    if (mAlternateResultDelay <= 0.0f) {
        raiseForPlayer(mAlternateResult == eAlternateWin ? eVelbinEventLevelWon : eVelbinEventLevelLost,
                       getLocalPlayerIndex());
    }
}
