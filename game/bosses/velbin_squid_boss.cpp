// The squid boss (see velbin_squid_boss.h).
#include "game/bosses/velbin_squid_boss.h"

#include "engine/actors/property_rows.h"
#include "engine/characters/cinematic_skeleton_model.h"
#include "engine/game/game.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/bbox.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/media/anim/skeleton.h"
#include "engine/media/effects/flarion.h"
#include "engine/scene/display_list.h"
#include "engine/scene/game_view.h"
#include "game/actors/velbin_blocking_volume.h"
#include "game/core/asset_names.h"
#include "game/core/notch_rotation.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr unsigned kSquidActorFlags = 0x10B;
// SquidHead::update() advances mRotationStep before it reads this table, so the first turn after
// start uses entry 1, not entry 0. From step 0 the notches run +1, +1, -1, -1, +1, which leaves
// the platform one notch further on after five triggers.
constexpr int kSquidTurns[VelbinSquidBoss::kNumTurnSteps] = {+1, +1, +1, -1, -1};
// Indexed by weak point: index 0 gets slot 1, index 1 slot 3, index 2 slot 0 and index 3 slot 2.
// The slots must stay distinct, because handleStackCollision() stops at the first match.
constexpr int kSquidWeakPointSlots[VelbinSquidBoss::kNumWeakPoints] = {1, 3, 0, 2};
constexpr float kSquidSpanTop = 10.0f;
constexpr float kSquidSpanBottom = 0.3f;
constexpr float kSquidHammerBounce = 0.8f;
constexpr float kSquidHammerLife = 3.0f;
constexpr float kSquidWinDelay = 0.25f;
constexpr int kSquidStopKind = 4;
// The weak points block and clear the airspaces of this platform, whichever one carries the head.
constexpr int kSquidWeakPointPlatform = 5;
// An idle arm's volume is moved here instead of being switched off, so the spot has to stay clear
// of the tower.
const CVector kSquidParked(-100.0f, -100.0f, -100.0f);
const CVector kSquidRingLift(0.0f, 10.0f, 0.0f);
const char* const kSquidNoHeadPlatform = "Failed finding SquidHead's platform\n";

// The result can be null, so callers test it before use. T needs a registryEntry, whose name hash
// selects the type for the cast.
template <class T> T* squidResolve(const CEntityHandle<CActor>& handle) {
    return static_cast<T*>(CEntity::cast(handle.ptr(), T::registryEntry.nameHash));
}

// The model's file name without folders or extension.
std::string squidModelStem(const char* name) {
    // Building a std::string from a null pointer is undefined, so a missing name becomes an empty
    // stem.
    std::string s = name ? name : "";
    const size_t slash = s.find_last_of("/\\");
    if (slash != std::string::npos) {
        s = s.substr(slash + 1);
    }
    // The folders are cut first, so a dot in a folder name cannot be taken for the extension. Just
    // the last dot counts: "models/eye.v2.dfm" gives "eye.v2".
    const size_t dot = s.find_last_of('.');
    return dot == std::string::npos ? s : s.substr(0, dot);
}

CMatrix squidQuatMatrix(const CQuat& q) {
    CMatrix m;
    m.fromQuatL2P(q);
    return m;
}

} // namespace

ENTITY_CLASS_RECORD(VelbinSquidBoss, VelbinActor, &VelbinSquidBoss::CreateFunc, nullptr, 1,
                    int(sizeof(VelbinSquidBoss)));

void VelbinSquidBoss::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    typedef VelbinSquidBoss C;
    const int handle = int(sizeof(CEntityHandle<CActor>));
    const int model = int(sizeof(CDeformableModelInstance));
    // Each row pairs a label and a member path with that member's offset and size. The path is a
    // plain string the compiler does not check, so renaming a member means changing it by hand as
    // well.
    const SPropertyRow rows[] = {
        {P::eDataActorHandle, "Blocking Arm 1", "mBlockingArms[0].mCinematicSkeletalActor",
         ENTITY_MEMBER_OFFSET(C, mBlockingArms[0].mCinematicSkeletalActor), handle},
        {P::eDataActorHandle, "Blocking Arm 1's platform", "mBlockingArms[0].mBlockingPlatform",
         ENTITY_MEMBER_OFFSET(C, mBlockingArms[0].mBlockingPlatform), handle},
        {P::eDataFloat, "Blocking Arm 1's distance above the platform",
         "mBlockingArms[0].mDistanceBlockingVolumeIsAboveBlockingPlatform",
         ENTITY_MEMBER_OFFSET(C, mBlockingArms[0].mDistanceBlockingVolumeIsAboveBlockingPlatform), 4},
        {P::eDataActorHandle, "Blocking Arm 2", "mBlockingArms[1].mCinematicSkeletalActor",
         ENTITY_MEMBER_OFFSET(C, mBlockingArms[1].mCinematicSkeletalActor), handle},
        {P::eDataActorHandle, "Blocking Arm 2's platform", "mBlockingArms[1].mBlockingPlatform",
         ENTITY_MEMBER_OFFSET(C, mBlockingArms[1].mBlockingPlatform), handle},
        {P::eDataFloat, "Blocking Arm 2's distance above the platform",
         "mBlockingArms[1].mDistanceBlockingVolumeIsAboveBlockingPlatform",
         ENTITY_MEMBER_OFFSET(C, mBlockingArms[1].mDistanceBlockingVolumeIsAboveBlockingPlatform), 4},
        {P::eDataInt, "Animation Number To Have Blocker On", "mAnimationNumberToHaveBlockerOn",
         ENTITY_MEMBER_OFFSET(C, mAnimationNumberToHaveBlockerOn), 4},
        {P::eDataDFMInstance, "Squid Head Left Eye", "mSquidHead.mWeakPoints[0].mModel",
         ENTITY_MEMBER_OFFSET(C, mSquidHead.mWeakPoints[0].mModel), model},
        {P::eDataDFMInstance, "Squid Head Right Eye", "mSquidHead.mWeakPoints[1].mModel",
         ENTITY_MEMBER_OFFSET(C, mSquidHead.mWeakPoints[1].mModel), model},
        {P::eDataDFMInstance, "Squid Head Mouth", "mSquidHead.mWeakPoints[2].mModel",
         ENTITY_MEMBER_OFFSET(C, mSquidHead.mWeakPoints[2].mModel), model},
        {P::eDataDFMInstance, "Squid Head Jewel", "mSquidHead.mWeakPoints[3].mModel",
         ENTITY_MEMBER_OFFSET(C, mSquidHead.mWeakPoints[3].mModel), model},
        {P::eDataActorHandle, "Head's Platform", "mSquidHead.mPlatformToAttachTo",
         ENTITY_MEMBER_OFFSET(C, mSquidHead.mPlatformToAttachTo), handle},
        {P::eDataActorHandle, "Visual Tentacles", "mSquidHead.mStrictlyVisualTentaclesThatAttachToHead",
         ENTITY_MEMBER_OFFSET(C, mSquidHead.mStrictlyVisualTentaclesThatAttachToHead), handle},
        {P::eDataFloat, "Squid Head Rotation Interval", "mSquidHeadRotationIntervalTime",
         ENTITY_MEMBER_OFFSET(C, mSquidHeadRotationIntervalTime), 4},
        {P::eDataInt, "Health per Weak Point", "mWeakPointMaxHealth", ENTITY_MEMBER_OFFSET(C, mWeakPointMaxHealth), 4},
    };
    addPropertyRows(registryEntry, rows, int(sizeof(rows) / sizeof(rows[0])));
}

// With nothrow, a failed allocation gives the caller null instead of an exception.
CEntity* VelbinSquidBoss::CreateFunc() {
    return new (std::nothrow) VelbinSquidBoss;
}

VelbinSquidBoss::VelbinSquidBoss() {
    // The interval is not known yet; finalizeInit() sets it from mSquidHeadRotationIntervalTime
    // once that property can hold the level's value.
    mSquidHead.mRotationTimer.zeroVars();
}

VelbinSquidBoss::~VelbinSquidBoss() {
    mPainSound.release();
}

bool VelbinSquidBoss::setup(String& error, CStrList& warnings) {
    if (!VelbinActor::setup(error, warnings)) {
        return false;
    }
    // A plain assignment: flags left by the base set-up are replaced, not added to.
    actorFlags = kSquidActorFlags;
    // A model or cue that cannot be cached is only reported: the boss then waits in finalizeInit.
    for (SquidHead::WeakPoint& w : mSquidHead.mWeakPoints) {
        const char* name = w.mModel.getModelName();
        if (name && name[0] != '\0') {
            String ignored;
            if (!w.mModel.cache(ignored, warnings, true)) {
                warnings.add(ignored);
            }
        }
    }
    String ignored;
    mPainSound.cache("SquidBossPain", ignored, warnings, true);
    return true;
}

VelbinBlocker* VelbinSquidBoss::getWeakPoint(int i) {
    // Before finalisation the weak points have no slots: they block nothing yet.
    if (!mInitialized || i < 0 || i >= kNumWeakPoints) {
        return nullptr;
    }
    // Points into the boss's own array, so the caller must not delete it or keep it beyond the
    // boss's life.
    return &mSquidHead.mWeakPoints[i];
}

// process() calls this each frame until it returns true, so a failed attempt must be repeatable.
// The steps before the last return overwrite indices and pointers and add nothing up; health and
// the timer are touched only after the lookups have succeeded.
bool VelbinSquidBoss::finalizeInit() {
    mTower = VelbinTower::findTowerFor(getName());
    // The tower may exist before it has finalised itself, and the boss waits for both.
    if (!mTower || !mTower->wasFinalizeInitCalled()) {
        return false;
    }
    // Errors are gathered over the four models and their three animations before failing, so one
    // log entry shows everything that is missing.
    std::string errors;
    for (SquidHead::WeakPoint& w : mSquidHead.mWeakPoints) {
        const std::string stem = squidModelStem(w.mModel.getModelName());
        const CSkeleton* skeleton = w.mModel.isModelLoaded() ? w.mModel.getSkeletonPtr() : nullptr;
        // This order must match the suffixes below, since entry k of one receives the animation
        // named by entry k of the other. A model "x/eye.dfm" needs "eyeOpen", "eyeClosed" and
        // "eyeDead".
        int32_t* anims[3] = {&w.mOpenAnim, &w.mClosedAnim, &w.mDeadAnim};
        const char* suffixes[3] = {"Open", "Closed", "Dead"};
        for (int k = 0; k < 3; ++k) {
            const std::string name = stem + suffixes[k];
            char text[256] = "";
            *anims[k] = -1;
            if (skeleton) {
                *anims[k] = skeleton->findAnimationByName(name.c_str(), text, int(sizeof(text)));
            } else {
                // Without a skeleton the index stays -1, so the test below fails the attempt and
                // reports this text.
                std::snprintf(text, sizeof(text), "No skeleton for animation %s", name.c_str());
            }
            if (*anims[k] < 0) {
                errors += text;
                errors += "\n";
            }
        }
    }
    if (!errors.empty()) {
        debugPrintf("%s\n", errors.c_str());
        return false;
    }
    for (int i = 0; i < kNumArms; ++i) {
        char name[64];
        // The level must contain volumes with exactly these names. They count from 0 while the
        // property labels count from 1, so "Blocking Arm 1" uses VelbinBlockingVolume0.
        std::snprintf(name, sizeof(name), "VelbinBlockingVolume%i", i);
        auto* volume = static_cast<VelbinBlockingVolume*>(
            CEntity::cast(gGameBase->findActorByName(name), VelbinBlockingVolume::registryEntry.nameHash));
        if (!volume) {
            debugPrintf("Could not find a VelbinBlocker actor named %s for the SquidBoss\n", name);
            return false;
        }
        // Borrowed from the level and not freed here. updateArms() uses the pointer without a null
        // test, relying on this loop having filled both arms before mInitialized is set.
        mBlockingArms[i].mBlockingVolume = volume;
        mBlockingArms[i].mOwner = this;
    }
    mSquidHead.mOwner = this;
    for (int i = 0; i < kNumWeakPoints; ++i) {
        SquidHead::WeakPoint& w = mSquidHead.mWeakPoints[i];
        w.mOwner = this;
        w.mHead = &mSquidHead;
        w.mIndex = i;
        w.mSlot = kSquidWeakPointSlots[i];
        // Replaces the provisional value from resetVars() with the property.
        w.mHealth = mWeakPointMaxHealth;
        w.mModel.setAnimation(1, 0.0f, -1.0f, 0);
    }
    mSquidHead.mRotationTimer.setNumSecondsPerTrigger(mSquidHeadRotationIntervalTime);
    // Set last, because getWeakPoint(), addToDisplayList() and process() take it as proof that the
    // tower, volumes and weak points are ready.
    mInitialized = true;
    return true;
}

void VelbinSquidBoss::process(float dt) {
    // Once finalised, the short circuit skips the lookup. On the frame it succeeds, control falls
    // through and the arms and head are updated at once.
    if (!mInitialized && !finalizeInit()) {
        return;
    }
    updateArms();
    mSquidHead.update(dt);
}

void VelbinSquidBoss::updateArms() {
    for (BlockingArm& arm : mBlockingArms) {
        VelbinPlatform* platform = squidResolve<VelbinPlatform>(arm.mBlockingPlatform);
        if (!platform) {
            debugPrintf("Failed finding SquidBoss's blocking platform\n");
            // Just this arm is skipped; its volume stays where it was last put.
            continue;
        }
        bool blocking = false;
        if (auto* actor = squidResolve<CCinematicSkeletonModel>(arm.mCinematicSkeletalActor)) {
            auto* model = static_cast<CDeformableModelInstance*>(actor->getDFMInstancePtr());
            // The volume follows the animation number playing on channel 0. A missing actor, a
            // missing model or another number leaves blocking false and parks the volume.
            blocking = model && model->mChannels[0].mAnimation == mAnimationNumberToHaveBlockerOn;
        }
        // With the platform at height 20 and a distance of 3, the volume sits at height 23. It is
        // placed again each frame, so it follows a moving platform.
        const CVector at = blocking
                               ? platform->pos + CVector(0.0f, arm.mDistanceBlockingVolumeIsAboveBlockingPlatform, 0.0f)
                               : kSquidParked;
        arm.mBlockingVolume->setPos(&at, &platform->bodyMatrix);
    }
}

// takeDamage() calls this after absorbed hits as well as damaging ones, so it can run again after
// the last weak point has died.
void VelbinSquidBoss::checkForWin() {
    for (const SquidHead::WeakPoint& w : mSquidHead.mWeakPoints) {
        if (w.mHealth >= 1) {
            return;
        }
    }
    // A tower already in one of these win states is left alone, so a late stack does not start the
    // win again.
    const VelbinTower::ETowerState state = mTower->getState();
    if (state == VelbinTower::ePostGameWinWaitToSink || state == VelbinTower::ePostGameWinFallToDeath ||
        state == VelbinTower::ePostGameWinIdle) {
        return;
    }
    for (int p = 0; p < mTower->numPlatforms(); ++p) {
        if (VelbinPlatform* platform = mTower->getPlatform(p)) {
            platform->disappearAllStacks();
        }
    }
    mTower->alternateWin(kSquidWinDelay);
}

void VelbinSquidBoss::addToDisplayList(CDisplayList& list) {
    if (!mTower || !mInitialized) {
        return;
    }
    for (SquidHead::WeakPoint& w : mSquidHead.mWeakPoints) {
        const VelbinPlatform* platform = w.mHead ? w.mHead->platform() : nullptr;
        if (!platform) {
            debugPrintf("%s", kSquidNoHeadPlatform);
            continue;
        }
        if (!w.mModel.isModelLoaded()) {
            continue;
        }
        // The weak points are modelled in the platform's frame; dead ones show their dead pose.
        list.instance(platform->pos, squidQuatMatrix(platform->mCurOrientation));
        SDeformableModelRenderOptions options;
        options.setDefaults();
        w.mModel.addToDisplayList(list, options);
        // Undoes the list.instance() above. Both early continues come before that call, so the two
        // stay paired; a new exit between them would leave the platform's transform on the list.
        list.instanceRestore();
    }
}

// ---- The head ----------------------------------------------------------------------------------

VelbinPlatform* VelbinSquidBoss::SquidHead::platform() const {
    // Looked up on each call instead of being cached, so callers must be ready for null at any
    // frame.
    return squidResolve<VelbinPlatform>(mPlatformToAttachTo);
}

// Animation and hammer bounces come first and do not need the head's platform. Lifting the rings,
// locking, turning and posing the tentacles do, and are skipped without it.
void VelbinSquidBoss::SquidHead::update(float dt) {
    VelbinTower* tower = mOwner->mTower;
    VelbinPlatform* plat = platform();
    for (WeakPoint& w : mWeakPoints) {
        if (!w.mModel.isModelLoaded()) {
            continue;
        }
        // Time moves on before the pose is built; the other way round the pose would lag one frame
        // behind.
        w.mModel.advance(dt);
        w.mModel.poseToAnimation();
        // The box is taken as it stands, in the model's own space.
        const CBoundingBox3D& box = w.mModel.getGoodBoundingBox();
        // The box is replaced by the sphere through its corners. A box of 2 by 4 by 4 has a
        // diagonal of 6 and so a radius of 3; a hammer of radius 1 bounces when its centre is
        // nearer than 4.
        const CVector centre = (box.min + box.max) * 0.5f;
        const float radius = 0.5f * (box.max - box.min).length();
        for (int h = 0; h < tower->mThrownHammers.mCount; ++h) {
            VelbinTower::ThrowingHammer& hammer = tower->mThrownHammers[h];
            if (distance(hammer.mPos, centre) >= radius + tower->getThrownHammerRadius()) {
                continue;
            }
            CVector away = hammer.mPos - centre;
            away.normalize();
            // The incoming direction is dropped: the hammer leaves straight away from the centre
            // with 80% of its speed, so 10 becomes 8. Its health-bearing target is not changed, as
            // hammers do no damage here.
            hammer.mVel = away * (hammer.mVel.length() * kSquidHammerBounce);
            hammer.mSteerable = false;
            // A hammer still inside the sphere on the next frame goes through this again, losing
            // speed once more and restarting the countdown.
            hammer.mDeathTimer = kSquidHammerLife;
        }
    }
    if (!plat) {
        debugPrintf("%s", kSquidNoHeadPlatform);
        // The rotation timer is not advanced on this path, so turning pauses while the platform is
        // missing.
        return;
    }
    // The offset is written each frame, zero included, so the rings drop back as soon as another
    // platform is selected.
    const CVector lift = tower->curSelectedPlatform() == plat->getPlatformIdx() ? kSquidRingLift : CVector(0, 0, 0);
    for (VelbinSSR& ring : tower->mSSRs) {
        ring.setOffset(lift);
    }
    plat->mTwistLock = true;
    // Any non-zero result makes one step, however long the frame was.
    if (mRotationTimer.update(dt) != 0) {
        mRotationStep = (mRotationStep + 1) % kNumTurnSteps;
        // One event per player index, all naming the head's platform and the same turn.
        for (int p = 0; p < gGame->getNumPlayers(); ++p) {
            const VelbinEvent ev = {eVelbinEventTurnPlatformByNotches, p, plat->getPlatformIdx(),
                                    kSquidTurns[mRotationStep],        0, 4};
            gVelbinEvents.triggerEvent(ev, false);
        }
    }
    // The tentacles are optional. Only a rotation is handed over; the position argument is null.
    if (auto* tentacles = squidResolve<CCinematicSkeletonModel>(mStrictlyVisualTentaclesThatAttachToHead)) {
        const CMatrix m = squidQuatMatrix(plat->mCurOrientation);
        tentacles->setPos(nullptr, &m);
    }
}

// ---- Weak points -------------------------------------------------------------------------------

void VelbinSquidBoss::SquidHead::WeakPoint::resetVars() {
    // Also run by the constructor. The model, mIndex and the animation indices are left untouched;
    // finalizeInit() fills in the links, slot and health.
    mOwner = nullptr;
    mHead = nullptr;
    mSlot = 0;
    mHealth = 5;
}

const char* VelbinSquidBoss::SquidHead::WeakPoint::getName() const {
    static const char* const kNames[kNumWeakPoints] = {"Left Eye", "Right Eye", "Mouth", "Jewel"};
    // Names go by index, not by slot: "Left Eye" is index 0 but sits in slot 1.
    return mIndex >= 0 && mIndex < kNumWeakPoints ? kNames[mIndex] : "Unknown";
}

bool VelbinSquidBoss::SquidHead::WeakPoint::isOpen() const {
    // Read from the animation now playing on channel 0, so whatever changes that animation also
    // decides when a hit can hurt.
    return mModel.mChannels[0].mAnimation == mOpenAnim;
}

int VelbinSquidBoss::SquidHead::WeakPoint::getOwnerPlatform() const {
    return kSquidWeakPointPlatform;
}

bool VelbinSquidBoss::SquidHead::WeakPoint::isInAirspace(RadialPos rp) const {
    // The slot number is the ring position: the head's turn does not move the blocked column.
    return rp.val() == mSlot;
}

void VelbinSquidBoss::SquidHead::WeakPoint::getSpanForAirspace(RadialPos, float& top, float& bottom) const {
    if (mHead && mHead->platform()) {
        top = kSquidSpanTop;
        bottom = kSquidSpanBottom;
        return;
    }
    // Both outputs are set even without a platform, giving a span of no height instead of leftover
    // values.
    top = bottom = 0.0f;
    if (mHead) {
        debugPrintf("%s", kSquidNoHeadPlatform);
    }
}

void VelbinSquidBoss::SquidHead::WeakPoint::handleStackCollision(int stack) {
    const VelbinPlatform* plat = mHead ? mHead->platform() : nullptr;
    if (!plat) {
        debugPrintf("%s", kSquidNoHeadPlatform);
        return;
    }
    // mOwner is set together with mHead in finalizeInit(), so the head found above implies an
    // owner.
    const VelbinTower* tower = mOwner->mTower;
    if (!VelbinStackMgr::isIndex(stack)) {
        return;
    }
    const int column = tower->mStackMgr.stack(stack).mRadialPos;
    for (WeakPoint& w : mHead->mWeakPoints) {
        // The slot is converted to a ring position through the head's platform, unlike in
        // isInAirspace(), which compares the plain number. The weak point that takes the hit can
        // therefore differ from the one this was called on. If none matches, nothing happens.
        if (ConvertToRP(PlatformSlot(w.mSlot), plat).val() == column) {
            w.takeDamage(stack);
            return; // no two weak points share a slot
        }
    }
}

void VelbinSquidBoss::SquidHead::WeakPoint::takeDamage(int stack) {
    VelbinTower* tower = mOwner->mTower;
    VelbinStackMgr& stacks = tower->mStackMgr;
    // Closed and dead weak points share this path: health stays as it is and the stack is sent an
    // event instead.
    if (!isOpen() || mHealth < 1) {
        const VelbinEvent ev = {
            eVelbinEventStackLosesLowestShape, tower->getLocalPlayerIndex(), stack, kSquidStopKind, 0, 3};
        gVelbinEvents.triggerEvent(ev, false);
    } else {
        debugPrintf("HIT %s\n", getName());
        CVector at;
        CQuat rot;
        // The position of shape 0 must be read before the counts are cleared below, because the
        // effects at the end are placed there.
        stacks.getShapePosandOrient(stack, 0, at, rot);
        // From a health of 5, the first four hits leave 4, 3, 2 and 1 and remove the stack. The
        // fifth reaches 0, starts the dead animation and does not remove the stack here.
        --mHealth;
        if (mHealth == 0) {
            mModel.setAnimation(mDeadAnim, 0.0f, -1.0f, 0);
        } else {
            // The stack vanishes from the weak points' platform (none on a shorter tower).
            VelbinStack& s = stacks.stack(stack);
            s.mCount = 0;
            s.mDisplayedCount = 0;
            if (VelbinPlatform* blocked = tower->getPlatform(kSquidWeakPointPlatform)) {
                blocked->disappearMidAirStack(stack);
            }
        }
        // The sound, shake and effects belong to both outcomes of a damaging hit, but not to an
        // absorbed one.
        mOwner->mPainSound.start(nullptr, nullptr, 0, false);
        if (tower->mView) {
            tower->mView->kelvo_shakeCamera(3.2f, 0.3f, 0.0f, 0.0f, 2.0f);
        }
        if (gFlarion) {
            gFlarion->startEffect(TowerGameTypeAsset::Effect::GetFileName(TowerGameTypeAsset::Effect::ShapeNetted), at);
            gFlarion->startEffect(TowerGameTypeAsset::Effect::GetFileName(TowerGameTypeAsset::Effect::ShapePoofOut),
                                  at);
        }
    }
    // Must follow the health change, so that the hit that kills the last weak point also wins the
    // level.
    mOwner->checkForWin();
}
