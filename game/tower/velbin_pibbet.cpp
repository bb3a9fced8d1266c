// The creature (see velbin_pibbet.h): its set-up, frame update, walk, knock-off, stealing and
// throwing shapes, drawing, and its blocker.
#include "game/tower/velbin_pibbet.h"

#include "engine/game/game.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/geometry.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/math/random.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/media/effects/flarion.h"
#include "engine/render/model.h"
#include "engine/scene/display_list.h"
#include "engine/scene/game_view.h"
#include "game/core/asset_names.h"
#include "game/core/asset_sets.h"
#include "game/core/level_helpers.h"
#include "game/core/velbin_input.h"
#include "game/tower/environment_models.h"
#include "game/tower/velbin_pibbet_spawn.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_shape_phys.h"
#include "game/tower/velbin_stack_mgr.h"
#include "game/tower/velbin_tower.h"

#include <new>

namespace {

// Drives a creature through its states: waiting at a spawn, walking a path of segments, standing
// on a platform and falling after a knock-off. process poses it by mState each frame, and deletion
// comes last. On the path, waypoint scripts can pause it, change its animation and make it pop
// shapes from landed stacks into mCarried, which throwShape turns into physics bodies. On a
// platform, the blocker reads the owner's state, platform, slot and chain position to occupy space
// above the landed stack and to answer falling stacks.
constexpr unsigned kPibbetActorFlags = 9;
constexpr int kPibbetPlayers = 4;
constexpr float kPibbetBounceHeight = 10.0f;
constexpr float kPibbetBounceSpeed = 5.0f;
constexpr float kPibbetPoofFactor = 1.0f;
constexpr float kPibbetTrailFactor = 3.0f;

void pibbetRaise(int type, int player, int p0, int p1, int p2) {
    const VelbinEvent ev = {type, player, p0, p1, p2, 3};
    gVelbinEvents.triggerEvent(ev, false);
}

// Exactly zero in every component, -0.0 included: the creature has not stepped yet.
bool isZeroVector(const CVector& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

} // namespace

ENTITY_CLASS_RECORD(VelbinPibbet, CPhysicsObject, &VelbinPibbet::CreateFunc, nullptr, 1, int(sizeof(VelbinPibbet)));

void VelbinPibbet::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    initClass_IMPL();
}

CEntity* VelbinPibbet::CreateFunc() {
    VelbinPibbet* creature = new (std::nothrow) VelbinPibbet;
    if (creature) {
        creature->resetVars();
    }
    return creature;
}

VelbinPibbet::VelbinPibbet() : mSlot(5) {
    resetVars();
}

VelbinPibbet::~VelbinPibbet() {
    // The trail follows the body: it ends with it.
    if (mTrailEffect && gFlarion) {
        gFlarion->releaseEffect(mTrailEffect);
    }
}

void VelbinPibbet::resetVars() {
    mTower = nullptr;
    mReady = false;
    mBlocker.resetVars();
    // An idle creature is not drawn or posed although mVisible is true; another state must be set
    // first.
    mState = ePibbetIdle;
    mPlatform = -1;
    mSlot = PlatformSlot(5);
    mChainPos = -1;
    for (bool& rumbled : mHoverRumbled) {
        rumbled = false;
    }
    mKnockImpulse = CVector(0.0f, 0.0f, 0.0f);
    mVisible = true;
    mCarried.releaseFollowers();
    mCarried.mOwner = this;
    mSpeed = 0.0f;
    mSpawn = nullptr;
    mSegment = 0;
    mDistance = 0.0f;
    mWalkState = eWalkForward;
    mResumeWalkState = eWalkForward;
    // A zero mPausePos doubles as the mark that the creature has not yet walked; the paused branch
    // of walk tests for it.
    mPausePos = CVector(0.0f, 0.0f, 0.0f);
    mPauseTangent = CVector(0.0f, 0.0f, 0.0f);
    mPauseTime = 0.0f;
    mWithoutAttack = false;
    mTrailEffect = 0;
}

bool VelbinPibbet::setup(String& error, CStrList& warnings) {
    if (!CPhysicsObject::setup(error, warnings)) {
        return false;
    }
    actorFlags = kPibbetActorFlags;
    debugPrintf("%s successfully setup.\n", name);
    // The cast compares the class's name hash, so an actor of another class with this name is not
    // taken for a tower. finalizeInit can later replace the tower found here.
    if (gGameBase) {
        mTower = static_cast<VelbinTower*>(
            CEntity::cast(gGameBase->findActorByName("VelbinTower0"), VelbinTower::registryEntry.nameHash));
    }
    // A missing model leaves the creature drawn by its static model (see usesAnimatedModel).
    takeEnvironmentModel(mWalkModel, EnvironmentAsset::AnimatedModel::PibbetTower, error, warnings);
    // Animation index 1 exists only when the skeleton has at least two animations, hence the count
    // test before it is chosen.
    if (takeEnvironmentModel(mPlatModel, EnvironmentAsset::AnimatedModel::PibbetPlat, error, warnings) &&
        mPlatModel.getSkeletonPtr() && mPlatModel.getSkeletonPtr()->mNumAnimations > 1) {
        mPlatModel.setAnimation(1, 0.0f, -1.0f, 0);
    }
    // Drops any message a failed model load left behind, since such a failure does not fail the
    // set-up.
    error = "";
    // The blocker reaches everything through its owner and counts as inactive without one.
    mBlocker.mOwner = this;
    mCarried.mOwner = this;
    mReady = true;
    return true;
}

void VelbinPibbet::finalizeInit(VelbinTower* tower) {
    // The tower is handed over directly instead of being looked up by name, so the creature can
    // belong to a tower other than VelbinTower0.
    mTower = tower;
    mBlocker.mOwner = this;
    mCarried.mOwner = this;
    mReady = true;
}

void VelbinPibbet::setAsOnPlatform(int platform, PlatformSlot slot) {
    // Asked for before the state, platform and slot change, so the creature's new place can't
    // affect the answer. The blocker multiplies the result by kHeight: 0 stands on the landed
    // stack itself, 2 stands two creature heights above it.
    mChainPos = mTower ? mTower->getNumPibbetOnPos(platform, slot) : 0;
    mState = ePibbetOnPlatform;
    mPlatform = platform;
    mSlot = slot;
}

float VelbinPibbet::getMaxLifespan() {
    return kLifespan;
}

bool VelbinPibbet::usesAnimatedModel() const {
    // Game mode 3 uses the static model whatever the tower's setting is, and so does a creature
    // without a tower.
    return gGame && gGame->getGameMode() != 3 && mTower && mTower->mUseAnimatedPibbet;
}

VelbinPlatform* VelbinPibbet::spawnPlatform() const {
    return mSpawn ? mSpawn->currentPlatform() : nullptr;
}

// ---- Frame update ---------------------------------------------------------------------------

void VelbinPibbet::updateHoverRumble() {
    if (!gVelbinInput) {
        return;
    }
    // One flag per player: another player's pointer missing must not re-arm this one's rumble.
    for (int player = 0; player < kPibbetPlayers; ++player) {
        CVector origin;
        CVector direction;
        gVelbinInput->getPointerRay(origin, direction, player);
        float t = 0.0f;
        if (rayIntersectSphere(origin, direction, wBoundsCenter, boundingSphereRadius, &t)) {
            // The flag gives one rumble each time the pointer comes onto the bounding sphere, and
            // leaving the sphere re-arms it. With the cursor hidden the flag stays clear, so the
            // rumble comes when the cursor appears while still on the creature.
            if (gVelbinInput->mHideCursor[player] == 0 && !mHoverRumbled[player]) {
                vibrateWiimote(player, 1.0f, 1.0f, 0.5f);
                mHoverRumbled[player] = true;
            }
        } else {
            mHoverRumbled[player] = false;
        }
    }
}

void VelbinPibbet::process(float dt) {
    // Carried shapes are updated in every state, before the creature itself is moved.
    if (mCarried.mActive) {
        mCarried.update(dt, 0);
    }
    updateHoverRumble();
    switch (mState) {
    case ePibbetOnPlatform:
        // On a platform, at the spawn and while walking, the pose is set by code, so the body is
        // held in place; only the knocked-off state leaves it to the physics.
        lockInPlace(true);
        if (mTower) {
            CVector at;
            CQuat turn;
            // The tower is asked for the pose every frame, so the creature follows wherever the
            // tower puts it.
            mTower->getPibbetPosAndOrient(this, at, turn);
            CMatrix m;
            m.fromQuatL2P(turn);
            setPos(&at, &m);
        }
        if (usesAnimatedModel() && mPlatModel.isModelLoaded()) {
            mPlatModel.advance(dt);
            mPlatModel.poseToAnimation();
        }
        break;
    case ePibbetAtSpawn:
        lockInPlace(true);
        if (mWalkModel.isModelLoaded()) {
            mWalkModel.advance(dt);
            mWalkModel.poseToAnimation();
        }
        if (mSpawn) {
            setPosEulerAngles(&mSpawn->pos, &mSpawn->orient);
        }
        break;
    case ePibbetWalking:
        lockInPlace(true);
        if (mWalkModel.isModelLoaded()) {
            mWalkModel.advance(dt);
            mWalkModel.poseToAnimation();
        }
        walk(dt);
        break;
    case ePibbetKnockedOff:
        lockInPlace(false);
        for (bool& rumbled : mHoverRumbled) {
            rumbled = false;
        }
        // Age is counted only here and starts from 0 at the knock-off, so the lifespan covers the
        // fall and not the time spent walking or standing.
        mAge += dt;
        if (mTrailEffect && gFlarion) {
            gFlarion->setEffectPosition(mTrailEffect, pos);
        }
        // Reaching the lifespan just hides the creature. The deletion waits until mDeleteMe is
        // set, so it can't be seen in between.
        if (mAge >= kLifespan) {
            mVisible = false;
        }
        break;
    default:
        break;
    }
    // This may delete the object, so no member may be used after it.
    deleteMyselfAsNeeded();
}

// ---- Walking --------------------------------------------------------------------------------

void VelbinPibbet::standOnPath(bool facingBack) {
    CVector at;
    CVector tangent;
    mSpawn->segment(mSegment).getPosAndTangent(mDistance, at, tangent);
    // The forward walk faces along the negated tangent and the way back along the tangent, half a
    // turn apart.
    const CEulerAngles facing = delta2Orient(facingBack ? tangent : -tangent);
    setPosEulerAngles(&at, &facing);
}

void VelbinPibbet::walk(float dt) {
    const int n = mSpawn ? mSpawn->numSegments() : 0;
    // The segment index is checked once here, so the branches below can use mSpawn and mSegment
    // directly.
    if (n <= 0 || mSegment < 0 || mSegment >= n) {
        return; // no path: it stands where it is
    }
    switch (mWalkState) {
    case eWalkForward: {
        // Noted before the step, so that a pause started by a waypoint this frame has a tangent to
        // face by. It also makes mPausePos show that the creature has walked.
        mSpawn->segment(mSegment).getPosAndTangent(mDistance, mPausePos, mPauseTangent);
        // The step below stops at the segment's end, so the end is noticed one frame later. On a
        // segment of length 10, 9.8 plus a step of 0.3 becomes 10, and the next frame reports the
        // waypoint.
        if (mDistance >= mSpawn->segment(mSegment).getLength()) {
            // The end of segment s is waypoint s + 1. The script behind it may change mWalkState,
            // which is why the state is read again afterwards.
            mSpawn->waypointHit(mSegment + 1, this);
            if (mSegment >= n - 1) {
                // The waypoint's script may just have paused it: it walks back after the pause.
                if (mWalkState == eWalkPaused) {
                    mResumeWalkState = eWalkBackward;
                } else {
                    mWalkState = eWalkBackward;
                }
            } else {
                ++mSegment;
                mDistance = 0.0f;
            }
        }
        // Read after the segment may have advanced, since the step is limited by the new segment's
        // length. When the creature has just turned round, the limit keeps it at the end, which is
        // where the way back starts.
        const float length = mSpawn->segment(mSegment).getLength();
        mDistance += mSpeed * dt;
        if (mDistance > length) {
            mDistance = length;
        }
        standOnPath(false);
        break;
    }
    case eWalkBackward: {
        mSpawn->segment(mSegment).getPosAndTangent(mDistance, mPausePos, mPauseTangent);
        // The exact comparison works because the step below sets the distance to exactly 0 when it
        // would go negative.
        if (mDistance == 0.0f) {
            // The start of segment s is waypoint s, the same number the forward walk reports at
            // the end of segment s - 1. Waypoint 0 is not reported: the creature just turns round
            // there.
            if (mSegment != 0) {
                mSpawn->waypointHit(mSegment, this);
            }
            if (mSegment <= 0) {
                if (mWalkState == eWalkPaused) {
                    mResumeWalkState = eWalkForward;
                } else {
                    mWalkState = eWalkForward;
                }
            } else {
                --mSegment;
                // Going back, a segment is entered at its far end, so the distance starts at the
                // full length.
                mDistance = mSpawn->segment(mSegment).getLength();
            }
        }
        mDistance -= mSpeed * dt;
        if (mDistance < 0.0f) {
            mDistance = 0.0f;
        }
        standOnPath(true);
        break;
    }
    case eWalkPaused: {
        // An endless pause is not counted down.
        if (mPauseTime != kForever) {
            mPauseTime -= dt;
        }
        // Built from the negated tangent, so a paused creature faces as on the forward walk even
        // if it was walking back.
        CEulerAngles facing = delta2Orient(-mPauseTangent);
        // The walk state changes now but the creature still stands for this frame; it moves again
        // on the next one.
        if (mPauseTime <= 0.0f) {
            mPauseTime = 0.0f;
            mWalkState = mResumeWalkState;
        }
        // A creature paused before its first step has no noted tangent, so it stands at the start
        // of its segment and takes its facing from the path there.
        if (isZeroVector(mPausePos)) {
            CVector at;
            CVector tangent;
            mSpawn->segment(mSegment).getPosAndTangent(0.0f, at, tangent);
            facing = delta2Orient(-tangent);
            setPosEulerAngles(&at, &facing);
        } else {
            CVector at;
            CVector tangent;
            mSpawn->segment(mSegment).getPosAndTangent(mDistance, at, tangent);
            setPosEulerAngles(&at, &facing);
        }
        break;
    }
    default:
        break;
    }
}

void VelbinPibbet::stopPibbet(float pauseTime) {
    // A pause of zero or less changes nothing, so scripts can pass 0 to set an animation without
    // stopping the walk.
    if (pauseTime > 0.0f) {
        // A pause over a pause keeps the walk the first one will resume: remembering "paused"
        // would hold a timed pause for ever.
        if (mWalkState != eWalkPaused) {
            mResumeWalkState = mWalkState;
        }
        mWalkState = eWalkPaused;
        mPauseTime = pauseTime;
    }
}

void VelbinPibbet::stopPibbetForever() {
    mWalkState = eWalkPaused;
    // Resuming into the paused state keeps the creature still even if a later stopPibbet gives it
    // a timed pause: that call leaves the resume state alone when already paused.
    mResumeWalkState = eWalkPaused;
    mPauseTime = kForever;
}

void VelbinPibbet::setPibbetAnimation(const char* animation, float frame, float tween) {
    // No loaded model, no skeleton and no such name all end as a negative index, so each of them
    // is logged and leaves the current animation alone.
    const CSkeleton* skeleton = mWalkModel.isModelLoaded() ? mWalkModel.getSkeletonPtr() : nullptr;
    const int index = skeleton ? skeleton->findAnimationByName(animation ? animation : "") : -1;
    // The script names the animation: one the skeleton lacks would stop the program.
    if (index < 0) {
        debugPrintf("VelbinPibbet: no animation \"%s\" for %s\n", animation ? animation : "", name);
        return;
    }
    mWalkModel.setAnimation(index, frame, tween, 0);
}

// ---- Knocked off ----------------------------------------------------------------------------

void VelbinPibbet::setAsKnockedOffPlatform() {
    VelbinGameTypeAssets::playSound(TowerGameTypeAsset::Sound::PibbetFall);
    CVector origin(0.0f, 0.0f, 0.0f);
    // Stays zero without input, a tower or a player in range, and the knock then has no push along
    // the pointer.
    CVector ray(0.0f, 0.0f, 0.0f);
    if (gVelbinInput && mTower) {
        const int player = mTower->getLocalCoopPlayerIndex();
        if (player >= 0 && player < kPibbetPlayers) {
            gVelbinInput->getPointerRay(origin, ray, player);
        }
    }
    // The body was held in place while it stood, so it is freed before the impulse is applied.
    lockInPlace(false);
    const CVector first = randomDirectionVector();
    // Mixes 0.8 of the Y direction, a full random direction and 0.2 of the pointer's, then scales
    // the sum, so knocks differ from one another but lean upwards and away along the ray.
    mKnockImpulse = (kUnitVectorY * 0.8f + first + ray * 0.2f) * kKnockImpulse;
    // A second random vector gives the point of impact, so that the push is off centre and also
    // spins the body.
    const CVector offset = randomDirectionVector();
    receiveImpulseForce(mKnockImpulse, &offset);
    mState = ePibbetKnockedOff;
    // Restarts the age that the knocked-off state compares with kLifespan.
    mAge = 0.0f;
    if (gFlarion) {
        // In game mode 3 the second race tower takes its effects' facing from the second view.
        // Without a view the effects start with zero angles.
        const bool second = gGame && gGame->getGameMode() == 3 && mTower && mTower->isSecondRaceTower();
        const CGameView* view = gGameViewList[second ? 1 : 0];
        const CEulerAngles facing = view ? view->mOrient : CEulerAngles(0.0f, 0.0f, 0.0f);
        gFlarion->startEffect(TowerGameTypeAsset::Effect::GetFileName(TowerGameTypeAsset::Effect::PibbetPoof), pos,
                              facing, kPibbetPoofFactor);
        // The trail's handle is kept because process moves it with the body and the destructor
        // releases it. The poof stays where it started, so its handle is dropped.
        mTrailEffect =
            gFlarion->startEffect(TowerGameTypeAsset::Effect::GetFileName(TowerGameTypeAsset::Effect::PibbetPoofTrail),
                                  pos, facing, kPibbetTrailFactor);
    }
    if (mCarried.mActive) {
        mCarried.kill();
    }
    // The platform, slot and chain position go back to their reset values, since the creature no
    // longer holds a place.
    mPlatform = -1;
    mSlot = PlatformSlot(5);
    mChainPos = -1;
}

// ---- Stealing and throwing ------------------------------------------------------------------

bool VelbinPibbet::carryShape(int shape, VelbinPlatform* platform, int slot) {
    // The slot comes from the script: only a slot of the ring with a landed stack gives a shape.
    if (!platform || !mTower || slot < 0 || slot >= platform->numSlots() || slot >= VelbinPlatform::kMaxSlots ||
        !VelbinStackMgr::isIndex(platform->mLandedStacks[slot]) || shape < 0 || shape >= Velbin::eShapeNone) {
        debugPrintf("VelbinPibbet: %s can't carry shape %d from slot %d\n", name, shape, slot);
        return false;
    }
    // The records are limited to what mCarried can supply; when none is free, the shape is not
    // carried.
    VelbinFloatingShape* record = mCarried.takeFreeRecord();
    if (!record) {
        return false;
    }
    const int stack = platform->mLandedStacks[slot];
    // The shape starts at the top of what is still on the stack: the slot's position plus the
    // platform's up direction times the landed height. At a height of 6 it starts 6 units above
    // the slot.
    const CVector start = platform->getCurPlatformSlotPos(PlatformSlot(slot)) +
                          platform->getInitialUp() * platform->getHeightOfLandedStack(PlatformSlot(slot));
    record->mShape = Velbin::EShape(shape);
    record->mShapeSet = Velbin::EShapeSet(mTower->mShapeSet);
    record->mStack = stack;
    // Taken from the stack's own record rather than from the platform argument, while the slot is
    // the one the caller gave.
    record->mStackPlatform = mTower->mStackMgr.stack(stack).mPlatform;
    record->mStackSlot = slot;
    record->mPos = start;
    record->mOrient = platform->mBaseTilt;
    record->mOwner = this;
    record->mFloatState = VelbinFloatingShape::eFlyingToOwner;
    // Set once the record is filled in, because updates, drawing and throwing all go by mActive.
    record->mActive = true;
    return true;
}

bool VelbinPibbet::popOffAnyShape() {
    VelbinPlatform* platform = spawnPlatform();
    // A creature marked as without attack takes nothing, whichever call asks for it.
    if (mWithoutAttack || !platform || !mTower) {
        return false;
    }
    // Slots are tried from 0 upwards and the first that gives a shape ends the search, so one call
    // takes at most one shape and lower slots are emptied first.
    for (int slot = 0; slot < mTower->numSlots(); ++slot) {
        const int shape = platform->popShapeFromLandedStack(slot);
        // -1 means the slot had no shape to give. The result is true once a shape has left the
        // stack, whatever carryShape returns.
        if (shape != -1) {
            carryShape(shape, platform, slot);
            VelbinGameTypeAssets::playSound(TowerGameTypeAsset::Sound::ShapePoofOut);
            return true;
        }
    }
    return false;
}

bool VelbinPibbet::popOffAnyShape(float pauseTime, const char* animation, float frame, float tween) {
    // Tested before the pause and the animation, so a creature without attack walks on
    // undisturbed.
    if (mWithoutAttack) {
        return false;
    }
    stopPibbet(pauseTime);
    setPibbetAnimation(animation, frame, tween);
    return popOffAnyShape();
}

bool VelbinPibbet::popOffRandShapes(float pauseTime, const char* animation, float frame, float tween, int min,
                                    int max) {
    const int n = iRand(min, max);
    // The pause and animation are set once, with the first shape. A draw of 3 makes two more tries
    // in the loop; a draw of 0 or 1 still makes this one.
    const bool result = popOffAnyShape(pauseTime, animation, frame, tween);
    for (int i = 1; i < n; ++i) {
        popOffAnyShape();
    }
    // Reports the first try alone; the later ones may find nothing left without changing the
    // result.
    return result;
}

void VelbinPibbet::stopNSetAnimationNPopOffShape(int waypoint, float pauseTime, const char* animation, float frame,
                                                 float tween) {
    // Unlike popOffAnyShape with a pause, the stop and the animation come before the attack test,
    // so they happen even when no shape may be taken.
    stopPibbet(pauseTime);
    setPibbetAnimation(animation, frame, tween);
    VelbinPlatform* platform = spawnPlatform();
    if (mWithoutAttack || !platform) {
        return;
    }
    // mSpawn can't be null here, because spawnPlatform gave a platform. Only the slot closest to
    // the waypoint is tried, and -1 means there is none.
    const int slot = mSpawn->getClosestSlot(waypoint);
    if (slot == -1) {
        return;
    }
    const int shape = platform->popShapeFromLandedStack(slot);
    if (shape != -1) {
        carryShape(shape, platform, slot);
    }
}

bool VelbinPibbet::throwShape(CActor* waypoint) {
    if (!mCarried.mActive || !mTower) {
        return false;
    }
    // Without a waypoint the aim is the creature's own position, so the velocity is zero.
    const CVector aim = waypoint ? waypoint->pos : pos;
    // The speed grows with the distance to the waypoint: one twice as far away gives twice the
    // velocity.
    const CVector velocity = (aim - pos) * kThrowVelocityScale;
    const CMatrix rotation = GenMatrix(orient);
    // mCarried is itself the first record and the others hang from mNext. The walk ends at the
    // first inactive one, so active records must come first in the chain.
    for (VelbinFloatingShape* s = &mCarried; s && s->mActive; s = s->mNext) {
        VelbinShapePhys* shape =
            mTower->mStackMgr.spawnShapePhys(s->mPos, rotation, velocity, delta2Orient(velocity), orient, s->mShape);
        if (shape) {
            // From here the debris pool looks after the shape; one that could not be spawned is
            // skipped.
            mTower->mPhysicsObjectPool.insert(shape);
        }
    }
    // Released after the loop, which still reads the positions and shapes from the records.
    mCarried.releaseFollowers();
    return true;
}

// ---- Drawing --------------------------------------------------------------------------------

void VelbinPibbet::addToDisplayList(CDisplayList& list) {
    if (!mReady || mState == ePibbetIdle || !mVisible) {
        return;
    }
    list.instance(pos, bodyMatrix);
    const bool onPath = mState == ePibbetWalking || mState == ePibbetAtSpawn;
    // The two models belong to different places: one for the path and the spawn, the other for
    // standing on a platform and falling.
    CDeformableModelInstance& animated = onPath ? mWalkModel : mPlatModel;
    if (usesAnimatedModel() && animated.isModelLoaded()) {
        SDeformableModelRenderOptions options;
        options.setDefaults();
        animated.addToDisplayList(list, options);
    } else if (CModel* model = VelbinGameTypeAssets::get(TowerGameTypeAsset::Model::CharacterPibbetTowerStatic)) {
        // The static model is tested against the view before it is added.
        if (list.checkBox(model->getBoundingBox(), 0)) {
            model->addToDisplayList(list, nullptr, SModelRenderOptions());
        }
    }
    list.instanceRestore();
    // Drawn after the creature's transform has been restored, since the carried shapes hold
    // positions of their own. They are shown only on the path.
    if (onPath && mCarried.mActive) {
        mCarried.addToDisplayList(list);
    }
}

void VelbinPibbet::basicDisplayListCallback(SDisplayListCallbackInfo*, void*) {}

// ---- The blocker ----------------------------------------------------------------------------

bool VelbinPibbetBlocker::isActive() const {
    // A walking, falling or idle creature blocks nothing. The other blocker methods start from
    // this test, so leaving the platform state is enough to free the space.
    return mOwner && mOwner->mState == VelbinPibbet::ePibbetOnPlatform;
}

int VelbinPibbetBlocker::getOwnerPlatform() const {
    return isActive() ? mOwner->mPlatform : -1;
}

bool VelbinPibbetBlocker::isInAirspace(RadialPos rp) const {
    if (!isActive() || !mOwner->mTower) {
        return false;
    }
    const VelbinPlatform* platform = mOwner->mTower->getPlatform(mOwner->mPlatform);
    // The radial position is turned into a slot of the owner's platform first, so everything
    // within the creature's slot counts as its airspace.
    return platform && ConvertToPS(rp, platform).val() == mOwner->mSlot.val();
}

void VelbinPibbetBlocker::getSpanForAirspace(RadialPos rp, float& top, float& bottom) const {
    // An inactive blocker, or one without a platform, reports an empty span from 0 to 0.
    top = 0.0f;
    bottom = 0.0f;
    if (!isActive() || !mOwner->mTower) {
        return;
    }
    const VelbinPlatform* platform = mOwner->mTower->getPlatform(mOwner->mPlatform);
    if (!platform) {
        return;
    }
    // The creature stands on the landed stack and on the creatures below it. On a stack 6 high
    // with chain position 1, its span runs from 6 + kHeight to 6 + 2 * kHeight.
    bottom = platform->getHeightOfLandedStack(rp) + VelbinPibbet::kHeight * float(mOwner->mChainPos);
    top = bottom + VelbinPibbet::kHeight;
}

void VelbinPibbetBlocker::handleStackCollision(int stack) {
    if (!isActive() || !mOwner->mTower || !VelbinStackMgr::isIndex(stack)) {
        return;
    }
    VelbinTower* tower = mOwner->mTower;
    VelbinStack& s = tower->mStackMgr.stack(stack);
    // Stacks in other states are left alone, so only a fall can hit the creature.
    if (s.mState != VelbinStack::eStackFalling) {
        return;
    }
    const int player = tower->getLocalPlayerIndex();
    // A boosted stack wins: the knock-off is raised with the creature's platform and slot, and the
    // stack bounces. At any other speed the creature stays and the stack is told to lose its
    // lowest shape. The creature's own state is not changed here.
    if (s.mSpeedMode == VelbinStack::eSpeedBoost || s.mSpeedMode == VelbinStack::eSpeedRisingBoost) {
        pibbetRaise(eVelbinEventCreatureKnockedOff, player, mOwner->mPlatform, mOwner->mSlot.val(), 0);
        s.mBounceTime = 0.0f;
        // The bounce is measured from the height at which the stack hit, with its time restarted,
        // so it begins without a jump.
        s.mBounceBaseHeight = s.mHeight;
        s.mBouncing = true;
        s.mBounceHeight = kPibbetBounceHeight;
        s.mBounceSpeed = kPibbetBounceSpeed;
    } else {
        pibbetRaise(eVelbinEventStackLosesLowestShape, player, stack, 3, 0);
    }
}
