// The sky-diving creatures (see sky_creatures.h).
#include "game/skydiving/sky_creatures.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/effects/flarion.h"
#include "engine/media/effects/particle_fx.h"
#include "game/core/asset_sets.h"
#include "game/skydiving/sky_ring.h"
#include "game/skydiving/skydiver.h"
#include "game/skydiving/skydiving_game_type.h"

namespace {

// Moves rocketeers that circle up from below the players, Pibbets that fall past from above the
// camera, and bombs that burst near the fall. The two creatures ride a path aspect along the core
// path, with a second aspect circling around it, until shot down; then a free flight carries them.
// getCurrentMovementAspect chooses between these by state, so a pose must be read before the state
// changes. Start distances, the falling-past sound and a bomb's trigger are measured from the
// players' shared fall.
constexpr float kSteamFadeSeconds = 3.0f;
constexpr float kRocketeerStartBelow = 100.0f; // feet below the players
constexpr float kRocketeerClimbSpeed = -0.5f;  // back up the core path
constexpr float kRocketeerCircling = 50.0f;    // degrees per second
constexpr float kRocketeerDeadAfter = 5.0f;    // seconds shot down
constexpr float kFallerStartAbove = 3.0f;      // feet above the camera
// A factor on the shared fall speed: at 50 the Pibbet falls at 60 and gains 10 on the players each
// second.
constexpr float kFallerSpeedOverFall = 1.2f;
constexpr float kFallerCircling = 40.0f;
constexpr float kFallerDeadAfter = 7.0f;
constexpr const char* kJetSteam = "SkyPibbetRocketeerSteam";
constexpr const char* kRocketeerExplosion = "SkyPibbetRocketeerExplosion";

using Sound = SkydivingGameTypeAsset::Sound::EName;

float creatureSegmentLength(const VelbinSkydivingGameType& gameType, int ring) {
    // An index outside the course gives length 0 instead of reading past the rings.
    const VelbinSkyRing* r = ring >= 0 && ring < gameType.getNumSkyRings() ? gameType.getSkyRing(ring) : nullptr;
    return r ? r->getCorePathSegment().getLength() : 0.0f;
}

// The ring whose segment holds the course distance (the last ring for one beyond the course),
// and the distance into it (as far as it is from the start of that ring's segment, either way).
void placeOnCorePath(const VelbinSkydivingGameType& gameType, float distance, MovementAlongCorePathAspect& path) {
    // With segments of 100, 200 and 300, a distance of 250 is ring 1 at 150, and 100 is already
    // ring 1 at 0. A distance of 700 stays on ring 2 at 400, past its end; -20 is ring 0 at 20.
    const int rings = gameType.getNumSkyRings();
    float left = distance;
    float before = 0.0f;
    int ring = rings > 0 ? rings - 1 : 0;
    for (int k = 0; k < rings; ++k) {
        const float length = creatureSegmentLength(gameType, k);
        if (length > left) {
            ring = k;
            break;
        }
        // Leaves before the last length is added, so the distance into the last ring is still
        // counted from that ring's start.
        if (k == rings - 1) {
            break;
        }
        left -= length;
        before += length;
    }
    path.mCurrentSkyRingIndex = ring;
    const float into = distance - before;
    path.mDistance = into < 0.0f ? -into : into;
}

float sharedDistance(const VelbinSkydivingGameType& gameType) {
    return VelbinSkydiver::mMovementAlongCorePathAspect.calculateDistanceAlongCorePath(&gameType);
}

} // namespace

// ---- Rocketeers -----------------------------------------------------------------------------

PibbetRocketeer::PibbetRocketeer()
    : mSecondsInState(0.0f), mState(eDead), mFlyingAspect(&mPath), mSteamEffect(Bomb::kNoEffect) {}

PibbetRocketeer::~PibbetRocketeer() {
    mJetSound.stop(false);
    // The steam gets a last few seconds to run instead of being killed, so it may outlive the
    // rocketeer.
    gFx->setEffectDuration(mSteamEffect, kSteamFadeSeconds);
}

void PibbetRocketeer::init(const VelbinSkydivingGameType* gameType) {
    mFlyingAspect.resetVars();
    mFreeFlight.resetVars();
    mPath.resetVars();
    // Set before the sound and steam start, because getCurrentMovementAspect returns the free
    // flight in any other state.
    mState = eFlying;
    mSecondsInState = 0.0f;
    mPath.mSpeed = kRocketeerClimbSpeed;
    const int sharedRing = VelbinSkydiver::mMovementAlongCorePathAspect.getCurrentSkyRingIndex();
    // Starts below the players by the camera distance, the length of their present segment and 100
    // feet more. At 500 along the course, with the camera 20 away and a segment of 200, that is
    // 820.
    const float distance = kRocketeerStartBelow + sharedDistance(*gameType) +
                           VelbinSkydiver::GetCamerasDistanceFromVelbin() +
                           creatureSegmentLength(*gameType, sharedRing);
    // The sound and the steam take their position from the path, so it is placed first.
    placeOnCorePath(*gameType, distance, mPath);
    const IMovementAspect& movement = getCurrentMovementAspect();
    mJetSound =
        VelbinGameTypeAssets::playSound(Sound::SkydivePibbetRocketeerJetEngine, movement.getWorldSpacePosition());
    mSteamEffect = gFlarion->startEffect(kJetSteam, movement.getWorldSpacePosition());
}

void PibbetRocketeer::setState(VelbinSkydivingGameType*, EState state) {
    if (state == eShotDown) {
        // The pose is read while mState still names the flight that was in use, then handed to the
        // free flight. BounceAway comes after, so that it works on the real starting pose.
        const IMovementAspect& movement = getCurrentMovementAspect();
        const CVector position = movement.getWorldSpacePosition();
        const CEulerAngles angles = movement.getWorldSpaceOrientation().extractPBH();
        mFreeFlight.mPosition = position;
        mFreeFlight.mAngles = angles;
        BounceAway(mFreeFlight, false);
        debugPrintf("PibbetRocketeer: shot down\n");
        VelbinGameTypeAssets::playSound(Sound::SkydivePibbetKilled);
        gFlarion->startEffect(kRocketeerExplosion, mFreeFlight.mPosition);
    }
    mState = state;
    mSecondsInState = 0.0f;
}

void PibbetRocketeer::update(const VelbinSkydivingGameType* gameType, float dt) {
    mSecondsInState += dt;
    if (mState == eFlying) {
        // The circling aspect holds a pointer to mPath, so the path moves first and the circle is
        // then taken around its new place. The negative speed carries it back toward the start of
        // the course, to meet the players.
        mPath.update(gameType, dt);
        mFlyingAspect.update(dt, VelbinSkyRing::kRadius, kRocketeerCircling);
    } else if (mState == eShotDown) {
        mFreeFlight.update(dt);
        if (mSecondsInState > kRocketeerDeadAfter) {
            mState = eDead;
            mSecondsInState = 0.0f;
        }
    }
    const IMovementAspect& movement = getCurrentMovementAspect();
    // Runs in each state, so the jet sound and the steam also follow a rocketeer tumbling after
    // being shot down.
    mJetSound.setPosition(movement.getWorldSpacePosition());
    gFx->setEffectPositionAndOrientation(mSteamEffect, movement.getWorldSpacePosition(),
                                         movement.getWorldSpaceOrientation().extractPBH());
}

const IMovementAspect& PibbetRocketeer::getCurrentMovementAspect() const {
    // Dead as well as shot down reads the free flight, so the last pose stays available.
    if (mState == eFlying) {
        return mFlyingAspect;
    }
    return mFreeFlight;
}

// ---- Falling Pibbets ------------------------------------------------------------------------

PibbetSkydiver::PibbetSkydiver() : mSkydivingAspect(&mPath), mSecondsInState(0.0f), mState(eDead) {}

void PibbetSkydiver::init(VelbinSkydivingGameType* gameType, float angle) {
    mPath.resetVars();
    mSkydivingAspect.resetVars();
    mFreeFlight.resetVars();
    mState = eDead;
    // Taken once from the fall at this moment; later changes to the players' speed don't alter it.
    mPath.mSpeed = kFallerSpeedOverFall * VelbinSkydiver::mMovementAlongCorePathAspect.mSpeed;
    // Just behind the camera, up the path: at 500 with the camera 20 away, it starts at 477.
    const float distance =
        sharedDistance(*gameType) - VelbinSkydiver::GetCamerasDistanceFromVelbin() - kFallerStartAbove;
    placeOnCorePath(*gameType, distance, mPath);
    mSecondsInState = 0.0f;
    // Set after resetVars, so that the reset can't undo the caller's angle.
    mSkydivingAspect.mAngle = angle;
    mState = eFalling;
}

void PibbetSkydiver::setState(VelbinSkydivingGameType*, EState state) {
    if (state == eShotDown) {
        // Read before mState changes; afterwards the free flight itself would be returned.
        mFreeFlight.mPosition = getCurrentMovementAspect().getWorldSpacePosition();
        BounceAway(mFreeFlight, true);
        debugPrintf("PibbetSkydiver: shot down\n");
        VelbinGameTypeAssets::playSound(Sound::SkydivePibbetKilled);
    }
    mSecondsInState = 0.0f;
    mState = state;
}

void PibbetSkydiver::update(VelbinSkydivingGameType* gameType, float dt) {
    mSecondsInState += dt;
    const MovementAlongCorePathAspect& shared = VelbinSkydiver::mMovementAlongCorePathAspect;
    if (mState == eFalling) {
        // Compares distances within a ring, which mean something only when both are in the same
        // one; in different rings it answers false.
        const auto belowCamera = [&]() {
            return mPath.getCurrentSkyRingIndex() == shared.getCurrentSkyRingIndex() &&
                   shared.mDistance - VelbinSkydiver::GetCamerasDistanceFromVelbin() < mPath.mDistance;
        };
        // Taken before and after the path moves, so the sound plays in the one frame of the
        // crossing. With the shared fall at 60 and the camera 20 away, a step from 39 to 41
        // triggers it.
        const bool wasBelow = belowCamera();
        mPath.update(gameType, dt);
        if (belowCamera() && !wasBelow) {
            VelbinGameTypeAssets::playSound(Sound::SkydivePibbetFallsPast);
        }
        mSkydivingAspect.update(dt, VelbinSkyRing::kRadius, kFallerCircling);
        const int ring = mPath.getCurrentSkyRingIndex();
        // An earlier ring is above whatever the distances say; within the same ring the smaller
        // distance is above.
        const bool above = ring < shared.getCurrentSkyRingIndex() ||
                           (ring == shared.getCurrentSkyRingIndex() && mPath.mDistance < shared.mDistance);
        if (above) {
            // Whole-course distances are used because the two may be in different rings. The
            // camera is offset by the gap while the Pibbet is above the players, so 477 against
            // 500 gives 23, and by 0 once it has passed.
            const float gap = sharedDistance(*gameType) - mPath.calculateDistanceAlongCorePath(gameType);
            VelbinSkydiver::CamerasDistanceOffsetDueToFallingPibbet = gap < 0.0f ? -gap : gap;
        } else {
            VelbinSkydiver::CamerasDistanceOffsetDueToFallingPibbet = 0.0f;
        }
    } else if (mState == eShotDown) {
        if (mSecondsInState > kFallerDeadAfter) {
            mState = eDead;
            mSecondsInState = 0.0f;
        }
        mFreeFlight.update(dt);
        // A Pibbet shot down while above the players would otherwise leave its last gap in the
        // shared camera offset.
        VelbinSkydiver::CamerasDistanceOffsetDueToFallingPibbet = 0.0f;
    }
}

const IMovementAspect& PibbetSkydiver::getCurrentMovementAspect() const {
    if (mState == eFalling) {
        return mSkydivingAspect;
    }
    return mFreeFlight;
}

// ---- Bombs ----------------------------------------------------------------------------------

Bomb::~Bomb() {
    // Both effects can still be running when a bomb goes away, and update would no longer move
    // them.
    gFlarion->killEffect(mTrailEffect);
    gFlarion->killEffect(mFlakEffect);
}

void Bomb::init(VelbinSkydivingGameType& gameType) {
    mGameType = &gameType;
    mSeconds = 0.0f;
    mState = 0;
    mFlight.resetVars();
    // The handles are cleared without ending what they name, so init is meant for a bomb with no
    // running effects.
    mTrailEffect = kNoEffect;
    mFlakEffectName = "";
    mFlakEffect = kNoEffect;
    // A length is never below -1, so by default only the fuse sets the bomb off.
    mDetonationDistance = -1.0f;
    mFuseTime = 0.7f;
    mCameraShake = 0.0f;
    mModel = nullptr;
}

void Bomb::update(float dt) {
    mSeconds += dt;
    mFlight.update(dt);
    if (gFx->isEffectActive(mTrailEffect)) {
        gFx->setEffectPositionAndOrientation(mTrailEffect, mFlight.mPosition, mFlight.mAngles);
    }
    if (gFx->isEffectActive(mFlakEffect)) {
        gFx->setEffectPositionAndOrientation(mFlakEffect, mFlight.mPosition, mFlight.mAngles);
    }
    // Having gone off, the bomb still flies and carries its effects along, but can't go off again.
    if (mState != 0) {
        return;
    }
    // Measured to the players' shared fall, not to the player the bomb was thrown at.
    const CVector toFall = mFlight.mPosition - VelbinSkydiver::mMovementAlongCorePathAspect.getWorldSpacePosition();
    const bool due = mSeconds >= mFuseTime || toFall.length() < mDetonationDistance;
    const char* flak = mFlakEffectName;
    // Without a flak effect name the bomb doesn't go off at all: no sound, no shake, and it stays
    // in state 0 while it flies on.
    if (!due || !flak || !flak[0] || gFx->isEffectActive(mFlakEffect)) {
        return;
    }
    // From here mSeconds counts the time since the burst instead of the fuse.
    mSeconds = 0.0f;
    if (mCameraShake > 0.0f && mGameType) {
        mGameType->mSkydivers[0].mCamShaker.shake(mCameraShake);
    }
    debugPrintf("Bomb: goes off\n");
    VelbinGameTypeAssets::playSound(Sound::SkyBombDetonation);
    mFlakEffect = gFlarion->startEffect(flak, mFlight.mPosition);
    mState = 1;
}

CDeformableModelInstance* Bomb::getModel() {
    // A model set on the bomb counts only once loaded; until then, or with none set, the game
    // type's shared bomb model is drawn. Null comes back only before init has set a game type.
    if (mModel && mModel->isModelLoaded()) {
        return mModel;
    }
    return mGameType ? &mGameType->mBombModel : nullptr;
}
