// Level props (see velbin_prop.h).
#include "game/actors/velbin_prop.h"

#include "engine/actors/property_rows.h"
#include "engine/ground/math/random.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/media/effects/flarion.h"
#include "engine/render/model.h"
#include "engine/scene/display_list.h"
#include "game/actors/levelactor_classes.h"
#include "game/actors/thrown_hammer_hits.h"
#include "game/core/nettable_pool.h"
#include "game/screens/stat_counters.h"

#include <new>

namespace {

// A prop caches whichever of its two models is chosen, then each frame offers itself to the
// tower's thrown hammers and to the net pool until it dies. Hammers are found by polling in
// process, while a net catch comes back as an event carrying the id the pool gave out; both raise
// the hit statistic and end in onDeath. mIsDead shuts out further hits, and
// mCachedDestroyedEffectName records the effect that this prop holds in the cache and has to
// release.
constexpr unsigned kPropActorFlags = 9;
constexpr int kPropNetCaughtEvent = 75;
constexpr int kDiedEventArgSize = 4; // the prop
constexpr float kLongestStartTime = 10.0f;

bool propHasText(const String& s) {
    return static_cast<const char*>(s)[0] != '\0';
}

} // namespace

ENTITY_CLASS_RECORD(VelbinProp, VelbinActor, &VelbinProp::CreateFunc, nullptr, 1, int(sizeof(VelbinProp)));

void VelbinProp::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    typedef VelbinProp C;
    const SPropertyRow rows[] = {
        {P::eDataModelInstance, "Static model", "mStaticModel", ENTITY_MEMBER_OFFSET(C, mStaticModel),
         int(sizeof(CModelInstance))},
        {P::eDataDFMInstance, "Animated model", "mAnimatedModel", ENTITY_MEMBER_OFFSET(C, mAnimatedModel),
         int(sizeof(CDeformableModelInstance))},
        {P::eDataBool, "Use animated model?", "mUseAnimatedModel", ENTITY_MEMBER_OFFSET(C, mUseAnimatedModel), 1},
        {P::eDataBool, "Can be hammered?", "mCanBeHammered", ENTITY_MEMBER_OFFSET(C, mCanBeHammered), 1},
        {P::eDataBool, "Can be netted?", "mCanBeNetted", ENTITY_MEMBER_OFFSET(C, mCanBeNetted), 1},
        {P::eDataString, "Destroyed Effect Name", "mDestroyedEffectName", ENTITY_MEMBER_OFFSET(C, mDestroyedEffectName),
         int(sizeof(String))},
        {P::eDataEventCommand, "Prop has been destroyed event", "mDiedEvent", ENTITY_MEMBER_OFFSET(C, mDiedEvent),
         int(sizeof(CEventCommand))},
    };
    addPropertyRows(registryEntry, rows, int(sizeof(rows) / sizeof(rows[0])));
}

CEntity* VelbinProp::CreateFunc() {
    return new (std::nothrow) VelbinProp;
}

VelbinProp::VelbinProp() : mDiedEvent("void <actor>_died(@VelbinProp velbinPropActor)", kDiedEventArgSize) {
    mStaticModel.setModelName("placeholder.smf");
    mAnimatedModel.setModelName("placeholder.dfm");
}

VelbinProp::~VelbinProp() {
    // The cached name is filled in only after cacheEffect has succeeded, so this release matches a
    // cache the prop really holds.
    if (propHasText(mCachedDestroyedEffectName) && gFlarion) {
        gFlarion->uncacheEffect(mCachedDestroyedEffectName);
    }
}

bool VelbinProp::setup(String& error, CStrList& warnings) {
    if (!VelbinActor::setup(error, warnings)) {
        return false;
    }
    actorFlags = kPropActorFlags;
    if (mUseAnimatedModel) {
        if (!mAnimatedModel.cache(error, warnings, true)) {
            return false;
        }
        // Props of one kind stand in different poses.
        mAnimatedModel.setAnimation(1, 0.0f, -1.0f, 0);
        // fRand picks a fraction of the ten seconds, so 0.25 starts the animation 2.5 seconds in.
        // The advance and the pose come before the box is read, so that the box is taken with the
        // model at its starting pose.
        mAnimatedModel.advance(kLongestStartTime * fRand(0.0f, 1.0f));
        mAnimatedModel.poseToAnimation();
        setBoundingBox(mAnimatedModel.getGoodBoundingBox());
    } else {
        if (!mStaticModel.cache(error, warnings, true)) {
            return false;
        }
        setBoundingBox(mStaticModel.getBoundingBox());
    }
    if (!mDiedEvent.setup(error)) {
        return false;
    }
    if (gFlarion) {
        // Set-up may run again on the same prop. The effect held from before is released first,
        // because once its name is overwritten nothing else here could release it.
        if (propHasText(mCachedDestroyedEffectName)) {
            gFlarion->uncacheEffect(mCachedDestroyedEffectName);
            mCachedDestroyedEffectName = "";
        }
        // A missing effect leaves the prop to vanish without one.
        String ignored;
        if (propHasText(mDestroyedEffectName) && gFlarion->cacheEffect(mDestroyedEffectName, ignored, warnings)) {
            mCachedDestroyedEffectName = mDestroyedEffectName;
        }
    }
    if (mCanBeHammered || mCanBeNetted) {
        // The statistic is looked up by the name of the model in use, so props with the same model
        // raise the same one. A prop that cannot be hit keeps kVelbinStatCount, which raiseHitStat
        // takes as none.
        mHitStat = GetAllPlayerVelbinStatToIncIfModelIsHammeredOrNetted(
            mUseAnimatedModel ? mAnimatedModel.mModelName : mStaticModel.getModelName());
        gVelbinStatCounterCollection.includeStat(mHitStat);
    }
    return true;
}

void VelbinProp::raiseHitStat() {
    if (mHitStat != EVelbinStat(kVelbinStatCount)) {
        gVelbinStats.incStat(mHitStat, 1, -1);
    }
}

void VelbinProp::process(float dt) {
    if (mUseAnimatedModel && mAnimatedModel.isModelLoaded()) {
        setBoundingBox(mAnimatedModel.getGoodBoundingBox());
        mAnimatedModel.advance(dt);
        mAnimatedModel.poseToAnimation();
    }
    if (!mIsDead && mCanBeHammered) {
        if (VelbinTower* tower = currentTowerInPlay()) {
            if (VelbinTower::ThrowingHammer* hammer =
                    firstThrownHammerInBox(*tower, getBoundingBox(), pos, bodyMatrix)) {
                raiseHitStat();
                // The prop's own effect stands in for the hammer's break when it has one.
                hammer->destroyHammer(!propHasText(mCachedDestroyedEffectName));
                // onDeath sets mIsDead, so the net registration below is skipped in this same
                // frame.
                onDeath();
            }
        }
    }
    // An id lasts one frame: it is cleared and asked for again here, so doEvent matches a catch
    // against the latest registration alone.
    mNettableId = -1;
    if (!mIsDead && mCanBeNetted) {
        const CBoundingBox3D& box = getBoundingBox();
        // The radius is half the box's diagonal: a box of 2 by 3 by 6 has a diagonal of 7 and
        // registers with 3.5.
        mNettableId = gNettableObjectPool.Add(pos, 0.5f * (box.max - box.min).length(), eNettableOther,
                                              VelbinNettableObjectsPool::Options());
    }
}

void VelbinProp::doEvent(const VelbinEvent& ev) {
    // A dead prop's id is -1, which no catch carries.
    if (ev.type == kPropNetCaughtEvent && ev.p0 == mNettableId) {
        raiseHitStat();
        onDeath();
    }
}

// The script event is called last, so by then the prop is disabled and marked dead, its effect is
// started and its net id is cleared.
void VelbinProp::onDeath() {
    enable(false);
    mIsDead = true;
    if (propHasText(mCachedDestroyedEffectName) && gFlarion) {
        // The handle is kept so that onEnabled can end the effect if the prop is brought back.
        mDestroyedEffect = gFlarion->startEffect(mCachedDestroyedEffectName, pos, orient);
    }
    mNettableId = -1;
    callEventCommandPassingThis(mDiedEvent);
}

void VelbinProp::enableAttachedBlockingVolumes(bool on) {
    // Attached children of other classes are left as they are.
    for (CActor* child = firstAttachedChild; child; child = child->nextAttachedSibling) {
        if (CEntity::cast(child, VelbinBlockingVolume::registryEntry.nameHash)) {
            child->enable(on);
        }
    }
}

void VelbinProp::onEnabled(bool on) {
    if (!on) {
        enableAttachedBlockingVolumes(false);
    } else {
        if (gFlarion) {
            gFlarion->killEffect(mDestroyedEffect);
        }
        // Zero is the value before an effect has started, so a later enabling does not name one
        // that has already been ended.
        mDestroyedEffect = 0;
        enableAttachedBlockingVolumes(true);
    }
    VelbinActor::onEnabled(on);
}

void VelbinProp::addToDisplayList(CDisplayList& list) {
    // The placement set here is undone by instanceRestore at the end. A model that is not loaded
    // draws nothing but still falls through to that call; an early return would leave the two
    // unpaired.
    list.instance(pos, bodyMatrix);
    if (mUseAnimatedModel) {
        if (mAnimatedModel.isModelLoaded()) {
            SDeformableModelRenderOptions options;
            options.setDefaults();
            mAnimatedModel.addToDisplayList(list, options);
        }
    } else if (mStaticModel.getModelPtr()) {
        SModelRenderOptions options;
        options.setDefaults();
        mStaticModel.addToDisplayList(list, options);
    }
    list.instanceRestore();
}
