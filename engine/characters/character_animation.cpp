// Characters: animation ranges, setting and selecting animations, the advance, animation events
// (signals, sounds, effects, footsteps, camera shakes), navigation codes, the control source of
// the frame, cinematic control and syncing a slave to its master (see character.h).
#include "engine/actors/level_actors.h"
#include "engine/characters/character.h"
#include "engine/characters/model_event_playback.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/random.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/math/xform.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/media/anim/ragdoll.h"
#include "engine/media/anim/skeletal_animation.h"
#include "engine/media/anim/skeleton.h"
#include "engine/media/effects/particle_fx.h"
#include "engine/physics/body.h"
#include "engine/physics/physics.h"
#include "engine/scene/game_view.h"
#include "engine/services/time/frame_time.h"

#include <cmath>

namespace {

// Slot i of mAniRanges is looked up with name i here, and callers index that array with the eRange
// constants. The order must therefore match the constants: a name moved in this list makes
// isJumping or isPlayingHurtAni test another range, with no error.
const char* const kAniRangeNames[CCharacter::eAniRangeCount] = {
    "standAni",      "turnAni",      "dodgeAni",       "jumpAni",      "noGravity", "noCollision",
    "hurtAni",       "bigHurtAni",   "getupAni",       "weaponAni",    "firingAni", "recoilAni",
    "masterSyncAni", "slaveSyncAni", "lockedTransAni", "noCodeLookAt",
};

// Footstep signals are dropped unless the character's origin lies within this height of the floor,
// above or below it.
constexpr float kOnFloor = 0.25f;
// Squared distance, compared with lengthSq: a foot bone may lie up to 50 units from the
// character's origin.
constexpr float kFootstepReachSq = 2500.0f;
constexpr int kMaxFootBones = 150;

// Keeps only the heading of an actor's orientation.
void levelOut(CActor* actor) {
    // Called by stopSyncAsSlave. While synced the slave takes all three angles from the master's
    // tag, so pitch and bank have to be cleared once it stands on its own again.
    const CEulerAngles upright(0.0f, actor->orient.heading, 0.0f);
    actor->setPosEulerAngles(nullptr, &upright);
}

} // namespace

// Reads the quaternion as axis and angle, then scales the angle by the vertical share of the axis.
// For (0, 0.707, 0) with w 0.707 the length is 0.707, the angle 2 * atan2(0.707, 0.707) = pi/2 and
// the share 1, giving a quarter turn. A turn about x or z alone gives 0.
float headingOfRotation(const CQuat& q) {
    CVector v(q.x, q.y, q.z);
    const float l = v.length();
    // No vector part means no rotation and no axis; going on would divide by zero.
    if (l == 0.0f) {
        return 0.0f;
    }
    return (v.y / l) * wrapPi(2.0f * std::atan2(l, q.w));
}

// ---- Ranges and selection ------------------------------------------------------------------------

void CCharacter::findAniRanges() {
    // Without a loaded model the slots keep the values they had.
    const CSkeleton* skeleton = modelInstance.isModelLoaded() ? modelInstance.mSkeleton : nullptr;
    if (!skeleton) {
        return;
    }
    for (int i = 0; i < eAniRangeCount; ++i) {
        // A negative slot marks a range the skeleton does not have; every range test here checks
        // for that before using the index.
        mAniRanges[i] = skeleton->findRangeByName(kAniRangeNames[i]);
    }
}

// Looks at channel 0 alone. An unnamed or unloaded model, or a range that was not found, counts as
// not playing. Callers that also care about the hurt channel have to test it themselves, as the
// two methods below do.
bool CCharacter::isPlayingRange(int slot) const {
    if (!modelInstance.getModelName()[0] || !modelInstance.isModelLoaded() || mAniRanges[slot] < 0) {
        return false;
    }
    return modelInstance.isInRange(mAniRanges[slot], 0);
}

bool CCharacter::isJumping() const {
    return isPlayingRange(eRangeJump);
}

bool CCharacter::isPlayingHurtAni() const {
    if (isPlayingRange(eRangeHurt)) {
        return true;
    }
    // isPlayingRange also answers false when no model is loaded or the range is missing, so both
    // are tested again before the channel is touched.
    if (!modelInstance.isModelLoaded() || mAniRanges[eRangeHurt] < 0) {
        return false;
    }
    // The channel must be active as well: the range test alone says nothing about whether the
    // channel is in use.
    return modelInstance.mChannels[mHurtChannel].isActive() &&
           modelInstance.isInRange(mAniRanges[eRangeHurt], mHurtChannel);
}

bool CCharacter::isPlayingWeaponHandlingAni() const {
    if (isPlayingRange(eRangeWeapon)) {
        return true;
    }
    if (!modelInstance.isModelLoaded() || mAniRanges[eRangeWeapon] < 0) {
        return false;
    }
    const CBlendChannel& c = modelInstance.mChannels[mHurtChannel];
    if (c.isActive() && modelInstance.isInRange(mAniRanges[eRangeWeapon], mHurtChannel)) {
        return true;
    }
    // An animation being blended out still counts. While the tween weight is above zero, the
    // previous animation and its frame are tested against the range, so the answer does not drop
    // to false as soon as another animation takes over the channel.
    return c.mTweenWeight > 0.0f && c.mPrevAnimation > 0 &&
           modelInstance.isInRange(c.mPrevAnimation, c.mPrevFrame, mAniRanges[eRangeWeapon]);
}

void CCharacter::setAnimation(int anim, float frame, float tween, int channel) {
    CAnimInfo info;
    info.mAnimation = anim;
    info.mFrame = frame;
    info.mTweenTime = tween;
    info.mChannel = channel;
    setAnimation(info);
}

void CCharacter::setAnimation(CAnimInfo& info) {
    // A negative index falls back to animation 1. The change is written into the caller's struct,
    // and happens even when no model is loaded and nothing else is done.
    if (info.mAnimation < 0) {
        info.mAnimation = 1;
    }
    if (modelInstance.isModelLoaded()) {
        modelInstance.setAnimation(info);
    }
}

// Unlike setAnimation, leaves the channel alone when it already holds this animation, so it can be
// called repeatedly without restarting at frame 0. The fallback to 1 comes before the comparison;
// otherwise a negative request would never match and would restart animation 1 on each call.
void CCharacter::selectAnimation(int anim, int channel) {
    if (anim < 0) {
        anim = 1;
    }
    if (modelInstance.isModelLoaded() && modelInstance.mChannels[channel].mAnimation == anim) {
        return;
    }
    setAnimation(anim, 0.0f, -1.0f, channel);
}

void CCharacter::selectAnimation(CAnimInfo& info) {
    if (info.mAnimation < 0) {
        info.mAnimation = 1;
    }
    // Compares on the channel named in the struct. On a match the requested frame and tween time
    // are ignored.
    if (modelInstance.isModelLoaded() && modelInstance.mChannels[info.mChannel].mAnimation == info.mAnimation) {
        return;
    }
    setAnimation(info);
}

// ---- Advance and events ------------------------------------------------------------------------

void CCharacter::advanceAnimation(float dt) {
    // A synced slave gets its frame from the master in syncAnimation; advancing it here too would
    // pull it away from the master's frame.
    if (mSyncMaster || dt <= 0.0f) {
        return;
    }
    if (!isHero(this)) {
        mLookatController.process(dt);
    }
    if (modelInstance.isModelLoaded()) {
        modelInstance.advance(dt);
    }
}

// Signals change the character itself and are handled here; every other event type goes to the
// shared sound and effect playback.
void CCharacter::animationEventHandler(const SAnimationEvent* event) {
    if (!event) {
        return;
    }
    if (event->mType == kAnimEventSignal) {
        processAnimationSignal(event);
    } else {
        playModelSoundOrEffectEvent(event, this, modelInstance);
    }
}

void CCharacter::processAnimationSignal(const SAnimationEvent* event) {
    if (!event || event->mType != kAnimEventSignal) {
        return;
    }
    // Signal numbers authored in the animation: 1 and 7 are footfalls, 250 to 252 choose the
    // physics mode, 903 shakes the cameras. Unlisted numbers are ignored.
    switch (int(event->mData.mInt)) {
    case 1:
    case 7:
        handleFootSteps(int(event->mData.mInt), getLeftFootBone(), getLeftToeBone(), getRightFootBone(),
                        getRightToeBone());
        break;
    case 250:
        setPhysicsMode(ePhysicsModeLocked);
        break;
    case 251:
        setPhysicsMode(ePhysicsModeSimulated);
        break;
    case 252:
        setPhysicsMode(ePhysicsModeFree);
        break;
    case 903: {
        // Starting values, handed to getFloat by address so that the event's own data can replace
        // them.
        float strength = 0.1f;
        float duration = 1.0f;
        event->mUserData.getFloat("strength", &strength);
        event->mUserData.getFloat("duration", &duration);
        // Strength is held to 0..1, so an authored 2.5 shakes like 1.
        strength = strength < 0.0f ? 0.0f : strength > 1.0f ? 1.0f : strength;
        for (int i = 0; i < gGameViewCount; ++i) {
            // Slots in the view list may be empty.
            if (gGameViewList[i]) {
                gGameViewList[i]->shakeCamera(strength, duration, 0.0f, duration);
            }
        }
        break;
    }
    default:
        break;
    }
}

void CCharacter::handleFootSteps(int code, int leftFoot, int, int rightFoot, int) {
    int bone;
    // Codes 1 and 31 mean the left foot, 7 and 37 the right. The toe bones are accepted but not
    // used, and any other code makes no sound.
    if (code == 1 || code == 31) {
        bone = leftFoot;
    } else if (code == 7 || code == 37) {
        bone = rightFoot;
    } else {
        return;
    }
    // Keeps feet silent in the air: at 0.3 above the floor nothing plays, at 0.2 the step is
    // heard.
    if (std::fabs(pos.y - getFloorHeight()) < kOnFloor) {
        playFootstep(code, bone);
    }
}

bool CCharacter::playFootstep(int, int bone) {
    // A bad index is logged and replaced by bone 0 rather than dropping the sound.
    if (bone < 0 || bone >= kMaxFootBones) {
        debugPrintf("CCharacter::playFootstep - Bad bone index %d\n", bone);
        bone = 0;
    }
    // The sound starts at the character's origin when there is no model or the skeleton has fewer
    // bones than the index asks for.
    CVector at = pos;
    if (modelInstance.isModelLoaded() && bone < modelInstance.getBoneCount()) {
        // The bone's place is given in body space, so it is rotated by the body matrix before the
        // position is added.
        at = pos + bodyMatrix.xformB2I(modelInstance.getBoneOrgInBodySpace(bone));
    }
    if ((at - pos).lengthSq() > kFootstepReachSq) {
        return false;
    }
    int ground = getGroundTypeForFootstepSfx();
    // Ground type 1 has no footstep, and type 0 borrows the cue of type 2.
    if (ground == 1) {
        return false;
    }
    if (ground == 0) {
        ground = 2;
    }
    // The table has one cue per ground type: other codes have none.
    if (ground < 0 || ground >= kGroundTypes) {
        return false;
    }
    mFootstepSounds[ground].start(at, this, nullptr, 0);
    return true;
}

// ---- Controls ----------------------------------------------------------------------------------

int CCharacter::animationForControls(ENavigationAnimationSet set, CVector input) {
    // No input gives 0, and this also keeps the direction maths below away from a zero vector.
    if (input.x == 0.0f && input.z == 0.0f) {
        return 0;
    }
    bool sideways = false;
    if (!shouldStrafe()) {
        const float l = std::sqrt(input.x * input.x + input.z * input.z);
        const float nx = l > 0.0f ? input.x / l : 0.0f;
        // When not strafing, input within about 11 degrees of the x axis counts as sideways. (0.5,
        // 0, 0.05) has length 0.502 and nx 0.995, so it is sideways and returns 2; the mirrored
        // input returns 1. Input weaker than 0.1 returns 0.
        sideways = std::fabs(nx) >= 0.98f;
    }
    if (sideways) {
        return input.x <= -0.1f ? 1 : input.x >= 0.1f ? 2 : 0;
    }
    const int kind = int(set);
    // Set 2 has four directions: x wins ties with z and gives 5 or 9, otherwise it shares the
    // forward and back choice of set 1.
    if (kind == 2 && std::fabs(input.z) <= std::fabs(input.x)) {
        return input.x > 0.0f ? 5 : input.x < 0.0f ? 9 : 0;
    }
    switch (kind) {
    case 0:
        return 3;
    case 1:
    case 2:
        return input.z >= 0.0f ? 3 : 7;
    case 3: {
        static const int kOctants[8] = {5, 4, 3, 10, 9, 8, 7, 6};
        // Rounds the input's angle to the nearest of eight directions. Adding 8 keeps the value
        // positive for negative angles, and the extra 0.5 rounds. Forward (0, 1): atan2 gives
        // pi/2, so 2 + 8.5 = 10.5, floor 10, index 2, result 3. Backward gives 6.5, index 6,
        // result 7, the same codes as set 1.
        int k = int(std::floor(8.5f + (4.0f / 3.14159265f) * std::atan2(input.z, input.x))) % 8;
        return kOctants[k];
    }
    default:
        return 0;
    }
}

// Picks who drives the character this frame; the order of the tests is the priority. Cinematic
// control (4) beats a script animation (3), then a spline (6), a sync master (5), a local player
// (1) and last 0.
int CCharacter::processControlOverride(float) {
    if (actorFlags & kActorFlag_CinematControl) {
        return 4;
    }
    if (mScriptAnimation >= 0) {
        const int playing = modelInstance.isModelLoaded() ? modelInstance.mChannels[0].mAnimation : -1;
        if (playing != mScriptAnimation) {
            // Channel 0 has moved on from the script's animation. With the skeleton exit flag the
            // hold passes to whatever is playing now; without it the hold ends and the weaker
            // sources below get their turn.
            mScriptAnimation = mScriptAnimationUseSkelExit ? playing : -1;
        }
        if (mScriptAnimation >= 0) {
            // The turn carried by the animation is added to the pending heading, which
            // applyDeltaHeading later spends.
            mDeltaHeading += headingOfRotation(mBodyRotation);
            return 3;
        }
    }
    if (mFollowSpline) {
        return 6;
    }
    if (mSyncMaster) {
        return 5;
    }
    return getLocalPlayerIndex() >= 0 ? 1 : 0;
}

// ---- Script animation ----------------------------------------------------------------------------

void CCharacter::setAnimation(const char* name, bool useSkelFileExit) {
    const CSkeleton* skeleton = modelInstance.isModelLoaded() ? modelInstance.mSkeleton : nullptr;
    const int anim = skeleton ? skeleton->findAnimationByName(name) : -1;
    // An unknown name or a missing model is logged, and an earlier script animation stays in
    // force.
    if (anim < 0) {
        debugPrintf("Model %s does not have animation %s\n", modelInstance.getModelName(), name);
        return;
    }
    mScriptAnimation = anim;
    mScriptAnimationUseSkelExit = useSkelFileExit;
    // Asking for the animation already on channel 0 takes hold of it without restarting it.
    if (modelInstance.mChannels[0].mAnimation != anim) {
        setAnimation(anim, 0.0f, -1.0f, 0);
    }
}

// Gives up the hold only. The current animation plays on until something else selects another.
void CCharacter::setDefaultAnimation() {
    mScriptAnimation = -1;
    mScriptAnimationUseSkelExit = false;
}

float CCharacter::getAnimationLength(const char* name) {
    const CSkeleton* skeleton = modelInstance.isModelLoaded() ? modelInstance.mSkeleton : nullptr;
    const int anim = skeleton ? skeleton->findAnimationByName(name) : -1;
    const CSkeletalAnimation* a = anim >= 0 ? modelInstance.getAnimationPtr(anim) : nullptr;
    // A rate of zero or less is treated like a missing animation, which also avoids the division:
    // 45 frames at 30 per second give 1.5, these cases give 0.
    if (!a || a->mFps <= 0.0f) {
        debugPrintf("Model %s does not have animation %s", modelInstance.getModelName(), name);
        return 0.0f;
    }
    return float(a->mNumFrames) / a->mFps;
}

// ---- Cinematic control -------------------------------------------------------------------------

void CCharacter::beginCinematControl() {
    CActorBase::beginCinematControl();
}

void CCharacter::endCinematControl() {
    // A character that died during the scene goes limp when it ends.
    if (getDeadState() != 0 && isEnabled() && mSoftBodySim) {
        CVector still(0.0f, 0.0f, 0.0f);
        CVector still2(0.0f, 0.0f, 0.0f);
        mSoftBodySim->startSBS(this, &modelInstance, &pos, &bodyMatrix, &still, &still2, 0);
    }
    CActorBase::endCinematControl();
}

void CCharacter::onCinematApplied() {
    CActorBase::onCinematApplied();
    // Bounds and cloth both depend on the pose, so they follow the base class call.
    setBoundsFromModel();
    processClothSim(getGameFrameTime());
}

// ---- Syncing -----------------------------------------------------------------------------------

int CCharacter::resolveAnimationForSyncing(const char* name) {
    const CSkeleton* skeleton = modelInstance.isModelLoaded() ? modelInstance.mSkeleton : nullptr;
    return skeleton ? skeleton->findAnimationByName(name) : -1;
}

// A character can join a sync when it is in no sync, plays neither sync range, its ragdoll is at
// rest and not tweening, and it is not getting up. Without a model the getup test is skipped.
bool CCharacter::okToSyncMe() {
    if (isSyncing() || isPlayingRange(eRangeMasterSync) || isPlayingRange(eRangeSlaveSync)) {
        return false;
    }
    if (mSoftBodySim &&
        (mSoftBodySim->isSBSActive() || !mSoftBodySim->isSBSAtRest() || mSoftBodySim->isTweeningActive())) {
        return false;
    }
    if (!modelInstance.isModelLoaded()) {
        return true;
    }
    return !isPlayingRange(eRangeGetup);
}

// Both animations are resolved before anything changes, so a missing name leaves both characters
// as they were. The slave is started first, then the master, and mSyncSlave is set last. On
// failure err holds the reason.
bool CCharacter::startSyncingAnimation(CCharacter* master, CCharacter* slave, const char* name, String& err) {
    if (!master) {
        err = "CCharacter::startSyncingAnimation called with NULL 'master' ptr";
        return false;
    }
    if (!slave) {
        err = "CCharacter::startSyncingAnimation called with NULL 'slave' ptr";
        return false;
    }
    const int mine = master->resolveAnimationForSyncing(name);
    if (mine == -1) {
        err.printf("Syncing error - '%s' can't find/resolve animation '%s'", master->getName(), name);
        return false;
    }
    const int theirs = slave->resolveAnimationForSyncing(name);
    if (theirs == -1) {
        err.printf("Syncing error - '%s' can't find/resolve animation '%s'", slave->getName(), name);
        return false;
    }
    if (!slave->startSyncingAsSlave(master, theirs, err)) {
        return false;
    }
    // The slave is already locked and linked to this master here, so refusing means undoing that
    // with stopSyncAsSlave.
    if (master->mSyncSlave && master->mSyncSlave != slave) {
        err.printf("'%s' can't start new sync - already involved in syncing with someone else", master->getName());
        slave->stopSyncAsSlave();
        return false;
    }
    if (!master->modelInstance.isModelLoaded() || master->modelInstance.mChannels[0].mAnimation != mine) {
        master->setAnimation(mine, 0.0f, -1.0f, 0);
        // The sync takes over from a script animation. If the hold stayed with its exit flag set,
        // processControlOverride would adopt the sync animation as the script's own.
        if (master->mScriptAnimation >= 0) {
            master->mScriptAnimation = -1;
        }
    }
    master->mSyncSlave = slave;
    return true;
}

bool CCharacter::startSyncingAsSlave(CCharacter* master, int anim, String& err) {
    if (!master) {
        return false;
    }
    if (mSyncMaster && mSyncMaster != master) {
        err.printf("'%s' can't start new sync - already involved in syncing with someone else", getName());
        return false;
    }
    if (!modelInstance.isModelLoaded() || modelInstance.mChannels[0].mAnimation != anim) {
        setAnimation(anim, 0.0f, -1.0f, 0);
        if (mScriptAnimation >= 0) {
            mScriptAnimation = -1;
        }
    }
    // Done only when entering a sync. A repeated call with the same master would otherwise store
    // the locked mode as the one to return to.
    if (!mSyncMaster) {
        mSavedPhysicsMode = mPhysicsMode;
        setPhysicsMode(ePhysicsModeLocked);
        disableCharacterCollision(true);
        if (mBody) {
            BodyDisable(mBody);
        }
    }
    mSavedProcessPriority = processPriority;
    processPriority = master->processPriority + 1; // the slave runs after its master
    mSyncMaster = master;
    // Must follow the assignment of mSyncMaster, which shouldGeomsBeEnabled reads to switch the
    // slave's geoms off.
    updateGeom();
    return true;
}

// Can be called on a character that is not synced: it then returns before restoring saved values
// that were never stored.
void CCharacter::stopSyncAsSlave() {
    if (mSyncMaster && mSyncMaster->mSyncSlave == this) {
        mSyncMaster->mSyncSlave = nullptr;
    }
    if (!mSyncMaster) {
        return;
    }
    // Cleared before updateGeom below, which would keep the geoms off while a master is set.
    mSyncMaster = nullptr;
    processPriority = mSavedProcessPriority;
    setPhysicsMode(EPhysicsMode(mSavedPhysicsMode));
    // Turning collision back on also lists the characters this one overlaps now, usually its
    // master, so the two are not blocked by each other.
    disableCharacterCollision(false);
    levelOut(this);
    updateGeom();
}

void CCharacter::stopSyncingAnimation(CCharacter* master, CCharacter* slave) {
    if (master && master->mSyncSlave == slave) {
        master->mSyncSlave = nullptr;
    }
    if (slave) {
        slave->stopSyncAsSlave();
    }
}

// Copies the master's channel 0 frame, fires the events passed on the way, then puts the slave on
// the master's "sync" tag. The master has to be updated first, or the slave shows the pose of the
// frame before.
void CCharacter::syncAnimation(float) {
    CCharacter* master = mSyncMaster;
    if (!master) {
        debugPrintf("%s is trying to sync without someone to sync with!!!\n", getName());
        stopSyncAsSlave();
        return;
    }
    if (modelInstance.isModelLoaded() && master->modelInstance.isModelLoaded()) {
        CBlendChannel& c = modelInstance.mChannels[0];
        const int anim = c.mAnimation;
        // Read before setAnimation overwrites it; the event test needs both ends of the step.
        const float before = c.mFrame;
        const float now = master->modelInstance.mChannels[0].mFrame;
        if (anim >= 0) {
            modelInstance.setAnimation(anim, now, 0.0f, 0);
            if (const CSkeletalAnimation* a = modelInstance.getAnimationPtr(anim)) {
                for (int i = 0; i < a->mNumEvents; ++i) {
                    const float f = float(a->mEvents[i].mFrame);
                    // The old frame is excluded and the new one included, so an event fires once.
                    // Going from 9.5 to 10 fires an event on frame 10; the next step starts at 10
                    // and skips it.
                    if (f > before && f <= now) {
                        animationEventHandler(&a->mEvents[i]);
                    }
                }
            }
        }
    }
    CXForm tagToBody;
    // Without the tag the slave keeps its place, though its frame has already been matched.
    if (!master->modelInstance.isModelLoaded() ||
        !master->modelInstance.getTagToBodyMatrix("sync", &tagToBody, nullptr, 0)) {
        debugPrintf("Sync slave '%s' can't find sync master's sync tag\n", getName());
        return;
    }
    CXForm masterToWorld;
    masterToWorld.setupLocalToParent(master->pos, master->bodyMatrix);
    // Applied left to right: tag to master's body, then body to world. The result gives the
    // slave's position and all three angles, tilt included.
    const CXForm placed = tagToBody * masterToWorld;
    const CVector at = placed.extractPos_L2P();
    const CEulerAngles angles = placed.extractPBH_L2P();
    setPosEulerAngles(&at, &angles);
}
