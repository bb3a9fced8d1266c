// Humans: registration, set-up and spawn, the frame and its control step, getting up, death,
// the lying capsule, animation signals, the look-at hook, gun poise and the inventory (see
// human.h; the navigation animation is in human_navigation.cpp).
#include "engine/characters/human.h"

#include "engine/actors/entity_class_registry.h"
#include "engine/actors/level_actors.h"
#include "engine/actors/network.h"
#include "engine/characters/ai/ai_controller_base.h"
#include "engine/characters/ai/ai_node.h"
#include "engine/characters/character_info.h"
#include "engine/collision/collide_main.h"
#include "engine/files/text/tweak_vars.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/random.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/math/xform.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/media/anim/ragdoll.h"
#include "engine/media/anim/skeletal_animation.h"
#include "engine/media/anim/skeleton.h"
#include "engine/physics/collision_std.h"
#include "engine/physics/geom.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene_classes.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "engine/services/time/frame_time.h"

#include <cmath>
#include <cstdio>

// Extends CCharacter into a human driven by AI, player, script, a sync partner or a spline. Setup
// poses the model, then finds parts and bones and adds the hurt and reaction channels. In
// processAutonomy the gun poise advances first, processControls picks the driver, and the gathered
// body displacement then becomes world displacement. Once the soft body is active it replaces all
// of these drivers. Death and animation signals only mark a soft body start as pending, while
// startProcessing starts one directly for a human already dead. The dead state, the soft body and
// the get-up animation decide which steps run.
int CHuman::fileVersion = 5;
ENTITY_CLASS_RECORD(CHuman, CCharacter, nullptr, &CHuman::fileVersion, 5, int(sizeof(CHuman)));

bool sGVarDebugDisplacement = false;
float sGVarBackwardsWalkRunClamp = 0.6f;

namespace {

constexpr float kGetUpBlockDistanceSq = 4.0f; // 2 ft
constexpr int kMaxListedCharacters = 24;
constexpr float kLyingAxisLift = 0.2f;
constexpr float kBallRadius = 3.0f;
constexpr unsigned kBallCategoryBits = 0x10;
constexpr unsigned kBallCollideBits = 0x1;
constexpr float kSignalImpulseLength = 20.0f;
constexpr float kDeathSpeed = 5.0f;
constexpr float kLeftArmChance = 0.5f;
constexpr float kLyingPitchLimit = 0.785398f; // π/4
constexpr float kHoldTime = 2.0f;
constexpr float kHeroHoldTime = 1.0f;
constexpr float kPoiseRate = 3.0f;
constexpr float kHeroRaiseRate = 12.0f;
constexpr float kLookDistance = 30.0f;

// These are the integers that signal events carry in mData.mInt, so a value changed here must also
// change in the animations that send it.
enum ESignal {
    eSignalLeftStep = 1,
    eSignalRightStep = 7,
    eSignalRagdollWithImpulse = 200,
    eSignalRagdoll = 210,
    eSignalNodeNextAni = 400,
    eSignalNodeNotify = 410,
    eSignalNothing = 800,
};

// The offset is where the receiver lies in the argument block: 0 for a native that returns
// nothing, 4 for one whose result takes the first slot. The proxies do nothing when this gives
// null.
CHuman* humanReceiver(void* block, int offset, const char* method) {
    return static_cast<CHuman*>(kelvoArgReceiver(block, offset, int(sizeof(CHuman)), "CHuman", method));
}

} // namespace

// ---- Free helpers ----------------------------------------------------------------------------------

float Sign(float x) {
    // Zero counts as positive, so the result is 1 or -1 and can be used as a factor without wiping
    // out the other operand.
    return x < 0.0f ? -1.0f : 1.0f;
}

// Scales a point of the square from -1 to 1 onto the unit circle and keeps its direction. For (1,
// 1) the length is 1.414 and the scale 1 / 1.414 = 0.707, giving (0.707, 0.707); (1, 0) stays as
// it is. Points nearer than 0.0001 to the centre are left alone, which avoids a division by zero.
void projectSquareToCircle(float& x, float& y) {
    const float l = std::sqrt(x * x + y * y);
    if (l < 0.0001f) {
        return;
    }
    const float scale = std::fmax(std::fabs(x), std::fabs(y)) / l;
    x = limit(-1.0f, x * scale, 1.0f);
    y = limit(-1.0f, y * scale, 1.0f);
}

// ---- Script natives ------------------------------------------------------------------------------

void CHuman_blockGetUp_proxy(void* block) {
    if (CHuman* self = humanReceiver(block, 0, "blockGetUp")) {
        self->blockGetUp(kelvoArgBool(block, 4));
    }
}

void CHuman_enableTrotMode_proxy(void* block) {
    if (CHuman* self = humanReceiver(block, 0, "enableTrotMode")) {
        self->enableTrotMode(kelvoArgBool(block, 4));
    }
}

// The bool result sits at 0, which moves the receiver to 4 and the item to 8. These offsets must
// agree with the signature string in initClass; a changed parameter list needs both edited.
void CHuman_isEquipped_proxy(void* block) {
    if (CHuman* self = humanReceiver(block, 4, "isEquipped")) {
        kelvoSetBool(block, 0, self->isEquipped(EInventoryItem(kelvoArgInt(block, 8))));
    }
}

void CHuman::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    // Tweak variables and script natives are each optional: without gGVars or an initialized
    // virtual machine that part is skipped, while the class itself is registered either way.
    if (gGVars) {
        gGVars->insertBool("Debug", "Show Displacement", &sGVarDebugDisplacement);
        gGVars->insertFloat("Controls", "Backwards walk/run clamp", &sGVarBackwardsWalkRunClamp, 0.0f, 1.0f, 0.05f);
    }
    if (!KelvoVirtualMachine::isInitialized()) {
        return;
    }
    static const SKelvoNativeEntry kNatives[] = {
        {"void blockGetUp(bool flag)", CHuman_blockGetUp_proxy},
        {"void enableTrotMode(bool flag)", CHuman_enableTrotMode_proxy},
        {"bool isEquipped(EInventoryItem which)", CHuman_isEquipped_proxy},
    };
    kelvoExportNatives("CHuman", kNatives);
}

// ---- Construction --------------------------------------------------------------------------------

CHuman::CHuman()
    : mPelvisBone(-1), mSpine1Bone(-1), mSpine2Bone(-1), mSpine3Bone(-1), mNeckBone(-1), mHumanHeadBone(-1),
      mLeftUpperArmBone(-1), mRightUpperArmBone(-1), mRightFootBone(-1), mRightToeBone(-1), mLeftFootBone(-1),
      mLeftToeBone(-1), mLeftHandTag(-1), mRightHandTag(-1), mUnusedTag(-1), mBlockGetUp(false), mStrafeHistory(4),
      mPrevStrafeHistory(4), mGunPoiseStage(0), mGunPoiseTimer(0.0f), mGunPoise(0.0f), mWalkRunPct(0.0f),
      mMovementHeading(0.0f), mTrotMode(false), mAnimSpeedFactor(1.0f), mLastEquippedItem(-1),
      mOwnedAiController(nullptr), mSlamGunToHandRange(-1), mWaitingToGetUpRange(-1), mReactionChannel(-1),
      mIsMainCharacterModel(false) {
    // In these tables -1 means no animation, the same answer getAni gives when there is no
    // character info.
    for (int16_t& a : mLightHurtAnims) {
        a = -1;
    }
    for (int16_t& a : mBigHurtAnims) {
        a = -1;
    }
    for (int16_t& a : mNavAnims) {
        a = -1;
    }
    for (int16_t& a : mStandAnims) {
        a = -1;
    }
    modelInstance.setModelName("main_character.dfm");
    charInfoFilename = "main_character.cit";
    mCapsuleRadius = 1.2f;
    mCapsuleHeight = 6.0f;
    mSoftBodyAnimateTime = 0.0f;
}

CHuman::~CHuman() {
    // The subclass owns and deletes the controller.
    mOwnedAiController = nullptr;
}

// ---- Set-up and spawn ------------------------------------------------------------------------------

bool CHuman::setupParts(String& error) {
    // Runs from both setup and spawn, so each spawn rebuilds the part information. The variant's
    // entries are applied last, and only for the parts it defines. With no model loaded the part
    // count is 0 and the loop does nothing.
    initPartInfo();
    if (!findParts(error)) {
        return false;
    }
    if (mCharInfoVariant) {
        const int parts = modelInstance.isModelLoaded() ? modelInstance.getPartCount() : 0;
        for (int part = 0; part < parts; ++part) {
            if (mCharInfoVariant->isDefinedPart(part)) {
                setupPartInfo(part, mCharInfoVariant->getParent(part),
                              EBleedType(mCharInfoVariant->getPartBleedType(part)),
                              EPartFxType(mCharInfoVariant->getPartFxType(part)));
            }
        }
    }
    return true;
}

bool CHuman::setup(String& error, CStrList& warnings) {
    if (!CCharacter::setup(error, warnings)) {
        return false;
    }
    mIsMainCharacterModel = __kav_stricmp(modelInstance.getModelName(), "main_character.dfm") == 0;
    if (mSoftBodySim) {
        mSoftBodySim->setCollideWithHero(true);
    }
    setAnimation(1, 0.0f, 0.0f, 0);
    if (modelInstance.isModelLoaded()) {
        modelInstance.poseToAnimation();
    }
    if (!setupParts(error)) {
        return false;
    }
    // findBones gets only the pointer and not the size, so its message must fit in 256 bytes with
    // the terminator. The text becomes the setup error.
    char buffer[256] = "";
    if (!findBones(buffer)) {
        error = buffer;
        return false;
    }
    if (modelInstance.isModelLoaded() && modelInstance.getSkeletonPtr()) {
        // A full channel table answers -1, which must not become the hurt channel's index.
        const int upper = modelInstance.addChannel(1.0f, mSpine1Bone, "Upper Body", eChannelType_Pose);
        if (upper >= 0) {
            mHurtChannel = upper;
        }
        // Unlike the hurt channel, this index may take the -1 of a full table, since -1 is also
        // its value from the constructor.
        mReactionChannel = modelInstance.addChannel(2.0f, -1, "Reaction", eChannelType_Difference);
    }
    mGunPoiseStage = 0;
    mGunPoiseTimer = 0.0f;
    mGunPoise = 0.0f;
    mSoftBodyAnimateTime = 0.0f;
    return true;
}

// Spawning has no error to return, so a part or soft body that can't be set up ends in GTFO with
// the actor's name and the reason.
void CHuman::spawn(const CVector& at, const CEulerAngles& orient) {
    CCharacter::spawn(at, orient);
    String error;
    if (!setupParts(error)) {
        GTFO("Can't spawn %s.  %s", name, static_cast<const char*>(error));
    }
    if (mSoftBodySim && !mSoftBodySim->setup(&modelInstance, error, nullptr, nullptr)) {
        GTFO("Can't spawn %s.  %s", name, static_cast<const char*>(error));
    }
    if (modelInstance.isModelLoaded()) {
        modelInstance.setAnimation(0, 0.0f, 0.0f, 0);
    }
    assignMotions();
}

void CHuman::startProcessing() {
    // This calls CActorBase directly and not CCharacter, so anything added to a CCharacter version
    // would not run for humans.
    CActorBase::startProcessing();
    // The soft body is started only for a dead human whose simulation isn't running yet; a second
    // start of an active one is avoided.
    if (!mSoftBodySim || mSoftBodySim->isSBSActive() || getDeadState() == 0) {
        return;
    }
    // A dead human that starts processing (after a level load, say) lies limp at once.
    CVector still(0.0f, 0.0f, 0.0f);
    CVector still2(0.0f, 0.0f, 0.0f);
    startSoftBodySim(&still, &still2, -1);
    CVector zero(0.0f, 0.0f, 0.0f);
    // Takes one simulation step at once, instead of leaving the first to processControls.
    mSoftBodySim->process(getGameFrameTime(), &modelInstance, &zero, &pos, &bodyMatrix, 0, 0);
}

bool CHuman::initInventory(String&, CStrList&) {
    for (SInventoryEntry& e : mInventory) {
        e = SInventoryEntry();
    }
    return true;
}

// Gives the bone's origin in body space. An index that is -1 or beyond the bone count gives the
// zero vector, the body's own origin, so dieNow can pass an arm bone that wasn't found.
CVector CHuman::getBoneOrigin(int bone) const {
    if (bone < 0 || !modelInstance.isModelLoaded() || bone >= modelInstance.getBoneCount()) {
        return CVector(0.0f, 0.0f, 0.0f);
    }
    return modelInstance.getBoneOrgInBodySpace(bone);
}

// ---- Small overrides -----------------------------------------------------------------------------

int CHuman::getAni(int slot) {
    // Without a character info there is no table: no slot names an animation.
    return mCharInfo ? mCharInfo->getAnimation(slot) : -1;
}

int CHuman::getClothFidelity() {
    return mCharInfoVariant ? mCharInfoVariant->mHasCloth : 0;
}

// The head bone is known in body space, so bodyMatrix turns it and pos moves it into the world.
// Without a usable head bone the base class's eye position serves.
CVector CHuman::getEyeWPos() {
    if (mHumanHeadBone >= 0 && modelInstance.isModelLoaded() && mHumanHeadBone < modelInstance.getBoneCount()) {
        return pos + bodyMatrix.xformB2I(modelInstance.getBoneOrgInBodySpace(mHumanHeadBone));
    }
    return CCharacter::getEyeWPos();
}

bool CHuman::shouldUpdateSimFromLastFrame() {
    return !gMultiplayer;
}

void CHuman::findAniRanges() {
    CCharacter::findAniRanges();
    // Without a skeleton both ranges keep their earlier values, which start at -1;
    // processCurrentAction tests for that before it uses the waiting range.
    const CSkeleton* skeleton = modelInstance.isModelLoaded() ? modelInstance.mSkeleton : nullptr;
    if (skeleton) {
        mSlamGunToHandRange = skeleton->findRangeByName("slamGunToHand");
        mWaitingToGetUpRange = skeleton->findRangeByName("waitingToGetUp");
    }
}

void CHuman::beginCinematControl() {
    CCharacter::beginCinematControl();
    // Channels are cleared on entering and on leaving cinematic control, so that blends of one
    // side don't carry over into the other.
    modelInstance.clearChannels();
}

void CHuman::endCinematControl() {
    CCharacter::endCinematControl();
    modelInstance.clearChannels();
}

bool CHuman::collideWithMe(CCollisionInfo& info) {
    info.context.groundType = 16; // "fl", whatever the query held
    const bool hit = CCharacter::collideWithMe(info);
    // The query goes back with 0 and not with its former ground type; a caller that still needs
    // the old value must save it before the call.
    info.context.groundType = 0;
    return hit;
}

// A human's own shots are refused before hitTaken is set. For other damage the mark is set ahead
// of the base call, so it stays true even when that call returns false.
bool CHuman::getHurt(SDamageInfo& damage) {
    if (damage.whoFired == this) {
        return false;
    }
    damage.hitTaken = true;
    return CCharacter::getHurt(damage);
}

void CHuman::startSoftBodySim(CVector* vel1, CVector* vel2, int n) {
    CCharacter::startSoftBodySim(vel1, vel2, n);
    if (mSoftBodySim) {
        onSoftBodySimStart();
    }
}

// ---- The frame -----------------------------------------------------------------------------------

void CHuman::process(float dt) {
    if (gMultiplayer) {
        filterStrafeHistory(dt);
    }
    CCharacter::process(dt);
}

// The speed factor goes back to 1 before the controls run, so a change made there lasts for one
// step. With an active soft body the method ends before gravity and displacement, which are for an
// animated body.
void CHuman::processAutonomy(float dt) {
    CCharacter::processAutonomy(dt);
    mAnimSpeedFactor = 1.0f;
    processGunPoiseStage(dt);
    processControls(dt);
    if (isSoftBodyActive()) {
        return;
    }
    if (isPlayingRange(eRangeNoGravity)) {
        mGravitySuspended = 1;
    } else {
        addGravity(dt, kGravityScale);
    }
    if (getPosture() == 3) {
        invalidateFloorHeight();
    }
    // Body displacement gathered during the step is turned into world space and added, then
    // zeroed; left standing, it would be applied again in the next step.
    mWorldDisplacement = mWorldDisplacement + bodyMatrix.xformB2I(mBodyDisplacement);
    mBodyDisplacement = CVector(0.0f, 0.0f, 0.0f);
}

// The number from processControlOverride names the driver: 0 the AI, 1 the player, 5 a sync
// partner, 6 a spline. An active soft body is handled before the question is even asked.
void CHuman::processControls(float dt) {
    if (isSoftBodyActive()) {
        processSoftBodySim(dt);
        return;
    }
    // A human without a controller skips the controller's steps rather than failing.
    CAiControllerBase* ai = mOwnedAiController;
    switch (processControlOverride(dt)) {
    case 0: {
        mAiControlled = true;
        mSuppressLookAt = 0;
        // While an action holds the body the AI loses its decisions and movement but still aims,
        // and its timers run on either way.
        const bool busy = processCurrentAction(dt);
        if (ai) {
            ai->updateTimers(dt);
        }
        if (!busy) {
            if (ai) {
                ai->process(dt);
            }
            processAIControls(dt);
        } else {
            processAIAim(dt);
        }
        break;
    }
    case 1: {
        mAiControlled = false;
        const bool busy = processCurrentAction(dt);
        // Player controls run even during an action; the flag tells them whether the body is free.
        processPlayerControls(dt, !busy);
        if (!gMultiplayer && ai) {
            ai->updateTimers(dt);
        }
        break;
    }
    case 4:
        mAiControlled = !isHero(this);
        break;
    case 5:
        syncAnimation(dt);
        break;
    case 6:
        processFollowSpline(dt);
        break;
    default: // a script animation drives the body
        break;
    }
}

bool CHuman::processCurrentAction(float) {
    // True means the body is taken and normal control must wait. Weapon handling counts only for
    // humans other than the hero, who keeps his controls while it plays.
    if (getDeadState() != 0 || isSoftBodyActive() || mSyncMaster || isPlayingLockedTransAni() || isPlayingHurtAni() ||
        isJumping() || isDodging() || (!isHero(this) && isPlayingWeaponHandlingAni())) {
        return true;
    }
    if (!isPlayingGetUpAni()) {
        return false;
    }
    // The get-up is tried at each step inside the waiting range, so a blocked human tries again
    // until the way is free. The answer is true for the whole get-up, even when nothing was
    // started.
    if (mWaitingToGetUpRange >= 0 && modelInstance.isInRange(mWaitingToGetUpRange, 0)) {
        processGetUp();
    }
    return true;
}

void CHuman::updateTimers(float dt) {
    CCharacter::updateTimers(dt);
    mGunPoiseTimer -= dt;
    if (mGunPoiseTimer < 0.0f) {
        mGunPoiseTimer = 0.0f;
    }
}

void CHuman::processPresentationPostPose(float dt) {
    CCharacter::processPresentationPostPose(dt);
    processLookAt(dt);
}

void CHuman::processLookAt(float dt) {
    if (isHero(this)) {
        return;
    }
    // The suppression latches: it outlasts the range or cinematic that set it, until
    // processControls clears it in an AI step.
    if (mSuppressLookAt == 0 && ((actorFlags & kActorFlag_CinematControl) || isPlayingRange(eRangeNoCodeLookAt))) {
        mSuppressLookAt = 1;
    }
    CVector point(-1.0f, -1.0f, -1.0f); // the marker of no point
    if (mSuppressLookAt == 0) {
        if (mAiControlled) {
            CVector at;
            if (mOwnedAiController && mOwnedAiController->getWLookAtPos(at)) {
                point = at;
            }
        } else if (inAimMode()) {
            CVector dir = getIAimDir();
            const float l = dir.length();
            point = getEyeWPos();
            // Dividing by the length puts the point 30 units ahead whatever the aim vector's size:
            // a length of 2 is scaled by 15. A zero vector leaves the point at the eye.
            if (l > 0.0f) {
                point = point + dir * (kLookDistance / l);
            }
        }
    }
    findSomethingToLookAt(dt, &point, nullptr);
}

// ---- Getting up ----------------------------------------------------------------------------------

bool CHuman::isOtherInTheWayOfGetUp() {
    // List order settles who rises first. If A is listed before B and both are getting up within 2
    // ft, A meets itself first and ignores B, while B meets A before itself and waits. A living
    // character who isn't getting up blocks both.
    bool metMyself = false;
    const int count = getCharacterCount();
    for (int i = 0; i < count && i < kMaxListedCharacters; ++i) {
        CActor* a = getCharacter(i);
        if (!a) {
            break;
        }
        if (a == this) {
            metMyself = true;
            continue;
        }
        if (a->getDeadState() != 0 || (a->pos - pos).lengthSq() >= kGetUpBlockDistanceSq) {
            continue;
        }
        if (!metMyself) {
            return true; // the one listed first gets up first
        }
        auto* other = static_cast<CCharacter*>(CEntity::cast(a, CCharacter::registryEntry.nameHash));
        if (!other || !other->isPlayingGetUpAni()) {
            return true;
        }
    }
    return false;
}

void CHuman::processGetUp() {
    mSuppressLookAt = 1;
    if (mBlockGetUp || isOtherInTheWayOfGetUp()) {
        return;
    }
    // Channel 0 still plays the waiting idle, and its side decides the matching get-up. The back
    // version is taken when none of the other three idles matches.
    const int playing = modelInstance.isModelLoaded() ? modelInstance.mChannels[0].mAnimation : -1;
    CAnimSet::EEntry choice = CAnimSet::eGetUpBack;
    if (playing == mAnimSet.get(CAnimSet::eGetUpFrontIdle)) {
        choice = CAnimSet::eGetUpFront;
    } else if (playing == mAnimSet.get(CAnimSet::eGetUpRightIdle)) {
        choice = CAnimSet::eGetUpRight;
    } else if (playing == mAnimSet.get(CAnimSet::eGetUpLeftIdle)) {
        choice = CAnimSet::eGetUpLeft;
    }
    selectAnimation(mAnimSet.get(choice), 0);
    if (mBallGeom) {
        GeomDisable(mBallGeom);
    }
}

// Answers 1 for front, 0 for back, and 2 or 3 for the sides, from the root bone's orientation. A
// pitch beyond 45 degrees either way is judged by the y of the turned z axis, a smaller one by its
// x. At 60 degrees (1.047) y decides; at 10 degrees (0.175) a positive x gives 2.
int CHuman::getGetupFromSoftbodyDir() {
    if (!modelInstance.isModelLoaded()) {
        return 0;
    }
    const CXForm root = quat2xform(modelInstance.getBoneOrientInParentBoneSpace(0));
    const CVector v = CVector(0.0f, 0.0f, 1.0f) * root;
    const float pitch = root.extractPBH_L2P().pitch;
    if (std::fabs(pitch) > kLyingPitchLimit) {
        return v.y > 0.0f ? 1 : 0;
    }
    return v.x > 0.0f ? 2 : 3;
}

// Only direction 1 is told apart here; 0, 2 and 3 all start from the back idle.
int CHuman::getGetupFromSoftbodyAni(float& frame) {
    frame = 0.0f;
    return getGetupFromSoftbodyDir() == 1 ? mAnimSet.get(CAnimSet::eGetUpFrontIdle)
                                          : mAnimSet.get(CAnimSet::eGetUpBackIdle);
}

// The values are 3 in a jump with gravity suspended, 0 while getting up and 2 otherwise. The jump
// is tested first, so it wins over a get-up. getCapsule and processAutonomy depend on these
// numbers.
int CHuman::getPosture() {
    if (isJumping() && isPlayingRange(eRangeNoGravity)) {
        return 3;
    }
    return isPlayingGetUpAni() ? 0 : 2;
}

void CHuman::getCapsule(CVector* a, CVector* b, float* r) {
    if (getPosture() != 0) {
        CCharacter::getCapsule(a, b, r);
        return;
    }
    // Lying down, the capsule's axis runs along the body's z. With the constructor's radius 1.2
    // and height 6, half is 3 - 1.2 = 1.8, so the ends are at z 1.8 and -1.8, and the round caps
    // bring the length back to 6. The axis is at 1.2 + 0.2 = 1.4, which keeps the underside 0.2
    // above pos.
    const float radius = mCapsuleRadius;
    const float half = mCapsuleHeight * 0.5f - radius;
    *a = pos + bodyMatrix.xformB2I(CVector(0.0f, radius + kLyingAxisLift, half));
    *b = pos + bodyMatrix.xformB2I(CVector(0.0f, radius + kLyingAxisLift, -half));
    *r = radius;
}

// Without physics or a space no ball is made, which is why processGetUp tests mBallGeom first. The
// ball starts out disabled.
void CHuman::createBallGeom() {
    if (!gPhysics || !gPhysics->mSpace) {
        return;
    }
    mBallGeom = CreateSphere(gPhysics->mSpace, kBallRadius);
    GeomSetMaterial(mBallGeom, eGeomMaterialCharacter);
    GeomSetCategoryBits(mBallGeom, kBallCategoryBits);
    GeomSetCollideBits(mBallGeom, kBallCollideBits);
    GeomSetBody(mBallGeom, mBody);
    GeomSetActor(mBallGeom, this);
    GeomDisable(mBallGeom);
}

// ---- Death and signals ---------------------------------------------------------------------------

void CHuman::dieNow() {
    mGunPoiseStage = 0;
    mGunPoiseTimer = 0.0f;
    CCharacter::dieNow();
    // A start that is already pending keeps its own impulse and point; the death push below would
    // overwrite them.
    if (mSoftBodyStartPending) {
        return;
    }
    mSoftBodyStartPending = true;
    mSoftBodyStartImpulse = CVector(0.0f, 0.0f, kDeathSpeed);
    mSoftBodyStartVelocity = CVector(0.0f, 0.0f, kDeathSpeed);
    // The divisor is 2^31, so a random number under 1073741824 gives a draw below 0.5 and picks
    // the left upper arm, and a larger one the right. The push therefore doesn't strike the same
    // arm at each death.
    const float draw = float(inlineRand()) / 2147483648.0f;
    mSoftBodyStartPoint = getBoneOrigin(draw < kLeftArmChance ? mLeftUpperArmBone : mRightUpperArmBone);
}

void CHuman::processAnimationSignal(const SAnimationEvent* event) {
    if (!event || event->mType != kAnimEventSignal) {
        return;
    }
    const int code = int(event->mData.mInt);
    switch (code) {
    case eSignalLeftStep:
    case eSignalRightStep:
        handleFootSteps(code, mLeftFootBone, mLeftToeBone, mRightFootBone, mRightToeBone);
        break;
    case eSignalRagdollWithImpulse: {
        mSoftBodyStartPending = true;
        // The impulse follows the current body displacement but has a fixed length of 20: (0, 0,
        // 0.5) is scaled by 40 to (0, 0, 20). A human standing still gets a zero impulse, which
        // also avoids dividing by zero.
        const float l = mBodyDisplacement.length();
        mSoftBodyStartImpulse = l > 0.0f ? mBodyDisplacement * (kSignalImpulseLength / l) : CVector(0.0f, 0.0f, 0.0f);
        break;
    }
    case eSignalRagdoll:
        mSoftBodyStartPending = true;
        mSoftBodyStartImpulse = CVector(0.0f, 0.0f, 0.0f);
        break;
    case eSignalNodeNextAni:
        if (mNode) {
            // A next animation of -1 means the node has no more to play, so the human lets go of
            // it.
            const int next = mNode->getNextAni();
            if (next == -1) {
                releaseNode(true);
            } else {
                selectAnimation(next, 0);
            }
        }
        break;
    case eSignalNodeNotify:
        if (mNode) {
            mNode->animationSignalNotify(this, event->mUserData.getString("eventName"));
        }
        break;
    // Handled here so that the code doesn't reach the base class through the default case.
    case eSignalNothing:
        break;
    default:
        CCharacter::processAnimationSignal(event);
        break;
    }
}

// ---- Gun poise and inventory ---------------------------------------------------------------------

void CHuman::setGunPoiseStage(int stage, float time) {
    mGunPoiseStage = stage;
    mGunPoiseTimer = time;
}

// Only stage 2 raises the gun. After setGunPoiseStage(2, 0.5) the target is 1 until the timer has
// run out, then stage 1 lowers it and lasts 2 seconds, or 1 for the hero, before stage 0. The
// timer itself is counted down in updateTimers, and one call moves at most one stage on.
void CHuman::processGunPoiseStage(float dt) {
    const bool hero = isHero(this);
    if (mGunPoiseStage == 1 && mGunPoiseTimer <= 0.0f) {
        mGunPoiseStage = 0;
        mGunPoiseTimer = 0.0f;
    } else if (mGunPoiseStage == 2 && mGunPoiseTimer <= 0.0f) {
        mGunPoiseStage = 1;
        mGunPoiseTimer = hero ? kHeroHoldTime : kHoldTime;
    }
    const float target = mGunPoiseStage == 2 ? 1.0f : 0.0f;
    // The hero raises four times as fast as others, 12 against 3; lowering uses 3 for everyone.
    const float rate = (hero && target > mGunPoise) ? kHeroRaiseRate : kPoiseRate;
    mGunPoise = rateLimit(target, rate, mGunPoise, dt);
}

bool CHuman::isEquipped(EInventoryItem which) const {
    // The table has one entry: other items are outside it.
    if (which < 0 || which >= kMaxInventoryItems) {
        return false;
    }
    // Equip state 2 is the one that counts as equipped, here and in the two methods below.
    return mInventory[which].mEquipState == 2;
}

bool CHuman::isAnythingEquipped() const {
    return mInventory[0].mEquipState == 2;
}

int CHuman::getEquippedItem() const {
    if (mInventory[0].mEquipState == 2) {
        return 0;
    }
    // With nothing equipped this still names an item, the last one or 0. Use isAnythingEquipped to
    // tell an empty hand from item 0.
    return mLastEquippedItem != -1 ? mLastEquippedItem : 0;
}
