// The attacks on a tower and the race's charge bar (see velbin_tower.h): starting, holding and
// ending an attack, the next attack of the race's cycle, and the bar that fires it at the
// opponent's tower.
#include "engine/game/game.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/random.h"
#include "engine/ground/os/revision.h"
#include "game/core/game_modes.h"
#include "game/core/notch_rotation.h"
#include "game/core/velbin_stats.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"

namespace {

// Runs timed attacks on this tower and, in the race mode, the charge bar that sends attacks to the
// opponent. triggerAttack sets the kind, the timer and the platform aimed at; updateAttacks counts
// the timer down and takes back what the start set up. The bar reads its fill from the stats and
// steps through its states until launchRaceAttack picks the next kind and starts it on the other
// tower. The running kind is kept both in mCurAttack and in a stat, so the two must change
// together.
constexpr float kAttackSeconds = 5.0f;
constexpr float kAirMineSeconds = 12.0f;
// The threshold sits between the last partial charge and a full one: with a divisor of 9, 8
// charges give 0.889 and the bar keeps charging, while 9 give 1.
constexpr float kBarFull = 0.99f;
constexpr float kFiringSeconds = 0.3f;

// Charging, just full and full follow one another by themselves. Full is left only from outside
// updateChargeBarState; firing then leads through launch back to charging.
enum EChargeBarState : int32_t {
    eBarCharging = 0,
    eBarJustFull = 1,
    eBarFull = 2,
    eBarFiring = 3,
    eBarLaunch = 4,
};

float attacksClamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

} // namespace

int VelbinTower::chargeDivisor(int difficulty) {
    switch (difficulty) {
    case 0:
        return 9;
    case 2:
        return 5;
    default:
        return 7;
    }
}

float VelbinTower::getMPBarChargeVal() const {
    const float charge = float(gVelbinStats.getStat(eStatRaceCharge, getLocalPlayerIndex()));
    // The early build's bar fills on one charge, whatever the game setting.
    if (isEarlyRevision()) {
        return attacksClamp01(charge);
    }
    // Charges past the divisor hold at 1: with a divisor of 7, 3 charges give about 0.43 and 9
    // give 1.
    return attacksClamp01(charge / float(chargeDivisor(gGame->getDifficulty())));
}

VelbinTower::EMPAttack VelbinTower::getCurMPAttack() const {
    const int last = gVelbinStats.getStat(eStatLastRaceAttack, getLocalPlayerIndex());
    int next = last + 1;
    // After a screen scrub the plain next kind stands only if at least one slot of one platform
    // admits a pibbet; otherwise the cycle moves on to the anvil.
    if (last == eAttackScreenScrub) {
        bool anySlot = false;
        for (int p = 0; p < mNumPlatforms && !anySlot; ++p) {
            for (int s = 0; s < mStage.mNumSlots && !anySlot; ++s) {
                anySlot = pibbetAllowedOnSlot(p, PlatformSlot(s));
            }
        }
        if (!anySlot) {
            next = eAttackAnvil;
        }
    }
    if (next == eAttackColorSwap && mShapeSet != 0) {
        next = eAttackAirMine;
    }
    // The wrap goes to the screen scrub, not to 0, and comes last so that it also sees a kind
    // chosen by the skips above.
    if (next >= TowerDef::kNumMPAttacks) {
        next = eAttackScreenScrub;
    }
    return EMPAttack(next);
}

void VelbinTower::triggerAttack(EMPAttack kind) {
    // A running attack is not replaced or restarted; the new request is dropped.
    if (mCurAttack != eAttackNone) {
        return;
    }
    mCurAttack = kind;
    gVelbinStats.setStat(eStatRunningAttack, kind, getLocalPlayerIndex());
    // A run's log shows which tower each attack landed on.
    debugPrintf("%s: attack %d begins\n", getName(), int(kind));
    switch (kind) {
    case eAttackScreenScrub:
    case eAttackAnvil:
    case eAttackFeather:
        mAttackTimer = kAttackSeconds;
        mAttackPlatformIdx = mCurPlatformIdx;
        break;
    case eAttackPibbet: {
        // A zero timer lets the next updateAttacks end this attack, so its work here is the queue
        // entry.
        mAttackTimer = 0.0f;
        const VelbinPlatform* current = curPlatform();
        const int stackIdx = current ? current->mClosestStack.mStack : -1;
        // With no current platform the index is -1 and must fail isIndex, because the other branch
        // reads through current.
        const int radial =
            VelbinStackMgr::isIndex(stackIdx) ? current->mClosestStack.mRadialPos : iRand(0, mStage.mNumSlots - 1);
        if (current) {
            addToAttackQueue(mCurPlatformIdx, ConvertToPS(RadialPos(radial), current));
        }
        mAttackPlatformIdx = mCurPlatformIdx;
        break;
    }
    case eAttackColorSwap:
        mAttackTimer = kAttackSeconds;
        mAttackPlatformIdx = mCurPlatformIdx;
        mStackMgr.setAllStacksToWrongColor();
        break;
    case eAttackAirMine:
        mAttackTimer = kAirMineSeconds;
        mAttackPlatformIdx = mCurPlatformIdx;
        if (const VelbinPlatform* current = curPlatform()) {
            current->startAirMinePopInEffect();
        }
        break;
    default:
        break;
    }
}

void VelbinTower::updateAttacks(float dt) {
    setStacksThatNeedRidersToHaveRiders();
    if (mCurAttack == eAttackColorSwap) {
        // Stacks spawned during the attack take the wrong colour too.
        mStackMgr.setAllStacksToWrongColor();
    }
    mAttackTimer -= dt;
    if (mAttackTimer > 0.0f) {
        return;
    }
    if (mCurAttack == eAttackAirMine) {
        // The mine leaves the platform it came to, wherever play has gone since.
        if (const VelbinPlatform* aimed = getPlatform(mAttackPlatformIdx)) {
            aimed->startAirMinePopOutEffect();
        }
    } else if (mCurAttack == eAttackColorSwap) {
        mStackMgr.setAllWrongColorStacksBackToNormal();
    }
    // Cleared last, since the branches above still need the kind and the platform. After an attack
    // has ended, each further call runs through here and writes the same idle values.
    mAttackTimer = 0.0f;
    mCurAttack = eAttackNone;
    mAttackPlatformIdx = -1;
    gVelbinStats.setStat(eStatRunningAttack, 0, getLocalPlayerIndex());
}

void VelbinTower::updateChargeBarState(float dt) {
    if (gGame->getGameMode() != kRaceGameMode) {
        return;
    }
    mChargeBarTimer += dt;
    switch (mChargeBarState) {
    case eBarCharging:
        if (getMPBarChargeVal() >= kBarFull) {
            mChargeBarState = eBarJustFull;
            mChargeBarTimer = 0.0f;
        }
        break;
    case eBarJustFull:
        // Just full lasts a single update.
        mChargeBarState = eBarFull;
        mChargeBarTimer = 0.0f;
        break;
    case eBarFiring:
        if (mChargeBarTimer >= kFiringSeconds) {
            mChargeBarState = eBarLaunch;
            mChargeBarTimer = 0.0f;
        }
        break;
    case eBarLaunch:
        launchRaceAttack();
        mChargeBarState = eBarCharging;
        mChargeBarTimer = 0.0f;
        break;
    default: // full: event 54 fires it
        break;
    }
}

void VelbinTower::launchRaceAttack() {
    const int me = getLocalPlayerIndex();
    CActor* opponent = me == gGame->getFirstPlayerController() ? gGameBase->getCurrent2ndPlayerGameTypeActor()
                                                               : gGameBase->getCurrentGameTypeActor();
    // The choice rests on this tower's last attack, platforms and shape set, not on the
    // opponent's.
    const EMPAttack next = getCurMPAttack();
    if (auto* tower = static_cast<VelbinTower*>(CEntity::cast(opponent, registryEntry.nameHash))) {
        tower->triggerAttack(next);
    }
    gVelbinStats.setStat(eStatLastRaceAttack, next, me);
}
