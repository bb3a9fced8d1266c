// The detachable parts of the sky bosses (see sky_boss_parts.h).
#include "game/skydiving/bosses/sky_boss_parts.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/bbox.h"
#include "engine/ground/math/random.h"
#include "engine/ground/math/xform.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/effects/flarion.h"
#include "game/core/asset_sets.h"
#include "game/skydiving/bosses/sky_boss_base.h"
#include "game/skydiving/sky_geometry.h"

#include <cmath>

namespace {

// Both ratios are fractions of the starting health and count as reached when equalled: a part that
// starts with 50 points passes the first at 40 and the second at 20.
constexpr float kDamagedRatio = 0.8f;
constexpr float kBadlyDamagedRatio = 0.4f;
constexpr float kDeadPartExplosionPeriod = 0.3f; // seconds between a dead part's explosions
constexpr float kDeadPartSmokesFor = 5.0f;       // seconds after death
constexpr int kHitScore = 50;
constexpr float kBalloonDrop = 32.0f; // ft/s², along the balloon's own down axis
constexpr float kPartDegToRad = 0.0174532924f;
constexpr const char* kStumpSmoke = "SkyPlaneSmoke.qfx";

using Sound = SkydivingGameTypeAsset::Sound::EName;

// Scales a draw by 1/2^31, so a draw of 2^30 gives 0.5. onDeath compares the result with 0.5 to
// choose between its two ways of breaking off.
float partRandomFraction() {
    return float(inlineRand()) * (1.0f / 2147483648.0f);
}

// Adds the remainder of a draw to the base in whole degrees, then converts to radians: base 35
// with remainder 10 is 45 degrees, about 0.785.
float partRandomDegrees(float base) {
    return (base + float(inlineRand() % 25)) * kPartDegToRad;
}

// The casts keep this from being an integer division, which would give 0 for 49 of 50. The
// starting health must not be zero; init sets it together with the current value.
float healthRatio(const HealthAspect& health) {
    return float(health.mValue) / float(health.mStartingHealth);
}

} // namespace

void StartBossModelAnimation(CDeformableModelInstance& model, int animation) {
    if (model.isModelLoaded()) {
        model.setAnimation(animation, 0.0f, 0.0f, 0);
    }
}

void AdvanceBossModel(CDeformableModelInstance& model, float dt) {
    if (model.isModelLoaded()) {
        UpdateAnimation(model, dt);
    }
}

// The null pointers mean "not bound yet": onDamaged, onDeath and update each test the ones they
// depend on, so a part that was added but not yet given its init has no host to follow.
DetachablePart::DetachablePart()
    : mOwner(nullptr), mHealth(1), mHostPosition(nullptr), mHostOrientation(nullptr), mTimeSinceDeath(0.0f),
      mModel(nullptr), mTagName(nullptr), mHostModel(nullptr), mDamagedEffectName(nullptr), mDamagedEffect(kNoEffect),
      mBadlyDamagedEffectName(nullptr), mBadlyDamagedEffect(kNoEffect), mExplosionEffectName(nullptr),
      mHitEffectName(nullptr), mTrailEffect(kNoEffect) {
    mMovement.resetVars();
}

DetachablePart::~DetachablePart() {
    gFlarion->killEffect(mDamagedEffect);
    gFlarion->killEffect(mBadlyDamagedEffect);
    gFlarion->killEffect(mTrailEffect);
}

bool DetachablePart::init(DetachablePartsAspect& owner, CDeformableModelInstance& model, const CVector& hostPosition,
                          const CMatrix& hostOrientation, const char* tagName, CDeformableModelInstance& hostModel,
                          int health, String*, const char* damagedEffect, const char* badlyDamagedEffect,
                          const char* explosionEffect, const char* hitEffect) {
    // The host's position and orientation are kept by address, not copied, so update reads
    // wherever the host is in that frame. Passing a temporary would leave the part with a dangling
    // pointer.
    mOwner = &owner;
    mModel = &model;
    mHostPosition = &hostPosition;
    mHostOrientation = &hostOrientation;
    mTagName = tagName;
    mHostModel = &hostModel;
    mHealth.mValue = health;
    mHealth.mStartingHealth = health;
    // Bound after the health is filled in, so that on a newly added part the two assignments above
    // cannot set off onDamaged or onDeath.
    bindCallbacks();
    mDamagedEffectName = damagedEffect;
    mBadlyDamagedEffectName = badlyDamagedEffect;
    mExplosionEffectName = explosionEffect;
    mHitEffectName = hitEffect;
    mReticle.initAndResizeBig();
    StartBossModelAnimation(model, 1);
    return true;
}

void DetachablePart::bindCallbacks() {
    mHealth.mOnLatch = Callback<LatchedValue<int>*>::method<DetachablePart, &DetachablePart::onDeath>(this);
    mHealth.mOnDamaged = Callback<HealthAspect&>::method<DetachablePart, &DetachablePart::onDamaged>(this);
}

// Compares the ratio before the hit with the one after it, so a smoke starts only on the hit that
// crosses its threshold. With 50 starting points, 41 to 40 goes from 0.82 to 0.8 and starts the
// first smoke; 40 to 39 starts nothing, because the old ratio is no longer above 0.8.
void DetachablePart::onDamaged(HealthAspect& before) {
    const float was = healthRatio(before);
    const float now = healthRatio(mHealth);
    // A smoke starts at the host's own placement when there is a host; the next update moves it
    // onto the part.
    const CVector& at = mHostPosition ? *mHostPosition : mMovement.mPosition;
    const CMatrix& turned = mHostOrientation ? *mHostOrientation : mMovement.mOrientation;
    if (mDamagedEffectName && was > kDamagedRatio && now <= kDamagedRatio) {
        gFlarion->killEffect(mDamagedEffect);
        mDamagedEffect = gFlarion->startEffect(mDamagedEffectName, at, turned);
    }
    // The heavier smoke replaces the lighter one, whose handle is cleared so that update no longer
    // moves it. A single hit that crosses both thresholds starts the first smoke above and ends it
    // here.
    if (mBadlyDamagedEffectName && was > kBadlyDamagedRatio && now <= kBadlyDamagedRatio) {
        gFlarion->killEffect(mBadlyDamagedEffect);
        mBadlyDamagedEffect = gFlarion->startEffect(mBadlyDamagedEffectName, at, turned);
        gFlarion->killEffect(mDamagedEffect);
        mDamagedEffect = kNoEffect;
    }
}

// Turns a part that followed its tag into one in free flight. The position and orientation that
// update last wrote become the launch pose; only velocity and accelerations are set here, and
// update integrates them from then on. Without an owner or game type there is no fall speed to
// launch with, so the movement stays as it is.
void DetachablePart::onDeath(LatchedValue<int>*) {
    debugPrintf("DetachablePart on \"%s\" of %s: shot off\n", mTagName ? mTagName : "",
                mHostModel ? mHostModel->getModelName() : "no model");
    VelbinSkydivingGameType* gameType = mOwner ? mOwner->mGameType : nullptr;
    if (!gameType) {
        return;
    }
    // The direction is taken from the first skydiver, whoever fired the shot, so the loose part
    // starts out travelling along that player's forward axis at the fall speed.
    const CVector forward = GetForward(gameType->mSkydivers[0].getCurrentMovementAspect().getWorldSpaceOrientation());
    const CVector up = GetUp(mMovement.mOrientation);
    mMovement.mVelocity = forward * gameType->mVelbinFallSpeed;
    // The explosion effect's name also tells the two kinds of part apart: those with one are
    // thrown off with a sound, those without (the balloons) just drop.
    if (mExplosionEffectName) {
        VelbinGameTypeAssets::playSound(Sound::SkyBossZeppelinEffectiveHit, mMovement.mPosition);
        if (partRandomFraction() < 0.5f) {
            // Spun off with a kick.
            mMovement.mVelocity += GetNormalized(up - forward) * 2.0f + randomDirectionVector() * 3.0f;
            // The braking term is a tenth of the launch velocity, kick included, and is worked out
            // once. Held constant, it would use up that velocity in about 10 seconds; it does not
            // shrink as the part slows.
            mMovement.mAcceleration =
                mMovement.mVelocity * -0.1f + GetNormalized(forward - up) * 2.0f + randomDirectionVector() * 2.0f;
            CEulerAngles& spin = mMovement.mAngularVelocity;
            spin.pitch = partRandomDegrees(35.0f);
            spin.heading = partRandomDegrees(25.0f);
            spin.bank = partRandomDegrees(935.0f);
            // The braking is 0.3 of the starting spin on each axis, so left uncapped the spin
            // would come to rest after about 3.3 seconds and then reverse.
            mMovement.mAngularAcceleration = CEulerAngles(spin.pitch * -0.3f, spin.heading * -0.3f, spin.bank * -0.3f);
        } else {
            // Tumbling off.
            mMovement.mAcceleration =
                mMovement.mVelocity * -0.1f + GetNormalized(forward - up) * 2.0f + randomDirectionVector() * 2.0f;
            // Only the angular acceleration is given here, so the tumble builds up gradually,
            // where the other branch starts at full spin.
            CEulerAngles& tumble = mMovement.mAngularAcceleration;
            tumble.pitch = partRandomDegrees(35.0f);
            tumble.heading = partRandomDegrees(45.0f);
            tumble.bank = partRandomDegrees(605.0f);
        }
    } else {
        // Uses the up axis at the moment of death, so a balloon hanging at a tilt slides off
        // sideways as it drops.
        mMovement.mAcceleration = up * -kBalloonDrop;
    }
    if (gameType->mBoss && mHostModel && mHostPosition && mHostOrientation) {
        // Ends an earlier stump smoke first, since its handle is about to be overwritten and
        // nothing else could end it.
        gFlarion->killEffect(mTrailEffect);
        mTrailEffect = gFlarion->startEffect(kStumpSmoke, mMovement.mPosition, mMovement.mAngles);
        // Placed by the part's own host: a balloon's stump is on its Pibbet, not on the boss.
        gFlarion->attachEffectToDeformableModelTag(mTrailEffect, mHostModel, mHostPosition, mHostOrientation, mTagName);
    }
}

// The movement is integrated first, and a living part then has its position and orientation
// overwritten from the tag; integration therefore decides the path of dead parts only. The host's
// placement and pose are read as they stand, so the host should be moved and posed before this
// call for the part to sit on it in the same frame.
void DetachablePart::update(float dt) {
    mMovement.update(dt);
    if (mHealth.mValue <= 0) {
        mTimeSinceDeath += dt;
        // The remainder is below dt just in the frame that passes a multiple of 0.3 seconds. With
        // dt 0.02, going from 0.29 to 0.31 leaves 0.01 and fires; the next frame leaves 0.03 and
        // does not. In the first frame after death the remainder equals dt, so the first explosion
        // waits for 0.3 seconds. Frames of 0.3 seconds or longer fire each time.
        if (std::fmod(mTimeSinceDeath, kDeadPartExplosionPeriod) < dt) {
            // Tested only on the 0.3-second beats, so the smokes end at the first beat past 5
            // seconds, about 5.1. The handles stay set; the isEffectActive tests below keep ended
            // effects from being moved.
            if (mTimeSinceDeath >= kDeadPartSmokesFor) {
                gFlarion->killEffect(mDamagedEffect);
                gFlarion->killEffect(mBadlyDamagedEffect);
            } else if (mExplosionEffectName && mModel && mModel->isModelLoaded()) {
                gFlarion->startEffect(mExplosionEffectName,
                                      mMovement.mPosition + mModel->getGoodBoundingBox().randomPoint());
            }
        }
    } else if (mHostModel && mHostPosition && mHostOrientation) {
        CVector tagPosition;
        CMatrix tagOrientation;
        GetTagPositionAndOrientation(*mHostModel, mTagName, tagPosition, tagOrientation);
        // The tag's pose is relative to the host: its offset is turned by the host's orientation
        // before the host's position is added, and the two orientations are multiplied host first.
        // The angles are then extracted again so they agree with the matrix, as onDeath starts the
        // stump smoke with them.
        mMovement.mPosition = *mHostPosition + Multiply(tagPosition, *mHostOrientation);
        matrixConcatonate(&mMovement.mOrientation, *mHostOrientation, tagOrientation);
        mMovement.mAngles = mMovement.mOrientation.extractPBH();
    }
    if (gFlarion->isEffectActive(mDamagedEffect)) {
        gFlarion->setEffectPositionAndOrientation(mDamagedEffect, mMovement.mPosition, mMovement.mOrientation);
    }
    if (gFlarion->isEffectActive(mBadlyDamagedEffect)) {
        gFlarion->setEffectPositionAndOrientation(mBadlyDamagedEffect, mMovement.mPosition, mMovement.mOrientation);
    }
}

DetachablePartsAspect::DetachablePartsAspect() : mGameType(nullptr), mParts(kReservedParts, 0, 2147483647) {}

void DetachablePartsAspect::init(VelbinSkydivingGameType& gameType) {
    mParts.n(0);
    mGameType = &gameType;
}

void DetachablePartsAspect::reset() {
    mParts.n(0);
    mGameType = nullptr;
}

// The reference is good only until the next addPart, which may move the parts, so init the part
// straight away. The new part is left out of the rebinding below because its init binds it.
DetachablePart& DetachablePartsAspect::addPart() {
    const int before = mParts.mCount;
    DetachablePart& part = mParts.add();
    // Growing the array moves the parts bytewise: their callbacks must name them where they are.
    for (int i = 0; i < before; ++i) {
        mParts[i].bindCallbacks();
    }
    return part;
}

int DetachablePartsAspect::getNumLivingParts() const {
    int living = 0;
    for (int i = 0; i < mParts.mCount; ++i) {
        living += getPart(i).isAlive() ? 1 : 0;
    }
    return living;
}

// Parts are tried in the order they were added, not by distance. If a shape overlaps two living
// parts, the one with the lower index takes the point and the search ends.
bool DetachablePartsAspect::didTheBulletDamageAPart(const VelbinSkydivingGameType::BulletShape& shape,
                                                    bool skipTheHitTest) {
    for (int i = 0; i < mParts.mCount; ++i) {
        DetachablePart& part = mParts[i];
        // Shot-off parts stay in the array while they fly free; passing over them lets the shape
        // reach a living part behind them.
        if (!part.isAlive()) {
            continue;
        }
        if (!skipTheHitTest) {
            // Without a loaded bullet model or a model on the part there is nothing to intersect,
            // and the part counts as missed.
            const CModel* bullet = VelbinGameTypeAssets::get(SkydivingGameTypeAsset::Model::SkyBulletShape);
            if (!bullet || !part.mModel ||
                !ModelsIntersect(*bullet, shape.mPosition, shape.mOrientation, *part.mModel, part.getPosition(),
                                 part.getOrientation())) {
                continue;
            }
        }
        part.mHealth.takeDamage();
        // A part without a hit effect, such as a balloon, still loses its point and still returns
        // true, but gives no score, effect or sound.
        if (part.mHitEffectName) {
            // A player index out of range costs only the score, and keeps the array access within
            // bounds; the effect and sound still play.
            if (mGameType && shape.mPlayerIndex >= 0 && shape.mPlayerIndex < VelbinSkydivingGameType::kMaxPlayers) {
                mGameType->mSkydivers[shape.mPlayerIndex].mScoring.mScore += kHitScore;
            }
            gFlarion->startEffect(part.mHitEffectName, shape.mPosition);
            VelbinGameTypeAssets::playSound(Sound::SkyBossZeppelinEffectiveHit, shape.mPosition);
        }
        return true;
    }
    return false;
}
