// Flock owners: the base's kill hooks, the level's flock and the flock manipulator (see
// velbin_flock.h and velbin_flock_actor.h).
#include "game/bosses/velbin_flock.h"

#include "engine/actors/property_rows.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/media/anim/skeletal_animation.h"
#include "engine/media/effects/flarion.h"
#include "engine/render/model.h"
#include "engine/scene/display_list.h"
#include "game/core/level_helpers.h"
#include "game/screens/stat_counters.h"

#include <cstring>
#include <new>

namespace {

// Runs crowds of boids placed in a level and lets a second actor pull on them. At set-up the flock
// owner caches its models and optional death effect, then hands a boid count and box to mFlock,
// which holds the boids from then on. In a frame it advances the animations, copies its own
// placement into mFlock and steps it; drawing reads the boid list back. The manipulator keeps raw
// pointers to the flocks it found at set-up and writes its attractor into their mFlock, so a flock
// must leave that list before it goes away.
constexpr unsigned kFlockActorFlags = 0x10B;
// Mask for the result of checkBox: a box counts as visible when at least one of these bits is set.
constexpr int kFlockVisibleBits = 0x807;
// Divides the loop length into phase steps. It has to stay equal to kNumAnimCopies (5): a
// different value would bunch the copies together or make their phases run past the end of the
// loop.
constexpr float kFlockAnimCopySteps = 5.0f;

// Treats a null pointer and an empty string alike, so a name left blank in the level means that
// the model or effect is not wanted rather than that it failed to load.
bool flockHasText(const char* s) {
    return s && s[0] != '\0';
}

// Turns a boid's quaternion into the matrix that the display list takes for an instance.
CMatrix flockQuatMatrix(const CQuat& q) {
    CMatrix m;
    m.fromQuatL2P(q);
    return m;
}

} // namespace

// ---- The owner base ----------------------------------------------------------------------------

ENTITY_CLASS_RECORD(VelbinFlockActor, VelbinActor, nullptr, nullptr, 1, int(sizeof(VelbinFlockActor)));

// Every flock owner registers the base first; it enters the registry once.
void VelbinFlockActor::initClass(CEntityClassTypeRegistry* registry) {
    if (!registry->findByClassName(registryEntry.className)) {
        registerDerivedEntityClass(registry, &registryEntry);
    }
}

// By default a kill has no side effect; owners that want an effect, a score or a wreck override
// this.
void VelbinFlockActor::boidKilledCallBack(int, int) {}

// By default no kill is refused. An owner that must protect a boid overrides this and returns
// false for it.
bool VelbinFlockActor::allowedToKillBoid(int) {
    return true;
}

// ---- The level's flock -------------------------------------------------------------------------

ENTITY_CLASS_RECORD(VelbinFlock, VelbinFlockActor, &VelbinFlock::CreateFunc, nullptr, 1, int(sizeof(VelbinFlock)));

// Registers the class and then publishes its level properties. A row ties an editor label and a
// key to a byte offset and size inside the object, so a field whose type changes needs its row's
// data type and size changed too. Many rows reach into the embedded mFlock, which lets the level
// tune the simulation directly.
void VelbinFlock::initClass(CEntityClassTypeRegistry* registry) {
    VelbinFlockActor::initClass(registry);
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    typedef VelbinFlock C;
    const SPropertyRow rows[] = {
        {P::eDataVector, "Size (x, y, z)", "mFlock.mBoundingVol", ENTITY_MEMBER_OFFSET(C, mFlock.mBoundingVol),
         int(sizeof(CVector))},
        {P::eDataBool, "Do physics sim", "mFlock.mDoPhysSim", ENTITY_MEMBER_OFFSET(C, mFlock.mDoPhysSim), 1},
        {P::eDataBool, "Clamp Y To Zero", "mFlock.mClampYToZero", ENTITY_MEMBER_OFFSET(C, mFlock.mClampYToZero), 1},
        {P::eDataBool, "Clamp Orient Around Y", "mFlock.mClampOrientAroundY",
         ENTITY_MEMBER_OFFSET(C, mFlock.mClampOrientAroundY), 1},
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
        {P::eDataBool, "Clamp physics sim velocity", "mFlock.mClampPhysSimVel",
         ENTITY_MEMBER_OFFSET(C, mFlock.mClampPhysSimVel), 1},
        {P::eDataFloat, "Boid mass", "mFlock.mBoidMass", ENTITY_MEMBER_OFFSET(C, mFlock.mBoidMass), 4},
        {P::eDataVector, "Gravity acc (x, y, z)", "mFlock.mGravityVec", ENTITY_MEMBER_OFFSET(C, mFlock.mGravityVec),
         int(sizeof(CVector))},
        {P::eDataVector, "Wind acc (x, y, z)", "mFlock.mWindVec", ENTITY_MEMBER_OFFSET(C, mFlock.mWindVec),
         int(sizeof(CVector))},
        {P::eDataFloat, "Drag Coeff", "mFlock.mDragCoeff", ENTITY_MEMBER_OFFSET(C, mFlock.mDragCoeff), 4},
        {P::eDataFloat, "Maximum Velocity", "mFlock.mMaxVel", ENTITY_MEMBER_OFFSET(C, mFlock.mMaxVel), 4},
        {P::eDataFloat, "Minimum Velocity", "mFlock.mMinVel", ENTITY_MEMBER_OFFSET(C, mFlock.mMinVel), 4},
        {P::eDataBool, "Wrap boids within bounding volume", "mFlock.mWrapBoids",
         ENTITY_MEMBER_OFFSET(C, mFlock.mWrapBoids), 1},
        {P::eDataBool, "When wrapping, reflect instead", "mFlock.mReflectWhenWrappingBounds",
         ENTITY_MEMBER_OFFSET(C, mFlock.mReflectWhenWrappingBounds), 1},
        {P::eDataBool, "Orient to Velocity", "mFlock.mOrientToVel", ENTITY_MEMBER_OFFSET(C, mFlock.mOrientToVel), 1},
        {P::eDataBool, "Draw Surface Sphere", "mFlock.mDrawSurfaceSphere",
         ENTITY_MEMBER_OFFSET(C, mFlock.mDrawSurfaceSphere), 1},
        {P::eDataBool, "Use Surface Sphere", "mFlock.mUseSurfaceSphere",
         ENTITY_MEMBER_OFFSET(C, mFlock.mUseSurfaceSphere), 1},
        {P::eDataVector, "Surface Sphere Pos (x, y, z)", "mFlock.mSurfaceSpherePos",
         ENTITY_MEMBER_OFFSET(C, mFlock.mSurfaceSpherePos), int(sizeof(CVector))},
        {P::eDataFloat, "Surface Sphere Radius", "mFlock.mSurfaceSphereRadius",
         ENTITY_MEMBER_OFFSET(C, mFlock.mSurfaceSphereRadius), 4},
        {P::eDataBool, "Clamp COF to Bounds", "mFlock.mClampCOFToBounds",
         ENTITY_MEMBER_OFFSET(C, mFlock.mClampCOFToBounds), 1},
        {P::eDataFloat, "Max COF Velocity", "mFlock.mMaxCOFVel", ENTITY_MEMBER_OFFSET(C, mFlock.mMaxCOFVel), 4},
        {P::eDataInt, "Number of Boids", "mInitFlockSize", ENTITY_MEMBER_OFFSET(C, mInitFlockSize), 4},
        {P::eDataModelInstance, "Boid Model", "mModel", ENTITY_MEMBER_OFFSET(C, mModel), int(sizeof(CModelInstance))},
        {P::eDataDFMInstance, "Animated Boid Model", "mAnimModel", ENTITY_MEMBER_OFFSET(C, mAnimModel),
         int(sizeof(CDeformableModelInstance))},
        {P::eDataBool, "Use Animated Model", "mUseAnimModel", ENTITY_MEMBER_OFFSET(C, mUseAnimModel), 1},
        {P::eDataBool, "Boids are Nettable?", "mFlock.mBoidsAreNettable",
         ENTITY_MEMBER_OFFSET(C, mFlock.mBoidsAreNettable), 1},
        {P::eDataBool, "Boids are Hammerable?", "mFlock.mBoidsAreHammerable",
         ENTITY_MEMBER_OFFSET(C, mFlock.mBoidsAreHammerable), 1},
        {P::eDataBool, "Boids Collide with platforms!", "mFlock.mCollideWithPlatforms",
         ENTITY_MEMBER_OFFSET(C, mFlock.mCollideWithPlatforms), 1},
        {P::eDataBool, "Boids act like mines when netting?", "mFlock.mIsMineToNet",
         ENTITY_MEMBER_OFFSET(C, mFlock.mIsMineToNet), 1},
        {P::eDataUnsigned, "Who can catch me?", "mFlock.mControllersWhoCanNetMe",
         ENTITY_MEMBER_OFFSET(C, mFlock.mControllersWhoCanNetMe), 4},
        {P::eDataString, "Boid Death Effect", "mBoidDeathFXName", ENTITY_MEMBER_OFFSET(C, mBoidDeathFXName),
         int(sizeof(String))},
        {P::eDataModelInstance, "COF Boid Model", "mCOFModel", ENTITY_MEMBER_OFFSET(C, mCOFModel),
         int(sizeof(CModelInstance))},
        {P::eDataBool, "Use Reorient Vectors", "mFlock.mUseReorientVec",
         ENTITY_MEMBER_OFFSET(C, mFlock.mUseReorientVec), 1},
        {P::eDataBool, "Draw Velocities", "mDrawVel", ENTITY_MEMBER_OFFSET(C, mDrawVel), 1},
        {P::eDataVector, "Reorient From (x, y, z)", "mFlock.mReorientVecFrom",
         ENTITY_MEMBER_OFFSET(C, mFlock.mReorientVecFrom), int(sizeof(CVector))},
        {P::eDataVector, "Reorient To (x, y, z)", "mFlock.mReorientVecTo",
         ENTITY_MEMBER_OFFSET(C, mFlock.mReorientVecTo), int(sizeof(CVector))},
    };
    // The count is taken from the array itself, so a row can be added or removed above without
    // touching this call.
    addPropertyRows(registryEntry, rows, int(sizeof(rows) / sizeof(rows[0])));
}

// Gives null instead of throwing when memory runs out, so whoever creates the entity has to check
// the result.
CEntity* VelbinFlock::CreateFunc() {
    return new (std::nothrow) VelbinFlock;
}

// Gives the static model a name from the start, so that set-up has something to cache when the
// level names no model of its own.
VelbinFlock::VelbinFlock() {
    mModel.setModelName("placeholder.smf");
}

// Undoes the one cacheEffect made in setup, and only if it succeeded. The name must still be the
// one that was cached, so mBoidDeathFXName must not change after set-up. The null test covers an
// effect system that is already gone.
VelbinFlock::~VelbinFlock() {
    if (mDeathFXCached && gFlarion) {
        gFlarion->uncacheEffect(mBoidDeathFXName);
    }
}

// Builds everything the flock needs in dependency order: models first, since the shape kind,
// statistic and boid box come from them, and the flock's own initialisation last. An early return
// leaves mSetupDone false, which keeps process from stepping a half-built flock.
bool VelbinFlock::setup(String& error, CStrList& warnings) {
    if (!VelbinActor::setup(error, warnings)) {
        return false;
    }
    actorFlags = kFlockActorFlags;
    // The bounding volume is a full size centred on the actor, so it is halved to get the corners:
    // a size of (10, 4, 10) gives a box from (-5, -2, -5) to (5, 2, 5).
    const CVector half = mFlock.mBoundingVol * 0.5f;
    setBoundingBox(CBoundingBox3D(half * -1.0f, half));
    const char* modelName = nullptr;
    if (mUseAnimModel) {
        // With the animated model chosen but its name left blank, nothing is cached and set-up
        // goes on. The isModelLoaded tests here, in process and in the drawing code rely on that
        // case being possible.
        if (flockHasText(mAnimModel.getModelName())) {
            if (!mAnimModel.cache(error, warnings, true)) {
                return false;
            }
            mAnimModel.setAnimation(1, 0.0f, -1.0f, 0);
            const CSkeletalAnimation* anim = mAnimModel.getAnimationPtr(1);
            // Loop length in seconds divided by five. The last frame closes the loop, so there is
            // one interval fewer than there are frames: 31 frames at 30 per second last 1 second
            // and give a step of 0.2. A missing animation or a zero rate gives 0, which avoids a
            // division by zero and leaves the copies in phase.
            const float step =
                anim && anim->mFps > 0.0f ? (float(anim->mNumFrames - 1) / anim->mFps) / kFlockAnimCopySteps : 0.0f;
            // The copies run the same loop a fifth of its length apart, so a crowd does not beat
            // its wings in step.
            for (int i = 0; i < kNumAnimCopies; ++i) {
                CDeformableModelInstance& copy = mAnimCopies[i];
                copy.setModelName(mAnimModel.getModelName());
                if (!copy.cache(error, warnings, true)) {
                    return false;
                }
                copy.setAnimation(1, 0.0f, -1.0f, 0);
                // With a step of 0.2 the copies start at 0, 0.2, 0.4, 0.6 and 0.8 seconds. Posing
                // straight afterwards gives them a valid pose before the first process call.
                copy.advance(float(i) * step);
                copy.poseToAnimation();
            }
        }
        modelName = mAnimModel.getModelName();
    } else {
        if (!mModel.cache(error, warnings, true)) {
            return false;
        }
        modelName = mModel.getModelName();
    }
    // The shape kind is derived from the model's name, so it has to be set after the branch above
    // has chosen between the animated and the static model.
    mFlock.mShapeType = GetShapeTypeForModel(modelName);
    if (flockHasText(mCOFModel.getModelName()) && !mCOFModel.cache(error, warnings, true)) {
        return false;
    }
    // The death effect is optional, but once it is named it must load: a missing effect system or
    // a failed cache fails the whole set-up.
    if (flockHasText(mBoidDeathFXName)) {
        if (!gFlarion || !gFlarion->cacheEffect(mBoidDeathFXName, error, warnings)) {
            return false;
        }
        // Records that there is a cached effect to release. Both the destructor and the kill hook
        // test this flag instead of the name.
        mDeathFXCached = true;
    }
    // The statistic is looked up and included in the counters only when boids can be hammered or
    // netted; otherwise mStatToInc keeps its out-of-range default, kVelbinStatCount.
    if (mFlock.mBoidsAreHammerable || mFlock.mBoidsAreNettable) {
        mStatToInc = GetAllPlayerVelbinStatToIncIfModelIsHammeredOrNetted(modelName ? modelName : "");
        gVelbinStatCounterCollection.includeStat(mStatToInc);
    }
    // Uses the animated box only when that model really loaded, because the flag alone may be set
    // with no model named.
    const CBoundingBox3D box =
        mUseAnimModel && mAnimModel.isModelLoaded() ? mAnimModel.getGoodBoundingBox() : mModel.getBoundingBox();
    // Comes last because it takes the finished box, the actor's position and the boid count, and
    // needs the shape kind already stored in mFlock.
    mFlock.finalizeInit(this, pos, mInitFlockSize, box);
    mSetupDone = true;
    return true;
}

void VelbinFlock::process(float dt) {
    if (!mSetupDone) {
        return;
    }
    // Nothing before set-up counts: the clock starts with the first frame that gets past the
    // guard.
    mTime += dt;
    if (mUseAnimModel && mAnimModel.isModelLoaded()) {
        mAnimModel.advance(dt);
        mAnimModel.poseToAnimation();
        // The copies get the same dt as the original, so the offsets given to them in setup are
        // kept for as long as they run.
        for (CDeformableModelInstance& copy : mAnimCopies) {
            copy.advance(dt);
            copy.poseToAnimation();
        }
    }
    // The collision spheres last one frame. Without this reset, spheres left from an earlier frame
    // would still push boids in the next update.
    mFlock.mNumColSpheres = 0;
    // The flock must be given the actor's present placement before it steps, or a moving owner
    // would leave its boids a frame behind.
    mFlock.mPos = pos;
    mFlock.mOrient = orient;
    mFlock.update(dt);
}

void VelbinFlock::addToDisplayList(CDisplayList& list) {
    // Boid positions are relative to the flock, so they are drawn inside the actor's own instance.
    // Instances nest, and each one opened here needs its instanceRestore.
    list.instance(pos, bodyMatrix);
    for (const Flock::Boid& b : mFlock.mBoids) {
        if (!b.mAlive) {
            // Skipping before the instance is opened keeps the open and restore calls paired for
            // dead boids.
            continue;
        }
        list.instance(b.mPos, flockQuatMatrix(b.getRenderOrient()));
        if (!mUseAnimModel) {
            // The visibility check follows the boid's instance call, so the model's own box is
            // tested where this boid stands. Boids outside the view cost no render call.
            if (mModel.getModelPtr() && (list.checkBox(mModel.getBoundingBox(), 0) & kFlockVisibleBits)) {
                SModelRenderOptions options;
                options.setDefaults();
                mModel.addToDisplayList(list, options);
            }
        } else {
            // Variants 0 to 4 pick one of the shifted copies and other values use the original,
            // which started at the same point in the loop as copy 0. Boids sharing a variant share
            // one pose, so the animation cost does not grow with the crowd.
            CDeformableModelInstance& model =
                b.mAnimVariant < kNumAnimCopies ? mAnimCopies[b.mAnimVariant] : mAnimModel;
            if (model.isModelLoaded()) {
                SDeformableModelRenderOptions options;
                options.setDefaults();
                model.addToDisplayList(list, options);
            }
        }
        list.instanceRestore();
    }
    list.instanceRestore();
    if (mCOFModel.getModelPtr()) {
        // The centre of mass is already in world space, so the actor's instance has to be closed
        // first; inside it the actor's placement would be applied twice.
        list.instance(mFlock.getFlockCenterOfMassInWS(), kMatrixIdentity);
        if (list.checkBox(mCOFModel.getBoundingBox(), 0) & kFlockVisibleBits) {
            SModelRenderOptions options;
            options.setDefaults();
            mCOFModel.addToDisplayList(list, options);
        }
        list.instanceRestore();
    }
}

// Runs while the boid's data is still in place, before the flock retires it. The position is
// converted to world space because the effect plays on its own, outside the actor's instance.
void VelbinFlock::boidKilledCallBack(int boid, int) {
    if (mDeathFXCached && gFlarion) {
        const Flock::Boid& b = mFlock.mBoids[boid];
        gFlarion->startEffect(mBoidDeathFXName, mFlock.localToWS(b.mPos), quat2euler_L2P(b.mOrient));
    }
}

// ---- The manipulator ---------------------------------------------------------------------------

ENTITY_CLASS_RECORD(VelbinFlockManipulator, VelbinActor, &VelbinFlockManipulator::CreateFunc, nullptr, 1,
                    int(sizeof(VelbinFlockManipulator)));

// Publishes two flock handles and the attractor's settings. The handles accept an actor of another
// kind, which is why setup checks what they point to.
void VelbinFlockManipulator::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    typedef VelbinFlockManipulator C;
    const SPropertyRow rows[] = {
        {P::eDataActorHandle, "Parent Flock 1", "hParentFlock1", ENTITY_MEMBER_OFFSET(C, hParentFlock1),
         int(sizeof(CEntityHandle<CActor>))},
        {P::eDataActorHandle, "Parent Flock 2", "hParentFlock2", ENTITY_MEMBER_OFFSET(C, hParentFlock2),
         int(sizeof(CEntityHandle<CActor>))},
        {P::eDataFloat, "Influence Radius", "mInfluenceRadius", ENTITY_MEMBER_OFFSET(C, mInfluenceRadius), 4},
        {P::eDataFloat, "Ignore Radius", "mIgnoreRadius", ENTITY_MEMBER_OFFSET(C, mIgnoreRadius), 4},
        {P::eDataFloat, "Influence Strength", "mInfluenceStrength", ENTITY_MEMBER_OFFSET(C, mInfluenceStrength), 4},
        {P::eDataBool, "Attractor Active?", "mAttractorActive", ENTITY_MEMBER_OFFSET(C, mAttractorActive), 1},
    };
    addPropertyRows(registryEntry, rows, int(sizeof(rows) / sizeof(rows[0])));
}

CEntity* VelbinFlockManipulator::CreateFunc() {
    return new (std::nothrow) VelbinFlockManipulator;
}

// Turns the level's handles into flock pointers once, so process has no lookup or type check to
// do. Empty handles are passed over silently, and having no flock at all is not an error.
bool VelbinFlockManipulator::setup(String& error, CStrList& warnings) {
    if (!VelbinActor::setup(error, warnings)) {
        return false;
    }
    actorFlags = kFlockActorFlags;
    // The attractor has no model, so it gets a fixed box 10 units wide around its position,
    // whatever its influence radius.
    setBoundingBox(CBoundingBox3D(CVector(-5.0f, -5.0f, -5.0f), CVector(5.0f, 5.0f, 5.0f)));
    // Starting from zero lets set-up run again without appending to an old list.
    mNumFlocks = 0;
    // Two handles fill at most kMaxFlocks entries, so the append below cannot overrun. Adding a
    // third handle means raising that constant as well.
    for (CEntityHandle<CActor>* handle : {&hParentFlock1, &hParentFlock2}) {
        CActor* actor = static_cast<CActor*>(handle->ptr());
        if (!actor) {
            continue;
        }
        // Only a flock has boids to pull.
        if (!CEntity::cast(actor, VelbinFlock::registryEntry.nameHash)) {
            debugPrintf("VelbinFlockManipulator %s: %s is no VelbinFlock\n", getName(), actor->getName());
            continue;
        }
        // The cast is unchecked, so it depends on the class test above. If both handles name one
        // flock, it is stored twice and simply receives the same settings twice.
        mFlocks[mNumFlocks++] = static_cast<VelbinFlock*>(actor);
    }
    mSetupDone = true;
    return true;
}

// Sends the settings anew each frame, so moving the actor or changing a value takes effect at the
// flock's next step. The inactive state is sent as well; skipping the call would leave the last
// active attractor pulling. Before set-up the list is empty and the loop does nothing.
void VelbinFlockManipulator::process(float dt) {
    mTime += dt;
    for (int i = 0; i < mNumFlocks; ++i) {
        mFlocks[i]->mFlock.setSuperAttractor(mAttractorActive, pos, mInfluenceRadius, mInfluenceStrength,
                                             mIgnoreRadius);
    }
}

// Closes the gap in place and keeps the order: with flocks A and B, removing A leaves B in slot 0,
// null in slot 1 and a count of 1. The write index never passes the read index, so no entry is
// overwritten before it is read. A flock that stayed listed would be a dangling pointer at the
// next process call.
void VelbinFlockManipulator::aboutToRemoveActor(CActor* actor) {
    int kept = 0;
    for (int i = 0; i < mNumFlocks; ++i) {
        if (mFlocks[i] != actor) {
            mFlocks[kept++] = mFlocks[i];
        }
    }
    // Clears the vacated tail so that no pointer to the departing flock remains, even beyond the
    // count.
    for (int i = kept; i < mNumFlocks; ++i) {
        mFlocks[i] = nullptr;
    }
    mNumFlocks = kept;
}
