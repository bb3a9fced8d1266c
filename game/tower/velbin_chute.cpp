// The chute (see velbin_chute.h).
#include "game/tower/velbin_chute.h"

#include "engine/ground/math/random.h"
#include "game/core/asset_sets.h"
#include "game/core/velbin_events.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"

namespace {

// Both passes of random draws are bounded, so getRandChuteShape ends even when few kinds, or none,
// would be accepted.
constexpr int kTriesAvoidingLanded = 35;
constexpr int kTriesAnyInPlay = 35;
constexpr int kLandedSpread = 3;

} // namespace

// Tower and index are stored before the check, so a rejected call still replaces the earlier
// binding, while mInitialised keeps the value it had.
bool VelbinChute::finalizeInit(CActor* tower, int chutePlatformIdx) {
    mTower = tower;
    mChutePlatformIdx = chutePlatformIdx;
    if (chutePlatformIdx == -1 || !tower) {
        return false;
    }
    mInitialised = true;
    return true;
}

bool VelbinChute::isValidToRun(bool) const {
    return mChutePlatformIdx != -1 && mTower;
}

VelbinTower* VelbinChute::tower() const {
    return static_cast<VelbinTower*>(CEntity::cast(mTower, VelbinTower::registryEntry.nameHash));
}

// The cap matters because callers use the result to bound indexes into mShapeInPlay and other
// arrays of kShapeKinds entries. Without a tower there are 0 kinds.
int VelbinChute::numKinds() const {
    const VelbinTower* t = tower();
    const int n = t ? t->numSlots() : 0;
    return n < kShapeKinds ? n : kShapeKinds;
}

bool VelbinChute::isActive() const {
    // The burst is tested first, so the wait between two stacks of one burst counts as active even
    // while the platform is empty.
    if (mStacksLeftInBurst > 0) {
        return true;
    }
    const VelbinTower* t = tower();
    const VelbinPlatform* platform = t ? t->getPlatform(mChutePlatformIdx) : nullptr;
    return platform && platform->getTotalOwnedShapes() > 0;
}

bool VelbinChute::canSpawnShapeNow() const {
    if (mStacksLeftInBurst == 0 || mSpawnTimer > 0.0f) {
        return false;
    }
    for (bool inPlay : mShapeInPlay) {
        if (inPlay) {
            return true;
        }
    }
    return false;
}

void VelbinChute::reload() {
    // The count is set, not added to: with 1 stack unspent and mStacksPerBurst at 3, the new burst
    // holds 3, not 4.
    mStacksLeftInBurst = mStacksPerBurst;
    mSpawnTimer = 0.0f;
}

void VelbinChute::spawnStack() {
    VelbinTower* t = tower();
    VelbinPlatform* platform = t ? t->getPlatform(mChutePlatformIdx) : nullptr;
    // The position is drawn before the kind, always.
    int rp = iRand(0, numKinds() - 1);
    const Velbin::EShape shape = getRandChuteShape();
    // The bias moves a stack but does not force its kind. If a circle is biased and a square is
    // drawn first, the square keeps its random position and the bias waits; the next circle takes
    // mBiasRP and clears it.
    if (shape == mBiasShape && mBiasShape != Velbin::eShapeNone) {
        rp = mBiasRP;
        mBiasShape = Velbin::eShapeNone;
        mBiasRP = 5;
    }
    if (platform) {
        platform->spawnStack(RadialPos(rp), shape, mInitalStackSize);
    }
    // Timer and count advance even when no platform took the stack, so a burst still runs out.
    mSpawnTimer = mStackSpawnInterval;
    --mStacksLeftInBurst;
    const VelbinEvent dropped = {eVelbinEventChuteDroppedStack, t ? t->getLocalPlayerIndex() : -1, 0, 0, 0, 1};
    gVelbinEvents.triggerEvent(dropped, false);
}

void VelbinChute::doneWithShape(Velbin::EShape shape, Velbin::EShapeSet) {
    using Sound = TowerGameTypeAsset::Sound::EName;
    Sound sound = TowerGameTypeAsset::Sound::CompleteStar;
    switch (shape) {
    case Velbin::eShapeTriangle:
        sound = TowerGameTypeAsset::Sound::CompleteTriangle;
        break;
    case Velbin::eShapeSquare:
        sound = TowerGameTypeAsset::Sound::CompleteSquare;
        break;
    case Velbin::eShapeCircle:
        sound = TowerGameTypeAsset::Sound::CompleteCircle;
        break;
    case Velbin::eShapeHeart:
        sound = TowerGameTypeAsset::Sound::CompleteHeart;
        break;
    default:
        break;
    }
    VelbinGameTypeAssets::playSound(sound);
    // The range test keeps a value outside the five kinds from writing past the array; such a
    // value still plays the star sound.
    if (shape >= 0 && shape < kShapeKinds) {
        mShapeInPlay[shape] = false;
    }
}

int VelbinChute::getNumShapeTypesLeft() const {
    int left = 0;
    for (int i = 0; i < numKinds(); ++i) {
        left += mShapeInPlay[i];
    }
    return left;
}

// Tries three ways in turn: random draws that respect the exclusions, random draws of any kind in
// play, then the first kind in play by index. The star is returned when none of the tower's kinds
// is left.
Velbin::EShape VelbinChute::getRandChuteShape() const {
    const VelbinTower* t = tower();
    const int n = numKinds();
    bool excluded[kShapeKinds] = {};
    // Balance mode keeps the kinds' landed counts close together.
    if (t && (t->hasButterflies() || t->mAnyTotalTDSLock || t->mBias)) {
        int counts[kShapeKinds] = {};
        int largest = 0;
        int smallest = 9999;
        for (int i = 0; i < n; ++i) {
            counts[i] = t->mStackMgr.getNumOfTypeLanded(Velbin::EShape(i));
            largest = counts[i] > largest ? counts[i] : largest;
            smallest = counts[i] < smallest ? counts[i] : smallest;
        }
        // Equal counts must exclude nothing, since every kind would then match the largest. With
        // counts 2, 4, 6 and 7 the limit is 2 + 3 = 5, so 6 is excluded for passing it and 7 for
        // being the largest, leaving the first two kinds.
        if (largest > smallest) {
            for (int i = 0; i < n; ++i) {
                excluded[i] = counts[i] == largest || counts[i] > smallest + kLandedSpread;
            }
        }
    }
    for (int i = 0; i < kTriesAvoidingLanded; ++i) {
        const int r = iRand(0, n - 1);
        if (r >= 0 && r < kShapeKinds && mShapeInPlay[r] && !excluded[r]) {
            return Velbin::EShape(r);
        }
    }
    for (int i = 0; i < kTriesAnyInPlay; ++i) {
        const int r = iRand(0, n - 1);
        if (r >= 0 && r < kShapeKinds && mShapeInPlay[r]) {
            return Velbin::EShape(r);
        }
    }
    // Random draws can miss a kind that is in play; this scan cannot.
    for (int i = 0; i < n; ++i) {
        if (mShapeInPlay[i]) {
            return Velbin::EShape(i);
        }
    }
    return Velbin::eShapeStar;
}

void VelbinChute::biasNextShapeToRP(Velbin::EShape shape, RadialPos rp) {
    mBiasShape = shape;
    mBiasRP = rp.val();
}
