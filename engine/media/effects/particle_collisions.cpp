// Particle collision modules (see particle_collisions.h).
#include "engine/media/effects/particle_collisions.h"

#include "engine/collision/collide_main.h"
#include "engine/collision/level_query.h"
#include "engine/files/stream/little_endian_read.h"
#include "engine/media/effects/constant_variables.h"
#include "engine/media/effects/effect.h"
#include "engine/media/effects/effect_body_read.h"
#include "engine/media/effects/effect_instance.h"
#include "engine/media/effects/flarion.h"

#include <cmath>

namespace {

// Contact effects run on by themselves: their handles are not kept.
void startContactEffect(const DynamicString& name, CEffectInstance* instance, const CVector& position,
                        const CMatrix& orientation) {
    // The effect joins the instance's own group. The handle is needed only for the two calls
    // below, which place and turn the effect; nothing here moves or stops it afterwards.
    const int handle = gFlarion->startEffect(name, instance->mGroup, true);
    gFlarion->setEffectPosition(handle, position);
    gFlarion->setEffectOrientation(handle, orientation);
}

// The level set's answer; none without a level set.
bool queryLevel(CCollisionInfo& query) {
    return levelCollisionDetection(query);
}

// The last result of a query that hit; null when it recorded none.
const SCollisionResult* lastResult(const CCollisionInfo& query) {
    return query.resultList && query.resultCount > 0 ? &query.resultList[query.resultCount - 1] : nullptr;
}

} // namespace

// ---- Bounce ---------------------------------------------------------------------------------

SParticleBounce::SParticleBounce()
    : mSeparateBounce(false), mBounce(&kFlarionConstantOneFloat), mNormalBounce(&kFlarionConstantOneFloat),
      mTangentBounce(&kFlarionConstantOneFloat) {}

// n is the velocity's part along the surface normal and t the rest, both in one space; the result
// is in that space too. With n = (0, 0, -4), t = (3, 0, 0) and a single factor of 0.5 the result
// is (1.5, 0, 2). With separate factors of 0.5 normal and 1 tangent it is (3, 0, 2).
CVector SParticleBounce::reflect(const CVector& n, const CVector& t, CEffectInstance* instance) const {
    // The age is the effect instance's, not the particle's, so particles that touch in the same
    // pass look up the factors at the same age.
    const float age = instance->mAge;
    // A reflected part scaled by a negative factor would push into the surface: it stops there.
    if (mSeparateBounce) {
        const float normal = mNormalBounce->get(age, instance);
        // Only the normal factor has a floor of 0. A negative tangent factor goes through and
        // turns the slide around.
        return t * mTangentBounce->get(age, instance) - n * (normal > 0.0f ? normal : 0.0f);
    }
    // Here one factor scales both parts, so 0 or below stops the particle altogether, its slide
    // included.
    const float e = mBounce->get(age, instance);
    return (t - n) * (e > 0.0f ? e : 0.0f);
}

bool SParticleBounce::loadBinary(CEffect* effect, CInStream& stream) {
    // All three variables are in the stream whichever way the flag is set, so all are read to keep
    // the next field aligned. The first failed read ends the chain and leaves the later members as
    // they were.
    return readEffectFlag(stream, &mSeparateBounce) && effect->readAndAssignVariableBinary(&mBounce, stream) &&
           effect->readAndAssignVariableBinary(&mNormalBounce, stream) &&
           effect->readAndAssignVariableBinary(&mTangentBounce, stream);
}

void SParticleBounce::removeVariablePointer(CFlarionVariable* variable) {
    // The fallback is the constant the constructor also sets. reflect calls through these pointers
    // without a null test, so each must go on pointing at a variable.
    dropFlarionVariable<CFloatBase>(mBounce, variable, &kFlarionConstantOneFloat);
    dropFlarionVariable<CFloatBase>(mNormalBounce, variable, &kFlarionConstantOneFloat);
    dropFlarionVariable<CFloatBase>(mTangentBounce, variable, &kFlarionConstantOneFloat);
}

// ---- Plane ----------------------------------------------------------------------------------

CCollisionPlaneModule::CCollisionPlaneModule() : mUseGroundPlane(false), mGroundOffset(0.0f), mKillOnContact(false) {
    // The contact pass reads and writes both attributes through the owner's offsets, so the module
    // has to ask for them here.
    mAttribMask = attribBit(eParticleAttribPosition) | attribBit(eParticleAttribVelocity);
    // Bounces and contact effects belong to the pass after movement, removals to the death pass.
    mProcessFlags = eParticleProcessPostMove | eParticleProcessDeath;
    mModuleFlags = 0x02;
}

int CCollisionPlaneModule::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}

void CCollisionPlaneModule::cache() {
    CParticleSystemModule::cache();
    gFlarion->cacheEffectUngracefully(mContactEffectName);
}

bool CCollisionPlaneModule::setupInstance(CEffectInstance* instance) {
    // The memory is only cast to the record type and no constructor runs on it, so every field is
    // set by hand below.
    auto* record =
        static_cast<SCollisionPlaneInstance*>(instance->allocInstanceMemory(int(sizeof(SCollisionPlaneInstance))));
    // Stored before the test, so a failed allocation leaves null in the slot. The other methods
    // that read the slot check for that.
    instance->mModuleData[mIndex] = record;
    if (!record) {
        return false;
    }
    record->mValid = false;
    record->mParentToLocal = kXFormIdentity;
    record->mLocalToParent = kXFormIdentity;
    // Nowhere an instance can be: the first frame always looks for the ground.
    record->mLastPosition = kMaxVector;
    return true;
}

int CCollisionPlaneModule::getInstanceMemoryUsed(CEffectInstance* instance) {
    return instance->mModuleData[mIndex] ? int(sizeof(SCollisionPlaneInstance)) : 0;
}

bool CCollisionPlaneModule::loadBinary(CInStream& stream) {
    return CFlarionModule::loadBinary(stream) && readEffectFlag(stream, &mUseGroundPlane) &&
           readLittleEndianFloat(stream, &mGroundOffset) && readEffectFlag(stream, &mKillOnContact) &&
           mBounce.loadBinary(mEffect, stream) && readEffectName(stream, &mContactEffectName);
}

void CCollisionPlaneModule::removeVariablePointer(CFlarionVariable* variable) {
    mBounce.removeVariablePointer(variable);
}

void CCollisionPlaneModule::copyFrom(const CFlarionModule& other) {
    CParticleSystemModule::copyFrom(other);
    // The cast is unchecked: the caller must pass a module of this same type.
    const auto& from = static_cast<const CCollisionPlaneModule&>(other);
    mUseGroundPlane = from.mUseGroundPlane;
    mGroundOffset = from.mGroundOffset;
    mKillOnContact = from.mKillOnContact;
    // This copies the variable pointers, not the variables, so both modules then refer to the same
    // ones.
    mBounce = from.mBounce;
    mContactEffectName = from.mContactEffectName;
}

void CCollisionPlaneModule::findGround(CEffectInstance* instance, SCollisionPlaneInstance* record) {
    const CVector& at = instance->mPosition;
    if (at.x == record->mLastPosition.x && at.y == record->mLastPosition.y && at.z == record->mLastPosition.z) {
        return; // not moved: the plane found last stands
    }
    // Noted before the query, so a search that finds nothing is not repeated either until the
    // instance moves.
    record->mLastPosition = at;
    // Starting above the instance lets the ray find ground that the instance has sunk into by less
    // than the rise. For an instance at y = 10 the ray runs from 12 down to -88, so it reaches 98
    // feet below the instance.
    const CVector start(at.x, at.y + kGroundProbeRise, at.z);
    const CVector down(0.0f, -kGroundProbeDepth, 0.0f);
    CCollisionInfo query;
    query.setupRay(start, start + down);
    query.purpose = kGroundProbePurpose;
    query.ignoreAllActors();
    // A hit that recorded no result counts as no ground, because the normal is read from the
    // result.
    const SCollisionResult* result = queryLevel(query) ? lastResult(query) : nullptr;
    if (!result) {
        record->mValid = false;
        return;
    }
    // nearestT is the fraction of the ray covered at the hit: from y = 12, a value of 0.12 gives y
    // = 0.
    CVector point = start + down * query.nearestT;
    CVector normal = result->normal;
    // The plane needs a unit normal, tested here by its squared length. Writing the test as a
    // negated "less than" also sends a NaN normal to the upright fallback.
    if (!(std::fabs(normal * normal - 1.0f) < 0.001f)) {
        normal = kUnitVectorY;
    }
    // The offset follows the normal, so on a slope the plane shifts at right angles to the
    // surface, not straight up.
    point += normal * mGroundOffset;
    // Both directions are built once per search, so the passes need no inversion. Point becomes
    // the plane's origin and the normal its +z axis.
    record->mParentToLocal.setupParentToLocal(point, normal);
    record->mLocalToParent.setupLocalToParent(point, normal);
    record->mValid = true;
}

bool CCollisionPlaneModule::getPlane(CEffectInstance* instance, const CXForm** worldToPlane,
                                     const CXForm** planeToWorld) {
    // The outputs point into the instance's record or frame and are not copies. They are written
    // only when the result is true, so callers must test it first.
    if (mUseGroundPlane) {
        const auto* record = static_cast<const SCollisionPlaneInstance*>(instance->mModuleData[mIndex]);
        if (!record || !record->mValid) {
            return false;
        }
        *worldToPlane = &record->mParentToLocal;
        *planeToWorld = &record->mLocalToParent;
        return true;
    }
    // This is the module's own frame, which defines the plane; the particles are in the owning
    // system's frame, fetched separately by the callers.
    const SQfxFrameInstance& frame = instance->getFrameInstanceOrWorld(this);
    *worldToPlane = &frame.mParentToLocal;
    *planeToWorld = &frame.mLocalToParent;
    return true;
}

void CCollisionPlaneModule::processParticles(CEffectInstance* instance, SParticleSystemInstance* block, float*,
                                             char* records) {
    // The search has to come before the early return below: the death pass uses the plane found
    // here and does not search for itself.
    if (mUseGroundPlane) {
        if (auto* record = static_cast<SCollisionPlaneInstance*>(instance->mModuleData[mIndex])) {
            findGround(instance, record);
        }
    }
    const bool named = !mContactEffectName.isEmpty();
    if (mKillOnContact && !named) {
        return; // the death pass removes them
    }
    const CXForm* toPlane = nullptr;
    const CXForm* fromPlane = nullptr;
    if (!getPlane(instance, &toPlane, &fromPlane)) {
        return;
    }
    CMatrix planeRotation;
    // One plane serves the whole block, so every contact effect started in this pass gets the same
    // orientation.
    fromPlane->extractDirMatrix_L2P(&planeRotation);
    CParticleSystem* owner = system();
    const SQfxFrameInstance& frame = instance->getFrameInstanceOrWorld(owner);
    const int32_t position = owner->mAttribOffset[eParticleAttribPosition];
    const int32_t velocity = owner->mAttribOffset[eParticleAttribVelocity];
    // Contact effects may grow the manager's lists but never this block: the count holds.
    for (int p = 0; p < block->mCount; ++p) {
        char* particle = records + p * owner->mParticleSize;
        CVector& pos = *particleField<CVector>(particle, position);
        // System space to world, then world to plane space, where z is the signed distance from
        // the plane.
        CVector onPlane = (pos * frame.mLocalToParent) * *toPlane;
        if (onPlane.z > 0.0f) {
            continue;
        }
        // The contact is the nearest point on the plane, not where the path crossed it: (4, 1,
        // -0.3) becomes (4, 1, 0).
        onPlane.z = 0.0f;
        const CVector contact = onPlane * *fromPlane;
        if (named) {
            startContactEffect(mContactEffectName, instance, contact, planeRotation);
        }
        // The position stays as it is, so the death pass still sees this particle on or behind the
        // plane.
        if (mKillOnContact) {
            continue; // removed in the death pass
        }
        pos = contact * frame.mParentToLocal;
        CVector& vel = *particleField<CVector>(particle, velocity);
        // Velocities are only rotated between the spaces; a full transform would add the frames'
        // offsets to them.
        const CVector v = toPlane->rotate(frame.mLocalToParent.rotate(vel));
        // In plane space the normal is +z, so z alone is the normal part, and x and y are the
        // tangential part.
        const CVector reflected = mBounce.reflect(CVector(0.0f, 0.0f, v.z), CVector(v.x, v.y, 0.0f), instance);
        vel = frame.mParentToLocal.rotate(fromPlane->rotate(reflected));
    }
}

void CCollisionPlaneModule::processDeath(CEffectInstance* instance, SParticleSystemInstance* block, char* records) {
    const CXForm* toPlane = nullptr;
    const CXForm* fromPlane = nullptr;
    if (!mKillOnContact || !getPlane(instance, &toPlane, &fromPlane)) {
        return;
    }
    CParticleSystem* owner = system();
    const CXForm& systemToWorld = instance->getFrameInstanceOrWorld(owner).mLocalToParent;
    const int32_t position = owner->mAttribOffset[eParticleAttribPosition];
    char* particle = records;
    // Careful: a removal fills this record with another, so the walk looks at it again.
    while (particle < block->records() + block->mCount * owner->mParticleSize) {
        const CVector onPlane = (*particleField<CVector>(particle, position) * systemToWorld) * *toPlane;
        // This is the exact complement of the test in processParticles, so a particle exactly on
        // the plane counts as a contact in both passes.
        if (onPlane.z <= 0.0f) {
            owner->removeParticle(instance, block, particle);
        } else {
            // Only a survivor moves the walk on. The loop condition reads mCount again on every
            // turn, so the end comes down with each removal.
            particle += owner->mParticleSize;
        }
    }
}

// ---- World collision ------------------------------------------------------------------------

CCollisionModule::CCollisionModule() : mKillOnContact(false) {
    // The previous position is the start of the sweep and the initial size its fallback radius.
    // The current size is not asked for, and sweep uses it only when the system carries it.
    mAttribMask = attribBit(eParticleAttribPosition) | attribBit(eParticleAttribVelocity) |
                  attribBit(eParticleAttribInitialSize) | attribBit(eParticleAttribPreviousPosition);
    mProcessFlags = eParticleProcessPostMove | eParticleProcessDeath;
}

int CCollisionModule::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}

void CCollisionModule::cache() {
    CParticleSystemModule::cache();
    gFlarion->cacheEffectUngracefully(mContactEffectName);
}

bool CCollisionModule::setupInstance(CEffectInstance* instance) {
    auto* record =
        static_cast<SCollisionModuleInstance*>(instance->allocInstanceMemory(int(sizeof(SCollisionModuleInstance))));
    instance->mModuleData[mIndex] = record;
    if (!record) {
        return false;
    }
    // Null hooks are skipped at every call. A caller that wants them fills the record after this
    // setup, and mUser is handed to both unchanged.
    record->mHitHook = nullptr;
    record->mQueryHook = nullptr;
    record->mUser = nullptr;
    return true;
}

int CCollisionModule::getInstanceMemoryUsed(CEffectInstance* instance) {
    return instance->mModuleData[mIndex] ? int(sizeof(SCollisionModuleInstance)) : 0;
}

bool CCollisionModule::loadBinary(CInStream& stream) {
    return CFlarionModule::loadBinary(stream) && readEffectName(stream, &mName) &&
           readEffectFlag(stream, &mKillOnContact) && mBounce.loadBinary(mEffect, stream) &&
           readEffectName(stream, &mContactEffectName);
}

void CCollisionModule::removeVariablePointer(CFlarionVariable* variable) {
    mBounce.removeVariablePointer(variable);
}

void CCollisionModule::copyFrom(const CFlarionModule& other) {
    CParticleSystemModule::copyFrom(other);
    const auto& from = static_cast<const CCollisionModule&>(other);
    mKillOnContact = from.mKillOnContact;
    mBounce = from.mBounce;
    mContactEffectName = from.mContactEffectName;
}

bool CCollisionModule::sweep(CEffectInstance* instance, char* particle, const CXForm& systemToWorld,
                             CCollisionInfo& query, CVector* p0, CVector* p1) {
    CParticleSystem* owner = system();
    *p1 = *particleField<CVector>(particle, owner->mAttribOffset[eParticleAttribPosition]) * systemToWorld;
    *p0 = *particleField<CVector>(particle, owner->mAttribOffset[eParticleAttribPreviousPosition]) * systemToWorld;
    const int32_t current = owner->mAttribOffset[eParticleAttribCurrentSize];
    // A negative offset means the particle records do not hold the current size.
    const int32_t size = current >= 0 ? current : owner->mAttribOffset[eParticleAttribInitialSize];
    const CVector& s = *particleField<CVector>(particle, size);
    // A particle that did not move still sweeps, over no distance.
    query.setupMovingSphere(*p0, (s.x + s.y) * 0.5f, *p1 - *p0);
    const auto* hooks = static_cast<const SCollisionModuleInstance*>(instance->mModuleData[mIndex]);
    // The hook comes after the sphere is set up and before the level is asked, so whatever it
    // changes in the query takes effect.
    if (hooks && hooks->mQueryHook) {
        hooks->mQueryHook(query, hooks->mUser);
    }
    return queryLevel(query);
}

void CCollisionModule::processParticles(CEffectInstance* instance, SParticleSystemInstance* block, float*,
                                        char* records) {
    const bool named = !mContactEffectName.isEmpty();
    if (mKillOnContact && !named) {
        return; // the death pass removes them
    }
    CParticleSystem* owner = system();
    const SQfxFrameInstance& frame = instance->getFrameInstanceOrWorld(owner);
    const auto* hooks = static_cast<const SCollisionModuleInstance*>(instance->mModuleData[mIndex]);
    const int32_t position = owner->mAttribOffset[eParticleAttribPosition];
    const int32_t velocity = owner->mAttribOffset[eParticleAttribVelocity];
    CCollisionInfo query;
    for (int p = 0; p < block->mCount; ++p) {
        char* particle = records + p * owner->mParticleSize;
        CVector p0, p1;
        const bool hit = sweep(instance, particle, frame.mLocalToParent, query, &p0, &p1);
        // The contact needs the recorded point and normal, so a hit without a result is passed
        // over here.
        const SCollisionResult* result = hit ? lastResult(query) : nullptr;
        if (result) {
            if (named) {
                CMatrix facing;
                // Unlike the plane module's effects, each of these faces along the normal of its
                // own contact.
                facing.setupToLookInDirection(result->normal);
                startContactEffect(mContactEffectName, instance, result->point, facing);
            }
            // The particle goes to the sphere's centre at the moment of contact, not to the
            // surface point where the effect starts. From y = 5 to y = 1 with nearestT 0.5 it is
            // put at y = 3, and the rest of the step is dropped.
            if (!mKillOnContact) {
                // On from the contact point with the reflected velocity in the next frame.
                *particleField<CVector>(particle, position) = (p0 + (p1 - p0) * query.nearestT) * frame.mParentToLocal;
                // Bringing the normal into system space saves carrying the velocity out to the
                // world and back.
                const CVector n = frame.mParentToLocal.rotate(result->normal);
                CVector& v = *particleField<CVector>(particle, velocity);
                // The projection relies on a normal of unit length. With v = (3, -4, 0) and n =
                // (0, 1, 0) the normal part is (0, -4, 0) and the tangential part (3, 0, 0); a
                // bounce of 1 then gives (3, 4, 0).
                const CVector normalPart = n * (v * n);
                v = mBounce.reflect(normalPart, v - normalPart, instance);
            }
            // The hook runs after the bounce but before the reset below, so it still sees the full
            // results of the query.
            if (hooks && hooks->mHitHook) {
                hooks->mHitHook(query, hooks->mUser);
            }
        }
        // One query object serves the whole block, and without this reset one particle's results
        // would carry over to the next. It has to stay last, since result points into the query's
        // list.
        query.setDefaults();
    }
}

void CCollisionModule::processDeath(CEffectInstance* instance, SParticleSystemInstance* block, char* records) {
    if (!mKillOnContact) {
        return;
    }
    CParticleSystem* owner = system();
    const CXForm& systemToWorld = instance->getFrameInstanceOrWorld(owner).mLocalToParent;
    const auto* hooks = static_cast<const SCollisionModuleInstance*>(instance->mModuleData[mIndex]);
    CCollisionInfo query;
    char* particle = records;
    // Careful: a removal fills this record with another, so the walk looks at it again.
    while (particle < block->records() + block->mCount * owner->mParticleSize) {
        CVector p0, p1;
        // The hit alone decides here, as a removal needs neither a contact point nor a normal.
        const bool hit = sweep(instance, particle, systemToWorld, query, &p0, &p1);
        if (hit && hooks && hooks->mHitHook) {
            hooks->mHitHook(query, hooks->mUser);
        }
        query.setDefaults();
        // The outcome was kept in a local because the query has already been reset by now.
        if (hit) {
            owner->removeParticle(instance, block, particle);
        } else {
            particle += owner->mParticleSize;
        }
    }
}
