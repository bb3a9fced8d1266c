// The timed attacks' character (see velbin_tower.h).
#include "engine/ground/math/bbox.h"
#include "game/core/asset_sets.h"
#include "game/tower/velbin_tower.h"

#include <algorithm>

// Eases the attack character between its resting offset from the camera and a place off to the
// side. showThyself sets the target and restarts the timer, and update does the moving.
const CVector kPrinceAttackCharacterOffsetFromCamera(7.0f, -9.0f, 15.0f);

void VelbinTower::PrinceAttackCharacter::resetVars(VelbinGameType* owner) {
    mOwner = owner;
    mAngles[0] = mAngles[1] = 0.0f;
    mTargetOffset = mCurOffset = kPrinceAttackCharacterOffsetFromCamera;
    mRate = kEaseRate;
    mTimer = kNeverShown;
}

// The current offset is left alone, so a character that had slid away eases back in.
void VelbinTower::PrinceAttackCharacter::showThyself() {
    mTargetOffset = kPrinceAttackCharacterOffsetFromCamera;
    VelbinGameTypeAssets::playSound(TowerGameTypeAsset::Sound::PrinceVoice);
    mAngles[0] = mAngles[1] = kTilt;
    if (mModel.isModelLoaded()) {
        mModel.setAnimation(1, 0.0f, -1.0f, 0);
    }
    mTimer = 0.0f;
}

void VelbinTower::PrinceAttackCharacter::update(float dt) {
    mTimer += dt;
    const bool loaded = mModel.isModelLoaded();
    if (mTimer > kSlideOffTime) {
        // Off to the side by twice its own width, from where it stood.
        const CBoundingBox3D* box = loaded ? &mModel.getGoodBoundingBox() : nullptr;
        const float width = box ? box->max.x - box->min.x : 0.0f;
        // Measured from the resting offset, so repeating it each frame does not add up: a width of
        // 3 gives x = 13. Without a loaded model the width is 0 and nothing slides.
        mTargetOffset = CVector(kPrinceAttackCharacterOffsetFromCamera.x + 2.0f * width,
                                kPrinceAttackCharacterOffsetFromCamera.y, kPrinceAttackCharacterOffsetFromCamera.z);
    }
    if (loaded) {
        mModel.advance(dt);
        mModel.poseToAnimation();
    }
    if (mCurOffset.x != mTargetOffset.x || mCurOffset.y != mTargetOffset.y || mCurOffset.z != mTargetOffset.z) {
        // A long frame lands on the target instead of overshooting it.
        const float t = std::min(dt * mRate, 1.0f);
        mCurOffset = mCurOffset * (1.0f - t) + mTargetOffset * t;
    }
}
