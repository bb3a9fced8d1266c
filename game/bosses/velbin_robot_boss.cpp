// The robot boss (see velbin_robot_boss.h).
#include "game/bosses/velbin_robot_boss.h"

#include "engine/actors/property_rows.h"
#include "engine/game/game.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/random.h"
#include "engine/ground/math/xform.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/skeletal_animation.h"
#include "engine/scene/display_list.h"
#include "engine/scene/game_view.h"
#include "game/actors/cine_cam.h"
#include "game/actors/velbin_blocking_volume.h"
#include "game/bosses/velbin_switch.h"
#include "game/core/asset_sets.h"
#include "game/core/spline_segment.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_game.h"
#include "game/core/velbin_stats.h"
#include "game/tower/environment_models.h"
#include "game/tower/velbin_hammer_blocker.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

// Passed to actorFlags in setup, once the base class setup has succeeded.
constexpr unsigned kRobotActorFlags = 9;
// Number of the platform whose landed stack starts the set piece. The same platform is locked
// during the intro and unlocked when the fight starts.
constexpr int kRobotSetPiecePlatform = 3;
constexpr float kRobotShakeSpeed = 2.0f;
constexpr float kRobotCamBlend = 1.5f;

const char* const kRobotSoundNames[VelbinRobotBoss::kNumSounds] = {
    "RoboWhirrA",  "RoboWhirrB",  "RoboStepA", "RoboStepB",   "RoboPowerDown",
    "RoboPowerUp", "RoboBlocked", "RoboRand",  "RoboRunning",
};
// Indexed by ELimbType, like the switch, tag and stat tables below. The four must keep the same
// limb order, or a limb would drive another limb's volume, switch or stat.
const char* const kRobotLimbVolumes[VelbinRobotBoss::kNumLimbs] = {"RightArmRBV", "LeftArmRBV", "RightLegRBV"};
const char* const kRobotLimbSwitches[VelbinRobotBoss::kNumLimbs] = {"RightArmSwitch", "LeftArmSwitch",
                                                                    "RightLegSwitch"};
const char* const kRobotLimbTags[VelbinRobotBoss::kNumLimbs] = {"RtClaw", "LtClaw", "RtFoot"};
const EVelbinStat kRobotLimbStats[VelbinRobotBoss::kNumLimbs] = {eStatRobotRightArm, eStatRobotLeftArm,
                                                                 eStatRobotRightLeg};
const char* const kRobotHammerBlockers[2] = {"RHB1", "RHB2"};

// The lookup is by level name, then the cast is checked against T's registered class hash, which
// is what lets the static_cast be used here. Blockers, volumes and switches are tested for null
// before use.
template <class T> T* robotFind(const char* name) {
    return static_cast<T*>(CEntity::cast(gGameBase->findActorByName(name), T::registryEntry.nameHash));
}

float robotClamp01(float f) {
    return f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
}

// A model that is not loaded is skipped, so one missing model does not stop the rest of the boss
// from being drawn.
void robotDraw(CDisplayList& list, CDeformableModelInstance& model) {
    if (!model.isModelLoaded()) {
        return;
    }
    SDeformableModelRenderOptions options;
    options.setDefaults();
    model.addToDisplayList(list, options);
}

} // namespace

ENTITY_CLASS_RECORD(VelbinRobotBoss, VelbinActor, &VelbinRobotBoss::CreateFunc, nullptr, 1,
                    int(sizeof(VelbinRobotBoss)));

void VelbinRobotBoss::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    typedef VelbinRobotBoss C;
    // Each row ties an editor label to a member's offset and its size of 4 bytes, so changing the
    // type of one of these members means changing its row too.
    const SPropertyRow rows[] = {
        {P::eDataFloat, "Start Position Offset ", "mStartOffset", ENTITY_MEMBER_OFFSET(C, mStartOffset), 4},
        {P::eDataFloat, "Debug Frame Time", "mDebugFrameTime", ENTITY_MEMBER_OFFSET(C, mDebugFrameTime), 4},
        {P::eDataFloat, "Limb Animation Multiplier", "mLimbAnimMul", ENTITY_MEMBER_OFFSET(C, mLimbAnimMul), 4},
    };
    addPropertyRows(registryEntry, rows, int(sizeof(rows) / sizeof(rows[0])));
}

CEntity* VelbinRobotBoss::CreateFunc() {
    // With nothrow a failed allocation gives the caller null instead of an exception.
    return new (std::nothrow) VelbinRobotBoss;
}

VelbinRobotBoss::VelbinRobotBoss() {
    // A negative timer means "not scheduled". Zero would count as pending, and the first process
    // with a positive dt would fire all the timed events at once.
    for (float& t : mTimedEventTimers) {
        t = -1.0f;
    }
}

VelbinRobotBoss::~VelbinRobotBoss() {
    // The loop was started from one of the sounds released below, so it is stopped first.
    mRunningInstance.stop(true);
    for (HSound& s : mSounds) {
        s.release();
    }
}

bool VelbinRobotBoss::setup(String& error, CStrList& warnings) {
    if (!VelbinActor::setup(error, warnings)) {
        return false;
    }
    actorFlags = kRobotActorFlags;
    // All three are tried so that the log names every missing limb.
    bool limbsOk = true;
    for (int i = 0; i < kNumLimbs; ++i) {
        // The setup call stands left of the && so that an earlier failure cannot short-circuit it.
        limbsOk = mLimbs[i].setup(this, ELimbType(i), error, warnings) && limbsOk;
    }
    if (!limbsOk) {
        return false;
    }
    if (!takeEnvironmentModel(mIntroModel, EnvironmentAsset::AnimatedModel::Boss1, error, warnings)) {
        debugPrintf("Failed To Load Velbot Intro Cine Model!\n");
        return false;
    }
    mIntroModel.setAnimation(1, 0.0f, -1.0f, 0);
    // The intro model's box serves as the boss's own box in both modes; addToDisplayList swaps it
    // out briefly and puts it back.
    setBoundingBox(mIntroModel.getGoodBoundingBox());
    const CModel* body = VelbinEnvironmentAssets::get(EnvironmentAsset::Model::BossProp1);
    const char* bodyName = body ? gEnvironmentAssets.mModels[EnvironmentAsset::Model::BossProp1].getModelName() : "";
    mBodyModel.setModelName(bodyName);
    // A null body fails the test before cache is reached, so the empty name set above is never
    // cached.
    if (!body || !mBodyModel.cache(error, warnings, true)) {
        debugPrintf("Failed To Load Velbot body!\n");
        return false;
    }
    for (int i = 0; i < kNumSounds; ++i) {
        // Sounds are optional: their errors and warnings go into locals that are dropped, and
        // setup carries on.
        String ignored;
        CStrList ignoredWarnings;
        mSounds[i].cache(kRobotSoundNames[i], ignored, ignoredWarnings, true);
    }
    mTower = VelbinTower::findTowerFor(getName());
    // The blockers stay off through the intro; eRobotStartFight turns them on.
    setHammerBlockersEnabled(false);
    return true;
}

void VelbinRobotBoss::setHammerBlockersEnabled(bool enabled) {
    for (const char* name : kRobotHammerBlockers) {
        if (VelbinHammerBlocker* blocker = robotFind<VelbinHammerBlocker>(name)) {
            blocker->mEnabled = enabled;
        }
    }
}

// A pending event keeps its first time. If shapes are lost at 0.0 s and again at 0.5 s,
// eRobotSoundBlocked still comes about 1 s after the first loss, not 1.5 s.
void VelbinRobotBoss::schedule(ETimedEvent e, float seconds) {
    if (mTimedEventTimers[e] < 0.0f) {
        mTimedEventTimers[e] = seconds;
    }
}

void VelbinRobotBoss::shake(float strength, float duration) {
    if (mTower && mTower->mView) {
        mTower->mView->kelvo_shakeCamera(strength, duration, 0.0f, 0.0f, kRobotShakeSpeed);
    }
}

void VelbinRobotBoss::play(ESound sound) {
    mSounds[sound].start(nullptr, nullptr, 0, false);
}

// Limbs that are powering down or down do not count, so the running loop falls silent and the
// random and blocked sounds are held back once no limb is left in the other two states.
bool VelbinRobotBoss::anyLimbPoweredOrRunning() const {
    for (const VelbotLimb& limb : mLimbs) {
        if (limb.mState == VelbotLimb::ePoweringUp || limb.mState == VelbotLimb::eRunning) {
            return true;
        }
    }
    return false;
}

void VelbinRobotBoss::doEvent(const VelbinEvent& ev) {
    if (ev.type == eVelbinEventLevelWon) {
        // Even during the intro: the limbs then power down as soon as the fight starts them.
        for (VelbotLimb& limb : mLimbs) {
            limb.setState(VelbotLimb::ePoweringDown);
        }
    } else if (ev.type == eVelbinEventStackLanded && ev.p1 == kRobotSetPiecePlatform && !mSetPieceStarted && mTower) {
        mSetPieceStarted = true;
        schedule(eRobotIntroCam, 0.1f);
        mTower->pauseGameplay();
        if (VelbinPlatform* platform = mTower->getPlatform(kRobotSetPiecePlatform)) {
            platform->mTDSLocked = true;
        }
    }
}

const char* VelbinRobotBoss::getTimedEventName(ETimedEvent e) {
    static const char* const kNames[kNumTimedEvents] = {"eRobotIntroCam",   "eRobotStartWalk",
                                                        "eRobotStartFight", "eRobotBackToGameplay",
                                                        "eRobotSoundRand",  "eRobotSoundBlocked"};
    return e >= 0 && e < kNumTimedEvents ? kNames[e] : "Unknown Timed Event";
}

// Each step of the intro schedules the next one, so a step that fails to schedule its successor
// ends the chain. process has already taken the timer below zero before calling this, which is why
// a handler may schedule its own event again.
void VelbinRobotBoss::handleTimedEvent(ETimedEvent e) {
    debugPrintf("Velbot: %s\n", getTimedEventName(e));
    switch (e) {
    case eRobotIntroCam:
        if (mTower) {
            mTower->lerpToCineCam(robotFind<VelbinCineCam>("IntroCineCam"), kRobotCamBlend, true);
        }
        mCineBarsOn = true;
        schedule(eRobotStartWalk, 1.5f);
        break;
    case eRobotStartWalk:
        gVelbinStats.incStat(eStatRobotWalkIns, 1, 0);
        // Mode 1 is the walk-in and mode 2 the fight. With any other value process updates no
        // model and addToDisplayList draws none.
        mMode = 1;
        mModeTime = 0.0f;
        schedule(eRobotStartFight, 5.33f);
        // The camera starts back 2 s into the walk, about 3.3 s before the fight, so the end of
        // the intro plays under the gameplay camera while the tower is still paused.
        schedule(eRobotBackToGameplay, 2.0f);
        break;
    case eRobotStartFight:
        mMode = 2;
        mModeTime = 0.0f;
        for (VelbotLimb& limb : mLimbs) {
            if (limb.mSwitch) {
                // Limbs begin in eDown. Once the switch reports mIsOff as 0, the limb's update
                // starts powering up; until mActive is set that update returns at once.
                limb.mSwitch->mRequestSwitchOn = true;
            }
            limb.mActive = true;
            shake(0.5f, 1.2f);
            play(eSoundRand);
        }
        if (mTower) {
            mTower->unpauseGameplay();
            if (VelbinPlatform* platform = mTower->getPlatform(kRobotSetPiecePlatform)) {
                platform->mTDSLocked = false;
            }
        }
        // Started directly and not through play, because the handle is needed: process sets the
        // loop's volume each frame and the destructor stops it.
        mRunningInstance = mSounds[eSoundRunning].start(nullptr, nullptr, 0, false);
        setHammerBlockersEnabled(true);
        schedule(eRobotSoundRand, float(iRand(6, 24)));
        break;
    case eRobotBackToGameplay:
        if (mTower) {
            mTower->lerpToGameplayCam(kRobotCamBlend, true);
        }
        mCineBarsOn = false;
        break;
    case eRobotSoundRand:
        if (anyLimbPoweredOrRunning()) {
            play(eSoundRand);
        }
        // Rescheduled even when nothing was played. Otherwise one quiet moment with all the limbs
        // down would end the random sounds for good.
        schedule(eRobotSoundRand, float(iRand(6, 24)));
        break;
    case eRobotSoundBlocked:
        if (anyLimbPoweredOrRunning()) {
            play(eSoundBlocked);
        }
        break;
    default:
        break;
    }
}

void VelbinRobotBoss::process(float dt) {
    // Timers run first, so a mode change takes effect in the same frame. An event scheduled by a
    // handler for a later index is also counted down by this frame's dt in the same pass.
    for (int e = 0; e < kNumTimedEvents; ++e) {
        if (mTimedEventTimers[e] >= 0.0f) {
            mTimedEventTimers[e] -= dt;
            if (mTimedEventTimers[e] < 0.0f) {
                handleTimedEvent(ETimedEvent(e));
            }
        }
    }
    for (int i = 0; i < kNumLimbs; ++i) {
        float level = mLimbs[i].mPowerDownLevel * 255.0f;
        // The level climbs to 2 while a limb powers down, so it is clamped to the range 0 to 255:
        // 0.5 gives 127, and both 1.0 and 2.0 give 255. The limbs update further down, so the stat
        // shows the previous frame's level.
        level = level < 0.0f ? 0.0f : level > 255.0f ? 255.0f : level;
        gVelbinStats.setStat(kRobotLimbStats[i], int(level), -1);
    }
    mModeTime += dt;
    if (mCineBarsOn) {
        // The tower refuses hammer throws while the pointer is claimed this frame.
        if (mTower) {
            mTower->mPointerClaimed = true;
        }
        BlockPointerActionsThisFrame();
        gGame->mCinemaBarsRequested = true;
    }
    if (mMode == 1) {
        updateWalkCamShaker(dt);
        mIntroModel.advance(dt);
        mIntroModel.poseToAnimation();
    } else if (mMode == 2) {
        // The loop is heard while a limb powers up or runs.
        mRunningInstance.setVolume(anyLimbPoweredOrRunning() ? 1.0f : 0.0f);
        for (VelbotLimb& limb : mLimbs) {
            limb.update(dt);
        }
        // Must follow the limb updates, since the tags are read from the poses those have just
        // set.
        updateBVsToTags();
        if (gVelbinStats.getStat(eStatShapesLostThisFrame, 0) >= 1) {
            schedule(eRobotSoundBlocked, 1.0f);
        }
    }
}

// Shakes the camera and plays a footstep once per kStepInterval until the walk time is over. The
// shake lasts 0.6 of the interval, so it ends before the next step is due.
void VelbinRobotBoss::updateWalkCamShaker(float dt) {
    if (mMode != 1 || mModeTime > kIntroWalkTime) {
        return;
    }
    mStepTimer -= dt;
    if (mStepTimer <= 0.0f) {
        mStepTimer = kStepInterval;
        shake(1.0f, 0.6f * kStepInterval);
        ++mStepCount;
        // The count is raised first, so if it starts at zero the first step is odd and plays
        // StepB, the second plays StepA.
        play(mStepCount % 2 == 0 ? eSoundStepA : eSoundStepB);
    }
}

// Moves each limb's blocking volume to the claw or foot tag of its posed model. The tag is in body
// space, so its offset is turned by bodyMatrix before pos is added.
void VelbinRobotBoss::updateBVsToTags() {
    for (int i = 0; i < kNumLimbs; ++i) {
        VelbotLimb& limb = mLimbs[i];
        if (!limb.mBlockingVolume) {
            continue; // logged once by the limb, which stays idle
        }
        CXForm tag = kXFormIdentity;
        float weight = 0.0f;
        if (!limb.mModel.getTagToBodyMatrix(kRobotLimbTags[i], &tag, &weight, 0)) {
            debugPrintf("Failed finding tag %s in the model %s\n", kRobotLimbTags[i], limb.mModel.getModelName());
            // Without the tag the volume falls back to the boss's own position and orientation.
            tag = kXFormIdentity;
        }
        const CEulerAngles a = tag.extractPBH_L2P();
        const CVector at = pos + bodyMatrix.xformB2I(tag.extractTrans());
        const CEulerAngles world(a.pitch + orient.pitch, a.heading + orient.heading, a.bank + orient.bank);
        const CMatrix m = GenMatrix(world);
        limb.mBlockingVolume->setPos(&at, &m);
    }
}

void VelbinRobotBoss::addToDisplayList(CDisplayList& list) {
    // The callback node is never culled: the boss reaches far past its own box.
    const CBoundingBox3D own = boundingBox;
    // The giant box is needed just while the callback node is added; the real box is restored
    // right after it.
    setBoundingBox(GetGiantBox());
    addBasicCallbackToDisplayList(list, 1, 0, nullptr, false);
    setBoundingBox(own);
    if (mMode == 1) {
        // The boss slides in a straight line from mStartOffset along the first row of bodyMatrix
        // to pos. With an offset of 10, half the walk time leaves it 5 units away. The clamp holds
        // it at pos if the mode outlasts the walk.
        const float b = robotClamp01(mModeTime / kIntroWalkTime);
        const CVector start = pos + CVector(bodyMatrix.m0, bodyMatrix.m1, bodyMatrix.m2) * mStartOffset;
        list.instance(start + (pos - start) * b, GenMatrix(orient));
        robotDraw(list, mIntroModel);
        list.instanceRestore();
    } else if (mMode == 2) {
        // The limbs and the body are drawn under this one placement, which instanceRestore must
        // close.
        list.instance(pos, GenMatrix(orient));
        for (VelbotLimb& limb : mLimbs) {
            robotDraw(list, limb.mModel);
        }
        if (mBodyModel.getModelPtr()) {
            SModelRenderOptions options;
            options.setDefaults();
            mBodyModel.addToDisplayList(list, options);
        }
        list.instanceRestore();
    }
}

// ---- Limbs -------------------------------------------------------------------------------------

bool VelbinRobotBoss::VelbotLimb::setup(VelbinRobotBoss* boss, ELimbType type, String& error, CStrList& warnings) {
    mState = eDown;
    mStateTime = 0.0f;
    mActive = false;
    mPowerDownLevel = 0.0f;
    mAnimPos = 0.0f;
    mAnimSpeed = 0.0f;
    mBlockingVolume = nullptr;
    mSwitch = nullptr;
    mMissingLogged = false;
    mType = type;
    mBoss = boss;
    // Limb models follow one another from Boss2 in ELimbType order: type 0 takes Boss2, type 1 the
    // entry after it. Reordering either enum would swap the models.
    if (!takeEnvironmentModel(
            mModel, EnvironmentAsset::AnimatedModel::EName(int(EnvironmentAsset::AnimatedModel::Boss2) + int(type)),
            error, warnings)) {
        debugPrintf("Failed To Load Grummet!\n");
        return false;
    }
    mModel.setAnimation(1, 0.0f, -1.0f, 0);
    if (type == eLeftArm) {
        // Comes after the model is loaded and its animation set, because swingLength returns 0
        // without a current animation.
        mAnimPos = swingLength() * 0.5f; // half a cycle out of phase with the others
    }
    // A missing volume or switch does not fail setup; update reports it once and leaves that limb
    // idle.
    mBlockingVolume = robotFind<VelbinBlockingVolume>(kRobotLimbVolumes[type]);
    mSwitch = robotFind<VelbinSwitch>(kRobotLimbSwitches[type]);
    return true;
}

const char* VelbinRobotBoss::VelbotLimb::getStateName(int32_t state) {
    static const char* const kNames[] = {"ePoweringUp", "eRunning", "ePoweringDown", "eDown"};
    return state >= ePoweringUp && state <= eDown ? kNames[state] : "Unknown Limb State";
}

// Does not touch mStateTime. The transitions inside update reset it themselves, since the
// power-up, power-down and down phases are timed from it.
void VelbinRobotBoss::VelbotLimb::setState(int32_t state) {
    if (state != mState) {
        debugPrintf("Velbot limb %d: %s\n", int(mType), getStateName(state));
    }
    mState = state;
}

// Length of one swing in seconds. N frames span N - 1 intervals, so 31 frames at 30 fps last 1 s.
// No animation or a zero frame rate gives 0.
float VelbinRobotBoss::VelbotLimb::swingLength() const {
    const CSkeletalAnimation* anim = mModel.isModelLoaded() ? mModel.getCurrentAnimationPtr(0) : nullptr;
    return anim && anim->mFps > 0.0f ? float(anim->mNumFrames - 1) / anim->mFps : 0.0f;
}

void VelbinRobotBoss::VelbotLimb::update(float dt) {
    if (!mActive) {
        return;
    }
    if (!mSwitch || !mBlockingVolume) {
        // A level without this limb's switch or volume leaves the limb standing.
        if (!mMissingLogged) {
            debugPrintf("Velbot limb %d has no %s\n", int(mType),
                        mSwitch ? kRobotLimbVolumes[mType] : kRobotLimbSwitches[mType]);
            mMissingLogged = true;
        }
        return;
    }
    const float length = swingLength();
    // Uses the speed set by the previous update, because the state switch comes further down.
    const float step = dt * mAnimSpeed * mBoss->mLimbAnimMul;
    // True just in the frame that crosses 40 percent of the swing. With a length of 1 s, a step
    // from 0.39 to 0.41 plays the sound, and the next one, starting at 0.41, does not.
    if (mAnimPos < 0.4f * length && 0.4f * length <= mAnimPos + step) {
        mBoss->play(eSoundWhirrB);
    }
    mAnimPos += step;
    if (mAnimPos >= length) {
        mBoss->play(eSoundWhirrA);
        // The swing restarts at exactly zero; the overshoot past the end is dropped.
        mAnimPos = 0.0f;
    }
    // Set anew each frame so that advance can take the absolute swing position. Without the
    // restart, advancing by mAnimPos would pile up from frame to frame.
    mModel.setAnimation(1, 0.0f, -1.0f, 0);
    mModel.advance(mAnimPos);
    mModel.poseToAnimation();
    mStateTime += dt;
    if (mSwitch->mIsOff == 0 && mState == eDown) {
        setState(ePoweringUp);
        mStateTime = 0.0f;
        mBoss->play(eSoundPowerUp);
    } else if (mSwitch->mIsOff == 1 && mState == eRunning && mAnimPos >= length - kPowerDownWindow) {
        setState(ePoweringDown);
        mStateTime = 0.0f;
        mBoss->play(eSoundPowerDown);
    }
    switch (mState) {
    case ePoweringUp: {
        const float f = robotClamp01(mStateTime / kPowerUpTime);
        if (f >= 1.0f) {
            setState(eRunning);
            mStateTime = 0.0f;
        }
        mAnimSpeed = f;
        // Blinks eight times over the power-up, 0 in the first half of each blink and 1 in the
        // second: f = 0.03 gives 0.24 and level 0, f = 0.1 gives 0.8 and level 1. At f = 1 the
        // level is 0 and the speed 1, matching eRunning without a jump.
        const float blink = 8.0f * f;
        mPowerDownLevel = blink - std::floor(blink) < 0.5f ? 0.0f : 1.0f;
        break;
    }
    case eRunning:
        mAnimSpeed = 1.0f;
        mPowerDownLevel = 0.0f;
        break;
    case ePoweringDown: {
        const float f = robotClamp01(mStateTime / kPowerDownTime);
        if (f >= 1.0f) {
            setState(eDown);
            mStateTime = 0.0f;
        }
        mAnimSpeed = 1.0f - f;
        // Reaches 1 halfway through the power-down, so the published stat is already at its
        // maximum of 255 for the second half.
        mPowerDownLevel = 2.0f * f;
        debugPrintf("dur = %f, pos = %f \n", mStateTime, mAnimPos);
        break;
    }
    default:
        // Speed 0 freezes the limb in its last pose. After kDownTime it asks for its switch to
        // come on, but it leaves this state through the mIsOff test above, not here.
        mAnimSpeed = 0.0f;
        if (mStateTime >= kDownTime) {
            mSwitch->mRequestSwitchOn = true;
            mActive = true;
            mBoss->shake(0.5f, 1.2f);
            mBoss->play(eSoundRand);
        }
        mPowerDownLevel = 1.0f;
        break;
    }
}
