// The chute (see velbin_chute.h).
#include "game/tower/velbin_chute.h"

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
