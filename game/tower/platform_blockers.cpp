// The platform's blockers and their hand-over to its airspaces (see platform_blockers.h and
// velbin_platform.h).
#include "game/tower/platform_blockers.h"

#include "game/tower/velbin_platform.h"

int VelbinPlatformBlocker::getType() const {
    if (!mOwner) {
        return eBlockerPlatform;
    }
    if (mOwner->doesFlip()) {
        return eBlockerFlipper;
    }
    return mOwner->hasClamshells() ? eBlockerClamshell : eBlockerPlatform;
}

int VelbinPlatformBlocker::getOwnerPlatform() const {
    return mOwner ? mOwner->getPlatformIdx() : -1;
}

int VelbinDrillableBlocker::getOwnerPlatform() const {
    return mOwner ? mOwner->getPlatformIdx() : -1;
}

void VelbinPlatform::addBlockerToAirspace(int id, VelbinBlocker* blocker) {
    if (!blocker || blocker->getOwnerPlatform() != mPlatformIdx) {
        return;
    }
    for (int k = 0; k < numSlots() && k < kMaxSlots; ++k) {
        if (blocker->isInAirspace(RadialPos(k)) && mAirspaces[k].find(VelbinAirspace::eAirspaceBlocker, id) < 0) {
            mAirspaces[k].addObj(VelbinAirspace::eAirspaceBlocker, id);
        }
    }
}

void VelbinPlatform::removeBlockersFromAllAirspaces() {
    for (int k = 0; k < numSlots() && k < kMaxSlots; ++k) {
        mAirspaces[k].removeAllOfType(VelbinAirspace::eAirspaceBlocker);
    }
}

VelbinBlocker* VelbinPlatform::getBlocker() {
    return doesFlip() || hasClamshells() ? &mPlatformBlocker : nullptr;
}
