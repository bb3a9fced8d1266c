// The sky-diving players (see skydiver.h).
#include "game/skydiving/skydiver.h"

const char* const VelbinSkydiver::kAnimationNames[eAnimationCount] = {
    "CharacterVelbinSkydiverIdle1", "CharacterVelbinSkydiverIdle2",   "CharacterVelbinSkydiverHit",
    "CharacterVelbinSkydiverHit2",  "CharacterVelbinSkydiverSkyDive",
};

MovementAlongCorePathAspect VelbinSkydiver::mMovementAlongCorePathAspect;
float VelbinSkydiver::CamerasDistanceOffsetDueToPibbetFormation = 0.0f;
float VelbinSkydiver::CamerasDistanceOffsetDueToFallingPibbet = 0.0f;

VelbinSkydiver::VelbinSkydiver() : mJetPackExhaustEffects{0, 0}, mRingPlace(&mMovementAlongCorePathAspect) {
    for (int32_t& a : mAnimations) {
        a = -1;
    }
    resetVars();
}

void VelbinSkydiver::resetVars() {
    mGameType = nullptr;
    mMovementAlongCorePathAspect.resetVars();
    mFreeFlight.resetVars();
    mRingPlace.resetVars();
    mSecondsInState = 0.0f;
    mState = eSkydiving;
}

void VelbinSkydiver::setState(EState state) {
    mState = state;
    mSecondsInState = 0.0f;
}

const IMovementAspect& VelbinSkydiver::getCurrentMovementAspect() const {
    if (mState == eSkydiving) {
        return mRingPlace;
    }
    return mFreeFlight;
}
