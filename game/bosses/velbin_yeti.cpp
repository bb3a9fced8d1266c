// The yeti boss: set-up, the frame, body states, the walk, events and timed events (see
// velbin_yeti.h; the set pieces are in velbin_yeti_set_pieces.cpp).
#include "game/bosses/velbin_yeti.h"

#include "engine/actors/property_rows.h"
#include "engine/game/game.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/random.h"
#include "engine/ground/math/spline.h"
#include "engine/ground/math/xform.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/skeletal_animation.h"
#include "engine/media/anim/skeleton.h"
#include "engine/media/effects/flarion.h"
#include "engine/scene/display_list.h"
#include "engine/scene/game_view.h"
#include "game/actors/cine_cam.h"
#include "game/bosses/yeti_curves.h"
#include "game/core/asset_sets.h"
#include "game/core/level_helpers.h"
#include "game/core/level_table.h"
#include "game/core/spline_segment.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_stats.h"
#include "game/tower/environment_models.h"
#include "game/tower/velbin_chute.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"

#include <cstring>
#include <new>

namespace {

// setup gives this value to actorFlags as one whole, so it replaces whatever the base class set
// there.
constexpr unsigned kYetiActorFlags = 0x10B;
constexpr float kYetiShakeSpeed = 2.0f;
// Both effect names are used to cache in setup, to start or burst the effect, and to uncache in
// kill; sharing one constant keeps those calls on the same entry.
const char* const kYetiSnowBurst = "EnvIceYetiSnowBurst.qfx";
const char* const kYetiBreath = "BossYetiBreath.qfx";
// Indexed by ECue: setup caches entry i into mCues[i], so the order here has to follow the enum or
// the yeti plays the wrong sound.
const char* const kYetiCueNames[VelbinYeti::kNumCues] = {
    "YetiGrunt",     "YetiPain", "YetiUpset",      "YetiYell",  "Splash",          "YetiFootFall",     "YetiLaugh",
    "YetiIceBreath", "YetiCry",  "YetiIdleBreath", "YetiGrowl", "YetiPlatformHit", "YetiPlatformLand",
};
// Indexed by body state and read by getBodyStateName, which feeds the debug log.
const char* const kYetiBodyStateNames[VelbinYeti::kNumBodyStates] = {
    "eBodyAsleep",        "eBodyAwaken",       "eBodyWalkToTower",        "eBodyHappyIdle",        "eBodyGetMad",
    "eBodyAngyIdle",      "eBodyGrabPlatform", "eBodyHoldingPlatform",    "eBodyTwistLeft",        "eBodyTwistRight",
    "eBodyThrowPlatform", "eBodyIceBreath",    "eBodyBlocking",           "eBodyMoveLeftAndRight", "eBodyWin",
    "eBodyWinIdle",       "eBodyChuckle",      "eBodyReturnFromBlocking",
};
// Clip name for each body state, in state order. The two win states use the sad clips, because the
// level is won when the yeti loses. The first two rows are looked up like the others, but
// loadAnimNums then overwrites their results.
const char* const kYetiAnimNames[VelbinYeti::kNumBodyStates] = {
    "CharacterBossYeti1WalkToTower",   "CharacterBossYeti1WalkToTower",
    "CharacterBossYeti1WalkToTower",   "CharacterBossYeti1HappyIdle",
    "CharacterBossYeti1GetMad",        "CharacterBossYeti1MadIdle",
    "CharacterBossYeti1GrabPlatform",  "CharacterBossYeti1HoldingPlatform",
    "CharacterBossYeti1TwistLeft",     "CharacterBossYeti1TwistRight",
    "CharacterBossYeti1ThrowPlatform", "CharacterBossYeti1StackIceBreath",
    "CharacterBossYeti1Blocking",      "CharacterBossYeti1MoveLeftAndRight",
    "CharacterBossYeti1Sad",           "CharacterBossYeti1SadIdle",
    "CharacterBossYeti1Laugh",         "CharacterBossYeti1MoveOutOfBlocking",
};
// Indexed by timed event. The null rows keep later names in their places; getTimedEventName turns
// them into its fallback text, so they must not be removed to tidy the list.
const char* const kYetiTimedEventNames[VelbinYeti::kNumTimedEvents] = {
    "eClearCineBars",
    "eKillSnowBurstEffect",
    "eLerpToIntroCineCam",
    "eAwakenGrummet",
    "eLerpBackToGameplay",
    "eResumeGameplayAfterIntro",
    "eLerpToIcicleCam",
    "eDropIcicle",
    "eGetMad",
    "eDoPlatformTwist",
    "eLerpFromIcicleCam",
    "eGrabPlatform",
    "eLetGoOfPlatform",
    "eGetMadBeforeThrow",
    "eLerpToThrowCam",
    "eGrabPlatformToThrow",
    "eHideThrownPlatform",
    "eLerpFromThrowCam",
    "eResumeGameplayAfterThrownCam",
    "eShowLastPlatform",
    "eStartIceBreath",
    "eStartIceBreathIgnoringStacks",
    "eFreezeClosestStack",
    "eGetMadPriorToCollapse",
    "eCollapseTower",
    "eLerpToLastCam",
    "eLerpFromLastCam",
    "eSoundGrunt",
    "eSoundPain",
    "eSoundYell",
    "eSoundUpset",
    "eSoundLaugh",
    nullptr,
    "eDoChuckle",
    "eLerpToWinCam",
    "eTriggerWin",
    nullptr,
    nullptr,
    nullptr,
    "eSoundIntroGrowl",
    "eIntroCamShake",
};

// Values inside 0 to 1 pass through unchanged; 1.3 gives 1 and -0.2 gives 0.
float yetiClamp01(float f) {
    return f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
}

// The level's cinematic camera of that name; null (passed on to the blend) when it has none.
CActor* yetiCineCam(const char* name) {
    // The type check matters as much as the name: an actor of that name but of another class also
    // yields null.
    CActor* actor = gGameBase->findActorByName(name);
    return CEntity::cast(actor, VelbinCineCam::registryEntry.nameHash) ? actor : nullptr;
}

} // namespace

// Frame numbers within the walk clip, in rising order. updateCamShaker steps through them with a
// single index, so an entry out of order would hold back the ones behind it.
const int VelbinYeti::kFootstepFrames[VelbinYeti::kNumFootsteps] = {20, 50, 84, 100, 128, 151, 190, 220};

// Decides purely on the first two letters of the actor's name, case-sensitively. A null actor or a
// null name counts as not belonging to the second player.
bool isThisActorFor2ndPlayer(const CActor* actor) {
    const char* name = actor ? actor->getName() : nullptr;
    return name && std::strncmp(name, "MP", 2) == 0;
}

ENTITY_CLASS_RECORD(VelbinYeti, VelbinActor, &VelbinYeti::CreateFunc, nullptr, 1, int(sizeof(VelbinYeti)));

// Each row ties a label and a property name to a byte offset inside the object. Type and size are
// stated by hand, so changing a field's type means changing its row too, or the wrong number of
// bytes is read or written.
void VelbinYeti::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    typedef VelbinYeti C;
    const int v = int(sizeof(CVector));
    const int e = int(sizeof(CEulerAngles));
    const SPropertyRow rows[] = {
        {P::eDataVector, "Hack Offset (x, y, z)", "mHackOffset", ENTITY_MEMBER_OFFSET(C, mHackOffset), v},
        {P::eDataInt, "Tower Anim Idx", "mTowerAnimIdx", ENTITY_MEMBER_OFFSET(C, mTowerAnimIdx), 4},
        {P::eDataFloat, "Tower Anim Time", "mTowerAnimTime", ENTITY_MEMBER_OFFSET(C, mTowerAnimTime), 4},
        {P::eDataVector, "Initial Pos (x, y, z)", "mGrummetStartPos", ENTITY_MEMBER_OFFSET(C, mGrummetStartPos), v},
        {P::eDataVector, "WP1 Pos (x, y, z)", "mGrummetWP1Pos", ENTITY_MEMBER_OFFSET(C, mGrummetWP1Pos), v},
        {P::eDataVector, "WP2 Pos (x, y, z)", "mGrummetWP2Pos", ENTITY_MEMBER_OFFSET(C, mGrummetWP2Pos), v},
        {P::eDataVector, "Tower Pos (x, y, z)", "mGrummetTowerPos", ENTITY_MEMBER_OFFSET(C, mGrummetTowerPos), v},
        {P::eDataEulerAngles, "Initial Orient (h, p, b)", "mGrummetStartOrient",
         ENTITY_MEMBER_OFFSET(C, mGrummetStartOrient), e},
        {P::eDataEulerAngles, "WP1 Orient (h, p, b)", "mGrummetWP1Orient", ENTITY_MEMBER_OFFSET(C, mGrummetWP1Orient),
         e},
        {P::eDataEulerAngles, "WP2 Orient (h, p, b)", "mGrummetWP2Orient", ENTITY_MEMBER_OFFSET(C, mGrummetWP2Orient),
         e},
        {P::eDataEulerAngles, "Tower Orient (h, p, b)", "mGrummetTowerOrient",
         ENTITY_MEMBER_OFFSET(C, mGrummetTowerOrient), e},
        {P::eDataFloat, "Initial CPt Weight", "mGrummetStartCPWeight", ENTITY_MEMBER_OFFSET(C, mGrummetStartCPWeight),
         4},
        {P::eDataFloat, "WP1 CP Weight", "mGrummetWP1CPWeight", ENTITY_MEMBER_OFFSET(C, mGrummetWP1CPWeight), 4},
        {P::eDataFloat, "WP2 CP Weight", "mGrummetWP2CPWeight", ENTITY_MEMBER_OFFSET(C, mGrummetWP2CPWeight), 4},
        {P::eDataFloat, "Tower CP Weight", "mGrummetTowerCPWeight", ENTITY_MEMBER_OFFSET(C, mGrummetTowerCPWeight), 4},
        {P::eDataBool, "Draw Grummets Along Waypoints", "mDrawGrummetsOnWaypoints",
         ENTITY_MEMBER_OFFSET(C, mDrawGrummetsOnWaypoints), 1},
        {P::eDataFloat, "Thrown Plat T0 Y", "mThrowPlatPathT0Y", ENTITY_MEMBER_OFFSET(C, mThrowPlatPathT0Y), 4},
        {P::eDataFloat, "Thrown Plat T0 Length", "mThrowPlatPathT0Len", ENTITY_MEMBER_OFFSET(C, mThrowPlatPathT0Len),
         4},
        {P::eDataFloat, "Thrown Plat T1 Y", "mThrowPlatPathT1Y", ENTITY_MEMBER_OFFSET(C, mThrowPlatPathT1Y), 4},
        {P::eDataFloat, "Thrown Plat T1 Length", "mThrowPlatPathT1Len", ENTITY_MEMBER_OFFSET(C, mThrowPlatPathT1Len),
         4},
    };
    addPropertyRows(registryEntry, rows, int(sizeof(rows) / sizeof(rows[0])));
}

CEntity* VelbinYeti::CreateFunc() {
    // The nothrow form returns null when memory runs out instead of throwing, so the caller can
    // get a null entity.
    return new (std::nothrow) VelbinYeti;
}

// Animation number -1 means the state has no clip, and a negative timer means the event is idle.
// Starting the timers at zero instead would make every timed event fire on the first full update.
VelbinYeti::VelbinYeti() : mStartQuat(quatIdentity), mOrient(quatIdentity), mIcicleOrient(quatIdentity) {
    for (int s = 0; s < kNumBodyStates; ++s) {
        mAnimNums[s] = -1;
        mAnimLengths[s] = 0.0f;
    }
    for (float& t : mTimedEventTimers) {
        t = -1.0f;
    }
}

VelbinYeti::~VelbinYeti() {
    // Destruction goes through kill, so an object that was killed earlier runs it a second time.
    kill();
}

// Stops the two sounds whose instances are kept before releasing the cues they were started from,
// then gives back the two effects cached by setup.
void VelbinYeti::kill() {
    mIdleBreathInstance.stop(true);
    mCryInstance.stop(true);
    for (HSound& cue : mCues) {
        cue.release();
    }
    if (gFlarion) {
        gFlarion->uncacheEffect(kYetiSnowBurst);
        gFlarion->uncacheEffect(kYetiBreath);
    }
}

// Loads everything the boss needs and stops at the first missing model or effect by returning
// false. Work that depends on the tower is left to finalizeInit, because the tower may not be
// ready yet.
bool VelbinYeti::setup(String& error, CStrList& warnings) {
    if (!VelbinActor::setup(error, warnings)) {
        return false;
    }
    actorFlags = kYetiActorFlags;
    // The converted start orientation is kept, since the waking state writes it back into mOrient
    // on every update.
    mStartQuat = euler2quat_P2L(mGrummetStartOrient);
    mPos = mGrummetStartPos;
    mOrient = mStartQuat;
    // Two separate models are taken: mModel for the fight and mAwakenModel for the waking scene.
    // process animates one or the other, and addToDisplayList draws one or the other.
    if (!takeEnvironmentModel(mModel, EnvironmentAsset::AnimatedModel::Boss1, error, warnings)) {
        debugPrintf("Failed To Load Grummet!\n");
        return false;
    }
    mModel.setAnimation(0, 0.0f, -1.0f, 0);
    if (!takeEnvironmentModel(mAwakenModel, EnvironmentAsset::AnimatedModel::Boss2, error, warnings)) {
        debugPrintf("Failed To Load Grummet!\n");
        return false;
    }
    mAwakenModel.setAnimation(0, 0.0f, -1.0f, 0);
    CModelInstance* props[3] = {&mIcicleDeco, &mIcicle, &mSnowLump};
    const char* failures[3] = {"Failed To Load Icicle Deco!\n", "Failed To Load Icicle!\n",
                               "Failed To Load Snow Lump!\n"};
    // The three props sit next to each other in the model enum from BossProp1 on, so the order of
    // props and failures must match it: deco at +0, icicle at +1, snow lump at +2.
    for (int i = 0; i < 3; ++i) {
        const auto which = EnvironmentAsset::Model::EName(int(EnvironmentAsset::Model::BossProp1) + i);
        const char* name =
            VelbinEnvironmentAssets::get(which) ? gEnvironmentAssets.mModels[which].getModelName() : nullptr;
        // The comma expression sets the name before caching, and the test on name ahead of it
        // skips both when the asset is absent.
        if (!name || (props[i]->setModelName(name), !props[i]->cache(error, warnings, true))) {
            debugPrintf("%s", failures[i]);
            return false;
        }
    }
    if (!gFlarion || !gFlarion->cacheEffect(kYetiSnowBurst, error, warnings)) {
        debugPrintf("Failed To Load Snow Burst Effect!\n");
        return false;
    }
    if (!gFlarion->cacheEffect(kYetiBreath, error, warnings)) {
        debugPrintf("Failed To Load Ice Breath Effect!\n");
        return false;
    }
    // The result of caching a cue is ignored on purpose of control flow: a missing sound does not
    // make setup fail, unlike a missing model or effect.
    for (int i = 0; i < kNumCues; ++i) {
        mCues[i].cache(kYetiCueNames[i], error, warnings, true);
    }
    // Clears text that a failed cue may have left behind, so that a successful setup does not hand
    // back an error message.
    error = "";
    return true;
}

// Range-checked access to the tower's platforms. A missing tower, a negative index or an index
// past the end all give null, so callers test the result and levels with fewer platforms still
// run.
VelbinPlatform* VelbinYeti::platform(int index) const {
    return mTower && index >= 0 && index < mTower->numPlatforms() ? mTower->getPlatform(index) : nullptr;
}

// True when every slot of platform 1 holds at least n landed shapes. With slots holding 2, 1 and
// 2, n = 1 passes and n = 2 fails. A platform without slots counts as not filled, otherwise the
// loop would pass on nothing.
bool VelbinYeti::platform1Filled(int n) const {
    const VelbinPlatform* p = platform(1);
    if (!p || p->numSlots() <= 0) {
        return false;
    }
    for (int s = 0; s < p->numSlots(); ++s) {
        if (p->getNumLandedShapesOnSlot(PlatformSlot(s)) < n) {
            return false;
        }
    }
    return true;
}

// Locks the platforms that the fight opens step by step; updatePlatformStates later clears
// mTDSLocked on each of them as its condition is met. Platforms the tower lacks are skipped.
void VelbinYeti::setInitPlatformStates() {
    for (int i : {1, 2, 3, 5}) {
        if (VelbinPlatform* p = platform(i)) {
            p->mTDSLocked = true;
        }
    }
}

// Called by process on every update until it succeeds, because the tower is a separate actor that
// may finish its own set-up later. All code that uses mTower without a null check relies on
// mInitialized being set here.
bool VelbinYeti::finalizeInit() {
    mTower = VelbinTower::findTowerFor(getName());
    if (!mTower || !mTower->wasFinalizeInitCalled()) {
        return false;
    }
    setInitPlatformStates();
    // The waypoints must be filled before buildSplinesFromWaypoints reads them. Position,
    // orientation and weight come from the editable properties.
    mWaypoints[0].set(mGrummetStartPos, mGrummetStartOrient, mGrummetStartCPWeight);
    mWaypoints[1].set(mGrummetWP1Pos, mGrummetWP1Orient, mGrummetWP1CPWeight);
    mWaypoints[2].set(mGrummetWP2Pos, mGrummetWP2Orient, mGrummetWP2CPWeight);
    mWaypoints[3].set(mGrummetTowerPos, mGrummetTowerOrient, mGrummetTowerCPWeight);
    buildSplinesFromWaypoints();
    loadAnimNums();
    setupThrownPlat();
    mInitialized = true;
    return true;
}

// Looks up each state's clip and its length in seconds. With no model loaded, or a clip not found,
// the number is -1 and the length 0; setBodyState then leaves the model's animation alone.
void VelbinYeti::loadAnimNums() {
    const CSkeleton* skeleton = mModel.isModelLoaded() ? mModel.getSkeletonPtr() : nullptr;
    for (int s = 0; s < kNumBodyStates; ++s) {
        mAnimNums[s] = skeleton ? skeleton->findAnimationByName(kYetiAnimNames[s]) : -1;
        const CSkeletalAnimation* anim = mAnimNums[s] >= 0 ? mModel.getAnimationPtr(mAnimNums[s]) : nullptr;
        // N frames span N - 1 intervals, so 61 frames at 30 frames per second last 60 / 30 = 2
        // seconds.
        mAnimLengths[s] = anim && anim->mFps > 0.0f ? float(anim->mNumFrames - 1) / anim->mFps : 0.0f;
    }
    // Asleep and awaken are forced to animation 0. process reads the state back from the playing
    // number and takes the first match, so number 0 on mModel means asleep, and another state's
    // clip at number 0 would be read as asleep too.
    mAnimNums[eBodyAsleep] = mAnimNums[eBodyAwaken] = 0;
    mAnimLengths[eBodyAsleep] = 0.0f;
    // Waking has a fixed length, since it plays on mAwakenModel and not on the clip measured
    // above. updateStateSpecific uses it to decide when the walk starts.
    mAnimLengths[eBodyAwaken] = 2.5f;
}

// Turns the four waypoints into three cubic Bezier segments. Both handles at a waypoint lie along
// its orientation, scaled by its weight, so the path leaves a waypoint in the direction in which
// it arrived.
void VelbinYeti::buildSplinesFromWaypoints() {
    for (int i = 0; i < 3; ++i) {
        const Waypoint& a = mWaypoints[i];
        const Waypoint& b = mWaypoints[i + 1];
        const CVector p0 = a.mPos;
        // Travel runs against the orientation's direction. For a waypoint at z = 0 facing +z with
        // weight 10, the outgoing handle is at z = -10 and the incoming one at z = +10.
        const CVector p1 = a.mPos - orient2Delta(a.mOrient) * a.mWeight;
        const CVector p2 = b.mPos + orient2Delta(b.mOrient) * b.mWeight;
        const CVector p3 = b.mPos;
        yetiStoreCubicCoeffs(mPathCoeffs[i], p0, p1, p2, p3);
        // The lengths let getWaypointPosAndOrient share out time by distance, so a long segment
        // takes longer than a short one.
        mPathSegLengths[i] = approxBezierLength(p0, p1, p2, p3, 0.001f);
    }
}

// Maps t from 0 to 1 over the whole path to a position and a facing. With segment lengths 10, 20
// and 30, t = 0.75 gives s = 45; subtracting 10 and 20 leaves 15 in the third segment, so u = 15 /
// 30 = 0.5.
void VelbinYeti::getWaypointPosAndOrient(float t, CVector& pos, CQuat& orient) const {
    t = yetiClamp01(t);
    float s = t * (mPathSegLengths[0] + mPathSegLengths[1] + mPathSegLengths[2]);
    int seg = 0;
    if (s > mPathSegLengths[0]) {
        s -= mPathSegLengths[0];
        seg = 1;
        if (s > mPathSegLengths[1]) {
            s -= mPathSegLengths[1];
            seg = 2;
            // Rounding in the subtractions can leave slightly more than the last length; this
            // holds the result at the end of the path.
            if (s > mPathSegLengths[2]) {
                s = mPathSegLengths[2];
            }
        }
    }
    // A segment of zero length would divide by zero, so it is read at its start. Within a segment
    // u grows evenly with s, which only approximates even speed along the curve.
    const float u = mPathSegLengths[seg] > 0.0f ? yetiClamp01(s / mPathSegLengths[seg]) : 0.0f;
    const float* c = mPathCoeffs[seg];
    pos = yetiCubicAt(c, u);
    // Derivative of the cubic, 3au² + 2bu + c, for each axis. The coefficients lie four to an axis
    // with the highest power first, so the layout written by yetiStoreCubicCoeffs must stay the
    // same.
    CVector tangent(3.0f * c[0] * u * u + 2.0f * c[1] * u + c[2], 3.0f * c[4] * u * u + 2.0f * c[5] * u + c[6],
                    3.0f * c[8] * u * u + 2.0f * c[9] * u + c[10]);
    // The model's +z axis is turned against the direction of travel, matching the handles in
    // buildSplinesFromWaypoints. The length test avoids normalizing a zero tangent, which occurs
    // where control points coincide.
    CVector target = tangent * -1.0f;
    if (target.length() > 0.0f) {
        target.normalize();
    } else {
        target = CVector(0.0f, 0.0f, 0.0f);
    }
    orient = quatRotVectorIntoVector(CVector(0.0f, 0.0f, 1.0f), target);
}

void VelbinYeti::schedule(ETimedEvent e, float seconds) {
    // A pending event keeps its first deadline; a second request is dropped. Two landings in quick
    // succession therefore cannot push a camera move back or run it twice.
    if (mTimedEventTimers[e] < 0.0f) {
        mTimedEventTimers[e] = seconds;
    }
}

// Does nothing without a tower or a view, so callers need not check for either.
void VelbinYeti::shake(float strength, float duration) {
    if (mTower && mTower->mView) {
        mTower->mView->kelvo_shakeCamera(strength, duration, 0.0f, 0.0f, kYetiShakeSpeed);
    }
}

void VelbinYeti::play(ECue cue) {
    // The started instance is not kept, so a sound played this way cannot be stopped later. The
    // idle breath and the crying are started directly for that reason.
    mCues[cue].start(nullptr, nullptr, 0, false);
}

// Sets the clip together with the state. Both are needed: process derives the state from the
// playing clip, so a state changed without its clip would be undone on the next update. The entry
// work runs only when the state really changes.
void VelbinYeti::setBodyState(EGrummetBodyState s, float blend) {
    if (mAnimNums[s] >= 0 && mModel.isModelLoaded()) {
        mModel.setAnimation(mAnimNums[s], 0.0f, blend, 0);
    }
    if (mBodyState != s) {
        enterBodyState(s);
    }
    mBodyState = s;
}

// Runs while mBodyState still holds the old state; the callers assign the new one afterwards.
// Resetting the time here is what makes mStateTime count from entry.
void VelbinYeti::enterBodyState(EGrummetBodyState s) {
    debugPrintf("Grummet: %s\n", getBodyStateName(s));
    mStateTime = 0.0f;
    doFirstFrameOfState(s);
}

// One-time work on entering a state, mostly sounds and effects timed to the clip. Delays count
// from entry, so a state entered through process and one entered through setBodyState behave
// alike.
void VelbinYeti::doFirstFrameOfState(EGrummetBodyState s) {
    switch (s) {
    case eBodyAwaken:
        schedule(eSoundIntroGrowl, 1.5f);
        schedule(eIntroCamShake, 1.5f);
        break;
    case eBodyWalkToTower:
        schedule(eSoundGrunt, 6.5f);
        break;
    case eBodyGetMad:
        schedule(eSoundYell, 0.8f);
        // The first rage also brings a growl and an ice breath that needs no stack to aim at.
        // Later rages, such as those before the throw and the collapse, just yell.
        if (mGetMadCount == 0) {
            schedule(eSoundGrowl, 0.1f);
            schedule(eStartIceBreathIgnoringStacks, 1.2f);
        }
        ++mGetMadCount;
        break;
    default:
        break;
    }
}

// One update: collision, set pieces, animation, then the state read back from the animation, then
// the state's own work, and last the timed events. Because the events come last, a state set by
// one of them gets its first state update on the next frame.
void VelbinYeti::process(float dt) {
    if (!mInitialized) {
        finalizeInit();
        return;
    }
    // Negative means not started; eLerpBackToGameplay sets it to 0 and from then on it counts up.
    if (mIntroTimer >= 0.0f) {
        mIntroTimer += dt;
    }
    if (mAwakening) {
        mAwakenTime += dt;
    }
    // The request is renewed on every update while the flag is set, so clearing mCineBarsOn is
    // enough to stop asking for the bars.
    if (mCineBarsOn) {
        gGame->mCinemaBarsRequested = true;
    }
    if (mModel.isModelLoaded()) {
        // Uses the same offset as addToDisplayList, so that the collision shapes stay where the
        // body is drawn.
        mColCaps.updateCapsFromDM(mModel, mPos + mHackOffset, quat2euler_L2P(mOrient));
        mColCaps.respondToHammers(mTower);
    }
    updateThrownPlat(dt);
    updateIcicle(dt);
    updateCamShaker(dt);
    updateStackBlocking(dt);
    // Advances the one model that is in use. Asleep advances neither, which holds the sleeping
    // pose.
    if (mBodyState == eBodyAwaken) {
        mAwakenModel.advance(dt);
        mAwakenModel.poseToAnimation();
    } else if (mBodyState != eBodyAsleep) {
        mModel.advance(dt);
        mModel.poseToAnimation();
    }
    // The playing clip decides the state, so if the model moves on to another clip the state
    // follows and its entry work runs. Waking is left out because it plays on mAwakenModel while
    // mModel still shows animation 0, which would read back as asleep.
    if (mBodyState != eBodyAwaken) {
        const int playing = mModel.mChannels[0].mAnimation;
        int s = -1;
        // The first match wins, so states that share a clip resolve to the lowest one.
        for (int k = 0; k < kNumBodyStates && s < 0; ++k) {
            if (mAnimNums[k] == playing) {
                s = k;
            }
        }
        if (s < 0) {
            debugPrintf("Unknown animation number!");
            s = eBodyAsleep;
        }
        if (s != mBodyState) {
            enterBodyState(EGrummetBodyState(s));
        }
        mBodyState = s;
    }
    mStateTime += dt;
    updateStateSpecific(dt);
    updatePlatformStates(dt);
    updateTwisting(dt);
    updateStackIcing(dt);
    // Counts down the running timers and fires each as it drops below zero. At 0.033 seconds per
    // update, a delay of 0.1 goes 0.067, 0.034, 0.001, -0.032 and fires on the fourth. The
    // negative value left behind is also the idle mark, so the handler may schedule the same event
    // again. An event scheduled from a handler loses this frame's dt as well if its index is
    // higher.
    for (int e = 0; e < kNumTimedEvents; ++e) {
        if (mTimedEventTimers[e] >= 0.0f) {
            mTimedEventTimers[e] -= dt;
            if (mTimedEventTimers[e] < 0.0f) {
                handleTimedEvent(ETimedEvent(e));
            }
        }
    }
    updateIdleSounds(dt);
    // The test for zero limits the count to one, although the condition can hold for many frames.
    if (mAttackOnFreeze && mTower->curSelectedPlatform() == 1 && gVelbinStats.getStat(eStatYetiFreezeAttack, 0) == 0) {
        gVelbinStats.incStat(eStatYetiFreezeAttack, 1, 0);
    }
}

void VelbinYeti::updateStateSpecific(float) {
    // Cleared on every update and set again just by the waking state, so the flag cannot outlast
    // it. addToDisplayList uses it to choose the model.
    mAwakening = false;
    switch (mBodyState) {
    case eBodyAsleep:
        // The fight starts when every slot of platform 1 has a landed shape. Pausing at once makes
        // this test fail on later updates, and it also waits if gameplay is already paused.
        if (platform1Filled(1) && !mTower->isGameplayPaused()) {
            mTower->pauseGameplay();
            schedule(eLerpToIntroCineCam, 0.8f);
        }
        break;
    case eBodyAwaken:
        mAwakening = true;
        // Once the 2.5 seconds are over, the walk begins and the flag is dropped in the same
        // update, so the walking model is drawn straight away. The position is still set to the
        // start, which is where the path begins.
        if (mStateTime >= mAnimLengths[eBodyAwaken]) {
            setBodyState(eBodyWalkToTower, 0.2f);
            mAwakening = false;
        }
        mPos = mGrummetStartPos;
        mOrient = mStartQuat;
        break;
    case eBodyWalkToTower: {
        // The path is finished a quarter of a second before the clip ends: a clip of 8.25 seconds
        // gives a span of 8, so t is 0.5 after 4 seconds. With no clip the span is negative and
        // the yeti is placed at the tower.
        const float span = mAnimLengths[eBodyWalkToTower] - 0.25f;
        getWaypointPosAndOrient(span > 0.0f ? mStateTime / span : 1.0f, mPos, mOrient);
        break;
    }
    case eBodyHappyIdle:
        getWaypointPosAndOrient(1.0f, mPos, mOrient);
        // The bias toward a triangle is applied once, guarded by the flag, although this state
        // runs on many updates.
        if (!mChuteBiasDone) {
            mTower->mChute.biasNextShapeToRP(Velbin::eShapeTriangle, RadialPos(2));
            mChuteBiasDone = true;
        }
        break;
    default:
        break;
    }
    const VelbinPlatform* p2 = platform(2);
    if (p2 && !p2->isInvisible() && p2->mSpinner.getJustClicked()) {
        vibrateWiimote(mTower->getLocalPlayerIndex(), 1.0f, 1.0f, 0.02f);
    }
}

void VelbinYeti::updatePlatformStates(float) {
    const int current = mTower->curSelectedPlatform();
    if (current == 4) {
        setBodyState(eBodyBlocking, 0.2f);
    }
    // From the sixth freeze on, platforms 3 and 5 open. The flag makes this happen once, so later
    // updates do not recompute platform 5's mTDS.
    if (!mPlatform5Unlocked && mFreezeCount > 5) {
        mPlatform5Unlocked = true;
        if (VelbinPlatform* p3 = platform(3)) {
            p3->mTDSLocked = false;
        }
        mTower->mChute.mInitalStackSize = 4;
        if (VelbinPlatform* p5 = platform(5)) {
            const int tallest = p5->getTallestLandedStack();
            // One more than the tallest landed stack: a tallest count of 4 gives 5. With nothing
            // landed the index is negative and 6 is used.
            p5->mTDS = tallest >= 0 ? mTower->mStackMgr.stack(tallest).mCount + 1 : 6;
            p5->mTDSLocked = false;
        }
    }
    VelbinPlatform* p2 = platform(2);
    // This has to come before the twist test below. Placed after it, the lock would close in the
    // same update that opened it.
    if (mRelockPlatform2 && p2) {
        p2->mTDSLocked = true;
        mRelockPlatform2 = false;
    }
    const bool holding =
        mBodyState == eBodyHoldingPlatform || mBodyState == eBodyTwistLeft || mBodyState == eBodyTwistRight;
    // Waiting until no shape is in the air over platform 2 keeps its lock from changing during a
    // drop.
    if (p2 && current == 2 && holding && p2->getNumMidAirShapes() == 0) {
        if (mTwistCount == 6) {
            // Open for the rest of this frame; relocked at the start of the next update.
            p2->mTDSLocked = false;
            mRelockPlatform2 = true;
        }
        // After the twelfth twist the platform opens and the throw is armed; doEvent starts the
        // throw on a later stack landing.
        if (mTwistCount > 11) {
            p2->mTDSLocked = false;
            mThrowArmed = true;
        }
    }
    VelbinPlatform* p1 = platform(1);
    // Relies on the order of the body states: anything past happy idle means the yeti has been
    // angered. Platform 1 then opens once each of its slots holds two landed shapes.
    if (p1 && p1->mTDSLocked && mBodyState > eBodyHappyIdle && platform1Filled(2)) {
        p1->mTDSLocked = false;
    }
}

// mShakeTimer holds the time since the last shake. The walk shakes in step with the feet, while
// the rage shakes by elapsed time.
void VelbinYeti::updateCamShaker(float dt) {
    mShakeTimer += dt;
    if (mBodyState == eBodyWalkToTower) {
        // Fires once the clip has passed the point five frames before the step, so the step at
        // frame 20 fires just after frame 15. At most one step is taken per update; after a long
        // frame the rest catch up on the following ones.
        if (mFootstepIndex < kNumFootsteps && mModel.mChannels[0].mFrame > float(kFootstepFrames[mFootstepIndex] - 5)) {
            const CSkeletalAnimation* anim = mModel.getCurrentAnimationPtr(0);
            const float fps = anim && anim->mFps > 0.0f ? anim->mFps : 30.0f;
            // The shake lasts 25 frames of the clip, or about 0.83 seconds at the fallback rate of
            // 30.
            shake(1.2f, 25.0f / fps);
            mShakeTimer = 0.0f;
            ++mFootstepIndex;
            play(eCueSplash);
            play(eCueFootFall);
        }
    } else if (mBodyState == eBodyGetMad) {
        const float length = mAnimLengths[eBodyGetMad];
        const float f = length > 0.0f ? yetiClamp01(mStateTime / length) : 1.0f;
        // Waits for the first 15 percent of the clip and for a full clip length since the last
        // shake. For a 2 second clip the shake can start after 0.3 seconds and lasts 1.6.
        if (mShakeTimer >= length && f > 0.15f) {
            shake(1.0f, 0.8f * length);
            mShakeTimer = 0.0f;
        }
    }
}

// Keeps the breathing or crying going by starting the cue again whenever its instance has ended.
// The instances are kept so that a voice can cut the breath and kill can stop both.
void VelbinYeti::updateIdleSounds(float) {
    switch (mBodyState) {
    case eBodyHappyIdle:
    case eBodyAngyIdle:
    case eBodyHoldingPlatform:
    case eBodyTwistLeft:
    case eBodyTwistRight:
    case eBodyBlocking:
    case eBodyMoveLeftAndRight:
    case eBodyReturnFromBlocking:
        if (!mIdleBreathInstance.isActive()) {
            mIdleBreathInstance = mCues[eCueIdleBreath].start(nullptr, nullptr, 0, false);
        }
        break;
    case eBodyWin:
    case eBodyWinIdle:
        // The crying waits for one second of the win state; by the idle state after it, it may
        // start at once.
        if ((mBodyState == eBodyWinIdle || mStateTime > 1.0f) && !mCryInstance.isActive()) {
            mCryInstance = mCues[eCueCry].start(nullptr, nullptr, 0, false);
        }
        break;
    default:
        break;
    }
}

// Turns game events into timed events and does little else directly. The guard is needed because
// mTower may be null before finalizeInit has succeeded.
void VelbinYeti::doEvent(const VelbinEvent& ev) {
    if (!mInitialized) {
        return;
    }
    const int current = mTower->curSelectedPlatform();
    const bool cineCam = mTower->mView && mTower->mView->mCineCam;
    switch (ev.type) {
    case eVelbinEventShapeLost:
        if (current == 2 || current == 3) {
            // About seven losses in ten bring a chuckle. eDoChuckle checks the body state again
            // when it fires, so nothing happens if the yeti is no longer holding the platform by
            // then.
            if (inlineRand() % 100 < 70) {
                schedule(eDoChuckle, 0.1f);
            }
        } else if (current == 5 && cineCam) {
            schedule(eLerpFromLastCam, 0.25f);
        }
        break;
    case eVelbinEventStackLanded:
        if (ev.p1 == 5) {
            schedule(eLerpFromLastCam, 0.25f);
        } else if (!mThrowArmed && ev.p1 == 1 && ev.p2 == 1 && mBodyState == eBodyHappyIdle) {
            // The happy idle test restricts the icicle scene to the calm part of the fight, since
            // the scene itself ends in the rage.
            schedule(eLerpToIcicleCam, 0.1f);
        } else if (mThrowArmed && ev.p1 == 3) {
            schedule(eLerpToThrowCam, 0.4f);
            // The chute is held for the 0.4 seconds until eLerpToThrowCam pauses gameplay and
            // releases it. Disarming stops the next landing from asking for the throw again.
            mTower->mChuteHeld = true;
            mThrowArmed = false;
        }
        break;
    case eVelbinEventReturnToChute:
        if ((ev.p0 == 4 || ev.p0 == 5) && (mBodyState == eBodyBlocking || mBodyState == eBodyMoveLeftAndRight)) {
            setBodyState(eBodyReturnFromBlocking, 0.3f);
        }
        break;
    default:
        break;
    }
}

// Returning false holds an event back. A win and a collapse are each held once, so that the yeti
// can play its scene, and are then triggered again by handleTimedEvent.
bool VelbinYeti::allowEvent(const VelbinEvent& ev) {
    if (ev.type == eVelbinEventLevelWon) {
        // Here -1 means that no win is being held. Any other value shows that the win scene has
        // been started, so the win sent by eTriggerWin passes.
        if (mHeldWinPlayer != -1) {
            return true;
        }
        if (mTower && mTower->numPlatforms() > 0) {
            // Keeps the last platform from returning to the chute while the win camera moves in.
            if (VelbinPlatform* last = mTower->getPlatform(mTower->numPlatforms() - 1)) {
                last->mReturnToChuteBlocked = true;
            }
        }
        mHeldWinPlayer = ev.player;
        schedule(eLerpToWinCam, 0.1f);
        return false;
    }
    if (ev.type == eVelbinEventTowerCollapses) {
        // Before happy idle the yeti has not reached the tower, so a collapse goes through at
        // once. Later it waits for the rage, and mCollapseAllowed lets the repeated event pass.
        if (mCollapseAllowed || mBodyState < eBodyHappyIdle) {
            return true;
        }
        schedule(eGetMadPriorToCollapse, 0.1f);
        return false;
    }
    return true;
}

// Each scene is a chain in which one event schedules the next. The intro runs 0.8 seconds to the
// camera, 1 to the waking, 4 to the camera's return and 2 to the resume, 7.8 in all. Dropping a
// link from a chain that pauses gameplay would leave it paused.
void VelbinYeti::handleTimedEvent(ETimedEvent e) {
    // Both helpers look at the current state first, so a chain works the same whether or not
    // something has already paused or resumed gameplay.
    const auto pauseUnlessPaused = [this] {
        if (!mTower->isGameplayPaused()) {
            mTower->pauseGameplay();
        }
    };
    const auto unpauseIfPaused = [this] {
        if (mTower->isGameplayPaused()) {
            mTower->unpauseGameplay();
        }
    };
    // The yeti's voice cues cut the idle breath so that the two do not overlap; the platform
    // sounds leave it running.
    const auto stopIdleBreath = [this] { mIdleBreathInstance.stop(true); };
    debugPrintf("Grummet: %s\n", getTimedEventName(e));
    switch (e) {
    case eClearCineBars:
        mCineBarsOn = false;
        break;
    case eKillSnowBurstEffect:
        if (gFlarion && mSnowBurstEffect) {
            gFlarion->killEffect(mSnowBurstEffect);
        }
        // Zero means no effect, so a second kill event finds nothing to do.
        mSnowBurstEffect = 0;
        break;
    case eLerpToIntroCineCam:
        pauseUnlessPaused();
        mCineBarsOn = true;
        mTower->lerpToCineCam(yetiCineCam("YetiIntroCineCam"), 1.0f, true);
        schedule(eAwakenGrummet, 1.0f);
        break;
    case eAwakenGrummet:
        // Animation numbers are range-checked (a fatal stop): a model with one animation plays it.
        if (const CSkeleton* skeleton = mAwakenModel.isModelLoaded() ? mAwakenModel.getSkeletonPtr() : nullptr) {
            mAwakenModel.setAnimation(skeleton->mNumAnimations > 1 ? 1 : 0, 0.0f, 0.2f, 0);
        }
        // The state is entered by hand because setBodyState would put a clip on mModel, while
        // waking plays on mAwakenModel.
        if (mBodyState != eBodyAwaken) {
            enterBodyState(eBodyAwaken);
        }
        mBodyState = eBodyAwaken;
        // Waking takes 2.5 of these 4 seconds, so the camera stays for the first 1.5 seconds of
        // the walk.
        schedule(eLerpBackToGameplay, 4.0f);
        break;
    case eLerpBackToGameplay:
        mIntroTimer = 0.0f;
        mTower->lerpToGameplayCam(1.0f, true);
        mCineBarsOn = false;
        gVelbinStats.incStat(eStatYetiFight, 1, 0);
        gVelbinStats.setStat(eStatYetiStage, 0, 0);
        schedule(eResumeGameplayAfterIntro, 2.0f);
        break;
    case eResumeGameplayAfterIntro:
        unpauseIfPaused();
        break;
    case eLerpToIcicleCam:
        pauseUnlessPaused();
        mCineBarsOn = true;
        mTower->lerpToCineCam(yetiCineCam("IcicleCineCam"), 1.0f, true);
        schedule(eDropIcicle, 1.0f);
        break;
    case eDropIcicle:
        mIcicleTimer = 0.0f;
        schedule(eGetMad, 1.7f);
        break;
    case eGetMad:
        setBodyState(eBodyGetMad, 0.2f);
        gVelbinStats.setStat(eStatYetiStage, 1, 0);
        // The camera returns as the rage ends and play resumes half a second later: for a 3 second
        // clip, at 3.0 and 3.5 seconds.
        schedule(eLerpFromIcicleCam, mAnimLengths[eBodyGetMad]);
        schedule(eGrabPlatform, mAnimLengths[eBodyGetMad] + 0.5f);
        break;
    case eDoPlatformTwist:
        if (VelbinPlatform* p2 = platform(2)) {
            p2->spinPlat(mTwistNotches);
        }
        // The notches are used up by this spin; clearing them and the pending flag lets the next
        // twist start from nothing.
        mTwistNotches = 0;
        mTwistPending = false;
        break;
    case eLerpFromIcicleCam:
        mCineBarsOn = false;
        mTower->lerpToGameplayCam(1.0f, true);
        break;
    case eGrabPlatform:
        unpauseIfPaused();
        mTwistTimer = 5.0f;
        setBodyState(eBodyGrabPlatform, 0.2f);
        break;
    case eLetGoOfPlatform:
        if (VelbinPlatform* p2 = platform(2)) {
            p2->mTwistLock = false;
        }
        break;
    case eGetMadBeforeThrow:
        setBodyState(eBodyGetMad, 0.2f);
        gVelbinStats.setStat(eStatYetiStage, 2, 0);
        schedule(eGrabPlatformToThrow, mAnimLengths[eBodyGetMad]);
        break;
    case eLerpToThrowCam:
        pauseUnlessPaused();
        // Releasing the chute is safe for the scene's order here because gameplay is paused by the
        // line above.
        mTower->mChuteHeld = false;
        mCineBarsOn = true;
        mTower->lerpToCineCam(yetiCineCam("ThrownPlatCineCam"), 1.0f, true);
        schedule(eGetMadBeforeThrow, 0.5f);
        break;
    case eGrabPlatformToThrow:
        setBodyState(eBodyThrowPlatform, 0.4f);
        // The platform is swapped 0.6 seconds into the throw, just after its hit sound at 0.55.
        // The camera return is measured from the clip's length instead, so it follows a longer or
        // shorter clip.
        schedule(eHideThrownPlatform, 0.6f);
        schedule(eSoundPlatformHit, 0.55f);
        schedule(eLerpFromThrowCam, mAnimLengths[eBodyThrowPlatform] + 0.2f);
        break;
    // Hides the real platform 2 from drawing, shapes and cameras. In its place addToDisplayList
    // draws a bare platform model at mThrownPlatPos, so the flying piece is just a picture of the
    // platform.
    case eHideThrownPlatform:
        if (VelbinPlatform* p2 = platform(2)) {
            p2->mIsInvisible = true;
            p2->mIsInvisibleToShapes = true;
            p2->mIsInvisibleToCameras = true;
        }
        mThrownPlatSpeed = 250.0f;
        mThrownPlatFlying = true;
        mThrownPlatSpin = CEulerAngles(-4.0f * 3.14159265f, 0.349066f, 0.523599f);
        break;
    case eLerpFromThrowCam:
        mTower->lerpToGameplayCam(1.0f, true);
        mCineBarsOn = false;
        schedule(eResumeGameplayAfterThrownCam, 1.0f);
        break;
    case eResumeGameplayAfterThrownCam:
        mPostThrow = true;
        unpauseIfPaused();
        break;
    case eShowLastPlatform:
        // Showing platform 5 also ends the drawing of the thrown piece, since addToDisplayList
        // draws that one only while platform 5 is invisible.
        if (VelbinPlatform* p5 = platform(5)) {
            p5->mIsInvisible = false;
            p5->mIsInvisibleToShapes = false;
            p5->mPlatformDoesNotDraw = false;
        }
        break;
    // Both events start the same breath. The flag tells the aiming code whether a stack is needed,
    // and if it finds no aim, neither the effect nor the freeze follows. The variant without
    // stacks never freezes anything.
    case eStartIceBreath:
    case eStartIceBreathIgnoringStacks: {
        mBreathEffect = 0;
        mBreathIgnoresStacks = e == eStartIceBreathIgnoringStacks;
        CVector at;
        CEulerAngles aim(0.0f, 0.0f, 0.0f);
        if (getIceBreathPosAndOrient(at, aim, mBreathIgnoresStacks)) {
            mBreathEffect = gFlarion ? gFlarion->startEffect(kYetiBreath, at, aim) : 0;
            // The timer stops a second short of the breath clip: a clip of 3 seconds gives 2.
            mBreathTimer = mAnimLengths[eBodyIceBreath] - 1.0f;
            if (e == eStartIceBreath) {
                schedule(eFreezeClosestStack, 0.4f);
            }
        }
        break;
    }
    case eFreezeClosestStack: {
        const VelbinPlatform* current = mTower->curPlatform();
        // The player may have moved on in the 0.4 seconds since the breath began, so the platform
        // and its closest stack are checked again.
        if (current && current->getPlatformIdx() == 3 && current->mClosestStack.mStack >= 0) {
            VelbinStack& s = mTower->mStackMgr.stack(current->mClosestStack.mStack);
            // A stack that already has a death type keeps it, and no attack follows either.
            if (s.mDeathType == 0) {
                s.mDeathType = Velbin::eShapeDeathFrozen;
                s.mDeathTypeChanged = true;
                s.mDeathTypeTime = 0.0f;
                if (mAttackOnFreeze) {
                    mTower->triggerAttack(VelbinTower::eAttackScreenScrub);
                }
            }
        }
        // Set after the freeze above, so the first attack comes with the next freeze and not with
        // this one.
        if (mFreezeCount > 5) {
            mAttackOnFreeze = true;
        }
        break;
    }
    case eGetMadPriorToCollapse:
        setBodyState(eBodyGetMad, 0.2f);
        schedule(eCollapseTower, 0.4f);
        break;
    case eCollapseTower: {
        // Must be set before the event is triggered, or allowEvent would hold the collapse back
        // again and the chain would start over.
        mCollapseAllowed = true;
        const VelbinEvent ev = {eVelbinEventTowerCollapses, mTower->getLocalPlayerIndex(), 0, 0, 0, 1};
        gVelbinEvents.triggerEvent(ev, false);
        break;
    }
    case eLerpToLastCam:
        mTower->lerpToCineCam(yetiCineCam("LastPlatCam"), 0.5f, true);
        mLastCamActive = true;
        gVelbinStats.setStat(eStatYetiStage, 3, 0);
        break;
    case eLerpFromLastCam:
        // Skips the move if the view has already left the cinematic camera, and also while a win
        // is held, when it would pull the view away from the win camera.
        if (mTower->mView && mTower->mView->mCineCam && mHeldWinPlayer == -1) {
            mTower->lerpToGameplayCam(1.0f, true);
            mLastCamActive = false;
        }
        break;
    case eSoundGrunt:
        stopIdleBreath();
        play(eCueGrunt);
        break;
    case eSoundPain:
        stopIdleBreath();
        play(eCuePain);
        break;
    case eSoundYell:
        stopIdleBreath();
        play(eCueYell);
        break;
    case eSoundUpset:
        stopIdleBreath();
        play(eCueUpset);
        break;
    case eSoundLaugh:
        stopIdleBreath();
        play(eCueLaugh);
        break;
    case eSoundIceBreath:
        stopIdleBreath();
        play(eCueIceBreath);
        break;
    case eDoChuckle:
        if (mBodyState == eBodyHoldingPlatform) {
            setBodyState(eBodyChuckle, 0.2f);
            schedule(eSoundLaugh, 0.2f);
        }
        break;
    case eLerpToWinCam:
        mTower->lerpToCineCam(yetiCineCam("WinCam"), 1.0f, true);
        schedule(eTriggerWin, 1.0f);
        break;
    case eTriggerWin: {
        setBodyState(eBodyWin, 0.2f);
        // Sends the win again for the player stored by allowEvent, which lets it through this
        // time.
        const VelbinEvent ev = {eVelbinEventLevelWon, mHeldWinPlayer, 0, 0, 0, 1};
        gVelbinEvents.triggerEvent(ev, false);
        break;
    }
    case eSoundGrowl:
        stopIdleBreath();
        play(eCueGrowl);
        break;
    case eSoundPlatformHit:
        play(eCuePlatformHit);
        break;
    case eSoundPlatformLand:
        play(eCuePlatformLand);
        break;
    case eSoundIntroGrowl:
        // The intro growl is really the upset cue, played 0.1 seconds later, so it starts about
        // 1.6 seconds into the waking.
        schedule(eSoundUpset, 0.1f);
        break;
    case eIntroCamShake:
        if (mTower->mView) {
            shake(6.2f, 2.7f);
        }
        break;
    default:
        break;
    }
}

// Takes a plain int so that an out-of-range value can be logged without reading past the table.
const char* VelbinYeti::getBodyStateName(int s) {
    return s >= 0 && s < kNumBodyStates ? kYetiBodyStateNames[s] : "Unknown Body State";
}

const char* VelbinYeti::getGrummetStateAnimName(int s) {
    return s >= 0 && s < kNumBodyStates ? kYetiAnimNames[s] : "Unknown State";
}

const char* VelbinYeti::getTimedEventName(int e) {
    const char* name = e >= 0 && e < kNumTimedEvents ? kYetiTimedEventNames[e] : nullptr;
    // Covers both an index outside the table and the null rows inside it.
    return name ? name : "Unknown Timed Event";
}

// Draws the body, then the props that belong to platforms. Each instance call pushes a transform
// that its instanceRestore must take off again, or everything drawn later would be moved with it.
void VelbinYeti::addToDisplayList(CDisplayList& list) {
    if (!mTower) {
        return;
    }
    // The callback node is never culled: the boss reaches far past its own box.
    const CBoundingBox3D own = boundingBox;
    setBoundingBox(GetGiantBox());
    addBasicCallbackToDisplayList(list, 1, 0, nullptr, false);
    // The real box is put back at once, so the giant one is in force just for the callback node.
    setBoundingBox(own);
    CXForm at = quat2xform(mOrient);
    at.setTrans(mPos + mHackOffset);
    list.instance(at);
    SDeformableModelRenderOptions options;
    options.setDefaults();
    // Tests mAwakening and not the body state. The state changes in the timed events at the end of
    // an update, and the flag follows on the next one, after mAwakenModel has been advanced and
    // posed.
    CDeformableModelInstance& body = mAwakening ? mAwakenModel : mModel;
    if (body.isModelLoaded()) {
        body.addToDisplayList(list, options);
    }
    list.instanceRestore();
    SModelRenderOptions plain;
    plain.setDefaults();
    const VelbinPlatform* p5 = platform(5);
    if (mThrownPlatFlying && p5 && p5->isInvisible()) {
        if (const CModel* base = mTower->getPlatformBaseModel()) {
            list.instance(mThrownPlatPos, GenMatrix(mThrownPlatOrient));
            base->addToDisplayList(list, nullptr, plain);
            list.instanceRestore();
        }
    }
    const VelbinPlatform* p0 = platform(0);
    // The icicle and its decoration are shown with platform 0. The decoration takes the platform's
    // transform, while the icicle has its own, so it can fall freely.
    if (p0 && !p0->isInvisible()) {
        CMatrix m;
        m.fromQuatL2P(p0->mCurOrientation);
        list.instance(p0->pos, m);
        mIcicleDeco.addToDisplayList(list, plain);
        list.instanceRestore();
        if (mIcicleVisible) {
            CMatrix im;
            im.fromQuatL2P(mIcicleOrient);
            list.instance(mIciclePos, im);
            mIcicle.addToDisplayList(list, plain);
            list.instanceRestore();
        }
    }
    const VelbinPlatform* p1 = platform(1);
    if (mSnowLumpVisible && p1 && !p1->isInvisible()) {
        CMatrix m;
        // The lump's angle is in degrees and is converted to radians here, 90 becoming about
        // 1.571. It turns about platform 1's up axis on top of the platform's own orientation, so
        // it also follows the platform when that turns.
        m.fromQuatL2P(quatRotAxis(mSnowLumpAngle * 0.0174533f, p1->getCurUp()) * p1->mCurOrientation);
        list.instance(p1->pos, m);
        mSnowLump.addToDisplayList(list, plain);
        list.instanceRestore();
    }
}
