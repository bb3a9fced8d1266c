// The ape boss and its crashing planes (see velbin_ravo_devi.h).
#include "game/bosses/velbin_ravo_devi.h"

#include "engine/actors/property_rows.h"
#include "engine/game/game.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/random.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/media/effects/flarion.h"
#include "engine/render/model.h"
#include "engine/scene/display_list.h"
#include "game/core/asset_sets.h"
#include "game/core/spline_segment.h"
#include "game/core/velbin_stats.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"

#include <cstdio>
#include <new>

namespace {

// Runs a boss fight in which an ape model is circled by planes that are boids of an embedded
// flock. In a frame the ape is posed first, then its collision capsules are placed, hammers are
// answered, and the sounds, flock and falling wrecks are stepped. When the flock kills a boid,
// boidKilledCallBack scores it by distance from the camera and copies its motion into a
// CrashingPlane record. That wreck falls by its own simple physics and can knock down more boids,
// which come back through the same hook. The fight is won once the shared count of downed planes
// reaches kNumPlanes.
constexpr float kApeWinDelay = 0.1f;
constexpr float kApeCamDelay = 0.1f;
constexpr float kApeCamLerpTime = 1.0f;
// These times are read against a wreck's own mTimer, in seconds from the hit. The blast comes at
// 2.5 and the record is freed at 2.9, so the smoke outlives the hull by 0.4 seconds.
constexpr float kApeCrashExplodeTime = 2.5f;
constexpr float kApeCrashEndTime = 2.9f;
// A wreck touching the ape has its timer set to this value, which leaves 0.25 seconds until the
// blast. It has to stay below the explode time for that blast to follow.
constexpr float kApeCrashTouchTime = 2.25f;
const CVector kApeCrashGravity(0.0f, -40.0f, 0.0f);
// Pi divided by 180. The spin rates below are written in degrees and kept in radians.
constexpr float kApeDegToRad = 0.01745329238474369f;
const char* const kApeCamName = "RavoDeviCam";

// In caching order: smoke and fire, death explosion, hit explosion, points far, middle, near.
const char* const kApeEffects[6] = {
    "RavoDeviPlaneSmokeAndFire.qfx", "RavoDeviPlaneDeathExplosion.qfx", "RavoDeviPlaneHitExplosion.qfx",
    "RavoDeviPointEffectFar.qfx",    "RavoDeviPointEffectMiddle.qfx",   "RavoDeviPointEffectNear.qfx",
};
// Parallel to kApeEffects: entry i is the message for effect i, so both lists must change
// together.
const char* const kApeEffectFailures[6] = {
    "Failed To Load Plane Smoke Effect!\n",   "Failed To Load Death Asploshun Effect!\n",
    "Failed To Load Hit Explosion Effect!\n", "Failed To Load Points Far Effect!\n",
    "Failed To Load Points Middle Effect!\n", "Failed To Load Points Near Effect!\n",
};
// Names for the positions in kApeEffects. The order has to match that array, or a kill would start
// the wrong effect.
enum { eApeSmoke, eApeDeathBoom, eApeHitBoom, eApePointsFar, eApePointsMiddle, eApePointsNear };

CMatrix apeQuatMatrix(const CQuat& q) {
    CMatrix m;
    m.fromQuatL2P(q);
    return m;
}

} // namespace

ENTITY_CLASS_RECORD(VelbinRavoDevi, VelbinActor, &VelbinRavoDevi::CreateFunc, nullptr, 1, int(sizeof(VelbinRavoDevi)));

// Publishes the flock settings a level may tune, then generates the rows for the ape's collision
// capsules. The flock switches that setupFlock fixes in code are left out here, so a level cannot
// change them.
void VelbinRavoDevi::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    typedef VelbinRavoDevi C;
    const SPropertyRow rows[] = {
        {P::eDataVector, "Size (x, y, z)", "mFlock.mBoundingVol", ENTITY_MEMBER_OFFSET(C, mFlock.mBoundingVol),
         int(sizeof(CVector))},
        {P::eDataVector, "Flock Offset (x, y, z)", "mFlockOffset", ENTITY_MEMBER_OFFSET(C, mFlockOffset),
         int(sizeof(CVector))},
        {P::eDataFloat, "Rotation Rate (Degrees per Second)", "mFlock.mRotVel", ENTITY_MEMBER_OFFSET(C, mFlock.mRotVel),
         4},
        {P::eDataFloat, "Initial Velocity", "mFlock.mInitVel", ENTITY_MEMBER_OFFSET(C, mFlock.mInitVel), 4},
        {P::eDataFloat, "Boid Sight Distance", "mFlock.mBoidSightDist", ENTITY_MEMBER_OFFSET(C, mFlock.mBoidSightDist),
         4},
        {P::eDataFloat, "Center of Flock", "mFlock.mCenterOfFlockInfluence",
         ENTITY_MEMBER_OFFSET(C, mFlock.mCenterOfFlockInfluence), 4},
        {P::eDataFloat, "Boid Avoidance", "mFlock.mAvoidanceInfluence",
         ENTITY_MEMBER_OFFSET(C, mFlock.mAvoidanceInfluence), 4},
        {P::eDataFloat, "Flock Velocity", "mFlock.mFlockVelInfluence",
         ENTITY_MEMBER_OFFSET(C, mFlock.mFlockVelInfluence), 4},
        {P::eDataFloat, "Bounds Avoidance", "mFlock.mBoundsAvoidanceInfluence",
         ENTITY_MEMBER_OFFSET(C, mFlock.mBoundsAvoidanceInfluence), 4},
        {P::eDataFloat, "Limit Y", "mFlock.mLimitYInfluence", ENTITY_MEMBER_OFFSET(C, mFlock.mLimitYInfluence), 4},
        {P::eDataFloat, "Maximum Velocity", "mFlock.mMaxVel", ENTITY_MEMBER_OFFSET(C, mFlock.mMaxVel), 4},
        {P::eDataFloat, "Minimum Velocity", "mFlock.mMinVel", ENTITY_MEMBER_OFFSET(C, mFlock.mMinVel), 4},
        {P::eDataFloat, "Max Roll Rate In Deg", "mFlock.mMaxRollRateInDeg",
         ENTITY_MEMBER_OFFSET(C, mFlock.mMaxRollRateInDeg), 4},
        {P::eDataVector, "Flock Collision Sphere Offset (x, y, z)", "mFlockColSphereOffset",
         ENTITY_MEMBER_OFFSET(C, mFlockColSphereOffset), int(sizeof(CVector))},
        {P::eDataFloat, "Flock Collision Sphere Radius", "mFlockColSphereRadius",
         ENTITY_MEMBER_OFFSET(C, mFlockColSphereRadius), 4},
        {P::eDataFloat, "Tower Anim Time", "mTowerAnimTime", ENTITY_MEMBER_OFFSET(C, mTowerAnimTime), 4},
        {P::eDataInt, "Tower Anim Seq", "mTowerAnim", ENTITY_MEMBER_OFFSET(C, mTowerAnim), 4},
    };
    addPropertyRows(registryEntry, rows, int(sizeof(rows) / sizeof(rows[0])));
    // Five rows per capsule, in the editor's order of the capsules.
    struct SCapsuleKeys {
        const char* name;
        unsigned offset;
    };
    // Pairs a capsule's name with its offset in the boss. The capsules share one type, so a
    // field's full offset is the capsule's offset plus the field's offset within ColCap.
    const SCapsuleKeys caps[] = {
        {"mHead", ENTITY_MEMBER_OFFSET(C, mBVH.mHead)},
        {"mShoulderR", ENTITY_MEMBER_OFFSET(C, mBVH.mShoulderR)},
        {"mShoulderL", ENTITY_MEMBER_OFFSET(C, mBVH.mShoulderL)},
        {"mUpperArmR", ENTITY_MEMBER_OFFSET(C, mBVH.mUpperArmR)},
        {"mUpperArmL", ENTITY_MEMBER_OFFSET(C, mBVH.mUpperArmL)},
        {"mLowerArmR", ENTITY_MEMBER_OFFSET(C, mBVH.mLowerArmR)},
        {"mLowerArmL", ENTITY_MEMBER_OFFSET(C, mBVH.mLowerArmL)},
        {"mChest", ENTITY_MEMBER_OFFSET(C, mBVH.mChest)},
        {"mBody", ENTITY_MEMBER_OFFSET(C, mBVH.mBody)},
    };
    typedef VelbinYetiBVH::ColCap K;
    // The registry keeps the key pointers: the keys are made once for the run.
    static char keys[9][5][40];
    // Nine capsules by five fields gives 45 keys, such as "mBVH.mHead.mRadius". The longest,
    // "mBVH.mShoulderR.mMedialAxisLength", has 33 characters and fits the 40-byte slot with its
    // terminator; snprintf would cut a longer one short. The bounds here and on the key table must
    // follow the number of entries in caps.
    for (int i = 0; i < 9; ++i) {
        const char* fields[5] = {"mOffset", "mOrient", "mRadius", "mMedialAxisLength", "mVisible"};
        for (int k = 0; k < 5; ++k) {
            std::snprintf(keys[i][k], sizeof(keys[i][k]), "mBVH.%s.%s", caps[i].name, fields[k]);
        }
        const SPropertyRow capRows[] = {
            {P::eDataVector, "Offset (x, y, z)", keys[i][0], caps[i].offset + ENTITY_MEMBER_OFFSET(K, mOffset),
             int(sizeof(CVector))},
            {P::eDataEulerAngles, "Orient (p, h, b)", keys[i][1], caps[i].offset + ENTITY_MEMBER_OFFSET(K, mOrient),
             int(sizeof(CEulerAngles))},
            {P::eDataFloat, "Radius", keys[i][2], caps[i].offset + ENTITY_MEMBER_OFFSET(K, mRadius), 4},
            {P::eDataFloat, "Length", keys[i][3], caps[i].offset + ENTITY_MEMBER_OFFSET(K, mMedialAxisLength), 4},
            {P::eDataBool, "Visible", keys[i][4], caps[i].offset + ENTITY_MEMBER_OFFSET(K, mVisible), 1},
        };
        addPropertyRows(registryEntry, capRows, 5);
    }
}

CEntity* VelbinRavoDevi::CreateFunc() {
    return new (std::nothrow) VelbinRavoDevi;
}

// Sets the defaults before the level's properties are applied, so values from the level replace
// them and not the other way round.
VelbinRavoDevi::VelbinRavoDevi() {
    mBVH.resetVars();
    resetVars();
}

// Releases what may still be running when the boss goes away in mid-fight: cached effects, dive
// sounds and smoke of falling planes, and the idle hums. The effects are uncached only if setup
// cached the full set.
VelbinRavoDevi::~VelbinRavoDevi() {
    if (mEffectsCached && gFlarion) {
        for (const char* name : kApeEffects) {
            gFlarion->uncacheEffect(name);
        }
    }
    for (CrashingPlane& plane : mPlanes) {
        plane.mDiveSoundInstance.stop(true);
        if (gFlarion) {
            gFlarion->killEffect(plane.mSmokeFX);
        }
    }
    for (HSoundInstance& hum : mIdleSoundInstances) {
        hum.stop(true);
    }
}

// Puts the fight back to its starting values. It overwrites the sound handles without stopping
// them, so it must not be called while hums or dives are playing.
void VelbinRavoDevi::resetVars() {
    mTower = nullptr;
    mTowerAnimTime = 0.0f;
    mTowerAnim = 1;
    // A negative value means that the camera timer is not running; setup arms it.
    mCamTimer = -1.0f;
    for (CrashingPlane& plane : mPlanes) {
        plane.reset();
    }
    mTime = 0.0f;
    for (int i = 0; i < kNumIdleSounds; ++i) {
        mIdleSoundBoids[i] = -1;
        mIdleSoundInstances[i] = HSoundInstance();
    }
    mFlockOffset = CVector(0.0f, 0.0f, 0.0f);
    mFlockColSphereOffset = CVector(0.0f, 0.0f, 0.0f);
    mFlockColSphereRadius = 4.0f;
}

// Assigns a freshly built record, so a field added with a default initialiser is reset without a
// change here.
void VelbinRavoDevi::CrashingPlane::reset() {
    *this = CrashingPlane();
}

bool VelbinRavoDevi::setup(String& error, CStrList& warnings) {
    if (!VelbinActor::setup(error, warnings)) {
        return false;
    }
    actorFlags = 9;
    // The ape and plane models come from the environment's asset table, so they must be named
    // there before this runs.
    mModel.setModelName(gEnvironmentAssets.mAnimatedModels[EnvironmentAsset::AnimatedModel::Boss7].getModelName());
    if (!mModel.cache(error, warnings, true)) {
        return false;
    }
    setBoundingBox(mModel.getGoodBoundingBox());
    mPlaneModel.setModelName(gEnvironmentAssets.mModels[EnvironmentAsset::Model::BossProp1].getModelName());
    if (!mPlaneModel.cache(error, warnings, true)) {
        return false;
    }
    // The sequence number is a level property, so it is applied here, after the properties are in
    // and the model is cached.
    mModel.setAnimation(mTowerAnim, 0.0f, -1.0f, 0);
    if (!gFlarion) {
        return false;
    }
    // The six effects are cached all or none. If the fourth fails, the three before it are
    // released at once and mEffectsCached stays false, so the destructor does not release them a
    // second time.
    for (int i = 0; i < 6; ++i) {
        if (!gFlarion->cacheEffect(kApeEffects[i], error, warnings)) {
            debugPrintf("%s", kApeEffectFailures[i]);
            for (int k = 0; k < i; ++k) {
                gFlarion->uncacheEffect(kApeEffects[k]);
            }
            return false;
        }
    }
    mEffectsCached = true;
    // A sound that fails to load does not fail set-up: its error text is dropped, and the sound's
    // valid() is tested before it is started.
    String ignored;
    mExplosionSound.cache("PlaneExplosion", ignored, warnings, true);
    mIdleSound.cache("PlaneIdle", ignored, warnings, true);
    mDiveSound.cache("PlaneDive", ignored, warnings, true);
    // The tower is found by this actor's name and may be absent. The users of mTower in process
    // test it, and without it nothing is drawn.
    mTower = VelbinTower::findTowerFor(getName());
    setupFlock();
    // Arms the camera move only if it is not already counting down.
    if (mCamTimer < 0.0f) {
        mCamTimer = kApeCamDelay;
    }
    return true;
}

// Hands the flock its plane count and box and then fixes the behaviour the fight depends on. It
// must follow the caching of mPlaneModel, whose box sets the size of the boids.
void VelbinRavoDevi::setupFlock() {
    mFlock.finalizeInit(this, pos + mFlockOffset, kNumPlanes, mPlaneModel.getBoundingBox());
    // Turns the drawn plane from the +Z axis to the +X axis, which getRenderOrient is then
    // expected to reflect when planes and wrecks are drawn.
    mFlock.mUseReorientVec = true;
    mFlock.mReorientVecFrom = CVector(0.0f, 0.0f, 1.0f);
    mFlock.mReorientVecTo = CVector(1.0f, 0.0f, 0.0f);
    mFlock.mDoPhysSim = false;
    mFlock.mClampYToZero = false;
    mFlock.mClampOrientAroundY = false;
    mFlock.mWrapBoids = false;
    mFlock.mReflectWhenWrappingBounds = false;
    mFlock.mOrientToVel = true;
    mFlock.mDrawSurfaceSphere = false;
    mFlock.mUseSurfaceSphere = false;
    mFlock.mClampCOFToBounds = false;
    mFlock.mMaxCOFVel = 1000.0f;
    mFlock.mBoidsAreNettable = false;
    // Planes are brought down with hammers and not with nets; this flag and the nettable one above
    // decide that.
    mFlock.mBoidsAreHammerable = true;
    mFlock.mCollideWithPlatforms = false;
}

// Half the diagonal of the plane's box, the radius of a sphere that encloses it: a box of 2 by 1
// by 2 has a diagonal of 3 and gives 1.5. It serves both the capsule tests and the distance at
// which a wreck hits another plane.
float VelbinRavoDevi::planeRadius() const {
    // Before set-up has cached the plane, the flock's boid radius (the same measure of the box
    // it was given) stands in.
    if (!mPlaneModel.getModelPtr()) {
        return mFlock.mBoidRadius;
    }
    const CBoundingBox3D& box = mPlaneModel.getBoundingBox();
    return 0.5f * (box.max - box.min).length();
}

// The order matters. The capsules follow the pose just computed, and both the flock and the wrecks
// are tested against them, so the model and capsules come first. Wrecks run after the flock, so
// they are compared with the boids' new positions.
void VelbinRavoDevi::process(float dt) {
    if (mTower) {
        if (VelbinPlatform* platform = mTower->curPlatform()) {
            // Set again each frame, so that the lock also reaches a platform that has just become
            // the current one.
            platform->mTwistLock = true;
        }
    }
    if (mModel.isModelLoaded()) {
        mModel.advance(dt);
        mModel.poseToAnimation();
    }
    mBVH.updateCapsFromDM(mModel, pos, orient);
    mBVH.respondToHammers(mTower);
    updateIdleSounds(dt);
    updateFlock(dt);
    // A countdown that fires once. With frames of 0.04 seconds it goes from 0.1 to 0.06, 0.02 and
    // -0.02, and the third frame starts the move; after that the value is negative and this block
    // is skipped.
    if (mCamTimer >= 0.0f) {
        mCamTimer -= dt;
        if (mCamTimer < 0.0f && mTower) {
            // Without the camera the view simply stays where it is.
            if (CActor* cam = gGameBase->findActorByName(kApeCamName)) {
                mTower->lerpToCineCam(cam, kApeCamLerpTime, true);
            } else {
                debugPrintf("VelbinRavoDevi %s: no camera named %s\n", getName(), kApeCamName);
            }
        }
    }
    // A wreck's update can kill a boid and so start another wreck. The new one may land in a later
    // slot and get its first update within this same loop.
    for (CrashingPlane& plane : mPlanes) {
        plane.update(this, dt);
    }
    // Compares the count kept under player -1, which kills by different players add to together.
    // It stays true on later frames while the count holds, so alternateWin is called again then.
    if (mTower && gVelbinStats.getStat(eStatPlanesDownedAllPlayers, -1) >= kNumPlanes) {
        mTower->alternateWin(kApeWinDelay);
    }
}

// Steps the flock around the ape with one rough collision sphere, then refines the result by
// testing a single boid against the capsules. With kNumPlanes planes the exact test therefore
// reaches a given plane only once in several frames.
void VelbinRavoDevi::updateFlock(float dt) {
    mTime += dt;
    mFlock.mNumColSpheres = 0;
    mFlock.mPos = pos + mFlockOffset;
    mFlock.mOrient = orient;
    // The sphere list is cleared just above, so the ape's sphere is added again each frame, and
    // before update so that this step already avoids it.
    mFlock.addCollisionSphere(pos + mFlockColSphereOffset, mFlockColSphereRadius);
    mFlock.update(dt);
    // One plane a frame, round the flock. The search wraps but skips the boid before its start,
    // so with a single plane left every other frame finds none and checks boid 0.
    int i = mFlock.getNextAliveBoid(mNextBVHBoid);
    // No boid was found, so index 0 is used to keep the array access in range.
    if (i < 0) {
        i = 0;
    }
    const CMatrix r = rotation();
    Flock::Boid& boid = mFlock.mBoids[i];
    // The boid's position lacks the flock offset, which is added before rotating into world space.
    // The write-back below undoes the same steps in reverse order, so the two must stay matched.
    const CVector world = pos + r.xformB2I(boid.mPos + mFlockOffset);
    CVector normal, contact;
    if (mBVH.sphereIntersection(world, planeRadius(), normal, contact)) {
        // Moves the plane back to the contact point and sends it off along the normal with its
        // speed unchanged. The speed is read before the velocity is overwritten, and the normal is
        // made unit length so that it cannot alter that speed.
        boid.mPos = r.xformI2B(contact - pos) - mFlockOffset;
        const float speed = boid.mVel.length();
        normal.normalize();
        boid.mVel = normal * speed;
    }
    // May be one past the last boid; the search wraps, so the next frame starts again from the
    // front.
    mNextBVHBoid = i + 1;
}

// Keeps a few hums attached to live planes in three passes: free the slots of dead planes, refill
// empty slots, then start or move the sounds. It runs before updateFlock, so a hum sits where its
// plane was after the previous step.
void VelbinRavoDevi::updateIdleSounds(float) {
    for (int s = 0; s < kNumIdleSounds; ++s) {
        const int b = mIdleSoundBoids[s];
        if (b >= 0 && !mFlock.mBoids[b].mAlive) {
            mIdleSoundBoids[s] = -1;
            mIdleSoundInstances[s].stop(true);
        }
    }
    // Each empty slot takes the next live plane from where the last one taken left off, whether
    // or not another slot already hums for it.
    int next = 0;
    for (int s = 0; s < kNumIdleSounds; ++s) {
        if (mIdleSoundBoids[s] < 0) {
            mIdleSoundBoids[s] = mFlock.getNextAliveBoid(next);
            // When no live plane is found the slot receives -1 and the search start returns to 0,
            // which keeps the index in range for the next slot.
            next = mIdleSoundBoids[s] + 1;
        }
    }
    for (int s = 0; s < kNumIdleSounds; ++s) {
        const int b = mIdleSoundBoids[s];
        if (b < 0) {
            continue;
        }
        const CVector at = mFlock.localToWS(mFlock.mBoids[b].mPos);
        // Covers both a slot that has just been filled and a hum that has ended by itself; either
        // way a new instance is started.
        if (!mIdleSoundInstances[s].isActive() && mIdleSound.valid()) {
            mIdleSoundInstances[s] = mIdleSound.start(at, nullptr, nullptr, 0);
        }
        mIdleSoundInstances[s].setPosition(at);
    }
}

// Called before the boid is marked dead, and spawnCrashingPlane depends on that because it refuses
// dead boids. It counts the kill twice, for the player and for the shared total, then scores it
// and starts the wreck.
void VelbinRavoDevi::boidKilledCallBack(int boid, int player) {
    gVelbinStats.incStat(eStatPlanesDowned, 1, player);
    gVelbinStats.incStat(eStatPlanesDownedAllPlayers, 1, -1);
    const CVector at = mFlock.localToWS(mFlock.mBoids[boid].mPos);
    if (CActor* cam = gGameBase->findActorByName(kApeCamName)) {
        const CVector centre = pos + mFlockOffset;
        // A third of the half diagonal of the flock's volume. With a size of (20, 10, 20) the half
        // diagonal is 15 and the spread 5. For a camera 48 units from the centre, nearDist is 48 -
        // 8 = 40 and farDist is 1.2 * 45 = 54.
        const float spread = (mFlock.mBoundingVol * 0.5f).length() / 3.0f;
        const float nearDist = (cam->pos - centre).length() - 1.6f * spread;
        const float farDist = 1.2f * (nearDist + spread);
        const float d = (cam->pos - at).length();
        // The middle band is the default. With limits of 40 and 54, a plane hit at 38 scores 100,
        // at 47 scores 250 and at 60 scores 1000. Both limits belong to the outer bands.
        int points = 250;
        int effect = eApePointsMiddle;
        if (d <= nearDist) {
            points = 100;
            effect = eApePointsNear;
        } else if (d >= farDist) {
            points = 1000;
            effect = eApePointsFar;
        }
        debugPrintf("(%i) Points!\n", points);
        gVelbinStats.incStat(eStatSkyPoints, points, player);
        if (gFlarion) {
            gFlarion->startEffect(kApeEffects[effect], at);
        }
    } else if (!mNoCameraLogged) {
        // The bands are measured from the camera: without it the plane scores nothing.
        mNoCameraLogged = true;
        debugPrintf("VelbinRavoDevi %s: no camera named %s\n", getName(), kApeCamName);
    }
    // Placed outside the camera branch, so a plane falls even when it could not be scored.
    spawnCrashingPlane(boid, player);
}

// Turns a killed boid into a falling wreck. It copies the boid's placement and velocity while they
// are still valid, because the wreck no longer refers to the boid afterwards.
void VelbinRavoDevi::spawnCrashingPlane(int boid, int player) {
    if (boid < 0 || boid >= Flock::kMaxBoids || !mFlock.mBoids[boid].mAlive) {
        return;
    }
    // Takes the first free slot. If none is free, slot 0 is reused and its current wreck ends
    // early.
    int slot = 0;
    for (int i = 0; i < kNumCrashingPlanes; ++i) {
        if (!mPlanes[i].mActive) {
            slot = i;
            break;
        }
    }
    CrashingPlane& plane = mPlanes[slot];
    // A crash cut short must not leave its smoke or dive playing with nothing to follow.
    if (plane.mActive) {
        plane.mDiveSoundInstance.stop(true);
        if (gFlarion) {
            gFlarion->killEffect(plane.mSmokeFX);
        }
    }
    // Must come after the sound and smoke are stopped, since the reset drops the handles needed to
    // do so.
    plane.reset();
    const Flock::Boid& b = mFlock.mBoids[boid];
    plane.mActive = true;
    // The offset is built into the wreck's position here, so later code must not add it again,
    // unlike for boids.
    plane.mPos = b.mPos + mFlockOffset;
    plane.mOrient = apeQuatMatrix(b.getRenderOrient()).extractPBH();
    const float r1 = fRand(0.0f, 1.0f), r2 = fRand(0.0f, 1.0f), r3 = fRand(0.0f, 1.0f), r4 = fRand(0.0f, 1.0f),
                r5 = fRand(0.0f, 1.0f);
    // The second and fourth draws pick only the direction of the turn and the roll, so wrecks spin
    // either way.
    const float s1 = r2 < 0.5f ? -1.0f : 1.0f;
    const float s2 = r4 < 0.5f ? -1.0f : 1.0f;
    // In degrees per second the pitch rate lies between -50 and -80, the heading rate between 220
    // and 370 and the bank rate between 120 and 270, the last two with a random sign. With r1 at
    // 0.5 the pitch rate is -65, or about -1.13 radians per second.
    plane.mAngVel =
        CVector(-(50.0f + 30.0f * r1), s1 * (220.0f + 150.0f * r3), s2 * (120.0f + 150.0f * r5)) * kApeDegToRad;
    // The wreck leaves at twice the plane's flying speed plus the push recorded from the hit.
    plane.mVel = b.mVel * 2.0f + b.mHitVel;
    const CVector world = pos + rotation().xformB2I(plane.mPos);
    if (gFlarion) {
        plane.mSmokeFX = gFlarion->startEffect(kApeEffects[eApeSmoke], world, plane.mOrient);
        gFlarion->startEffect(kApeEffects[eApeHitBoom], world, plane.mOrient);
    }
    if (mExplosionSound.valid()) {
        mExplosionSound.start(world, nullptr, nullptr, 0);
    }
    if (mDiveSound.valid()) {
        plane.mDiveSoundInstance = mDiveSound.start(world, nullptr, nullptr, 0);
    }
    plane.mPlayer = player;
}

// Advances one wreck: timers and sounds first, then motion, then contact with the ape and with
// other planes. The world position is taken before the move, so effects and the capsule test use
// the place where this frame began.
void VelbinRavoDevi::CrashingPlane::update(VelbinRavoDevi* ape, float dt) {
    if (!mActive) {
        return;
    }
    mTimer += dt;
    const CVector world = ape->pos + ape->rotation().xformB2I(mPos);
    // The record is freed but the function runs on, so the effect update below tests mActive again
    // to avoid moving smoke that was just released.
    if (mTimer > kApeCrashEndTime) {
        mActive = false;
        mTimer = 0.0f;
        mDiveSoundInstance.stop(true);
        if (gFlarion) {
            gFlarion->killEffect(mSmokeFX);
            gFlarion->releaseEffect(mSmokeFX);
        }
    } else {
        mDiveSoundInstance.setPosition(world);
    }
    // The flag allows one blast per wreck. It is needed because contact with the ape can set the
    // timer back below the explode time.
    if (!mExploded && mTimer > kApeCrashExplodeTime) {
        mExploded = true;
        if (gFlarion) {
            gFlarion->startEffect(kApeEffects[eApeDeathBoom], world, mOrient);
        }
        if (ape->mExplosionSound.valid()) {
            ape->mExplosionSound.start(world, nullptr, nullptr, 0);
        }
    }
    if (mActive && gFlarion) {
        gFlarion->setEffectPositionAndOrientation(mSmokeFX, world, mOrient);
    }
    // Gravity goes into the velocity before the position is moved, so a wreck at rest already
    // falls in its first step.
    mVel += kApeCrashGravity * dt;
    mPos += mVel * dt;
    mOrient =
        CEulerAngles(mOrient.pitch + mAngVel.x * dt, mOrient.heading + mAngVel.y * dt, mOrient.bank + mAngVel.z * dt);
    const float r = ape->planeRadius();
    CVector normal, contact;
    if (ape->mBVH.sphereIntersection(world, r, normal, contact)) {
        // Sends the wreck away along the contact normal at its old speed and adds the full gravity
        // vector at once, not scaled by dt. At a speed of 30 and a normal of (1, 0, 0) the result
        // is (30, -40, 0).
        mVel = normal * mVel.length() + kApeCrashGravity;
        mTimer = kApeCrashTouchTime;
    }
    const int k = ape->mFlock.getClosestBoidToPoint(world);
    // The search takes a world position, but the distance is measured in the ape's space, where
    // the boid needs the flock offset and the wreck already has it. A radius of 1.5 makes planes
    // closer than 3 units collide.
    if (k >= 0 && ((ape->mFlock.mBoids[k].mPos + ape->mFlockOffset) - mPos).length() < 2.0f * r) {
        // Credits the chain kill to the player who downed this wreck. It stays the last step
        // because the kill hook may refill this very record when the slot is free or being reused.
        ape->mFlock.killBoid(k, mPlayer);
    }
}

// Draws the ape, the flying planes and the wrecks, all within the actor's placement. Without a
// tower nothing is shown.
void VelbinRavoDevi::addToDisplayList(CDisplayList& list) {
    if (!mTower) {
        return;
    }
    // The giant box is in place only while the callback is added; the actor's real box is put back
    // at once so that other users of it see no change.
    const CBoundingBox3D saved = getBoundingBox();
    setBoundingBox(GetGiantBox());
    addBasicCallbackToDisplayList(list, 1, 0, nullptr, false);
    setBoundingBox(saved);
    list.instance(pos, bodyMatrix);
    if (mModel.isModelLoaded()) {
        SDeformableModelRenderOptions options;
        options.setDefaults();
        mModel.addToDisplayList(list, options);
    }
    list.instanceRestore();
    list.instance(pos, bodyMatrix);
    for (const Flock::Boid& b : mFlock.mBoids) {
        if (!b.mAlive) {
            continue;
        }
        // The flock offset is added here because boid positions do not contain it.
        list.instance(b.mPos + mFlockOffset, apeQuatMatrix(b.getRenderOrient()));
        SModelRenderOptions options;
        options.setDefaults();
        mPlaneModel.addToDisplayList(list, options);
        list.instanceRestore();
    }
    for (const CrashingPlane& plane : mPlanes) {
        // The hull disappears at the blast, while the record stays active a little longer for its
        // smoke.
        if (!plane.mActive || plane.mExploded) {
            continue;
        }
        // Uses the wreck's position as it stands, since the flock offset was added when it was
        // spawned.
        list.instance(plane.mPos, GenMatrix(plane.mOrient));
        SModelRenderOptions options;
        options.setDefaults();
        mPlaneModel.addToDisplayList(list, options);
        list.instanceRestore();
    }
    list.instanceRestore();
}

// Has an empty body, so a callback arriving here draws nothing; the visible parts are submitted
// directly in addToDisplayList.
void VelbinRavoDevi::basicDisplayListCallback(SDisplayListCallbackInfo*, void*) {}
