// Characters: class records, construction, set-up, the per-frame order, timers, hurt, death,
// save state and the voice table (see character.h).
#include "engine/characters/character.h"

#include "engine/actors/entity_class_registry.h"
#include "engine/actors/level_actors.h"
#include "engine/characters/ai/ai_controller_base.h"
#include "engine/characters/character_info.h"
#include "engine/characters/model_event_playback.h"
#include "engine/files/text/value_text.h"
#include "engine/files/text/writer.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/random.h"
#include "engine/ground/strings/path_utils.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/cloth_sim.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/media/anim/ragdoll.h"
#include "engine/media/anim/skeleton.h"
#include "engine/physics/geom.h"
#include "engine/render/frame_number.h"
#include "engine/scene/display_list.h"
#include "engine/scene/game_view.h"
#include "engine/scene/scene_classes.h"
#include "engine/script/kelvo.h"

#include <cmath>
#include <cstdio>
#include <new>

// Gives an actor an animated model, a physics body, a voice and an optional AI controller, and
// carries it from loading to death. setup() loads the character info, picks a variant, loads the
// model, builds the body and geometry, and only then runs init(), which puts the run-time fields
// back to their defaults; spawn() runs init() again to reuse the same object. Each frame
// processAutonomy() clears the inputs and advances the animation, while process() handles
// collision, heading and pose. An active soft body takes over: animation, collision handling and
// posing are skipped while it runs. Voice slots share one index across the defaults table,
// mVoiceSituations and mVoiceSounds.
ENTITY_CLASS_RECORD(CCharacterBase, CActor, nullptr, nullptr, 1, int(sizeof(CCharacterBase)));
int CCharacter::fileVersion = 32;
ENTITY_CLASS_RECORD(CCharacter, CCharacterBase, nullptr, &CCharacter::fileVersion, 32, int(sizeof(CCharacter)));

float gCharacterForceScale = 1.0f;

namespace {

constexpr float kHurtTime = 2.0f;
// Any height of zero or less counts as unset in setBoundsFromModel(), which then uses
// kDefaultBoxHeight.
constexpr float kUnsetCapsuleHeight = -999.0f;
constexpr float kDefaultBoxHeight = 6.0f;

struct SVoiceDefault {
    const char* name; // null: no cue of its own
    int chance;
    float interval;
};
// Rows are matched to EVoice by position alone, so a situation added to the enum needs its row at
// the same place. A row left out at the end would still compile and read as no name, chance 0 and
// interval 0.
const SVoiceDefault kVoiceDefaults[eVoiceCount] = {
    {nullptr, 0, 0.0f},
    {"ambient", 75, 4.0f},
    {"ambient_loop", 100, 0.0f},
    {"alerted", 25, 5.0f},
    {"attack", 100, 1.0f},
    {"attack_secondary", 100, 1.0f},
    {"combat_success", 100, 5.0f},
    {nullptr, 50, 30.0f},
    {nullptr, 100, 10.0f},
    {"environmental", 100, 0.0f},
    {"taunt", 75, 8.0f},
    {"acknowledge", 100, 4.0f},
    {"help_response", 100, 4.0f},
    {"conversation", 100, 4.0f},
    {"help", 30, 10.0f},
    {"winded", 75, 3.0f},
    {"struggle", 100, 3.0f},
    {"hurt", 100, 2.0f},
    {"hurt_ally", 75, 3.0f},
    {nullptr, 100, 5.0f},
    {nullptr, 100, 1.0f},
    {"die", 100, 1.0f},
};

// Stops at exactly 0 instead of running negative: 0.01 left with a step of 0.03 gives 0, so tests
// for a finished timer can compare with 0.
void countDown(float& timer, float dt) {
    timer -= dt;
    if (timer < 0.0f) {
        timer = 0.0f;
    }
}

} // namespace

// ---- Base ------------------------------------------------------------------------------------

CCharacterBase::CCharacterBase()
    : mSoftBodySim(nullptr), mView(nullptr), mCog(0.0f, 0.0f, 0.0f), mWorldDisplacement(0.0f, 0.0f, 0.0f) {}

CCharacterBase::~CCharacterBase() {
    if (mView) {
        mView->reset(nullptr);
        mView = nullptr;
    }
    delete mSoftBodySim;
    mSoftBodySim = nullptr;
}

// A character that never got a soft body counts as inactive, so callers need no null test of their
// own.
bool CCharacterBase::isSoftBodyActive() {
    return mSoftBodySim && mSoftBodySim->isSBSActive();
}

void CCharacterBase::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
}

// ---- Construction ----------------------------------------------------------------------------

CCharacter::CCharacter()
    : mCharInfo(nullptr), mCharInfoVariant(nullptr), mHeadBone(-1), mVoiceBone(-1), mClothSim(nullptr),
      mLookatRescanTimer(0.0f), mTalkTime(0.0f), mGroundType(0), mBodyDisplacement(modelInstance.mRootMotion),
      mBodyRotation(modelInstance.mRootRotation), mAnimSpeedScale(1.0f), mScriptAnimationControl(false),
      mScriptAnimation(-1), mScriptAnimationUseSkelExit(false), mHurtChannel(0), mTurnTimer(0.0f), mCapsuleAxis(3),
      mCapsuleRadius(1.0f), mCapsuleHeight(kUnsetCapsuleHeight), mFloorHeight(kFloorUnknown), mTouchingFloor(false),
      mOnTopOfAnotherGeom(false), mDeltaHeading(0.0f), mHeadingAllowance(0.0f), mExtraDeltaHeading(0.0f),
      mVelocity(0.0f, 0.0f, 0.0f), mLastPos(0.0f, 0.0f, 0.0f), mBody(nullptr), mLinearMotor(nullptr),
      mAngularMotor(nullptr), mGeom(nullptr), mRaisedGeom(nullptr), mCylinderGeom(nullptr), mBallGeom(nullptr),
      mPhysicsMode(ePhysicsModeSimulated), mCharCollisionDisabled(false), mOverlappingCount(0), mOverlapping{},
      mSupportVelocity(0.0f, 0.0f, 0.0f), mGravitySuspended(0), mAimMode(false), mAimDir(0.0f, 0.0f, 1.0f),
      mViewPos(0.0f, 0.0f, 0.0f), mViewDir(0.0f, 0.0f, 0.0f), mSoftBodyStartPending(false),
      mSoftBodyStartImpulse(0.0f, 0.0f, 0.0f), mSoftBodyStartVelocity(0.0f, 0.0f, 0.0f),
      mSoftBodyStartPoint(0.0f, 0.0f, 0.0f), mSoftBodyAnimateTime(0.0f), mSoftBodyAttackId(0),
      mSoftBodyImpactStrength(0.0f), mSoftBodyImpactType(100), mSoftBodyImpactSpeed(4.0f),
      mSoftBodyRestPos(0.0f, 0.0f, 0.0f), mSoftBodyRestTimer(0.0f), mSoftBodyContactCooldown(0.0f),
      mSoftBodyHitPending(false), mSuppressLookAt(0), mSoftBodyGetupValue(0), mContactTime(0.0f), mInContact(false),
      mDeadState(0), mDamageTaken(0.0f), mHurtTimer(0.0f), deathEvent("void <actor>_onDeath(@CCharacter character)", 4),
      aiInitEvent("void <actor>_onAIInit(@CCharacter character)", 4),
      mReachedRallyPointNameEvent("void <actor>_reachedRallyPoint(@CCharacter character, String destName)", 8),
      mReachedRallyPointEvent("void <actor>_reachedRallyPoint(@CCharacter character, @CPathPoint point)", 8),
      mCompletedAttackEvent("void <actor>_completedAttack(@CCharacter character)", 4), spawnType(2),
      mFollowSpline(nullptr), mFollowMode(0), mFollowSpeed(0.0f),
      mFollowEvent("void <actor>_followSplineEvent(@CCharacter character)", 4), mLookTarget(nullptr),
      mAiController(nullptr), mAiControlled(true), mLocalPlayerIndex(-1), mNode(nullptr), mNodeState(0),
      mNodeActor(nullptr), mMoveInput(0.0f, 0.0f, 0.0f), mLookInput(0.0f, 0.0f, 0.0f),
      mLaggedMoveInput(0.0f, 0.0f, 0.0f), mControlFlags(0), mSyncMaster(nullptr), mSyncSlave(nullptr),
      mSavedProcessPriority(0), mSavedPhysicsMode(0) {
    // setup() asks the character info for this variant unless the property text names another.
    charInfoVariantName = "standard";
    // -1 marks a range not found yet; setup() calls findAniRanges() once a model is loaded.
    for (int32_t& r : mAniRanges) {
        r = -1;
    }
    setChannelStatus(DEBUG_CHANNEL_CHARACTER, CHANNEL_STATUS_SEND);
    init();
}

CCharacter::~CCharacter() {
    // Script reads the first slot of this list directly as gLocalHero (see initClass()), so a slot
    // left pointing here would hand scripts a deleted actor.
    for (CActor*& hero : gHeroList) {
        if (hero == this) {
            hero = nullptr;
        }
    }
    // A partner must not keep pointing here.
    if (mSyncSlave && mSyncSlave->mSyncMaster == this) {
        // Cut only while the partner still points back here; one already paired with another
        // character keeps its new link.
        mSyncSlave->mSyncMaster = nullptr;
    }
    if (mSyncMaster && mSyncMaster->mSyncSlave == this) {
        mSyncMaster->mSyncSlave = nullptr;
    }
    if (mView) {
        mView->reset(nullptr);
        mView = nullptr;
    }
    delete mClothSim;
    mClothSim = nullptr;
    delete mSoftBodySim;
    // The base destructor runs after this one and deletes the same pointer, so it has to find null
    // here; the same holds for mView above.
    mSoftBodySim = nullptr;
    killBodyAndGeom();
    mAiController = nullptr;
    // setup() made this character the poser of its model instance. The instance outlives this
    // destructor body, so it must not keep a way to call back into a character that is half gone.
    modelInstance.setPoser(nullptr);
}

// The embedded model instance is already part of the actor's size, so its plain size is taken out
// and its own count put in. The two simulations add only the size of their objects.
int CCharacter::getMemorySizeInBytes() const {
    int bytes = CActor::getMemorySizeInBytes() - int(sizeof(CDeformableModelInstance)) + modelInstance.getMemoryUsage();
    if (mClothSim) {
        bytes += int(sizeof(CClothSim));
    }
    if (mSoftBodySim) {
        bytes += int(sizeof(CSoftBodySim));
    }
    return bytes;
}

// The variant name is not among the properties registered in initClass(), so it is read here and
// written in writeText() by hand. The key, compared without regard to case, has to stay the same
// in both.
bool CCharacter::readPropertyText(const char* key, CInStream& in, String& error) {
    if (__kav_stricmp(key, "charInfoVariantName") == 0) {
        return CRWBase::readText_String(in, &charInfoVariantName, error);
    }
    return CActorBase::readPropertyText(key, in, error);
}

bool CCharacter::writeText(CWriter& writer, String& error) {
    return CActor::writeText(writer, error) && writer.write_String("charInfoVariantName", &charInfoVariantName, error);
}

// ---- Life cycle ------------------------------------------------------------------------------

void CCharacter::initPartInfo() {
    for (SCharacterPartInfo& p : mPartInfo) {
        p.mNubPart = -1;
        p.mIdentifier = -1;
        p.mDamage = 0.0f;
        p.mBleedType = EBleedType(0);
        p.mPartFxState = -1;
        p.mPartFxType = EPartFxType(0);
    }
}

// Fills one part's record and clears its damage. An index inside the table but beyond the model's
// own parts still gets its record, only with no nub.
void CCharacter::setupPartInfo(int part, int identifier, EBleedType bleed, EPartFxType fx) {
    // The table has 200 records: other indices name no record of it.
    if (part < 0 || part >= kMaxParts) {
        return;
    }
    SCharacterPartInfo& p = mPartInfo[part];
    p.mNubPart = -1;
    if (const CDeformableModel* model = modelInstance.getModelPtr()) {
        if (part < modelInstance.getPartCount()) {
            char nub[96];
            // The nub is found by name: for a part called "arm" the model is searched for
            // "arm_nub". A name too long for the buffer is cut short, and the search then runs on
            // the cut name.
            std::snprintf(nub, sizeof(nub), "%s_nub", model->part(part).name);
            p.mNubPart = model->findPartByName(nub);
        }
    }
    p.mIdentifier = identifier;
    p.mBleedType = bleed;
    p.mPartFxType = fx;
    p.mDamage = 0.0f;
    // Three values tell the records apart: -1 from initPartInfo() for a part never set up, 0 for
    // one with an effect type, and -666 for one set up without an effect.
    p.mPartFxState = fx != 0 ? 0 : -666;
}

int CCharacter::boneForPart(int part) const {
    const CDeformableModel* model = modelInstance.getModelPtr();
    if (!model || part < 0 || part >= modelInstance.getPartCount()) {
        return -1;
    }
    return model->part(part).bone;
}

// Puts back what changes during play and leaves alone what set-up built: model, bones, capsule,
// body, geometry and cached sounds. It runs from the constructor, setup() and spawn(), so a new
// run-time field belongs here as well, or a respawned character keeps its old value.
void CCharacter::init() {
    initPartInfo();
    mLookatRescanTimer = 0.0f;
    mTouchingFloor = false;
    mOnTopOfAnotherGeom = false;
    mGroundType = 0;
    mFloorHeight = kFloorUnknown;
    mDeltaHeading = 0.0f;
    mExtraDeltaHeading = 0.0f;
    mVelocity = CVector(0.0f, 0.0f, 0.0f);
    mSupportVelocity = CVector(0.0f, 0.0f, 0.0f);
    mOverlappingCount = 0;
    mCharCollisionDisabled = false;
    mAimMode = false;
    mAimDir = CVector(0.0f, 0.0f, 1.0f);
    mViewPos = CVector(0.0f, 0.0f, 0.0f);
    mViewDir = CVector(0.0f, 0.0f, 0.0f);

    mSoftBodyStartPending = false;
    mSoftBodyStartImpulse = CVector(0.0f, 0.0f, 0.0f);
    mSoftBodyStartVelocity = CVector(0.0f, 0.0f, 0.0f);
    mSoftBodyStartPoint = CVector(0.0f, 0.0f, 0.0f);
    mSoftBodyAnimateTime = 0.0f;
    mSoftBodyAttackId = 0;
    mSoftBodyImpactStrength = 0.0f;
    mSoftBodyImpactType = 100;
    mSoftBodyImpactSpeed = 4.0f;
    mSoftBodyRestPos = CVector(0.0f, 0.0f, 0.0f);
    mSoftBodyRestTimer = 0.0f;
    mSoftBodyContactCooldown = 0.0f;
    mSoftBodyHitPending = false;
    mSuppressLookAt = 0;

    mDeadState = 0;
    mDamageTaken = 0.0f;
    mHurtTimer = 0.0f;
    mTurnTimer = 0.0f;
    mScriptAnimationControl = false;
    mScriptAnimation = -1;
    mFollowSpline = nullptr;
    mFollowMode = 0;
    mFollowSpeed = 0.0f;
    mLookTarget = nullptr;

    // The draw is divided by 2^31, so 1073741824 gives 0.8 + 0.2 · 0.5 = 0.9, and characters
    // animate at slightly different speeds. spawn() sets the scale to 1 after calling init().
    mAnimSpeedScale = 0.8f + 0.2f * (float(inlineRand()) / 2147483648.0f);

    mNode = nullptr;
    mNodeState = 0;
    mNodeActor = nullptr;
    mLocalPlayerIndex = -1;
    mControlFlags = 0;
    mMoveInput = CVector(0.0f, 0.0f, 0.0f);
    // Last and current position start out equal, so a character moved before init() shows no jump
    // between them.
    mLastPos = pos;

    // Chances, intervals and enabled flags changed during play are lost here, at each respawn too;
    // the cached sounds stay.
    for (int i = 0; i < eVoiceCount; ++i) {
        mVoiceSituations[i].mChance = kVoiceDefaults[i].chance;
        mVoiceSituations[i].mMinInterval = kVoiceDefaults[i].interval;
        mVoiceSituations[i].mTimer = 0.0f;
        mVoiceSituations[i].mEnabled = true;
    }
    setPhysicsMode(ePhysicsModeSimulated);
}

// Never returns null: index 0, an index out of range and a row without a name all give the
// fallback text, so the result can go straight into the path built by cacheVoiceAndFootsteps().
const char* CCharacter::getVoiceSituationName(EVoice situation) {
    const int i = int(situation);
    if (i <= 0 || i >= eVoiceCount || !kVoiceDefaults[i].name) {
        debugPrintf("Don't know how to handle situation: %d\n", i);
        return "unknownSituation";
    }
    return kVoiceDefaults[i].name;
}

// Footsteps go by the variant's voice name; "none" tells cacheVoiceAndFootsteps() to load nothing.
const char* CCharacter::getFootstepBaseName() {
    return mCharInfoVariant ? static_cast<const char*>(mCharInfoVariant->mVoiceName) : "none";
}

// Without a loaded model the box comes from the capsule: radius 1 and no height set give (-1, 0,
// -1) to (1, 6, 1), with the origin at the feet.
void CCharacter::setBoundsFromModel() {
    if (modelInstance.isModelLoaded()) {
        setBoundingBox(modelInstance.getGoodBoundingBox());
        return;
    }
    const float r = mCapsuleRadius;
    const float h = mCapsuleHeight > 0.0f ? mCapsuleHeight : kDefaultBoxHeight;
    setBoundingBox(CBoundingBox3D(CVector(-r, 0.0f, -r), CVector(r, h, r)));
}

// Stops at the first failure with the reason in error; what goes to warnings does not fail it. The
// character info is optional: without a file name the actor can still use the model name its
// instance already holds.
bool CCharacter::setup(String& error, CStrList& warnings) {
    // Cleared first, so that a repeated setup() that fails early leaves no pointer to the previous
    // character's info.
    mCharInfo = nullptr;
    mCharInfoVariant = nullptr;
    if (!charInfoFilename.isEmpty()) {
        mCharInfo = CCharacterInfoManager::getCharacterInfo(charInfoFilename, nullptr, 0, error, warnings);
        if (!mCharInfo) {
            return false;
        }
        String message;
        mCharInfoVariant = chooseCharacterInfoVariant(mCharInfo, charInfoVariantName, charInfoFilename, message);
        if (!mCharInfoVariant) {
            error += message;
            return false;
        }
        if (!mCharInfoVariant->cache(error, warnings)) {
            return false;
        }
        // The variant's model replaces any name set on the instance, and has to be in place before
        // the base set-up and the model's caching below go by that name.
        modelInstance.setModelName(mCharInfoVariant->mModelName);
    }
    if (!CActorBase::setup(error, warnings)) {
        return false;
    }
    if (modelInstance.getModelName()[0]) {
        if (!modelInstance.cache(error, warnings)) {
            return false;
        }
        // -1 stands for a missing bone or skeleton; neither fails the set-up.
        mHeadBone = modelInstance.mSkeleton ? modelInstance.mSkeleton->findBoneByName("bip01 head") : -1;
        if (mCharInfoVariant) {
            if (!mCharInfo->setupVariantModelInstance(mCharInfoVariant, &modelInstance, error)) {
                return false;
            }
            mVoiceBone =
                modelInstance.mSkeleton
                    ? modelInstance.mSkeleton->findBoneByName(static_cast<const char*>(mCharInfoVariant->mVoiceBone))
                    : -1;
            // A cloth simulation from an earlier setup() is used again and only reloaded. The
            // non-throwing new gives null when memory runs out, which is what makes the test after
            // it work.
            if (mCharInfoVariant->mHasCloth) {
                if (!mClothSim) {
                    mClothSim = new (std::nothrow) CClothSim;
                    if (!mClothSim) {
                        gtfoSourceFile = "character";
                        gtfoSourceLine = 823;
                        reallyGTFO("CCinematicSkeletonModel::setup - Out of memory allocating cloth sim");
                    }
                }
                // The cloth file sits beside the model under the same name, so "guard" with any
                // extension becomes "guard.jug".
                char name[kPathBufferSize];
                std::snprintf(name, sizeof(name), "%s", modelInstance.getModelName());
                changeExtension(name, "jug");
                if (!mClothSim->load(name, error) || !mClothSim->setup(&modelInstance, error)) {
                    return false;
                }
            }
        }
        findAniRanges();
        mLookatController.init(this);
    }
    if (needsSoftBody() && !setupSoftBody(error, warnings)) {
        return false;
    }
    verifyCollisionSetup(warnings);
    setBoundsFromModel();
    if (modelInstance.isModelLoaded()) {
        modelInstance.poseToAnimation();
    }
    actorFlags |= kActorFlag_Collidable;

    // setup() can run more than once, so the old body and geometry are torn down before new ones
    // are made.
    killBodyAndGeom();
    computeCog();
    createBody();
    createGeom();
    createBallGeom();
    updateGeom();
    setSimPos();

    if (mAiController) {
        mAiController->setup();
        mAiController->slamToIdleGoal("CCharacter::setup");
    }
    // The events have to be set up before aiInitEvent is called below. The chain stops at the
    // first that fails, leaving the later ones untouched.
    if (!mReachedRallyPointNameEvent.setup(error) || !mReachedRallyPointEvent.setup(error) ||
        !mCompletedAttackEvent.setup(error) || !deathEvent.setup(error) || !aiInitEvent.setup(error)) {
        return false;
    }
    // Has to come before aiInitEvent: run after it, this would wipe out the state the script had
    // just set.
    init();
    callEventCommandPassingThis(aiInitEvent);
    // Made the poser only once everything that can fail has succeeded.
    modelInstance.setPoser(this);
    // Comes after init(), which enables every voice, and after the script event, since voices that
    // are disabled by now are not loaded.
    cacheVoiceAndFootsteps(warnings);
    return true;
}

// A voice called "guard" gives names such as "character/guard/hurt". Sounds that cannot be cached
// do not fail the set-up: the result is always true, and the error text stays local.
bool CCharacter::cacheVoiceAndFootsteps(CStrList& messages) {
    const char* voice = mCharInfoVariant ? static_cast<const char*>(mCharInfoVariant->mVoiceName) : "none";
    char name[kPathBufferSize];
    String error;
    if (__kav_stricmp(voice, "none") != 0) {
        // Starts at 1 because situation 0 has no cue.
        for (int i = 1; i < eVoiceCount; ++i) {
            if (!mVoiceSituations[i].mEnabled) {
                continue;
            }
            std::snprintf(name, sizeof(name), "character/%s/%s", voice, getVoiceSituationName(EVoice(i)));
            mVoiceSounds[i].cache(name, error, messages, true);
        }
    }
    const char* base = getFootstepBaseName();
    if (__kav_stricmp(base, "none") != 0) {
        for (int g = 0; g < kGroundTypes; ++g) {
            std::snprintf(name, sizeof(name), "character/%s/footstep/footstep_%s", base, getGroundTypeCode(g));
            mFootstepSounds[g].cache(name, error, messages, true);
        }
    }
    return true;
}

// Half the capsule's height above the feet: a height of 6 puts the centre at (0, 3, 0).
void CCharacter::computeCog() {
    mCog = CVector(0.0f, 0.5f * mCapsuleHeight, 0.0f);
}

// Restarts the existing object without loading its model or rebuilding its body. The position and
// angles passed in are not used here. What is assigned after aiInitEvent, such as the animation
// speed and AI control, overrides the script's choice.
void CCharacter::spawn(const CVector&, const CEulerAngles&) {
    if (attachParent) {
        attachParent->attachActor(this);
    }
    init();
    callEventCommandPassingThis(aiInitEvent);
    CStrList messages;
    verifyCollisionSetup(messages);
    setBoundsFromModel();
    mAnimSpeedScale = 1.0f;
    mAiControlled = true;
    // init() has just cleared the disabled flag by itself, so collision is switched off and on
    // again to make the enabling call start from the disabled state.
    disableCharacterCollision(true);
    disableCharacterCollision(false);
    deathEvent.setData("");
    spawnType = 1;
    // A soft body left running would keep the animation, collision handling and posing of the new
    // life switched off.
    if (mSoftBodySim && mSoftBodySim->isSBSActive()) {
        mSoftBodySim->stopSBS();
    }
    setAnimation(getAni(1), 0.0f, -1.0f, 0);
    // The variant is applied to the model instance again for the new life. A failure is only
    // logged, since spawn() has no way to report it.
    if (mCharInfoVariant && mCharInfo && modelInstance.isModelLoaded()) {
        String error;
        if (!mCharInfo->setupVariantModelInstance(mCharInfoVariant, &modelInstance, error)) {
            debugTextFunc(DEBUG_CHANNEL_CHARACTER, "CCharacter::spawn", "%s\n", static_cast<const char*>(error));
        }
    }
}

// Any spawn type but 0 allows it; heroes are never spawned this way.
bool CCharacter::canSpawn() {
    return spawnType != 0 && !isHero(this);
}

// Only disables the actor; the object stays, ready for another spawn(), and getDeadState() answers
// 2 meanwhile.
void CCharacter::unspawn() {
    enableActor(this, false);
}

void CCharacter::onEnabled(bool on) {
    CActorBase::onEnabled(on);
    // After the base call, so that the geometry is updated from the new enabled state.
    updateGeom();
}

void CCharacter::stopProcessing(EStopProcessingReason reason) {
    CActorBase::stopProcessing(reason);
    if (mSoftBodySim && mSoftBodySim->isSBSActive()) {
        mSoftBodySim->stopSBS();
    }
    stopTalking();
}

// ---- The frame ---------------------------------------------------------------------------------

void CCharacter::processAutonomy(float dt) {
    // Inputs and displacements last one frame. They are cleared before any step below can add to
    // them, or last frame's motion would count again.
    mBodyDisplacement = CVector(0.0f, 0.0f, 0.0f);
    mBodyRotation.identity();
    mWorldDisplacement = CVector(0.0f, 0.0f, 0.0f);
    mGravitySuspended = 0;
    mMoveInput = CVector(0.0f, 0.0f, 0.0f);
    mLookInput = CVector(0.0f, 0.0f, 0.0f);
    mControlFlags = 0;

    if (mCharCollisionDisabled) {
        mOverlappingCount = 0;
    } else {
        // Drops characters no longer touched by moving the last entry into the gap. The index then
        // stays put so that the moved entry is tested too: if A leaves [A, B, C], the list becomes
        // [C, B] and C is tested next.
        for (int i = 0; i < mOverlappingCount;) {
            if (!isIntersectingCharacter(mOverlapping[i])) {
                mOverlapping[i] = mOverlapping[--mOverlappingCount];
            } else {
                ++i;
            }
        }
    }
    // The timers run at the end of this same call, so the cooldown loses one step at once: with a
    // step of 0.05 it leaves here at 0.2.
    if (mSoftBodyHitPending) {
        mSoftBodyHitPending = false;
        mSoftBodyContactCooldown = 0.25f;
    }
    if (mSoftBodyStartPending && mSoftBodySim) {
        // A start can carry two pushes: an impulse without a point, skipped when zero, and then
        // the velocity at its start point.
        if (!(mSoftBodyStartImpulse == CVector(0.0f, 0.0f, 0.0f))) {
            startSoftBodySim(&mSoftBodyStartImpulse, nullptr, -1);
        }
        startSoftBodySim(&mSoftBodyStartVelocity, &mSoftBodyStartPoint, -1);
    }
    // Taken before simUpdate() moves the character, so that mLastPos holds where it stood before
    // this frame's move.
    const CVector before = pos;
    if (shouldUpdateSimFromLastFrame()) {
        simUpdate();
    }
    mLastPos = before;
    // Tested after the pending start above, so a soft body that has just become active already
    // holds the animation still this frame.
    if (!isSoftBodyActive()) {
        advanceAnimation(dt * getSpeedForAdvanceAnimation());
    }
    updateTimers(dt);
}

void CCharacter::process(float dt) {
    // A sync slave and an attached actor take their place from another actor, so colliding on
    // their own would pull them off it.
    if (!mSyncMaster && !attachParent && !isSoftBodyActive()) {
        handleCollisionDetection(dt, !shouldAddGravity());
    }
    // Runs for slaves, attached actors and soft bodies as well, and before posing, so that the
    // pose is built on the new heading.
    applyDeltaHeading();
    if (!isSoftBodyActive() && isEnabled() && modelInstance.isModelLoaded()) {
        modelInstance.poseToAnimation();
    }
    // Lowered last, after the steps above that may read them, so each frame relies on contacts
    // reported since the previous one.
    mTouchingFloor = false;
    mOnTopOfAnotherGeom = false;
    if (mInContact) {
        mContactTime += dt;
    }
}

void CCharacter::processPresentationPostPose(float dt) {
    setBoundsFromModel();
    modelInstance.processMorphChannels(dt);
    // The talk time starts to run down only once the sound reports a playback time other than 0,
    // so a line that starts late is not cut short.
    if (mTalkTime > 0.0f && mTalkInstance.getPlaybackTime() != 0.0f) {
        mTalkTime -= dt;
        if (mTalkTime <= 0.0f) {
            stopTalking();
        }
    }
}

void CCharacter::processViewDependent(float) {
    if (!mView) {
        return;
    }
    // The direction is the view's body z axis turned into world space. Without a view the last
    // position and direction stay as they were.
    mViewPos = mView->mPos;
    CMatrix m;
    m.genMatrix(mView->mOrient);
    mViewDir = m.getBodyZAxisInInertialSpace();
}

void CCharacter::updateTimers(float dt) {
    countDown(mHurtTimer, dt);
    if (mHurtTimer <= 0.0f) {
        mDamageTaken = 0.0f;
    }
    countDown(mTurnTimer, dt);
    countDown(mSoftBodyAnimateTime, dt);
    countDown(mSoftBodyRestTimer, dt);
    countDown(mSoftBodyContactCooldown, dt);
    for (SVoiceSituation& v : mVoiceSituations) {
        countDown(v.mTimer, dt);
    }
}

// ---- Hurt and death --------------------------------------------------------------------------

bool CCharacter::getHurt(SDamageInfo& damage) {
    // False means the hit did not count: one's own attack, a hit during a synchronised animation,
    // or one the base class turns down. The hurt timer and the damage sum change only after all
    // three.
    if (damage.whoFired == this) {
        return false;
    }
    if (isSyncing() || isPlayingRange(eRangeMasterSync) || isPlayingRange(eRangeSlaveSync)) {
        return false;
    }
    if (!actorDamagedByAttack(this, damage.attackId)) {
        // Only the single-blow strength is dropped; the continuous strength still goes through.
        // The record is the caller's own, so the caller sees the zero as well.
        damage.strength = 0.0f;
    }
    if (!CActorBase::getHurt(damage)) {
        return false;
    }
    // Each hit renews the two seconds, and updateTimers() clears the sum when they run out: hits
    // of 10 and 15 that are 1.5 seconds apart add up to 25, cleared two seconds after the second.
    mHurtTimer = kHurtTime;
    mDamageTaken += damage.strength + damage.continuousStrength;
    return true;
}

// Only fires the script event; mDeadState and the enabled state stay as they are.
void CCharacter::dieNow() {
    callEventCommandPassingThis(deathEvent);
}

// A disabled character reports 2 whatever its own state. The aim and focus queries below treat
// only 0 as alive.
int CCharacter::getDeadState() {
    return isEnabled() ? mDeadState : 2;
}

// ---- Save state ------------------------------------------------------------------------------

int CCharacter::getSaveStateSize() {
    // Only heroes are saved. The size, the writing and the reading must all use this same test, or
    // the stream would go out of step; for any other character nothing is written, and loading
    // succeeds without reading.
    return isHero(this) ? CActorBase::getSaveStateSize() : 0;
}

void CCharacter::saveState(COutStream& out) {
    if (isHero(this)) {
        CActorBase::saveState(out);
    }
}

bool CCharacter::loadState(CInStream& in, String& error) {
    if (!isHero(this)) {
        return true;
    }
    // The actor-level answer stands: a failed read is a failed load.
    return CActorBase::loadState(in, error);
}

// ---- Queries -----------------------------------------------------------------------------------

CVector CCharacter::getLookAtPoint() {
    return modelInstance.isModelLoaded() ? getEyeWPos() : wBoundsCenter;
}

// The caller's array needs room for one point. A character that is not alive gives 0 and leaves
// the array untouched.
int CCharacter::getAimPointList(CVector* out) {
    if (getDeadState() != 0) {
        return 0;
    }
    // One unit above the middle of the box: the fallback box of height 6 puts it at a height of 4.
    out[0] = boundingBox.center() + CVector(0.0f, 1.0f, 0.0f);
    return 1;
}

CVector CCharacter::getFocusPoint() {
    if (getDeadState() != 0) {
        return CActor::getFocusPoint();
    }
    return pos + CVector(0.0f, mCapsuleHeight + 2.0f, 0.0f);
}

// Length of the move input on the ground, height ignored, capped at 1: (1, 1) has length 1.41 and
// gives 1.
float CCharacter::getMovementPct() const {
    const float l = std::sqrt(mMoveInput.x * mMoveInput.x + mMoveInput.z * mMoveInput.z);
    return l < 0.0f ? 0.0f : l > 1.0f ? 1.0f : l;
}

// Takes only directions already of unit length, to within about 0.0005. Others are not scaled but
// replaced by straight ahead: (3, 0, 0) becomes (0, 0, 1), not (1, 0, 0).
void CCharacter::setAimDir(const CVector& dir, const char*) {
    const float l2 = dir.lengthSq();
    mAimDir = (l2 >= 0.999f && l2 <= 1.001f) ? dir : CVector(0.0f, 0.0f, 1.0f);
}

// ---- Drawing ---------------------------------------------------------------------------------

void CCharacter::prepareRender(bool prepare) {
    modelInstance.prepareRender(prepare);
}

void CCharacter::setMipDemand(EMipDemand demand) {
    modelInstance.setMipDemand(demand);
}

namespace {
void noChainData(CDisplayList&, CDisplayListNode*, SDeformableModelDisplayListData*, void*) {}
} // namespace

void CCharacter::addToDisplayList(CDisplayList& list) {
    instance(list);
    if (modelInstance.isModelLoaded() &&
        addDfmInstanceToDisplayListNoTrivialReject(list, &modelInstance, noChainData, nullptr)) {
        // Stamped only when the model really went into the list, so the field tells when the
        // character was last drawn.
        lastVisibleFrame = gFrameNumber;
    }
    // Closes the level opened by instance() above, whether or not a model was added. It has to
    // come before the debug drawing, which is in world space.
    --list.instanceDepth;
    // The AI's debug text and path, in world space, while one of its debug switches is on: a
    // character drawn is one the developer can see.
    if (mAiController && mAiControlled) {
        mAiController->addDebugToDisplayList(list);
    }
}

// Adds the model through the other entry point, without opening an instance level or stamping
// lastVisibleFrame.
void CCharacter::addCrystalPartsToDisplayList(CDisplayList& list) {
    if (modelInstance.isModelLoaded()) {
        addDfmInstanceToDisplayList(list, &modelInstance, noChainData, nullptr);
    }
}

// ---- Registration ------------------------------------------------------------------------------

void CCharacter::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    CEntityClassType& c = registryEntry;
    // Finding the first registered name means an earlier call has added them all, so a second
    // initClass() makes no duplicates.
    if (!c.findProperty("charInfoFilename")) {
        typedef CEntityProperty P;
        typedef CCharacter M;
        c.add(P::eDataDFMInstance, "Model", "modelInstance", ENTITY_MEMBER_OFFSET(M, modelInstance), true,
              int(sizeof(CDeformableModelInstance)));
        c.add(P::eDataString, "Character info file", "charInfoFilename", ENTITY_MEMBER_OFFSET(M, charInfoFilename),
              true, int(sizeof(String)));
        c.add(P::eDataEventCommand, "On Death Event", "deathEvent", ENTITY_MEMBER_OFFSET(M, deathEvent), true,
              int(sizeof(CEventCommand)));
        c.add(P::eDataEventCommand, "AI initialization event", "aiInitEvent", ENTITY_MEMBER_OFFSET(M, aiInitEvent),
              true, int(sizeof(CEventCommand)));
        c.add(P::eDataInt, "Spawn Type", "spawnType", ENTITY_MEMBER_OFFSET(M, spawnType), true, 4);
    }
    // Contact processing reads the character's centre and request through its view.
    gCharacterContactClass.classType = &registryEntry;
    // The cast goes through CCharacter so that the compiler can adjust the address to the contact
    // view among its bases. It holds only for actors of this class or derived from it.
    gCharacterContactClass.view = [](const CActor* a) -> const CCharacterContactView* {
        return static_cast<const CCharacter*>(a);
    };
    // The hero variable doubles as the mark that the script side is done: it is exported last, so
    // finding it means the declarations below have been made.
    if (!KelvoVirtualMachine::isInitialized() || KelvoVirtualMachine::findExport("@CActor gLocalHero")) {
        return;
    }
    initClass_IMPL();
    KelvoVirtualMachine::forwardDeclareClass("CAiEntity");
    KelvoVirtualMachine::forwardDeclareClass("CWayPoint");
    KelvoVirtualMachine::forwardDeclareClass("CDialogDatabaseEntry");
    // Script gets the address of slot 0, not its present value, so it follows a change of hero.
    KelvoVirtualMachine::exportGlobalVariable("@CActor gLocalHero", &gHeroList[0], nullptr, nullptr);
}
