// A springboard's trigger and its tilt toward the platform below (see velbin_platform.h).
#include "game/core/asset_sets.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_stack_mgr.h"
#include "game/tower/velbin_tower.h"

namespace {

constexpr float kSpringboardReach = 6.65f; // feet: a stack top this close below keeps it raised

} // namespace

void VelbinPlatform::triggerSpringboard() {
    if (!mIsSpringBoard || !mOwnerTower || mOwnerTower->mChute.isActive()) {
        return;
    }
    const int threshold = TDS();
    for (int s = 0; s < numSlots() && s < kMaxSlots; ++s) {
        if (getNumLandedShapesOnSlot(PlatformSlot(s)) >= threshold) {
            mSpringboardBlend = 0.0f;
            mSpringboardState = 1;
            return;
        }
    }
}

bool VelbinPlatform::stackTopNearSpringboard() const {
    const VelbinPlatform* below = getNextPlat();
    if (!below || !mOwnerTower) {
        return false;
    }
    const VelbinStackMgr& m = mOwnerTower->mStackMgr;
    const float column = below->getShapePathLength(RadialPos(5));
    for (int r = 0; r < numSlots() && r < kMaxSlots; ++r) {
        const int s = below->mAirspaces[r].getFurthestStack();
        if (VelbinStackMgr::isIndex(s) && m.stack(s).mHeight + m.stackHeight(s) + kSpringboardReach > column) {
            return true;
        }
    }
    return false;
}

void VelbinPlatform::updateSpringboards(float dt) {
    if (!mIsSpringBoard) {
        return;
    }
    // A duration of 0 or less (or a frame of no time) would make the blend 0/0 and hold the
    // board half-way for good: such a board moves at once.
    const bool timed = mIsSpringBoardRotDur > 0.0f;
    const float step = timed ? dt / mIsSpringBoardRotDur : 1.0f;
    switch (mSpringboardState) {
    case 0:
        mSpringboardBlend = 0.0f;
        break;
    case 1:
        if (mShouldSpringBoardRotate) {
            mSpringboardBlend += step;
        }
        if (mSpringboardBlend >= 1.0f || !mShouldSpringBoardRotate || !timed) {
            if (!mIsShooter) {
                VelbinGameTypeAssets::playSound(TowerGameTypeAsset::Sound::Sproing);
            }
            mSpringboardBlend = 1.0f;
            mSpringboardState = 2;
        }
        break;
    case 2:
        if (stackTopNearSpringboard()) {
            break;
        }
        mSpringboardBlend -= step;
        if (mSpringboardBlend <= 0.0f || !timed) {
            mSpringboardBlend = 0.0f;
            mSpringboardState = 0;
        }
        break;
    default:
        break;
    }
}
