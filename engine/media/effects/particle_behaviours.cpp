// Particle behaviour modules (see particle_behaviours.h).
#include "engine/media/effects/particle_behaviours.h"

#include "engine/files/stream/little_endian_read.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/xform.h"
#include "engine/media/effects/color_variables.h"
#include "engine/media/effects/constant_variables.h"
#include "engine/media/effects/effect.h"
#include "engine/media/effects/effect_body_read.h"
#include "engine/media/effects/effect_instance.h"
#include "engine/media/effects/shape_modules.h"

#include <cmath>

namespace {

// Gives particles their starting values, changes them as they age and removes them when their time
// is up. Each constructor here names the particle attributes its module works with in mAttribMask
// and the passes it takes part in in mProcessFlags. Modules working on the same particle meet in
// its record, whose fields are found through the owning system's mAttribOffset, negative where the
// attribute is absent. Settings mostly come through pointers to effect variables, which start at
// shared constants, are replaced by loadBinary and are evaluated while particles are processed.
// The post-new orientation step can therefore build on the velocity that the new-particle step
// wrote.
ProfileTag profileTag_sizeMultiplier("CSizeMultiplierModule_processParticles");
ProfileTag profileTag_color("CColorModule_processParticles");

// A vector of the module's frame in the system's: the rotations of the module frame's
// local-to-parent and the system frame's parent-to-local transforms.
CVector moduleToSystem(CEffectInstance* instance, const CParticleSystemModule* module, const CVector& v) {
    // Goes through world space because the two frames need not be related directly. Only rotations
    // are applied, so moving either frame leaves a velocity or an acceleration unchanged.
    const CVector world = instance->getFrameInstanceOrWorld(module).mLocalToParent.rotate(v);
    return instance->getFrameInstanceOrWorld(module->mParent).mParentToLocal.rotate(world);
}

// Whether the particle is inside the module's region; true without a region. A record without a
// position stands at the system's origin.
bool inRegion(CEffectInstance* instance, const CParticleSystemModule* module, const CXForm& systemToWorld,
              char* particle, int32_t position) {
    // Tested first, so a module without a region does no position lookup or transform for its
    // particles.
    if (!module->mRegion) {
        return true;
    }
    const CVector at = position >= 0 ? *particleField<CVector>(particle, position) : CVector(0.0f, 0.0f, 0.0f);
    // The region is asked about a world-space point, so the system-space position is transformed
    // first. The cast relies on mRegion pointing at a CFlarionRegion and at no other module type.
    return static_cast<CFlarionRegion*>(module->mRegion)->containsPoint(instance, at * systemToWorld);
}

} // namespace

// ---- Initial velocity -----------------------------------------------------------------------

CInitialVelocityModule::CInitialVelocityModule() : mVelocity(&kFlarionConstantZeroVector) {
    // The mask matters to the code below: a module may use an offset unchecked only if its own
    // mask contains that attribute. Taking a bit out means adding a check where the field is used.
    mAttribMask = attribBit(eParticleAttribVelocity);
    mProcessFlags = eParticleProcessNew;
    mModuleFlags = 0x20;
}

// Counts the object alone. The variable behind mVelocity can be shared with copies of this module
// and is left out of the total.
int CInitialVelocityModule::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}

// The base part comes first in the stream, then the variable. mEffect is dereferenced as soon as
// the base has loaded, so it must be set by then; if the base fails, mVelocity keeps its earlier
// value.
bool CInitialVelocityModule::loadBinary(CInStream& stream) {
    return CFlarionModule::loadBinary(stream) && mEffect->readAndAssignVariableBinary(&mVelocity, stream);
}

// processNew calls through mVelocity without a null test, so the pointer must have something valid
// to refer to once the variable is gone. The zero vector is also what the constructor chose, and
// it adds nothing to a particle.
void CInitialVelocityModule::removeVariablePointer(CFlarionVariable* variable) {
    dropFlarionVariable<CVectorBase>(mVelocity, variable, &kFlarionConstantZeroVector);
}

// The pointer is copied and not the variable, so both modules read the same one afterwards. other
// must really be a CInitialVelocityModule, since the static_cast does not check.
void CInitialVelocityModule::copyFrom(const CFlarionModule& other) {
    CParticleSystemModule::copyFrom(other);
    mVelocity = static_cast<const CInitialVelocityModule&>(other).mVelocity;
}

void CInitialVelocityModule::processNew(CEffectInstance* instance, SParticleSystemInstance*, float, char* particle) {
    // Adds to the velocity already in the record instead of replacing it, so several such modules
    // can contribute: (1, 0, 0) and then (0, 2, 0) give (1, 2, 0). A record without a velocity is
    // skipped before the variable is evaluated.
    if (CVector* velocity = attribVector(particle, eParticleAttribVelocity)) {
        *velocity += moduleToSystem(instance, this, mVelocity->get(instance->mAge, instance));
    }
}

// ---- Initial size ---------------------------------------------------------------------------

CInitialSizeModule::CInitialSizeModule()
    : mUseAspect(true), mAspect(&kFlarionConstantOneFloat), mSizeX(&kFlarionConstantOneFloat),
      mSizeY(&kFlarionConstantOneFloat) {
    mAttribMask = attribBit(eParticleAttribInitialSize);
    mProcessFlags = eParticleProcessNew;
}

int CInitialSizeModule::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}

bool CInitialSizeModule::loadBinary(CInStream& stream) {
    // The && chain fixes the stream order as flag, aspect, x, y. It stops at the first failure,
    // and the fields after that point keep their old values. Both the aspect and y are read
    // whatever the flag says.
    return CFlarionModule::loadBinary(stream) && readEffectFlag(stream, &mUseAspect) &&
           mEffect->readAndAssignVariableBinary(&mAspect, stream) &&
           mEffect->readAndAssignVariableBinary(&mSizeX, stream) &&
           mEffect->readAndAssignVariableBinary(&mSizeY, stream);
}

void CInitialSizeModule::removeVariablePointer(CFlarionVariable* variable) {
    // The three are handled separately because the same variable may be assigned to more than one
    // of them.
    dropFlarionVariable<CFloatBase>(mAspect, variable, &kFlarionConstantOneFloat);
    dropFlarionVariable<CFloatBase>(mSizeX, variable, &kFlarionConstantOneFloat);
    dropFlarionVariable<CFloatBase>(mSizeY, variable, &kFlarionConstantOneFloat);
}

void CInitialSizeModule::copyFrom(const CFlarionModule& other) {
    CParticleSystemModule::copyFrom(other);
    const auto& from = static_cast<const CInitialSizeModule&>(other);
    mUseAspect = from.mUseAspect;
    mAspect = from.mAspect;
    mSizeX = from.mSizeX;
    mSizeY = from.mSizeY;
}

void CInitialSizeModule::processNew(CEffectInstance* instance, SParticleSystemInstance*, float, char* particle) {
    CVector* size = attribVector(particle, eParticleAttribInitialSize);
    if (!size) {
        return;
    }
    const float age = instance->mAge;
    // Drawn in this order: x first, then the aspect or y.
    size->x = mSizeX->get(age, instance);
    // With the aspect in use, x = 2 and an aspect of 0.5 give y = 1, and mSizeY is not evaluated.
    // The product uses the x already stored, because a second call to mSizeX could return a
    // different random value.
    size->y = mUseAspect ? size->x * mAspect->get(age, instance) : mSizeY->get(age, instance);
    size->z = 0.0f;
}

// ---- Initial orientation --------------------------------------------------------------------

CInitialOrientationModule::CInitialOrientationModule()
    : mOrientation(&kFlarionConstantZeroOrient), mOrientMode(eOrientAsGiven), mRendererModule(nullptr) {
    mAttribMask = attribBit(eParticleAttribVelocity) | attribBit(eParticleAttribOrientation);
    // Takes the post-new pass, unlike CInitialVelocityModule with its new pass, because the
    // along-velocity mode reads the velocity which that module adds to.
    mProcessFlags = eParticleProcessPostNew;
}

int CInitialOrientationModule::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}

// Finds the first renderer among the siblings and remembers it for eOrientIntoRenderer. The search
// starts from null, so without a parent or a matching child no old pointer survives. It has to run
// again after the parent's children change, and on a duplicate, since copyFrom clears the pointer.
void CInitialOrientationModule::cache() {
    CParticleSystemModule::cache();
    mRendererModule = nullptr;
    for (int i = 0; mParent && i < mParent->mChildCount && !mRendererModule; ++i) {
        const EFlarionModuleType type = mParent->mChildren[i]->getType();
        if (type == eFlarionModule_QuadRenderer || type == eFlarionModule_StripRenderer ||
            type == eFlarionModule_ModelRenderer || type == eFlarionModule_DeformableModelRenderer) {
            mRendererModule = mParent->mChildren[i];
        }
    }
}

bool CInitialOrientationModule::loadBinary(CInStream& stream) {
    const bool complete = CFlarionModule::loadBinary(stream) &&
                          mEffect->readAndAssignVariableBinary(&mOrientation, stream) &&
                          readLittleEndianInt(stream, &mOrientMode);
    // Cleared even when the load is incomplete. processPostNew works with the frames of the effect
    // and the renderer and does not use this module's own frame.
    mFrame = nullptr;
    return complete;
}

void CInitialOrientationModule::removeVariablePointer(CFlarionVariable* variable) {
    dropFlarionVariable<COrientBase>(mOrientation, variable, &kFlarionConstantZeroOrient);
}

void CInitialOrientationModule::copyFrom(const CFlarionModule& other) {
    CParticleSystemModule::copyFrom(other);
    const auto& from = static_cast<const CInitialOrientationModule&>(other);
    mOrientation = from.mOrientation;
    mOrientMode = from.mOrientMode;
    mRendererModule = nullptr; // a sibling of the original's; the duplicate finds its own
}

// Writes one particle's orientation according to mOrientMode. The orientation variable is
// evaluated for each particle, so a random one gives each its own angles. The matrix modes compose
// rotations and turn the result back into pitch, bank and heading.
void CInitialOrientationModule::processPostNew(CEffectInstance* instance, SParticleSystemInstance*, char* particle) {
    const int32_t offset = system()->mAttribOffset[eParticleAttribOrientation];
    if (offset < 0) {
        return;
    }
    CEulerAngles* orientation = particleField<CEulerAngles>(particle, offset);
    const float age = instance->mAge;
    int mode = mOrientMode;
    const CVector* velocity = attribVector(particle, eParticleAttribVelocity);
    // A vector times a vector is the dot product here, so this tests the squared length. It also
    // protects the division by length() in the along-velocity case. The local copy of the mode is
    // changed, which leaves the module's setting intact for the next particle.
    if (mode == eOrientAlongVelocity && (!velocity || *velocity * *velocity == 0.0f)) {
        mode = eOrientAsGiven; // at rest there is no direction to look along
    }
    switch (mode) {
    case eOrientAsGiven:
        *orientation = mOrientation->getAsEulerAngles(age, instance);
        break;
    case eOrientIntoRenderer: {
        // Without a renderer there is no frame to convert into, and the orientation stays as the
        // record had it.
        if (!mRendererModule) {
            break;
        }
        // The variable's rotation is taken as relative to the effect: the effect's rotation
        // carries it into the world, and the inverse of the renderer's frame carries it on into
        // the renderer. If both frames are unrotated, the result is the variable's own matrix.
        const CMatrix m = mOrientation->getAsMatrix(age, instance);
        CMatrix effectRotation;
        instance->getFrameInstanceOrWorld(mEffect).mLocalToParent.extractDirMatrix_L2P(&effectRotation);
        CMatrix inWorld;
        matrixConcatonate(&inWorld, effectRotation, m);
        CMatrix worldToRenderer;
        // The extraction is applied to mParentToLocal, so the matrix leads from the world to the
        // renderer, the opposite way to effectRotation above.
        instance->getFrameInstanceOrWorld(mRendererModule).mParentToLocal.extractDirMatrix_L2P(&worldToRenderer);
        CMatrix result;
        matrixConcatonate(&result, worldToRenderer, inWorld);
        *orientation = result.extractPBH();
        break;
    }
    case eOrientAlongVelocity: {
        CMatrix look;
        // Scaled to unit length first: a velocity of (0, 3, 4) has length 5 and becomes (0, 0.6,
        // 0.8). The variable's matrix is then combined with the look matrix, so it acts as an
        // offset from the direction of travel.
        look.setupToLookInDirection(*velocity * (1.0f / velocity->length()));
        CMatrix result;
        matrixConcatonate(&result, look, mOrientation->getAsMatrix(age, instance));
        *orientation = result.extractPBH();
        break;
    }
    // The mode is read from the stream as a plain integer with no range check, so an unknown value
    // can arrive here. It leaves the orientation untouched.
    default:
        break;
    }
}

// ---- Initial rotation rate and colour -------------------------------------------------------

CInitialRotationRateModule::CInitialRotationRateModule() : mRotationRate(&kFlarionConstantZeroOrient) {
    // Claims the orientation as well as the rate, although processNew writes only the rate.
    mAttribMask = attribBit(eParticleAttribOrientation) | attribBit(eParticleAttribRotationRate);
    mProcessFlags = eParticleProcessNew;
}

int CInitialRotationRateModule::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}

bool CInitialRotationRateModule::loadBinary(CInStream& stream) {
    return CFlarionModule::loadBinary(stream) && mEffect->readAndAssignVariableBinary(&mRotationRate, stream);
}

void CInitialRotationRateModule::removeVariablePointer(CFlarionVariable* variable) {
    dropFlarionVariable<COrientBase>(mRotationRate, variable, &kFlarionConstantZeroOrient);
}

void CInitialRotationRateModule::copyFrom(const CFlarionModule& other) {
    CParticleSystemModule::copyFrom(other);
    mRotationRate = static_cast<const CInitialRotationRateModule&>(other).mRotationRate;
}

void CInitialRotationRateModule::processNew(CEffectInstance* instance, SParticleSystemInstance*, float,
                                            char* particle) {
    // Overwrites the rate, so of several such modules the last to run decides. The angles are
    // stored as the variable returns them, without any change of frame.
    const int32_t offset = system()->mAttribOffset[eParticleAttribRotationRate];
    if (offset >= 0) {
        *particleField<CEulerAngles>(particle, offset) = mRotationRate->getAsEulerAngles(instance->mAge, instance);
    }
}

CInitialColorModule::CInitialColorModule() : mColor(&kFlarionConstantWhiteColor) {
    mAttribMask = attribBit(eParticleAttribColor);
    mProcessFlags = eParticleProcessNew;
}

int CInitialColorModule::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}

bool CInitialColorModule::loadBinary(CInStream& stream) {
    return CFlarionModule::loadBinary(stream) && mEffect->readAndAssignVariableBinary(&mColor, stream);
}

void CInitialColorModule::removeVariablePointer(CFlarionVariable* variable) {
    dropFlarionVariable<CColorBase>(mColor, variable, &kFlarionConstantWhiteColor);
}

void CInitialColorModule::copyFrom(const CFlarionModule& other) {
    CParticleSystemModule::copyFrom(other);
    mColor = static_cast<const CInitialColorModule&>(other).mColor;
}

void CInitialColorModule::processNew(CEffectInstance* instance, SParticleSystemInstance*, float, char* particle) {
    // The colour is a single packed 32-bit value, the same field that CColorModule later
    // overwrites. A system running both shows this colour only until that module first processes
    // the particle.
    const int32_t offset = system()->mAttribOffset[eParticleAttribColor];
    if (offset >= 0) {
        *particleField<uint32_t>(particle, offset) = mColor->get(instance->mAge, instance);
    }
}

// ---- Lifetime -------------------------------------------------------------------------------

CLifetimeModule::CLifetimeModule() : mLifetime(&kFlarionConstantOneFloat) {
    // processDeath reads both fields without testing their offsets, so both bits have to stay.
    // processNew sets the lifetime alone and does not write the age.
    mAttribMask = attribBit(eParticleAttribAge) | attribBit(eParticleAttribLifetime);
    mProcessFlags = eParticleProcessNew | eParticleProcessDeath;
}

int CLifetimeModule::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}

bool CLifetimeModule::loadBinary(CInStream& stream) {
    return CFlarionModule::loadBinary(stream) && mEffect->readAndAssignVariableBinary(&mLifetime, stream);
}

void CLifetimeModule::removeVariablePointer(CFlarionVariable* variable) {
    dropFlarionVariable<CFloatBase>(mLifetime, variable, &kFlarionConstantOneFloat);
}

void CLifetimeModule::copyFrom(const CFlarionModule& other) {
    CParticleSystemModule::copyFrom(other);
    mLifetime = static_cast<const CLifetimeModule&>(other).mLifetime;
}

void CLifetimeModule::processNew(CEffectInstance* instance, SParticleSystemInstance*, float, char* particle) {
    if (float* lifetime = attribFloat(particle, eParticleAttribLifetime)) {
        *lifetime = mLifetime->get(instance->mAge, instance);
    }
}

// Walks the block and removes each particle whose age has reached its lifetime. records must be
// the block's first record, because the end of the walk is computed from block->records().
void CLifetimeModule::processDeath(CEffectInstance* instance, SParticleSystemInstance* block, char* records) {
    CParticleSystem* owner = system();
    const int32_t age = owner->mAttribOffset[eParticleAttribAge];
    const int32_t lifetime = owner->mAttribOffset[eParticleAttribLifetime];
    char* particle = records;
    // Careful: a removal fills this record with another (or shifts the rest down), so the walk
    // looks at the same address again.
    while (particle < block->records() + block->mCount * owner->mParticleSize) {
        // Equality counts as expired, so a lifetime of 0 ends a particle at its first check, even
        // at age 0.
        if (*particleField<float>(particle, age) >= *particleField<float>(particle, lifetime)) {
            owner->removeParticle(instance, block, particle);
        } else {
            particle += owner->mParticleSize;
        }
    }
}

// ---- Acceleration, drag and attraction ------------------------------------------------------

CAccelerationModule::CAccelerationModule() : mAcceleration(&kFlarionConstantZeroVector) {
    mAttribMask = attribBit(eParticleAttribVelocity);
    mProcessFlags = eParticleProcessPreMove;
    mModuleFlags = 0x60;
}

int CAccelerationModule::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}

bool CAccelerationModule::loadBinary(CInStream& stream) {
    return CFlarionModule::loadBinary(stream) && mEffect->readAndAssignVariableBinary(&mAcceleration, stream);
}

void CAccelerationModule::removeVariablePointer(CFlarionVariable* variable) {
    dropFlarionVariable<CVectorBase>(mAcceleration, variable, &kFlarionConstantZeroVector);
}

void CAccelerationModule::copyFrom(const CFlarionModule& other) {
    CParticleSystemModule::copyFrom(other);
    mAcceleration = static_cast<const CAccelerationModule&>(other).mAcceleration;
}

// Adds acceleration times time step to the velocity of each particle inside the region. slices
// runs parallel to the records: slices[p] is the step of record p, so the order of the records
// must not change during the loop.
void CAccelerationModule::processParticles(CEffectInstance* instance, SParticleSystemInstance* block, float* slices,
                                           char* records) {
    CParticleSystem* owner = system();
    const int32_t velocity = owner->mAttribOffset[eParticleAttribVelocity];
    const int32_t position = owner->mAttribOffset[eParticleAttribPosition];
    // Evaluated once for the block, so a random acceleration is common to all its particles in
    // this call, unlike the drag coefficient below. With (0, 0, −10) and a slice of 0.1, a
    // velocity changes by (0, 0, −1).
    const CVector a = moduleToSystem(instance, this, mAcceleration->get(instance->mAge, instance));
    const CXForm& systemToWorld = instance->getFrameInstanceOrWorld(owner).mLocalToParent;
    for (int p = 0; p < block->mCount; ++p) {
        char* particle = records + p * owner->mParticleSize;
        // The position is not in this module's mask, so its offset may be negative, a case
        // inRegion deals with.
        if (!inRegion(instance, this, systemToWorld, particle, position)) {
            continue;
        }
        *particleField<CVector>(particle, velocity) += a * slices[p];
    }
}

CDragModule::CDragModule() : mDrag(&kFlarionConstantOneFloat), mDragMode(0) {
    mAttribMask = attribBit(eParticleAttribVelocity);
    mProcessFlags = eParticleProcessPreMove;
    mModuleFlags = 0x40;
}

int CDragModule::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}

bool CDragModule::loadBinary(CInStream& stream) {
    return CFlarionModule::loadBinary(stream) && mEffect->readAndAssignVariableBinary(&mDrag, stream) &&
           readLittleEndianInt(stream, &mDragMode);
}

void CDragModule::removeVariablePointer(CFlarionVariable* variable) {
    dropFlarionVariable<CFloatBase>(mDrag, variable, &kFlarionConstantOneFloat);
}

void CDragModule::copyFrom(const CFlarionModule& other) {
    CParticleSystemModule::copyFrom(other);
    const auto& from = static_cast<const CDragModule&>(other);
    mDrag = from.mDrag;
    mDragMode = from.mDragMode;
}

// Scales each velocity down by a factor that depends on the time step. Mode 0 slows in proportion
// to speed; every other mode value makes the loss grow with the square of the speed.
void CDragModule::processParticles(CEffectInstance* instance, SParticleSystemInstance* block, float* slices,
                                   char* records) {
    CParticleSystem* owner = system();
    const int32_t velocity = owner->mAttribOffset[eParticleAttribVelocity];
    const int32_t position = owner->mAttribOffset[eParticleAttribPosition];
    const CXForm& systemToWorld = instance->getFrameInstanceOrWorld(owner).mLocalToParent;
    const float age = instance->mAge;
    for (int p = 0; p < block->mCount; ++p) {
        char* particle = records + p * owner->mParticleSize;
        // Comes before the coefficient is evaluated, so particles outside the region use up no
        // random draws.
        if (!inRegion(instance, this, systemToWorld, particle, position)) {
            continue;
        }
        // Per particle, so that a random coefficient differs between particles.
        const float k = mDrag->get(age, instance);
        // A zero or negative coefficient leaves the particle alone; a negative one would give a
        // factor above 1 and speed it up.
        if (k <= 0.0f) {
            continue;
        }
        CVector& v = *particleField<CVector>(particle, velocity);
        // In mode 0, k = 2 and a slice of 0.1 give f = 0.8 at any speed. In the other mode, k =
        // 0.1, a slice of 0.1 and a speed of 20 also give 0.8, while a speed of 200 gives −1,
        // which the next step turns into a full stop.
        const float f = mDragMode == 0 ? 1.0f - k * slices[p] : 1.0f - slices[p] * k * v.length();
        // Drag stops a particle; it never turns it round.
        v = f <= 0.0f ? CVector(0.0f, 0.0f, 0.0f) : v * f;
    }
}

CAttractionModule::CAttractionModule() : mStrength(&kFlarionConstantOneFloat), mFalloff(0) {
    mAttribMask = attribBit(eParticleAttribPosition) | attribBit(eParticleAttribVelocity);
    mProcessFlags = eParticleProcessPreMove;
    mModuleFlags = 0x02;
}

int CAttractionModule::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}

bool CAttractionModule::loadBinary(CInStream& stream) {
    return CFlarionModule::loadBinary(stream) && mEffect->readAndAssignVariableBinary(&mStrength, stream) &&
           readLittleEndianInt(stream, &mFalloff);
}

void CAttractionModule::removeVariablePointer(CFlarionVariable* variable) {
    dropFlarionVariable<CFloatBase>(mStrength, variable, &kFlarionConstantOneFloat);
}

void CAttractionModule::copyFrom(const CFlarionModule& other) {
    CParticleSystemModule::copyFrom(other);
    const auto& from = static_cast<const CAttractionModule&>(other);
    mStrength = from.mStrength;
    mFalloff = from.mFalloff;
}

// Pulls particles towards the origin of the module's frame, or pushes them away if the strength is
// negative. Position and velocity offsets are used unchecked, since both are in the mask.
void CAttractionModule::processParticles(CEffectInstance* instance, SParticleSystemInstance* block, float* slices,
                                         char* records) {
    CParticleSystem* owner = system();
    const int32_t position = owner->mAttribOffset[eParticleAttribPosition];
    const int32_t velocity = owner->mAttribOffset[eParticleAttribVelocity];
    // The frame's origin is taken to the world and then into system space, where the particle
    // positions are kept. Doing this once before the loop spares a transform per particle.
    const CVector point = instance->getFrameInstanceOrWorld(this).mLocalToParent.extractPos_L2P() *
                          instance->getFrameInstanceOrWorld(owner).mParentToLocal;
    const float strength = mStrength->get(instance->mAge, instance);
    for (int p = 0; p < block->mCount; ++p) {
        char* particle = records + p * owner->mParticleSize;
        const CVector d = point - *particleField<CVector>(particle, position);
        // The squared distance, kept because the falloff of 2 divides by it directly. The test
        // below also keeps r from being 0 in the later divisions.
        const float q = d * d;
        if (q <= 0.0f) {
            continue; // at the point: no direction to pull in
        }
        const float r = std::sqrt(q);
        const float dt = slices[p];
        // Change of speed for this step. With strength 8, a slice of 0.5 and r = 2 it is 4; a
        // falloff of 1 makes it 2 and a falloff of 2 makes it 1. Other falloff values leave the
        // pull independent of distance.
        float a = strength * dt;
        if (mFalloff == 1) {
            a /= r;
        } else if (mFalloff == 2) {
            a /= q;
        }
        // Never more speed than reaches the point in this step; a repulsion is not limited.
        const float reach = r / dt;
        if (a > reach) {
            a = reach;
        }
        *particleField<CVector>(particle, velocity) += d * (a / r);
    }
}

// ---- Size and colour over life --------------------------------------------------------------

CSizeMultiplierModule::CSizeMultiplierModule()
    : mScaleX(&kFlarionConstantOneFloat), mScaleY(&kFlarionConstantOneFloat), mScaleZ(&kFlarionConstantOneFloat) {
    // The initial size is left out on purpose of the loop below, which works with or without it;
    // the other three are needed for the result and for the normalised age.
    mAttribMask =
        attribBit(eParticleAttribCurrentSize) | attribBit(eParticleAttribAge) | attribBit(eParticleAttribLifetime);
    mProcessFlags = eParticleProcessPreMove;
}

int CSizeMultiplierModule::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}

bool CSizeMultiplierModule::loadBinary(CInStream& stream) {
    return CFlarionModule::loadBinary(stream) && mEffect->readAndAssignVariableBinary(&mScaleX, stream) &&
           mEffect->readAndAssignVariableBinary(&mScaleY, stream) &&
           mEffect->readAndAssignVariableBinary(&mScaleZ, stream);
}

void CSizeMultiplierModule::removeVariablePointer(CFlarionVariable* variable) {
    dropFlarionVariable<CFloatBase>(mScaleX, variable, &kFlarionConstantOneFloat);
    dropFlarionVariable<CFloatBase>(mScaleY, variable, &kFlarionConstantOneFloat);
    dropFlarionVariable<CFloatBase>(mScaleZ, variable, &kFlarionConstantOneFloat);
}

void CSizeMultiplierModule::copyFrom(const CFlarionModule& other) {
    CParticleSystemModule::copyFrom(other);
    const auto& from = static_cast<const CSizeMultiplierModule&>(other);
    mScaleX = from.mScaleX;
    mScaleY = from.mScaleY;
    mScaleZ = from.mScaleZ;
}

// Computes the current size afresh from the initial size on each call, so the multipliers do not
// build up from step to step. An initial size of (2, 1, 0) with all multipliers at 0.5 gives (1,
// 0.5, 0).
void CSizeMultiplierModule::processParticles(CEffectInstance* instance, SParticleSystemInstance* block, float*,
                                             char* records) {
    ProfileScope scope(profileTag_sizeMultiplier);
    CParticleSystem* owner = system();
    const int32_t current = owner->mAttribOffset[eParticleAttribCurrentSize];
    const int32_t initial = owner->mAttribOffset[eParticleAttribInitialSize];
    for (int p = 0; p < block->mCount; ++p) {
        char* particle = records + p * owner->mParticleSize;
        // The variables see the normalised age, in this order: z, y, x.
        const float t = getAgeT(particle);
        // The order of the three calls matters when the variables draw random numbers: swapping
        // them would hand the draws to different axes.
        const float z = mScaleZ->get(t, instance);
        const float y = mScaleY->get(t, instance);
        const float x = mScaleX->get(t, instance);
        CVector scale(x, y, z);
        // Without an initial size the multipliers themselves become the size. With one from
        // CInitialSizeModule z stays 0 whatever mScaleZ returns, because that module sets z to 0.
        if (initial >= 0) {
            const CVector& s = *particleField<CVector>(particle, initial);
            scale = CVector(s.x * x, s.y * y, s.z * z);
        }
        *particleField<CVector>(particle, current) = scale;
    }
}

CColorModule::CColorModule() {
    mAttribMask = attribBit(eParticleAttribAge) | attribBit(eParticleAttribLifetime) | attribBit(eParticleAttribColor);
    mProcessFlags = eParticleProcessPreMove;
}

int CColorModule::getMemorySizeInBytes() const {
    // The keys live outside the object, so they are added by their allocated number.
    return int(sizeof(*this)) + mColorCurve.mKeys.mAllocated * int(sizeof(CKeyFramedARGB::SKeyFrame));
}

bool CColorModule::loadBinary(CInStream& stream) {
    return CFlarionModule::loadBinary(stream) && mColorCurve.loadBinary(stream);
}

void CColorModule::copyFrom(const CFlarionModule& other) {
    CParticleSystemModule::copyFrom(other);
    mColorCurve = static_cast<const CColorModule&>(other).mColorCurve;
}

// Looks up the curve at each particle's normalised age and replaces the stored colour. Nothing of
// the earlier colour is kept or multiplied in, so the result depends on age alone.
void CColorModule::processParticles(CEffectInstance*, SParticleSystemInstance* block, float*, char* records) {
    ProfileScope scope(profileTag_color);
    CParticleSystem* owner = system();
    const int32_t color = owner->mAttribOffset[eParticleAttribColor];
    for (int p = 0; p < block->mCount; ++p) {
        char* particle = records + p * owner->mParticleSize;
        // Starts as opaque white, so packFlarionColor has defined values to work on whatever
        // compute writes.
        CKeyFramedARGB::SColor c = {1.0f, 1.0f, 1.0f, 1.0f};
        mColorCurve.compute(getAgeT(particle), &c);
        *particleField<uint32_t>(particle, color) = packFlarionColor(c);
    }
}

// ---- Animated texture -----------------------------------------------------------------------

CAnimatedTextureModule::CAnimatedTextureModule()
    : mPlayMode(ePlayOnce), mFrameRate(1.0f), mFrameCount(4), mBlendFrames(false),
      mStartFrame(&kFlarionConstantZeroFloat) {
    // Age is not claimed here, which is why processParticles tests that offset but not the two
    // frame offsets.
    mAttribMask = attribBit(eParticleAttribInitialAnimationFrame) | attribBit(eParticleAttribCurrentAnimationFrame);
    mProcessFlags = eParticleProcessNew | eParticleProcessPreMove;
}

int CAnimatedTextureModule::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}

bool CAnimatedTextureModule::loadBinary(CInStream& stream) {
    // Stream order: play mode, rate, frame count, blend flag, start frame. The mode and count are
    // accepted as read, so frameAt has to cope with unknown modes and with counts of 0 or less.
    return CFlarionModule::loadBinary(stream) && readLittleEndianInt(stream, &mPlayMode) &&
           readLittleEndianFloat(stream, &mFrameRate) && readLittleEndianInt(stream, &mFrameCount) &&
           readEffectFlag(stream, &mBlendFrames) && mEffect->readAndAssignVariableBinary(&mStartFrame, stream);
}

void CAnimatedTextureModule::removeVariablePointer(CFlarionVariable* variable) {
    dropFlarionVariable<CFloatBase>(mStartFrame, variable, &kFlarionConstantZeroFloat);
}

void CAnimatedTextureModule::copyFrom(const CFlarionModule& other) {
    CParticleSystemModule::copyFrom(other);
    const auto& from = static_cast<const CAnimatedTextureModule&>(other);
    mPlayMode = from.mPlayMode;
    mFrameRate = from.mFrameRate;
    mFrameCount = from.mFrameCount;
    mBlendFrames = from.mBlendFrames;
    mStartFrame = from.mStartFrame;
}

void CAnimatedTextureModule::processNew(CEffectInstance* instance, SParticleSystemInstance*, float, char* particle) {
    // Stored once at birth and not changed by processParticles, so a random start frame stays the
    // same for the particle's whole life.
    if (float* start = attribFloat(particle, eParticleAttribInitialAnimationFrame)) {
        *start = mStartFrame->get(instance->mAge, instance);
    }
}

// Maps a running frame number to one the play mode allows and returns false for an unknown mode,
// leaving *frame alone. Fractions are kept, so 2.5 lies halfway between two frames.
bool CAnimatedTextureModule::frameAt(float f, float* frame) const {
    const float last = float(mFrameCount - 1);
    switch (mPlayMode) {
    case ePlayOnce:
        *frame = f > last ? last : f;
        // The lower limit is applied last: with a frame count of 0, last is −1 and the upper limit
        // alone would leave −1. With 4 frames, 5.5 becomes 3.
        if (*frame < 0.0f) {
            *frame = 0.0f;
        }
        return true;
    case ePlayLoop:
        // No frames, no period: fmod by 0 would hand the renderer a NaN frame.
        *frame = mFrameCount > 0 ? std::fmod(f, float(mFrameCount)) : 0.0f;
        return true;
    case ePlayPingPong: {
        // One trip forward and back without repeating the end frames. For 4 frames the period is 6
        // and whole steps run 0, 1, 2, 3, 2, 1, then 0 again.
        const float period = 2.0f * float(mFrameCount) - 2.0f;
        if (period <= 0.0f) {
            *frame = 0.0f; // one frame (or none) has nothing to swing between
            return true;
        }
        // With 4 frames, f = 10 leaves e = 4, which is past the last frame 3 and folds back to 6 −
        // 4 = 2.
        const float e = std::fmod(f, period);
        *frame = e > last ? period - e : e;
        return true;
    }
    default:
        return false;
    }
}

void CAnimatedTextureModule::processParticles(CEffectInstance*, SParticleSystemInstance* block, float*, char* records) {
    CParticleSystem* owner = system();
    const int32_t initial = owner->mAttribOffset[eParticleAttribInitialAnimationFrame];
    const int32_t current = owner->mAttribOffset[eParticleAttribCurrentAnimationFrame];
    const int32_t age = owner->mAttribOffset[eParticleAttribAge];
    for (int p = 0; p < block->mCount; ++p) {
        char* particle = records + p * owner->mParticleSize;
        // A record without an age counts as age 0 and so stays at the frame its start value maps
        // to.
        const float a = age >= 0 ? *particleField<float>(particle, age) : 0.0f;
        float frame = 0.0f;
        // The frame is worked out from the age and not added up step by step, so uneven time steps
        // do not cause drift. Start 1, rate 10 and age 0.25 give 3.5 before the play mode is
        // applied. When frameAt returns false, the current frame keeps its value.
        if (frameAt(*particleField<float>(particle, initial) + mFrameRate * a, &frame)) {
            *particleField<float>(particle, current) = frame;
        }
    }
}

// ---- Orient with velocity -------------------------------------------------------------------

int COrientWithVelocityModule::getMemorySizeInBytes() const {
    // The object alone, with nothing added for data held elsewhere, unlike CColorModule's total.
    return int(sizeof(*this));
}
