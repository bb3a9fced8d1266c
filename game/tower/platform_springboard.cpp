// A springboard's trigger (see velbin_platform.h).
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"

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
