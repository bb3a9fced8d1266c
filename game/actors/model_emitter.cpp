// The model emitter (see model_emitter.h).
#include "game/actors/model_emitter.h"

#include "engine/game/game_base.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/random.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/media/effects/flarion.h"
#include "engine/physics/physics.h"
#include "engine/render/model.h"
#include "engine/scene/display_list.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "game/actors/thrown_hammer_hits.h"
#include "game/core/level_helpers.h"
#include "game/core/nettable_pool.h"
#include "game/screens/stat_counters.h"

#include <new>

namespace {

const CVector kGravityWithoutAWorld(0.0f, -32.0f, 0.0f); // feet per second squared

constexpr unsigned kEmitterActorFlags = 0x109;
constexpr int kNetCaughtEvent = 75;
constexpr int kHitScore = 50;
// The power applied to a random turn to get a particle's spin per second: a turn of 30 degrees
// becomes 120 degrees a second.
constexpr float kSpinPower = 4.0f;

// The emitter's effects sort with the bias it was given.
void ModelEmitterEffectSetupChainCallback(CDisplayList&, CDisplayListNode* node, void* data) {
    if (node && data) {
        // The bias is read from the emitter on each call, so a change to the property also reaches
        // effects already playing.
        node->sortBias = static_cast<const VelbinModelEmitter*>(data)->mParticleEffectsBias;
    }
}

bool hasText(const String& s) {
    return static_cast<const char*>(s)[0] != '\0';
}

// Takes a random direction and returns the orientation that faces it. spawnParticle uses it for
// the starting pose and, separately, for the spin.
CQuat randomTurn() {
    return euler2quat_L2P(delta2Orient(randomDirectionVector()));
}

} // namespace

// void activate()
void VelbinModelEmitter_activate_proxy(void* block) {
    // A null receiver makes the native do nothing.
    if (auto* e = static_cast<VelbinModelEmitter*>(
            kelvoArgReceiver(block, 0, int(sizeof(VelbinModelEmitter)), "VelbinModelEmitter", "activate"))) {
        e->activate();
    }
}

// void deactivate()
void VelbinModelEmitter_deactivate_proxy(void* block) {
    if (auto* e = static_cast<VelbinModelEmitter*>(
            kelvoArgReceiver(block, 0, int(sizeof(VelbinModelEmitter)), "VelbinModelEmitter", "deactivate"))) {
        e->deactivate();
    }
}

ENTITY_CLASS_RECORD(VelbinModelEmitter, VelbinActor, &VelbinModelEmitter::CreateFunc, nullptr, 1,
                    int(sizeof(VelbinModelEmitter)));

void VelbinModelEmitter::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    typedef VelbinModelEmitter C;
    CEntityClassType& c = registryEntry;
    // The first row stands for the whole table: once it is found the rows are in place and are not
    // added again.
    if (!c.findProperty("mIsActive")) {
        const int vec = int(sizeof(CVector));
        const int str = int(sizeof(String));
        c.add(P::eDataBool, "Start activated?", "mIsActive", ENTITY_MEMBER_OFFSET(C, mIsActive), true, 1);
        c.add(P::eDataInt, "Max number of models", "mMaxNumberOfModels", ENTITY_MEMBER_OFFSET(C, mMaxNumberOfModels),
              true, 4);
        c.add(P::eDataBool, "Continuous stream?", "mIsContinuousStream", ENTITY_MEMBER_OFFSET(C, mIsContinuousStream),
              true, 1);
        c.add(P::eDataInt, "Max spawned per frame", "mMaxSpawnedPerFrame", ENTITY_MEMBER_OFFSET(C, mMaxSpawnedPerFrame),
              true, 4);
        c.add(P::eDataFloat, "Min spawn time (seconds)", "mMinSpawnTimeInSeconds",
              ENTITY_MEMBER_OFFSET(C, mMinSpawnTimeInSeconds), true, 4);
        c.add(P::eDataFloat, "Max spawn time (seconds)", "mMaxSpawnTimeInSeconds",
              ENTITY_MEMBER_OFFSET(C, mMaxSpawnTimeInSeconds), true, 4);
        c.add(P::eDataVector, "Size", "mSize", ENTITY_MEMBER_OFFSET(C, mSize), true, vec);
        c.add(P::eDataVector, "Min initial velocity", "mMinInitialVelocity",
              ENTITY_MEMBER_OFFSET(C, mMinInitialVelocity), true, vec);
        c.add(P::eDataVector, "Max initial velocity", "mMaxInitialVelocity",
              ENTITY_MEMBER_OFFSET(C, mMaxInitialVelocity), true, vec);
        c.add(P::eDataVector, "Gravity", "mGravity", ENTITY_MEMBER_OFFSET(C, mGravity), true, vec);
        c.add(P::eDataBool, "Relative Gravity?", "mIsGravityRelative", ENTITY_MEMBER_OFFSET(C, mIsGravityRelative),
              true, 1);
        c.add(P::eDataFloat, "Min lifetime (seconds)", "mMinLifetimeInSeconds",
              ENTITY_MEMBER_OFFSET(C, mMinLifetimeInSeconds), true, 4);
        c.add(P::eDataFloat, "Max lifetime (seconds)", "mMaxLifetimeInSeconds",
              ENTITY_MEMBER_OFFSET(C, mMaxLifetimeInSeconds), true, 4);
        c.add(P::eDataBool, "Are models nettable?", "mIsNettable", ENTITY_MEMBER_OFFSET(C, mIsNettable), true, 1);
        c.add(P::eDataBool, "Are models hammerable?", "mIsHammerable", ENTITY_MEMBER_OFFSET(C, mIsHammerable), true, 1);
        c.add(P::eDataBool, "Nettable mines?", "mIsAirMine", ENTITY_MEMBER_OFFSET(C, mIsAirMine), true, 1);
        c.add(P::eDataUnsigned, "Who can catch me?", "mControllersWhoCanNetMe",
              ENTITY_MEMBER_OFFSET(C, mControllersWhoCanNetMe), true, 4);
        c.add(P::eDataFloat, "Max Nettable Distance", "mMaxNettableDistance",
              ENTITY_MEMBER_OFFSET(C, mMaxNettableDistance), true, 4);
        c.add(P::eDataFloat, "Particle Effects Bias", "mParticleEffectsBias",
              ENTITY_MEMBER_OFFSET(C, mParticleEffectsBias), true, 4);
        c.add(P::eDataString, "Death Effect", "mDeathEffectName", ENTITY_MEMBER_OFFSET(C, mDeathEffectName), true, str);
        c.add(P::eDataString, "Hammered Effect", "mHammeredEffectName", ENTITY_MEMBER_OFFSET(C, mHammeredEffectName),
              true, str);
        c.add(P::eDataString, "Netted Effect", "mNettedEffectName", ENTITY_MEMBER_OFFSET(C, mNettedEffectName), true,
              str);
        // Two rows carry the label "Model" but fill different members. mUseAnimatedModel decides
        // which of them set-up caches and the particles use.
        c.add(P::eDataModelInstance, "Model", "mStaticModelInstance", ENTITY_MEMBER_OFFSET(C, mStaticModelInstance),
              true, int(sizeof(CModelInstance)));
        c.add(P::eDataDFMInstance, "Model", "mAnimatedModelInstance", ENTITY_MEMBER_OFFSET(C, mAnimatedModelInstance),
              true, int(sizeof(CDeformableModelInstance)));
        c.add(P::eDataBool, "Use Animated Model", "mUseAnimatedModel", ENTITY_MEMBER_OFFSET(C, mUseAnimatedModel), true,
              1);
        c.add(P::eDataActorHandle, "Attractor", "mAttractor", ENTITY_MEMBER_OFFSET(C, mAttractor), true,
              int(sizeof(CEntityHandle<CActor>)));
        c.add(P::eDataFloat, "Attractor Strength", "mAttractorStrength", ENTITY_MEMBER_OFFSET(C, mAttractorStrength),
              true, 4);
    }
    static const SKelvoNativeEntry kNatives[] = {
        {"void activate()", VelbinModelEmitter_activate_proxy},
        {"void deactivate()", VelbinModelEmitter_deactivate_proxy},
    };
    // Natives go into a running machine once; registering the class again adds no second copy.
    if (KelvoVirtualMachine::isInitialized() &&
        !KelvoVirtualMachine::findExport("void VelbinModelEmitter::activate{@VelbinModelEmitter}()")) {
        kelvoExportNatives("VelbinModelEmitter", kNatives);
    }
}

CEntity* VelbinModelEmitter::CreateFunc() {
    return new (std::nothrow) VelbinModelEmitter;
}

VelbinModelEmitter::VelbinModelEmitter() {
    resetVars();
}

// Only names that were really cached stand in the mCached members, so each is released once. The
// effects system may already be gone at this point, hence the test on gFlarion.
VelbinModelEmitter::~VelbinModelEmitter() {
    for (DynamicString* cached : {&mCachedDeathEffectName, &mCachedHammeredEffectName, &mCachedNettedEffectName}) {
        if (hasText(*cached) && gFlarion) {
            gFlarion->uncacheEffect(*cached);
        }
    }
    deleteParticles();
    mAttractor = CEntityHandle<CActor>();
}

// Gives each editable property its default. The constructor runs it, so values loaded from a level
// must be applied afterwards.
void VelbinModelEmitter::resetVars() {
    mIsActive = true;
    mMaxNumberOfModels = 10;
    mIsContinuousStream = false;
    mMaxSpawnedPerFrame = 1;
    mMinSpawnTimeInSeconds = 1.0f;
    mMaxSpawnTimeInSeconds = 2.0f;
    mSize = CVector(1.0f, 1.0f, 1.0f);
    mMinInitialVelocity = CVector(-1.0f, -1.0f, -1.0f);
    mMaxInitialVelocity = CVector(1.0f, 1.0f, 1.0f);
    // Built before the level's world exists (or with none), it takes the gravity a world starts with.
    mGravity = gPhysics && gPhysics->mWorld ? gPhysics->getGravityVector() : kGravityWithoutAWorld;
    mIsGravityRelative = false;
    mMinLifetimeInSeconds = 1.0f;
    mMaxLifetimeInSeconds = 2.0f;
    mIsNettable = false;
    mIsHammerable = false;
    mIsAirMine = false;
    mControllersWhoCanNetMe = 0xFFFF;
    mMaxNettableDistance = -1.0f;
    mParticleEffectsBias = 0.0f;
    mDeathEffectName = "";
    mHammeredEffectName = "";
    mNettedEffectName = "";
    mStaticModelInstance.setModelName("placeholder.smf");
    mAnimatedModelInstance.setModelName("placeholder.dfm");
    mUseAnimatedModel = false;
    mAttractor = CEntityHandle<CActor>();
    mAttractorStrength = 1.0f;
}

// The list holds plain pointers that the emitter owns. Emptying it afterwards keeps the deleted
// particles from being reached again.
void VelbinModelEmitter::deleteParticles() {
    for (int i = 0; i < mParticles.mCount; ++i) {
        delete mParticles[i];
    }
    mParticles.n(0);
}

// Swaps one cached effect for another. The old one is released first, and the new name is stored
// only if caching worked, so running set-up again or failing to cache never leads to releasing an
// effect that was not taken. The caller must have checked gFlarion.
void VelbinModelEmitter::recacheEffect(DynamicString& cached, const String& wanted, String& error, CStrList& warnings) {
    if (hasText(cached)) {
        gFlarion->uncacheEffect(cached);
        cached = "";
    }
    if (hasText(wanted) && gFlarion->cacheEffect(wanted, error, warnings)) {
        cached = wanted;
    }
}

// A new random wait for each spawn, between the two times in the properties.
float VelbinModelEmitter::spawnGap() const {
    return fRand(mMinSpawnTimeInSeconds, mMaxSpawnTimeInSeconds);
}

// Checks the ranges before loading anything. It can run again on the same emitter: old particles
// are dropped and the cached effects are replaced.
bool VelbinModelEmitter::setup(String& error, CStrList& warnings) {
    if (!VelbinActor::setup(error, warnings)) {
        return false;
    }
    actorFlags = kEmitterActorFlags;
    // Tested axis by axis, since spawnParticle draws each velocity component from its own range.
    if (mMaxInitialVelocity.x < mMinInitialVelocity.x || mMaxInitialVelocity.y < mMinInitialVelocity.y ||
        mMaxInitialVelocity.z < mMinInitialVelocity.z) {
        error = "Min initial velocity element is greater than the corresponding Max initial velocity element.";
        return false;
    }
    if (mMaxLifetimeInSeconds < mMinLifetimeInSeconds) {
        error = "Min lifetime (seconds) is greater than max lifetime (seconds).";
        return false;
    }
    // Only the model in use is cached; a failure in the other one cannot stop the level. Unlike a
    // missing effect, a missing model fails the set-up.
    const bool cached = mUseAnimatedModel ? mAnimatedModelInstance.cache(error, warnings, true)
                                          : mStaticModelInstance.cache(error, warnings, true);
    if (!cached) {
        return false;
    }
    const char* modelName = mUseAnimatedModel ? mAnimatedModelInstance.mModelName : mStaticModelInstance.getModelName();
    mShapeType = GetShapeTypeForModel(modelName);
    // Particles left from an earlier set-up may belong to another model or range, so none is
    // carried over.
    deleteParticles();
    // A missing effect leaves its moment without one; the level still plays.
    if (gFlarion) {
        recacheEffect(mCachedDeathEffectName, mDeathEffectName, error, warnings);
        recacheEffect(mCachedHammeredEffectName, mHammeredEffectName, error, warnings);
        recacheEffect(mCachedNettedEffectName, mNettedEffectName, error, warnings);
    }
    // The model's name chooses the statistic that hits raise. An emitter whose models can be
    // neither hammered nor netted registers none.
    if (mIsHammerable || mIsNettable) {
        mHitStat = GetAllPlayerVelbinStatToIncIfModelIsHammeredOrNetted(modelName);
        gVelbinStatCounterCollection.includeStat(mHitStat);
    }
    // The box is centred on the emitter: a size of 4 on an axis reaches from -2 to 2, the same
    // volume in which particles appear.
    setBoundingBox(CBoundingBox3D(mSize * -0.5f, mSize * 0.5f));
    mSpawnTimer = spawnGap();
    return true;
}

// Particle positions are kept in the emitter's own space, so moving or turning the emitter carries
// its particles along. Effects need the world position from here.
CVector VelbinModelEmitter::worldPosition(const ParticleInfo& p) const {
    return pos + bodyMatrix.xformB2I(p.mPosition);
}

// Only marks the particle and starts its effect. The entry stays in the list until its lifetime
// has run out and process deletes it, so indexes stay valid for loops that call this.
void VelbinModelEmitter::destroyParticle(int index, const String& effectName) {
    ParticleInfo& p = *mParticles[index];
    p.mIsDestroyed = true;
    startParticleEffect(p, effectName);
}

// With no effect name or no effects system nothing starts. The emitter passes itself to the
// callback, which reads the sort bias from it.
void VelbinModelEmitter::startParticleEffect(const ParticleInfo& p, const String& effectName) {
    if (hasText(effectName) && gFlarion) {
        const int handle = gFlarion->startEffect(effectName, worldPosition(p));
        gFlarion->setEffectSetupDisplayListChainDataCallback(handle, ModelEmitterEffectSetupChainCallback, this);
    }
}

// An animated particle has a box of its own because each one is posed separately; static particles
// share the box of the one model instance.
const CBoundingBox3D& VelbinModelEmitter::particleBox(const ParticleInfo& p) const {
    return mUseAnimatedModel ? p.mParticleModel.getGoodBoundingBox() : mStaticModelInstance.getBoundingBox();
}

// Shared by hammer hits and net catches. The points go to the tower's local player and are left
// out without a tower; the model's statistic is raised either way.
void VelbinModelEmitter::scoreHit() {
    if (VelbinTower* tower = currentTowerInPlay()) {
        gVelbinStats.incStat(eStatScore, kHitScore, tower->getLocalPlayerIndex());
    }
    // kVelbinStatCount is one past the real statistics and serves as "none for this model".
    if (mHitStat != EVelbinStat(kVelbinStatCount)) {
        gVelbinStats.incStat(mHitStat, 1, -1);
    }
}

// Tests one particle against the thrown hammers and returns true if one hit it. `world` must be
// the particle's current world position.
bool VelbinModelEmitter::hammerParticle(int index, const CVector& world) {
    VelbinTower* tower = currentTowerInPlay();
    if (!tower) {
        return false;
    }
    ParticleInfo& p = *mParticles[index];
    CMatrix toWorld;
    // The particle's orientation is relative to the emitter, so the emitter's turn is applied on
    // top to place the box in the world.
    toWorld.fromQuatL2P(euler2quat_L2P(orient) * p.mOrientation);
    VelbinTower::ThrowingHammer* hammer = firstThrownHammerInBox(*tower, particleBox(p), world, toWorld);
    if (!hammer) {
        return false;
    }
    // The particle's own effect stands in for the hammer's break when it has one.
    hammer->destroyHammer(!hasText(mHammeredEffectName));
    scoreHit();
    destroyParticle(index, mHammeredEffectName);
    return true;
}

// Moves one particle by one step, then offers it to hammers and nets. An expired particle is only
// marked here and returns early; the deletion follows at the start of the next process call.
void VelbinModelEmitter::updateParticle(int index, float dt) {
    ParticleInfo& p = *mParticles[index];
    p.mLifetimeLeft -= dt;
    if (p.mLifetimeLeft < 0.0f) {
        destroyParticle(index, mDeathEffectName);
        return;
    }
    // Motion is worked out in the emitter's space, so world gravity is turned into it. Relative
    // gravity is used as it stands and therefore turns with the emitter.
    p.mAcceleration = mIsGravityRelative ? mGravity : bodyMatrix.xformI2B(mGravity);
    if (mAttractor.get()) {
        // The pull goes to the point stored when the particle was spawned, so it does not follow
        // an attractor that moves later; the handle only decides whether there is a pull at all.
        const CVector d = p.mAttractorPoint - p.mPosition;
        const float length = d.length();
        // At the attractor itself this is 0/0: the position below is then not valid and the
        // particle dies.
        p.mAcceleration = p.mAcceleration + d * (mAttractorStrength / (length * length * length));
    }
    // Uses the velocity from before this step. With speed 2, acceleration -32 and dt 0.1 the
    // particle moves 0.2 - 0.16 = 0.04, and only then does its speed become -1.2.
    const CVector next = p.mPosition + p.mVelocity * dt + p.mAcceleration * (0.5f * dt * dt);
    const CVector world = pos + bodyMatrix.xformB2I(next);
    // Both positions are checked before anything is stored, so a particle that leaves the valid
    // range keeps its last good position for the death effect.
    if (!isValidPosition(world) || !isValidPosition(next)) {
        destroyParticle(index, mDeathEffectName);
    } else {
        p.mPosition = next;
        p.mVelocity = p.mVelocity + p.mAcceleration * dt;
        // Raising the spin to dt gives this frame's share of it: 120 degrees a second over 0.05 s
        // is 6 degrees.
        p.mOrientation = p.mOrientation * quatPow(p.mSpin, dt);
    }
    // Hammers come before nets, so a particle smashed in this frame is not offered to the nets as
    // well.
    if (!p.mIsDestroyed && mIsHammerable) {
        hammerParticle(index, world);
    }
    if (!p.mIsDestroyed && mIsNettable) {
        const CBoundingBox3D& box = particleBox(p);
        VelbinNettableObjectsPool::Options options;
        options.mPlayerMask = mControllersWhoCanNetMe;
        options.mShape = Velbin::EShape(mShapeType);
        options.mMaxDist = mMaxNettableDistance;
        // The pool plays its own catch effect only when the emitter has no netted effect to show
        // in its place.
        options.mPlayEffect = !hasText(mNettedEffectName);
        // The shape types 0 to 4 take priority: such a model counts as a shape even when the
        // emitter is set to mines.
        const ENettableObjectTypes type = (mShapeType >= 0 && mShapeType <= 4) ? eNettableShape
                                          : mIsAirMine                         ? eNettablePenalty
                                                                               : eNettableOther;
        // Registered afresh on each update at the new position, and the returned id replaces the
        // old one. The radius is half the box's diagonal: 1.5 for a box of 2 by 2 by 1.
        p.mNettableId = gNettableObjectPool.Add(world, 0.5f * (box.max - box.min).length(), type, options);
    } else {
        // Clears the id of a destroyed or unnettable particle, so a later catch event for the old
        // id does not find it.
        p.mNettableId = -1;
    }
}

// Builds one particle in the emitter's space with random values from the property ranges and hands
// it to the list, which from then on holds the only pointer to it.
void VelbinModelEmitter::spawnParticle() {
    ParticleInfo* p = new ParticleInfo;
    p->mLifetimeLeft = fRand(mMinLifetimeInSeconds, mMaxLifetimeInSeconds);
    // Each random number gets its own variable to fix the order x, y, z. Drawn inside the
    // constructor's argument list, their order would be up to the compiler.
    const float px = fRand(-0.5f * mSize.x, 0.5f * mSize.x);
    const float py = fRand(-0.5f * mSize.y, 0.5f * mSize.y);
    const float pz = fRand(-0.5f * mSize.z, 0.5f * mSize.z);
    p->mPosition = CVector(px, py, pz);
    const float vx = fRand(mMinInitialVelocity.x, mMaxInitialVelocity.x);
    const float vy = fRand(mMinInitialVelocity.y, mMaxInitialVelocity.y);
    const float vz = fRand(mMinInitialVelocity.z, mMaxInitialVelocity.z);
    p->mVelocity = CVector(vx, vy, vz);
    p->mAcceleration = CVector(0.0f, 0.0f, 0.0f);
    p->mOrientation = randomTurn();
    p->mSpin = quatPow(randomTurn(), kSpinPower);
    p->mIsDestroyed = false;
    p->mNettableId = -1;
    if (CActor* attractor = mAttractor.get()) {
        // The attractor's position is fixed here, turned into the emitter's space like the
        // particle's own.
        p->mAttractorPoint = bodyMatrix.xformI2B(attractor->pos - pos);
    } else {
        p->mAttractorPoint = CVector(0.0f, 0.0f, 0.0f);
    }
    if (mUseAnimatedModel) {
        // Each particle has its own animated instance, so each runs its animation from its own
        // spawn time.
        p->mParticleModel.setModelName(mAnimatedModelInstance.mModelName);
        String ignored;
        CStrList ignoredWarnings;
        // A failed load is ignored: the particle still moves and can be hit, while advancing and
        // drawing check isModelLoaded first.
        if (p->mParticleModel.cache(ignored, ignoredWarnings, true)) {
            p->mParticleModel.setAnimation(1, 0.0f, -1.0f, 0);
        }
    }
    mParticles.add(p);
}

// Deletes expired particles, moves the rest, advances their animations and spawns last. A new
// particle is therefore drawn once at its starting place before it first moves. An inactive
// emitter still finishes the particles it has.
void VelbinModelEmitter::process(float dt) {
    for (int i = 0; i < mParticles.mCount;) {
        if (mParticles[i]->mLifetimeLeft < 0.0f) {
            delete mParticles[i];
            // Removal shifts the next particle into this index, so `i` advances only when nothing
            // was removed.
            mParticles.remove(i, 1);
        } else {
            ++i;
        }
    }
    for (int i = 0; i < mParticles.mCount; ++i) {
        updateParticle(i, dt);
    }
    if (mUseAnimatedModel) {
        for (int i = 0; i < mParticles.mCount; ++i) {
            CDeformableModelInstance& model = mParticles[i]->mParticleModel;
            if (model.isModelLoaded()) {
                model.advance(dt);
                model.poseToAnimation();
            }
        }
    }
    if (!mIsActive) {
        return;
    }
    // The timer may go below zero, and each spawn adds a new gap, so one long frame can owe
    // several spawns. At -0.4 with gaps of 0.25, two spawns bring it to 0.1, if the budget allows
    // two.
    mSpawnTimer -= dt;
    // The loop tests the budget against 0 only, so a negative setting means no limit per frame.
    int budget = mMaxSpawnedPerFrame;
    int replaced = 0;
    // A plain emitter waits while the list is full. A continuous stream goes on and destroys an
    // earlier particle for each new one, with `replaced` bounding how many in one call.
    while (mSpawnTimer <= 0.0f && budget != 0 && (mIsContinuousStream || mParticles.mCount < mMaxNumberOfModels) &&
           replaced <= mMaxNumberOfModels) {
        if (mParticles.mCount >= mMaxNumberOfModels) {
            // Only particles in the list can be replaced: a limit of 0 has none.
            if (replaced >= mParticles.mCount) {
                break;
            }
            destroyParticle(replaced, mDeathEffectName);
            // The destroyed entry keeps its place in the list, so the next replacement has to move
            // on to the following index.
            ++replaced;
        }
        spawnParticle();
        mSpawnTimer += spawnGap();
        --budget;
    }
    // Reached when the budget or the model limit ended the loop. The full new wait keeps a backlog
    // from bursting out later, and a full emitter waits again after a place comes free.
    if (mSpawnTimer <= 0.0f) {
        mSpawnTimer = spawnGap(); // the missed spawns are dropped
    }
}

// Handles only the event for a net catch. Its p0 holds the id that the pool gave the particle in
// updateParticle; an id that belongs to none of this emitter's particles is ignored.
void VelbinModelEmitter::doEvent(const VelbinEvent& ev) {
    if (ev.type != kNetCaughtEvent) {
        return;
    }
    for (int i = 0; i < mParticles.mCount; ++i) {
        ParticleInfo& p = *mParticles[i];
        if (p.mNettableId != ev.p0) {
            continue;
        }
        scoreHit();
        // Marked directly and not through destroyParticle, with the netted effect started at the
        // particle's last position.
        p.mIsDestroyed = true;
        startParticleEffect(p, mNettedEffectName);
        return;
    }
}

// The emitter's transform is pushed first and each particle's on top of it, which is why local
// positions can be used unchanged. Both levels must be restored, so any new early exit in the loop
// has to come before the inner push.
void VelbinModelEmitter::addToDisplayList(CDisplayList& list) {
    instance(list);
    for (int i = 0; i < mParticles.mCount; ++i) {
        ParticleInfo& p = *mParticles[i];
        // Destroyed particles can still be in the list waiting for their lifetime to end, and are
        // left out here.
        if (p.mIsDestroyed) {
            continue;
        }
        CMatrix turn;
        turn.fromQuatL2P(p.mOrientation);
        list.instance(p.mPosition, turn);
        if (mUseAnimatedModel) {
            if (p.mParticleModel.isModelLoaded()) {
                SDeformableModelRenderOptions options;
                options.setDefaults();
                p.mParticleModel.addToDisplayList(list, options);
            }
        } else if (mStaticModelInstance.getModelPtr()) {
            SModelRenderOptions options;
            options.setDefaults();
            mStaticModelInstance.addToDisplayList(list, options);
        }
        list.instanceRestore();
    }
    list.instanceRestore();
}
