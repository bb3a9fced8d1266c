// The main character: registration and tweaks, set-up (controller, tags, variables, slot names,
// tables), parts and bones, the frame, the blend variables, hurt, signals, get-up frames, aim
// points, the big hurt and its wall impact (see main_character.h).
#include "engine/characters/main_character.h"

#include "engine/actors/entity_class_registry.h"
#include "engine/actors/level_actors.h"
#include "engine/characters/ai/ai_controller_base.h"
#include "engine/characters/ai/flight_controller.h"
#include "engine/characters/character_info.h"
#include "engine/collision/collide_main.h"
#include "engine/files/text/tweak_vars.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/random.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/level/portal_set.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/media/anim/skeletal_animation.h"
#include "engine/media/anim/skeletal_animation_file.h"
#include "engine/media/anim/skeleton.h"
#include "engine/physics/geom.h"
#include "engine/scene/game_view.h"
#include "engine/scene/scene_classes.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

#include <cmath>
#include <cstdio>
#include <new>

int CMainCharacter::fileVersion = 7;
ENTITY_CLASS_RECORD(CMainCharacter, CHuman, &CMainCharacter::CreateFunc, &CMainCharacter::fileVersion, 7,
                    int(sizeof(CMainCharacter)));

bool gCharacterAllowTrot = true;
float sGVarJumpVertical = 8.0f;
float sGVarJumpHorizontal = 20.0f;
bool sGVarJumpUseVelOverride = false;
// In degrees: processAnimationVariables() converts the aim offset before it applies this limit.
float sGVarMaxPlayerAimFreedomHeading = 60.0f;

namespace {

// Registered for the tweak file and the debug menu; nothing reads them.
float sGVarAccuracyZoneMin = 0.6f;
float sGVarAccuracyZoneMax = 1.3f;
bool sGVarAutoCycleKnockdownType = false;
int sGVarKnockdownType = 0;
bool sGVarShowWeaponLevels = false;

constexpr float kMainRadToDeg = 57.2958f;
constexpr float kBigHurtTurnRate = 3.0f * kPi; // radians per second
constexpr float kProcessRadius = 9999.9f;
constexpr float kDodgeAimHeight = 5.0f;
const char* const kHandLeftTagname = "L_Hand";
const char* const kHandRightTagname = "R_Hand";

// The position in this list is the slot number, so the order is binding. An entry added in the
// middle would shift the jump slots below (JUMP_AIMED_GADGET_UP_START is 46) and the get-up slots,
// which assignMotions() reads as one run.
const char* const kAnimationSlotNames[CMainCharacter::kAnimationSlotCount] = {
    "NULL",
    "STAND_GADGET_BLEND",
    "STAND_EMPTY_BLEND",
    "TURN_GADGET_BLEND_RIGHT",
    "TURN_GADGET_BLEND_LEFT",
    "TURN_EMPTY_BLEND_RIGHT",
    "TURN_EMPTY_BLEND_LEFT",
    "MOVE_GADGET_BLEND_FORWARD",
    "MOVE_GADGET_BLEND_BACK",
    "MOVE_EMPTY_BLEND_FORWARD",
    "MOVE_EMPTY_BLEND_BACK",
    "HURT_MEDIUM_GADGET_LOW_BLEND",
    "HURT_MEDIUM_GADGET_MID_BLEND",
    "HURT_MEDIUM_GADGET_HIGH_BLEND",
    "HURT_BIG_GADGET_BACK",
    "HURT_BIG_GADGET_FRONT",
    "HURT_BIG_GADGET_LEFT",
    "HURT_BIG_GADGET_RIGHT",
    "HURT_BIG_GADGET_BACK_LOOP",
    "HURT_BIG_GADGET_FRONT_LOOP",
    "HURT_BIG_GADGET_LEFT_LOOP",
    "HURT_BIG_GADGET_RIGHT_LOOP",
    "HIT_GROUND_GADGET_BACK",
    "HIT_GROUND_GADGET_FRONT",
    "HIT_GROUND_GADGET_LEFT",
    "HIT_GROUND_GADGET_RIGHT",
    "HIT_WALL_GADGET_BACK",
    "HIT_WALL_GADGET_FRONT",
    "HIT_WALL_GADGET_LEFT",
    "HIT_WALL_GADGET_RIGHT",
    "GETUP_GADGET_BACK",
    "GETUP_GADGET_BACK_IDLE",
    "GETUP_GADGET_FRONT",
    "GETUP_GADGET_FRONT_IDLE",
    "GETUP_GADGET_RIGHT",
    "GETUP_GADGET_RIGHT_IDLE",
    "GETUP_GADGET_LEFT",
    "GETUP_GADGET_LEFT_IDLE",
    "JUMP_AIMED_GADGET_FORWARD_START",
    "JUMP_AIMED_GADGET_FORWARD_END",
    "JUMP_AIMED_GADGET_BACK_START",
    "JUMP_AIMED_GADGET_BACK_END",
    "JUMP_AIMED_GADGET_RIGHT_START",
    "JUMP_AIMED_GADGET_RIGHT_END",
    "JUMP_AIMED_GADGET_LEFT_START",
    "JUMP_AIMED_GADGET_LEFT_END",
    "JUMP_AIMED_GADGET_UP_START",
    "JUMP_AIMED_GADGET_UP_END",
    "CONSTRAINT",
    "FLAIL",
};

// Jump slots of the name list by jump direction (up, forward, back, right, left).
const int kJumpStartSlots[5] = {46, 38, 40, 42, 44};
// Start and end stand in pairs in the name list, so each end slot is its start slot plus one.
const int kJumpEndSlots[5] = {47, 39, 41, 43, 45};

} // namespace

// ---- Registration and construction -------------------------------------------------------------------

namespace {

void CMainCharacter_setFlying_proxy(void* block) {
    // A receiver that does not resolve turns the script call into a no-op. The flag is read at
    // offset 4, behind the receiver at offset 0.
    if (auto* self = static_cast<CMainCharacter*>(
            kelvoArgReceiver(block, 0, int(sizeof(CMainCharacter)), "CMainCharacter", "setFlying"))) {
        self->setFlying(kelvoArgBool(block, 4));
    }
}

} // namespace

void CMainCharacter::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    // The export happens only if the script machine is already running, so scripts can reach
    // setFlying() only when this is called after its start.
    if (KelvoVirtualMachine::isInitialized()) {
        static const SKelvoNativeEntry kNatives[] = {
            {"void setFlying(bool flag)", CMainCharacter_setFlying_proxy},
        };
        kelvoExportNatives("CMainCharacter", kNatives);
    }
    if (!gGVars) {
        return;
    }
    gGVars->insertBool("Character", "Allow Trot", &gCharacterAllowTrot);
    gGVars->insertFloat("Controls", "Jump vertical", &sGVarJumpVertical, 1.0f, 30.0f, 1.0f);
    gGVars->insertFloat("Controls", "Jump horizontal", &sGVarJumpHorizontal, 1.0f, 30.0f, 1.0f);
    gGVars->insertBool("Controls", "Jump - use velocity override", &sGVarJumpUseVelOverride);
    gGVars->insertFloat("Controls", "Accuracy zone - min (sec)", &sGVarAccuracyZoneMin, 0.0f, 10.0f, 0.1f);
    gGVars->insertFloat("Controls", "Accuracy zone - max (sec)", &sGVarAccuracyZoneMax, 0.0f, 10.0f, 0.1f);
    gGVars->insertBool("Debug", "Knockdown - auto-cycle", &sGVarAutoCycleKnockdownType);
    gGVars->insertInt("Debug", "Knockdown type", &sGVarKnockdownType, 0, 3, 1);
    gGVars->insertBool("Debug", "Show Weapon Levels", &sGVarShowWeaponLevels);
}

CEntity* CMainCharacter::CreateFunc() {
    // Answers null when memory runs out, where a plain new would throw.
    return new (std::nothrow) CMainCharacter;
}

// Indexes start at -1 and variable pointers at null, which the other methods read as "not there".
// No controller is created here: the AI controller comes with setup(), the flight controller with
// the first setFlying(true).
CMainCharacter::CMainCharacter()
    : mHandsPart(-1), mLegsPart(-1), mTorsoPart(-1), mHeadPart(-1), mAimPitchVar(nullptr), mAimHeadingVar(nullptr),
      mMovementSpeedVar(nullptr), mMovementHeadingVar(nullptr), mHurtHeadingVar(nullptr), mGunPoiseAimedPctVar(nullptr),
      mStandPctVar(nullptr), mBigHurtHeading(0.0f), mBigHurtSpeedFactor(1.0f), mJumpHangTimeRange(-1),
      mJumpLandingRange(-1), mAimHeading(0.0f), mAimPitch(0.0f), mAimYawRate(0.0f), mAimPitchRate(0.0f),
      mJumpVelocity(0.0f, 0.0f, 0.0f), mJumpDirection(0), mOwnedFlightController(nullptr) {
    for (int16_t& a : mMediumHurtAnims) {
        a = -1;
    }
    for (int16_t& a : mAmbientAnims) {
        a = -1;
    }
    modelInstance.setModelName("main_character.dfm");
    charInfoFilename = "main_character.cit";
    mCapsuleRadius = 1.2f;
    mCapsuleHeight = 6.0f;
}

CMainCharacter::~CMainCharacter() {
    // Cleared before the delete, so that the base destructors, which run after this one, do not
    // find a dangling pointer. A different controller in mAiController does not belong to this
    // object and is left alone.
    if (mAiController == mOwnedAiController) {
        mAiController = nullptr;
    }
    // Goes before the flight controller, because setFlying() may have handed it a pointer to that
    // object.
    delete mOwnedAiController;
    mOwnedAiController = nullptr;
    delete mOwnedFlightController;
    mOwnedFlightController = nullptr;
}

void CMainCharacter::setFlying(bool fly) {
    // Before setup() there is no controller to fly with; the request is dropped and not remembered
    // for later.
    if (!mOwnedAiController) {
        return;
    }
    // Created on the first flight and then kept. Landing only detaches it from the AI controller,
    // so the next flight uses the same object again.
    if (fly && !mOwnedFlightController) {
        mOwnedFlightController = new (std::nothrow) CFlightController(this);
        if (!mOwnedFlightController) {
            GTFO("CMainCharacter::setFlying - Out of memory allocating the flight controller");
        }
    }
    mOwnedAiController->setFlight(fly ? mOwnedFlightController : nullptr);
}

bool CMainCharacter::isFlying() const {
    // Asks for the navigation mode and not for mOwnedFlightController, since that object still
    // exists after landing.
    return mOwnedAiController && mOwnedAiController->mNavigationMode == 1;
}

// ---- Set-up ----------------------------------------------------------------------------------------

bool CMainCharacter::setup(String& error, CStrList& warnings) {
    // Guarded so that a repeated set-up keeps the existing controller, along with any flight
    // controller attached to it, and does not leak it.
    if (!mOwnedAiController) {
        mOwnedAiController = new (std::nothrow) CAiControllerBase(this);
        if (!mOwnedAiController) {
            GTFO("CMainCharacter::setup - Out of memory allocating the AI controller");
        }
        mAiController = mOwnedAiController;
    }
    // Everything below asks modelInstance for tags, variables or animations, so the base set-up
    // has to succeed first.
    if (!CHuman::setup(error, warnings)) {
        return false;
    }
    mLookatController.init(this);
    if (isHero(this)) {
        --processPriority;
    }
    const CDeformableModel* model = modelInstance.getModelPtr();
    struct STag {
        const char* name;
        int32_t* slot;
    };
    for (const STag& tag : {STag{kHandLeftTagname, &mLeftHandTag}, STag{kHandRightTagname, &mRightHandTag}}) {
        *tag.slot = model ? model->findTagByName(tag.name) : -1;
        // Both hand tags are required. Without a model the look-up counts as a miss too, so set-up
        // stops here with the name of the tag.
        if (*tag.slot < 0) {
            error.printf("Model '%s' is missing tag '%s'", modelInstance.getModelName(), tag.name);
            return false;
        }
    }
    if (!findAnimationVariables(error, warnings)) {
        return false;
    }
    // Gives each character its own pace for big hurts, from 0.8 to about 1.2: a random number of
    // 2^30, half the range, gives 1.0. processBigHurt() uses it for as long as the character
    // lives, unless set-up runs again.
    mBigHurtSpeedFactor = 0.8f + 0.4f * (float(inlineRand()) / 2147483648.0f);
    // Without a character info no slot names an animation (getAni answers -1).
    if (mCharInfo &&
        !mCharInfo->setupAnimations(const_cast<const char**>(kAnimationSlotNames), kAnimationSlotCount, error)) {
        return false;
    }
    setupMediumHurtAnimationTable();
    setupAmbientAnimationTable();
    setupAnimationTables();
    if (!initInventory(error, warnings)) {
        return false;
    }
    // Copies the tables filled above and asks getAni() for the slots that setupAnimations()
    // resolved, so it has to follow both. Called earlier, it would store indexes that are not
    // looked up yet.
    assignMotions();
    // The aim starts straight ahead, which makes the AimHeading offset zero until one of the two
    // headings changes.
    mAimHeading = orient.heading;
    processRadius = kProcessRadius;
    return true;
}

bool CMainCharacter::findAnimationVariables(String& error, CStrList&) {
    const CSkeleton* skeleton = modelInstance.isModelLoaded() ? modelInstance.mSkeleton : nullptr;
    struct SVar {
        const char* name;
        const SAnimationVarDef** slot;
    };
    const SVar vars[] = {
        {"AimPitch", &mAimPitchVar},           {"AimHeading", &mAimHeadingVar},
        {"MovementSpeed", &mMovementSpeedVar}, {"MovementHeading", &mMovementHeadingVar},
        {"HurtHeading", &mHurtHeadingVar},     {"GunPoiseAimedPct", &mGunPoiseAimedPctVar},
        {"StandPct", &mStandPctVar},
    };
    for (const SVar& v : vars) {
        *v.slot = skeleton ? skeleton->getVariableDefByName(v.name) : nullptr;
        // All seven variables are required, unlike the animations in the tables, where a missing
        // one is just -1. The first miss ends the search, and the variables after it keep what
        // they held.
        if (!*v.slot) {
            error.printf("%s missing animation blending variable %s", modelInstance.getModelName(), v.name);
            return false;
        }
    }
    return true;
}

void CMainCharacter::setupMediumHurtAnimationTable() {
    static const char* const kZones[kMediumHurtAnimCount] = {"high", "mid", "low"};
    const CSkeleton* skeleton = modelInstance.isModelLoaded() ? modelInstance.mSkeleton : nullptr;
    char name[64];
    for (int i = 0; i < kMediumHurtAnimCount; ++i) {
        // The index follows kZones: 0 is "hurt_medium_high_empty_blend"-like only in order, as the
        // carry word comes first in the name, giving "hurt_medium_empty_high_blend".
        std::snprintf(name, sizeof(name), "hurt_medium_%s_%s_blend", "empty", kZones[i]);
        mMediumHurtAnims[i] = int16_t(skeleton ? skeleton->findAnimationByName(name) : -1);
    }
}

void CMainCharacter::setupAmbientAnimationTable() {
    const CSkeleton* skeleton = modelInstance.isModelLoaded() ? modelInstance.mSkeleton : nullptr;
    char name[64];
    for (int i = 0; i < kAmbientAnimCount; ++i) {
        const int n = i + 1;
        // Two formats keep the number at two digits: index 0 looks for "amb_idle_01" and index 9
        // for "amb_idle_10".
        std::snprintf(name, sizeof(name), n < 10 ? "amb_idle_0%d" : "amb_idle_%d", n);
        mAmbientAnims[i] = int16_t(skeleton ? skeleton->findAnimationByName(name) : -1);
    }
}

bool CMainCharacter::findParts(String& error) {
    // Without a variant the four key parts stay at -1, which identifierForPart() and
    // getAimPointList() both treat as no part. With one, a single missing key part fails the
    // search.
    if (mCharInfoVariant) {
        struct SKey {
            const char* name;
            int32_t* slot;
        };
        const SKey keys[] = {
            {"hands", &mHandsPart}, {"legs", &mLegsPart}, {"torso", &mTorsoPart}, {"head", &mHeadPart}};
        for (const SKey& k : keys) {
            *k.slot = mCharInfoVariant->getKeyPart(k.name, error);
            if (*k.slot < 0) {
                return false;
            }
        }
    }
    const int parts = modelInstance.isModelLoaded() ? modelInstance.getPartCount() : 0;
    for (const SCharacterPartInfo& p : mPartInfo) {
        // The range test matters because the part list comes from the character and the count from
        // the model. Without a loaded model the count is 0 and no part is touched.
        if (p.mNubPart >= 0 && p.mNubPart < parts) {
            modelInstance.setPartStatus(p.mNubPart, false);
        }
    }
    return true;
}

bool CMainCharacter::findBones(char*) {
    const CSkeleton* skeleton = modelInstance.isModelLoaded() ? modelInstance.mSkeleton : nullptr;
    if (!skeleton) {
        return false;
    }
    struct SBone {
        const char* name;
        int32_t* slot;
    };
    // The foot bones have other names on the main character's model, so mIsMainCharacterModel must
    // be settled before this runs, or the wrong name is looked up.
    const SBone bones[] = {
        {"bone_Pelvis", &mPelvisBone},
        {"bone_Spine1", &mSpine1Bone},
        {"bone_Spine2", &mSpine2Bone},
        {"bone_Spine3", &mSpine3Bone},
        {"bone_Neck", &mNeckBone},
        {"bone_Head", &mHumanHeadBone},
        {"bone_L_upperarm", &mLeftUpperArmBone},
        {"bone_R_upperarm", &mRightUpperArmBone},
        {mIsMainCharacterModel ? "bone_R_ankle" : "bone_R_Foot", &mRightFootBone},
        {"bone_R_Toe", &mRightToeBone},
        {mIsMainCharacterModel ? "bone_L_ankle" : "bone_L_Foot", &mLeftFootBone},
        {"bone_L_Toe", &mLeftToeBone},
    };
    // All twelve bones are required. The first miss answers false and leaves the remaining indexes
    // as they were.
    for (const SBone& b : bones) {
        *b.slot = skeleton->findBoneByName(b.name);
        if (*b.slot < 0) {
            return false;
        }
    }
    mHeadBone = mHumanHeadBone;
    return true;
}

void CMainCharacter::findAniRanges() {
    CHuman::findAniRanges();
    const CSkeleton* skeleton = modelInstance.isModelLoaded() ? modelInstance.mSkeleton : nullptr;
    // Without a skeleton the two jump ranges keep their former value, which is -1 from the
    // constructor until a look-up succeeds.
    if (skeleton) {
        mJumpHangTimeRange = skeleton->findRangeByName("jumpHangTime");
        mJumpLandingRange = skeleton->findRangeByName("jumpLanding");
    }
}

void CMainCharacter::assignMotions() {
    // The base call has to come first: it saves the previous set before it changes anything.
    // Entries written earlier would already show up in that saved copy.
    CHuman::assignMotions();
    mAnimSet.set(CAnimSet::eFlail, getAni(eSlotFlail));
    // The get-up entries, in the set's order as in the slot list (back, back idle, front, front
    // idle, right, right idle, left, left idle): a skeleton that has them lies in its idle get-up
    // after the rag-doll and stands up through the matching one (without, both are animation 1).
    for (int i = 0; i <= CAnimSet::eGetUpLeftIdle - CAnimSet::eGetUpBack; ++i) {
        mAnimSet.set(CAnimSet::EEntry(CAnimSet::eGetUpBack + i), getAni(eSlotGetUpBack + i));
    }
    // The directions run up, forward, back, right, left in the set as in both slot tables: d = 3
    // fills the right jump from slots 42 and 43.
    for (int d = 0; d < 5; ++d) {
        mAnimSet.set(CAnimSet::EEntry(CAnimSet::eJumpStartUp + d), getAni(kJumpStartSlots[d]));
        mAnimSet.set(CAnimSet::EEntry(CAnimSet::eJumpEndUp + d), getAni(kJumpEndSlots[d]));
    }
}

// ---- Queries -----------------------------------------------------------------------------------------

const char* CMainCharacter::getTagNameForAiming(EInventoryItem) {
    return kHandRightTagname;
}

int CMainCharacter::getStanceType() {
    if (isAnythingEquipped()) {
        return 0;
    }
    // With empty hands only the raised stage counts as 2; lowered and holding both answer 1.
    return mGunPoiseStage == 2 ? 2 : 1;
}

int CMainCharacter::identifierForPart(int part) {
    if (part < 0) {
        return 0; // unset key parts are -1 too
    }
    if (part == mLegsPart) {
        return 3;
    }
    if (part == mTorsoPart) {
        return 4;
    }
    if (part == mHandsPart) {
        return 1;
    }
    return part == mHeadPart ? 5 : 0;
}

bool CMainCharacter::okToSyncMe() {
    return !inNodeInteractionMode() && CCharacter::okToSyncMe();
}

bool CMainCharacter::canAttackMe() {
    return !(isPlayingGetUpAni() || isPlayingBigHurtAni() || inNodeInteractionMode() || isSoftBodyActive());
}

int CMainCharacter::getAimPointList(CVector* out) {
    // A dodging body offers one fixed point above its origin in place of the bone points.
    if (isDodging()) {
        out[0] = CVector(0.0f, kDodgeAimHeight, 0.0f);
        return 1;
    }
    int n = 0;
    const int parts = modelInstance.isModelLoaded() ? modelInstance.getPartCount() : 0;
    // A part that is unset, outside the model or switched off offers no point, so a body without
    // its head is not aimed at there.
    if (mTorsoPart >= 0 && mTorsoPart < parts && modelInstance.getPartStatus(mTorsoPart)) {
        out[n++] = getBoneOrigin(mSpine2Bone);
    }
    if (mHeadPart >= 0 && mHeadPart < parts && modelInstance.getPartStatus(mHeadPart)) {
        out[n++] = getBoneOrigin(mHumanHeadBone);
    }
    // Added in each case, so there is at least one point. The caller's array needs room for three:
    // torso, head and centre, in this order.
    out[n++] = boundingBox.center();
    return n;
}

int CMainCharacter::getGetupFromSoftbodyAni(float& frame) {
    if (!mIsMainCharacterModel) {
        return CHuman::getGetupFromSoftbodyAni(frame);
    }
    // Animation and start frame belong together, and both depend on how the body lies. The default
    // also catches any direction other than 0, 1 and 2.
    switch (getGetupFromSoftbodyDir()) {
    case 0:
        frame = 60.0f;
        return mAnimSet.get(CAnimSet::eGetUpBack);
    case 1:
        frame = 20.0f;
        return mAnimSet.get(CAnimSet::eGetUpFront);
    case 2:
        frame = 20.0f;
        return mAnimSet.get(CAnimSet::eGetUpLeft);
    default:
        frame = 30.0f;
        return mAnimSet.get(CAnimSet::eGetUpRight);
    }
}

// ---- The frame -----------------------------------------------------------------------------------------

void CMainCharacter::process(float dt) {
    // The variables go in before the base frame runs, so they carry speed, heading, aim and gun
    // poise as they stand when the frame begins.
    processAnimationVariables();
    CHuman::process(dt);
}

void CMainCharacter::processAutonomy(float dt) {
    const bool bigHurtHero = isHero(this) && isPlayingBigHurtAni();
    // A rate times the frame time: at 60 frames per second a hero in a big hurt may turn 18° a
    // frame, anyone else 3°. It is set before the base call so that the base works with this
    // frame's value.
    mHeadingAllowance = (bigHurtHero ? 6.0f * kPi : kPi) * dt;
    CHuman::processAutonomy(dt);
}

void CMainCharacter::processAnimationVariables() {
    if (!modelInstance.isModelLoaded()) {
        return;
    }
    CAnimationVarContext& vars = modelInstance.mChannels[0].mVars;
    auto set = [&vars](const SAnimationVarDef* def, float value) {
        if (def) {
            vars.set(def, value);
        }
    };
    set(mMovementSpeedVar, mWalkRunPct);
    // On the main character's model this is already a blend position from 0 to 1 and must not be
    // scaled; on other models it is an angle and goes in as degrees.
    const float blend = interpretHeadingForAniBlend(mMovementHeading);
    set(mMovementHeadingVar, mIsMainCharacterModel ? blend : blend * kMainRadToDeg);
    set(mAimPitchVar, mAimPitch * kMainRadToDeg);
    // The offset is wrapped before it is limited, so a difference of 350° counts as -10°. With a
    // freedom of 60, an offset of 80° is held at 60°.
    const float freedom = sGVarMaxPlayerAimFreedomHeading;
    set(mAimHeadingVar, limit(-freedom, wrapPi(orient.heading - mAimHeading) * kMainRadToDeg, freedom));
    set(mGunPoiseAimedPctVar, mGunPoise);
}

void CMainCharacter::setAnimation(CAnimInfo& info) {
    // The main model always tweens from the pose it shows now.
    if (mIsMainCharacterModel && info.mChannel == 0) {
        // Writes into the caller's own object, so a CAnimInfo that is used again keeps the flag.
        // Other channels keep the setting they came with.
        info.mPrevTweenPose = ePrevTweenPoseFlag_Force;
    }
    CCharacter::setAnimation(info);
}

void CMainCharacter::processSoftBodySim(float dt) {
    if (mView) {
        mView->setViewMode(EViewMode(2));
    }
    CCharacter::processSoftBodySim(dt);
}

void CMainCharacter::processAnimationSignal(const SAnimationEvent* event) {
    if (!event || event->mType != kAnimEventSignal) {
        return;
    }
    // 420 puts the body back under simulated physics and selects the stand. 800 is swallowed here,
    // so the base class does not see it; other numbers are passed on.
    switch (int(event->mData.mInt)) {
    case 420:
        setPhysicsMode(ePhysicsModeSimulated);
        selectAnimation(mAnimSet.get(CAnimSet::eStand), 0);
        break;
    case 800:
        break;
    default:
        CHuman::processAnimationSignal(event);
        break;
    }
}

// ---- Hurt --------------------------------------------------------------------------------------------

bool CMainCharacter::getHurt(SDamageInfo& damage) {
    // A hit of its own is refused before it counts as received.
    if (damage.whoFired == this) {
        return false;
    }
    // Set before the refusals below, so a hit on a dodging body still counts as received although
    // getHurt() answers false.
    damage.hitTaken = true;
    // The order matters: while dodging or interacting with a node, the base hurt is not reached at
    // all.
    if (isDodging() || inNodeInteractionMode() || !CHuman::getHurt(damage)) {
        return false;
    }
    // The one who fired hears only of a hurt that was accepted. Damage without a source of that
    // kind has null here.
    if (damage.whoFired) {
        damage.whoFired->notifyYouHurtMe(this, damage);
    }
    // These states suppress just the hurt animation, so that it does not disturb what is playing.
    // The hurt itself has been accepted, and the answer is still true.
    const bool reacting = isPlayingWeaponHandlingAni() || isPlayingGetUpAni() || isPlayingHurtAni() ||
                          isAnythingEquipped() || mSoftBodyStartPending || damage.damageType == eDamageFire;
    if (!reacting) {
        applyHurtAnimation(damage);
    }
    return true;
}

void CMainCharacter::applyHurtAnimation(SDamageInfo& damage) {
    if (mReactionChannel < 0 || !modelInstance.isModelLoaded()) {
        return;
    }
    CAnimInfo info;
    info.mAnimation = -1;
    info.mFrame = 0.0f;
    info.mChannel = mReactionChannel;
    setAnimation(info);
    // The offset to the source is turned into body space, so the heading tells from which side of
    // the body the hit came, whichever way it faces. Wrapping makes -90° into 270°.
    const CVector local = bodyMatrix.xformI2B(damage.wSourceOfDamage - pos);
    const float heading = wrap2Pi(delta2Orient(local).heading) * kMainRadToDeg;
    if (mHurtHeadingVar) {
        // This goes to the reaction channel's own variables; processAnimationVariables() fills
        // those of channel 0.
        modelInstance.mChannels[mReactionChannel].mVars.set(mHurtHeadingVar, heading);
    }
}

// ---- Big hurt --------------------------------------------------------------------------------------

bool CMainCharacter::processCurrentAction(float dt) {
    // A big hurt takes over the whole action: the base class gets no turn, and the ball geometry
    // stays enabled until the first frame after it.
    if (isPlayingBigHurtAni()) {
        processBigHurt(dt);
        return true;
    }
    if (mBallGeom) {
        GeomDisable(mBallGeom); // live only during big hurts
    }
    return CHuman::processCurrentAction(dt);
}

void CMainCharacter::processBigHurt(float dt) {
    // Written again on each frame, because the factor is reset to 1 every frame.
    mAnimSpeedFactor = mBigHurtSpeedFactor;
    if (mBallGeom) {
        GeomEnable(mBallGeom);
    }
    // The turn inside the animation is moved into mDeltaHeading, where the steering below can
    // count it. The rotation is then cleared, or the same turn would be applied twice.
    mDeltaHeading += headingOfRotation(mBodyRotation);
    mBodyRotation.identity();

    // Face mBigHurtHeading by the end of the animation, counting the turn still to come in it.
    float rest = 0.0f;
    const CBlendChannel& channel = modelInstance.mChannels[0];
    const CSkeletalAnimation* anim = modelInstance.getAnimationPtr(channel.mAnimation);
    if (anim && anim->mFile && anim->mNumFrames > 0) {
        CVector move(0.0f, 0.0f, 0.0f);
        CQuat turn;
        turn.identity();
        // Adds up the turn from the present frame to the last one. Without such data the rest
        // stays 0 and the steering aims straight at the target.
        anim->mFile->sumCanceledMovement(channel.mFrame, float(anim->mNumFrames - 1), &move, &turn);
        rest = headingOfRotation(turn);
    }
    // With a target of 90°, a heading of 30°, 10° already pending and 20° still to come from the
    // animation, the error is 30°. At 60 frames per second a step is 9°, so 9° are added in this
    // frame.
    const float error = wrapPi(mBigHurtHeading - (rest + mDeltaHeading + orient.heading));
    const float step = kBigHurtTurnRate * dt;
    mDeltaHeading += limit(-step, error, step);

    // The wall is looked for only in the part of the animation marked with this range; outside it
    // the work ends with the steering.
    if (!modelInstance.isInRange("checkHitWall", 0)) {
        return;
    }
    // The sweep follows the displacement of this very frame, turned from body space into world
    // space.
    const CVector motion = bodyMatrix.xformB2I(mBodyDisplacement);
    CScratchLocalCleanupHelper<CCollisionInfo> query;
    CVector a, b;
    float r = 0.0f;
    if (mCapsuleAxis == 4) {
        getCylinder(&a, &b, &r);
        query->setupCylinder(a, b, r, motion);
    } else {
        getCapsule(&a, &b, &r);
        query->setupCapsule(a, b, r, motion);
    }
    query->purpose = 0;
    // Other actors do not count as a wall, so a character thrown against one goes on with its big
    // hurt.
    query->ignoreAllActors();
    if (!gPortalSet->collisionDetection(*query) || query->resultCount <= 0) {
        return;
    }
    const float l = motion.length();
    // A zero motion cannot be normalised. The zero vector gives a product of 0, which the next
    // test turns away.
    const CVector along = l > 0.0f ? motion * (1.0f / l) : CVector(0.0f, 0.0f, 0.0f);
    const CVector normal = query->getResult()[query->resultCount - 1].normal;
    // Running straight into the wall gives -1, sliding along it 0. The limit of -0.3 lets through
    // motions that meet the surface at more than about 17°.
    if (along * normal >= -0.3f) {
        return; // a glancing touch, not running into the wall
    }
    float heading = delta2Orient(normal).heading;
    // The normal points away from the wall. A body moving backwards therefore ends with its back
    // to it, while one moving forwards is turned by π to face it.
    if (bodyMatrix.xformI2B(motion).z > 0.0f) {
        heading = wrapPi(heading + kPi);
    }
    // The steering target changes as well; otherwise the next frames would turn the body away from
    // the wall, back to the old heading.
    mBigHurtHeading = heading;
    const CEulerAngles facing(0.0f, heading, 0.0f);
    setPosEulerAngles(nullptr, &facing);
    applyWallImpactAni();
}

void CMainCharacter::applyWallImpactAni() {
    const int playing = modelInstance.isModelLoaded() ? modelInstance.mChannels[0].mAnimation : -1;
    // The test for 0 or more keeps "nothing playing" (-1) from matching a slot that has no
    // animation and answers -1 too.
    auto is = [this, playing](int slot) { return playing >= 0 && playing == getAni(slot); };
    int anim = 0;
    // The impact continues the fall that is playing: a big hurt from the front, or a body that hit
    // the ground on its back, strikes the wall with the back. The right hurt shares this case, the
    // left one shares the front impact.
    if (is(eSlotHurtBigFront) || is(eSlotHurtBigRight) || is(eSlotHitGroundBack)) {
        anim = getAni(eSlotHitWallBack);
    } else if (is(eSlotHurtBigBack) || is(eSlotHurtBigLeft) || is(eSlotHitGroundFront)) {
        anim = getAni(eSlotHitWallFront);
    }
    CAnimInfo info;
    info.mAnimation = anim;
    info.mFrame = 0.0f;
    info.mTweenTime = 0.0f;
    info.mChannel = 0;
    setAnimation(info);
}
