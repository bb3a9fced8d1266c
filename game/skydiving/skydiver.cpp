// The sky-diving players (see skydiver.h).
#include "game/skydiving/skydiver.h"

#include "engine/game/game.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/random.h"
#include "engine/media/anim/skeleton.h"
#include "engine/media/effects/particle_fx.h"
#include "game/core/asset_sets.h"
#include "game/core/velbin_game.h"
#include "game/skydiving/sky_geometry.h"
#include "game/skydiving/sky_ring.h"
#include "game/skydiving/skydiving_game_type.h"

#include <cfloat>

namespace {

// Compared strictly in update: a tumbling player goes out on the first frame whose time in the
// state is above this.
constexpr float kOutAfterKnockedOff = 4.0f; // seconds
constexpr float kCameraDistance = 0.8f;
constexpr float kCameraRate = 4.0f;
constexpr float kSpeedEasing = 4.0f;
constexpr int kMaxStartingHealth = 10;
constexpr unsigned kHurtFlashFrom = 0x46FF0000; // faint red
constexpr unsigned kHurtFlashTo = 0x00FFFFFF;   // clear
constexpr float kHurtFlashSeconds = 0.25f;

using Sound = SkydivingGameTypeAsset::Sound::EName;

// Multiplies by 2^-31, so a draw from 0 to 2147483647 lands between 0 and 1. Rounding to float can
// turn the largest draws into exactly 1, so the result must not be used as an index without a
// limit.
float draw() {
    return float(inlineRand()) * (1.0f / 2147483648.0f);
}

// A game that is null or of another class fails the cast and counts as difficulty 2, which gives
// factor 1. A starting health of 4 thus becomes 8, 6 or 4 for difficulties 0, 1 and 2 and above.
float difficultyFactor() {
    const VelbinGame* game = dynamic_cast<const VelbinGame*>(gGameBase);
    switch (game ? game->getDifficulty() : 2) {
    case 0:
        return 2.0f;
    case 1:
        return 1.5f;
    default:
        return 1.0f;
    }
}

} // namespace

const char* const VelbinSkydiver::kAnimationNames[eAnimationCount] = {
    "CharacterVelbinSkydiverIdle1", "CharacterVelbinSkydiverIdle2",   "CharacterVelbinSkydiverHit",
    "CharacterVelbinSkydiverHit2",  "CharacterVelbinSkydiverSkyDive",
};

MovementAlongCorePathAspect VelbinSkydiver::mMovementAlongCorePathAspect;
AnimatedVariable<float> VelbinSkydiver::CamerasDistanceFromVelbin(kCameraDistance, kCameraDistance, kCameraRate);
float VelbinSkydiver::CamerasDistanceOffsetDueToPibbetFormation = 0.0f;
float VelbinSkydiver::CamerasDistanceOffsetDueToFallingPibbet = 0.0f;
unsigned VelbinSkydiver::Statistics::mNumberOfShapesCollectedInARow = 0;
unsigned VelbinSkydiver::Statistics::mHighestNumberOfShapesCollectedInARow = 0;
int VelbinSkydiver::Statistics::mNumberOfShapesMissed = 0;
float VelbinSkydiver::Statistics::mTimeSinceMissedLastShape = 0.0f;
const unsigned VelbinSkydiver::Scoring::kComboMilestonesTriggeredAtXShapesCollectedInARow[2] = {10, 25};

// The ring place keeps a pointer to the shared fall, so moving the fall moves every player built
// here. The animation indices start at -1, which playAnimation and isPlaying treat as not found;
// resetVars leaves them alone, so indices looked up later survive a reset.
VelbinSkydiver::VelbinSkydiver() : mJetPackExhaustEffects{0, 0}, mRingPlace(&mMovementAlongCorePathAspect) {
    for (int32_t& a : mAnimations) {
        a = -1;
    }
    resetVars();
}

// This writes static members too: resetting one player also resets the fall, the camera distance
// and the streak for the others. The game type pointer is cleared and has to be set again before
// setState(eSkydiving), which otherwise gives a health of 0.
void VelbinSkydiver::resetVars() {
    mGameType = nullptr;
    CamerasDistanceFromVelbin = AnimatedVariable<float>(kCameraDistance, kCameraDistance, kCameraRate);
    mMovementAlongCorePathAspect.resetVars();
    mFreeFlight.resetVars();
    mRingPlace.resetVars();
    // A whole RangedValue is assigned so that the bounds come along. Assigning a plain int would
    // clamp it to the old bounds, which are 0 and 0 in a default-built count.
    for (RangedValue<int>& count : mShapeCounts) {
        count = RangedValue<int>(0, 2147483647, 0);
    }
    // Any start value of at least kInvincibilityTime lets the first hit count; starting at 0 would
    // make the player invincible for the first 1.7 s.
    mSecondsSinceDamaged = RangedValue<float>(0.0f, FLT_MAX, 60.0f);
    mHealth = RangedValue<int>(0, 4, 4);
    mDamageFlash = RangedAnimatedVariable<float>(0.0f, 1.0f, 0.0f, 0.0f, 1.0f);
    Statistics::mNumberOfShapesCollectedInARow = 0;
    Statistics::mHighestNumberOfShapesCollectedInARow = 0;
    Statistics::mNumberOfShapesMissed = 0;
    Statistics::mTimeSinceMissedLastShape = 0.0f;
    mStatistics = Statistics();
    mScoring = Scoring();
    mSecondsInState = 0.0f;
    mState = eSkydiving;
    mCamShaker = VelbinSkydivingCamShaker();
}

void VelbinSkydiver::setState(EState state) {
    switch (state) {
    case eSkydiving: {
        // The cast drops the fraction, then the cap applies: 5 at factor 1.5 is 7.5 and becomes 7,
        // while 6 at factor 2 is 12 and becomes 10.
        int health = mGameType ? int(float(mGameType->mVelbinStartHealth) * difficultyFactor()) : 0;
        if (health > kMaxStartingHealth) {
            health = kMaxStartingHealth;
        }
        // The bounds have to be set before the value, because the assignment clamps. With the
        // maximum still 4 from resetVars, storing 8 first would leave 4, and raising the maximum
        // afterwards would not bring the rest back.
        mHealth.setMin(0);
        mHealth.setMax(health);
        mHealth = health;
        break;
    }
    case eKnockedOff:
        debugPrintf("VelbinSkydiver: knocked off\n");
        playAnimation(eAnimHit);
        VelbinGameTypeAssets::playSound(Sound::SkydiveVelbinDies);
        // Free flight takes over the exact place and angles the ring gave the player, so switching
        // the movement aspect causes no jump. BounceAway comes after this, as it works on the
        // flight just placed.
        mFreeFlight.mPosition = mRingPlace.getWorldSpacePosition();
        mFreeFlight.mAngles = mRingPlace.getWorldSpaceOrientation().extractPBH();
        BounceAway(mFreeFlight, true);
        break;
    case eOut:
        debugPrintf("VelbinSkydiver: out\n");
        for (int& exhaust : mJetPackExhaustEffects) {
            gFx->killEffect(exhaust);
        }
        if (mGameType && mGameType->mVelbinHasJetPack) {
            mJetPackSound.stop(false);
        }
        break;
    }
    mState = state;
    mSecondsInState = 0.0f;
}

// Returns the member itself, never a copy: isSkydiving compares its address with that of
// mRingPlace.
const IMovementAspect& VelbinSkydiver::getCurrentMovementAspect() const {
    if (mState == eSkydiving) {
        return mRingPlace;
    }
    return mFreeFlight;
}

bool VelbinSkydiver::isPlaying(EAnimation animation) const {
    const int index = mAnimations[animation];
    return index >= 0 && mModel.isModelLoaded() && mModel.mChannelCount > 0 && mModel.mChannels[0].mAnimation == index;
}

// The index is checked against the loaded skeleton's own count, so an index left from a larger
// skeleton does nothing.
void VelbinSkydiver::playAnimation(EAnimation animation) {
    const int index = mAnimations[animation];
    const CSkeleton* skeleton = mModel.isModelLoaded() ? mModel.getSkeletonPtr() : nullptr;
    if (index >= 0 && skeleton && index < skeleton->mNumAnimations) {
        mModel.setAnimation(index, 0.0f, -1.0f, 0);
    }
}

void VelbinSkydiver::update(float dt) {
    mScoring.mSecondsSinceComboMilestone += dt;
    if (mModel.isModelLoaded()) {
        UpdateAnimation(mModel, dt);
    }
    mCamShaker.update(dt);
    mSecondsInState += dt;
    if (mState == eSkydiving) {
        // Tested each frame, so the sound starts again whenever it has ended, but only while
        // skydiving. A knocked-off player's sound is not restarted.
        if (mGameType && mGameType->mVelbinHasJetPack && !mJetPackSound.isActive()) {
            mJetPackSound = VelbinGameTypeAssets::playSound(Sound::JetPackFly);
        }
        mRingPlace.update(dt, VelbinSkyRing::kRadius, 0.0f);
    } else if (mState == eKnockedOff) {
        mFreeFlight.update(dt);
        if (mSecondsInState > kOutAfterKnockedOff) {
            setState(eOut);
        }
    }
    mSecondsSinceDamaged = mSecondsSinceDamaged + dt;
    mDamageFlash.update(dt);
    Statistics::mTimeSinceMissedLastShape += dt;
    mStatistics.mTimeSinceShapeCollected += dt;
    mStatistics.mTimeSincePibbetKilled += dt;
    if (mGameType) {
        MovementAlongCorePathAspect& fall = mMovementAlongCorePathAspect;
        // Each call keeps 1 - 4 × dt of the speed and takes the rest from the level: at dt 0.05, a
        // speed of 10 with a level speed of 20 becomes 8 + 4 = 12.
        fall.mSpeed = fall.mSpeed * (1.0f - kSpeedEasing * dt) + mGameType->mVelbinFallSpeed * kSpeedEasing * dt;
    }
}

void VelbinSkydiver::takeDamage() {
    if (mSecondsSinceDamaged < kInvincibilityTime) {
        return;
    }
    mSecondsSinceDamaged = 0.0f;
    VelbinGameTypeAssets::playSound(Sound::SkydiveVelbinHurt);
    if (mGameType && mGameType->mVelbinHasJetPack) {
        VelbinGameTypeAssets::playSound(Sound::JetPackHit);
    }
    playAnimation(eAnimHit2);
    mDamageFlash.mTarget = 1.0f;
    mDamageFlash.mCurrent = 1.0f;
    // This assignment sets only the target, so the flash starts at 1 and fades toward 0. At rate 1
    // and dt 0.1 it goes 1, 0.9, 0.81.
    mDamageFlash = 0.0f;
    gGame->fadeFromTo(kHurtFlashFrom, kHurtFlashTo, kHurtFlashSeconds);
    mCamShaker.shake(0.5f + 0.5f * draw());
    // The clamp holds health at 0, so hits taken while tumbling don't push it below.
    mHealth = mHealth - 1;
    debugPrintf("VelbinSkydiver: hit, %d of %d hearts left\n", int(mHealth), mHealth.getMax());
    // Only a falling player is knocked off: one already tumbling away (or out) that the flak
    // still catches would be put back on its ring place and, once out, brought back.
    if (mHealth <= 0 && mState == eSkydiving) {
        setState(eKnockedOff);
    }
}

void VelbinSkydiver::UpdateCamerasDistanceFromVelbin(const VelbinSkydivingGameType& gameType, float dt) {
    const int ring = mMovementAlongCorePathAspect.getCurrentSkyRingIndex();
    const VelbinSkyRing* current = ring >= 0 && ring < gameType.getNumSkyRings() ? gameType.getSkyRing(ring) : nullptr;
    // An index outside the course, such as before the first ring, counts as no offset.
    const float ringOffset = current ? current->mCameraDistanceFromVelbinOffset : 0.0f;
    float push =
        CamerasDistanceOffsetDueToFallingPibbet > ringOffset ? CamerasDistanceOffsetDueToFallingPibbet : ringOffset;
    push = CamerasDistanceOffsetDueToPibbetFormation > push ? CamerasDistanceOffsetDueToPibbetFormation : push;
    // The pushes don't add up, the largest wins: 0.2, 0.5 and 0.3 give 0.5. This line sets only
    // the target; the update below moves the distance, at rate 4 and dt 0.05 a fifth of the way,
    // so 0.8 toward 1.3 becomes 0.9.
    CamerasDistanceFromVelbin = gameType.mCameraDistanceFromVelbin + push;
    CamerasDistanceFromVelbin.update(dt);
}
